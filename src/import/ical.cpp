// iCalendar (RFC 5545) text read into components and properties, as KTimeTracker writes it.
#include "import/ical.h"

#include <fmt/format.h>

#include "database/validation.h"
#include "exports/utf8.h"
#include "import/import_file.h"

namespace quorvin::ical {

namespace {

// Bounds the stack of open components; a seventeenth nested BEGIN fails.
constexpr std::size_t MAX_DEPTH = 16;

// A logical line with the number of its first physical line, used in error messages.
struct Line {
    std::string text;
    std::size_t number = 0;
};

// Lines with their folds undone: a line that begins with a space or a tab continues the one before.
std::vector<Line> unfolded(std::string_view text) {
    std::vector<Line> lines;
    std::size_t number = 0;
    std::size_t pos = 0;
    // A final line without LF runs to the end of the text.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++number;
        pos = end + 1;
        // A continuation loses only its first space or tab, so 'DESCRIPTION:ab' then ' cd' becomes
        // 'DESCRIPTION:abcd', numbered as the first line; a continuation before any line is kept
        // as it stands, and empty lines are skipped but still counted.
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            lines.back().text.append(line.substr(1));
        } else if (!line.empty()) {
            lines.push_back({std::string(line), number});
        }
    }
    return lines;
}

[[noreturn]] void fail(std::size_t line, std::string_view what) {
    throw ImportFileError(fmt::format("The calendar cannot be read: line {}: {}", line, what));
}

Property property_of(const Line& line) {
    Property property;
    property.line = line.number;
    const std::string& text = line.text;
    std::size_t pos = text.find_first_of(";:");
    // Fails on an empty name, as in ':x', or when neither separator occurs.
    if (pos == std::string::npos || pos == 0) fail(line.number, "a property line has no name and value");
    property.name = ascii_upper(std::string_view(text).substr(0, pos));
    // Each pass reads one parameter; the loop ends at the colon before the value. For
    // 'X;A="b:c",d:v' the name is X, A holds 'b:c,d' and the value is 'v'.
    while (text[pos] == ';') {
        const std::size_t equals = text.find('=', pos + 1);
        if (equals == std::string::npos) fail(line.number, "a parameter has no value");
        const std::string name = ascii_upper(std::string_view(text).substr(pos + 1, equals - pos - 1));
        pos = equals + 1;
        std::string value;
        // A parameter may hold several values separated by commas, each possibly quoted.
        for (;;) {
            // Quoted values may hold ';', ':' and ','; the quotes themselves are not kept.
            if (pos < text.size() && text[pos] == '"') {
                const std::size_t close = text.find('"', pos + 1);
                if (close == std::string::npos) fail(line.number, "a quoted parameter value is not closed");
                value.append(text, pos + 1, close - pos - 1);
                pos = close + 1;
            } else {
                const std::size_t stop = text.find_first_of(",;:", pos);
                if (stop == std::string::npos) fail(line.number, "a property line has no value");
                value.append(text, pos, stop - pos);
                pos = stop;
            }
            // Several values stay joined with commas in one string.
            if (pos < text.size() && text[pos] == ',') {
                value.push_back(',');
                ++pos;
                continue;
            }
            break;
        }
        // After a quoted value only ',', ';' or ':' may follow.
        if (pos >= text.size() || (text[pos] != ';' && text[pos] != ':')) {
            fail(line.number, "a property line has no value");
        }
        // A repeated parameter name keeps the last value.
        property.params[name] = std::move(value);
    }
    // Everything after the colon is the value, further colons included.
    property.value = text.substr(pos + 1);
    return property;
}

}  // namespace

// Linear search; names are stored upper case, so the wanted name must be upper case to match.
const Property* Component::find(std::string_view wanted) const {
    for (const Property& property : properties) {
        if (property.name == wanted) return &property;
    }
    return nullptr;
}

std::vector<Component> parse(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!is_valid_utf8(text)) throw ImportFileError("The calendar is not UTF-8 text.");
    std::vector<Component> top;
    std::vector<Component> open;
    // BEGIN and END lines are parsed as properties too, so they may carry parameters.
    for (const Line& line : unfolded(text)) {
        Property property = property_of(line);
        if (property.name == "BEGIN") {
            if (open.size() >= MAX_DEPTH) fail(line.number, "the components are nested too deeply");
            Component& component = open.emplace_back();
            component.name = ascii_upper(property.value);
            component.line = line.number;
        } else if (property.name == "END") {
            // Names match case-insensitively, since both sides are upper-cased.
            if (open.empty() || open.back().name != ascii_upper(property.value)) {
                fail(line.number,
                     fmt::format("END:{} does not close the component that is open", property.value));
            }
            // A closed component goes to its parent's children, or to the result when it was
            // outermost.
            Component done = std::move(open.back());
            open.pop_back();
            (open.empty() ? top : open.back().children).push_back(std::move(done));
        } else {
            if (open.empty()) fail(line.number, "a property stands outside any component");
            open.back().properties.push_back(std::move(property));
        }
    }
    // The error names the innermost component still open, at its BEGIN line.
    if (!open.empty()) fail(open.back().line, fmt::format("BEGIN:{} is never closed", open.back().name));
    return top;
}

std::string unescape_text(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash as the last character is kept as it stands.
        if (value[i] != '\\' || i + 1 == value.size()) {
            result.push_back(value[i]);
            continue;
        }
        const char next = value[++i];
        // Any escaped character stands for itself except n and N, so 'a\,b\nc' gives 'a,b', a line
        // break, then 'c'.
        result.push_back(next == 'n' || next == 'N' ? '\n' : next);
    }
    return result;
}

}  // namespace quorvin::ical
