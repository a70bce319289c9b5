// A small JSON reader for files from other trackers: values with the line each began on.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::json {

struct Value {
    enum class Kind { null, boolean, number, string, array, object };
    struct Member;

    Kind kind = Kind::null;
    bool boolean = false;
    std::string text;  // a string's value (UTF-8), or a number as written
    std::vector<Value> items;
    std::vector<Member> members;  // in file order
    std::size_t line = 1;         // where the value begins, counted from 1

    bool is_string() const noexcept { return kind == Kind::string; }
    bool is_array() const noexcept { return kind == Kind::array; }
    bool is_object() const noexcept { return kind == Kind::object; }
    // The last member of that name (JSON leaves repeated names to the reader), or nullptr.
    const Value* find(std::string_view name) const noexcept;
};

// Defined apart, as a standard pair cannot hold the type it is declared in.
struct Value::Member {
    std::string name;
    Value value;
};

// The text is not JSON; the message says where.
class ParseError : public std::runtime_error {
public:
    ParseError(std::size_t line, const std::string& what) : std::runtime_error(what), line_(line) {}
    std::size_t line() const noexcept { return line_; }

private:
    std::size_t line_;
};

// Nesting deeper than this is refused rather than followed.
inline constexpr int MAX_DEPTH = 64;

// Reads one JSON text (RFC 8259; a leading byte-order mark is allowed). Strings must be valid
// UTF-8; escapes, surrogate pairs included, are decoded. Throws ParseError.
Value parse(std::string_view text);

}  // namespace quorvin::json
