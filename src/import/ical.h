// iCalendar (RFC 5545) text read into components and properties, as KTimeTracker writes it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::ical {

struct Property {
    std::string name;                           // upper case
    std::map<std::string, std::string> params;  // names upper case, values unquoted
    std::string value;                          // as written; text values still escaped
    std::size_t line = 0;
};

struct Component {
    std::string name;  // upper case: VCALENDAR, VTODO, VEVENT, ...
    std::size_t line = 0;
    std::vector<Property> properties;
    std::vector<Component> children;

    // The first property of that name, or nullptr.
    const Property* find(std::string_view name) const;
};

// Reads the text (lines unfolded; CR LF or LF line ends) into its top-level components. Throws
// ImportFileError when a line cannot be read, or BEGIN and END do not match.
std::vector<Component> parse(std::string_view text);

// A TEXT value with its escapes (\\, \;, \,, \n, \N) undone.
std::string unescape_text(std::string_view value);

}  // namespace quorvin::ical
