// Tests of report preparation: exact hours and amounts, groups split by currency, their order and notes.
#include "exports/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/errors.h"

// The case tables name only the fields that matter to each case; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quorvin {
namespace {

// Parses a decimal literal and unwraps the result; the tables below give expected hours and
// amounts this way.
Decimal dec(const char* text) {
    return Decimal::from_string(text).value();
}

// The test-side form of a time entry, defaulting to one billable hour of Acme on 2024-05-06 at
// 10000 cents an hour in USD, so each case names only what differs. rate_cents is per hour: 3600 s
// at 10000 cents is 100.00.
struct Entry {
    std::string date = "2024-05-06";
    std::string project = "Acme";
    std::string currency = "USD";
    std::int64_t seconds = 3600;
    std::int64_t rate_cents = 10000;
    bool billable = true;
    std::string category = "General";
    std::string reference;
    std::string notes;
    bool reconstructed = false;
};

// Builds the EntryRow that prepare_report takes, turning the two flags into the integers 1 and 0.
EntryRow row_of(const Entry& e) {
    EntryRow row;
    row.entry_date = e.date;
    row.project_name = e.project;
    row.currency = e.currency;
    row.duration_seconds = e.seconds;
    row.rate_cents = e.rate_cents;
    row.billable = e.billable ? 1 : 0;
    row.category = e.category;
    row.reference = e.reference;
    row.notes = e.notes;
    row.reconstructed = e.reconstructed ? 1 : 0;
    // The display doubles are deliberately off: the report must not use them.
    row.hours = 99.0;
    row.amount = 99.0;
    return row;
}

std::vector<EntryRow> rows_of(const std::vector<Entry>& entries) {
    std::vector<EntryRow> rows;
    for (const Entry& e : entries)
        rows.push_back(row_of(e));
    return rows;
}

// Worked values: 1801 s at 9000 cents an hour is 1801 × 9000 / 360000 = 45.025, which rounds
// half-up to 45.03. 450 s is exactly 0.125 hours, and 1 s is 1/3600 hours cut to 28 significant
// digits.
TEST(DetailedReportTest, CopiesEachEntryWithExactHoursAndRoundedAmount) {
    const auto rows = rows_of({
        {.date = "2024-05-06",
         .project = "Acme",
         .currency = "USD",
         .seconds = 1801,
         .rate_cents = 9000,
         .category = "Dev",
         .reference = "PO-17",
         .notes = "line one\nline two",
         .reconstructed = true},
        {.date = "2024-05-04",
         .project = "Beta",
         .currency = "EUR",
         .seconds = 450,
         .rate_cents = 12345,
         .billable = false},
        {.date = "2024-05-03", .seconds = 1, .rate_cents = 1},
    });
    // A detailed report keeps the input order: 05-06 stays ahead of 05-04 and 05-03.
    const auto report = prepare_report(rows);
    ASSERT_EQ(report.size(), 3u);

    const ReportRow& first = report[0];
    EXPECT_EQ(first.date, "2024-05-06");
    EXPECT_EQ(first.project, "Acme");
    EXPECT_EQ(first.reference, "PO-17");
    EXPECT_EQ(first.category, "Dev");
    EXPECT_TRUE(first.billable);
    EXPECT_EQ(first.hours, dec("0.5002777777777777777777777778"));
    EXPECT_EQ(first.currency, "USD");
    EXPECT_EQ(first.amount.to_string(), "45.03");  // 45.025 rounds half-up
    EXPECT_EQ(first.notes, "line one\nline two");
    EXPECT_TRUE(first.reconstructed);

    // Not billable: no amount whatever the rate, hours still exact.
    EXPECT_FALSE(report[1].billable);
    EXPECT_EQ(report[1].hours.to_string(), "0.125");
    EXPECT_EQ(report[1].amount.to_string(), "0.00");
    EXPECT_FALSE(report[1].reconstructed);

    EXPECT_EQ(report[2].date, "2024-05-03");
    // One second at 1 cent an hour is far below half a cent, so the amount rounds to 0.00.
    EXPECT_EQ(report[2].hours, dec("0.0002777777777777777777777777778"));
    EXPECT_EQ(report[2].amount.to_string(), "0.00");
}

// Each detailed amount is the entry's decimal quotient rounded half-up to cents, also at every half cent.
TEST(DetailedReportTest, AmountsAreTheRoundedDecimalQuotients) {
    std::vector<EntryRow> rows;
    // Six rates times 4000 durations give 24000 rows, many of whose quotients land exactly on a
    // half cent, such as 1801 s at 9000.
    for (const std::int64_t rate : {1, 9000, 12345, 99999, 1800, 3600}) {
        for (std::int64_t seconds = 1; seconds <= 4000; seconds += 1) {
            rows.push_back(row_of({.seconds = seconds, .rate_cents = rate}));
        }
    }
    // 86400 × 366 s is 8784 hours, which at 1,000,000,000 cents an hour is an amount of
    // 87,840,000,000.00.
    rows.push_back(row_of({.seconds = 86400 * 366, .rate_cents = 1000000000}));
    const auto report = prepare_report(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The reference is _decimal_amount itself, rounded here, so this checks that the report
        // rounds each row's quotient half-up to cents.
        const Decimal expected = _decimal_amount(rows[i]).quantize(-2, Rounding::half_up).value();
        ASSERT_EQ(report[i].amount.to_string(), expected.to_string())
            << rows[i].duration_seconds << " s at " << rows[i].rate_cents;
    }
}

// One expected grouped row; hours and amount are given as text, so exact decimals can be written.
struct GroupedRow {
    std::string date, project, category;
    bool billable;
    const char* hours;
    std::string currency;
    const char* amount;
    std::string notes;
};

// rule names the case and becomes the generated test's name; group_by is handed to prepare_report
// exactly as written.
struct GroupCase {
    const char* rule;
    const char* group_by;
    std::vector<Entry> entries;
    std::vector<GroupedRow> expected;
};

class GroupedReportTest : public ::testing::TestWithParam<GroupCase> {};

// Groups come out sorted by label and then by currency, in code point order. Empty labels or
// currencies come first and upper case precedes lower case, so Admin and admin stay two groups.
// Every grouped row has an empty reference and reconstructed false, even where its entries carried
// them, as in rounded_once.
TEST_P(GroupedReportTest, GroupsSplitByCurrencyInCodePointOrder) {
    const GroupCase& c = GetParam();
    // In billable_seconds_half_even, the 1818 billable seconds are 0.505 hours, written half-even
    // as 0.50, and the 1827 seconds in all are 0.5075 hours. In seconds_beyond_64_bits, 2 × 7.2e18
    // s is 1.44e19, past the int64 maximum of about 9.22e18.
    const auto report = prepare_report(rows_of(c.entries), c.group_by);
    ASSERT_EQ(report.size(), c.expected.size()) << c.rule;
    for (std::size_t i = 0; i < report.size(); ++i) {
        SCOPED_TRACE(std::string(c.rule) + " row " + std::to_string(i));
        const ReportRow& got = report[i];
        const GroupedRow& want = c.expected[i];
        EXPECT_EQ(got.date, want.date);
        EXPECT_EQ(got.project, want.project);
        EXPECT_EQ(got.reference, "");
        EXPECT_EQ(got.category, want.category);
        EXPECT_EQ(got.billable, want.billable);
        EXPECT_EQ(got.hours, dec(want.hours));
        EXPECT_EQ(got.currency, want.currency);
        EXPECT_EQ(got.amount.to_string(), want.amount);
        EXPECT_EQ(got.notes, want.notes);
        EXPECT_FALSE(got.reconstructed);
    }
}

// A group is billable only when all its entries are. Its hours add every entry, but its amount
// adds only the billable ones: mixed_billable's 7201 s give 2.000277… hours, and its single
// billable 45.025 rounds to 45.03. Notes give the count with no singular form and the billable
// hours rounded half-even to two places, so 0.125 shows as 0.12 while the amount is 12.50. In
// same_name_two_currencies, USD is 100.00 plus 1800 s at 5000 cents (25.00), making 125.00.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupedReportTest,
    ::testing::Values(
        // The group's amount is its exact sum rounded once: 45.025 + 45.025 = 90.05 (detailed: 45.03 twice).
        GroupCase{"rounded_once",
                  "Project",
                  {{.seconds = 1801, .rate_cents = 9000, .reference = "R1"},
                   {.seconds = 1801, .rate_cents = 9000, .reference = "R2", .reconstructed = true}},
                  {{"", "Acme", "", true, "1.000555555555555555555555556", "USD", "90.05",
                    "2 entries; 1.00 billable hours"}}},
        GroupCase{"one_entry_plural_half_even",
                  "Project",
                  {{.seconds = 450, .rate_cents = 10000}},
                  {{"", "Acme", "", true, "0.125", "USD", "12.50", "1 entries; 0.12 billable hours"}}},
        GroupCase{"mixed_billable",
                  "Category",
                  {{.seconds = 5400, .rate_cents = 2500, .billable = false, .category = "Dev"},
                   {.seconds = 1801, .rate_cents = 9000, .category = "Dev"}},
                  {{"", "", "Dev", false, "2.000277777777777777777777778", "USD", "45.03",
                    "2 entries; 0.50 billable hours"}}},
        GroupCase{"case_sensitive_upper_first",
                  "Category",
                  {{.seconds = 3600, .category = "admin"}, {.seconds = 7200, .category = "Admin"}},
                  {{"", "", "Admin", true, "2", "USD", "200.00", "1 entries; 2.00 billable hours"},
                   {"", "", "admin", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"}}},
        GroupCase{"upper_case_before_lower_case",
                  "Category",
                  {{.category = "alpha"}, {.category = "Zeta"}},
                  {{"", "", "Zeta", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"},
                   {"", "", "alpha", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"}}},
        GroupCase{"dates_oldest_first",
                  "Date",
                  {{.date = "2024-05-06"}, {.date = "2024-05-04", .seconds = 1800}},
                  {{"2024-05-04", "", "", true, "0.5", "USD", "50.00", "1 entries; 0.50 billable hours"},
                   {"2024-05-06", "", "", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"}}},
        GroupCase{"same_name_two_currencies",
                  "Project",
                  {{.currency = "USD", .seconds = 3600},
                   {.currency = "EUR", .seconds = 1800},
                   {.currency = "USD", .seconds = 1800, .rate_cents = 5000, .reference = "other project"}},
                  {{"", "Acme", "", true, "0.5", "EUR", "50.00", "1 entries; 0.50 billable hours"},
                   {"", "Acme", "", true, "1.5", "USD", "125.00", "2 entries; 1.50 billable hours"}}},
        // Code point order, not UTF-16 order: U+FF5A comes before U+1D49C; a prefix comes first.
        GroupCase{"code_point_order",
                  "Project",
                  {{.project = "\U0001D49C"},
                   {.project = "\uFF5A"},
                   {.project = "Acme Ltd"},
                   {.project = "\u00c9clair"},
                   {.project = "Acme"}},
                  {{"", "Acme", "", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"},
                   {"", "Acme Ltd", "", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"},
                   {"", "\u00c9clair", "", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"},
                   {"", "\uFF5A", "", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"},
                   {"", "\U0001D49C", "", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"}}},
        GroupCase{"empty_label_and_currency_first",
                  "Category",
                  {{.currency = "USD", .category = "B"},
                   {.currency = "", .category = "B"},
                   {.currency = "USD", .category = ""}},
                  {{"", "", "", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"},
                   {"", "", "B", true, "1", "", "100.00", "1 entries; 1.00 billable hours"},
                   {"", "", "B", true, "1", "USD", "100.00", "1 entries; 1.00 billable hours"}}},
        // Two entries of 2e15 hours each: their seconds add up beyond 64 bits, as the totals' do.
        GroupCase{"seconds_beyond_64_bits",
                  "Project",
                  {{.seconds = 7'200'000'000'000'000'000, .rate_cents = 100},
                   {.seconds = 7'200'000'000'000'000'000, .rate_cents = 100}},
                  {{"", "Acme", "", true, "4000000000000000", "USD", "4000000000000000.00",
                    "2 entries; 4000000000000000.00 billable hours"}}},
        GroupCase{
            "billable_seconds_half_even",
            "Date",
            {{.seconds = 1818, .rate_cents = 0}, {.seconds = 9, .billable = false}},
            {{"2024-05-06", "", "", false, "0.5075", "USD", "0.00", "2 entries; 0.50 billable hours"}}}),
    [](const auto& info) { return std::string(info.param.rule); });

// Entry rows that come in batches give the same report as all of them at once, whatever the batch size;
// the groups own their texts, so the batches may be gone by the end.
TEST(ReportBuilderTest, BatchesGiveTheReportOfAllRowsAtOnce) {
    std::vector<Entry> entries;
    // The long project name and category are too long to be stored inside a std::string object in
    // common libraries. A group that only referred into a batch would then read text freed with
    // that batch.
    const char* projects[] = {"Acme", "Birch", "a much longer project name than fits inline"};
    const char* currencies[] = {"USD", "EUR"};
    for (int i = 0; i < 40; ++i) {
        // Dates cycle over seven days, projects over three and currencies over two, so each group
        // mixes rows from many batches. Every fourth entry is non-billable.
        entries.push_back({.date = "2024-05-" + std::to_string(10 + i % 7),
                           .project = projects[i % 3],
                           .currency = currencies[i % 2],
                           .seconds = 60 + 97 * i,
                           .rate_cents = 1000 + i,
                           .billable = i % 4 != 0,
                           .category = i % 5 == 0 ? "a category of more than fifteen bytes" : "Build",
                           .notes = "note " + std::to_string(i)});
    }
    const std::vector<EntryRow> all = rows_of(entries);
    for (const char* group_by : {"Detailed", "Project", "Date", "Category"}) {
        const std::vector<ReportRow> expected = prepare_report(all, group_by);
        // With batches of 3, the 40 rows leave a last batch of one row, where std::min stops the
        // slice at the end.
        for (const std::size_t batch : {std::size_t{1}, std::size_t{3}, std::size_t{40}}) {
            SCOPED_TRACE(std::string(group_by) + " in batches of " + std::to_string(batch));
            ReportBuilder builder(group_by);
            std::vector<ReportRow> report;
            // take collects every row the builder hands over, whether from add or from finish, in
            // the order handed.
            const auto take = [&](ReportRow&& row) { report.push_back(std::move(row)); };
            for (std::size_t first = 0; first < all.size(); first += batch) {
                // Each batch is a fresh copy, destroyed at the end of its iteration and so well
                // before finish runs.
                std::vector<EntryRow> copy(
                    all.begin() + static_cast<std::ptrdiff_t>(first),
                    all.begin() + static_cast<std::ptrdiff_t>(std::min(first + batch, all.size())));
                builder.add(copy, take);
            }
            builder.finish(take);
            ASSERT_EQ(report.size(), expected.size());
            for (std::size_t i = 0; i < report.size(); ++i) {
                EXPECT_EQ(report[i].date, expected[i].date);
                EXPECT_EQ(report[i].project, expected[i].project);
                EXPECT_EQ(report[i].reference, expected[i].reference);
                EXPECT_EQ(report[i].category, expected[i].category);
                EXPECT_EQ(report[i].billable, expected[i].billable);
                EXPECT_EQ(report[i].hours.to_string(), expected[i].hours.to_string());
                EXPECT_EQ(report[i].currency, expected[i].currency);
                EXPECT_EQ(report[i].amount.to_string(), expected[i].amount.to_string());
                EXPECT_EQ(report[i].notes, expected[i].notes);
                EXPECT_EQ(report[i].reconstructed, expected[i].reconstructed);
                EXPECT_TRUE(report[i].seconds == expected[i].seconds);
                EXPECT_TRUE(report[i].billable_seconds == expected[i].billable_seconds);
            }
        }
    }
    // The builder refuses a grouping name at construction, with the same exact, case-sensitive
    // names as prepare_report.
    EXPECT_THROW(ReportBuilder("project"), std::invalid_argument);
}

// The whole seconds behind each row's hours, and the billable ones among them, for the charts.
TEST(PrepareReportTest, RowsCarryTheirSecondsAndBillableSeconds) {
    // Worked by_date: 2024-05-04 has 450 s, all billable. 2024-05-06 has 1801 + 5400 = 7201 s, of
    // which only 1801 are billable. The older date comes first.
    const auto rows = rows_of({{.date = "2024-05-06", .seconds = 1801, .category = "Dev"},
                               {.date = "2024-05-06", .seconds = 5400, .billable = false, .category = "Dev"},
                               {.date = "2024-05-04", .seconds = 450, .category = "Admin"}});
    const auto detailed = prepare_report(rows);
    ASSERT_EQ(detailed.size(), 3u);
    EXPECT_EQ(detailed[0].seconds, 1801);
    EXPECT_EQ(detailed[0].billable_seconds, 1801);
    EXPECT_EQ(detailed[1].seconds, 5400);
    EXPECT_EQ(detailed[1].billable_seconds, 0);

    const auto by_date = prepare_report(rows, "Date");
    ASSERT_EQ(by_date.size(), 2u);
    EXPECT_EQ(by_date[0].seconds, 450);  // 2024-05-04
    EXPECT_EQ(by_date[0].billable_seconds, 450);
    EXPECT_EQ(by_date[1].seconds, 7201);
    EXPECT_EQ(by_date[1].billable_seconds, 1801);
    // A group's hours equal its whole seconds divided by 3600 exactly, with no separate rounding
    // of their own.
    for (const ReportRow& row : by_date)
        EXPECT_EQ(Decimal(row.seconds) / Decimal(3600), row.hours);
}

TEST(PrepareReportTest, NoRowsGiveAnEmptyReportForEveryGrouping) {
    for (const char* group_by : {"Detailed", "Project", "Date", "Category"}) {
        EXPECT_TRUE(prepare_report({}, group_by).empty()) << group_by;
    }
}

TEST(PrepareReportTest, UnsupportedGroupingIsAnInvalidArgumentButNoValidationError) {
    const auto rows = rows_of({{}});
    // Names must match exactly, so lower case, upper case, a trailing space, the empty string and
    // an unknown grouping are all refused. Each is tried with and without rows, so the refusal
    // does not depend on there being data.
    for (const std::string group_by : {"project", "", "Detailed ", "DATE", "Week"}) {
        for (const bool with_rows : {false, true}) {
            try {
                prepare_report(with_rows ? std::span<const EntryRow>(rows) : std::span<const EntryRow>(),
                               group_by);
                ADD_FAILURE() << "accepted '" << group_by << "'";
            } catch (const ValidationError&) {
                ADD_FAILURE() << "must not be a ValidationError";
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "Unsupported report grouping.");
            }
        }
    }
}

// _decimal_amount gives zero for a non-billable row whatever that row carries. With both duration
// and rate it gives seconds × rate / 360000, for example 1801 × 9000 / 360000 = 45.025. Otherwise
// it uses the carried double amount, and zero when that amount is not finite.
TEST(DecimalAmountTest, UsesDurationAndRateOrFallsBackToTheCarriedAmount) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* rule;
        AmountSource row;
        const char* expected;
    } cases[] = {
        {"not_billable", {.billable = false, .duration_seconds = 3600, .rate_cents = 100, .amount = 5}, "0"},
        {"seconds_times_rate", {.billable = true, .duration_seconds = 1801, .rate_cents = 9000}, "45.025"},
        {"quotient_to_28_digits",
         {.billable = true, .duration_seconds = 1, .rate_cents = 1},
         "0.000002777777777777777777777777778"},
        {"no_rate_uses_amount", {.billable = true, .duration_seconds = 60, .amount = 12.345}, "12.345"},
        {"no_duration_uses_amount", {.billable = true, .rate_cents = 100, .amount = 0.1}, "0.1"},
        {"nothing_to_use", {.billable = true}, "0"},
        {"non_finite_amount", {.billable = true, .amount = nan}, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_decimal_amount(c.row), dec(c.expected)) << c.rule;
    }
    // The shortest text of the double is what counts, not its binary value.
    EXPECT_EQ(_decimal_amount(AmountSource{.billable = true, .amount = 12.345}).to_string(), "12.345");

    // The same function accepts an EntryRow. Its billable field is an integer, and setting it to 0
    // turns the 45.025 into zero.
    EntryRow entry = row_of({.seconds = 1801, .rate_cents = 9000});
    EXPECT_EQ(_decimal_amount(entry), dec("45.025"));
    entry.billable = 0;
    EXPECT_TRUE(_decimal_amount(entry).is_zero());
}

}  // namespace
}  // namespace quorvin
