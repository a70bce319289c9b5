// Whole data files: backup of the live database, validation of a candidate file, restore from a backup.
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "database/restore_hooks.h"
#include "database/time_tracker_db.h"
#include "platform/platform.h"

namespace quorvin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view INTEGRITY_CHECK_SQL = "PRAGMA integrity_check";
constexpr std::string_view TABLE_NAMES_SQL = "SELECT name FROM sqlite_master WHERE type = 'table'";
constexpr std::string_view EXCLUSIVE_LOCKING_SQL = "PRAGMA locking_mode = EXCLUSIVE";
constexpr std::string_view TAKE_LOCK_SQL = "BEGIN EXCLUSIVE; COMMIT;";
constexpr std::string_view CHECKPOINT_SQL = "PRAGMA wal_checkpoint(TRUNCATE)";
constexpr std::string_view ROLLBACK_JOURNAL_SQL = "PRAGMA journal_mode = DELETE";

// How long a restore waits for other connections to let go of the data file. Another process of the
// application keeps the file open for as long as it runs, so waiting longer only freezes the window.
constexpr int SOLE_ACCESS_WAIT_MS = 1000;

// SQLite's busy handler sleeps at most 100 ms between two attempts to take a lock; a process that is
// waiting for the data file therefore attaches within this time of our closing it.
constexpr std::chrono::milliseconds LATE_OPENER_GRACE{250};

constexpr std::string_view RESTORE_FAILED = "Restore failed; the current database was preserved: {}";
constexpr std::string_view IN_USE =
    "the data file is in use by another program; close other Quorvin Time Tracker windows and quick "
    "actions and try again";

// The files SQLite keeps beside a database while connections use it.
constexpr std::string_view SIDE_FILE_SUFFIXES[] = {"-wal", "-shm", "-journal"};

fs::path side_file(const fs::path& database, std::string_view suffix) {
    fs::path result = database;
    result += std::string(suffix);
    return result;
}

// Absolute with links resolved; where the file system cannot answer, the absolute path as written,
// so that the caller's own open reports the problem.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    fs::path real = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : real;
}

bool exists_entry(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Removes a file (or link) at `path`, never a folder: a folder standing there is not ours.
void remove_file_at(const fs::path& path, std::error_code& error) {
    error.clear();
    const auto status = fs::symlink_status(path, error);
    if (error || !fs::exists(status) || fs::is_directory(status)) return;
    fs::remove(path, error);
}

fs::path restore_temporary_path(const fs::path& data_file) {
    // path::extension() does not count a leading dot as the start of an extension.
    fs::path temporary = data_file;
    temporary.replace_extension(".restore.tmp");
    return temporary;
}

std::string pre_restore_file_name(std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - seconds).count();
    const std::tm local = fmt::localtime(std::chrono::system_clock::to_time_t(seconds));
    return fmt::format("pre-restore-{:%Y%m%d-%H%M%S}-{:06}.db", local, micros);
}

// sqlite3_backup handle, finished on destruction.
class OnlineBackup {
public:
    OnlineBackup(sqlite::Connection& destination, sqlite::Connection& source)
        : destination_(destination),
          backup_(sqlite3_backup_init(destination.handle(), "main", source.handle(), "main")) {
        if (backup_ == nullptr) destination_.fail(sqlite3_errcode(destination_.handle()));
    }
    ~OnlineBackup() {
        if (backup_ != nullptr) sqlite3_backup_finish(backup_);
    }
    OnlineBackup(const OnlineBackup&) = delete;
    OnlineBackup& operator=(const OnlineBackup&) = delete;

    // Copies every page in one step, so the copy is one consistent snapshot.
    void copy_all() {
        const int step = sqlite3_backup_step(backup_, -1);
        const int finish = sqlite3_backup_finish(backup_);
        backup_ = nullptr;
        // After finish, the destination connection carries the error of the failed step.
        if (step != SQLITE_DONE) destination_.fail(finish != SQLITE_OK ? finish : step);
        if (finish != SQLITE_OK) destination_.fail(finish);
    }

private:
    sqlite::Connection& destination_;
    sqlite3_backup* backup_;
};

