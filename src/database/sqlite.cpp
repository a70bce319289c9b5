// RAII wrappers over the SQLite C API.
#include "database/sqlite.h"

#include <sqlite3.h>

#include <stdexcept>

#include "platform/text_encoding.h"

namespace quorvin::sqlite {

namespace {

[[noreturn]] void fail_with(sqlite3* db, int code) {
    // The connection's message for its latest failed call is preferred; without a connection only
    // the generic text for the code is left.
    const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw Error(code, text != nullptr ? text : sqlite3_errstr(code));
}

}  // namespace

Statement::Statement(Connection& conn, std::string_view sql) : conn_(&conn) {
    const int rc =
        sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    // On failure prepare leaves stmt_ null, so finalising it does nothing; fail throws, so no
    // destructor runs for this half-made object.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        conn.fail(rc);
    }
}

Statement::~Statement() {
    // Finalising a null handle, as a moved-from statement holds, does nothing.
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : conn_(other.conn_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalised before the other's is taken, so no handle leaks.
        sqlite3_finalize(stmt_);
        conn_ = other.conn_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) conn_->fail(rc);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) conn_->fail(rc);
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // An empty view may have a null data pointer, which SQLite would store as NULL.
    const char* data = value.data() != nullptr ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need only live through this call.
    const int rc = sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) conn_->fail(rc);
    return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
    if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) conn_->fail(rc);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
    // nullopt is stored as SQL NULL, not as an empty text.
    return value ? bind(index, std::string_view(*value)) : bind(index, nullptr);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any result other than a row or done throws with the connection's message; fail never
    // returns.
    conn_->fail(rc);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    // Reset and cleared bindings make a reused statement, as in a loop of upserts, start over with
    // every parameter NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::is_read_only() const {
    return sqlite3_stmt_readonly(stmt_) != 0;
}

int Statement::column_count() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::column_name(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name != nullptr ? name : "";
}

int Statement::column_index(std::string_view name) const {
    const int count = column_count();
    for (int i = 0; i < count; ++i) {
        // The name must match exactly, letter case included, and the first such column wins.
        if (column_name(i) == name) return i;
    }
    throw std::out_of_range("no result column named " + std::string(name));
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::column_int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::column_double(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::column_text(int column) const {
    // Reading the text before its byte count gives the UTF-8 length. A NULL column comes back
    // empty, like '', and only column_optional_text tells the two apart.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string_view Statement::column_view(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::optional<std::string> Statement::column_optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return column_text(column);
}

Connection::Connection(const std::filesystem::path& path, Mode mode, int busy_timeout_ms) {
    const int flags =
        mode == Mode::read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // SQLite reads a name beginning with "file:" as a URI when the library was built to (Debian's is),
    // whatever the flags say, and ":memory:" as a database that vanishes on closing. Such a name can
    // only be a relative path here, which "./" keeps as it is while SQLite takes it literally.
    std::string name = utf8_from_path(path);
    // A path "file:x.db" becomes "./file:x.db". SQLITE_OPEN_URI is still passed so that statements
    // may name URI files.
    if (name.starts_with("file:") || name == ":memory:") name.insert(0, "./");
    open(name, flags | SQLITE_OPEN_URI, busy_timeout_ms);
}

Connection Connection::shared_memory(std::string_view name) {
    Connection conn;
    std::string uri(MEMORY_URI_PREFIX);
    // For the name "/cache" the URI reads "file:/cache?vfs=memdb"; such a connection has no busy
    // timeout.
    uri += name;
    uri += MEMORY_URI_SUFFIX;
    conn.open(uri, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, 0);
    return conn;
}

Connection::Connection(Connection&& other) noexcept : db_(other.db_) {
    // The moved-from connection keeps a null handle, and closing a null handle does nothing.
    other.db_ = nullptr;
}

void Connection::open(const std::string& name, int flags, int busy_timeout_ms) {
    // With NOMUTEX, SQLite does not serialise calls, so a connection must not be used by two
    // threads at once.
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle, so the message is copied before the handle
        // is closed.
        std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error(rc, message);
    }
    // With extended codes off, Error codes are the primary result codes.
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, busy_timeout_ms);
}

Connection::~Connection() {
    sqlite3_close_v2(db_);
}

void Connection::exec(std::string_view sql) {
    const std::string text(sql);
    char* error = nullptr;
    // The copy gives the SQL a closing NUL. Error text from sqlite3_exec is freed with
    // sqlite3_free after it has been copied.
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error != nullptr ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw Error(rc, message);
    }
}

std::int64_t Connection::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

bool Connection::in_transaction() const {
    // Autocommit is off only while an explicit transaction is open.
    return sqlite3_get_autocommit(db_) == 0;
}

void Connection::interrupt_when(const std::atomic<bool>* flag) {
    // SQLite calls the handler every few hundred virtual machine steps of a running statement.
    constexpr int STEPS_BETWEEN_CHECKS = 1000;
    if (flag == nullptr) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    // When the handler returns nonzero, the running statement stops with SQLITE_INTERRUPT.
    sqlite3_progress_handler(
        db_, STEPS_BETWEEN_CHECKS,
        [](void* data) {
            return static_cast<const std::atomic<bool>*>(data)->load(std::memory_order_relaxed) ? 1 : 0;
        },
        const_cast<std::atomic<bool>*>(flag));
}

void Connection::fail(int code) const {
    fail_with(db_, code);
}

}  // namespace quorvin::sqlite
