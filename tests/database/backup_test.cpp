// Backup of the live database, validation of candidate files, and restore from a backup.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "database/restore_hooks.h"
#include "database/time_tracker_db.h"
#include "platform/platform.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::PipedChild;
using testing::PrintTo;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr std::string_view NOT_READABLE = "The selected file is not a readable SQLite database: ";
constexpr std::string_view FAILED_INTEGRITY = "The selected database failed its integrity check: ";
constexpr std::string_view NOT_A_BACKUP = "The selected database is not a Quorvin Time Tracker backup.";
constexpr std::string_view SAME_FILE = "Select a backup file, not the currently open database.";
constexpr std::string_view PRESERVED = "Restore failed; the current database was preserved: ";
constexpr std::string_view OWN_FILE =
    "Backup failed: the chosen file is the open data file or one of its companion files; choose another name";

constexpr std::string_view STAMP = "2024-05-06T14:03:09+00:00";

// ---- reading and writing data files ----------------------------------------------------------------

// Runs SQL on a file with the sqlite3 shell and gives its output (list mode, one row a line).
std::string shell(const fs::path& file, const std::string& sql) {
    int status = 0;
    const std::string output = testing::sqlite3_shell(file, sql, &status);
    EXPECT_EQ(status, 0) << output;
    return output;
}

// What the tests look at in a data file, read independently of the store.
std::string contents(const fs::path& file) {
    return shell(file,
                 "SELECT 'project', id, name FROM projects ORDER BY id;"
                 "SELECT 'entry', id, project_id, entry_date, duration_seconds FROM time_entries ORDER BY id;"
                 "SELECT 'timer', project_id, started_at FROM active_timer;"
                 "SELECT 'setting', key, value FROM settings ORDER BY key;");
}

void insert_project(TimeTrackerDB& db, std::string_view name) {
    auto statement = db.conn()->prepare(
        "INSERT INTO projects (name, rate_cents, currency, created_at, updated_at) VALUES (?, 7500, 'USD', "
        "?, ?)");
    statement.bind_all(name, STAMP, STAMP).run();
}

void insert_entry(TimeTrackerDB& db, std::int64_t project_id, std::string_view date, std::int64_t seconds) {
    auto statement = db.conn()->prepare(
        "INSERT INTO time_entries (project_id, entry_date, duration_seconds, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?)");
    statement.bind_all(project_id, date, seconds, STAMP, STAMP).run();
}

void start_timer_row(TimeTrackerDB& db, std::int64_t project_id) {
    auto statement = db.conn()->prepare(
        "INSERT INTO active_timer (singleton_id, project_id, started_at) VALUES (1, ?, ?)");
    statement.bind_all(project_id, STAMP).run();
}

void set_setting(TimeTrackerDB& db, std::string_view key, std::string_view value) {
    auto statement = db.conn()->prepare(
        "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = "
        "excluded.value");
    statement.bind_all(key, value).run();
}

// Project names as the store itself reads them now.
std::vector<std::string> store_projects(TimeTrackerDB& db) {
    return db.read([](sqlite::Connection& conn) {
        std::vector<std::string> names;
        auto statement = conn.prepare("SELECT name FROM projects ORDER BY id");
        while (statement.step())
            names.push_back(statement.column_text(0));
        return names;
    });
}

// Every file under a folder with its bytes (folders as empty markers), to show nothing changed.
std::map<std::string, std::string> folder_snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        files[item.path().string()] = item.is_regular_file() ? read_file(item.path()) : "<folder>";
    }
    return files;
}

template <typename Error>
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    ADD_FAILURE() << "no error of the expected kind";
    return {};
}

// Files in a folder (and below) whose name ends in .tmp: what an unfinished write leaves behind.
std::vector<std::string> temporary_files(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename().string().ends_with(".tmp")) found.push_back(it->path().string());
    }
    return found;
}

// ---- another process on the data file ---------------------------------------------------------------

// A process that has the data file open: how it starts, and how it is asked for its project count.
struct Holder {
    const char* name;
    std::vector<std::string> (*argv)(const fs::path& data_file);
    std::string start_input;  // sent once; the process then answers "ready"
    std::string count_input;  // sent to make it print the number of projects it reads
};

const Holder STORE_IN_CHILD{
    "StoreInAnotherProcess",
    [](const fs::path& data_file) {
        return std::vector<std::string>{HOLD_OPEN_CHILD, data_file.string()};
    },
    "",
    "count\n",
};
const Holder SQLITE3_SHELL_CHILD{
    "Sqlite3Shell",
    [](const fs::path& data_file) {
        return std::vector<std::string>{SQLITE3_SHELL, data_file.string()};
    },
    "SELECT count(*) FROM projects;\n.print ready\n",
    "SELECT count(*) FROM projects;\n",
};

std::unique_ptr<PipedChild> start_holder(const Holder& holder, const fs::path& data_file) {
    const std::vector<std::string> argv = holder.argv(data_file);
    auto child =
        std::make_unique<PipedChild>(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()));
    child->send(holder.start_input);
    std::string line;
    do {
        line = child->read_line();
    } while (!line.empty() && line != "ready");
    EXPECT_EQ(line, "ready") << holder.name << " did not open the data file";
    return child;
}

// ---- the stamp of a pre-restore backup ------------------------------------------------------------

std::string local_stamp(std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - seconds).count();
    const std::time_t time = std::chrono::system_clock::to_time_t(seconds);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return fmt::format("{}-{:06}", text, micros);
}

// ---- backup ---------------------------------------------------------------------------------------

