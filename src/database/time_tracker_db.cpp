// The store object: construction, connection settings, closing, the transaction scope and schema.
#include "database/time_tracker_db.h"

#include "database/time_stamps.h"

#include <sqlite3.h>

#include <cctype>
#include <ctime>

#include <fmt/format.h>

namespace quorvin {

namespace {

constexpr std::string_view SCHEMA[] = {
    R"(CREATE TABLE IF NOT EXISTS projects (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    reference TEXT NOT NULL DEFAULT '',
    rate_cents INTEGER NOT NULL CHECK (rate_cents >= 0),
    currency TEXT NOT NULL CHECK (length(currency) = 3),
    active INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS time_entries (
    id INTEGER PRIMARY KEY,
    project_id INTEGER NOT NULL REFERENCES projects(id),
    entry_date TEXT NOT NULL,
    duration_seconds INTEGER NOT NULL CHECK (duration_seconds > 0),
    category TEXT NOT NULL DEFAULT 'General',
    notes TEXT NOT NULL DEFAULT '',
    billable INTEGER NOT NULL DEFAULT 1 CHECK (billable IN (0, 1)),
    started_at TEXT,
    ended_at TEXT,
    reconstructed INTEGER NOT NULL DEFAULT 0 CHECK (reconstructed IN (0, 1)),
    seed_key TEXT UNIQUE,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS active_timer (
    singleton_id INTEGER PRIMARY KEY CHECK (singleton_id = 1),
    project_id INTEGER NOT NULL REFERENCES projects(id),
    started_at TEXT NOT NULL,
    category TEXT NOT NULL DEFAULT 'General',
    notes TEXT NOT NULL DEFAULT '',
    billable INTEGER NOT NULL DEFAULT 1 CHECK (billable IN (0, 1))
))",
    R"(CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS seed_imports (
    manifest_hash TEXT PRIMARY KEY,
    imported_at TEXT NOT NULL,
    inserted_count INTEGER NOT NULL,
    skipped_count INTEGER NOT NULL
))",
    "CREATE INDEX IF NOT EXISTS idx_entries_date ON time_entries(entry_date)",
    "CREATE INDEX IF NOT EXISTS idx_entries_project ON time_entries(project_id)",
    "CREATE INDEX IF NOT EXISTS idx_entries_category ON time_entries(category)",
};

// The page cache may grow to 64 MiB (only as pages are read), so that a decade of entries stays in
// memory between the window's reloads instead of being read from the file again each time.
constexpr std::string_view CACHE_SIZE_PRAGMA = "PRAGMA cache_size = -65536";
// Up to 1 GiB of the file mapped into a reader's memory (SQLite caps it at its own limit).
constexpr std::string_view READER_MMAP_PRAGMA = "PRAGMA mmap_size = 1073741824";

// True when the statement's first keyword is one of those that change data. Schema statements
// (CREATE, DROP, ...) and reads never begin the scope's transaction.
bool changes_data(sqlite3_stmt* statement) {
    const char* sql = sqlite3_sql(statement);
    if (sql == nullptr) return false;
    std::string_view text(sql);
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    std::size_t end = start;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
        ++end;
    std::string keyword;
    for (std::size_t i = start; i < end; ++i) {
        keyword += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    return keyword == "INSERT" || keyword == "UPDATE" || keyword == "DELETE" || keyword == "REPLACE";
}

}  // namespace

void Transaction::execute(sqlite::Statement& statement) {
    if (!begun_ && changes_data(statement.handle())) {
        conn_.exec("BEGIN");
        begun_ = true;
    }
    statement.run();
}

void Transaction::begin_immediate() {
    if (!begun_) {
        conn_.exec("BEGIN IMMEDIATE");
        begun_ = true;
    }
}

void Transaction::commit() {
    if (begun_) {
        conn_.exec("COMMIT");
        begun_ = false;
    }
}

