// Whole data files: backup of the live database, validation of a candidate file, restore from a backup.
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "database/restore_hooks.h"
#include "database/time_stamps.h"
#include "database/time_tracker_db.h"
#include "platform/platform.h"
#include "platform/replacement_file.h"
#include "platform/text_encoding.h"

namespace quorvin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view INTEGRITY_CHECK_SQL = "PRAGMA integrity_check";
constexpr std::string_view TABLE_NAMES_SQL = "SELECT name FROM sqlite_master WHERE type = 'table'";
constexpr std::string_view ENCODING_SQL = "PRAGMA encoding";
constexpr std::string_view JOURNAL_MODE_SQL = "PRAGMA journal_mode";
constexpr std::string_view PAGE_SIZE_SQL = "PRAGMA page_size";
constexpr std::string_view ROLLBACK_JOURNAL_SQL = "PRAGMA journal_mode = DELETE";
// A backup is written under a temporary name that is thrown away on any failure, so it needs no
// journal; it is forced onto the disk once, before it takes its real name.
constexpr std::string_view NO_JOURNAL_SQL = "PRAGMA journal_mode = OFF";
constexpr std::string_view NO_SYNC_SQL = "PRAGMA synchronous = OFF";
constexpr std::string_view VACUUM_INTO_SQL = "VACUUM INTO ?";
constexpr std::string_view ATTACH_CANDIDATE_SQL = "ATTACH ? AS candidate";
constexpr std::string_view CANDIDATE_SCHEMA_SQL = "SELECT count(*) FROM candidate.sqlite_master";

constexpr std::string_view NOT_A_BACKUP = "The selected database is not a Quorvin Time Tracker backup.";
constexpr std::string_view NOT_READABLE = "The selected file is not a readable SQLite database: {}";
constexpr std::string_view BACKUP_FAILED = "Backup failed: {}";
constexpr std::string_view RESTORE_FAILED = "Restore failed; the current database was preserved: {}";
constexpr std::string_view OWN_FILE =
    "the chosen file is the open data file or one of its companion files; choose another name";

// Every SQLite database file begins with these 16 bytes.
constexpr std::string_view SQLITE_HEADER{"SQLite format 3\0", 16};
// Bytes 18 and 19 of the file, its write and read format versions: 2 for a database in WAL mode, 1 for
// the rollback journal.
constexpr std::streamoff FORMAT_VERSION_OFFSET = 18;

// The files SQLite keeps beside a database while connections use it.
constexpr std::string_view SIDE_FILE_SUFFIXES[] = {"-wal", "-shm", "-journal"};

// Every backup, the pre-restore one included, is written beside the data file as
// ".{data file name}.backup.{random}.tmp" and moved to its destination once complete. Such files are
// made and removed only while the data file's write lock is held, so that the next store to open the
// data file can tell one that a killed process left behind from one still being written.
constexpr std::string_view BACKUP_TEMPORARY = ".backup";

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
void remove_file_at(const fs::path& path) noexcept {
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (error || !fs::exists(status) || fs::is_directory(status)) return;
    fs::remove(path, error);
}

std::string utf8_file_name(const fs::path& path) {
    return utf8_from_path(path.filename());
}

// Where restores of earlier versions copied the chosen backup before renaming it over the data file;
// one that was cut short left it behind.
fs::path earlier_restore_temporary_path(const fs::path& data_file) {
    fs::path temporary = data_file;
    temporary.replace_extension(".restore.tmp");
    return temporary;
}

std::string pragma_text(sqlite::Connection& conn, std::string_view sql) {
    auto statement = conn.prepare(sql);
    return statement.step() ? statement.column_text(0) : std::string();
}

std::int64_t pragma_number(sqlite::Connection& conn, std::string_view sql) {
    auto statement = conn.prepare(sql);
    return statement.step() ? statement.column_int64(0) : 0;
}

// sqlite3_backup handle, finished on destruction: an unfinished copy then leaves the destination as it
// was and gives up its lock.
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

    // Takes the destination's write lock (waiting for it as long as the busy timeout allows) and copies
    // nothing yet. SQLite holds that lock until the copy is complete or abandoned, so no other connection
    // can commit to the destination in between, while readers go on reading what was committed before.
    void lock() {
        const int step = sqlite3_backup_step(backup_, 0);
        if (step != SQLITE_OK && step != SQLITE_DONE) fail(step);
    }

    // Copies every page in one step, so the copy is one consistent snapshot, and commits it.
    void copy_all() {
        const int step = sqlite3_backup_step(backup_, -1);
        if (step != SQLITE_DONE) fail(step);
        const int finish = sqlite3_backup_finish(backup_);
        backup_ = nullptr;
        if (finish != SQLITE_OK) destination_.fail(finish);
    }