TEST(Backup, CopiesTheLiveDataIntoNewFoldersAndOpensAsADataFile) {
    TempDir dir;
    TimeTrackerDB db(dir / "data" / "quorvin_time_tracker.db");
    insert_project(db, "Acme Ltd");
    insert_entry(db, 1, "2024-05-06", 5400);
    start_timer_row(db, 1);
    set_setting(db, "default_rate", "90.00");
    const fs::path destination = dir / "new" / "nested folders" / "backup.db";

    EXPECT_EQ(db.create_backup(destination), destination);

    const std::string expected = contents(db.path());
    EXPECT_EQ(contents(destination), expected);
    EXPECT_EQ(shell(destination, "PRAGMA integrity_check;"), "ok\n");
    // A file at rest: reading it makes no -wal and -shm files beside it.
    EXPECT_EQ(shell(destination, "PRAGMA journal_mode;"), "delete\n");
    db.close();
    TimeTrackerDB reopened(destination);
    EXPECT_EQ(store_projects(reopened), std::vector<std::string>{"Acme Ltd"});
}

TEST(Backup, ReplacesTheWholeContentOfAnEarlierBackup) {
    TempDir dir;
    TimeTrackerDB db(dir / "data.db");
    insert_project(db, "Kept");
    insert_project(db, "Deleted later");
    const fs::path destination = dir / "backup.db";
    db.create_backup(destination);
    db.conn()->exec("DELETE FROM projects WHERE name = 'Deleted later'");

    db.create_backup(destination);

    EXPECT_EQ(shell(destination, "SELECT name FROM projects;"), "Kept\n");
    EXPECT_EQ(shell(destination, "PRAGMA integrity_check;"), "ok\n");
}

// Whatever journal mode and page size an existing database at the destination has, the backup
// replaces it completely.
TEST(Backup, ReplacesAnExistingDatabaseOfAnyJournalModeAndPageSize) {
    for (const std::string setup : {"PRAGMA page_size = 8192; PRAGMA journal_mode = WAL;",
                                    "PRAGMA page_size = 1024; PRAGMA journal_mode = WAL;",
                                    "PRAGMA page_size = 65536; PRAGMA journal_mode = DELETE;"}) {
        SCOPED_TRACE(setup);
        TempDir dir;
        TimeTrackerDB db(dir / "data.db");
        insert_project(db, "Acme Ltd");
        insert_entry(db, 1, "2024-05-06", 5400);
        const fs::path destination = dir / "other.db";
        shell(destination, setup + "CREATE TABLE old (x); INSERT INTO old VALUES (1);");

        EXPECT_EQ(db.create_backup(destination), destination);

        EXPECT_EQ(contents(destination), contents(db.path()));
        EXPECT_EQ(shell(destination, "SELECT count(*) FROM sqlite_master WHERE name = 'old';"), "0\n");
        EXPECT_EQ(shell(destination, "PRAGMA integrity_check;"), "ok\n");
        EXPECT_FALSE(fs::exists(dir / "other.db-wal"));
        EXPECT_FALSE(fs::exists(dir / "other.db-shm"));
    }
}

TEST(Backup, OntoATextFileFailsAndLeavesItUnchanged) {
    TempDir dir;
    TimeTrackerDB db(dir / "data.db");
    const fs::path destination = dir / "notes" / "notes.txt";
    fs::create_directories(destination.parent_path());
    write_file(destination, "my notes, not a database\n");
    const auto before = folder_snapshot(destination.parent_path());

    EXPECT_EQ(message_of<DatabaseError>([&] { db.create_backup(destination); }),
              "Backup failed: file is not a database");
    EXPECT_EQ(folder_snapshot(destination.parent_path()), before);
}

TEST(Backup, OfAClosedStoreFails) {
    TempDir dir;
    TimeTrackerDB db(dir / "data.db");
    db.close();
    const fs::path destination = dir / "backup.db";
    EXPECT_EQ(message_of<DatabaseError>([&] { db.create_backup(destination); }), "Database is not open.");
    EXPECT_FALSE(fs::exists(destination));
}

TEST(Backup, AFolderThatCannotBeCreatedIsAFileSystemError) {
    TempDir dir;
    TimeTrackerDB db(dir / "data.db");
    write_file(dir / "blocker", "a file where a folder should be");
    EXPECT_THROW(db.create_backup(dir / "blocker" / "sub" / "backup.db"), fs::filesystem_error);
}

// A backup that fails while it is written leaves no file: an earlier backup at the destination stays
// whole, and no temporary file remains. The store goes on as before.
TEST(Backup, ThatFailsLeavesTheEarlierBackupAndNoOtherFile) {
    TempDir dir;
    TimeTrackerDB db(dir / "data" / "data.db");
    insert_project(db, "In the earlier backup");
    const fs::path destination = dir / "backups" / "backup.db";
    db.create_backup(destination);
    insert_project(db, "Not in any backup");
    const auto before = folder_snapshot(dir / "backups");
    restore_hooks::before_step = [](std::string_view step) {
        if (step == "backup") throw sqlite::Error(13, "database or disk is full");
    };
    const std::string message = message_of<DatabaseError>([&] { db.create_backup(destination); });
    restore_hooks::before_step = nullptr;

    EXPECT_EQ(message, "Backup failed: database or disk is full");
    EXPECT_EQ(folder_snapshot(dir / "backups"), before);
    EXPECT_TRUE(temporary_files(dir.path()).empty());
    insert_project(db, "Written afterwards");
    EXPECT_EQ(store_projects(db).size(), 3u);
}