// Reading a database in WAL mode makes SQLite create the -wal and -shm files beside it, even on a
// read-only connection, and a read-only connection cannot remove them when it closes. Those that a
// validation created are removed again, so that looking at a backup leaves its folder as it was.
class WalFileCleanup {
public:
    explicit WalFileCleanup(const fs::path& database)
        : wal_(side_file(database, "-wal")),
          shm_(side_file(database, "-shm")),
          had_wal_(exists_entry(wal_)),
          had_shm_(exists_entry(shm_)) {}
    // Call after the connection has closed. A log that holds anything means that some other
    // connection has begun to use the file meanwhile; its files are then left alone.
    void run() const {
        std::error_code error;
        if (!had_wal_ && exists_entry(wal_) && fs::file_size(wal_, error) != 0) return;
        if (!had_wal_) remove_file_at(wal_, error);
        if (!had_shm_) remove_file_at(shm_, error);
    }

private:
    fs::path wal_;
    fs::path shm_;
    bool had_wal_;
    bool had_shm_;
};

// Takes sole access to the data file for the rest of the connection's life, or throws sqlite::Error
// (SQLITE_BUSY when another connection has the file open).
//
// In WAL mode every connection holds a shared lock on the database file from its first read until
// it closes, also while idle: SQLite relies on it to know whether a connection that wants to leave
// WAL mode, or the last one to close (which deletes the -wal and -shm files), is alone. Every store
// reads at once when it connects, so each running process of the application holds that lock.
// In exclusive locking mode a write transaction on a WAL database asks for an exclusive lock on the
// database file, which the operating system grants only while no other connection of any process
// holds a lock on it; SQLite then keeps it until the connection closes. So a BEGIN EXCLUSIVE that
// succeeds proves that no other connection is open, and no new one can attach until we close: a
// newcomer's first read waits for the lock and gives up with "database is locked".
// Whether it succeeds or fails, the connection keeps a lock that only closing it reliably gives up
// (a failed attempt leaves the pending lock that bars new readers), so afterwards the caller either
// closes it to replace the file or closes and reopens it.
// A data file that the file system could not put into WAL mode is locked only during transactions;
// there an idle connection of another process cannot be seen.
void take_sole_access(sqlite::Connection& conn) {
    sqlite3_busy_timeout(conn.handle(), SOLE_ACCESS_WAIT_MS);
    conn.prepare(EXCLUSIVE_LOCKING_SQL).run();
    conn.exec(TAKE_LOCK_SQL);
    sqlite3_busy_timeout(conn.handle(), BUSY_TIMEOUT_MS);
    // Holding the lock, the log can be emptied into the database file completely, so that nothing of
    // the old database remains in a -wal file once the connection closes.
    conn.prepare(CHECKPOINT_SQL).run();
}

}  // namespace

fs::path TimeTrackerDB::create_backup(const fs::path& destination) {
    if (const fs::path folder = destination.parent_path(); !folder.empty()) fs::create_directories(folder);
    sqlite::Connection& source = _open_connection();
    try {
        sqlite::Connection target(destination, sqlite::Connection::Mode::read_write_create, BUSY_TIMEOUT_MS);
        // SQLite cannot change the page size of a database in WAL mode, so a backup onto an existing
        // WAL database of another page size would be refused. Out of WAL mode (its log emptied into
        // the file first) any existing database can be replaced; a file that is not a database fails
        // here already, unchanged.
        target.prepare(ROLLBACK_JOURNAL_SQL).run();
        OnlineBackup backup(target, source);
        backup.copy_all();
    } catch (const sqlite::Error& error) {
        throw DatabaseError(fmt::format("Backup failed: {}", error.what()));
    }
    return destination;
}

void TimeTrackerDB::validate_database(const fs::path& path) {
    const fs::path file = resolved(path);
    const WalFileCleanup cleanup(file);
    std::string integrity;
    std::set<std::string, std::less<>> tables;
    try {
        sqlite::Connection conn(file, sqlite::Connection::Mode::read_only, BUSY_TIMEOUT_MS);
        {
            auto check = conn.prepare(INTEGRITY_CHECK_SQL);
            if (check.step()) integrity = check.column_text(0);
        }
        auto names = conn.prepare(TABLE_NAMES_SQL);
        while (names.step())
            tables.insert(names.column_text(0));
    } catch (const sqlite::Error& error) {
        cleanup.run();
        throw ValidationError(
            fmt::format("The selected file is not a readable SQLite database: {}", error.what()));
    }
    cleanup.run();
    if (integrity != "ok") {
        throw ValidationError(fmt::format("The selected database failed its integrity check: {}", integrity));
    }
    for (std::string_view table : REQUIRED_TABLES) {
        if (!tables.contains(table)) {
            throw ValidationError("The selected database is not a Quorvin Time Tracker backup.");
        }
    }
}

