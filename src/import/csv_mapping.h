// Which column of a web tracker's CSV export holds what: guessed from the header, correctable.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin {

enum class CsvRole {
    project,
    client,
    description,
    task,
    tags,
    billable,
    start_date,
    start_time,
    end_date,
    end_time,
    duration,
};
inline constexpr std::size_t CSV_ROLE_COUNT = 11;

// How day and month stand in dates written with slashes (03/04/2024).
enum class DateOrder { automatic, day_month_year, month_day_year };

struct CsvMapping {
    // The column of each role, or -1 for none.
    std::array<int, CSV_ROLE_COUNT> columns;
    DateOrder date_order = DateOrder::automatic;

    CsvMapping() { columns.fill(-1); }
    int& operator[](CsvRole role) { return columns[static_cast<std::size_t>(role)]; }
    int operator[](CsvRole role) const { return columns[static_cast<std::size_t>(role)]; }
};

// "Project", "Client", "Description", "Task", "Tags", "Billable", "Start date", "Start time",
// "End date", "End time", "Duration".
std::string_view csv_role_title(CsvRole role);
// "project", "client", ..., "start-date", ...: the role's name on the command line.
std::string_view csv_role_name(CsvRole role);

// The mapping the header suggests: the column names of the common web trackers' detailed exports
// (Toggl Track, Clockify, Harvest, Kimai and the like), compared without regard to case and spaces
// around them. Each role takes the first column that names it.
CsvMapping guess_csv_mapping(const std::vector<std::string>& header);

}  // namespace quorvin
