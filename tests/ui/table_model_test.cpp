// The tables' models: entry and report rows shown as texts formed on demand, keys, and sorting on values.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTableView>

#include "ui/entry_table_model.h"
#include "ui/report_table_model.h"
#include "ui/table_view.h"

namespace quorvin {
namespace {

// Builds an entry whose reference and category are fixed. Hours are derived from seconds, so 1818
// s gives 0.505 hours, which the model shows as 0.51. The billable and reconstructed flags are
// passed as integers.
EntryRow entry(std::int64_t id, const char* date, const char* project, std::int64_t seconds,
               const char* notes = "", std::int64_t billable = 1, std::int64_t reconstructed = 0) {
    EntryRow row;
    row.id = id;
    row.entry_date = date;
    row.project_name = project;
    row.reference = "R-1";
    row.category = "Build";
    row.duration_seconds = seconds;
    row.hours = static_cast<double>(seconds) / 3600.0;
    row.notes = notes;
    row.billable = billable;
    row.reconstructed = reconstructed;
    return row;
}

// Each column is a key, a heading and a width, and the key picks the row field the column shows.
// Tests index columns by this order: 1 is project, 4 is hours and 7 is notes.
std::vector<TableColumn> entry_columns() {
    return {{"date", "Date", 90},
            {"project", "Project", 220},
            {"reference", "Reference", 145},
            {"category", "Category", 130},
            {"hours", "Hours", 70},
            {"billable", "Billable", 70},
            {"reconstructed", "Source", 105},
            {"notes", "Notes", 350}};
}

// Reads the keys in the order the model currently shows its rows, so the list reflects any sort
// applied.
QStringList keys(const TableModel& model) {
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys << model.key(row);
    return keys;
}

// Reads one column's texts top to bottom through data() with its default role, which is the
// display role.
QStringList column(const TableModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, column)).toString();
    return texts;
}

TEST(EntryTableModel, FormsEachColumnsTextFromTheRow) {
    EntryTableModel model(entry_columns());
    // The first row has a two-line note and both flags set; the second has empty notes and both
    // flags clear. Together they cover Yes/No and Reconstructed versus Measured/manual.
    model.set_rows({entry(7, "2024-05-06", "Acme", 1818, "first\nsecond", 1, 1),
                    entry(12, "2024-05-05", "Birch", 3600, "", 0, 0)});
    ASSERT_EQ(model.rowCount(), 2);
    const std::vector<TableRow> rows = model.rows();
    EXPECT_EQ(rows[0].key, "7");
    // The line break in the notes shows as a space, and 1818/3600 hours is rounded to two
    // decimals.
    EXPECT_EQ(rows[0].values.join(" / "),
              "2024-05-06 / Acme / R-1 / Build / 0.51 / Yes / Reconstructed / first second");
    EXPECT_EQ(rows[1].key, "12");
    EXPECT_EQ(rows[1].values.join(" / "),
              "2024-05-05 / Birch / R-1 / Build / 1.00 / No / Measured/manual / ");
    // Only the display role has a value; other roles fall back to the view's defaults.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
    // The heading text comes from the column spec given at construction.
    EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "Hours");
}

TEST(EntryTableModel, ColumnsAreChosenByKeyInAnyOrder) {
    // The Overview's recent table shows fewer columns, in its own order.
    EntryTableModel model({{"notes", "Notes", 360}, {"hours", "Hours", 80}, {"date", "Date", 90}});
    model.set_rows({entry(3, "2024-05-06", "Acme", 900, "a\nb")});
    // Values follow the given column order, whatever the row's field order: notes, then hours (900
    // s = 0.25), then date.
    EXPECT_EQ(model.rows()[0].values, (QStringList{"a b", "0.25", "2024-05-06"}));
}

TEST(EntryTableModel, ReplacingTheRowsIsOneResetAndGivesBackTheOldRows) {
    EntryTableModel model(entry_columns());
    model.set_rows({entry(1, "2024-05-06", "Acme", 60)});
    // The spy starts after the first set_rows, so only the replacement's reset is counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    std::vector<EntryRow> more;
    for (int i = 0; i < 1000; ++i)
        more.push_back(entry(100 + i, "2024-05-01", "Birch", 60));
    // Even a thousand new rows arrive in a single modelReset, and the call hands back the rows it
    // replaced.
    const std::vector<EntryRow> old = model.set_rows(std::move(more));
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].id, 1);
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.entry_rows().size(), 1000u);
}

