// Which column of a web tracker's CSV export holds what: guessed from the header, correctable.
#include "import/csv_mapping.h"

#include <algorithm>

#include "database/validation.h"

namespace quorvin {

namespace {

// One role's title for display, its command-line name, and the header texts that identify it.
struct RoleInfo {
    std::string_view title;
    std::string_view name;
    // Header texts that name the role, lower case, best first.
    std::vector<std::string_view> headers;
};

// Indexed by the CsvRole value, so its entries must stay in the enum's order; built once, on first
// use.
const std::array<RoleInfo, CSV_ROLE_COUNT>& roles() {
    static const std::array<RoleInfo, CSV_ROLE_COUNT> ROLES = {{
        {"Project", "project", {"project", "project name"}},
        {"Client", "client", {"client", "customer", "client name", "customer name"}},
        {"Description", "description", {"description", "notes", "note", "comment", "comments"}},
        {"Task", "task", {"task", "activity", "task name", "activity name"}},
        {"Tags", "tags", {"tags", "tag"}},
        {"Billable", "billable", {"billable", "billable?", "is billable"}},
        {"Start date", "start-date", {"start date", "date", "start_date", "day", "spent date"}},
        {"Start time", "start-time", {"start time", "start_time", "from", "start", "begin", "started at"}},
        {"End date", "end-date", {"end date", "end_date"}},
        {"End time", "end-time", {"end time", "end_time", "to", "end", "stopped at"}},
        // The h:mm:ss forms before the decimal ones, which are often rounded.
        {"Duration",
         "duration",
         {"duration", "duration (h)", "time (h)", "hours", "duration (decimal)", "time"}},
    }};
    return ROLES;
}

}  // namespace

std::string_view csv_role_title(CsvRole role) {
    return roles()[static_cast<std::size_t>(role)].title;
}

std::string_view csv_role_name(CsvRole role) {
    return roles()[static_cast<std::size_t>(role)].name;
}

// Roles are served in enum order, each trying its header texts best first, and a column taken by
// an earlier role is never given to a later one. Example: with columns "Date" and "Start date",
// start_date tries "start date" first and takes the second column; end_date lists no "date", so
// the first column stays unmapped.
CsvMapping guess_csv_mapping(const std::vector<std::string>& header) {
    std::vector<std::string> names;
    names.reserve(header.size());
    // Header cells are folded with ascii_folded so they can be compared with the lower-case texts
    // in the table.
    for (const std::string& cell : header)
        names.push_back(ascii_folded(cell));
    CsvMapping mapping;
    std::vector<bool> taken(names.size(), false);
    for (std::size_t role = 0; role < CSV_ROLE_COUNT; ++role) {
        for (std::string_view wanted : roles()[role].headers) {
            const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
                // The lambda gets references into `names`, so subtracting the start pointer
                // recovers the column index for the taken check.
                return name == wanted && !taken[static_cast<std::size_t>(&name - names.data())];
            });
            if (found == names.end()) continue;
            const auto column = static_cast<std::size_t>(found - names.begin());
            // With two columns of the same name, find_if gives the leftmost one; the other stays
            // free for another role that names it.
            mapping.columns[role] = static_cast<int>(column);
            taken[column] = true;
            break;
        }
    }
    // Roles no header names keep -1 from the constructor, and date_order stays automatic.
    return mapping;
}

}  // namespace quorvin
