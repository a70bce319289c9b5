// The Reports tab's chart: shown in the table's place, following the last run only, each grouping
// drawn, and saved as PNG and SVG through the save dialog and read back.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTest>
#include <QValueAxis>

#include "support/scripted_dialogs.h"
#include "support/test_store.h"
#include "support/test_support.h"
#include "ui/choice_list.h"
#include "ui/report_chart.h"
#include "ui/style.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::DialogCall;
using testing::read_file;
using testing::ScopedEnv;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::TestStore;
using testing::write_file;

// Today's date as yyyy-MM-dd, the same stamp the suggested export file name is expected to carry.
QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// Each test starts from a fresh store, a temporary LOCALAPPDATA and an app that has already run
// one successful report. The scripted dialogs record every call in dialogs.calls and answer save
// dialogs from dialogs.files, one entry per call.
class ReportChartTest : public ::testing::Test {
protected:
    // The seed data gives known sums. May 6 holds Acme 2 h billable plus Birch 1.5 h non-billable,
    // so 3.50 h with 2.00 h billable. May 4 holds Birch 0.5 h billable. By project, Acme and Birch
    // each have 2.00 h. By category, Drafting has 2.5 h billable and Admin 1.5 h non-billable.
    void SetUp() override {
        const std::int64_t acme = store.db.add_project(
            {.name = "Acme Ltd", .reference = "M-1", .billing_rate = "150", .currency = "USD"});
        const std::int64_t birch =
            store.db.add_project({.name = "Birch", .reference = "", .billing_rate = "90", .currency = "EUR"});
        add(acme, "2024-05-06", "2", "Drafting", true);
        add(birch, "2024-05-06", "1.5", "Admin", false);
        add(birch, "2024-05-04", "0.5", "Drafting", true);
        app = std::make_unique<TimeTrackerApp>(store.db, dialogs);
        run("2024-05-01", "2024-05-31", "Detailed");
    }

    // Hours are given as text, as the entry record takes them.
    void add(std::int64_t project, const char* date, const char* hours, const char* category, bool billable) {
        store.db.add_entry({.project_id = project,
                            .entry_date = date,
                            .hours = hours,
                            .category = category,
                            .billable = billable});
    }

    // Sets all three filters before running, because the chart reads only what a run produced and
    // never the fields as they stand.
    void run(const QString& from, const QString& to, const QString& group) {
        app->report_from_edit->setText(from);
        app->report_to_edit->setText(to);
        app->report_group_combo->set_text(group);
        app->run_report();
    }

    // Waits for the window to be exposed so that later isVisible checks mean something. The toggle
    // is clicked only when unchecked, so calling this twice never flips back to the table. The
    // ASSERT here ends only this helper on failure, not the calling test.
    void show_chart() {
        app->notebook->setCurrentWidget(app->reports_page);
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
        if (!app->chart_button->isChecked()) app->chart_button->click();
    }

    // Takes the chart's first series as a bar series, or null when nothing has been drawn yet, as
    // with a chart that has stayed hidden. The tests expect at most one series.
    QAbstractBarSeries* drawn() const {
        const auto all = app->report_chart->chart()->series();
        return all.isEmpty() ? nullptr : qobject_cast<QAbstractBarSeries*>(all.first());
    }

    // Returns the first axis of the asked type, such as QBarCategoryAxis for the labels or
    // QValueAxis for the hours, or null if there is none.
    template <typename Axis>
    Axis* axis() const {
        for (QAbstractAxis* axis : app->report_chart->chart()->axes()) {
            if (auto* found = qobject_cast<Axis*>(axis)) return found;
        }
        return nullptr;
    }

    // The values of the drawn billable or non-billable part, in drawing order.
    QList<qreal> part(int set) const {
        // Set 0 is the billable part and set 1 the non-billable part, going by their labels. Needs
        // drawn() to be non-null, and the index is not checked.
        const QBarSet* drawn_set = drawn()->barSets()[set];
        QList<qreal> values;
        for (int i = 0; i < drawn_set->count(); ++i)
            values << drawn_set->at(i);
        return values;
    }

    TestStore store;
    TempDir home;
    // Points LOCALAPPDATA at the temporary home, which is why the export folder is expected under
    // home.
    ScopedEnv local_app_data{"LOCALAPPDATA", home.path().string()};
    ScriptedDialogs dialogs;
    // Declared last, so it is destroyed before the dialogs, the environment and the store it uses.
    std::unique_ptr<TimeTrackerApp> app;
};