// However it is written, the data file or a file that SQLite keeps beside it is never a destination:
// replacing it would destroy the live database.
TEST(Backup, RefusesTheDataFileAndItsCompanionFilesUnderEveryName) {
    TempDir dir;
    const fs::path data = dir / "data" / "quorvin_time_tracker.db";
    TimeTrackerDB db(data);
    insert_project(db, "Acme Ltd");
    fs::create_directories(dir / "elsewhere");
    fs::create_hard_link(data, dir / "elsewhere" / "hard link.db");
    fs::create_symlink(data, dir / "elsewhere" / "link.db");
    fs::create_directory_symlink(data.parent_path(), dir / "data link");
    const std::string before = contents(data);

    for (const fs::path& destination :
         {data, fs::path(data.string() + "-wal"), fs::path(data.string() + "-shm"),
          fs::path(data.string() + "-journal"), dir / "elsewhere" / ".." / "data" / "quorvin_time_tracker.db",
          dir / "elsewhere" / "hard link.db", dir / "elsewhere" / "link.db",
          dir / "data link" / "quorvin_time_tracker.db-wal"}) {
        SCOPED_TRACE(destination.string());
        EXPECT_EQ(message_of<DatabaseError>([&] { db.create_backup(destination); }), OWN_FILE);
    }
    EXPECT_EQ(contents(data), before);
    EXPECT_EQ(shell(data, "PRAGMA integrity_check;"), "ok\n");
    insert_project(db, "Still written");
    EXPECT_EQ(store_projects(db), (std::vector<std::string>{"Acme Ltd", "Still written"}));
    EXPECT_TRUE(temporary_files(dir.path()).empty());
}

// A link at the destination is replaced by the backup, never written through: the file it points to,
// wherever it is, stays as it was, and a dangling link creates nothing where it points.
TEST(Backup, ReplacesALinkAtTheDestinationInsteadOfWritingThroughIt) {
    TempDir dir;
    TimeTrackerDB db(dir / "data.db");
    insert_project(db, "Acme Ltd");
    fs::create_directories(dir / "outside");
    shell(dir / "outside" / "other.db", "CREATE TABLE mine (x); INSERT INTO mine VALUES (42);");
    const auto outside = folder_snapshot(dir / "outside");
    fs::create_directories(dir / "backups");
    fs::create_symlink(dir / "outside" / "other.db", dir / "backups" / "linked.db");
    fs::create_symlink(dir / "outside" / "missing.db", dir / "backups" / "dangling.db");

    for (const char* name : {"linked.db", "dangling.db"}) {
        const fs::path destination = dir / "backups" / name;
        db.create_backup(destination);
        EXPECT_FALSE(fs::is_symlink(destination)) << name;
        EXPECT_EQ(contents(destination), contents(db.path())) << name;
    }
    EXPECT_EQ(folder_snapshot(dir / "outside"), outside);
    EXPECT_TRUE(temporary_files(dir.path()).empty());
}

// A database at the destination whose log still holds commits: the backup replaces it whole, and no
// log of the old database is left beside the new file for SQLite to apply to it.
TEST(Backup, ReplacesADatabaseWhoseLogWasNeverCheckpointed) {
    TempDir dir;
    TimeTrackerDB db(dir / "data.db");
    insert_project(db, "Acme Ltd");
    insert_entry(db, 1, "2024-05-06", 5400);
    {
        TimeTrackerDB old(dir / "writer" / "old.db");
        old.conn()->exec("PRAGMA wal_autocheckpoint = 0");
        for (int i = 0; i < 30; ++i)
            insert_project(old, "Old " + std::to_string(i));
        // The copies are taken while the log holds everything, as after a crash.
        fs::copy_file(dir / "writer" / "old.db", dir / "old.db");
        fs::copy_file(dir / "writer" / "old.db-wal", dir / "old.db-wal");
    }
    ASSERT_GT(fs::file_size(dir / "old.db-wal"), 0u);

    db.create_backup(dir / "old.db");

    EXPECT_EQ(contents(dir / "old.db"), contents(db.path()));
    EXPECT_EQ(shell(dir / "old.db", "PRAGMA integrity_check;"), "ok\n");
}

// ---- validation -----------------------------------------------------------------------------------

// Makes a data file of this application with a few rows, closed, so that everything is in the file.
void make_data_file(const fs::path& file, int entries = 3) {
    TimeTrackerDB db(file);
    db.conn()->exec("BEGIN");
    insert_project(db, "Acme Ltd");
    for (int i = 1; i <= entries; ++i)
        insert_entry(db, 1, "2024-01-0" + std::to_string(1 + i % 9), 60 * i);
    db.conn()->exec("COMMIT");
}

struct RejectedFile {
    const char* name;
    // Creates the candidate (or not) and gives the message its validation must fail with.
    std::function<std::string(const fs::path& file)> make;
};

