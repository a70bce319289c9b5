// The Overview's week chart: the week by day and project, today's mark, hover texts, the accessible
// description, and a day opened on the Time entries tab by mouse or keyboard.
#include <gtest/gtest.h>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTest>

#include "entries_fixture.h"
#include "ui/choice_list.h"
#include "ui/style.h"
#include "ui/week_chart.h"

namespace quorvin::testing {
namespace {

using WeekChartTest = EntriesFixture;

// Days of the current week, as the Overview sees it.
struct ThisWeek {
    QDate today = QDate::currentDate();
    QDate monday = TimeTrackerApp::_week_start(today);
    int today_index = today.dayOfWeek() - 1;
    std::string day(int index) const { return iso(monday.addDays(index)).toStdString(); }
};

QStackedBarSeries* series_of(WeekChart* chart) {
    const auto all = chart->chart()->series();
    return all.isEmpty() ? nullptr : qobject_cast<QStackedBarSeries*>(all.first());
}

TEST_F(WeekChartTest, ShowsTheWeekByDayAndProject) {
    const ThisWeek week;
    const std::int64_t acme = project("Acme Ltd", "A-1");
    const std::int64_t birch = project("Birch", "", "90", "EUR");
    entry(acme, week.day(0), "2.5");
    entry(birch, week.day(0), "1", "Admin", false);
    entry(birch, week.day(week.today_index), "0.5");
    entry(acme, week.day(6), "1");     // later this week: in the chart, not in THIS WEEK
    entry(acme, today_text(-7), "9");  // last week: nowhere
    auto app = open();
    WeekChart* chart = app->week_chart;
    ASSERT_NE(chart, nullptr);

    ASSERT_TRUE(chart->chart_shown());
    ASSERT_EQ(chart->week().stacks.size(), 2u);
    EXPECT_EQ(chart->week().stacks[0].label, "Acme Ltd");
    EXPECT_EQ(chart->week().stacks[1].label, "Birch");
    QStackedBarSeries* series = series_of(chart);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 2);
    EXPECT_EQ(series->barSets()[0]->label(), "Acme Ltd");
    EXPECT_DOUBLE_EQ(series->barSets()[0]->at(0), 2.5);
    EXPECT_DOUBLE_EQ(series->barSets()[0]->at(6), 1.0);
    EXPECT_DOUBLE_EQ(series->barSets()[1]->at(0), week.today_index == 0 ? 1.5 : 1.0);
    // Each project in the colour of its own slot of the palette.
    EXPECT_EQ(chart->colour_of(0), QColor(CHART_PROJECT_COLOURS[acme % 6]));
    EXPECT_EQ(chart->colour_of(1), QColor(CHART_PROJECT_COLOURS[birch % 6]));
    EXPECT_EQ(series->barSets()[0]->color(), chart->colour_of(0));

    const QStringList labels = chart->day_labels();
    ASSERT_EQ(labels.size(), 7);
    EXPECT_EQ(labels[week.today_index], "Today");
    const int other = week.today_index == 0 ? 1 : 0;
    EXPECT_EQ(labels[other],
              QStringLiteral("%1 %2").arg(other == 0 ? "Mon" : "Tue").arg(week.monday.addDays(other).day()));

    // The figures in words, today named; the cards keep to the days up to today.
    EXPECT_EQ(chart->view()->accessibleName(), "This week by day");
    const QString words = chart->view()->accessibleDescription();
    EXPECT_TRUE(words.startsWith(week.today_index == 0
                                     ? "Monday (today) 4.00 h (Acme Ltd 2.50 h, Birch 1.50 h), "
                                     : "Monday 3.50 h (Acme Ltd 2.50 h, Birch 1.00 h), "))
        << words.toStdString();
    if (week.today_index != 6) {
        EXPECT_TRUE(words.endsWith("Sunday 1.00 h (Acme Ltd 1.00 h)")) << words.toStdString();
    }
    EXPECT_EQ(app->week_metric->text(), week.today_index == 6 ? "5.00 h" : "4.00 h");
}

TEST_F(WeekChartTest, AnEmptyWeekShowsAShortTextInstead) {
    const std::int64_t acme = project("Acme Ltd");
    entry(acme, today_text(-7), "3");
    auto app = open();
    app->show();
    EXPECT_FALSE(app->week_chart->chart_shown());
    EXPECT_FALSE(app->week_chart->view()->isVisible());
    EXPECT_TRUE(app->week_chart->empty_label()->isVisible());
    EXPECT_EQ(app->week_chart->empty_label()->text(), "No time recorded this week.");
    // The card gives up its height to the table below it.
    EXPECT_LT(app->week_chart->height(), 60);

    // refresh_all brings it back with the first entry of the week.
    entry(acme, today_text(), "1");
    app->refresh_all();
    EXPECT_TRUE(app->week_chart->chart_shown());
    EXPECT_TRUE(app->week_chart->view()->isVisible());
    EXPECT_FALSE(app->week_chart->empty_label()->isVisible());
}

TEST_F(WeekChartTest, HoveringASegmentNamesProjectDayAndHours) {
    const ThisWeek week;
    const std::int64_t acme = project("Acme Ltd");
    entry(acme, week.day(0), "1.255");
    auto app = open();
    QStackedBarSeries* series = series_of(app->week_chart);
    ASSERT_NE(series, nullptr);
    emit series->hovered(true, 0, series->barSets()[0]);
    EXPECT_EQ(app->week_chart->hover_text(),
              QStringLiteral("Acme Ltd, Monday %1: 1.26 h").arg(iso(week.monday)));  // 4518 s
    emit series->hovered(false, 0, series->barSets()[0]);
    EXPECT_EQ(app->week_chart->hover_text(), "");
}

// A click on a day lists that day alone on Time entries, whatever the filters there showed.
TEST_F(WeekChartTest, AClickOnADayListsItsEntries) {
    const ThisWeek week;
    const std::int64_t acme = project("Acme Ltd", "A-1");
    const std::int64_t birch = project("Birch");
    const std::int64_t monday_acme = entry(acme, week.day(0), "2");
    const std::int64_t monday_birch = entry(birch, week.day(0), "1", "Admin", false);
    entry(acme, week.day(week.today_index == 0 ? 1 : week.today_index), "1");
    auto app = open();
    app->entry_project_combo->set_text("Acme Ltd  [A-1]");
    app->entry_billable_combo->set_text("Billable");
    app->entry_category_combo->set_text("General");
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));

    QTest::mouseClick(app->week_chart->view()->viewport(), Qt::LeftButton, {}, app->week_chart->day_point(0));

    EXPECT_EQ(app->notebook->currentWidget(), app->entries_page);
    EXPECT_TRUE(app->entry_custom_radio->isChecked());
    EXPECT_EQ(app->entry_from_edit->text(), iso(week.monday));
    EXPECT_EQ(app->entry_to_edit->text(), iso(week.monday));
    EXPECT_EQ(app->entry_project_combo->text(), "All projects");
    EXPECT_EQ(app->entry_category_combo->text(), "All categories");
    EXPECT_EQ(app->entry_billable_combo->text(), "All time");
    EXPECT_EQ(row_keys(app->entries_tree),
              (QStringList{QString::number(monday_birch), QString::number(monday_acme)}));
    EXPECT_TRUE(dialogs.calls.empty());
}