// "Chart" puts the chart where the table was, and back; its card carries the title and "Export chart".
TEST_F(ReportChartTest, TheToggleShowsTheChartInTheTablesPlace) {
    EXPECT_EQ(app->chart_button->text(), "Chart");
    EXPECT_TRUE(app->chart_button->isCheckable());
    EXPECT_FALSE(app->chart_button->isChecked());
    // Before the toggle, the stack shows the report table.
    EXPECT_EQ(app->report_views->currentWidget(), app->report_tree);
    show_chart();
    EXPECT_EQ(app->report_views->currentWidget(), app->report_chart);
    EXPECT_TRUE(app->report_chart->isVisible());
    EXPECT_FALSE(app->report_tree->isVisible());
    EXPECT_TRUE(app->report_chart->chart_shown());
    EXPECT_EQ(app->report_chart->title(), "Hours per day");
    EXPECT_EQ(app->export_chart_button, app->report_chart->export_button());
    EXPECT_TRUE(app->export_chart_button->isVisible());
    EXPECT_EQ(app->report_chart->view()->accessibleName(), "Report chart");
    // With animation off, the drawn state is final as soon as a run ends.
    EXPECT_EQ(app->report_chart->chart()->animationOptions(), QChart::NoAnimation);

    app->chart_button->click();
    EXPECT_EQ(app->report_views->currentWidget(), app->report_tree);
    EXPECT_TRUE(app->report_tree->isVisible());
}