const RejectedFile REJECTED_FILES[] = {
    {"TextFile",
     [](const fs::path& file) {
         write_file(file, "Date,Hours\n2024-05-06,1.5\n");
         return std::string(NOT_READABLE) + "file is not a database";
     }},
    {"EmptyFile",
     [](const fs::path& file) {
         write_file(file, "");
         return std::string(NOT_A_BACKUP);
     }},
    {"EmptyFileWithALogBesideIt",
     [](const fs::path& file) {
         // SQLite would take the empty file for an empty database and delete the log.
         write_file(file, "");
         write_file(file.string() + "-wal", std::string("\0\0\0)(\0D\0\0", 9));
         return std::string(NOT_A_BACKUP);
     }},
    {"OneZeroByteWithALogBesideIt",
     [](const fs::path& file) {
         // Taken for an empty database too: SQLite deletes the log beside it.
         write_file(file, std::string(1, '\0'));
         write_file(file.string() + "-wal", std::string("\0\r\0", 3));
         return std::string(NOT_A_BACKUP);
     }},
    {"OtherApplicationsDatabase",
     [](const fs::path& file) {
         shell(file,
               "CREATE TABLE projects (id INTEGER PRIMARY KEY); CREATE TABLE settings (key TEXT);"
               "CREATE TABLE invoices (id INTEGER PRIMARY KEY);");
         return std::string(NOT_A_BACKUP);
     }},
    {"OneRequiredTableMissing",
     [](const fs::path& file) {
         make_data_file(file);
         shell(file, "DROP TABLE seed_imports;");
         return std::string(NOT_A_BACKUP);
     }},
    {"ViewInsteadOfTable",
     [](const fs::path& file) {
         make_data_file(file);
         shell(file, "DROP TABLE seed_imports; CREATE VIEW seed_imports AS SELECT 1 AS manifest_hash;");
         return std::string(NOT_A_BACKUP);
     }},
    {"TruncatedDatabase",
     [](const fs::path& file) {
         make_data_file(file, 2000);
         const std::string bytes = read_file(file);
         EXPECT_GT(bytes.size(), 4 * 4096u);
         write_file(file, bytes.substr(0, bytes.size() / 2));
         return std::string(NOT_READABLE) + "database disk image is malformed";
     }},
    {"DamagedTablePage",
     [](const fs::path& file) {
         // A date changed inside the table's page but not in its index: SQLite reads the file
         // fine, only the integrity check finds the disagreement.
         make_data_file(file);
         const long page_size = std::stol(shell(file, "PRAGMA page_size;"));
         const long root =
             std::stol(shell(file, "SELECT rootpage FROM sqlite_master WHERE name = 'time_entries';"));
         std::string bytes = read_file(file);
         const std::size_t at = bytes.find("2024-01-02", static_cast<std::size_t>((root - 1) * page_size));
         EXPECT_LT(at, static_cast<std::size_t>(root * page_size));
         bytes.replace(at, 10, "2024-09-09");
         write_file(file, bytes);
         const std::string report = shell(file, "PRAGMA integrity_check;");
         const std::string first_row = report.substr(0, report.find('\n'));
         EXPECT_NE(first_row, "ok");
         EXPECT_NE(first_row.find("idx_entries_date"), std::string::npos) << first_row;
         return std::string(FAILED_INTEGRITY) + first_row;
     }},
    {"RowsBreakingTheirTablesCheck",
     [](const fs::path& file) {
         // SQLite leaves CHECK constraints out of the integrity check on a read-only connection.
         make_data_file(file);
         shell(file,
               "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
               "'length(currency) = 3', 'length(currency) = 7') WHERE name = 'projects';");
         return std::string(FAILED_INTEGRITY) + "CHECK constraint failed in projects";
     }},
    {"DataFileWithItsTextInUtf16",
     [](const fs::path& file) {
         // Every table is there, but copied in, it would turn the data file UTF-16 under its open
         // connections.
         shell(file, "PRAGMA encoding = 'UTF-16le'; CREATE TABLE invoices (id INTEGER PRIMARY KEY);");
         make_data_file(file);
         EXPECT_EQ(shell(file, "PRAGMA encoding;"), "UTF-16le\n");
         return std::string(NOT_A_BACKUP);
     }},
    {"TextEncodingKnownOnlyOnItsOwn",
     [](const fs::path& file) {
         // A text-encoding field SQLite does not know reads as UTF-8 in a file opened on its own, but
         // copied into the data file, it would break the store's open connection.
         make_data_file(file);
         std::string bytes = read_file(file);
         bytes.replace(56, 4, std::string("\0\0\0\x18", 4));
         write_file(file, bytes);
         EXPECT_EQ(shell(file, "PRAGMA encoding; PRAGMA integrity_check;"), "UTF-8\nok\n");
         return std::string(NOT_A_BACKUP);
     }},
    {"PathThatDoesNotExist",
     [](const fs::path&) { return std::string(NOT_READABLE) + "unable to open database file"; }},
};

class RejectedFileTest : public ::testing::TestWithParam<RejectedFile> {};

