// Output of the command-line companion: aligned tables for people and JSON for programs.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::cli {

// Columns padded to their widest cell (counted in terminal columns: a wide East Asian character takes
// two), separated by two spaces; a column marked numeric is aligned right. Line breaks and tabs in a
// cell become spaces. The last column is not padded.
class Table {
public:
    struct Column {
        std::string heading;
        bool numeric = false;
    };
    explicit Table(std::vector<Column> columns) : columns_(std::move(columns)) {}
    void add(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    void write(std::ostream& out) const;

private:
    std::vector<Column> columns_;
    std::vector<std::vector<std::string>> rows_;
};

// The number of terminal columns a UTF-8 text takes.
std::size_t display_width(std::string_view text);

// A JSON text written value by value, with two-space indentation; strings are escaped as RFC 8259
// asks (control characters as \u escapes; everything else as UTF-8).
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    // The name of the next member of the open object.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(bool flag);
    JsonWriter& null();
    JsonWriter& value(const std::optional<std::string>& text) { return text ? value(*text) : null(); }

private:
    void before_value();
    void newline();

    std::ostream& out_;
    struct Level {
        bool object = false;
        bool empty = true;
    };
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// `text` as a JSON string literal, quotes included.
std::string json_string(std::string_view text);

}  // namespace quorvin::cli
