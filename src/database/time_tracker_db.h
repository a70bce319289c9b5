// The store: the one object through which the application reads and changes the data file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/errors.h"
#include "database/rows.h"
#include "database/sqlite.h"

namespace quorvin {

// Tables a file must hold to be accepted for a restore.
inline constexpr std::array<std::string_view, 5> REQUIRED_TABLES = {"projects", "settings", "active_timer",
                                                                    "seed_imports", "time_entries"};

// Settings seeded into every data file, in this order; a stored value is never overwritten.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> DEFAULT_SETTINGS = {{
    {"default_rate", "75.00"},
    {"default_currency", "USD"},
    {"idle_minutes", "15"},
    {"idle_action", "notify"},
    {"confirm_delete", "1"},
}};

inline constexpr int BUSY_TIMEOUT_MS = 15000;

// The connection as seen inside a transaction scope. No transaction exists until the first
// statement that changes data (INSERT, UPDATE, DELETE, REPLACE) runs; a deferred transaction
// begins immediately before it. Reads before that point see the latest committed state.
class Transaction {
public:
    explicit Transaction(sqlite::Connection& conn) : conn_(conn) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Prepares a statement; running it through step()/run() of this scope is not required:
    // call execute() for statements that change data so the transaction begins first.
    sqlite::Statement prepare(std::string_view sql) { return conn_.prepare(sql); }
    // Runs a prepared statement to completion, beginning the transaction first when the statement
    // changes data and none has begun.
    void execute(sqlite::Statement& statement);
    // Prepares, binds and runs one statement.
    template <typename... Args>
    void execute(std::string_view sql, const Args&... args) {
        auto statement = conn_.prepare(sql);
        statement.bind_all(args...);
        execute(statement);
    }
    // Begins the transaction at once and takes the write lock before anything is read, for a change
    // whose reads must not be overtaken by another process. Only before the first change.
    void begin_immediate();
    // Runs a schema statement, which takes effect at once and never begins a transaction.
    void execute_schema(std::string_view sql) { conn_.exec(sql); }

    sqlite::Connection& connection() noexcept { return conn_; }
    bool begun() const noexcept { return begun_; }

    // Used by TimeTrackerDB::transaction.
    void commit();
    void rollback() noexcept;

private:
    sqlite::Connection& conn_;
    bool begun_ = false;
};

class TimeTrackerDB {
public:
    // Creates the parent folder, opens or creates the data file and ensures schema and settings.
    explicit TimeTrackerDB(std::filesystem::path path);
    // A store that only reads, over a read-only connection of its own to the data file at `path`, for
    // reads that run beside the process's store on another thread (each store is used by one thread at a
    // time). It neither creates nor sets up the file; every change through it fails.
    static std::unique_ptr<TimeTrackerDB> open_reader(const std::filesystem::path& path);
    ~TimeTrackerDB();
    TimeTrackerDB(const TimeTrackerDB&) = delete;
    TimeTrackerDB& operator=(const TimeTrackerDB&) = delete;

    // The data file's path exactly as given at construction.
    const std::filesystem::path& path() const noexcept { return path_; }
    // The open connection, or nullptr while the store is closed.
    sqlite::Connection* conn() noexcept { return conn_.get(); }
    bool is_open() const noexcept { return conn_ != nullptr; }

    void _connect();
    void close() noexcept;

    // Runs `body(Transaction&)` as one scope: commit when it returns, roll back when it throws.
    // SQLite errors leave as DatabaseError "The database operation failed: {error}"; any other
    // error leaves unchanged. "Database is not open." when the store is closed.
    template <typename Body>
    auto transaction(Body&& body) -> decltype(body(std::declval<Transaction&>()));

    // Runs a read-only `body(sqlite::Connection&)` outside any scope, with the same error wrapping.
    template <typename Body>
    auto read(Body&& body) -> decltype(body(std::declval<sqlite::Connection&>()));

    void _initialize();
    // Current UTC time as YYYY-MM-DDTHH:MM:SS+00:00, the fraction dropped.
    static std::string _now();

    // Projects
    std::vector<ProjectRow> list_projects(bool include_archived = true);
    std::optional<ProjectRow> get_project(std::int64_t project_id);
    std::int64_t add_project(const NewProject& project);
    void update_project(std::int64_t project_id, const ProjectChanges& values);
    void delete_project(std::int64_t project_id);
    // The same for the project a window showed: "The selected project no longer exists." when another
    // project has taken its id, "The selected project was changed elsewhere. Reload it and try again."
    // when it changed since; either way nothing is written. Deleting one that is gone does nothing.
    void update_project(const RowVersion& shown, const ProjectChanges& values);
    void delete_project(const RowVersion& shown);