private:
    // Finishing rolls back what the step wrote; the destination connection then carries the error.
    [[noreturn]] void fail(int step) {
        const int finish = sqlite3_backup_finish(backup_);
        backup_ = nullptr;
        destination_.fail(finish != SQLITE_OK ? finish : step);
    }

    sqlite::Connection& destination_;
    sqlite3_backup* backup_;
};

// A file offered for a restore is read from a private copy of it (and of a -wal beside it), made in a
// folder of its own that only this user can read and removed again. SQLite may rewrite or delete a -wal
// file while it reads the database beside it (it deletes one beside a database it takes for empty), so
// the chosen backup's folder is left exactly as it was. And the copy can be opened for writing (nothing
// is written to it), which is what makes SQLite's integrity check test the tables' CHECK constraints:
// on a read-only connection SQLite leaves them out, and a backup whose rows break its own constraints
// would pass the check and then fail it as the data file. A path that is not a regular file is opened
// where it is, read-only, for SQLite's own error.
class PrivateCopy {
public:
    explicit PrivateCopy(const fs::path& file) : path_(file) {
        std::error_code status;
        if (!fs::is_regular_file(file, status)) return;
        const fs::path wal = side_file(file, "-wal");
        try {
            std::random_device random;
            const fs::path base = fs::temp_directory_path();
            for (int attempt = 0; folder_.empty(); ++attempt) {
                const fs::path folder =
                    base / fmt::format("quorvin-restore-{:08x}{:08x}", random(), random());
                if (fs::create_directory(folder)) {
                    folder_ = folder;
                } else if (attempt == 100) {
                    throw ValidationError(fmt::format(NOT_READABLE, "no private folder could be made"));
                }
            }
            fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
            path_ = folder_ / "backup.db";
            copy_writable(file, path_);
            if (exists_entry(wal)) copy_writable(wal, side_file(path_, "-wal"));
        } catch (const fs::filesystem_error& error) {
            remove();
            throw ValidationError(fmt::format(NOT_READABLE, error.code().message()));
        } catch (...) {
            remove();
            throw;
        }
    }
    ~PrivateCopy() { remove(); }
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    // The file to open: the copy, or the chosen file itself.
    const fs::path& path() const { return path_; }
    bool copied() const { return !folder_.empty(); }
    // A name in the private folder that nothing else uses, for a database of the check's own.
    fs::path scratch_path() const { return folder_ / "scratch.db"; }

private:
    // The copy takes the permissions of the chosen file. A read-only one (a backup kept read-only on
    // purpose) would be opened read-only, and on Windows could not even be deleted again.
    static void copy_writable(const fs::path& from, const fs::path& to) {
        fs::copy_file(from, to);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }

    void remove() noexcept {
        if (folder_.empty()) return;
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path path_;
    fs::path folder_;
};

// Runs the integrity check and reads the table names in one read transaction, which stays open.
void check_candidate(sqlite::Connection& conn) {
    std::string integrity;
    std::string encoding;
    std::set<std::string, std::less<>> tables;
    try {
        conn.exec("BEGIN");
        {
            auto check = conn.prepare(INTEGRITY_CHECK_SQL);
            if (check.step()) integrity = check.column_text(0);
        }
        encoding = pragma_text(conn, ENCODING_SQL);
        auto names = conn.prepare(TABLE_NAMES_SQL);
        while (names.step())
            tables.insert(names.column_text(0));
    } catch (const sqlite::Error& error) {
        throw ValidationError(fmt::format(NOT_READABLE, error.what()));
    }
    if (integrity != "ok") {
        throw ValidationError(fmt::format("The selected database failed its integrity check: {}", integrity));
    }
    // This application writes its data files and backups in UTF-8 only. The online backup copies the
    // encoding with the pages, and a data file turned UTF-16 under open connections breaks them.
    if (encoding != "UTF-8") {
        throw ValidationError(std::string(NOT_A_BACKUP));
    }
    for (std::string_view table : REQUIRED_TABLES) {
        if (!tables.contains(table)) {
            throw ValidationError(std::string(NOT_A_BACKUP));
        }
    }
}

// SQLite reads the text encoding of a connection's first database loosely (a value it does not know
// counts as UTF-8) but that of an attached one strictly, as it reads the first one too once it knows
// the connection's encoding: a backup whose header holds such a value passes as UTF-8 when opened on
// its own, yet once copied into the data file, the store's open connection fails every statement.
// Attached to a new, empty UTF-8 database at `scratch`, the file is read as the data file would be
// read after a restore.
void refuse_other_text_encoding(const fs::path& file, const fs::path& scratch) {
    try {
        sqlite::Connection probe(scratch, sqlite::Connection::Mode::read_write_create, BUSY_TIMEOUT_MS);
        auto attach = probe.prepare(ATTACH_CANDIDATE_SQL);
        attach.bind(1, utf8_from_path(file));
        attach.run();
        probe.prepare(CANDIDATE_SCHEMA_SQL).run();
    } catch (const sqlite::Error&) {
        throw ValidationError(std::string(NOT_A_BACKUP));
    }
}

// A file offered for a restore, read through SQLite (so that a -wal file beside it counts as SQLite
// counts it) and checked, its read transaction kept open: what a restore then copies from it is exactly
// what was checked. It is read from a private copy (see PrivateCopy), so the chosen file and its folder
// are left as they were.
class Candidate {
public:
    // Throws ValidationError when the file is not acceptable.
    explicit Candidate(const fs::path& file) : copy_(refuse_empty(file)) {
        try {
            file_.emplace(copy_.path(),
                          copy_.copied() ? sqlite::Connection::Mode::read_write_create
                                         : sqlite::Connection::Mode::read_only,
                          BUSY_TIMEOUT_MS);
            check_candidate(*file_);
            if (copy_.copied()) refuse_other_text_encoding(copy_.path(), copy_.scratch_path());
        } catch (const sqlite::Error& error) {
            close();
            throw ValidationError(fmt::format(NOT_READABLE, error.what()));
        } catch (...) {
            close();
            throw;
        }
    }
    ~Candidate() { close(); }
    Candidate(const Candidate&) = delete;
    Candidate& operator=(const Candidate&) = delete;

    // What a copy reads from.
    sqlite::Connection& connection() { return memory_ ? *memory_ : *file_; }
    std::int64_t page_size() { return pragma_number(connection(), PAGE_SIZE_SQL); }

    // SQLite copies into a database in WAL mode only from one of the same page size. A candidate of
    // another page size is rewritten with the wanted one into memory (never into a file that could be
    // left behind), and that copy, checked again, is what the restore copies from.
    void convert_page_size(std::int64_t page_size) {
        static std::atomic<unsigned> next_name{0};
        const std::string name = fmt::format("/quorvin-restore-{}", next_name++);
        memory_.emplace(sqlite::Connection::shared_memory(name));
        file_->exec("COMMIT");  // VACUUM does not run inside a transaction
        file_->exec(fmt::format("PRAGMA page_size = {}", page_size));
        auto vacuum = file_->prepare(VACUUM_INTO_SQL);
        vacuum.bind(1, std::string(sqlite::Connection::MEMORY_URI_PREFIX) + name +
                           std::string(sqlite::Connection::MEMORY_URI_SUFFIX));
        vacuum.run();
        check_candidate(*memory_);
    }

private:
    // An empty file holds no backup (and SQLite would take it for an empty database).
    static const fs::path& refuse_empty(const fs::path& file) {
        std::error_code error;
        if (fs::is_regular_file(file, error) && fs::file_size(file, error) == 0 && !error) {
            throw ValidationError(std::string(NOT_A_BACKUP));
        }
        return file;
    }

    void close() noexcept {
        memory_.reset();
        file_.reset();
    }

    PrivateCopy copy_;
    std::optional<sqlite::Connection> file_;
    std::optional<sqlite::Connection> memory_;
};

// The online backup copies the first page as it is, so a copy of a database in WAL mode is marked for WAL
// mode too, and merely reading it makes SQLite create -wal and -shm files beside it. A backup is a file at
// rest, so its complete copy is marked for the rollback journal, as SQLite marks a database that leaves
// WAL mode; opened as a data file, it is put into WAL mode again.
void mark_for_rollback_journal(const fs::path& file) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    char versions[2] = {};
    stream.seekg(FORMAT_VERSION_OFFSET);
    stream.read(versions, 2);
    if (!stream || versions[0] != 2 || versions[1] != 2) return;
    stream.seekp(FORMAT_VERSION_OFFSET);
    stream.write("\1\1", 2);
    stream.flush();
    if (!stream) {
        throw fs::filesystem_error("cannot write file", file, std::make_error_code(std::errc::io_error));
    }
}