fs::path TimeTrackerDB::restore_database(const fs::path& source, const fs::path& backup_folder) {
    const fs::path chosen = resolved(source);
    const fs::path data_file = resolved(path_);
    std::error_code ignored;
    if (platform::same_path(chosen, data_file) || fs::equivalent(chosen, data_file, ignored)) {
        throw ValidationError("Select a backup file, not the currently open database.");
    }
    const fs::path temporary = restore_temporary_path(data_file);
    // What an interrupted restore left behind is replaced by the copy before it is renamed, so it can
    // never be the source itself.
    if (platform::same_path(chosen, temporary) || fs::equivalent(chosen, temporary, ignored)) {
        throw ValidationError(
            "Select a backup file, not the temporary file of an interrupted restore; copy it to another name "
            "first to restore from it.");
    }
    validate_database(chosen);

    // Linux lets a file be renamed over while other processes have it open; their connections, and
    // the -wal and -shm files they share, would then belong to a database that no longer has a name,
    // and their later writes would be lost or applied to the wrong file. So the data file is replaced
    // only while this connection is provably the only one (see take_sole_access).
    sqlite::Connection& conn = _open_connection();
    // Gives up whatever lock the connection holds by opening the data file afresh; when that fails the
    // store stays closed and the error that ended the restore is the one reported.
    auto reopen = [this] {
        close();
        try {
            _connect();
        } catch (const DatabaseError&) {
        }
    };
    try {
        take_sole_access(conn);
    } catch (const sqlite::Error& error) {
        reopen();
        if (error.code() == SQLITE_BUSY || error.code() == SQLITE_LOCKED) {
            throw DatabaseError(fmt::format(RESTORE_FAILED, IN_USE));
        }
        _raise_wrapped(error);
    }

    fs::path pre_restore;
    try {
        pre_restore = create_backup(backup_folder / pre_restore_file_name(std::chrono::system_clock::now()));
    } catch (...) {
        reopen();
        throw;
    }

    // Gives up with the data file untouched: no temporary file left, the store open again.
    auto abandon = [&](const std::string& error) {
        std::error_code removal;
        remove_file_at(temporary, removal);
        reopen();
        throw DatabaseError(fmt::format(RESTORE_FAILED, error));
    };

    try {
        // The copy is made while the lock still keeps everyone else out, which leaves only the moment
        // between closing and renaming for another process to attach.
        if (restore_hooks::before_step) restore_hooks::before_step("copy");
        std::error_code stale;
        remove_file_at(temporary, stale);  // left behind by a restore that was cut short
        platform::copy_file_with_times(chosen, temporary);
        // The copy takes the permissions of the backup, which may well be read-only; the data file
        // keeps its own, so that the store can still write to it.
        fs::permissions(temporary, fs::status(data_file).permissions(), fs::perm_options::replace);
        platform::flush_to_disk(temporary);

        // As the only connection holding the exclusive lock, closing checkpoints the log and deletes
        // the -wal and -shm files. A process that began to open the data file while we held the lock
        // is still waiting for it, with the old file open; it attaches at its next retry and would
        // then share the -wal and -shm names with the new file. So we give such processes time to
        // attach, which creates those files. If any side file exists then, another process uses the
        // old file (or its log could not be removed) and the new file must not meet it, since SQLite
        // would apply an old log to whatever database stands at this path. What remains open is the
        // moment between this check and the rename.
        close();
        std::this_thread::sleep_for(LATE_OPENER_GRACE);
        if (restore_hooks::before_step) restore_hooks::before_step("rename");
        for (std::string_view suffix : SIDE_FILE_SUFFIXES) {
            if (exists_entry(side_file(data_file, suffix))) abandon(std::string(IN_USE));
        }
        fs::rename(temporary, data_file);
    } catch (const fs::filesystem_error& error) {
        abandon(error.what());
    }
    try {
        platform::flush_to_disk(data_file.parent_path());
    } catch (const fs::filesystem_error&) {
        // The rename has happened; the folder reaches the disk with the file system's next flush.
    }

    _connect();
    _initialize();
    return pre_restore;
}

}  // namespace quorvin
