#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/pref_store.hpp"
#include "temp_dir.hpp"

namespace {

using engine::PrefStore;
namespace fs = std::filesystem;

const fs::path kFixtures = PREFS_FIXTURE_DIR;

struct Opened {
    std::vector<std::string> log;
    bool on_disk = false;
    size_t keys = 0;
};

// Opens the store once, writes one value into whatever it started with, and closes it.
Opened OpenAndWrite(const fs::path& file) {
    Opened out;
    PrefStore store(file, [&](const std::string& line) { out.log.push_back(line); });
    out.on_disk = store.OnDisk();
    out.keys = store.Values().size();
    store.SetInt("fresh", 1);
    return out;
}

TEST(PrefStoreDamagedFile, IsMovedAsideUntouchedAndAFreshStoreStarts) {
    // Each fixture is a file a player could end up with; make-fixtures.sh rebuilds them.
    const char* fixtures[] = {
        "random-bytes.bin",    // not SQLite at all
        "truncated.db",        // a store cut short
        "other-table.db",      // SQLite, but someone else's table
        "wrong-columns.db",    // a table named like ours with other columns
        "foreign-row.db",      // our table with a row we never write
        "broken-freelist.db",  // rows readable, page bookkeeping broken
    };
    for (const char* fixture : fixtures) {
        SCOPED_TRACE(fixture);
        TempDir dir;
        const fs::path file = dir / "prefs.db";
        const std::string original = ReadBytes(kFixtures / fixture);
        ASSERT_FALSE(original.empty());
        WriteBytes(file, original);

        const Opened first = OpenAndWrite(file);
        const fs::path moved = dir / "prefs.db.damaged";
        ASSERT_EQ(first.log.size(), 1u);
        EXPECT_NE(first.log[0].find("moved it to " + moved.string() + " "), std::string::npos)
            << first.log[0];
        EXPECT_EQ(ReadBytes(moved), original) << "the old file must keep every byte";
        EXPECT_TRUE(first.on_disk);
        EXPECT_EQ(first.keys, 0u) << "nothing of the old file is taken over";

        // The fresh store is a real one: it keeps what was written and opens quietly.
        PrefStore again(file, [](const std::string& line) { ADD_FAILURE() << line; });
        EXPECT_EQ(again.GetInt("fresh"), 1);
        EXPECT_EQ(ReadBytes(moved), original);
    }
}

TEST(PrefStoreDamagedFile, TakesTheFirstFreeNameAndBringsItsCompanionsAlong) {
    struct Case {
        std::vector<std::string> already_there;
        std::string want;
    };
    const Case cases[] = {
        {{}, "prefs.db.damaged"},
        {{"prefs.db.damaged"}, "prefs.db.damaged-2"},
        {{"prefs.db.damaged", "prefs.db.damaged-2"}, "prefs.db.damaged-3"},
        // A gap is used: the names are not a counter.
        {{"prefs.db.damaged", "prefs.db.damaged-3"}, "prefs.db.damaged-2"},
        // A name whose companion is left over counts as taken.
        {{"prefs.db.damaged-wal"}, "prefs.db.damaged-2"},
    };
    const std::string garbage = ReadBytes(kFixtures / "random-bytes.bin");
    const std::string wal = "leftover write-ahead log of the damaged file";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        TempDir dir;
        for (const std::string& name : c.already_there)
            WriteBytes(dir / name, "earlier " + name);
        WriteBytes(dir / "prefs.db", garbage);
        WriteBytes(dir / "prefs.db-wal", wal);

        const Opened opened = OpenAndWrite(dir / "prefs.db");
        ASSERT_EQ(opened.log.size(), 1u);
        EXPECT_NE(opened.log[0].find((dir / c.want).string() + " "), std::string::npos)
            << opened.log[0];
        EXPECT_EQ(ReadBytes(dir / c.want), garbage);
        EXPECT_EQ(ReadBytes(dir / (c.want + "-wal")), wal);
        for (const std::string& name : c.already_there) {
            EXPECT_EQ(ReadBytes(dir / name), "earlier " + name) << name << " was replaced";
        }
        EXPECT_EQ(PrefStore(dir / "prefs.db").GetInt("fresh"), 1);
    }
}

TEST(PrefStoreDamagedFile, ItsWriteAheadLogIsNotFoldedIntoItOnTheWayOut) {
    // Someone else's database in WAL mode whose last writes are still only in its -wal file, as
    // a killed process leaves it. Closing such a file normally moves the log into it.
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL; CREATE TABLE scores (name TEXT);"
                               "INSERT INTO scores VALUES ('ada');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string main_bytes = ReadBytes(file);
    const std::string wal_bytes = ReadBytes(dir / "prefs.db-wal");
    ASSERT_FALSE(wal_bytes.empty());

    const Opened opened = OpenAndWrite(file);
    ASSERT_EQ(opened.log.size(), 1u);
    EXPECT_EQ(ReadBytes(dir / "prefs.db.damaged"), main_bytes);
    EXPECT_EQ(ReadBytes(dir / "prefs.db.damaged-wal"), wal_bytes);
    PrefStore again(file, [](const std::string& line) { ADD_FAILURE() << line; });
    EXPECT_EQ(again.Values().size(), 1u) << "the old log must not be replayed into the new store";
}

}  // namespace