// Prepares an existing file at a backup's destination for being replaced: a file that is not an SQLite
// database is refused, as SQLite refuses it, so that a mistyped name cannot turn a document into a
// backup; an SQLite database has its log taken into the file first, so that no -wal or hot -journal of
// the old database stays beside the new one, where SQLite would apply it to the new file.
void prepare_backup_destination(const fs::path& destination) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(destination, error))) return;
    std::string header(SQLITE_HEADER.size(), '\0');
    {
        std::ifstream in(destination, std::ios::binary);
        in.read(header.data(), static_cast<std::streamsize>(header.size()));
        if (in.gcount() == 0) return;  // an empty file is an empty database
        header.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (header != SQLITE_HEADER) throw sqlite::Error(SQLITE_NOTADB, sqlite3_errstr(SQLITE_NOTADB));
    bool has_side_files = false;
    for (std::string_view suffix : SIDE_FILE_SUFFIXES)
        has_side_files = has_side_files || exists_entry(side_file(destination, suffix));
    if (!has_side_files) return;
    sqlite::Connection old(destination, sqlite::Connection::Mode::read_write_create, BUSY_TIMEOUT_MS);
    old.prepare(ROLLBACK_JOURNAL_SQL).run();
}

}  // namespace

bool TimeTrackerDB::names_data_file(const fs::path& path) const {
    const fs::path file = resolved(path);
    const fs::path data_file = resolved(path_);
    for (std::string_view suffix :
         {std::string_view(), SIDE_FILE_SUFFIXES[0], SIDE_FILE_SUFFIXES[1], SIDE_FILE_SUFFIXES[2]}) {
        const fs::path own = side_file(data_file, suffix);
        std::error_code error;
        if (platform::same_path(file, own) || fs::equivalent(file, own, error)) return true;
    }
    return false;
}

std::string stamped_backup_name(std::string_view prefix, Instant now) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - seconds).count();
    const std::tm local = fmt::localtime(std::chrono::system_clock::to_time_t(seconds));
    return fmt::format("{}-{:%Y%m%d-%H%M%S}-{:06}.db", prefix, local, micros);
}