TEST_P(RejectedFileTest, FailsWithItsMessageAndChangesNothing) {
    TempDir dir;
    const fs::path file = dir / "candidate 100% #1.db";
    const std::string expected = GetParam().make(file);
    const auto before = folder_snapshot(dir.path());

    EXPECT_EQ(message_of<ValidationError>([&] { TimeTrackerDB::validate_database(file); }), expected);
    EXPECT_EQ(folder_snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Validation, RejectedFileTest, ::testing::ValuesIn(REJECTED_FILES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Validation, AcceptsTheFiveTablesWithFurtherTablesAndLeavesTheFolderAsItWas) {
    TempDir dir;
    const fs::path file = dir / "backup.db";
    make_data_file(file);
    shell(file, "CREATE TABLE invoices (id INTEGER PRIMARY KEY, total INTEGER);");
    const auto before = folder_snapshot(dir.path());

    EXPECT_NO_THROW(TimeTrackerDB::validate_database(file));
    // SQLite's -wal and -shm files from reading a WAL-mode file are gone again.
    EXPECT_EQ(folder_snapshot(dir.path()), before);
}

TEST(Validation, FollowsALinkToTheFile) {
    TempDir dir;
    make_data_file(dir / "real.db");
    fs::create_symlink(dir / "real.db", dir / "link.db");
    EXPECT_NO_THROW(TimeTrackerDB::validate_database(dir / "link.db"));
    write_file(dir / "text.txt", "text");
    fs::create_symlink(dir / "text.txt", dir / "text-link.db");
    EXPECT_EQ(message_of<ValidationError>([&] { TimeTrackerDB::validate_database(dir / "text-link.db"); }),
              std::string(NOT_READABLE) + "file is not a database");
}

// ---- restore --------------------------------------------------------------------------------------

constexpr std::string_view CURRENT_CONTENTS =
    "project|1|Current work\n"
    "entry|1|1|2024-05-06|1800\n"
    "timer|1|2024-05-06T14:03:09+00:00\n"
    "setting|confirm_delete|1\n"
    "setting|default_currency|USD\n"
    "setting|default_rate|80.00\n"
    "setting|idle_action|notify\n"
    "setting|idle_minutes|15\n";

// The backup lacks the idle_action setting; a restore adds it with its default value.
constexpr std::string_view BACKUP_CONTENTS =
    "project|1|From the backup\n"
    "project|2|Second client\n"
    "entry|1|2|2023-12-31|3600\n"
    "setting|confirm_delete|0\n"
    "setting|default_currency|EUR\n"
    "setting|default_rate|99.00\n"
    "setting|idle_minutes|30\n";

constexpr std::string_view RESTORED_CONTENTS =
    "project|1|From the backup\n"
    "project|2|Second client\n"
    "entry|1|2|2023-12-31|3600\n"
    "setting|confirm_delete|0\n"
    "setting|default_currency|EUR\n"
    "setting|default_rate|99.00\n"
    "setting|idle_action|notify\n"
    "setting|idle_minutes|30\n";

void make_backup_file(const fs::path& file) {
    TimeTrackerDB db(file);
    insert_project(db, "From the backup");
    insert_project(db, "Second client");
    insert_entry(db, 2, "2023-12-31", 3600);
    set_setting(db, "confirm_delete", "0");
    set_setting(db, "default_currency", "EUR");
    set_setting(db, "default_rate", "99.00");
    set_setting(db, "idle_minutes", "30");
    db.conn()->exec("DELETE FROM settings WHERE key = 'idle_action'");
}

class Restore : public ::testing::Test {
protected:
    void open_store(const fs::path& data_file) {
        data = data_file;
        db = std::make_unique<TimeTrackerDB>(data);
        insert_project(*db, "Current work");
        insert_entry(*db, 1, "2024-05-06", 1800);
        start_timer_row(*db, 1);
        set_setting(*db, "default_rate", "80.00");
        ASSERT_EQ(contents(data), CURRENT_CONTENTS);
    }
    void SetUp() override {
        make_backup_file(source);
        open_store(dir / "data" / "quorvin_time_tracker.db");
    }
    void TearDown() override { restore_hooks::before_step = nullptr; }

    // The data file, the store and the folders as a refused restore must leave them.
    void expect_nothing_changed() {
        EXPECT_EQ(contents(data), CURRENT_CONTENTS);
        ASSERT_TRUE(db->is_open());
        EXPECT_EQ(store_projects(*db), std::vector<std::string>{"Current work"});
        EXPECT_TRUE(temporary_files(data.parent_path()).empty());
    }
    TempDir dir;
    fs::path source = dir / "chosen" / "backup.db";
    fs::path backups = dir / "Backups";
    fs::path data;
    std::unique_ptr<TimeTrackerDB> db;
};

TEST_F(Restore, ReplacesTheDataAndKeepsThePreviousDataInAStampedBackup) {
    const auto before = std::chrono::system_clock::now();
    const fs::path pre_restore = db->restore_database(source, backups / "made on demand");
    const auto after = std::chrono::system_clock::now();

    EXPECT_EQ(pre_restore.parent_path(), backups / "made on demand");
    std::smatch match;
    const std::string name = pre_restore.filename().string();
    ASSERT_TRUE(std::regex_match(name, match, std::regex(R"(pre-restore-(\d{8}-\d{6}-\d{6})\.db)"))) << name;
    EXPECT_LE(local_stamp(before), match[1].str());
    EXPECT_GE(local_stamp(after), match[1].str());

    EXPECT_EQ(contents(pre_restore), CURRENT_CONTENTS);
    EXPECT_EQ(contents(data), RESTORED_CONTENTS);
    EXPECT_EQ(store_projects(*db), (std::vector<std::string>{"From the backup", "Second client"}));
    EXPECT_EQ(shell(data, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_TRUE(temporary_files(data.parent_path()).empty());
    EXPECT_EQ(contents(source), BACKUP_CONTENTS);

    // The restored store is the data file: a change through it lands there and nowhere else.
    insert_project(*db, "Added after restore");
    EXPECT_EQ(shell(data, "SELECT count(*) FROM projects;"), "3\n");
    EXPECT_EQ(shell(source, "SELECT count(*) FROM projects;"), "2\n");
}

TEST_F(Restore, KeepsThePermissionsOfTheDataFileAndNotThoseOfTheBackup) {
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    db->restore_database(source, backups);
    EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(source).permissions(), fs::perms::owner_read | fs::perms::group_read);
    insert_project(*db, "Written after the restore");
    EXPECT_EQ(shell(data, "SELECT count(*) FROM projects;"), "3\n");
}

TEST_F(Restore, CanBeRepeatedFromTheSameBackup) {
    db->restore_database(source, backups);
    insert_project(*db, "Changed after the first restore");
    db->restore_database(source, backups);
    EXPECT_EQ(contents(data), RESTORED_CONTENTS);
    EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator{}), 2);
}

// Names that a file dialog may well return: spaces, %, #, non-ASCII letters, URI look-alikes.
struct PathNames {
    const char* name;
    const char* data_file;
    const char* backup_file;
    const char* backup_folder;
};

const PathNames PATH_NAMES[] = {
    {"Plain", "data/quorvin_time_tracker.db", "backups/copy.db", "Backups"},
    {"PercentAndHash", "data 100%/time#tracker.db", "50% off/#1 backup %41.db", "Backups %20 #"},
    {"NonAscii", "Zeiterfassung Ärger/zeit ñ 日本.db", "Sicherung Öl/kopie ß €.db", "Sicherungen ü"},
    {"UriLookalike", "file:data?mode=ro/x.db", "file:backup?mode=memory&cache=shared#x.db", "file:%2Fetc"},
};

class RestorePaths : public ::testing::TestWithParam<PathNames> {};

TEST_P(RestorePaths, BackupValidationAndRestoreTakeThePathLiterally) {
    TempDir dir;
    const fs::path data = dir / GetParam().data_file;
    const fs::path backup = dir / GetParam().backup_file;
    TimeTrackerDB db(data);
    insert_project(db, "Before the backup");

    EXPECT_EQ(db.create_backup(backup), backup);
    EXPECT_NO_THROW(TimeTrackerDB::validate_database(backup));
    insert_project(db, "After the backup");
    const fs::path pre_restore = db.restore_database(backup, dir / GetParam().backup_folder);

    EXPECT_EQ(pre_restore.parent_path(), dir / GetParam().backup_folder);
    EXPECT_EQ(shell(pre_restore, "SELECT name FROM projects ORDER BY id;"),
              "Before the backup\nAfter the backup\n");
    EXPECT_EQ(shell(data, "SELECT name FROM projects ORDER BY id;"), "Before the backup\n");
    EXPECT_EQ(store_projects(db), std::vector<std::string>{"Before the backup"});
    EXPECT_TRUE(temporary_files(data.parent_path()).empty());
    // Nothing was created under a name that SQLite would have read as a URI.
    std::vector<std::string> top;
    for (const auto& item : fs::directory_iterator(dir.path()))
        top.push_back(item.path().filename().string());
    EXPECT_EQ(top.size(), 3u) << ::testing::PrintToString(top);
}

INSTANTIATE_TEST_SUITE_P(Restore, RestorePaths, ::testing::ValuesIn(PATH_NAMES),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes the working folder for the life of the object.
class ScopedCurrentPath {
public:
    explicit ScopedCurrentPath(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCurrentPath() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

struct SameFile {
    const char* name;
    // Gives another way to write the data file's path; may change the working folder through `cwd`.
    std::function<fs::path(const fs::path& dir, const fs::path& data, std::optional<ScopedCurrentPath>& cwd)>
        spell;
};

const SameFile SAME_FILES[] = {
    {"SamePath", [](const fs::path&, const fs::path& data, auto&) { return data; }},
    {"RelativePath",
     [](const fs::path&, const fs::path& data, auto& cwd) {
         cwd.emplace(data.parent_path().parent_path());
         return fs::path("data") / "." / data.filename();
     }},
    {"DotDotSegments", [](const fs::path& dir, const fs::path& data,
                          auto&) { return dir / "chosen" / ".." / "data" / data.filename(); }},
    {"LinkToTheFile",
     [](const fs::path& dir, const fs::path& data, auto&) {
         fs::create_symlink(data, dir / "chosen" / "looks like a backup.db");
         return dir / "chosen" / "looks like a backup.db";
     }},
    {"LinkToItsFolder",
     [](const fs::path& dir, const fs::path& data, auto&) {
         fs::create_directory_symlink(data.parent_path(), dir / "data link");
         return dir / "data link" / data.filename();
     }},
    {"HardLink",
     [](const fs::path& dir, const fs::path& data, auto&) {
         fs::create_hard_link(data, dir / "chosen" / "hard link.db");
         return dir / "chosen" / "hard link.db";
     }},
};

class RestoreSameFile : public Restore, public ::testing::WithParamInterface<SameFile> {};

TEST_P(RestoreSameFile, IsRefusedAndChangesNothing) {
    std::optional<ScopedCurrentPath> cwd;
    const fs::path spelled = GetParam().spell(dir.path(), data, cwd);
    EXPECT_EQ(message_of<ValidationError>([&] { db->restore_database(spelled, backups); }), SAME_FILE);
    cwd.reset();
    EXPECT_FALSE(fs::exists(backups));
    expect_nothing_changed();
}

INSTANTIATE_TEST_SUITE_P(Restore, RestoreSameFile, ::testing::ValuesIn(SAME_FILES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Restore, AStoreOpenedByARelativePathRefusesItsOwnFile) {
    db.reset();
    ScopedCurrentPath cwd(dir.path());
    TimeTrackerDB relative(fs::path("data") / "quorvin_time_tracker.db");
    EXPECT_EQ(message_of<ValidationError>([&] { relative.restore_database(data, backups); }), SAME_FILE);
    EXPECT_FALSE(fs::exists(backups));
}

class RestoreRejectedFile : public Restore, public ::testing::WithParamInterface<RejectedFile> {};

TEST_P(RestoreRejectedFile, TakesNoPreRestoreBackupAndChangesNothing) {
    const fs::path candidate = dir / "chosen" / "candidate.db";
    const std::string expected = GetParam().make(candidate);
    EXPECT_EQ(message_of<ValidationError>([&] { db->restore_database(candidate, backups); }), expected);
    EXPECT_FALSE(fs::exists(backups));
    expect_nothing_changed();
}

INSTANTIATE_TEST_SUITE_P(Restore, RestoreRejectedFile, ::testing::ValuesIn(REJECTED_FILES),
                         [](const auto& info) { return std::string(info.param.name); });

// Other processes go on reading what was committed while the restore copies; a write that arrives
// meanwhile waits for the restore and then lands in the restored data. Nothing another process was told
// it saved is lost: it is in the pre-restore backup or in the data file.
TEST_F(Restore, AWriteThatArrivesDuringTheRestoreWaitsAndLandsInTheRestoredData) {
    std::unique_ptr<PipedChild> writer;
    std::string read_during_copy;
    restore_hooks::before_step = [&](std::string_view step) {
        if (step == "backup") {
            // The shell opens the data file for ".timeout", before it reads its input.
            writer = std::make_unique<PipedChild>(
                SQLITE3_SHELL, std::vector<std::string>{"-bail", "-cmd", ".timeout 20000", data.string()});
            writer->send(".print opened\n");
            ASSERT_EQ(writer->read_line(), "opened");
            writer->send(
                "INSERT INTO projects (name, rate_cents, currency, created_at, updated_at) "
                "VALUES ('Written meanwhile', 100, 'USD', '', '');\n.print written\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into its busy wait
        } else if (step == "copy") {
            read_during_copy =
                testing::sqlite3_shell(data, {"-cmd", ".timeout 5000", "SELECT count(*) FROM projects;"});
        }
    };

    const fs::path pre_restore = db->restore_database(source, backups);

    EXPECT_EQ(read_during_copy, "1\n");
    EXPECT_EQ(writer->read_line(), "written");
    EXPECT_EQ(writer->finish(), 0);
    EXPECT_EQ(contents(pre_restore), CURRENT_CONTENTS);
    EXPECT_EQ(shell(data, "SELECT name FROM projects ORDER BY id;"),
              "From the backup\nSecond client\nWritten meanwhile\n");
    EXPECT_EQ(shell(data, "PRAGMA integrity_check;"), "ok\n");
}

class RestoreBesideAnotherProcess : public Restore, public ::testing::WithParamInterface<Holder> {};

// Another process that has the data file open, the application's or any other, keeps its connection: it
// sees the restored data at its next read, without reopening anything.
TEST_P(RestoreBesideAnotherProcess, GoesThroughAndTheOtherProcessSeesTheRestoredData) {
    auto holder = start_holder(GetParam(), data);

    db->restore_database(source, backups);

    EXPECT_EQ(contents(data), RESTORED_CONTENTS);
    holder->send(GetParam().count_input);
    EXPECT_EQ(holder->read_line(), "2");
    EXPECT_EQ(holder->finish(), 0);
    EXPECT_EQ(shell(data, "PRAGMA integrity_check;"), "ok\n");
}

INSTANTIATE_TEST_SUITE_P(Restore, RestoreBesideAnotherProcess,
                         ::testing::Values(STORE_IN_CHILD, SQLITE3_SHELL_CHILD),
                         [](const auto& info) { return std::string(info.param.name); });

// A backup copied while it was open has a -wal file beside it holding its last commits. The restore
// brings back what SQLite reads from the pair, which is what the validation checked, and changes neither.
TEST_F(Restore, BringsBackWhatSQLiteReadsFromACopyWithItsLog) {
    const fs::path copy = dir / "chosen" / "copy.db";
    {
        TimeTrackerDB writer(dir / "writer" / "backup.db");
        writer.conn()->exec("PRAGMA wal_autocheckpoint = 0");
        insert_project(writer, "From the backup");
        insert_project(writer, "Second client");
        insert_entry(writer, 2, "2023-12-31", 3600);
        fs::copy_file(writer.path(), copy);
        fs::copy_file(writer.path().string() + "-wal", copy.string() + "-wal");
    }
    const std::string file_before = read_file(copy);
    const std::string log_before = read_file(copy.string() + "-wal");
    ASSERT_GT(log_before.size(), 0u);

    db->restore_database(copy, backups);

    EXPECT_EQ(shell(data,
                    "SELECT 'project', id, name FROM projects ORDER BY id; SELECT 'entry', id, project_id "
                    "FROM time_entries;"),
              "project|1|From the backup\nproject|2|Second client\nentry|1|2\n");
    EXPECT_EQ(read_file(copy), file_before);
    EXPECT_EQ(read_file(copy.string() + "-wal"), log_before);
    EXPECT_FALSE(fs::exists(copy.string() + "-shm"));
}

// SQLite copies into a database that uses the log only from one of the same page size. Backups of other
// page sizes (an older data file, another tool's copy) are restored all the same, and so is every backup
// into a data file that could not use the log; the pre-restore backup holds the data as it was.
TEST_F(Restore, BringsBackBackupsOfAnyPageSizeIntoDataFilesWithAndWithoutTheLog) {
    for (const int page_size : {512, 1024, 65536}) {
        for (const bool wal : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "page size " << page_size << (wal ? ", WAL" : ", no WAL"));
            const std::string name = std::to_string(page_size) + (wal ? "-wal" : "-delete");
            const fs::path backup = dir / "chosen" / (name + ".db");
            make_backup_file(backup);
            shell(backup, "PRAGMA journal_mode = DELETE; PRAGMA page_size = " + std::to_string(page_size) +
                              "; VACUUM;");
            ASSERT_EQ(shell(backup, "PRAGMA page_size;"), std::to_string(page_size) + "\n");
            db.reset();
            open_store(dir / name / "quorvin_time_tracker.db");
            if (!wal) db->conn()->prepare("PRAGMA journal_mode = DELETE").run();

            const fs::path pre_restore = db->restore_database(backup, backups / name);

            EXPECT_EQ(contents(data), RESTORED_CONTENTS);
            EXPECT_EQ(store_projects(*db), (std::vector<std::string>{"From the backup", "Second client"}));
            EXPECT_EQ(contents(pre_restore), CURRENT_CONTENTS);
            EXPECT_EQ(shell(data, "PRAGMA integrity_check;"), "ok\n");
            EXPECT_EQ(shell(pre_restore, "PRAGMA integrity_check;"), "ok\n");
            EXPECT_TRUE(temporary_files(dir.path()).empty());
        }
    }
}

// What a failure at each step leaves: the data file and the store as they were, the store still
// writable, no temporary file anywhere; a pre-restore backup only when it was completed before the
// failure, and then a whole one.
struct InjectedFailure {
    const char* name;
    const char* step;
    std::function<void()> fail;
    std::string message;  // what the restore reports
    bool pre_restore_kept;
};

const InjectedFailure INJECTED_FAILURES[] = {
    {"CopyFindsTheDiskFull", "copy", [] { throw sqlite::Error(13, "database or disk is full"); },
     std::string(PRESERVED) + "database or disk is full", true},
    {"PreRestoreBackupFails", "backup", [] { throw sqlite::Error(10, "disk I/O error"); },
     "Backup failed: disk I/O error", false},
    {"PreRestoreBackupCannotBeMoved", "backup",
     [] {
         throw fs::filesystem_error("cannot replace file", "pre-restore.db",
                                    std::make_error_code(std::errc::no_space_on_device));
     },
     fs::filesystem_error("cannot replace file", "pre-restore.db",
                          std::make_error_code(std::errc::no_space_on_device))
         .what(),
     false},
};

class RestoreStepFails : public Restore, public ::testing::WithParamInterface<InjectedFailure> {};

TEST_P(RestoreStepFails, LeavesTheDataTheStoreAndTheFoldersAsTheyWere) {
    restore_hooks::before_step = [&](std::string_view step) {
        if (step == GetParam().step) GetParam().fail();
    };
    std::string message;
    try {
        db->restore_database(source, backups);
        ADD_FAILURE() << "the restore succeeded";
    } catch (const std::exception& error) {
        message = error.what();
    }
    EXPECT_EQ(message, GetParam().message);
    restore_hooks::before_step = nullptr;

    expect_nothing_changed();
    EXPECT_TRUE(temporary_files(dir.path()).empty());
    std::vector<fs::path> taken(fs::directory_iterator(backups), fs::directory_iterator{});
    ASSERT_EQ(taken.size(), GetParam().pre_restore_kept ? 1u : 0u);
    if (GetParam().pre_restore_kept) {
        EXPECT_EQ(contents(taken.front()), CURRENT_CONTENTS);
    }
    // The lock is given up: the store and other processes write as before.
    insert_project(*db, "Added after the failure");
    EXPECT_EQ(
        testing::sqlite3_shell(
            data, {"-cmd", ".timeout 1000",
                   "INSERT INTO settings VALUES ('written', 'elsewhere'); SELECT count(*) FROM projects;"}),
        "2\n");
}

INSTANTIATE_TEST_SUITE_P(Restore, RestoreStepFails, ::testing::ValuesIn(INJECTED_FAILURES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Restore, FailsClearlyWhenTheDataFolderCannotHoldTheBackupsTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder's read-only attribute does not keep new files out on Windows";
#else
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not restrict root";
#endif
    fs::permissions(data.parent_path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string message =
        message_of<fs::filesystem_error>([&] { db->restore_database(source, backups); });
    fs::permissions(data.parent_path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    expect_nothing_changed();
    EXPECT_TRUE(fs::is_empty(backups));
}

// What a backup or restore that was cut short left beside the data file (a backup still under its
// temporary name, or the copy that earlier versions renamed into the data file's place) is removed when
// the store next opens; names that merely look alike are not the application's and stay.
struct LeftOver {
    const char* name;
    const char* data_file;
    const char* left_over;
};

const LeftOver LEFT_OVERS[] = {
    {"UnfinishedBackup", "quorvin_time_tracker.db", ".quorvin_time_tracker.db.backup.k3x9q2.tmp"},
    {"EarlierRestoreCopy", "quorvin_time_tracker.db", "quorvin_time_tracker.restore.tmp"},
    {"EarlierRestoreCopyOnlyTheLastExtension", "time.tracker.sqlite", "time.tracker.restore.tmp"},
    {"EarlierRestoreCopyNoExtension", "timedata", "timedata.restore.tmp"},
    {"EarlierRestoreCopyLeadingDotIsNoExtension", ".timedata", ".timedata.restore.tmp"},
};

class UnfinishedFiles : public ::testing::TestWithParam<LeftOver> {};

TEST_P(UnfinishedFiles, AreRemovedWhenTheStoreOpensAndLookAlikesStay) {
    TempDir dir;
    const std::string data_name = GetParam().data_file;
    const fs::path data = dir / data_name;
    { TimeTrackerDB first(data); }
    write_file(dir / GetParam().left_over, "half a copy");
    const std::vector<std::string> look_alikes = {
        ".other.db.backup.k3x9q2.tmp",           "." + data_name + ".backup.tmp",
        "." + data_name + ".backup.k3x9q2x.tmp", "." + data_name + ".backup.K3X9Q2.tmp",
        data_name + ".backup.k3x9q2.tmp",        "notes.restore.tmp.txt"};
    for (const auto& name : look_alikes)
        write_file(dir / name, "not ours");

    TimeTrackerDB db(data);

    EXPECT_FALSE(fs::exists(dir / GetParam().left_over));
    for (const auto& name : look_alikes)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Restore, UnfinishedFiles, ::testing::ValuesIn(LEFT_OVERS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Restore, OfAClosedStoreFailsBeforeAnythingHappens) {
    db->close();
    EXPECT_EQ(message_of<DatabaseError>([&] { db->restore_database(source, backups); }),
              "Database is not open.");
    EXPECT_FALSE(fs::exists(backups));
    EXPECT_EQ(contents(data), CURRENT_CONTENTS);
}

TEST_F(Restore, PreRestoreBackupThatCannotBeWrittenEndsTheRestoreWithTheStoreUsable) {
    write_file(dir / "not a folder", "");
    EXPECT_THROW(db->restore_database(source, dir / "not a folder"), fs::filesystem_error);
    expect_nothing_changed();
    // The store gave up its lock again: another process writes.
    EXPECT_EQ(
        testing::sqlite3_shell(
            data, {"-cmd", ".timeout 1000",
                   "INSERT INTO settings VALUES ('written', 'elsewhere'); SELECT count(*) FROM settings;"}),
        "6\n");
}

}  // namespace
}  // namespace quorvin
