// The store object: schema, connection settings, closing, the transaction scope and time stamps.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "database/time_tracker_db.h"
#include "platform/text_encoding.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

using testing::read_file;
using testing::sqlite3_shell;
using testing::TempDir;

std::int64_t count(TimeTrackerDB& db, const char* sql) {
    return db.read([&](sqlite::Connection& conn) {
        auto statement = conn.prepare(sql);
        statement.step();
        return statement.column_int64(0);
    });
}

// Inserts a project with a given id, a fixed rate and currency and placeholder time stamps, enough
// to fill every NOT NULL column without a default.
void insert_project(Transaction& tx, std::int64_t id, const char* name) {
    tx.execute(
        "INSERT INTO projects (id, name, rate_cents, currency, created_at, updated_at) "
        "VALUES (?, ?, 100, 'USD', 'x', 'x')",
        id, name);
}

// Each test gets a temporary folder and a data file path inside it that no store has created yet.
class StoreCore : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir / "data.db";
};

// Opening and closing a store once on a missing file must leave the full schema, its three
// explicit indexes, five default settings and write-ahead journaling in the file.
TEST_F(StoreCore, NewFileHoldsTheSchemaIndexesAndDefaultSettings) {
    { TimeTrackerDB db(file); }
    // Column layout as SQLite reports it: cid|name|type|notnull|dflt_value|pk.
    EXPECT_EQ(sqlite3_shell(file, "PRAGMA table_info(projects)"),
              "0|id|INTEGER|0||1\n"
              "1|name|TEXT|1||0\n"
              "2|reference|TEXT|1|''|0\n"
              "3|rate_cents|INTEGER|1||0\n"
              "4|currency|TEXT|1||0\n"
              "5|active|INTEGER|1|1|0\n"
              "6|notes|TEXT|1|''|0\n"
              "7|created_at|TEXT|1||0\n"
              "8|updated_at|TEXT|1||0\n");
    EXPECT_EQ(sqlite3_shell(file, "PRAGMA table_info(time_entries)"),
              "0|id|INTEGER|0||1\n"
              "1|project_id|INTEGER|1||0\n"
              "2|entry_date|TEXT|1||0\n"
              "3|duration_seconds|INTEGER|1||0\n"
              "4|category|TEXT|1|'General'|0\n"
              "5|notes|TEXT|1|''|0\n"
              "6|billable|INTEGER|1|1|0\n"
              "7|started_at|TEXT|0||0\n"
              "8|ended_at|TEXT|0||0\n"
              "9|reconstructed|INTEGER|1|0|0\n"
              "10|seed_key|TEXT|0||0\n"
              "11|created_at|TEXT|1||0\n"
              "12|updated_at|TEXT|1||0\n");
    EXPECT_EQ(sqlite3_shell(file, "PRAGMA table_info(active_timer)"),
              "0|singleton_id|INTEGER|0||1\n"
              "1|project_id|INTEGER|1||0\n"
              "2|started_at|TEXT|1||0\n"
              "3|category|TEXT|1|'General'|0\n"
              "4|notes|TEXT|1|''|0\n"
              "5|billable|INTEGER|1|1|0\n");
    EXPECT_EQ(sqlite3_shell(file, "PRAGMA table_info(settings)"),
              "0|key|TEXT|0||1\n"
              "1|value|TEXT|1||0\n");
    EXPECT_EQ(sqlite3_shell(file, "PRAGMA table_info(seed_imports)"),
              "0|manifest_hash|TEXT|0||1\n"
              "1|imported_at|TEXT|1||0\n"
              "2|inserted_count|INTEGER|1||0\n"
              "3|skipped_count|INTEGER|1||0\n");
    EXPECT_EQ(sqlite3_shell(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
              "projects\ntime_entries\nactive_timer\nsettings\nseed_imports\n");
    // Requiring non-null sql keeps out the automatic indexes SQLite makes for keys, leaving only
    // those the schema creates.
    EXPECT_EQ(sqlite3_shell(file,
                            "SELECT name || ':' || tbl_name FROM sqlite_master WHERE type = 'index' "
                            "AND sql IS NOT NULL ORDER BY rowid"),
              "idx_entries_date:time_entries\nidx_entries_project:time_entries\n"
              "idx_entries_category:time_entries\n");
    EXPECT_EQ(sqlite3_shell(file,
                            "PRAGMA index_info(idx_entries_date); PRAGMA index_info(idx_entries_project);"
                            "PRAGMA index_info(idx_entries_category)"),
              "0|2|entry_date\n0|1|project_id\n0|4|category\n");
    EXPECT_EQ(
        sqlite3_shell(file, "SELECT key || '=' || value FROM settings ORDER BY rowid"),
        "default_rate=75.00\ndefault_currency=USD\nidle_minutes=15\nidle_action=notify\nconfirm_delete=1\n");
    // The shell reads the journal mode after the store is closed, so WAL must be recorded in the
    // file itself, not only set on the store's connection.
    EXPECT_EQ(sqlite3_shell(file, "PRAGMA journal_mode"), "wal\n");
}

TEST_F(StoreCore, ConnectionSettingsAreInForce) {
    TimeTrackerDB db(file);
    EXPECT_EQ(count(db, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(count(db, "PRAGMA synchronous"), 2);  // FULL
    EXPECT_EQ(db.read([](sqlite::Connection& conn) {
        auto statement = conn.prepare("PRAGMA journal_mode");
        statement.step();
        return statement.column_text(0);
    }),
              "wal");
}

// On reopening, a changed default keeps its new value and a deleted one comes back with its
// default, so only missing keys are filled in.
TEST_F(StoreCore, ReopeningKeepsChangedSettingsAndRestoresRemovedOnes) {
    {
        TimeTrackerDB db(file);
        db.transaction([](Transaction& tx) {
            tx.execute("UPDATE settings SET value = '90' WHERE key = 'default_rate'");
            tx.execute("DELETE FROM settings WHERE key = 'idle_minutes'");
        });
    }
    TimeTrackerDB db(file);
    EXPECT_EQ(
        sqlite3_shell(file, "SELECT key || '=' || value FROM settings ORDER BY key"),
        "confirm_delete=1\ndefault_currency=USD\ndefault_rate=90\nidle_action=notify\nidle_minutes=15\n");
    // A second opening adds no schema objects.
    EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master"), 5 + 3 + 3);  // tables, indexes, autoindexes
}

// The store creates the missing New and Sub folders and reports its path exactly as passed.
TEST_F(StoreCore, CreatesMissingParentFoldersAndKeepsThePathAsGiven) {
    const auto nested = dir / "New" / "Sub" / "times.db";
    TimeTrackerDB db(nested);
    EXPECT_EQ(db.path(), nested);
    EXPECT_TRUE(std::filesystem::exists(nested));
}

// Names that SQLite would read as a URI or as a database in memory, whose data would then vanish at the
// end of the process, are file names like any other.
TEST_F(StoreCore, NamesThatLookLikeAUriOrAMemoryDatabaseAreFilesInTheWorkingFolder) {
    // The working folder is switched so that the relative names land in the temporary folder, and
    // it is put back at the end.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const char* name : {"file:data.db?mode=memory", ":memory:", "file:"}) {
        SCOPED_TRACE(name);
        {
            TimeTrackerDB db(name);
            db.transaction([](Transaction& tx) { insert_project(tx, 1, "Kept"); });
        }
        // Reading the same name as a plain path afterwards proves the row was written to a real
        // file rather than held in memory.
        EXPECT_EQ(sqlite3_shell(dir / name, "SELECT name FROM projects;"), "Kept\n");
    }
    std::filesystem::current_path(previous);
}

// Folder creation fails on a regular file in the parent path, and that error leaves the
// constructor as a filesystem_error, not a DatabaseError.
TEST_F(StoreCore, ParentThatIsAFileFailsWithAFileSystemError) {
    testing::write_file(dir / "plain", "x");
    EXPECT_THROW(TimeTrackerDB(dir / "plain" / "data.db"), std::filesystem::filesystem_error);
}

// The library's refusal surfaces at construction, wrapped with its message, and no byte of the
// file is rewritten.
TEST_F(StoreCore, AFileThatIsNotADatabaseFailsAtConstructionAndStaysUnchanged) {
    testing::write_file(file, std::string(4096, 'x'));
    try {
        TimeTrackerDB db(file);
        FAIL() << "opened a text file";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "The database operation failed: file is not a database");
    }
    EXPECT_EQ(read_file(file), std::string(4096, 'x'));
}

// Closing twice does not throw. Afterwards the store has no connection, and both a transaction and
// a read refuse with the same message, the transaction before its body runs.
TEST_F(StoreCore, ClosedStoreRefusesReadsAndChangesAndClosingTwiceIsHarmless) {
    TimeTrackerDB db(file);
    db.close();
    db.close();
    EXPECT_FALSE(db.is_open());
    EXPECT_EQ(db.conn(), nullptr);
    try {
        db.transaction([](Transaction&) { FAIL() << "the scope body ran on a closed store"; });
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "Database is not open.");
    }
    try {
        count(db, "SELECT 1");
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "Database is not open.");
    }
}