fs::path TimeTrackerDB::create_backup(const fs::path& destination) {
    if (const fs::path folder = destination.parent_path(); !folder.empty()) fs::create_directories(folder);
    sqlite::Connection& live = _open_connection();
    if (names_data_file(destination)) throw DatabaseError(fmt::format(BACKUP_FAILED, OWN_FILE));
    try {
        prepare_backup_destination(destination);
        // Writers wait while the copy is made, which keeps the temporary file safe (see BACKUP_TEMPORARY).
        live.exec("BEGIN IMMEDIATE");
        _write_backup(destination, true);
    } catch (const sqlite::Error& error) {
        sqlite3_exec(live.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw DatabaseError(fmt::format(BACKUP_FAILED, error.what()));
    } catch (...) {
        sqlite3_exec(live.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(live.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    return destination;
}

void TimeTrackerDB::validate_database(const fs::path& path) {
    const Candidate candidate(resolved(path));
}

void TimeTrackerDB::_write_backup(const fs::path& destination, bool readers_welcome) {
    const fs::path data_file = resolved(path_);
    auto [temporary, stream] = create_temporary_file(
        data_file.parent_path(), utf8_file_name(data_file) + std::string(BACKUP_TEMPORARY));
    try {
        if (restore_hooks::before_step) restore_hooks::before_step("backup");
        if (readers_welcome) {
            std::fclose(std::exchange(stream, nullptr));
            {
                // A connection of its own, since the store's connection holds the write lock: it reads
                // what was last committed, and nothing can be committed while the lock is held.
                sqlite::Connection live(data_file, sqlite::Connection::Mode::read_only, BUSY_TIMEOUT_MS);
                sqlite::Connection copy(temporary, sqlite::Connection::Mode::read_write_create,
                                        BUSY_TIMEOUT_MS);
                copy.prepare(NO_JOURNAL_SQL).run();
                copy.exec(NO_SYNC_SQL);
                OnlineBackup backup(copy, live);
                backup.copy_all();
            }
            mark_for_rollback_journal(temporary);
        } else {
            // A data file without the log, locked against readers as well: the file itself holds exactly
            // what was committed, and is copied as it is, through the stream that made the temporary file
            // (std::filesystem::copy_file cannot copy over it on Windows: MinGW's takes any two files there
            // for one and refuses with "File exists").
            std::FILE* const out = stream;
            const fs::path& copy = temporary;
            const bool whole = read_in_pieces(data_file, [&](std::string_view bytes) {
                if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
                    throw fs::filesystem_error("cannot copy file", data_file, copy,
                                               std::error_code(errno, std::generic_category()));
            });
            const bool closed = std::fclose(std::exchange(stream, nullptr)) == 0;
            if (!whole || !closed) {
                throw fs::filesystem_error("cannot copy file", data_file, temporary,
                                           whole ? std::error_code(errno, std::generic_category())
                                                 : std::make_error_code(std::errc::io_error));
            }
        }
        platform::flush_to_disk(temporary);
        move_into_place(temporary, destination);
    } catch (...) {
        if (stream != nullptr) std::fclose(stream);
        remove_file_at(temporary);
        throw;
    }
}

fs::path TimeTrackerDB::_take_pre_restore_backup(const fs::path& folder, bool wal) {
    fs::create_directories(folder);
    const fs::path target = folder / stamped_backup_name("pre-restore", std::chrono::system_clock::now());
    try {
        _write_backup(target, wal);
    } catch (const sqlite::Error& error) {
        throw DatabaseError(fmt::format(BACKUP_FAILED, error.what()));
    }
    return target;
}

void TimeTrackerDB::_remove_unfinished_restore_files() noexcept {
    const fs::path data_file = resolved(path_);
    const std::string temporary_name = utf8_file_name(data_file) + std::string(BACKUP_TEMPORARY);
    std::vector<fs::path> unfinished;
    std::error_code error;
    for (fs::directory_iterator it(data_file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        if (is_temporary_file_name(utf8_file_name(it->path()), temporary_name))
            unfinished.push_back(it->path());
    }
    if (const fs::path earlier = earlier_restore_temporary_path(data_file);
        fs::is_regular_file(fs::symlink_status(earlier, error))) {
        unfinished.push_back(earlier);
    }
    if (unfinished.empty() || !conn_) return;
    // Holding the write lock, none of them is in use (see BACKUP_TEMPORARY).
    try {
        conn_->exec("BEGIN IMMEDIATE");
    } catch (const sqlite::Error&) {
        return;  // left for the next start
    }
    for (const fs::path& file : unfinished)
        remove_file_at(file);
    sqlite3_exec(conn_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

fs::path TimeTrackerDB::restore_database(const fs::path& source, const fs::path& backup_folder) {
    const fs::path chosen = resolved(source);
    const fs::path data_file = resolved(path_);
    std::error_code ignored;
    if (platform::same_path(chosen, data_file) || fs::equivalent(chosen, data_file, ignored)) {
        throw ValidationError("Select a backup file, not the currently open database.");
    }
    sqlite::Connection& live = _open_connection();
    Candidate candidate(chosen);

    // The chosen backup is copied into the live database with SQLite's online backup, in one write
    // transaction: every other connection, of this process or another, sees the old content or the
    // restored one and never needs to reopen the file. The copy takes the write lock before the
    // pre-restore backup is read, so that nothing another process commits can fall between the two;
    // such a commit waits, and lands in the restored data.
    std::optional<OnlineBackup> restore;
    bool wal = false;
    try {
        wal = pragma_text(live, JOURNAL_MODE_SQL) == "wal";
        if (const std::int64_t page_size = pragma_number(live, PAGE_SIZE_SQL);
            wal && candidate.page_size() != page_size) {
            candidate.convert_page_size(page_size);
        }
        restore.emplace(live, candidate.connection());
        restore->lock();
    } catch (const sqlite::Error& error) {
        throw DatabaseError(fmt::format(RESTORE_FAILED, error.what()));
    }

    const fs::path pre_restore = _take_pre_restore_backup(backup_folder, wal);

    try {
        if (restore_hooks::before_step) restore_hooks::before_step("copy");
        restore->copy_all();
    } catch (const sqlite::Error& error) {
        restore.reset();
        throw DatabaseError(fmt::format(RESTORE_FAILED, error.what()));
    }
    restore.reset();
    _initialize();
    return pre_restore;
}

}  // namespace quorvin
