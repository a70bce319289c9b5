// The figures the charts draw, added up from rows the window has already read; no Qt here.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/decimal.h"
#include "database/rows.h"
#include "exports/report.h"

namespace quorvin {

using Day = std::chrono::sys_days;

// "2024-05-06" as a day; nothing for any other text.
std::optional<Day> parse_day(std::string_view text);
// YYYY-MM-DD.
std::string day_text(Day day);
// "Monday" to "Sunday".
std::string_view weekday_name(Day day);
// The Monday of the week that holds `day`.
Day monday_of(Day day);

// The exact hours of whole seconds with two decimals, rounded half-to-even: 9000 s read "2.50".
std::string hours_text(int128_t seconds);
// How the charts' descriptions say an amount of time: "2.50 h", and "0 h" for no time at all.
std::string hours_words(int128_t seconds);

// ---- The week on the Overview ----

inline constexpr std::size_t WEEK_TOP_PROJECTS = 5;
inline constexpr char OTHER_PROJECTS[] = "Other";

// One project's part of each day of the week, or the part of every project outside the top ones.
struct WeekStack {
    std::string label;            // the project's name ("Name  [reference]" when two names clash), or "Other"
    std::int64_t project_id = 0;  // 0 for "Other"
    std::array<int128_t, 7> seconds{};  // Monday to Sunday
    int128_t total = 0;
    bool other = false;
    bool operator==(const WeekStack&) const = default;
};

struct WeekSeries {
    Day monday{};
    std::vector<WeekStack> stacks;  // most hours first (then name, then id); "Other" last
    std::array<int128_t, 7> day_seconds{};
    bool empty() const;
    bool operator==(const WeekSeries&) const = default;
};

// Adds up the rows of the week that starts on `monday` (rows of other days are passed over): the
// `top` projects with the most hours have a stack each, every other project counts under "Other".
WeekSeries week_series(std::span<const EntryRow> rows, Day monday, std::size_t top = WEEK_TOP_PROJECTS);
// "Monday 2.50 h (Acme Ltd 1.50 h, Birch 1.00 h), Tuesday 0 h, ..., Sunday 0 h", with "(today)" after
// the name of day `today` (0 for Monday) when given.
std::string week_description(const WeekSeries& week, std::optional<int> today = std::nullopt);
// What a pointer over one segment reads: "Acme Ltd, Wednesday 2024-05-08: 2.50 h".
std::string week_segment_text(const WeekSeries& week, std::size_t stack, int day);

// Colour slots for the projects of one chart, in the order given: each project keeps its own slot (its
// id modulo the number of slots) wherever it is drawn, unless a project with a lower id in the same
// chart holds that slot already; then it takes the next free one. Past `slots` projects, slots repeat.
std::vector<std::size_t> project_colour_slots(std::span<const std::int64_t> project_ids,
                                              std::size_t slot_count);

// ---- The report on the Reports tab ----

enum class ChartShape {
    bars,     // Project and Category: one horizontal bar per label
    columns,  // Date and Detailed: one column per day, week, month or year
};
enum class TimeBucket { day, week, month, year };

// The finest bucket that keeps a range within this many columns.
inline constexpr std::size_t MAX_TIME_COLUMNS = 45;
// At most this many bars; past it the smallest labels are folded into the last bar.
inline constexpr std::size_t MAX_LABEL_BARS = 12;

struct ChartBar {
    std::string label;
    int128_t seconds = 0;
    int128_t billable_seconds = 0;
};

struct ReportSeries {
    std::string grouping;  // of the run that produced the rows
    ChartShape shape = ChartShape::columns;
    TimeBucket bucket = TimeBucket::day;
    // Days and weeks that all fall in one calendar year are labelled without it ("Dec 1"); the year is
    // then said once, in the axis title. 0 otherwise.
    int year = 0;
    // Bars with the most hours first; columns oldest first, every bucket of the range included.
    std::vector<ChartBar> bars;
    std::size_t folded = 0;  // labels added up in the last bar
    bool empty() const { return bars.empty(); }
};

TimeBucket bucket_for(Day first, Day last);
Day bucket_start(Day day, TimeBucket bucket);
// 2024-05-06 for a day or a week (its Monday), or "May 6" when the year goes without saying; 2024-05 for
// a month, 2024 for a year.
std::string bucket_label(Day start, TimeBucket bucket, bool without_year = false);

// The chart of a report's rows as prepared with `grouping` ("Detailed", "Project", "Date" or
// "Category"): hours per label, or per bucket of the days the rows cover. An amount is never added
// across currencies: only hours are charted.
ReportSeries report_series(std::span<const ReportRow> rows, std::string_view grouping);
// "Hours by project", "Hours by category", "Hours per day", "Hours per week", ...
std::string report_title(const ReportSeries& series);
// The axis under the columns or beside the bars: "Project", "Category", "Day", "Week starting, 2024", ...
std::string report_axis_title(const ReportSeries& series);
// "Hours by project: Acme Ltd 12.50 h (billable 10.00 h), Birch 0.50 h (billable 0 h)", or for one
// year's days "Hours per day, 2024: May 4 0.50 h (billable 0.50 h), May 5 0 h, ..."
std::string report_description(const ReportSeries& series);

}  // namespace quorvin