    // Time entries
    std::int64_t add_entry(const NewEntry& entry);
    std::optional<EntryRecord> get_entry(std::int64_t entry_id);
    void update_entry(std::int64_t entry_id, const EntryChanges& values);
    void delete_entry(std::int64_t entry_id);
    // The same for the entry a window showed: "The selected entry no longer exists." when it is gone or
    // another entry has taken its id, "The selected entry was changed elsewhere. Reload it and try
    // again." when it changed since; either way nothing is written.
    void update_entry(const RowVersion& shown, const EntryChanges& values);
    void delete_entry(const RowVersion& shown);
    std::vector<EntryRow> query_entries(const EntryFilter& filter = {});
    // The rows of query_entries, in its order, handed to `take` a batch of at most `batch_rows` at a time
    // (`take` may move from them); a batch's rows are gone once `take` returns, so that a reader of many
    // rows that keeps less than the rows (a report, a file) never holds them all. The filter is checked
    // as query_entries checks it, before any row is read.
    static constexpr std::size_t ENTRY_BATCH_ROWS = 4096;
    void read_entries(const EntryFilter& filter, const std::function<void(std::span<EntryRow>)>& take,
                      std::size_t batch_rows = ENTRY_BATCH_ROWS);
    // How many entries query_entries would give for `filter` (checked as it checks it).
    std::int64_t count_entries(const EntryFilter& filter = {});
    // The `limit` newest entry rows of all entries, in query_entries' order (its first rows unfiltered).
    std::vector<EntryRow> recent_entries(int limit);
    std::vector<std::string> categories();
    TotalsRecord totals(const EntryFilter& filter = {});
    // The largest entry id, 0 without entries: at once, from the end of the id index. It bounds the
    // number of entries from above (deleting entries does not lower it), which makes it a measure of
    // how large the data file has grown.
    std::int64_t largest_entry_id();

    // Active timer
    void start_timer(const TimerStart& timer, std::optional<Instant> now = std::nullopt);
    std::optional<TimerRecord> active_timer(std::optional<Instant> now = std::nullopt);
    // Saves the running timer as an entry ending at `now`. With `started_at`, only the timer of that
    // run is stopped: when another one has replaced it, nothing is written (ValidationError).
    std::int64_t stop_timer(std::optional<Instant> now = std::nullopt,
                            const std::optional<std::string>& started_at = std::nullopt);
    void discard_timer();

    // Settings
    std::string get_setting(std::string_view key, std::string_view fallback = "");
    void set_settings(const std::vector<std::pair<std::string, std::string>>& values);

    // Whole data files
    // Copies the live database into `destination` through a temporary file beside it that takes the
    // destination's name once complete; the data file and its companion files are refused, and so is an
    // existing file that is not an SQLite database.
    std::filesystem::path create_backup(const std::filesystem::path& destination);
    static void validate_database(const std::filesystem::path& path);
    // Copies a validated backup into the live database in one transaction, after a pre-restore backup
    // of the current data taken under the same write lock; gives the pre-restore backup's path.
    std::filesystem::path restore_database(const std::filesystem::path& source,
                                           const std::filesystem::path& backup_folder);
    // True when `path` names the data file or one of the files SQLite keeps beside it (-wal, -shm,
    // -journal), by whatever spelling, link or hard link: such a file must never be written over.
    bool names_data_file(const std::filesystem::path& path) const;

private:
    struct ReaderTag {};
    TimeTrackerDB(std::filesystem::path path, ReaderTag);

    [[noreturn]] static void _raise_wrapped(const sqlite::Error& error);
    sqlite::Connection& _open_connection();
    // Copies the live database to `destination` through a temporary file beside the data file; the
    // caller holds the write lock. Without `readers_welcome` (a restore's lock on a data file without
    // the log keeps out readers too) the data file is copied as a file.
    void _write_backup(const std::filesystem::path& destination, bool readers_welcome);
    std::filesystem::path _take_pre_restore_backup(const std::filesystem::path& folder, bool wal);
    // Removes what a restore that was cut short left beside the data file.
    void _remove_unfinished_restore_files() noexcept;
    // ValidationError `gone` when the row with the shown id (`current`, as it is now) is absent or is
    // another row (created at another time), `changed` when it was changed since it was shown.
    static void _check_shown(const std::optional<RowVersion>& current, const RowVersion& shown,
                             std::string_view gone, std::string_view changed);

    std::filesystem::path path_;
    std::unique_ptr<sqlite::Connection> conn_;
    bool reader_ = false;
};

// Formats an instant as a UTC time stamp with whole seconds (fraction dropped).
std::string format_utc_timestamp(Instant instant);
// The totals of rows already read by query_entries, in its order: the same record that totals() gives
// for the same filter and data, without reading the rows again.
TotalsRecord totals_of(std::span<const EntryRow> rows);

// totals_of for rows that come in batches, in query_entries' order (see read_entries).
class TotalsBuilder {
public:
    TotalsBuilder();
    ~TotalsBuilder();
    TotalsBuilder(const TotalsBuilder&) = delete;
    TotalsBuilder& operator=(const TotalsBuilder&) = delete;

    void add(std::span<const EntryRow> rows);
    TotalsRecord finish() const;

private:
    struct Sums;
    std::unique_ptr<Sums> sums_;
};
// Reads a stored UTC time stamp back (YYYY-MM-DDTHH:MM:SS+00:00; other offsets are honoured).
std::optional<Instant> parse_timestamp(std::string_view text);

template <typename Body>
auto TimeTrackerDB::transaction(Body&& body) -> decltype(body(std::declval<Transaction&>())) {
    Transaction scope(_open_connection());
    try {
        if constexpr (std::is_void_v<decltype(body(scope))>) {
            body(scope);
            scope.commit();
        } else {
            auto result = body(scope);
            scope.commit();
            return result;
        }
    } catch (const sqlite::Error& error) {
        scope.rollback();
        _raise_wrapped(error);
    } catch (...) {
        scope.rollback();
        throw;
    }
}

template <typename Body>
auto TimeTrackerDB::read(Body&& body) -> decltype(body(std::declval<sqlite::Connection&>())) {
    sqlite::Connection& conn = _open_connection();
    try {
        return body(conn);
    } catch (const sqlite::Error& error) {
        _raise_wrapped(error);
    }
}

}  // namespace quorvin