// Left and Right choose a day, Return opens it: the same as a click, without a mouse.
TEST_F(WeekChartTest, TheKeyboardChoosesAndOpensADay) {
    const ThisWeek week;
    const std::int64_t acme = project("Acme Ltd");
    entry(acme, week.day(0), "2");
    auto app = open();
    WeekChart* chart = app->week_chart;
    EXPECT_EQ(chart->current_day(), week.today_index);  // the keyboard starts at today
    EXPECT_EQ(chart->view()->focusPolicy(), Qt::StrongFocus);

    std::vector<QDate> opened;
    QObject::connect(chart, &WeekChart::day_clicked, [&](const QDate& day) { opened.push_back(day); });
    QTest::keyClick(chart->view(), Qt::Key_Home);
    QTest::keyClick(chart->view(), Qt::Key_Left);  // stays on Monday
    QTest::keyClick(chart->view(), Qt::Key_Right);
    QTest::keyClick(chart->view(), Qt::Key_Right);
    EXPECT_EQ(chart->current_day(), 2);
    QTest::keyClick(chart->view(), Qt::Key_Return);
    QTest::keyClick(chart->view(), Qt::Key_End);
    QTest::keyClick(chart->view(), Qt::Key_Space);
    EXPECT_EQ(opened, (std::vector<QDate>{week.monday.addDays(2), week.monday.addDays(6)}));
    EXPECT_EQ(app->entry_from_edit->text(), iso(week.monday.addDays(6)));
}

// A reload that changed nothing in the week leaves the chart as drawn; a change draws it again.
TEST_F(WeekChartTest, OnlyAChangedWeekIsDrawnAgain) {
    const ThisWeek week;
    const std::int64_t acme = project("Acme Ltd");
    entry(acme, week.day(0), "2");
    entry(acme, today_text(-7), "2");
    auto app = open();
    const QPointer<QStackedBarSeries> drawn = series_of(app->week_chart);  // null once deleted
    ASSERT_NE(drawn, nullptr);
    QTest::keyClick(app->week_chart->view(), Qt::Key_End);
    project("Birch");
    app->refresh_all();
    EXPECT_NE(drawn, nullptr);
    EXPECT_EQ(series_of(app->week_chart), drawn);
    EXPECT_EQ(app->week_chart->current_day(), 6);  // the keyboard keeps its day

    entry(acme, week.day(0), "1");
    app->refresh_all();
    EXPECT_EQ(drawn, nullptr);
    QStackedBarSeries* redrawn = series_of(app->week_chart);
    ASSERT_NE(redrawn, nullptr);
    EXPECT_DOUBLE_EQ(redrawn->barSets()[0]->at(0), 3.0);
    EXPECT_EQ(app->week_chart->current_day(), 6);
}

// Seven projects: five of their own and "Other" in the neutral grey.
TEST_F(WeekChartTest, ProjectsPastTheFifthShareOther) {
    const ThisWeek week;
    for (int i = 0; i < 7; ++i)
        entry(project("Project " + std::to_string(i)), week.day(0), std::to_string(7 - i));
    auto app = open();
    const WeekSeries& series = app->week_chart->week();
    ASSERT_EQ(series.stacks.size(), 6u);
    EXPECT_EQ(series.stacks[5].label, "Other");
    EXPECT_EQ(series.stacks[5].total, 3 * 3600);
    EXPECT_EQ(app->week_chart->colour_of(5), QColor(CHART_NEUTRAL));
    QStringList colours;
    for (std::size_t i = 0; i < 5; ++i)
        colours << app->week_chart->colour_of(i).name();
    colours.removeDuplicates();
    EXPECT_EQ(colours.size(), 5);  // no two projects alike
}

}  // namespace
}  // namespace quorvin::testing