// A ValidationError thrown after an insert rolls back that insert, keeps its type and message, and
// leaves no transaction open.
TEST_F(StoreCore, AValidationErrorAfterAFirstChangeLeavesNoTraceAndArrivesUnchanged) {
    TimeTrackerDB db(file);
    try {
        db.transaction([](Transaction& tx) {
            insert_project(tx, 1, "Acme");
            throw ValidationError("Project/client name is required.");
        });
        FAIL();
    } catch (const ValidationError& error) {
        EXPECT_STREQ(error.what(), "Project/client name is required.");
    }
    EXPECT_EQ(count(db, "SELECT count(*) FROM projects"), 0);
    EXPECT_FALSE(db.conn()->in_transaction());
}

// The foreign key check on project 99 fails, the earlier project insert is rolled back, and the
// library text gets the fixed prefix.
TEST_F(StoreCore, LibraryErrorsInsideAScopeRollBackAndAreWrapped) {
    TimeTrackerDB db(file);
    try {
        db.transaction([](Transaction& tx) {
            insert_project(tx, 1, "Acme");
            tx.execute(
                "INSERT INTO time_entries (project_id, entry_date, duration_seconds, created_at, updated_at) "
                "VALUES (99, '2024-05-06', 60, 'x', 'x')");
        });
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "The database operation failed: FOREIGN KEY constraint failed");
    }
    EXPECT_EQ(count(db, "SELECT count(*) FROM projects"), 0);
    // Other errors pass through unchanged.
    EXPECT_THROW(db.transaction([](Transaction&) { throw std::out_of_range("x"); }), std::out_of_range);
    // Reads are wrapped the same way.
    try {
        count(db, "SELECT * FROM no_such_table");
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "The database operation failed: no such table: no_such_table");
    }
}

