// Report rows and their preparation from entry rows: detailed, or grouped by project, date or category.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/decimal.h"
#include "database/rows.h"
#include "database/time_tracker_db.h"

namespace quorvin {

// One row of a report as shown on the Reports tab and written into the CSV and PDF files.
// Its texts share the entry rows' storage (see SharedText).
struct ReportRow {
    SharedText date;
    SharedText project;
    SharedText reference;
    SharedText category;
    bool billable = false;
    Decimal hours;  // exact: seconds / 3600
    SharedText currency;
    Decimal amount;  // rounded half-up to exactly two places
    SharedText notes;
    bool reconstructed = false;
    // Written into no file: the whole seconds behind `hours` and, of them, the billable ones (all or
    // none of a detailed row's), so that a chart can add up a report without decimal arithmetic. In
    // 128 bits, as the groups add them: two durations near the largest stored overflow 64 bits.
    int128_t seconds = 0;
    int128_t billable_seconds = 0;
};

// What the amount of an entry depends on. Rows of query_entries always carry the duration and the rate;
// rows from elsewhere (a bare amount in the project's currency) may lack them, and then the amount they
// carry is used.
struct AmountSource {
    bool billable = false;
    std::optional<std::int64_t> duration_seconds;
    std::optional<std::int64_t> rate_cents;
    std::optional<double> amount;
};

// The exact amount: 0 when not billable; otherwise duration_seconds * rate_cents / 360000 when both are
// there; otherwise the carried amount read from its shortest text (a non-finite amount counts as 0), or 0.
Decimal _decimal_amount(const AmountSource& row);
// An entry row always has both fields, so this is the duration-times-rate form.
Decimal _decimal_amount(const EntryRow& row);

// prepare_report for entry rows that come in batches, in query order (see TimeTrackerDB::read_entries),
// so that the entry rows can be let go while the report rows are made: a detailed row is made as its
// entry comes; groups are added up as their entries come and made, in order, at the end. The report
// rows go to `take` and are the same, in the same order, as prepare_report gives for all the rows.
class ReportBuilder {
public:
    using Take = std::function<void(ReportRow&&)>;

    // Throws std::invalid_argument "Unsupported report grouping." for any other grouping.
    explicit ReportBuilder(std::string_view group_by = "Detailed");
    ~ReportBuilder();
    ReportBuilder(const ReportBuilder&) = delete;
    ReportBuilder& operator=(const ReportBuilder&) = delete;

    void add(std::span<const EntryRow> rows, const Take& take);
    void finish(const Take& take);

private:
    struct Groups;
    std::unique_ptr<Groups> groups_;  // none for the detailed grouping, whose rows are taken as they come
};

// The report of the entries `filter` selects, read from the store in batches (read_entries) that are let
// go once their report rows and sums are made: the report rows go to `take`, as ReportBuilder gives them,
// and the filter's totals (as TimeTrackerDB::totals gives them) come back. Only a batch of entry rows is
// held at a time, so that a caller that writes the rows as they come never holds the report either.
// Throws std::invalid_argument for an unsupported grouping before anything is read, and the store's errors.
TotalsRecord read_report(TimeTrackerDB& store, const EntryFilter& filter, std::string_view group_by,
                         const ReportBuilder::Take& take);

// read_report for a caller that keeps the whole report: its rows are appended to `rows`.
TotalsRecord read_report(TimeTrackerDB& store, const EntryFilter& filter, std::string_view group_by,
                         std::vector<ReportRow>& rows);

// Turns entry rows (in query order) into report rows. group_by is "Detailed", "Project", "Date" or
// "Category", compared exactly; any other text throws std::invalid_argument "Unsupported report grouping."
// before any row is read. Grouped rows are split by currency and ordered by label, then currency, by
// code point.
std::vector<ReportRow> prepare_report(std::span<const EntryRow> rows, std::string_view group_by = "Detailed");

// The amounts text: "{code} {amount}" per currency in code order, two decimals with a comma between
// thousands, joined by " | "; "No billable amount" when there is none.
std::string amounts_text(const std::map<std::string, Decimal>& amounts);

// The summary of a report's totals: "{hours} h total | {billable hours} h billable | {amounts}", the hours
// with two decimals rounded half-to-even, the amounts as amounts_text gives them.
std::string report_summary_text(const TotalsRecord& totals);

// The subtitle of a report's PDF, naming its dates and grouping: "2024-05-01 to 2024-05-31 | Detailed view",
// or "From {from}", "Up to {to}" or "All dates" before the bar when a bound is missing (empty). The dates
// are those the report was run for, as YYYY-MM-DD.
std::string report_subtitle(std::string_view from, std::string_view to, std::string_view group);

}  // namespace quorvin