void Transaction::rollback() noexcept {
    // A failed COMMIT may leave the transaction open; a statement error may already have ended it.
    if (conn_.in_transaction()) {
        sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    begun_ = false;
}

TimeTrackerDB::TimeTrackerDB(std::filesystem::path path) : path_(std::move(path)) {
    const auto parent = path_.parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    _connect();
    try {
        _initialize();
    } catch (...) {
        close();
        throw;
    }
    _remove_unfinished_restore_files();
}

TimeTrackerDB::TimeTrackerDB(std::filesystem::path path, ReaderTag) : path_(std::move(path)), reader_(true) {
    _connect();
}

std::unique_ptr<TimeTrackerDB> TimeTrackerDB::open_reader(const std::filesystem::path& path) {
    return std::unique_ptr<TimeTrackerDB>(new TimeTrackerDB(path, ReaderTag{}));
}

TimeTrackerDB::~TimeTrackerDB() {
    close();
}

void TimeTrackerDB::_connect() {
    try {
        if (reader_) {
            // The file is the process's store's, already set up; a reader takes it as it is. A reader
            // lives for a few reads, so its cache would start empty each time: it reads the file's pages
            // where the system holds them instead (mapped, not copied), which costs a third as much; a
            // query in date order fetches rows all over the file. The cache may grow as the store's does
            // for what is not mapped.
            auto conn = std::make_unique<sqlite::Connection>(path_, sqlite::Connection::Mode::read_only,
                                                             BUSY_TIMEOUT_MS);
            conn->prepare(CACHE_SIZE_PRAGMA).run();
            conn->prepare(READER_MMAP_PRAGMA).run();
            conn_ = std::move(conn);
            return;
        }
        auto conn = std::make_unique<sqlite::Connection>(path_, sqlite::Connection::Mode::read_write_create,
                                                         BUSY_TIMEOUT_MS);
        // SQLite quietly opens a file it may not write read-only; the first read of a WAL database would
        // then make -wal and -shm files that it cannot remove again, and that keep the file unusable
        // even once it is writable. Such a file is refused before anything is read.
        if (sqlite3_db_readonly(conn->handle(), "main") == 1) {
            throw sqlite::Error(SQLITE_READONLY, sqlite3_errstr(SQLITE_READONLY));
        }
        // Results are not examined: a file that cannot switch to WAL keeps its journal mode.
        for (const std::string_view pragma :
             {std::string_view("PRAGMA foreign_keys = ON"), std::string_view("PRAGMA journal_mode = WAL"),
              std::string_view("PRAGMA synchronous = FULL"), CACHE_SIZE_PRAGMA}) {
            auto statement = conn->prepare(pragma);
            statement.run();
        }
        conn_ = std::move(conn);
    } catch (const sqlite::Error& error) {
        _raise_wrapped(error);
    }
}

void TimeTrackerDB::close() noexcept {
    conn_.reset();
}

void TimeTrackerDB::_initialize() {
    transaction([](Transaction& tx) {
        for (std::string_view statement : SCHEMA)
            tx.execute_schema(statement);
        auto insert = tx.prepare("INSERT OR IGNORE INTO settings (key, value) VALUES (?, ?)");
        for (const auto& [key, value] : DEFAULT_SETTINGS) {
            insert.bind_all(key, value);
            tx.execute(insert);
            insert.reset();
        }
    });
}

std::string TimeTrackerDB::_now() {
    return format_utc_timestamp(std::chrono::system_clock::now());
}

void TimeTrackerDB::_check_shown(const std::optional<RowVersion>& current, const RowVersion& shown,
                                 std::string_view gone, std::string_view changed) {
    if (!current || current->created_at != shown.created_at) throw ValidationError(std::string(gone));
    if (current->updated_at != shown.updated_at || current->content != shown.content) {
        throw ValidationError(std::string(changed));
    }
}

void TimeTrackerDB::_raise_wrapped(const sqlite::Error& error) {
    throw DatabaseError(fmt::format("The database operation failed: {}", error.what()));
}

sqlite::Connection& TimeTrackerDB::_open_connection() {
    if (!conn_) throw DatabaseError("Database is not open.");
    return *conn_;
}

std::string format_utc_timestamp(Instant instant) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
    const auto days = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss time{seconds - days};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}+00:00", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::optional<Instant> parse_timestamp(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS, optional fraction, then Z, +HH:MM or -HH:MM (none means UTC).
    auto digits = [&](std::size_t pos, std::size_t count, int& out) {
        if (pos + count > text.size()) return false;
        out = 0;
        for (std::size_t i = pos; i < pos + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() < 19 || !digits(0, 4, year) || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' ||
        !digits(8, 2, day) || (text[10] != 'T' && text[10] != ' ') || !digits(11, 2, hour) ||
        text[13] != ':' || !digits(14, 2, minute) || text[16] != ':' || !digits(17, 2, second)) {
        return std::nullopt;
    }
    std::size_t pos = 19;
    std::chrono::microseconds fraction{0};
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        long long micros = 0;
        int count = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (count < 6) {
                micros = micros * 10 + (text[pos] - '0');
                ++count;
            }
            ++pos;
        }
        if (count == 0) return std::nullopt;
        while (count++ < 6)
            micros *= 10;
        fraction = std::chrono::microseconds(micros);
    }
    std::chrono::minutes offset{0};
    if (pos < text.size()) {
        if (text[pos] == 'Z' && pos + 1 == text.size()) {
        } else if ((text[pos] == '+' || text[pos] == '-') && text.size() == pos + 6 && text[pos + 3] == ':') {
            int oh = 0, om = 0;
            if (!digits(pos + 1, 2, oh) || !digits(pos + 4, 2, om)) return std::nullopt;
            offset = std::chrono::minutes(oh * 60 + om);
            if (text[pos] == '-') offset = -offset;
        } else {
            return std::nullopt;
        }
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const auto local = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                       std::chrono::seconds(second);
    return std::chrono::time_point_cast<Instant::duration>(local - offset + fraction);
}

std::optional<std::string> local_date_of(Instant instant) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
    // Neither call need look at the time zone again by itself; a changed zone must count.
    std::tm local{};
#ifdef _WIN32
    _tzset();
    const bool converted = localtime_s(&local, &seconds) == 0;
#else
    tzset();
    const bool converted = localtime_r(&seconds, &local) != nullptr;
#endif
    if (!converted) return std::nullopt;
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace quorvin