// Each grouping as drawn: labels in drawing order, billable and non-billable parts, words for it all.
TEST_F(ReportChartTest, EachGroupingIsDrawnFromTheReportRows) {
    show_chart();
    // Detailed and Date draw the same per-day chart. The days run from the first row to the last,
    // May 4 to 6, and not over the whole May 1–31 filter. May 5 has no entries, so it appears as 0
    // h. Project and Category draw horizontal bars, and labels() lists them with the most hours
    // first: Drafting 2.5 before Admin 1.5.
    const struct {
        const char* group;
        bool horizontal;
        QStringList labels;
        QString description;
    } cases[] = {
        {"Detailed",
         false,
         {"May 4", "May 5", "May 6"},
         "Hours per day, 2024: May 4 0.50 h (billable 0.50 h), May 5 0 h, May 6 3.50 h (billable 2.00 h)"},
        {"Date",
         false,
         {"May 4", "May 5", "May 6"},
         "Hours per day, 2024: May 4 0.50 h (billable 0.50 h), May 5 0 h, May 6 3.50 h (billable 2.00 h)"},
        {"Project",
         true,
         {"Acme Ltd", "Birch"},
         "Hours by project: Acme Ltd 2.00 h (billable 2.00 h), Birch 2.00 h (billable 0.50 h)"},
        {"Category",
         true,
         {"Drafting", "Admin"},
         "Hours by category: Drafting 2.50 h (billable 2.50 h), Admin 1.50 h (billable 0 h)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // Each run redraws the chart that is already shown.
        run("2024-05-01", "2024-05-31", c.group);
        EXPECT_EQ(app->report_chart->labels(), c.labels);
        EXPECT_EQ(app->report_chart->view()->accessibleDescription(), c.description);
        QAbstractBarSeries* series = drawn();
        ASSERT_NE(series, nullptr);
        EXPECT_EQ(qobject_cast<QHorizontalStackedBarSeries*>(series) != nullptr, c.horizontal);
        // Exactly two sets: billable at index 0 and non-billable at index 1.
        ASSERT_EQ(series->count(), 2);
        EXPECT_EQ(series->barSets()[0]->label(), "Billable");
        EXPECT_EQ(series->barSets()[0]->color(), QColor(TEAL));
        EXPECT_EQ(series->barSets()[1]->label(), "Non-billable");
        EXPECT_EQ(series->barSets()[1]->color(), QColor(CHART_NEUTRAL));
    }
    // Horizontal bars are drawn bottom up: the bar with the most hours stands at the top.
    QAbstractBarSeries* series = drawn();
    // The loop ends on Category, whose drawn order is Admin then Drafting, the reverse of
    // labels(). So index 1 is Drafting with 2.5 billable, and index 0 is Admin with 1.5
    // non-billable.
    EXPECT_DOUBLE_EQ(series->barSets()[0]->at(1), 2.5);  // Drafting, billable
    EXPECT_DOUBLE_EQ(series->barSets()[1]->at(0), 1.5);  // Admin, non-billable
}

// The chart shows the last run that succeeded, never the filters as they stand.
TEST_F(ReportChartTest, FollowsTheLastRunOnly) {
    show_chart();
    run("2024-05-01", "2024-05-31", "Project");
    const QString drawn_description = app->report_chart->view()->accessibleDescription();
    // Editing the filters without running must leave the drawn grouping as it was.
    app->report_group_combo->set_text("Category");  // not run
    app->report_to_edit->setText("2024-05-05");
    EXPECT_EQ(app->report_chart->series().grouping, "Project");

    // Month 13 makes the run fail. Exactly one dialog is recorded, and the chart keeps the Project
    // run's labels and description.
    app->report_from_edit->setText("2024-13-01");  // a failed run keeps it
    app->run_report();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(app->report_chart->view()->accessibleDescription(), drawn_description);
    EXPECT_EQ(app->report_chart->labels(), (QStringList{"Acme Ltd", "Birch"}));

    // A run that finds nothing leaves a short text in the chart's place.
    run("2023-01-01", "2023-01-31", "Date");
    EXPECT_FALSE(app->report_chart->chart_shown());
    EXPECT_TRUE(app->report_chart->empty_label()->isVisible());
    EXPECT_EQ(app->report_chart->empty_label()->text(), "The last report has no rows to chart.");
}

// Hidden, a run only adds up its rows; the chart is drawn once it is shown.
TEST_F(ReportChartTest, AHiddenChartIsDrawnWhenShown) {
    // The window is shown, but neither the Reports page nor the chart toggle is selected, so the
    // chart stays hidden. The run still fills series() with two bars and sets the description.
    app->show();
    run("2024-05-01", "2024-05-31", "Project");
    EXPECT_EQ(drawn(), nullptr);
    EXPECT_EQ(app->report_chart->series().bars.size(), 2u);
    EXPECT_FALSE(app->report_chart->view()->accessibleDescription().isEmpty());
    show_chart();
    ASSERT_NE(drawn(), nullptr);
    EXPECT_EQ(app->report_chart->labels(), (QStringList{"Acme Ltd", "Birch"}));
}

// A later run of the same shape changes the drawn series in place: its labels, both parts and the hours
// axis follow the new report, with more bars or fewer than before; another shape is drawn anew.
TEST_F(ReportChartTest, ALaterRunRedrawsTheBarsOfItsOwnReport) {
    show_chart();
    // Starts from a vertical chart, which is what horizontal_before = false below stands for.
    run("2024-05-01", "2024-05-31", "Date");
    // Guarded pointers: a series or axis deleted and made anew reads as null, even where the allocator
    // hands the new one the old address.
    QPointer<QAbstractBarSeries> series = drawn();
    QPointer<QBarCategoryAxis> labels = axis<QBarCategoryAxis>();
    ASSERT_NE(series, nullptr);
    const struct {
        const char* from;
        const char* to;
        const char* group;
        QStringList drawn_labels;  // bars bottom up, columns left to right
        QList<qreal> billable;
        QList<qreal> non_billable;
    } cases[] = {
        {"2024-05-06", "2024-05-06", "Detailed", {"May 6"}, {2.0}, {1.5}},
        {"2024-05-04", "2024-05-06", "Date", {"May 4", "May 5", "May 6"}, {0.5, 0, 2.0}, {0, 0, 1.5}},
        {"2024-05-01", "2024-05-31", "Project", {"Birch", "Acme Ltd"}, {0.5, 2.0}, {1.5, 0}},
        {"2024-05-01", "2024-05-31", "Category", {"Admin", "Drafting"}, {0, 2.5}, {1.5, 0}},
        {"2024-05-04", "2024-05-04", "Project", {"Birch"}, {0.5}, {0}},
        {"2024-05-01", "2024-05-31", "Detailed", {"May 4", "May 5", "May 6"}, {0.5, 0, 2.0}, {0, 0, 1.5}},
    };
    bool horizontal_before = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.from + ".." + c.to);
        run(c.from, c.to, c.group);
        const bool horizontal = QString(c.group) == "Project" || QString(c.group) == "Category";
        ASSERT_NE(drawn(), nullptr);
        EXPECT_EQ(qobject_cast<QHorizontalStackedBarSeries*>(drawn()) != nullptr, horizontal);
        // Only a run of the same shape must reuse the old series and category axis. After a change
        // of shape, the guards are reset just below so the next case compares against the new
        // objects.
        if (horizontal == horizontal_before) {
            EXPECT_TRUE(series && series.data() == drawn()) << "series not changed in place";
            EXPECT_TRUE(labels && labels.data() == axis<QBarCategoryAxis>()) << "axis not changed in place";
        }
        series = drawn();
        labels = axis<QBarCategoryAxis>();
        horizontal_before = horizontal;
        // One series and two axes mean no leftovers from earlier runs survive.
        EXPECT_EQ(app->report_chart->chart()->series().size(), 1);
        EXPECT_EQ(app->report_chart->chart()->axes().size(), 2);
        ASSERT_NE(axis<QBarCategoryAxis>(), nullptr);
        EXPECT_EQ(axis<QBarCategoryAxis>()->categories(), c.drawn_labels);
        EXPECT_EQ(part(0), c.billable);
        EXPECT_EQ(part(1), c.non_billable);
        // The hours axis must reach the tallest stack without more than doubling it. For the
        // three-day case, May 6 stacks 2.0 + 1.5 = 3.5, so the maximum must lie in [3.5, 7).
        qreal most = 0;
        for (qsizetype i = 0; i < c.billable.size(); ++i)
            most = std::max(most, c.billable[i] + c.non_billable[i]);
        ASSERT_NE(axis<QValueAxis>(), nullptr);
        EXPECT_GE(axis<QValueAxis>()->max(), most);
        EXPECT_LT(axis<QValueAxis>()->max(), 2 * most);
    }
}