// Statements that are only prepared and stepped inside the scope do not begin a transaction. The
// first execute begins it, and the scope commits on return.
TEST_F(StoreCore, TheTransactionBeginsOnlyAtTheFirstChange) {
    TimeTrackerDB db(file);
    db.transaction([&](Transaction& tx) {
        auto read = tx.prepare("SELECT count(*) FROM projects");
        read.step();
        EXPECT_FALSE(tx.begun());
        EXPECT_FALSE(db.conn()->in_transaction());
        insert_project(tx, 1, "Acme");
        EXPECT_TRUE(tx.begun());
        EXPECT_TRUE(db.conn()->in_transaction());
    });
    EXPECT_FALSE(db.conn()->in_transaction());
    EXPECT_EQ(count(db, "SELECT count(*) FROM projects"), 1);
}

// Ids 1 and 2 are given out, 2 is deleted, and 'c' takes 2 again, since a new id is one above the
// current largest.
TEST_F(StoreCore, TheIdOfADeletedLastRowIsGivenOutAgain) {
    TimeTrackerDB db(file);
    db.transaction([](Transaction& tx) {
        tx.execute(
            "INSERT INTO projects (name, rate_cents, currency, created_at, updated_at) VALUES "
            "('a', 1, 'USD', 'x', 'x'), ('b', 1, 'USD', 'x', 'x')");
        tx.execute("DELETE FROM projects WHERE id = 2");
        tx.execute(
            "INSERT INTO projects (name, rate_cents, currency, created_at, updated_at) VALUES "
            "('c', 1, 'USD', 'x', 'x')");
    });
    EXPECT_EQ(count(db, "SELECT id FROM projects WHERE name = 'c'"), 2);
}

