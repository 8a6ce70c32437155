/*
 * Checks a store of int, float and string preferences that keeps its values in memory and commits
 * them to an SQLite file at the end of a frame, on Save or on closing. Most tests write through
 * one store, close it by ending a block, and open another on the same path to see what reached the
 * file. Where the moment of the commit matters, a second raw connection watches or locks the file
 * while the store is open. Trouble with the disk comes from FaultyDisk, from locks or from a path
 * that cannot exist, and is judged by what the store still returns and by the lines it logs.
 * Objects are declared in an order that matters: the log and the faulty disk come before the
 * store, so that they are still there when its destructor runs.
 */
#include "engine/prefs/pref_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "faulty_disk.hpp"
#include "testing/temp_dir.hpp"

namespace {

using engine::PrefStore;
using Value = PrefStore::Value;

// Values compare with floats taken bit for bit, so that NaN and -0.0 count as themselves.
bool SameBits(const Value& a, const Value& b) {
    // Values of different kinds are never the same, and past this check std::get<float>(b) cannot
    // throw.
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a)) {
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

std::string Describe(const Value& v) {
    if (const int32_t* i = std::get_if<int32_t>(&v)) return "int " + std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) {
        // Bits instead of a decimal, so that a failure message can tell 0.0 (0) from -0.0
        // (2147483648) and one NaN from another.
        return "float bits " + std::to_string(std::bit_cast<uint32_t>(*f));
    }
    return "string \"" + std::get<std::string>(v) + "\"";
}

// A second connection to the store's file, the way another reader of the disk would see it.
class RawDb {
  public:
    explicit RawDb(const std::filesystem::path& file) {
        // SQLite normally gives back a handle even when opening fails, which is where the message
        // comes from and why the destructor closes it in either case. ADD_FAILURE is used because
        // the ASSERT macros return from the function, which a constructor does not allow.
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        }
        // The message is allocated by SQLite and must be freed by it; freeing null does nothing.
        sqlite3_free(error);
    }
    // The first column of the first row, as text ("" when there is no row).
    std::string Scalar(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            // A failed prepare leaves stmt null, so there is nothing to finalize here.
            return out;
        }
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
            // Copied at once, because the text belongs to the statement and is gone after
            // sqlite3_finalize. A NULL column does not get here and gives "" like a missing row.
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        // Ends the read as well: a statement left open would hold its view of the file, and later
        // calls would not see the store's new commits.
        sqlite3_finalize(stmt);
        return out;
    }

  private:
    sqlite3* db_ = nullptr;
};

