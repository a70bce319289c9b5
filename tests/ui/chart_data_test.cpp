// The charts' figures: the week by day and project, colour slots, time buckets and report series.
#include "ui/chart_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvin {
namespace {

using std::chrono::days;

// Unwraps the result of `parse_day` directly, so every date literal passed to this helper must be
// a valid calendar day.
Day day(const char* text) {
    return parse_day(text).value();
}

// One entry written compactly for a test table. `billable` defaults to true and `reference` to an
// empty text, so most rows give only project, name, date and seconds.
struct Entry {
    std::int64_t project_id;
    const char* name;
    const char* date;
    std::int64_t seconds;
    bool billable = true;
    const char* reference = "";
};

// Copies each `Entry` into an `EntryRow`, storing `billable` as the integer 1 or 0. Other
// `EntryRow` fields keep their defaults.
std::vector<EntryRow> rows_of(const std::vector<Entry>& entries) {
    std::vector<EntryRow> rows;
    for (const Entry& e : entries) {
        EntryRow row;
        row.project_id = e.project_id;
        row.project_name = e.name;
        row.reference = e.reference;
        row.entry_date = e.date;
        row.duration_seconds = e.seconds;
        row.billable = e.billable ? 1 : 0;
        rows.push_back(row);
    }
    return rows;
}

// Checks the round trip of a leap day, then the rejected forms: an impossible day, an unpadded
// month, a wrong separator, empty text, trailing characters and month 13. `monday_of` takes a
// Sunday back six days, leaves a Monday as it is, and takes Wednesday 2025-01-01 back into the
// previous year.
TEST(ChartDays, ParseWriteAndName) {
    EXPECT_EQ(day_text(day("2024-02-29")), "2024-02-29");
    for (const char* bad : {"2024-02-30", "2024-2-01", "2024/02/01", "", "20240201xx", "2024-13-01"})
        EXPECT_FALSE(parse_day(bad)) << bad;
    EXPECT_EQ(weekday_name(day("2024-05-06")), "Monday");
    EXPECT_EQ(weekday_name(day("2024-05-12")), "Sunday");
    EXPECT_EQ(monday_of(day("2024-05-12")), day("2024-05-06"));
    EXPECT_EQ(monday_of(day("2024-05-06")), day("2024-05-06"));
    EXPECT_EQ(monday_of(day("2025-01-01")), day("2024-12-30"));
}

// `hours_text` divides seconds by 3600 and rounds to two places with ties to even: 9000 s is 2.5 h
// and 1818 s is 0.505 h, which becomes 0.50. `hours_words` writes exactly zero as "0 h", but a
// nonzero value keeps two places even when it rounds to 0.00.
TEST(ChartDays, HoursAreExactAndHalfEven) {
    EXPECT_EQ(hours_text(9000), "2.50");
    EXPECT_EQ(hours_text(18), "0.00");  // 0.005 rounds to even
    EXPECT_EQ(hours_text(54), "0.02");  // 0.015 rounds to even
    EXPECT_EQ(hours_text(1818), "0.50");
    EXPECT_EQ(hours_words(0), "0 h");
    EXPECT_EQ(hours_words(18), "0.00 h");
    EXPECT_EQ(hours_words(360000), "100.00 h");
}

// Seven projects in one week: the five with the most hours stand alone, the other two make "Other";
// rows outside the week count nowhere.
TEST(WeekSeries, TopProjectsAndOtherPerDay) {
    // Week totals are Acme 9000, Birch 7200, Cobalt 4000, Delta 3000, Echo 2000, Gamma 1800 and
    // Foxtrot 900 seconds. The five largest stand alone and Gamma and Foxtrot fold into Other. The
    // rows on 05-05 and 05-13 fall just outside the Monday-to-Sunday range.
    const auto rows = rows_of({
        {7, "Gamma", "2024-05-12", 1800},         // Sunday
        {1, "Acme", "2024-05-08", 3600},          // Wednesday
        {1, "Acme", "2024-05-06", 5400},          // Monday
        {2, "Birch", "2024-05-06", 7200, false},  // non-billable counts as time as well
        {3, "Cobalt", "2024-05-07", 4000},
        {4, "Delta", "2024-05-07", 3000},
        {5, "Echo", "2024-05-09", 2000},
        {6, "Foxtrot", "2024-05-10", 900},
        {1, "Acme", "2024-05-13", 99999},  // next Monday
        {1, "Acme", "2024-05-05", 99999},  // last Sunday
    });
    // The second argument is the week's Monday. The stacks come ordered by total seconds, largest
    // first, with the Other stack last.
    const WeekSeries week = week_series(rows, day("2024-05-06"));
    ASSERT_EQ(week.stacks.size(), 6u);
    const std::vector<std::string> labels = {"Acme", "Birch", "Cobalt", "Delta", "Echo", "Other"};
    for (std::size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(week.stacks[i].label, labels[i]);
    // `seconds` is indexed by the day's offset from Monday: index 0 is Monday (5400) and index 2
    // is Wednesday (3600).
    EXPECT_EQ(week.stacks[0].total, 9000);
    EXPECT_EQ(week.stacks[0].seconds[0], 5400);
    EXPECT_EQ(week.stacks[0].seconds[2], 3600);
    EXPECT_EQ(week.stacks[0].project_id, 1);
    const WeekStack& other = week.stacks[5];
    EXPECT_TRUE(other.other);
    // The folded stack is marked by the `other` flag and carries project id 0 rather than any real
    // project.
    EXPECT_EQ(other.project_id, 0);
    EXPECT_EQ(other.total, 2700);  // Gamma and Foxtrot
    EXPECT_EQ(other.seconds[4], 900);
    EXPECT_EQ(other.seconds[6], 1800);
    // Each `day_seconds` entry sums every stack for that day: Monday is 5400 + 7200 = 12600 and
    // Tuesday is 4000 + 3000 = 7000. Saturday has no rows and stays 0.
    const std::array<int128_t, 7> days_total = {12600, 7000, 3600, 2000, 900, 0, 1800};
    EXPECT_EQ(week.day_seconds, days_total);
    EXPECT_FALSE(week.empty());

    // The second argument marks day index 1 as "(today)". Each day lists only its nonzero stacks,
    // in stack order, while an empty day reads "0 h" with no parentheses. Tuesday's 7000 s is
    // 1.944 h, shown as 1.94, and Delta's 3000 s is 0.833 h, shown as 0.83.
    EXPECT_EQ(
        week_description(week, 1),
        "Monday 3.50 h (Acme 1.50 h, Birch 2.00 h), Tuesday (today) 1.94 h (Cobalt 1.11 h, Delta 0.83 h), "
        "Wednesday 1.00 h (Acme 1.00 h), Thursday 0.56 h (Echo 0.56 h), Friday 0.25 h (Other 0.25 h), "
        "Saturday 0 h, Sunday 0.50 h (Other 0.50 h)");
    // Arguments are the stack index and the day index. The text combines the label, weekday, ISO
    // date and hours.
    EXPECT_EQ(week_segment_text(week, 1, 0), "Birch, Monday 2024-05-06: 2.00 h");
    EXPECT_EQ(week_segment_text(week, 5, 6), "Other, Sunday 2024-05-12: 0.50 h");
    // Stack index 9 is past the six stacks, so the result is an empty string rather than a
    // failure.
    EXPECT_EQ(week_segment_text(week, 9, 0), "");
}

TEST(WeekSeries, EmptyWeekAndExactlyFiveProjects) {
    // With no rows there are no stacks and `empty()` is true. The description still names all
    // seven days at "0 h" and, called without a today index, marks none of them.
    const WeekSeries empty = week_series({}, day("2024-05-06"));
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty.stacks.empty());
    EXPECT_EQ(week_description(empty),
              "Monday 0 h, Tuesday 0 h, Wednesday 0 h, Thursday 0 h, Friday 0 h, "
              "Saturday 0 h, Sunday 0 h");

    // Five projects with 60, 120, … 300 seconds on Monday: exactly the number that stands alone,
    // so nothing folds.
    std::vector<Entry> five;
    for (std::int64_t id = 1; id <= 5; ++id)
        five.push_back({id, "P", "2024-05-06", 60 * id, true, "R"});
    const WeekSeries week = week_series(rows_of(five), day("2024-05-06"));
    ASSERT_EQ(week.stacks.size(), 5u);  // no "Other" for nothing
    for (const WeekStack& stack : week.stacks)
        EXPECT_FALSE(stack.other);
}

// Two projects of one name stay apart: each by its own label.
TEST(WeekSeries, ProjectsOfOneNameAreTold) {
    // Both projects are named Acme, so each label gets two spaces and its reference in brackets,
    // and an empty reference reads "[no reference]". Birch's name is unique and stays bare. Stacks
    // follow totals of 3600, 1800 and 900.
    const auto rows = rows_of({{1, "Acme", "2024-05-06", 3600, true, "M-1"},
                               {2, "Acme", "2024-05-06", 1800, true, ""},
                               {3, "Birch", "2024-05-06", 900}});
    const WeekSeries week = week_series(rows, day("2024-05-06"));
    ASSERT_EQ(week.stacks.size(), 3u);
    EXPECT_EQ(week.stacks[0].label, "Acme  [M-1]");
    EXPECT_EQ(week.stacks[1].label, "Acme  [no reference]");
    EXPECT_EQ(week.stacks[2].label, "Birch");
}

// A project keeps the slot of its id wherever it is drawn; a clash in one chart goes to the next free
// slot, lower ids first; past the number of slots they repeat.
TEST(ColourSlots, StableByIdAndApartInOneChart) {
    // Cases use six slots, and each id prefers slot id mod 6. In the clash case 1, 7 and 13 all
    // prefer slot 1: id 1 keeps it, 7 takes 2 and 13 takes 3. In the wrap case 11 and 17 prefer
    // slot 5, which 5 holds, so they go on to 0 and then 1. Once all six slots are taken, id 7
    // repeats slot 1. Results come in the order of the input ids.
    const struct {
        const char* rule;
        std::vector<std::int64_t> ids;
        std::vector<std::size_t> slots;
    } cases[] = {
        {"own slots", {1, 2, 3}, {1, 2, 3}},
        {"order of drawing does not matter", {3, 1}, {3, 1}},
        {"clash: the higher id moves on", {13, 7, 1}, {3, 2, 1}},
        {"wraps around the end", {5, 11, 17}, {5, 0, 1}},
        {"more projects than slots", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 0, 1}},
        {"none", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(project_colour_slots(c.ids, 6), c.slots) << c.rule;
}

// The boundaries show the limit is 45 columns. From 05-01 to 06-14 is 45 days counted inclusively,
// while one more day needs weeks. Monday 2024-01-01 through Sunday 11-10 is exactly 45 weeks, and
// the next day opens a 46th, so months are used.
TEST(TimeBuckets, FinestBucketWithinTheColumnLimit) {
    const struct {
        const char* first;
        const char* last;
        TimeBucket bucket;
    } cases[] = {
        {"2024-05-06", "2024-05-06", TimeBucket::day},
        {"2024-05-01", "2024-06-14", TimeBucket::day},   // 45 days
        {"2024-05-01", "2024-06-15", TimeBucket::week},  // 46 days
        {"2024-01-01", "2024-11-10", TimeBucket::week},  // 45 weeks, Monday to Sunday
        {"2024-01-01", "2024-11-11", TimeBucket::month},
        {"2021-01-31", "2024-09-01", TimeBucket::month},  // 45 months
        {"2021-01-31", "2024-10-01", TimeBucket::year},
        {"2015-01-01", "2024-12-31", TimeBucket::year},  // a decade
    };
    for (const auto& c : cases)
        EXPECT_EQ(bucket_for(day(c.first), day(c.last)), c.bucket) << c.first << " to " << c.last;

    // `bucket_start` rounds down: a week to its Monday (Thursday the 9th to the 6th), a month to
    // its 1st, a year to January 1. In `bucket_label` the true flag turns a day into the short
    // "May 6" form, while a month stays "2024-05" either way.
    EXPECT_EQ(bucket_start(day("2024-05-09"), TimeBucket::week), day("2024-05-06"));
    EXPECT_EQ(bucket_start(day("2024-05-09"), TimeBucket::month), day("2024-05-01"));
    EXPECT_EQ(bucket_start(day("2024-05-09"), TimeBucket::year), day("2024-01-01"));
    EXPECT_EQ(bucket_label(day("2024-05-06"), TimeBucket::week), "2024-05-06");
    EXPECT_EQ(bucket_label(day("2024-05-06"), TimeBucket::day, true), "May 6");
    EXPECT_EQ(bucket_label(day("2024-05-01"), TimeBucket::month, true), "2024-05");
    EXPECT_EQ(bucket_label(day("2024-01-01"), TimeBucket::year), "2024");
}

// Two durations near the largest stored add up beyond 64 bits, in the week as in a report's column.
TEST(ChartSeries, HugeDurationsAddUpExactly) {
    // Each value fits below the int64 maximum of about 9.22e18, but the sum, 1.44e19, does not.
    // Sums must therefore be wider than 64 bits: 7.2e18 s is 2e15 h, so the two rows give 4e15 h.
    constexpr std::int64_t HUGE_SECONDS = 7'200'000'000'000'000'000;  // 2e15 hours
    const auto rows =
        rows_of({{1, "Acme", "2024-05-06", HUGE_SECONDS}, {1, "Acme", "2024-05-06", HUGE_SECONDS}});
    const WeekSeries week = week_series(rows, day("2024-05-06"));
    ASSERT_EQ(week.stacks.size(), 1u);
    EXPECT_EQ(week_segment_text(week, 0, 0), "Acme, Monday 2024-05-06: 4000000000000000.00 h");

    // Only `date`, `seconds` and `billable_seconds` are set. Both copies share one date and so
    // land in a single column.
    ReportRow row;
    row.date = "2024-05-06";
    row.seconds = HUGE_SECONDS;
    row.billable_seconds = HUGE_SECONDS;
    const std::vector<ReportRow> report = {row, row};
    EXPECT_EQ(report_description(report_series(report, "Date")),
              "Hours per day, 2024: May 6 4000000000000000.00 h (billable 4000000000000000.00 h)");
}

// Builds a report row for the tests, in USD unless another currency is given.
ReportRow report_row(const char* date, const char* project, const char* category, std::int64_t seconds,
                     std::int64_t billable_seconds, const char* currency = "USD") {
    ReportRow row;
    row.date = date;
    row.project = project;
    row.category = category;
    row.currency = currency;
    row.seconds = seconds;
    row.billable_seconds = billable_seconds;
    return row;
}

// Labels add up across currencies; the most hours come first.
TEST(ReportSeries, BarsByLabelAcrossCurrencies) {
    // Acme's EUR and USD rows merge into one bar of 5400 s, 3600 of them billable, because
    // currency does not split a label. Birch has 9000 s and comes first.
    const std::vector<ReportRow> rows = {report_row("", "Acme", "", 3600, 3600, "EUR"),
                                         report_row("", "Acme", "", 1800, 0, "USD"),
                                         report_row("", "Birch", "", 9000, 5400, "USD")};
    const ReportSeries series = report_series(rows, "Project");
    EXPECT_EQ(series.shape, ChartShape::bars);
    ASSERT_EQ(series.bars.size(), 2u);
    EXPECT_EQ(series.bars[0].label, "Birch");
    EXPECT_EQ(series.bars[1].label, "Acme");
    EXPECT_EQ(series.bars[1].seconds, 5400);
    EXPECT_EQ(series.bars[1].billable_seconds, 3600);
    EXPECT_EQ(report_title(series), "Hours by project");
    EXPECT_EQ(report_axis_title(series), "Project");
    EXPECT_EQ(report_description(series),
              "Hours by project: Birch 2.50 h (billable 1.50 h), Acme 1.50 h (billable 1.00 h)");
}

// Past twelve labels, the smallest are added up in the last bar.
TEST(ReportSeries, ManyLabelsFoldIntoOther) {
    // Fifteen categories hold 1 to 15 hours. The eleven largest keep their own bars, and the
    // twelfth bar, "Other", sums the four smallest: 1 + 2 + 3 + 4 hours.
    std::vector<ReportRow> rows;
    std::vector<std::string> names;
    for (int i = 0; i < 15; ++i)
        names.push_back("Category " + std::to_string(100 + i));
    for (int i = 0; i < 15; ++i)
        rows.push_back(report_row("", "", names[static_cast<std::size_t>(i)].c_str(), 3600 * (i + 1), 0));
    const ReportSeries series = report_series(rows, "Category");
    ASSERT_EQ(series.bars.size(), MAX_LABEL_BARS);
    EXPECT_EQ(series.bars[0].label, "Category 114");
    EXPECT_EQ(series.bars[10].label, "Category 104");
    EXPECT_EQ(series.folded, 4u);
    EXPECT_EQ(series.bars[11].label, "Other (4 categories)");
    EXPECT_EQ(series.bars[11].seconds, 3600 * (1 + 2 + 3 + 4));
}

// Dates become columns, every day of the range with its own, and the year said once.
TEST(ReportSeries, DaysWithTheEmptyDaysBetween) {
    // Detailed rows come newest first, the same day may hold rows of several currencies.
    const std::vector<ReportRow> detailed = {report_row("2024-05-06", "Acme", "Dev", 3600, 3600),
                                             report_row("2024-05-06", "Birch", "Dev", 450, 0, "EUR"),
                                             report_row("2024-05-04", "Acme", "Dev", 1800, 1800)};
    // Although the rows arrive newest first, the columns run oldest first. May 5 has no rows and
    // still gets a zero column. May 6 adds 3600 + 450 = 4050 s across two currencies, which is
    // 1.125 h and is shown as 1.12 under ties to even. The whole range lies in 2024, so `year` is
    // set and the labels drop it.
    const ReportSeries series = report_series(detailed, "Detailed");
    EXPECT_EQ(series.shape, ChartShape::columns);
    EXPECT_EQ(series.bucket, TimeBucket::day);
    EXPECT_EQ(series.year, 2024);
    ASSERT_EQ(series.bars.size(), 3u);
    EXPECT_EQ(series.bars[0].label, "May 4");
    EXPECT_EQ(series.bars[1].label, "May 5");
    EXPECT_EQ(series.bars[1].seconds, 0);
    EXPECT_EQ(series.bars[2].seconds, 4050);
    EXPECT_EQ(series.bars[2].billable_seconds, 3600);
    EXPECT_EQ(report_title(series), "Hours per day");
    EXPECT_EQ(report_axis_title(series), "Day, 2024");
    EXPECT_EQ(report_description(series),
              "Hours per day, 2024: May 4 0.50 h (billable 0.50 h), May 5 0 h, "
              "May 6 1.12 h (billable 1.00 h)");

    // Grouped by date (oldest first, one row per currency) the columns are the same.
    const std::vector<ReportRow> by_date = {report_row("2024-05-04", "", "", 1800, 1800),
                                            report_row("2024-05-06", "", "", 450, 0, "EUR"),
                                            report_row("2024-05-06", "", "", 3600, 3600)};
    // Rows already grouped per date and currency, in the opposite order, must give the same labels
    // and sums.
    const ReportSeries grouped = report_series(by_date, "Date");
    ASSERT_EQ(grouped.bars.size(), series.bars.size());
    for (std::size_t i = 0; i < grouped.bars.size(); ++i) {
        EXPECT_EQ(grouped.bars[i].label, series.bars[i].label);
        EXPECT_EQ(grouped.bars[i].seconds, series.bars[i].seconds);
        EXPECT_EQ(grouped.bars[i].billable_seconds, series.bars[i].billable_seconds);
    }
}

// A decade of days becomes ten years; a range across New Year keeps its years in the labels.
TEST(ReportSeries, LongRangesAddUpInLargerBuckets) {
    // One 600-second row, 300 of them billable, every third day from 2024-12-31 back to
    // 2015-01-01. This spans ten calendar years, which is more than 45 months, so year buckets are
    // used. The sum of all bars must equal the total put in.
    std::vector<ReportRow> rows;
    std::int64_t total = 0;
    for (Day d = day("2024-12-31"); d >= day("2015-01-01"); d -= days(3)) {
        const std::string text = day_text(d);
        rows.push_back(report_row(text.c_str(), "Acme", "Dev", 600, 300));
        total += 600;
    }
    const ReportSeries decade = report_series(rows, "Detailed");
    EXPECT_EQ(decade.bucket, TimeBucket::year);
    ASSERT_EQ(decade.bars.size(), 10u);
    EXPECT_EQ(decade.bars.front().label, "2015");
    EXPECT_EQ(decade.bars.back().label, "2024");
    std::int64_t sum = 0;
    for (const ChartBar& bar : decade.bars) {
        sum += bar.seconds;
        EXPECT_EQ(bar.billable_seconds * 2, bar.seconds) << bar.label;
    }
    EXPECT_EQ(sum, total);
    EXPECT_EQ(report_title(decade), "Hours per year");
    EXPECT_EQ(report_axis_title(decade), "Year");

    // From Monday 2024-12-02 to 2025-02-28 is 89 days, too many for days, so weeks are used. Weeks
    // starting 12-02 through 02-24 are 84 days apart, giving 13 columns. The range crosses New
    // Year, so `year` is 0 and labels keep full dates.
    const std::vector<ReportRow> winter = {report_row("2024-12-02", "", "", 3600, 0),
                                           report_row("2025-02-28", "", "", 3600, 0)};
    const ReportSeries weeks = report_series(winter, "Date");
    EXPECT_EQ(weeks.bucket, TimeBucket::week);
    EXPECT_EQ(weeks.year, 0);
    EXPECT_EQ(weeks.bars.front().label, "2024-12-02");
    EXPECT_EQ(weeks.bars.back().label, "2025-02-24");
    EXPECT_EQ(weeks.bars.size(), 13u);
    EXPECT_EQ(report_axis_title(weeks), "Week starting");

    // From 2022-01-15 to 2024-12-31 is 36 months, which is too many weeks but within the limit for
    // months. The empty months between the two rows still get columns, hence 36 bars.
    const std::vector<ReportRow> years = {report_row("2022-01-15", "", "", 3600, 0),
                                          report_row("2024-12-31", "", "", 7200, 0)};
    const ReportSeries months = report_series(years, "Date");
    EXPECT_EQ(months.bucket, TimeBucket::month);
    ASSERT_EQ(months.bars.size(), 36u);
    EXPECT_EQ(months.bars.front().label, "2022-01");
    EXPECT_EQ(months.bars.front().seconds, 3600);
    EXPECT_EQ(months.bars.back().label, "2024-12");
    EXPECT_EQ(months.bars.back().seconds, 7200);
}

// Every grouping yields an empty series when there are no rows.
TEST(ReportSeries, NoRowsNoBars) {
    for (const char* grouping : {"Detailed", "Project", "Date", "Category"})
        EXPECT_TRUE(report_series({}, grouping).empty()) << grouping;
}

}  // namespace
}  // namespace quorvin