TEST(EntryTableModel, FindsRowsByTheirKeyAsWritten) {
    EntryTableModel model(entry_columns());
    model.set_rows({entry(7, "2024-05-06", "Acme", 60), entry(12, "2024-05-05", "Birch", 60)});
    EXPECT_EQ(model.row_of("12"), 1);
    EXPECT_EQ(model.row_of("7"), 0);
    // A key matches only as exactly written. A leading zero, sign, space, decimal part or the
    // report's key form all miss.
    for (const char* other : {"8", "012", "+7", " 7", "", "report-0", "7.0"})
        EXPECT_EQ(model.row_of(other), std::nullopt) << other;
}

// Sorting compares values, not texts: 10 hours after 9, dates as dates, texts without regard to case.
TEST(EntryTableModel, SortsOnTheRowsValuesStablyAndKeepsTheSortForNewRows) {
    EntryTableModel model(entry_columns());
    // The hours are 10, 9, 1 and 9, so rows 2 and 4 tie, which tests stability. The project names
    // differ only by case in places.
    model.set_rows({entry(1, "2024-05-06", "beta", 36000), entry(2, "2024-05-04", "Alpha", 32400),
                    entry(3, "2024-05-05", "alpha", 3600), entry(4, "2024-05-06", "Gamma", 32400)});
    model.sort(4, Qt::AscendingOrder);
    EXPECT_EQ(column(model, 4), (QStringList{"1.00", "9.00", "9.00", "10.00"}));
    EXPECT_EQ(keys(model), (QStringList{"3", "2", "4", "1"}));  // 2 before 4: their own order
    // Descending still keeps 2 before 4, so ties are not reversed. The result is not simply the
    // ascending list turned round.
    model.sort(4, Qt::DescendingOrder);
    EXPECT_EQ(keys(model), (QStringList{"1", "2", "4", "3"}));
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(column(model, 1), (QStringList{"alpha", "Alpha", "beta", "Gamma"}));
    // row_of follows the sort: key 3 ("alpha") now stands first.
    EXPECT_EQ(model.row_of("3"), 0);
    EXPECT_EQ(model.sort_column(), 1);

    // New rows are sorted on the kept column 1, so Eta comes before zeta although given after it.
    model.set_rows({entry(5, "2024-05-01", "zeta", 60), entry(6, "2024-05-02", "Eta", 60)});
    EXPECT_EQ(keys(model), (QStringList{"6", "5"}));
    // Column -1 drops the sort, and the rows return to the order given.
    model.sort(-1);
    EXPECT_EQ(keys(model), (QStringList{"5", "6"}));
}

TEST(EntryTableModel, TheSelectionFollowsItsRowWhenSorted) {
    TableView table(entry_columns());
    auto* model = new EntryTableModel(entry_columns());
    table.set_model(model);
    EXPECT_EQ(table.model(), model);
    model->set_rows({entry(1, "2024-05-06", "Birch", 60), entry(2, "2024-05-05", "Acme", 60)});
    ASSERT_TRUE(table.select_key("1"));
    // With the default order Acme sorts first, which moves key 1 (Birch) to row 1. The view's
    // selection follows it by key.
    model->sort(1);
    EXPECT_EQ(table.selected_key(), "1");
    EXPECT_EQ(table.view()->selectionModel()->selectedRows().at(0).row(), 1);
    ASSERT_TRUE(table.select_key("2"));
    EXPECT_EQ(table.view()->selectionModel()->selectedRows().at(0).row(), 0);
    // The view's own text-row setter throws once a non-text model is set.
    EXPECT_THROW(table.set_rows({}), std::logic_error);  // text rows need the text model
}

ReportRow report_row(const char* project, const char* hours, const char* currency, const char* amount,
                     bool billable = true, const char* notes = "") {
    ReportRow row;
    row.date = "2024-05-06";
    row.project = project;
    row.reference = "M-1";
    row.category = "Build";
    row.billable = billable;
    // Hours and amount go through Decimal::from_string and are dereferenced, so every string
    // passed here must parse.
    row.hours = *Decimal::from_string(hours);
    row.currency = currency;
    row.amount = *Decimal::from_string(amount);
    row.notes = notes;
    return row;
}