// Emitting the series' hovered signal drives the chart's hover handling without moving a mouse.
// Leaving a bar clears the text.
TEST_F(ReportChartTest, HoverNamesTheBarAndItsPart) {
    show_chart();
    run("2024-05-01", "2024-05-31", "Project");
    QAbstractBarSeries* series = drawn();
    ASSERT_NE(series, nullptr);
    // Drawn index 0 is the bottom bar: Birch.
    emit series->hovered(true, 0, series->barSets()[1]);
    // Birch's non-billable part is 1.5 h of its 2.00 h total.
    EXPECT_EQ(app->report_chart->hover_text(), "Birch: 1.50 h non-billable of 2.00 h");
    emit series->hovered(true, 1, series->barSets()[0]);
    EXPECT_EQ(app->report_chart->hover_text(), "Acme Ltd: 2.00 h billable of 2.00 h");
    emit series->hovered(false, 1, series->barSets()[0]);
    EXPECT_EQ(app->report_chart->hover_text(), "");
}

// Labels under many narrow columns stand upright; a few wide ones lie flat.
TEST_F(ReportChartTest, ColumnLabelsStandUprightOnlyWhenCrowded) {
    // A fixed window size makes the column widths depend on known space. Three columns leave room
    // for flat labels.
    app->resize(980, 680);
    show_chart();
    run("2024-05-01", "2024-05-31", "Date");  // May 4 to 6
    QApplication::processEvents();
    EXPECT_FALSE(app->report_chart->upright_labels());

    // 2024-03-23 to 2024-05-06 inclusive is 9 + 30 + 6 = 45 days. They stay as single days rather
    // than being merged into coarser buckets, and that many columns crowd the labels upright.
    add(store.db.list_projects()[0].id, "2024-03-23", "1", "Drafting", true);
    run("2024-03-01", "2024-05-31", "Date");  // 45 days
    QApplication::processEvents();
    EXPECT_EQ(app->report_chart->series().bucket, TimeBucket::day);
    EXPECT_EQ(app->report_chart->labels().size(), 45);
    EXPECT_TRUE(app->report_chart->upright_labels());
}

TEST_F(ReportChartTest, ExportWithNothingToExportSaysSo) {
    // With no rows, the export answers with a single message and opens no save dialog.
    run("2023-01-01", "2023-01-31", "Detailed");
    app->export_chart_button->click();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0], (DialogCall{app.get(), "information", "Export chart",
                                            "Run a report with at least one row before exporting."}));
}