struct LogLines {
    std::vector<std::string> lines;
    // The sink points at this object, so a LogLines must outlive each store it is given to,
    // including the store's destructor, which may still log.
    PrefStore::Log Sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// ---- kinds and fallbacks ---------------------------------------------------------------------

struct KindCase {
    const char* name;
    // Run on an empty store; the fields below are what each getter must then return for key "k",
    // whichever kind was written.
    std::function<void(PrefStore&)> write;
    int want_int;
    float want_float;
    std::string want_string;
    // Whether the key exists at all, which the getters alone cannot tell, as they give a fallback
    // both for a missing key and for one of another kind.
    bool want_key;
};

TEST(PrefStoreKinds, ReadsGiveTheStoredValueOnlyForItsOwnKind) {
    // None of the three fallbacks is a value that a case stores, so a fallback can't pass for a
    // stored value or the other way round.
    constexpr int kIntFallback = 7;
    constexpr float kFloatFallback = 2.5f;
    const std::string kStringFallback = "fallback";
    const KindCase cases[] = {
        {"missing key", [](PrefStore&) {}, kIntFallback, kFloatFallback, kStringFallback, false},
        {"int", [](PrefStore& s) { s.SetInt("k", 42); }, 42, kFloatFallback, kStringFallback, true},
        {"zero int is a value, not a fallback", [](PrefStore& s) { s.SetInt("k", 0); }, 0,
         kFloatFallback, kStringFallback, true},
        {"float", [](PrefStore& s) { s.SetFloat("k", 1.5f); }, kIntFallback, 1.5f, kStringFallback,
         true},
        {"string that reads like a number", [](PrefStore& s) { s.SetString("k", "42"); },
         kIntFallback, kFloatFallback, "42", true},
        {"empty string is a value", [](PrefStore& s) { s.SetString("k", ""); }, kIntFallback,
         kFloatFallback, "", true},
        {"int replaced by string",
         [](PrefStore& s) {
             // A key holds one kind at a time: after the second set GetInt must give the fallback
             // 7, not the 3 written before.
             s.SetInt("k", 3);
             s.SetString("k", "three");
         },
         kIntFallback, kFloatFallback, "three", true},
        {"string replaced by float",
         [](PrefStore& s) {
             s.SetString("k", "x");
             s.SetFloat("k", -4.0f);
         },
         kIntFallback, -4.0f, kStringFallback, true},
        {"float replaced by int",
         [](PrefStore& s) {
             s.SetFloat("k", 9.0f);
             s.SetInt("k", 9);
         },
         9, kFloatFallback, kStringFallback, true},
        {"deleted",
         [](PrefStore& s) {
             // Set and deleted before any commit, so the key must be missing both in memory and in
             // the file.
             s.SetInt("k", 1);
             s.DeleteKey("k");
         },
         kIntFallback, kFloatFallback, kStringFallback, false},
        {"a neighbour's key is not this one", [](PrefStore& s) { s.SetInt("k2", 5); }, kIntFallback,
         kFloatFallback, kStringFallback, false},
    };
    for (const KindCase& c : cases) {
        // A new folder for each case, so no case finds the "k" of the one before.
        TempDir dir;
        LogLines log;
        // Run twice, on the store that took the writes and on one that has only the file to go by,
        // so that both must give the same answers.
        auto check = [&](const PrefStore& store, const char* when) {
            SCOPED_TRACE(std::string(c.name) + ", " + when);
            EXPECT_EQ(store.GetInt("k", kIntFallback), c.want_int);
            EXPECT_EQ(store.GetFloat("k", kFloatFallback), c.want_float);
            EXPECT_EQ(store.GetString("k", kStringFallback), c.want_string);
            EXPECT_EQ(store.HasKey("k"), c.want_key);
            EXPECT_EQ(store.Get("k").has_value(), c.want_key);
        };
        {
            PrefStore store(dir / "prefs.db", log.Sink());
            c.write(store);
            check(store, "in memory");
            store.EndFrame();
        }
        PrefStore reopened(dir / "prefs.db", log.Sink());
        check(reopened, "after reopening");
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
}

// ---- round trip across runs ------------------------------------------------------------------

TEST(PrefStoreRoundTrip, EveryValueComesBackExactlyAfterReopening) {
    // The length is needed: without it the string would end at the NUL and be just "a", the same
    // as the last key below.
    const std::string nul_inside("a\0b", 3);
    const std::vector<std::pair<std::string, Value>> written = {
        {"int.min", std::numeric_limits<int32_t>::min()},
        {"int.max", std::numeric_limits<int32_t>::max()},
        {"int.minus_one", -1},
        {"float.tenth", 0.1f},
        {"float.negative_zero", -0.0f},
        {"float.smallest_denormal", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.lowest", std::numeric_limits<float>::lowest()},
        {"float.inf", std::numeric_limits<float>::infinity()},
        {"float.minus_inf", -std::numeric_limits<float>::infinity()},
        {"float.nan_with_payload", std::bit_cast<float>(uint32_t{0x7fc01234})},
        {"float.third", 1.0f / 3.0f},
        {"string.empty", std::string()},
        {"string.unicode", std::string("Zoë popped 🎈 x3 — 日本語")},
        {"string.quotes", std::string("it's \"quoted\"'); DROP TABLE prefs; --")},
        {"string.nul_inside", nul_inside},
        {"string.long", std::string(100000, 'b')},
        {"", std::string("the empty key")},
        {"key 'single' \"double\" ; --", 11},
        {"ключ🎈", 12},
        {nul_inside, 13},
        {"a", 14},  // must stay apart from "a\0b"
    };
    TempDir dir;
    LogLines log;
    {
        PrefStore store(dir / "prefs.db", log.Sink());
        for (const auto& [key, value] : written) {
            // Exactly one of the three matches, so each value goes through the setter of its own
            // kind.
            if (const int32_t* i = std::get_if<int32_t>(&value)) store.SetInt(key, *i);
            if (const float* f = std::get_if<float>(&value)) store.SetFloat(key, *f);
            if (const std::string* s = std::get_if<std::string>(&value)) store.SetString(key, *s);
        }
        store.EndFrame();
    }
    PrefStore reopened(dir / "prefs.db", log.Sink());
    const std::map<std::string, Value> values = reopened.Values();
    // Catches keys that ran together: if "a\0b" were cut at its NUL it would share an entry with
    // "a", and the map would be one short.
    EXPECT_EQ(values.size(), written.size());
    for (const auto& [key, value] : written) {
        const auto it = values.find(key);
        // Has to stop the test, since the next check reads through the iterator.
        ASSERT_NE(it, values.end()) << "lost key \"" << key << "\"";
        // A plain == would fail for the NaN even when it came back intact, and would let -0.0 come
        // back as 0.0.
        EXPECT_TRUE(SameBits(it->second, value))
            << "key \"" << key << "\": wrote " << Describe(value) << ", read "
            << Describe(it->second);
    }
    EXPECT_TRUE(log.lines.empty());
}

// Four stores follow one another on the same file, each closed before the next opens, so each sees
// only what was committed.
TEST(PrefStoreRoundTrip, DeletesLastAcrossRunsAndTheDestructorCommitsWhatIsPending) {
    TempDir dir;
    const auto file = dir / "prefs.db";
    {
        PrefStore store(file);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.SetInt("c", 3);
        store.EndFrame();
        // The row for "b" is already in the file by now, so this delete has to reach the file and
        // not just undo a pending set.
        store.DeleteKey("b");
        store.EndFrame();
        store.DeleteKey("never-there");
        store.EndFrame();
    }
    {
        PrefStore store(file);
        EXPECT_EQ(store.Values(), (std::map<std::string, Value>{{"a", 1}, {"c", 3}}));
        // Wiped and refilled in one frame: only what came after the wipe survives.
        store.DeleteAll();
        store.SetInt("d", 4);
        store.SetInt("a", 10);
        store.EndFrame();
    }
    {
        PrefStore store(file);
        EXPECT_EQ(store.Values(), (std::map<std::string, Value>{{"a", 10}, {"d", 4}}));
        // No EndFrame: closing the store commits.
        store.DeleteAll();
        store.SetString("after", "wipe");
        // The set of "after" is still pending here and must not be committed: of the old "a" and
        // "d", the short-lived "after" and "last", only "last" may remain.
        store.DeleteKey("after");
        store.SetString("last", "word");
    }
    PrefStore store(file);
    EXPECT_EQ(store.Values(), (std::map<std::string, Value>{{"last", std::string("word")}}));
}

// ---- the frame's transaction -----------------------------------------------------------------

TEST(PrefStoreFrames, WritesReachTheFileAtEndFrameAndAnIdleFrameCommitsNothing) {
    TempDir dir;
    const auto file = dir / "prefs.db";
    PrefStore store(file);
    // Kept open for the whole test: data_version changes when some other connection commits, and
    // its readings can only be compared within one connection.
    RawDb disk(file);
    // In this mode a reader does not block the writer, so the checks here can't make the store's
    // commits fail.
    EXPECT_EQ(disk.Scalar("PRAGMA journal_mode"), "wal");

    const std::string empty_version = disk.Scalar("PRAGMA data_version");
    store.SetInt("coins", 5);
    store.SetFloat("volume", 0.5f);
    store.SetString("name", "pip");
    EXPECT_EQ(disk.Scalar("SELECT count(*) FROM prefs"), "0") << "nothing is written mid-frame";
    EXPECT_EQ(disk.Scalar("PRAGMA data_version"), empty_version);

    store.EndFrame();
    EXPECT_EQ(disk.Scalar("SELECT count(*) FROM prefs"), "3");
    EXPECT_EQ(disk.Scalar("SELECT value FROM prefs WHERE key = 'coins'"), "5");
    const std::string written_version = disk.Scalar("PRAGMA data_version");
    EXPECT_NE(written_version, empty_version);

    // Idle frames, and a frame that only writes back what is already stored, commit nothing.
    store.EndFrame();
    store.Save();
    // Setting the stored value again must not count as a change, so this frame has nothing to
    // commit.
    store.SetInt("coins", 5);
    store.SetString("name", "pip");
    store.EndFrame();
    EXPECT_EQ(disk.Scalar("PRAGMA data_version"), written_version);

    // Positive and negative zero are different floats, so this is a real write.
    store.SetFloat("volume", 0.0f);
    // Commits the step from 0.5 to 0.0 first, so that the only difference left for the next write
    // is the sign of zero.
    store.EndFrame();
    store.SetFloat("volume", -0.0f);
    // Read after the 0.0 was committed and before the save, so only the write of -0.0 can move it.
    // A store that compared floats with == would see no change and skip it.
    const std::string zero_version = disk.Scalar("PRAGMA data_version");
    store.Save();
    EXPECT_NE(disk.Scalar("PRAGMA data_version"), zero_version);
    // A float is kept in the file as the integer value of its bits, so -0.0 reads as 2147483648.
    EXPECT_EQ(disk.Scalar("SELECT value FROM prefs WHERE key = 'volume'"),
              std::to_string(std::bit_cast<uint32_t>(-0.0f)));
}

TEST(PrefStoreFrames, AFailedCommitIsLoggedOnceKeptInMemoryAndRetried) {
    TempDir dir;
    const auto file = dir / "prefs.db";
    LogLines log;
    PrefStore store(file, log.Sink());
    RawDb other(file);
    // IMMEDIATE takes the write lock at once without changing anything. The store is already open,
    // so only its commits fail.
    other.Exec("BEGIN IMMEDIATE");  // another writer holds the file

    store.SetInt("best", 900);
    EXPECT_NO_THROW(store.EndFrame());
    // Tries the same pending change again and fails again, this time without a line in the log.
    EXPECT_NO_THROW(store.EndFrame());
    // A new change during the failure joins the pending one and must not set off a second line
    // either.
    store.SetInt("coins", 3);
    EXPECT_NO_THROW(store.EndFrame());
    ASSERT_EQ(log.lines.size(), 1u) << "one line per failure, not one per frame";
    EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
    EXPECT_EQ(store.GetInt("best"), 900);
    EXPECT_EQ(store.GetInt("coins"), 3);

    other.Exec("ROLLBACK");
    // No set comes before this call: the two changes left from the failed frames are enough to
    // make it commit, and success adds no line.
    store.EndFrame();
    EXPECT_EQ(other.Scalar("SELECT value FROM prefs WHERE key = 'best'"), "900");
    EXPECT_EQ(other.Scalar("SELECT value FROM prefs WHERE key = 'coins'"), "3");
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(PrefStoreFrames, ChangesStillUnsavedWhenTheStoreClosesAreReportedLost) {
    TempDir dir;
    const auto file = dir / "prefs.db";
    LogLines log;
    {
        // Comes before the store so that the store's connection goes through it, and is destroyed
        // after it, so the disk is still full when the store tries a last time on closing.
        FaultyDisk disk(FaultyDisk::Fault::kHealthy);
        PrefStore store(file, log.Sink());
        ASSERT_TRUE(store.OnDisk());
        disk.set(FaultyDisk::Fault::kFull);  // the disk fills up during play
        store.SetInt("ScoreOfTheHighes", 900);
        store.SetInt("coins", 3);
        store.EndFrame();
    }
    // The first line is from the failed EndFrame, the second from the destructor giving up on what
    // was pending.
    ASSERT_EQ(log.lines.size(), 2u);
    // Counts the keys "ScoreOfTheHighes" and "coins". The report must name the file and, as
    // checked next, the reason.
    EXPECT_NE(log.lines[1].find("2 preference changes could not be saved to " + file.string()),
              std::string::npos)
        << log.lines[1];
    EXPECT_NE(log.lines[1].find("full"), std::string::npos) << log.lines[1];
    // The faulty disk is gone by now, so this opens the file normally and shows that no part of
    // the failed frame got in.
    EXPECT_FALSE(PrefStore(file).HasKey("ScoreOfTheHighes"));
}

// ---- opening ---------------------------------------------------------------------------------

TEST(PrefStoreOpening, CreatesMissingFolders) {
    TempDir dir;
    // Two levels are missing, so creating only the last folder would not be enough.
    const auto file = dir.path() / "deep" / "er" / "prefs.db";
    LogLines log;
    {
        PrefStore store(file, log.Sink());
        EXPECT_TRUE(store.OnDisk());
        store.SetInt("x", 1);
    }
    // Looked at after the store has closed, which is also what commits "x", as there is no
    // EndFrame.
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(PrefStore(file).GetInt("x"), 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST(PrefStoreOpening, AFileThatCannotBeOpenedLeavesAWorkingStoreInMemory) {
    TempDir dir;
    // A plain file where a folder is needed makes opening fail for any user, which taking away
    // permissions would not do for root.
    WriteBytes(dir / "not-a-folder", "plain file");
    LogLines log;
    PrefStore store(dir.path() / "not-a-folder" / "prefs.db", log.Sink());
    EXPECT_FALSE(store.OnDisk());
    EXPECT_EQ(log.lines.size(), 1u);
    store.SetString("name", "pip");
    // With no file behind it, ending a frame must neither throw nor add to the one line logged at
    // opening.
    EXPECT_NO_THROW(store.EndFrame());
    EXPECT_EQ(store.GetString("name"), "pip");
    EXPECT_EQ(ReadBytes(dir / "not-a-folder"), "plain file");
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(PrefStoreOpening, AHealthyFileThatIsBusyIsNotTakenForDamaged) {
    TempDir dir;
    const auto file = dir / "prefs.db";
    // The temporary store is destroyed at the end of this statement, and that commits the value.
    PrefStore(file).SetInt("best", 77);
    {
        RawDb other(file);
        // Needed besides BEGIN EXCLUSIVE, which in write-ahead log mode still lets others read.
        // With it the store cannot even read the file, which is what could make a healthy file
        // look damaged.
        other.Exec("PRAGMA locking_mode=EXCLUSIVE");
        other.Exec("BEGIN EXCLUSIVE");
        LogLines log;
        PrefStore store(file, log.Sink());
        EXPECT_FALSE(store.OnDisk());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].find("moved"), std::string::npos) << log.lines[0];
        // Exclusive locking mode holds on to the file past this commit. The lock goes when the
        // connection closes at the end of the block, before the file is opened again below.
        other.Exec("COMMIT");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.db.damaged"));
    EXPECT_EQ(PrefStore(file).GetInt("best"), 77);
}

// A read-only disk or folder, or a full disk: the store cannot be written, but what it holds is
// the player's, so the game starts with it.
TEST(PrefStoreOpening, AFileThatCannotBeWrittenIsReadAndChangesAreSaidNotToBeKept) {
    struct Case {
        const char* name;
        FaultyDisk::Fault fault;
        bool last_frame_only_in_log;  // left as a killed process leaves it
    };
    const Case cases[] = {
        {"read-only", FaultyDisk::Fault::kReadOnly, false},
        {"read-only, the last frame only in the write-ahead log", FaultyDisk::Fault::kReadOnly,
         true},
        {"full", FaultyDisk::Fault::kFull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "prefs.db";
        // Written and closed before the FaultyDisk exists, so the file is made on the real disk.
        PrefStore(file).SetInt("ScoreOfTheHighes", 900);
        int want = 900;
        if (c.last_frame_only_in_log) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            // The last connection to close normally copies the log into the database and deletes
            // it. With this set, 950 stays in the log while the main file still says 900, so a
            // store that skipped the log would show the old score.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            ASSERT_EQ(
                sqlite3_exec(db, "UPDATE prefs SET value = 950 WHERE key = 'ScoreOfTheHighes'",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(db);
            want = 950;
        }
        // The bytes of the main file alone, taken after the update, to be compared once the store
        // has closed.
        const std::string before = ReadBytes(file);

        // Lives until the end of this round, so the next case prepares its file on the real disk
        // again.
        FaultyDisk disk(c.fault);
        LogLines log;
        {
            PrefStore store(file, log.Sink());
            EXPECT_EQ(store.GetInt("ScoreOfTheHighes"), want);
            // The value was read from the file, yet the store must say that it is not saving
            // there.
            EXPECT_FALSE(store.OnDisk());
            store.SetInt("ScoreOfTheHighes", 1000);
            store.EndFrame();
            EXPECT_EQ(store.GetInt("ScoreOfTheHighes"), 1000);
        }
        // Checked after closing: neither the frame nor the destructor may report the unsaved
        // change a second time.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("changes will not be kept"), std::string::npos) << log.lines[0];
        EXPECT_EQ(ReadBytes(file), before);
    }
}

// Puts an environment variable back as it was when the test ends, also when a check fails, so
// later tests in the same process see the real one.
class ScopedEnv {
  public:
    // The name is kept as a pointer, so it must outlive the object, as a string literal does.
    explicit ScopedEnv(const char* name) : name_(name) {
        // Copied, because the pointer from getenv may no longer be good once the variable is
        // changed.
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    ~ScopedEnv() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // Null removes the variable, which differs from setting it to "".
    void Set(const char* value) {
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    // Empty when the variable was not set, so that the destructor removes it instead of leaving an
    // empty one.
    std::optional<std::string> saved_;
};

TEST(PrefStoreOpening, DefaultPathFollowsTheXdgDataFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* want;
    };
    // An empty or relative XDG_DATA_HOME counts as unset, and the path falls back to .local/share
    // under HOME.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/pufterin/prefs.db"},
        {nullptr, "/home/me", "/home/me/.local/share/pufterin/prefs.db"},
        {"", "/home/me", "/home/me/.local/share/pufterin/prefs.db"},
        {"relative/data", "/home/me", "/home/me/.local/share/pufterin/prefs.db"},
    };
    ScopedEnv xdg("XDG_DATA_HOME");
    ScopedEnv home("HOME");
    for (const Case& c : cases) {
        xdg.Set(c.xdg);
        home.Set(c.home);
        // The variables change between rounds, so the path must be worked out at each call; one
        // remembered from the first round would fail the second.
        EXPECT_EQ(PrefStore::DefaultPath(), std::filesystem::path(c.want))
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)");
    }
}

// ---- the change listener ---------------------------------------------------------------------

TEST(PrefStoreListener, ReportsEverySetAndEveryDeleteOfAKey) {
    TempDir dir;
    PrefStore store(dir / "prefs.db");
    store.SetInt("before", 1);  // no listener yet
    using Event = std::pair<std::string, std::optional<Value>>;
    std::vector<Event> events;
    store.SetOnChange([&](const std::string& key, const std::optional<Value>& value) {
        // The store already shows the change when the listener hears of it.
        EXPECT_EQ(store.Get(key), value) << key;
        // Copies both, since the references are only sure to be good during the call.
        events.emplace_back(key, value);
    });

    store.SetInt("coins", 5);
    store.SetInt("coins", 5);  // the same value again is still a set
    store.SetString("coins", "five");
    store.SetFloat("volume", 0.25f);
    store.DeleteKey("missing");  // nothing to delete, nothing to report
    store.DeleteKey("volume");
    store.SetString("name", "");
    // The keys left are "before", "coins" and "name", so the wipe is heard as three deletes, in
    // key order. "before" is among them although it was set before anyone listened.
    store.DeleteAll();
    store.DeleteAll();  // already empty

    const std::vector<Event> want = {
        {"coins", Value(5)},      {"coins", Value(5)},      {"coins", Value(std::string("five"))},
        {"volume", Value(0.25f)}, {"volume", std::nullopt}, {"name", Value(std::string())},
        {"before", std::nullopt}, {"coins", std::nullopt},  {"name", std::nullopt},
    };
    EXPECT_EQ(events, want);
}

TEST(PrefStoreListener, MayWriteToTheStoreFromInsideTheCall) {
    TempDir dir;
    const auto file = dir / "prefs.db";
    {
        PrefStore store(file);
        std::vector<std::string> heard;
        // Captured by value below, so the copy lives inside the listener itself: if the store
        // destroyed the listener while it runs, the last push_back would read a dead string.
        const std::string last_words = "listener dropped";
        store.SetOnChange([&heard, &store, last_words](const std::string& key,
                                                       const std::optional<Value>& value) {
            heard.push_back(key);
            // A listener that undoes a set, copies it elsewhere and drops itself, then still
            // uses what it holds: the store must keep it alive until it returns.
            if (key == "trigger" && value) {
                // Calls the listener again from within itself. That inner call has no value, so it
                // only notes the key and does not recurse further.
                store.DeleteKey(key);
                // Still uses value after its key was deleted, so the store must not pass
                // references into an entry that the delete removes.
                store.SetInt("echo", std::get<int32_t>(*value));
                store.SetOnChange({});
                heard.push_back(last_words);
            }
        });
        store.SetInt("trigger", 8);
        store.SetInt("after", 1);
        // The set of "trigger", its delete, the set of "echo", then the words after the listener
        // was dropped. "after" is missing because nobody listens by then.
        EXPECT_EQ(heard,
                  (std::vector<std::string>{"trigger", "trigger", "echo", "listener dropped"}));
        store.EndFrame();
    }
    EXPECT_EQ(PrefStore(file).Values(), (std::map<std::string, Value>{{"after", 1}, {"echo", 8}}));
}

}  // namespace
