// The Reports tab: filters, the report run with its table and summary, and the CSV and PDF exports.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "support/scripted_dialogs.h"
#include "support/test_store.h"
#include "support/test_support.h"
#include "ui/choice_list.h"
#include "ui/style.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::DialogCall;
using testing::read_file;
using testing::run_command;
using testing::ScopedEnv;
using testing::ScriptedDialogs;
using testing::shell_quote;
using testing::TempDir;
using testing::TestStore;
using testing::write_file;

// Text of the information box that both the CSV and the PDF export show when the current report
// has no rows; no save dialog opens first.
constexpr char NOTHING_TO_EXPORT[] = "Run a report with at least one row before exporting.";
const QString SUMMARY = "1.62 h total | 1.50 h billable | EUR 45.00 | USD 1,234.50";

// Plain copy of one report table row, so that EXPECT_EQ can compare whole tables through the
// defaulted ==.
struct Row {
    std::string key;
    std::vector<std::string> values;
    bool operator==(const Row&) const = default;
    friend void PrintTo(const Row& row, std::ostream* out) {
        *out << row.key << ':';
        for (const auto& value : row.values)
            *out << " [" << value << ']';
    }
};

// Today's date on the machine's clock in YYYY-MM-DD form; tests that depend on the real date
// compare against this call instead of a fixed string.
QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// True when the shell finds the named tool on PATH (exit status 0); tests that need python3, qpdf
// or pdftotext use it to skip instead of failing.
bool have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Each test gets a store with two projects and three entries, and an app built on that store.
// Members are built in declaration order, so home exists before local_app_data reads its path.
// They are destroyed in reverse order, so app goes first while store.db and dialogs are still
// alive.
class ReportsTab : public ::testing::Test {
protected:
    void SetUp() override {
        // Acme bills in USD at 1234.50 and has a reference; Birch bills in EUR at 90 and has an
        // empty reference.
        const std::int64_t acme = store.db.add_project(
            {.name = "Acme Ltd", .reference = "M-1", .billing_rate = "1234.50", .currency = "USD"});
        const std::int64_t birch =
            store.db.add_project({.name = "Birch", .reference = "", .billing_rate = "90", .currency = "EUR"});
        store.db.add_entry({.project_id = acme,
                            .entry_date = "2024-05-06",
                            .hours = "1",
                            .category = "Drafting",
                            .notes = "First line\nsecond line"});
        // The only non-billable entry. Its 0.125 hours appear as 0.12, and it makes any row it
        // falls into show Mixed/No.
        store.db.add_entry({.project_id = birch,
                            .entry_date = "2024-05-06",
                            .hours = "0.125",
                            .category = "Admin",
                            .notes = "",
                            .billable = false});
        // The only entry outside 6 May, on Saturday 4 May. The date filters, the Date grouping and
        // the week presets tell it apart by this.
        store.db.add_entry({.project_id = birch,
                            .entry_date = "2024-05-04",
                            .hours = "0.5",
                            .category = "Drafting",
                            .notes = ""});
        // The app is built after the entries are added. Its constructor runs the report once
        // without dialogs, as the fresh-app test shows.
        app = std::make_unique<TimeTrackerApp>(store.db, dialogs);
        // Puts the filters on May 2024 without running, so each test decides when the report runs.
        set_filters("2024-05-01", "2024-05-31", "Detailed");
    }

    // Writes the filter fields as raw text. Nothing is checked until a run reads them.
    void set_filters(const QString& from, const QString& to, const QString& group) {
        app->report_from_edit->setText(from);
        app->report_to_edit->setText(to);
        app->report_group_combo->set_text(group);
    }

    // Reads the rows back from the report tree's model, keeping the row key and every column value
    // in header order.
    std::vector<Row> table() const {
        std::vector<Row> rows;
        for (const TableRow& row : app->report_tree->model()->rows()) {
            Row copy{row.key.toStdString(), {}};
            for (const QString& value : row.values)
                copy.values.push_back(value.toStdString());
            rows.push_back(std::move(copy));
        }
        return rows;
    }

    QString summary() const { return app->report_summary->text(); }