// The save dialog offers PNG and SVG; each file is read back by a reader of its format.
TEST_F(ReportChartTest, SavesPngAndSvgThatReadBack) {
    // The three clicks take the three scripted answers in order: a PNG path, an SVG path, then a
    // cancel. That gives save, message, save, message, save: five calls, with no message after the
    // cancel.
    run("2024-05-01", "2024-05-31", "Project");
    const fs::path png = home / "out" / "chart.png";
    // The upper-case extension still yields SVG, as the XML read back below shows.
    const fs::path svg = home / "out" / "chart.SVG";
    dialogs.files = {QString::fromStdString(png.string()), QString::fromStdString(svg.string()),
                     std::nullopt};
    app->export_chart_button->click();
    app->export_chart_button->click();
    app->export_chart_button->click();  // cancelled: nothing more

    ASSERT_EQ(dialogs.calls.size(), 5u);
    EXPECT_EQ(dialogs.calls[0].kind, "save_file");
    EXPECT_EQ(dialogs.calls[0].title, "Export chart");
    EXPECT_EQ(dialogs.calls[1],
              (DialogCall{app.get(), "information", "Chart exported", "Chart saved to:\n" + png.string()}));
    EXPECT_EQ(dialogs.calls[3],
              (DialogCall{app.get(), "information", "Chart exported", "Chart saved to:\n" + svg.string()}));
    EXPECT_EQ(dialogs.calls[4].kind, "save_file");
    // These are the options passed to the first save dialog.
    const FileDialogOptions& options = dialogs.file_options[0];
    EXPECT_EQ(options.initial_file, "Quorvin-Time-Chart-" + today() + ".png");
    EXPECT_EQ(options.default_extension, ".png");
    EXPECT_TRUE(fs::equivalent(options.initial_dir.toStdString(),
                               home / "Quorvin Software" / "Quorvin Time Tracker" / "Exports"));
    ASSERT_EQ(options.file_types.size(), 2u);
    EXPECT_EQ(options.file_types[0].name, "PNG images");
    EXPECT_EQ(options.file_types[0].pattern, "*.png");
    EXPECT_EQ(options.file_types[1].name, "SVG images");
    EXPECT_EQ(options.file_types[1].pattern, "*.svg");

    // The PNG: twice the export size, white, with the billable teal and the non-billable grey in it.
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png.string()), "PNG"));
    // The PNG is rendered at twice the export size in each dimension.
    EXPECT_EQ(image.size(), ReportChart::EXPORT_SIZE * 2);
    // A pixel near the corner shows the white background.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(WHITE));
    bool teal = false;
    bool grey = false;
    // Samples every fourth pixel in each direction and stops once both colours are found. Exact
    // colour equality matches the flat inside of a bar, not its blended edges.
    for (int y = 0; y < image.height() && !(teal && grey); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QColor pixel = image.pixelColor(x, y);
            teal = teal || pixel == QColor(TEAL);
            grey = grey || pixel == QColor(CHART_NEUTRAL);
        }
    }
    EXPECT_TRUE(teal);
    EXPECT_TRUE(grey);

    // The SVG: a valid drawing of the export size with its title, its words and its labels.
    const std::string text = read_file(svg);
    // rfind with position 0 checks only for a prefix.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("<title>Hours by project</title>"), std::string::npos);
    EXPECT_NE(text.find("<desc>Hours by project: Acme Ltd 2.00 h (billable 2.00 h), Birch 2.00 h (billable "
                        "0.50 h)</desc>"),
              std::string::npos);
    EXPECT_NE(text.find(">Acme Ltd<"), std::string::npos);
    EXPECT_NE(text.find(">Non-billable<"), std::string::npos);
    QSvgRenderer renderer(QString::fromStdString(svg.string()));
    ASSERT_TRUE(renderer.isValid());
    // Unlike the PNG, the SVG's view box is the export size itself, not doubled.
    EXPECT_EQ(renderer.viewBoxF(), QRectF(QPointF(0, 0), QSizeF(ReportChart::EXPORT_SIZE)));
}

TEST_F(ReportChartTest, ExportFailuresNameThePath) {
    // A regular file sits where the folder for chart.png would have to be, so saving cannot
    // succeed.
    const fs::path blocker = home / "blocker";
    write_file(blocker, "a file where a folder should be");
    dialogs.files = {QString::fromStdString((blocker / "chart.png").string())};
    app->export_chart_button->click();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    // calls[0] is the save dialog, and calls[1] must be the error, which names the blocking path.
    EXPECT_EQ(dialogs.calls[1].kind, "error");
    EXPECT_EQ(dialogs.calls[1].title, "Export failed");
    EXPECT_NE(dialogs.calls[1].text.find(blocker.string()), std::string::npos) << dialogs.calls[1].text;
    // The blocking file keeps its content after the failed export.
    EXPECT_EQ(read_file(blocker), "a file where a folder should be");
}

}  // namespace
}  // namespace quorvin