std::vector<TableColumn> report_columns() {
    return {{"date", "Date", 90},
            {"project", "Project", 220},
            {"reference", "Reference", 140},
            {"category", "Category", 140},
            {"hours", "Hours", 75},
            {"billable", "Billable", 70},
            {"amount", "Amount", 110},
            {"notes", "Notes / grouping", 330}};
}

TEST(ReportTableModel, ShowsTheWindowsReportAsItStands) {
    std::vector<ReportRow> report{report_row("Acme", "0.125", "USD", "1234.50", true, "a\nb"),
                                  report_row("Birch", "0.375", "EUR", "0.00", false)};
    ReportTableModel model(report_columns());
    EXPECT_EQ(model.rowCount(), 0);  // no report yet
    // The model shows the vector it is pointed at. Before any report is given it has no rows.
    model.change_report(&report);
    const std::vector<TableRow> rows = model.rows();
    ASSERT_EQ(rows.size(), 2u);
    // Keys are "report-" plus the report index. 0.125 shows as 0.12 and 0.375 as 0.38, and a false
    // billable flag reads "Mixed/No".
    EXPECT_EQ(rows[0].key, "report-0");
    EXPECT_EQ(rows[0].values.join(" / "), "2024-05-06 / Acme / M-1 / Build / 0.12 / Yes / USD 1234.50 / a b");
    EXPECT_EQ(rows[1].values.join(" / "), "2024-05-06 / Birch / M-1 / Build / 0.38 / Mixed/No / EUR 0.00 / ");
    EXPECT_EQ(model.row_of("report-1"), 1);
    // An index past the end, a leading zero, a double dash, a bare number and a missing index all
    // miss.
    for (const char* other : {"report-2", "report-01", "report--1", "1", "report-"})
        EXPECT_EQ(model.row_of(other), std::nullopt) << other;

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The change passed along runs as part of the update, so the single reset already shows the
    // shortened report.
    model.change_report(&report, [&] { report.pop_back(); });
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(ReportTableModel, SortsHoursAndAmountsAsNumbersAndKeepsTheKeysOfTheReport) {
    std::vector<ReportRow> report{report_row("A", "10", "USD", "9.50"), report_row("B", "9", "USD", "10.00"),
                                  report_row("C", "9.5", "EUR", "100.00")};
    ReportTableModel model(report_columns());
    model.change_report(&report);
    // Hours 10, 9 and 9.5 sort as numbers, not as texts: 9, then 9.5, then 10.
    model.sort(4);
    EXPECT_EQ(keys(model), (QStringList{"report-1", "report-2", "report-0"}));
    // EUR comes before USD, and within USD 9.50 comes before 10.00 by value.
    model.sort(6);  // by currency, then by amount
    EXPECT_EQ(column(model, 6), (QStringList{"EUR 100.00", "USD 9.50", "USD 10.00"}));
    EXPECT_EQ(model.row_of("report-2"), 0);
}

// Names and notes sort as the user's language has them: accents and case only between otherwise equal
// texts, figures by their value; both ways round, and the same in the report.
TEST(TableModels, SortTextColumnsInTheUsersLanguage) {
    // Accent and case only break ties between otherwise equal names, and figures sort by value:
    // "Item 2" comes before "Item 10".
    const std::vector<const char*> names = {"Item 10", "émile", "Eli", "Item 2", "Ezra", "Emile", "eli"};
    const QStringList ascending{"eli", "Eli", "Emile", "émile", "Ezra", "Item 2", "Item 10"};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());

    EntryTableModel entries(entry_columns());
    std::vector<EntryRow> rows;
    for (std::size_t i = 0; i < names.size(); ++i)
        rows.push_back(entry(static_cast<std::int64_t>(i) + 1, "2024-05-06", names[i], 60, names[i]));
    entries.set_rows(rows);
    // Each entry's notes repeat its project name, so both text columns must give the same order.
    for (const int by : {1, 7}) {  // project, notes
        entries.sort(by, Qt::AscendingOrder);
        EXPECT_EQ(column(entries, by), ascending);
        entries.sort(by, Qt::DescendingOrder);
        EXPECT_EQ(column(entries, by), descending);
    }

    // Only project and currency are set on these report rows; every other field keeps its default.
    std::vector<ReportRow> report;
    for (const char* name : names) {
        ReportRow row;
        row.project = name;
        row.currency = "USD";
        report.push_back(row);
    }
    ReportTableModel model(report_columns());
    model.change_report(&report);
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(column(model, 1), ascending);
}

}  // namespace
}  // namespace quorvin