    // Folder where the exports' save dialog starts. It lies under LOCALAPPDATA, which the fixture
    // points at the temporary home.
    fs::path exports_folder() const { return home / "Quorvin Software" / "Quorvin Time Tracker" / "Exports"; }

    TestStore store;
    TempDir home;
    // Sets LOCALAPPDATA for the test's lifetime, so no export touches the real user folder.
    ScopedEnv local_app_data{"LOCALAPPDATA", home.path().string()};
    // Records every dialog the app opens in calls. Save dialogs are answered from files in order,
    // and std::nullopt acts as a cancel.
    ScriptedDialogs dialogs;
    std::unique_ptr<TimeTrackerApp> app;
};

// Expected Detailed rows: newest date first, and within 6 May the later-added Birch entry comes
// before Acme. The two-line note is joined with a space, and the non-billable row shows EUR 0.00.
const std::vector<Row> DETAILED = {
    {"report-0", {"2024-05-06", "Birch", "", "Admin", "0.12", "Mixed/No", "EUR 0.00", ""}},
    {"report-1",
     {"2024-05-06", "Acme Ltd", "M-1", "Drafting", "1.00", "Yes", "USD 1234.50", "First line second line"}},
    {"report-2", {"2024-05-04", "Birch", "", "Drafting", "0.50", "Yes", "EUR 45.00", ""}},
};

// Uses its own empty store and dialogs, so the defaults are seen without the fixture's data or
// filter changes.
TEST_F(ReportsTab, IsLaidOutWithItsInitialValues) {
    TestStore empty;
    ScriptedDialogs quiet;
    TimeTrackerApp fresh(empty.db, quiet);
    const QDate now = QDate::currentDate();
    // From defaults to the first day of the current month, e.g. 2024-05-01 when today is
    // 2024-05-08. To defaults to today.
    EXPECT_EQ(fresh.report_from_edit->text(), QDate(now.year(), now.month(), 1).toString(Qt::ISODate));
    EXPECT_EQ(fresh.report_to_edit->text(), today());
    EXPECT_EQ(fresh.report_project_combo->text(), "All projects");
    EXPECT_EQ(fresh.report_category_combo->text(), "All categories");
    EXPECT_EQ(fresh.report_billable_combo->choices(), (QStringList{"All time", "Billable", "Non-billable"}));
    EXPECT_EQ(fresh.report_billable_combo->text(), "All time");
    // These four spellings are the only accepted groupings. The failed-run test shows that a
    // lowercase "project" is refused.
    EXPECT_EQ(fresh.report_group_combo->choices(), (QStringList{"Detailed", "Project", "Date", "Category"}));
    EXPECT_EQ(fresh.report_group_combo->text(), "Detailed");
    // The silent first run found nothing this month.
    EXPECT_EQ(fresh.report_summary->text(), "0.00 h total | 0.00 h billable | No billable amount");
    EXPECT_EQ(style_class(fresh.report_summary), "Muted.TLabel");
    EXPECT_EQ(style_class(fresh.run_report_button), "Accent.TButton");
    // The constructor's first run opens no dialog, even though it runs the report.
    EXPECT_TRUE(quiet.calls.empty());

    // Every input is named by its label or for what it chooses; the table has a name.
    for (QLabel* label : fresh.reports_page->findChildren<QLabel*>()) {
        // Only labels tied to an input are checked. Each such input must carry the label's exact
        // text as its accessible name.
        if (label->buddy() != nullptr) {
            EXPECT_EQ(label->buddy()->accessibleName(), label->text());
        }
    }
    EXPECT_EQ(fresh.report_from_edit->accessibleName(), "From");
    EXPECT_EQ(fresh.report_to_edit->accessibleName(), "To");
    for (QWidget* input :
         std::initializer_list<QWidget*>{fresh.report_project_combo, fresh.report_category_combo,
                                         fresh.report_billable_combo, fresh.report_group_combo})
        EXPECT_FALSE(input->accessibleName().isEmpty());
    EXPECT_EQ(fresh.report_tree->view()->accessibleName(), "Report");
    QStringList buttons;
    for (QPushButton* button : fresh.reports_page->findChildren<QPushButton*>())
        buttons << button->text();
    // Sorted so the check does not depend on the order in which findChildren returns the buttons.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Chart", "Export CSV", "Export PDF", "Export chart", "Run report"}));

    QStringList headings;
    QAbstractItemModel* model = fresh.report_tree->view()->model();
    for (int i = 0; i < model->columnCount(); ++i)
        headings << model->headerData(i, Qt::Horizontal).toString();
    // Eight columns. Row::values holds its entries in this same order, so values[0] is always the
    // date.
    EXPECT_EQ(headings, (QStringList{"Date", "Project", "Reference", "Category", "Hours", "Billable",
                                     "Amount", "Notes / grouping"}));
}

