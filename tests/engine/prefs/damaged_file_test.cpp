#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/prefs/pref_store.hpp"
#include "testing/temp_dir.hpp"

namespace {

using engine::PrefStore;
namespace fs = std::filesystem;

const fs::path kFixtures = PREFS_FIXTURE_DIR;

struct Opened {
    std::vector<std::string> log;
    bool on_disk = false;
    std::map<std::string, PrefStore::Value> values;
};

// Opens the store once, writes one value into whatever it started with, and closes it.
Opened OpenAndWrite(const fs::path& file) {
    Opened out;
    PrefStore store(file, [&](const std::string& line) { out.log.push_back(line); });
    out.on_disk = store.OnDisk();
    out.values = store.Values();
    store.SetInt("fresh", 1);
    return out;
}

TEST(PrefStoreDamagedFile, IsMovedAsideUntouchedAndAFreshStoreStartsWithWhatCouldBeRead) {
    // Each fixture is a file a player could end up with; make-fixtures.sh rebuilds them.
    struct Case {
        const char* fixture;
        size_t taken_over;  // preferences that can still be read from it
    };
    const Case cases[] = {
        {"random-bytes.bin", 0},    // not SQLite at all
        {"truncated.db", 0},        // a store cut short before its rows
        {"other-table.db", 0},      // SQLite, but someone else's table
        {"wrong-columns.db", 0},    // a table named like ours with other columns
        {"foreign-row.db", 1},      // our table with a row we never write beside a good one
        {"broken-freelist.db", 1},  // rows readable, page bookkeeping broken
        {"damaged-page.db", 1867},  // 2,000 rows, a page of 133 of them overwritten
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        const fs::path file = dir / "prefs.db";
        const std::string original = ReadBytes(kFixtures / c.fixture);
        ASSERT_FALSE(original.empty());
        WriteBytes(file, original);

        const Opened first = OpenAndWrite(file);
        const fs::path moved = dir / "prefs.db.damaged";
        ASSERT_EQ(first.log.size(), 1u);
        EXPECT_NE(first.log[0].find("moved it to " + moved.string() + " "), std::string::npos)
            << first.log[0];
        EXPECT_EQ(ReadBytes(moved), original) << "the old file must keep every byte";
        EXPECT_TRUE(first.on_disk);
        if (c.taken_over == 0) {
            EXPECT_TRUE(first.values.empty());
        } else {
            EXPECT_GE(first.values.size(), c.taken_over);
            EXPECT_NE(first.log[0].find(std::to_string(first.values.size()) + " preferences"),
                      std::string::npos)
                << first.log[0];
        }

        // The fresh store is a real one: it keeps what was written and what was taken over, and
        // opens quietly.
        PrefStore again(file, [](const std::string& line) { ADD_FAILURE() << line; });
        EXPECT_EQ(again.GetInt("fresh"), 1);
        EXPECT_EQ(again.Values().size(), first.values.size() + 1);
        EXPECT_EQ(ReadBytes(moved), original);
    }
}

TEST(PrefStoreDamagedFile, WhatIsTakenOverIsExactlyWhatTheReadablePagesHeld) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    WriteBytes(file, ReadBytes(kFixtures / "damaged-page.db"));
    PrefStore store(file, [](const std::string&) {});
    const auto values = store.Values();
    EXPECT_EQ(store.GetInt("ScoreOfTheHighes"), 4321) << "the best score survives";
    EXPECT_LT(values.size(), 2000u) << "one page of rows is lost";
    for (const auto& [key, value] : values) {
        if (key == "ScoreOfTheHighes") continue;
        ASSERT_EQ(key.size(), std::string("level.0000.best").size()) << key;
        EXPECT_EQ(std::get<int32_t>(value), std::stoi(key.substr(6, 4)) * 10) << key;
    }
    EXPECT_EQ(PrefStore(file).GetInt("ScoreOfTheHighes"), 4321) << "taken over into the new file";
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
