// Output of the command-line companion: aligned tables for people and JSON for programs.
#include "cli/text_output.h"

#include <algorithm>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "exports/utf8.h"

namespace quorvin::cli {

namespace {

// Newlines, carriage returns and tabs become spaces, so a cell never breaks a table row and its
// width can be measured as one line.
std::string one_line(std::string_view text) {
    std::string result(text);
    std::replace_if(
        result.begin(), result.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return result;
}

}  // namespace

// The width is counted over decoded code points. Nonspacing and enclosing marks and format
// characters add nothing; East Asian wide and fullwidth characters add 2; every other character
// adds 1. So "日本" is 4, and "e" plus a combining accent is 1.
std::size_t display_width(std::string_view text) {
    std::u32string code_points;
    decode_utf8(text, code_points);
    std::size_t width = 0;
    for (char32_t c : code_points) {
        const auto kind = static_cast<UEastAsianWidth>(
            u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH));
        const auto category = u_charType(static_cast<UChar32>(c));
        if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR)
            continue;
        width += (kind == U_EA_WIDE || kind == U_EA_FULLWIDTH) ? 2 : 1;
    }
    return width;
}

void Table::write(std::ostream& out) const {
    // The widths start at the headings' widths, and each cell can widen its column.
    std::vector<std::size_t> widths;
    for (const Column& column : columns_)
        widths.push_back(display_width(column.heading));
    std::vector<std::vector<std::string>> cells;
    cells.reserve(rows_.size());
    for (const auto& row : rows_) {
        auto& line = cells.emplace_back();
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // Rows shorter than the header get empty cells; cells past the last column are
            // dropped.
            line.push_back(one_line(i < row.size() ? row[i] : std::string()));
            widths[i] = std::max(widths[i], display_width(line.back()));
        }
    }
    const auto write_line = [&](const std::vector<std::string>& line) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // This cannot underflow, since each width is at least as large as every cell in its
            // column.
            const std::size_t padding = widths[i] - display_width(line[i]);
            const bool last = i + 1 == line.size();
            if (i > 0) text += "  ";
            // Numeric columns are padded on the left (right-aligned) and others on the right,
            // except the last, whose padding would only be trimmed.
            if (columns_[i].numeric) text.append(padding, ' ');
            text += line[i];
            if (!columns_[i].numeric && !last) text.append(padding, ' ');
        }
        // Trailing spaces from empty cells at the end of a line are removed.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out << text << '\n';
    };
    std::vector<std::string> headings;
    for (const Column& column : columns_)
        headings.push_back(column.heading);
    write_line(headings);
    for (const auto& line : cells)
        write_line(line);
}

std::string json_string(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                result += "\\\"";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            case '\b':
                result += "\\b";
                break;
            case '\f':
                result += "\\f";
                break;
            default:
                if (byte < 0x20) {
                    result += fmt::format("\\u{:04x}", byte);
                } else {
                    result.push_back(c);
                }
        }
    }
    return result + "\"";
}

// Indents by two spaces for each open object or array.
void JsonWriter::newline() {
    out_ << '\n';
    for (std::size_t i = 0; i < levels_.size(); ++i)
        out_ << "  ";
}

// A value right after a key stays on the key's line with no comma. At top level nothing precedes
// it; in an array, a comma follows the previous element, then a new line.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    if (!levels_.back().empty) out_ << ',';
    levels_.back().empty = false;
    newline();
}

JsonWriter& JsonWriter::begin_object() {
    before_value();
    out_ << '{';
    // The new level starts empty; the first key or value inside it writes no comma.
    levels_.push_back({true, true});
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    // An empty container closes on its own line ("{}"); a non-empty one closes on a new line at
    // the parent's indent, because the level is popped first. Closing the outermost container ends
    // the output with a newline.
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline();
    out_ << '}';
    if (levels_.empty()) out_ << '\n';
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    before_value();
    out_ << '[';
    levels_.push_back({false, true});
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline();
    out_ << ']';
    if (levels_.empty()) out_ << '\n';
    return *this;
}

// A key does its own comma and line break, then sets after_key_ so that the value that follows
// skips them. It needs an open object.
JsonWriter& JsonWriter::key(std::string_view name) {
    if (!levels_.back().empty) out_ << ',';
    levels_.back().empty = false;
    newline();
    out_ << json_string(name) << ": ";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    before_value();
    out_ << json_string(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
    before_value();
    out_ << number;
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    before_value();
    out_ << (flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::null() {
    before_value();
    out_ << "null";
    return *this;
}

}  // namespace quorvin::cli