// The table follows the grouping; the summary always covers the whole filter.
TEST_F(ReportsTab, RunsEachGroupingWithTheSummaryOfTheFilter) {
    // Grouped rows leave the grouping's unused columns empty. Birch by project sums 0.125 + 0.5 to
    // 0.62, shows Mixed/No, and bills only the 0.50 billable hours as EUR 45.00. In the Date and
    // Category groupings a single date or category appears in two rows, one EUR and one USD.
    const struct {
        const char* name;
        std::vector<Row> rows;
    } cases[] = {
        {"Detailed", DETAILED},
        {"Project",
         {{"report-0",
           {"", "Acme Ltd", "", "", "1.00", "Yes", "USD 1234.50", "1 entries; 1.00 billable hours"}},
          {"report-1",
           {"", "Birch", "", "", "0.62", "Mixed/No", "EUR 45.00", "2 entries; 0.50 billable hours"}}}},
        {"Date",
         {{"report-0",
           {"2024-05-04", "", "", "", "0.50", "Yes", "EUR 45.00", "1 entries; 0.50 billable hours"}},
          {"report-1",
           {"2024-05-06", "", "", "", "0.12", "Mixed/No", "EUR 0.00", "1 entries; 0.00 billable hours"}},
          {"report-2",
           {"2024-05-06", "", "", "", "1.00", "Yes", "USD 1234.50", "1 entries; 1.00 billable hours"}}}},
        {"Category",
         {{"report-0",
           {"", "", "", "Admin", "0.12", "Mixed/No", "EUR 0.00", "1 entries; 0.00 billable hours"}},
          {"report-1",
           {"", "", "", "Drafting", "0.50", "Yes", "EUR 45.00", "1 entries; 0.50 billable hours"}},
          {"report-2",
           {"", "", "", "Drafting", "1.00", "Yes", "USD 1234.50", "1 entries; 1.00 billable hours"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->report_group_combo->set_text(c.name);
        // Clicking the button runs the report in its reporting mode, the same path a user takes.
        app->run_report_button->click();
        EXPECT_EQ(table(), c.rows);
        // report_data holds one item per table row, so grouped runs shrink it as well.
        EXPECT_EQ(app->report_data.size(), c.rows.size());
        // The summary is computed from the filtered entries, not from the grouped rows, so it is
        // the same for every grouping.
        EXPECT_EQ(summary(), SUMMARY);
    }
    // Successful runs through the button open no dialog.
    EXPECT_TRUE(dialogs.calls.empty());
}

// Each case sets every filter, so no value carries over from the case before it.
TEST_F(ReportsTab, FiltersNarrowTheRowsAndTheSummary) {
    const struct {
        const char* name;
        // Empty From and To strings mean no bound on that side, as the all-dates case shows with
        // all three entries.
        QString from, to, project, category, billable;
        std::vector<std::string> keys_dates;  // the date column of the rows
        // A summary lists only the currencies that have billable amounts; with none it reads No
        // billable amount.
        QString summary;
    } cases[] = {
        {"all dates",
         "",
         "",
         "All projects",
         "All categories",
         "All time",
         {"2024-05-06", "2024-05-06", "2024-05-04"},
         SUMMARY},
        {"project",
         "2024-05-01",
         "2024-05-31",
         "Birch  [no reference]",
         "All categories",
         "All time",
         {"2024-05-06", "2024-05-04"},
         "0.62 h total | 0.50 h billable | EUR 45.00"},
        {"category",
         "2024-05-01",
         "2024-05-31",
         "All projects",
         "Admin",
         "All time",
         {"2024-05-06"},
         "0.12 h total | 0.00 h billable | No billable amount"},
        {"non-billable",
         "2024-05-01",
         "2024-05-31",
         "All projects",
         "All categories",
         "Non-billable",
         {"2024-05-06"},
         "0.12 h total | 0.00 h billable | No billable amount"},
        {"billable, one day",
         "2024-05-04",
         "2024-05-04",
         "All projects",
         "All categories",
         "Billable",
         {"2024-05-04"},
         "0.50 h total | 0.50 h billable | EUR 45.00"},
        {"no match",
         "2024-06-01",
         "2024-06-30",
         "All projects",
         "All categories",
         "All time",
         {},
         "0.00 h total | 0.00 h billable | No billable amount"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_filters(c.from, c.to, "Detailed");
        // The project choice text is the name plus the reference, or "[no reference]" when the
        // reference is empty, with two spaces between them.
        app->report_project_combo->set_text(c.project);
        app->report_category_combo->set_text(c.category);
        app->report_billable_combo->set_text(c.billable);
        // run_report with no argument reports errors in a dialog, but these filters are all valid.
        app->run_report();
        std::vector<std::string> dates;
        for (const Row& row : table())
            dates.push_back(row.values[0]);
        EXPECT_EQ(dates, c.keys_dates);
        EXPECT_EQ(app->report_data.size(), c.keys_dates.size());
        // For Birch alone the summary is 0.625 h shown as 0.62, of which 0.50 h is billable,
        // giving 0.50 × 90 = EUR 45.00.
        EXPECT_EQ(summary(), c.summary);
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

// A run that fails keeps the previous report, its table and its summary; only the explicit run says so.
TEST_F(ReportsTab, FailedRunKeepsThePreviousReport) {
    // Gives a successful report that every failing case below must leave in place.
    app->run_report();
    ASSERT_EQ(table(), DETAILED);
    // The focus goes to the date the message is about (none for the grouping), its text selected.
    const struct {
        const char* name;
        QString from, to, group;
        const char* message;
        QLineEdit* focus;
    } cases[] = {
        {"no such month", "2024-13-01", "2024-05-31", "Detailed", "Enter a valid date in YYYY-MM-DD format.",
         app->report_from_edit},
        {"no such day", "2024-02-01", "2024-02-30", "Detailed", "Enter a valid date in YYYY-MM-DD format.",
         app->report_to_edit},
        {"reversed range", "2024-05-31", "2024-05-01", "Detailed",
         "The start date must not be after the end date.", app->report_from_edit},
        {"grouping", "2024-05-01", "2024-05-31", "project", "Unsupported report grouping.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.calls.clear();
        set_filters(c.from, c.to, c.group);
        // Passing true runs silently: the same bad filters open no dialog here, while the button
        // click below does.
        app->run_report(true);
        EXPECT_TRUE(dialogs.calls.empty());
        app->run_report_button->click();
        EXPECT_EQ(dialogs.calls,
                  (std::vector<DialogCall>{{app.get(), "error", "Could not run report", c.message}}));
        // A bad grouping has no line edit to focus, so the focus is checked only for the date
        // cases.
        if (c.focus != nullptr) {
            EXPECT_EQ(app->focusWidget(), c.focus);
            // The whole text of the focused field is selected, so the user can type over it at
            // once.
            EXPECT_EQ(c.focus->selectedText(), c.focus->text());
        }
        EXPECT_EQ(table(), DETAILED);
        ASSERT_EQ(app->report_data.size(), 3u);
        // Index 1 is Acme in the Detailed order, so this confirms that report_data kept its old
        // contents and order.
        EXPECT_EQ(app->report_data[1].project, "Acme Ltd");
        EXPECT_EQ(summary(), SUMMARY);
    }

    // The exports still write the report of the last successful run.
    dialogs.calls.clear();
    const fs::path csv = home / "kept.csv";
    dialogs.files.push_back(QString::fromStdString(csv.string()));
    app->export_csv_button->click();
    // The CSV column order differs from the table: Billable comes before Hours, and the currency
    // is split from the amount.
    EXPECT_NE(read_file(csv).find("Acme Ltd,M-1,Drafting,Yes,1.00,USD,1234.50"), std::string::npos);

    dialogs.calls.clear();
    // Closing the store makes the next run fail inside the store instead of during filter checks.
    // The store's message is shown and the old rows stay.
    store.db.close();
    set_filters("2024-05-01", "2024-05-31", "Detailed");
    app->run_report();
    EXPECT_EQ(
        dialogs.calls,
        (std::vector<DialogCall>{{app.get(), "error", "Could not run report", "Database is not open."}}));
    EXPECT_EQ(table(), DETAILED);
}

TEST_F(ReportsTab, EmptyReportHasNothingToExport) {
    app->run_report();
    // Rows exist first, so the test shows that an empty result clears them.
    ASSERT_EQ(app->report_tree->row_count(), 3);
    set_filters("2024-06-01", "2024-06-30", "Project");
    app->run_report();
    EXPECT_TRUE(app->report_data.empty());
    // A run that succeeds with no matches clears the table, unlike a run that fails.
    EXPECT_EQ(app->report_tree->row_count(), 0);
    EXPECT_EQ(summary(), "0.00 h total | 0.00 h billable | No billable amount");

    // Both exports stop at the empty check, before the folder is made or any save dialog opens.
    app->export_csv_button->click();
    app->export_pdf_button->click();
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{{app.get(), "information", "Export report", NOTHING_TO_EXPORT},
                                       {app.get(), "information", "Export report", NOTHING_TO_EXPORT}}));
}

TEST_F(ReportsTab, ExportsCsvOfTheCurrentReport) {
    app->run_report();
    const fs::path chosen = home / "chosen" / "may.csv";
    // The first export is answered with a cancel and the second with a path inside a folder that
    // does not exist yet.
    dialogs.files = {std::nullopt, QString::fromStdString(chosen.string())};

    app->export_report_csv();  // cancelled
    // A cancelled save writes nothing.
    EXPECT_FALSE(fs::exists(chosen));
    app->export_report_csv();

    // Both exports asked for a file, the cancelled one included. The Exports folder exists
    // afterwards, so it is made before the dialog opens.
    ASSERT_EQ(dialogs.file_options.size(), 2u);
    const FileDialogOptions& options = dialogs.file_options[0];
    EXPECT_EQ(options.initial_dir.toStdString(), exports_folder().string());
    EXPECT_TRUE(fs::is_directory(exports_folder()));
    // The suggested name carries today's date, e.g. Quorvin-Time-Report-2024-05-08.csv.
    EXPECT_EQ(options.initial_file, "Quorvin-Time-Report-" + today() + ".csv");
    EXPECT_EQ(options.default_extension, ".csv");
    ASSERT_EQ(options.file_types.size(), 1u);
    EXPECT_EQ(options.file_types[0].name, "CSV files");
    EXPECT_EQ(options.file_types[0].pattern, "*.csv");
    // The cancel shows no message; only the export that saved the file shows one with the saved
    // path.
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{
                  {app.get(), "save_file", "Export report as CSV", ""},
                  {app.get(), "save_file", "Export report as CSV", ""},
                  {app.get(), "information", "Report exported", "CSV report saved to:\n" + chosen.string()},
              }));

    // Exact bytes: a leading byte sequence, then CRLF line ends. The non-billable row is written
    // as No, not Mixed/No, and the amount is written without a thousands separator. Writing the
    // file also created the missing chosen folder.
    EXPECT_EQ(read_file(chosen),
              "\xEF\xBB\xBF"
              "Date,Project,Reference,Category,Billable,Hours,Currency,Amount,Notes\r\n"
              "2024-05-06,Birch,,Admin,No,0.12,EUR,0.00,\r\n"
              "2024-05-06,Acme Ltd,M-1,Drafting,Yes,1.00,USD,1234.50,First line second line\r\n"
              "2024-05-04,Birch,,Drafting,Yes,0.50,EUR,45.00,\r\n");
    // Python's csv module is a second check that the quoting holds up. The utf-8-sig codec skips a
    // leading byte order mark, and the header plus three rows must each parse into 9 fields.
    if (have("python3")) {
        int status = -1;
        const std::string records = run_command(
            "python3 -c 'import csv,sys; print([len(r) for r in csv.reader(open(sys.argv[1], newline=\"\", "
            "encoding=\"utf-8-sig\"))])' " +
                shell_quote(chosen.string()),
            &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(records, "[9, 9, 9, 9]\n");
    }
}

// The PDF holds the rows of the last run, and its subtitle names that run's filters, not the ones that
// were changed afterwards without running the report.
TEST_F(ReportsTab, ExportsPdfOfTheLastRunWithItsFilters) {
    // The whole test is skipped without the two tools, since the PDF is only checked through them.
    if (!have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "PDF tools are missing";
    app->run_report();
    // Changed after the run but never run, so the PDF must still describe the Detailed run.
    app->report_group_combo->set_text("Project");  // not run
    const fs::path chosen = home / "may.pdf";
    dialogs.files = {std::nullopt, QString::fromStdString(chosen.string())};

    // The first click is cancelled and the second writes the file.
    app->export_pdf_button->click();
    app->export_pdf_button->click();

    ASSERT_EQ(dialogs.file_options.size(), 2u);
    // Options from the second, saving call. Both calls get the same options.
    const FileDialogOptions& options = dialogs.file_options[1];
    EXPECT_EQ(options.initial_dir.toStdString(), exports_folder().string());
    EXPECT_EQ(options.initial_file, "Quorvin-Time-Report-" + today() + ".pdf");
    EXPECT_EQ(options.default_extension, ".pdf");
    ASSERT_EQ(options.file_types.size(), 1u);
    EXPECT_EQ(options.file_types[0].name, "PDF files");
    EXPECT_EQ(options.file_types[0].pattern, "*.pdf");
    EXPECT_EQ(dialogs.calls.back(), (DialogCall{app.get(), "information", "Report exported",
                                                "PDF report saved to:\n" + chosen.string()}));
    // Two save dialogs and one information box; the cancel added no message.
    EXPECT_EQ(dialogs.calls.size(), 3u);

    const std::string quoted = shell_quote(chosen.string());
    int status = -1;
    // qpdf --check validates the file's structure. Merged stderr puts its complaints into the
    // failure message.
    const std::string check = run_command("qpdf --check " + quoted + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    // -layout keeps each table row on one line, and - sends the text to stdout for the searches
    // below.
    const std::string text = run_command("pdftotext -layout " + quoted + " - 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
    // The grouping changed without a run must not reach the subtitle.
    EXPECT_EQ(text.find("Project view"), std::string::npos) << text;
    for (const char* expected : {"Time Report", "2024-05-01 to 2024-05-31 | Detailed view", "2024-05-04",
                                 "M-1", "Acme Ltd", "1234.50", "First line second line"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

// File-system errors reach the "Export failed" box with the system's text and the path.
TEST_F(ReportsTab, ExportFailuresNameThePath) {
    app->run_report();
    const fs::path blocker = home / "blocker";
    // A plain file stands where the CSV path needs a folder, so making blocker/sub fails with the
    // system's Not a directory.
    write_file(blocker, "a file where a folder should be");
    const fs::path folder = home / "folder.pdf";
    // A folder carries the PDF's name, so opening it for writing fails with Is a directory.
    fs::create_directory(folder);
    dialogs.files = {QString::fromStdString((blocker / "sub" / "report.csv").string()),
                     QString::fromStdString(folder.string())};

    app->export_report_csv();
    app->export_report_pdf();

    // Each export adds a save dialog and then its error, so the errors sit at indices 1 and 3.
    ASSERT_EQ(dialogs.calls.size(), 4u);
    for (const DialogCall& call : {dialogs.calls[1], dialogs.calls[3]}) {
        EXPECT_EQ(call.kind, "error");
        EXPECT_EQ(call.title, "Export failed");
    }
    EXPECT_NE(dialogs.calls[1].text.find("Not a directory"), std::string::npos) << dialogs.calls[1].text;
    EXPECT_NE(dialogs.calls[1].text.find(blocker.string()), std::string::npos) << dialogs.calls[1].text;
    EXPECT_NE(dialogs.calls[3].text.find("Is a directory"), std::string::npos) << dialogs.calls[3].text;
    EXPECT_NE(dialogs.calls[3].text.find(folder.string()), std::string::npos) << dialogs.calls[3].text;
    // The failed export left the file in the way unchanged.
    EXPECT_EQ(read_file(blocker), "a file where a folder should be");

    // An Exports folder that cannot be made: the box comes before any dialog.
    dialogs.calls.clear();
    // With a file standing where the vendor folder should be, the Exports folder cannot be made.
    // The error comes before any save dialog, since the folder is made first.
    fs::remove_all(home / "Quorvin Software");
    write_file(home / "Quorvin Software", "");
    app->export_report_csv();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, "Export failed");
    EXPECT_NE(dialogs.calls[0].text.find("Quorvin Software"), std::string::npos) << dialogs.calls[0].text;
}

// The data file and SQLite's files beside it are never written over, whatever name reaches them.
TEST_F(ReportsTab, ExportsRefuseTheDataFileAndItsCompanionFiles) {
    app->run_report();
    const fs::path data = store.db.path();
    // A link with a report-like name that points at the database. The refusal must follow links,
    // yet the message quotes the name as chosen.
    fs::create_symlink(data, home / "looks like a report.csv");
    // A dump taken before and after proves the database contents were not changed.
    const std::string before = run_command("sqlite3 " + shell_quote(data.string()) + " .dump");
    // The SQLite -wal and -shm names are refused whether or not those files exist.
    const std::vector<fs::path> targets = {data, data.string() + "-wal", data.string() + "-shm",
                                           home / "looks like a report.csv"};
    for (const fs::path& target : targets) {
        const QString name = QString::fromStdString(target.string());
        // One answer each for the CSV, PDF and chart exports.
        dialogs.files = {name, name, name};
        dialogs.calls.clear();
        app->export_report_csv();
        app->export_report_pdf();
        // The chart export goes through the same refusal as the report exports.
        app->export_chart_button->click();
        const std::string text =
            target.string() + " is the open data file or one of its companion files. Choose another name.";
        EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{
                                     {app.get(), "save_file", "Export report as CSV", ""},
                                     {app.get(), "error", "Export failed", text},
                                     {app.get(), "save_file", "Export report as PDF", ""},
                                     {app.get(), "error", "Export failed", text},
                                     {app.get(), "save_file", "Export chart", ""},
                                     {app.get(), "error", "Export failed", text},
                                 }));
    }
    EXPECT_EQ(run_command("sqlite3 " + shell_quote(data.string()) + " .dump"), before);
    // The store still reads its three entries after every refused export.
    EXPECT_EQ(store.db.query_entries().size(), 3u);
}

// The subtitle follows the runs that succeed (silent ones too) and nothing else: not filters changed
// without a run, not a run that failed. Dates read as the store read them; missing ones say so.
TEST_F(ReportsTab, SubtitleDescribesTheRunThatMadeTheRows) {
    // Dates are shown as the store parsed them: the leading space is dropped, 2024-W18 is the ISO
    // week that starts Monday 29 April, and 20240531 is read as 31 May. A missing date gives All
    // dates, Up to or From.
    const struct {
        const char* from;
        const char* to;
        const char* group;
        const char* subtitle;
    } runs[] = {
        {"2024-05-01", "2024-05-31", "Detailed", "2024-05-01 to 2024-05-31 | Detailed view"},
        {"", "", "Project", "All dates | Project view"},
        {"", "2024-05-31", "Date", "Up to 2024-05-31 | Date view"},
        {" 2024-05-01", "", "Category", "From 2024-05-01 | Category view"},
        {"2024-W18", "20240531", "Detailed", "2024-04-29 to 2024-05-31 | Detailed view"},
    };
    for (const auto& run : runs) {
        set_filters(run.from, run.to, run.group);
        app->run_report();
        EXPECT_EQ(app->_report_subtitle(), run.subtitle) << run.from << " " << run.to;
    }

    // Changed but not run, so the subtitle keeps the last run, the 2024-W18 one.
    set_filters("2024-05-01", "2024-05-31", "Project");  // not run
    EXPECT_EQ(app->_report_subtitle(), "2024-04-29 to 2024-05-31 | Detailed view");
    set_filters("2024-13-01", "2024-05-31", "Date");
    // This run goes through the error dialog and leaves the subtitle as it was.
    app->run_report();  // refused
    EXPECT_EQ(dialogs.calls.back().title, "Could not run report");
    EXPECT_EQ(app->_report_subtitle(), "2024-04-29 to 2024-05-31 | Detailed view");
    set_filters("", "", "Category");
    // A silent run that succeeds still moves the subtitle to its filters.
    app->refresh_all();  // a silent run that succeeds
    EXPECT_EQ(app->_report_subtitle(), "All dates | Category view");
}

// refresh_all runs the report silently with the filters as they stand.
// Each preset writes its range on the window's clock and runs the report at once.
TEST_F(ReportsTab, DatePresetsRunTheReportForTheirRange) {
    // Fixes the window's clock at noon on Wednesday 8 May 2024, so the presets give known ranges.
    app->clock = [] {
        return Instant(
            std::chrono::milliseconds(QDateTime(QDate(2024, 5, 8), QTime(12, 0)).toMSecsSinceEpoch()));
    };
    QStringList offered;
    for (QAction* action : app->report_presets_button->menu()->actions())
        offered << action->text();
    EXPECT_EQ(offered, (QStringList{"Today", "Yesterday", "Week", "Last week", "This month", "Last month",
                                    "This year", "All"}));
    // Triggers the menu action with the given text, as picking it from the presets menu would.
    const auto choose = [&](const char* preset) {
        for (QAction* action : app->report_presets_button->menu()->actions())
            if (action->text() == preset) action->trigger();
    };
    // Last week is Monday 29 April to Sunday 5 May. It holds only the 4 May entry, since both
    // other entries are on 6 May.
    choose("Last week");
    EXPECT_EQ(app->report_from_edit->text(), "2024-04-29");
    EXPECT_EQ(app->report_to_edit->text(), "2024-05-05");
    ASSERT_EQ(app->report_data.size(), 1u);  // the entry of Saturday 4 May
    // All empties both dates, so the run has no bounds and gives every row.
    choose("All");
    EXPECT_EQ(app->report_from_edit->text(), "");
    EXPECT_EQ(app->report_to_edit->text(), "");
    EXPECT_EQ(table(), DETAILED);
    // Week runs from Monday 6 May to the clock's date, 8 May, and takes both 6 May entries.
    choose("Week");
    EXPECT_EQ(app->report_from_edit->text(), "2024-05-06");
    EXPECT_EQ(app->report_to_edit->text(), "2024-05-08");
    EXPECT_EQ(app->report_data.size(), 2u);
    // Preset runs open no dialog.
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ReportsTab, RefreshRunsTheReportSilently) {
    app->run_report();
    const std::int64_t birch = store.db.list_projects()[1].id;
    // Added to the store behind the app's back, so the report does not change until refresh_all
    // runs it again.
    store.db.add_entry({.project_id = birch, .entry_date = "2024-05-10", .hours = "2", .category = "Court"});
    EXPECT_EQ(app->report_data.size(), 3u);
    app->refresh_all();
    EXPECT_EQ(app->report_data.size(), 4u);
    EXPECT_EQ(table()[0].values[0], "2024-05-10");
    // The new billable 2 h at 90 adds EUR 180 to the 45 already there, giving 225.00. Totals
    // become 1.625 + 2 = 3.62 h and 1.5 + 2 = 3.50 h billable.
    EXPECT_EQ(summary(), "3.62 h total | 3.50 h billable | EUR 225.00 | USD 1,234.50");

    // An unparseable From date makes the silent refresh fail. No dialog opens and the four rows
    // stay.
    app->report_from_edit->setText("someday");
    app->refresh_all();
    EXPECT_EQ(app->report_data.size(), 4u);
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace quorvin