// Formatting drops the 999 ms, and parsing honours the offset, so 12:00 at +02:00 becomes 10:00
// UTC. Fractional seconds survive parsing, while a nonexistent date and junk both give nullopt.
TEST(TimeStamps, AreUtcWithWholeSecondsAndTheOffsetWrittenOut) {
    using namespace std::chrono;
    const auto instant = sys_days{2024y / May / 6} + 14h + 3min + 9s + 999ms;
    EXPECT_EQ(format_utc_timestamp(instant), "2024-05-06T14:03:09+00:00");
    EXPECT_TRUE(
        std::regex_match(TimeTrackerDB::_now(), std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\+00:00)")));
    EXPECT_EQ(parse_timestamp("2024-05-06T12:00:00+02:00"), sys_days{2024y / May / 6} + 10h);
    EXPECT_EQ(parse_timestamp("2024-05-06T10:00:00.900+00:00"), sys_days{2024y / May / 6} + 10h + 900ms);
    EXPECT_EQ(parse_timestamp("2024-02-30T10:00:00+00:00"), std::nullopt);
    EXPECT_EQ(parse_timestamp("garbage"), std::nullopt);
}

// A second connection that holds the write lock makes a change wait out the busy timeout, then fail
// with the library's text wrapped.
TEST_F(StoreCore, AWriteLockHeldLongerThanTheBusyTimeoutFailsWrapped) {
    TimeTrackerDB db(file);
    sqlite::Connection other(file, sqlite::Connection::Mode::read_write_create, 0);
    // BEGIN IMMEDIATE takes the write lock at once and holds it while the store tries to insert.
    other.exec("BEGIN IMMEDIATE");
    const auto start = std::chrono::steady_clock::now();
    try {
        db.transaction([](Transaction& tx) { insert_project(tx, 1, "Acme"); });
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "The database operation failed: database is locked");
    }
    // The check allows 500 ms less than the busy timeout, so the insert must have waited close to
    // all of it before failing.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(BUSY_TIMEOUT_MS - 500));
    // Once the lock is released, the count shows the failed insert left no row behind.
    other.exec("ROLLBACK");
    EXPECT_EQ(count(db, "SELECT count(*) FROM projects"), 0);
}

// Another process holding the write lock for a moment makes a change wait, then succeed.
TEST_F(StoreCore, AChangeWaitsForAnotherProcessToReleaseTheLock) {
    TimeTrackerDB db(file);
    // The child takes the write lock, creates the file 'locked' once it holds it, and keeps the
    // lock for 2000 ms.
    testing::ChildProcess holder(STORE_CHILD,
                                 {utf8_from_path(file), "0", "hold", "2000", utf8_from_path(dir / "locked")});
    // Polls for the child's ready file for up to 1000 × 10 ms before giving up.
    for (int i = 0; i < 1000 && !std::filesystem::exists(dir / "locked"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "locked"));
    // This change starts only once the lock is surely taken, so it must wait for the release and
    // then commit.
    db.transaction([](Transaction& tx) { insert_project(tx, 1, "Acme"); });
    EXPECT_EQ(count(db, "SELECT count(*) FROM projects"), 1);
    // The child's output confirms it held the lock to the end and committed.
    EXPECT_EQ(holder.wait().out, "released\n");
}

}  // namespace
}  // namespace quorvin
