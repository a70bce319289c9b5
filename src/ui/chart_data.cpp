// The charts' figures: a week's hours by day and project, and a report's hours by label or by time.
#include "ui/chart_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "database/decimal.h"

namespace quorvin {

namespace chr = std::chrono;

namespace {

// MONTHS is indexed by month number minus one, WEEKDAYS by ISO weekday minus one, so Monday comes
// first.
constexpr std::string_view MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view WEEKDAYS[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                         "Friday", "Saturday", "Sunday"};

// Reads `count` characters from `from` as a decimal number, or -1 if any is not a digit; the
// caller must keep the range inside the text, so for "2024-03-05", from 5 with count 2 gives 3.
int digits(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

// A project "Design" with reference "R7" reads "Design  [R7]", with two spaces; an empty reference
// reads "no reference".
std::string week_stack_label(const EntryRow& row) {
    return fmt::format(
        "{}  [{}]", std::string_view(row.project_name),
        row.reference.empty() ? std::string_view("no reference") : std::string_view(row.reference));
}

// Adds the rows' seconds per label (the same label in two currencies is one bar), then keeps the
// labels with the most hours and folds the rest into one last bar.
void fill_bars(ReportSeries& series, std::span<const ReportRow> rows) {
    // The keys are views into the rows' own strings, so the rows must outlive this loop; each bar
    // keeps its own copy of the label.
    std::unordered_map<std::string_view, std::size_t> index;
    std::vector<ChartBar> bars;
    for (const ReportRow& row : rows) {
        const std::string_view label =
            series.grouping == "Project" ? std::string_view(row.project) : std::string_view(row.category);
        // A repeated label finds its bar's index; a new label gets a new bar at the end.
        const auto [found, inserted] = index.try_emplace(label, bars.size());
        if (inserted) bars.push_back({std::string(label), 0, 0});
        ChartBar& bar = bars[found->second];
        bar.seconds += row.seconds;
        bar.billable_seconds += row.billable_seconds;
    }
    // Most seconds first, and equal totals by label, so the order does not depend on the order of
    // the rows.
    std::sort(bars.begin(), bars.end(), [](const ChartBar& a, const ChartBar& b) {
        if (a.seconds != b.seconds) return a.seconds > b.seconds;
        return a.label < b.label;
    });
    // With a limit of M and M+5 labels, the first M-1 bars stay and the last six are summed into
    // "Other (6 …)", so exactly M bars remain.
    if (bars.size() > MAX_LABEL_BARS) {
        ChartBar rest;
        for (std::size_t i = MAX_LABEL_BARS - 1; i < bars.size(); ++i) {
            rest.seconds += bars[i].seconds;
            rest.billable_seconds += bars[i].billable_seconds;
        }
        series.folded = bars.size() - (MAX_LABEL_BARS - 1);
        rest.label = fmt::format("Other ({} {})", series.folded,
                                 series.grouping == "Project" ? "projects" : "categories");
        bars.resize(MAX_LABEL_BARS - 1);
        bars.push_back(std::move(rest));
    }
    series.bars = std::move(bars);
}

// Adds the rows' seconds per bucket of their dates, every bucket from the first to the last included.
void fill_columns(ReportSeries& series, std::span<const ReportRow> rows) {
    // Rows come ordered by date (newest or oldest first), so one date is parsed once per run of rows.
    std::map<Day, ChartBar> days;
    // A date that fails to parse sets current to null, so its row's seconds are dropped and the
    // next row's date is parsed afresh.
    std::string_view last_text;
    ChartBar* current = nullptr;
    for (const ReportRow& row : rows) {
        const std::string_view text = row.date;
        if (current == nullptr || text != last_text) {
            const std::optional<Day> day = parse_day(text);
            if (!day) {
                current = nullptr;
                continue;
            }
            // The map may insert here; std::map keeps element addresses stable on insertion, so
            // `current` stays valid while later days are added.
            current = &days[*day];
            last_text = text;
        }
        current->seconds += row.seconds;
        current->billable_seconds += row.billable_seconds;
    }
    // Without any parsable date the series keeps no bars and its default bucket.
    if (days.empty()) return;

    const Day first = days.begin()->first;
    const Day last = days.rbegin()->first;
    // The bucket is the finest one whose column count over the whole range fits MAX_TIME_COLUMNS.
    series.bucket = bucket_for(first, last);
    std::vector<ChartBar>& bars = series.bars;
    std::vector<Day> starts;
    // One empty bar per bucket start from the bucket holding the first day through the last day,
    // so periods without rows still show as zero columns.
    for (Day start = bucket_start(first, series.bucket); start <= last;) {
        starts.push_back(start);
        bars.push_back({std::string(), 0, 0});
        switch (series.bucket) {
            case TimeBucket::day:
                start += chr::days(1);
                break;
            case TimeBucket::week:
                start += chr::days(7);
                break;
            case TimeBucket::month: {
                const chr::year_month_day ymd(start);
                // Moves to the first day of the next month, for example from 2024-01-01 to
                // 2024-02-01.
                start = Day(chr::year_month_day(ymd.year() / ymd.month() / 1) + chr::months(1));
                break;
            }
            case TimeBucket::year: {
                const chr::year_month_day ymd(start);
                // Moves to January 1 of the next year.
                start = Day((ymd.year() + chr::years(1)) / 1 / 1);
                break;
            }
        }
    }
    const chr::year first_year = chr::year_month_day(starts.front()).year();
    // The year leaves the labels only for day or week columns whose starts all fall in one year;
    // it then goes to series.year. A first day of 2025-01-01 (a Wednesday) starts its week on
    // 2024-12-30, so those labels keep the year.
    const bool one_year = (series.bucket == TimeBucket::day || series.bucket == TimeBucket::week) &&
                          chr::year_month_day(starts.back()).year() == first_year;
    if (one_year) series.year = static_cast<int>(first_year);
    for (std::size_t i = 0; i < starts.size(); ++i)
        bars[i].label = bucket_label(starts[i], series.bucket, one_year);

    // Days and starts both ascend, so one forward pass moves `at` to the last start at or before
    // each day, which is that day's bucket.
    std::size_t at = 0;
    for (const auto& [day, sum] : days) {
        while (at + 1 < starts.size() && starts[at + 1] <= day)
            ++at;
        bars[at].seconds += sum.seconds;
        bars[at].billable_seconds += sum.billable_seconds;
    }
}

std::string_view bucket_noun(TimeBucket bucket) {
    switch (bucket) {
        case TimeBucket::day:
            return "day";
        case TimeBucket::week:
            return "week";
        case TimeBucket::month:
            return "month";
        default:
            return "year";
    }
}

}  // namespace

// Accepts only ten characters of the form YYYY-MM-DD, with digits where expected and a real
// calendar date; "2023-02-29" fails the ok() check, and a date followed by a time fails the length
// check.
std::optional<Day> parse_day(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    const chr::year_month_day date{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                   chr::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    return Day(date);
}

// Writes the form parse_day reads, zero-padded, so the two round-trip.
std::string day_text(Day day) {
    const chr::year_month_day date(day);
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

// iso_encoding runs from 1 for Monday to 7 for Sunday.
std::string_view weekday_name(Day day) {
    return WEEKDAYS[chr::weekday(day).iso_encoding() - 1];
}

// A Sunday steps back six days, and a Monday stays where it is.
Day monday_of(Day day) {
    return day - chr::days(chr::weekday(day).iso_encoding() - 1);
}

// Two decimals, rounding half to even: 5400 s gives "1.50", 18 s (0.005 h) gives "0.00", and 54 s
// (0.015 h) gives "0.02".
std::string hours_text(int128_t seconds) {
    static const Decimal per_hour(3600);
    return (Decimal(seconds) / per_hour).to_fixed(2, Rounding::half_even);
}

// Only exactly zero reads "0 h"; 18 s reads "0.00 h".
std::string hours_words(int128_t seconds) {
    return seconds == 0 ? std::string("0 h") : hours_text(seconds) + " h";
}

bool WeekSeries::empty() const {
    return std::all_of(day_seconds.begin(), day_seconds.end(), [](int128_t s) { return s == 0; });
}

// Rows dated outside the week starting at `monday`, or with dates that do not parse, are skipped;
// slot 0 is Monday. Stacks are keyed by project id, so two projects with one name stay apart.
WeekSeries week_series(std::span<const EntryRow> rows, Day monday, std::size_t top) {
    WeekSeries week;
    week.monday = monday;
    std::unordered_map<std::int64_t, std::size_t> index;
    std::vector<WeekStack> projects;
    // The pointers refer to elements of `rows` and are used only within this call.
    std::vector<const EntryRow*> first_rows;  // for the names and references
    for (const EntryRow& row : rows) {
        const std::optional<Day> day = parse_day(row.entry_date);
        if (!day || *day < monday || *day >= monday + chr::days(7)) continue;
        const auto slot = static_cast<std::size_t>((*day - monday).count());
        const auto [found, inserted] = index.try_emplace(row.project_id, projects.size());
        if (inserted) {
            WeekStack stack;
            stack.label = std::string(row.project_name);
            stack.project_id = row.project_id;
            projects.push_back(std::move(stack));
            first_rows.push_back(&row);
        }
        WeekStack& stack = projects[found->second];
        stack.seconds[slot] += row.duration_seconds;
        stack.total += row.duration_seconds;
        week.day_seconds[slot] += row.duration_seconds;
    }

    // Two projects of one name read apart by their labels.
    std::unordered_map<std::string, int> names;
    for (const WeekStack& stack : projects)
        ++names[stack.label];
    for (std::size_t i = 0; i < projects.size(); ++i) {
        // Each duplicated name takes the reference of its project's first row, such as "Design
        // [R7]" and "Design  [no reference]"; two projects with the same name and reference still
        // read alike.
        if (names[projects[i].label] > 1) projects[i].label = week_stack_label(*first_rows[i]);
    }

    // Most total time first, then label, then project id, so the order is fully determined.
    std::sort(projects.begin(), projects.end(), [](const WeekStack& a, const WeekStack& b) {
        if (a.total != b.total) return a.total > b.total;
        if (a.label != b.label) return a.label < b.label;
        return a.project_id < b.project_id;
    });
    // Stacks after the first `top` are summed into one stack marked as other, so at most top+1
    // remain; with top 0 every project folds into it.
    if (projects.size() > top) {
        WeekStack other;
        other.label = OTHER_PROJECTS;
        other.other = true;
        for (std::size_t i = top; i < projects.size(); ++i) {
            for (std::size_t d = 0; d < 7; ++d)
                other.seconds[d] += projects[i].seconds[d];
            other.total += projects[i].total;
        }
        projects.resize(top);
        projects.push_back(std::move(other));
    }
    week.stacks = std::move(projects);
    return week;
}

// `today` is a day index from 0 to 6 within this week. Each day reads like "Monday (today) 1.50 h
// (Design 1.50 h)", and days without any stack time get no parentheses.
std::string week_description(const WeekSeries& week, std::optional<int> today) {
    std::vector<std::string> days;
    for (std::size_t d = 0; d < 7; ++d) {
        const bool is_today = today && static_cast<std::size_t>(*today) == d;
        std::string text = fmt::format("{}{} {}", weekday_name(week.monday + chr::days(d)),
                                       is_today ? " (today)" : "", hours_words(week.day_seconds[d]));
        std::vector<std::string> parts;
        for (const WeekStack& stack : week.stacks) {
            if (stack.seconds[d] != 0)
                parts.push_back(fmt::format("{} {}", stack.label, hours_words(stack.seconds[d])));
        }
        if (!parts.empty()) text += fmt::format(" ({})", joined(parts, ", "));
        days.push_back(std::move(text));
    }
    return joined(days, ", ");
}

std::string week_segment_text(const WeekSeries& week, std::size_t stack, int day) {
    // A stack index past the end or a day outside 0–6 gives an empty string; otherwise the text
    // reads like "Design, Tuesday 2024-03-05: 1.50 h".
    if (stack >= week.stacks.size() || day < 0 || day > 6) return {};
    const Day date = week.monday + chr::days(day);
    return fmt::format("{}, {} {}: {} h", week.stacks[stack].label, weekday_name(date), day_text(date),
                       hours_text(week.stacks[stack].seconds[static_cast<std::size_t>(day)]));
}

// Ids are visited in ascending order, so the result depends only on the set of ids, not on their
// order in the span. Each takes id mod slots, or the next free slot after it: with 4 slots, ids 3,
// 7 and 8 get 3, 0 and 1. Once every slot is taken, all are freed and colours repeat. Zero slots
// give 0 for every id.
std::vector<std::size_t> project_colour_slots(std::span<const std::int64_t> project_ids, std::size_t slots) {
    std::vector<std::size_t> result(project_ids.size(), 0);
    if (slots == 0) return result;
    std::vector<std::size_t> order(project_ids.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return project_ids[a] < project_ids[b]; });
    std::vector<bool> taken(slots, false);
    std::size_t used = 0;
    for (const std::size_t i : order) {
        const std::int64_t id = project_ids[i];
        // The second modulo keeps negative ids in range: -1 with 4 slots gives 3.
        std::size_t slot = static_cast<std::size_t>(
            ((id % static_cast<std::int64_t>(slots)) + static_cast<std::int64_t>(slots)) %
            static_cast<std::int64_t>(slots));
        if (used == slots) {  // every slot is in use: colours repeat
            std::fill(taken.begin(), taken.end(), false);
            used = 0;
        }
        while (taken[slot])
            slot = (slot + 1) % slots;
        taken[slot] = true;
        ++used;
        result[i] = slot;
    }
    return result;
}

// Arguments are swapped if reversed, and every count includes both ends. Weeks are counted from
// Monday to Monday, and months by calendar month, so 2024-01-31 to 2024-02-01 counts two months.
TimeBucket bucket_for(Day first, Day last) {
    if (last < first) std::swap(first, last);
    const auto days = static_cast<std::size_t>((last - first).count()) + 1;
    if (days <= MAX_TIME_COLUMNS) return TimeBucket::day;
    const auto weeks = static_cast<std::size_t>((monday_of(last) - monday_of(first)).count() / 7) + 1;
    if (weeks <= MAX_TIME_COLUMNS) return TimeBucket::week;
    const chr::year_month_day a(first);
    const chr::year_month_day b(last);
    const auto months = static_cast<std::size_t>((b.year() / b.month() - a.year() / a.month()).count()) + 1;
    if (months <= MAX_TIME_COLUMNS) return TimeBucket::month;
    return TimeBucket::year;
}

// The day itself, its Monday, the first of its month, or January 1 of its year.
Day bucket_start(Day day, TimeBucket bucket) {
    const chr::year_month_day date(day);
    switch (bucket) {
        case TimeBucket::day:
            return day;
        case TimeBucket::week:
            return monday_of(day);
        case TimeBucket::month:
            return Day(date.year() / date.month() / 1);
        default:
            return Day(date.year() / 1 / 1);
    }
}

// Without the year, day and week labels read like "Mar 4". Otherwise a month reads "2024-03", a
// year reads "2024", and a day or week gives the full date.
std::string bucket_label(Day start, TimeBucket bucket, bool without_year) {
    const std::string text = day_text(start);
    if (without_year && (bucket == TimeBucket::day || bucket == TimeBucket::week)) {
        const chr::year_month_day date(start);
        return fmt::format("{} {}", MONTHS[static_cast<unsigned>(date.month()) - 1],
                           static_cast<unsigned>(date.day()));
    }
    switch (bucket) {
        case TimeBucket::month:
            return text.substr(0, 7);
        case TimeBucket::year:
            return text.substr(0, 4);
        default:
            return text;
    }
}

// Only the exact grouping "Project" or "Category" gives bars by label; any other grouping gives
// time columns by date.
ReportSeries report_series(std::span<const ReportRow> rows, std::string_view grouping) {
    ReportSeries series;
    series.grouping = std::string(grouping);
    if (grouping == "Project" || grouping == "Category") {
        series.shape = ChartShape::bars;
        fill_bars(series, rows);
    } else {
        series.shape = ChartShape::columns;
        fill_columns(series, rows);
    }
    return series;
}

std::string report_title(const ReportSeries& series) {
    if (series.shape == ChartShape::bars)
        return series.grouping == "Project" ? "Hours by project" : "Hours by category";
    return fmt::format("Hours per {}", bucket_noun(series.bucket));
}

// The year is added only when the day or week labels left it out, as in "Week starting, 2024".
std::string report_axis_title(const ReportSeries& series) {
    if (series.shape == ChartShape::bars) return series.grouping == "Project" ? "Project" : "Category";
    const std::string year = series.year != 0 ? fmt::format(", {}", series.year) : std::string();
    switch (series.bucket) {
        case TimeBucket::day:
            return "Day" + year;
        case TimeBucket::week:
            return "Week starting" + year;
        case TimeBucket::month:
            return "Month";
        default:
            return "Year";
    }
}

// Zero bars read like "Mar 5 0 h" with no billable part, and the others like "Mar 4 1.50 h
// (billable 1.00 h)", after a title such as "Hours per day, 2024".
std::string report_description(const ReportSeries& series) {
    std::vector<std::string> parts;
    parts.reserve(series.bars.size());
    for (const ChartBar& bar : series.bars) {
        if (bar.seconds == 0) {
            parts.push_back(fmt::format("{} 0 h", bar.label));
        } else {
            parts.push_back(fmt::format("{} {} (billable {})", bar.label, hours_words(bar.seconds),
                                        hours_words(bar.billable_seconds)));
        }
    }
    const std::string year = series.year != 0 ? fmt::format(", {}", series.year) : std::string();
    return fmt::format("{}{}: {}", report_title(series), year, joined(parts, ", "));
}

}  // namespace quorvin
