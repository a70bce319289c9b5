// Thin RAII wrappers over the SQLite C API: connection, prepared statement, library error.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvin::sqlite {

// An error reported by the SQLite library; what() is the library's own message text.
class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

class Connection;

// A prepared statement, finalised on destruction. Parameters are bound by 1-based position.
class Statement {
public:
    Statement(Connection& conn, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, std::nullptr_t);
    Statement& bind(int index, const std::optional<std::string>& value);

    // Binds the arguments to parameters 1, 2, ... in order.
    template <typename... Args>
    Statement& bind_all(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // Advances to the next row: true when a row is available, false when done.
    bool step();
    // Runs the statement to completion, ignoring rows.
    void run();
    void reset();

    bool is_read_only() const;
    int column_count() const;
    std::string column_name(int column) const;
    // Index of the named result column; throws std::out_of_range when there is none.
    int column_index(std::string_view name) const;
    bool is_null(int column) const;
    std::int64_t column_int64(int column) const;
    double column_double(int column) const;
    std::string column_text(int column) const;
    std::optional<std::string> column_optional_text(int column) const;
    // The column's text without a copy; valid until the next step, reset or column call on it.
    std::string_view column_view(int column) const;

    sqlite3_stmt* handle() const noexcept { return stmt_; }

private:
    Connection* conn_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One open database connection, closed on destruction.
class Connection {
public:
    enum class Mode { read_write_create, read_only };

    // Opens the file by its plain path: every character is taken literally, also in a name that SQLite
    // would otherwise read as a URI ("file:...") or as a memory database (":memory:"). Statements of the
    // connection may name URI files (VACUUM INTO a memory database, say).
    Connection(const std::filesystem::path& path, Mode mode, int busy_timeout_ms);
    // Opens (creating it when no connection of this process has it open) the in-memory database shared
    // by this process's connections under `name`, which must begin with "/"; it lives as long as one of
    // them is open. Statements of other connections reach it as MEMORY_URI_PREFIX + name + MEMORY_URI_SUFFIX.
    static Connection shared_memory(std::string_view name);
    static constexpr std::string_view MEMORY_URI_PREFIX = "file:";
    static constexpr std::string_view MEMORY_URI_SUFFIX = "?vfs=memdb";
    Connection(Connection&& other) noexcept;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one or more statements without parameters.
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(*this, sql); }

    std::int64_t last_insert_rowid() const;
    int changes() const;
    bool in_transaction() const;
    // From now on a statement of this connection that is running when `*flag` becomes true stops with
    // SQLITE_INTERRUPT (an Error); nullptr removes the check. The flag may be set from any thread and
    // must outlive its use here.
    void interrupt_when(const std::atomic<bool>* flag);

    sqlite3* handle() const noexcept { return db_; }
    // Throws Error with the connection's current message for the given result code.
    [[noreturn]] void fail(int code) const;

private:
    Connection() = default;
    void open(const std::string& name, int flags, int busy_timeout_ms);

    sqlite3* db_ = nullptr;
};

}  // namespace quorvin::sqlite
