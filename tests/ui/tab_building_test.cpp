// The window that builds its tabs when they are first shown (as start-up opens it): until then they
// hold nothing and read nothing; once shown, each is what the window built all at once shows.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

#include "support/scripted_dialogs.h"
#include "support/test_store.h"
#include "ui/choice_list.h"
#include "ui/fitted_label.h"
#include "ui/time_tracker_app.h"
#include "ui/week_chart.h"

namespace quorvin {
namespace {

using testing::ScriptedDialogs;
using testing::TestStore;

using TabBuilding = TimeTrackerApp::TabBuilding;

// A table's keys and texts, in the order shown.
std::vector<std::pair<QString, QStringList>> shown_rows(const TableView* table) {
    // Rows are copied in model order, so two tables compare equal only when they show the same
    // keys and texts in the same order.
    std::vector<std::pair<QString, QStringList>> rows;
    for (const TableRow& row : table->model()->rows())
        rows.emplace_back(row.key, row.values);
    return rows;
}

// Every test starts from the same store: the third project, added with false, is left out of the
// pick lists but still counted in the projects table.
class TabBuildingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The ISO text of the current date puts Drafting and Meetings in today and in this week
        // whenever the test runs.
        const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
        const std::int64_t acme = store.add_project("Acme", "A-1");
        store.add_project("Birch", "B-2");
        store.add_project("Old client", "", false);
        store.add_entry(acme, "Drafting", today);
        store.add_entry(acme, "Meetings", today);
        // The fixed past date keeps Research out of the week filter, so the entries table holds 2
        // rows while the overview's recent list still shows all 3 entries.
        store.add_entry(acme, "Research", "2024-05-06");
        store.db.set_settings({{"default_rate", "120"}, {"idle_minutes", "15"}});
    }

    // The window is shown and events are processed once, so the overview's first showing has
    // happened before a test looks at which tabs are built.
    std::unique_ptr<TimeTrackerApp> open_lazy() {
        auto app = std::make_unique<TimeTrackerApp>(store.db, dialogs, TabBuilding::when_shown);
        app->show();
        QApplication::processEvents();
        return app;
    }

    TestStore store;
    ScriptedDialogs dialogs;
};

TEST_F(TabBuildingWindow, OnlyTheOverviewIsBuiltUntilATabIsShown) {
    auto app = open_lazy();
    EXPECT_TRUE(app->tab_built(app->dashboard_page));
    EXPECT_EQ(app->recent_tree->model()->rowCount(), 3);
    EXPECT_EQ(app->today_metric->text(), "2.00 h");
    for (QFrame* page : {app->entries_page, app->projects_page, app->reports_page, app->settings_page})
        EXPECT_FALSE(app->tab_built(page));
    // Widget pointers of an unbuilt tab stay null until that tab is first shown.
    EXPECT_EQ(app->entries_tree, nullptr);
    EXPECT_EQ(app->projects_tree, nullptr);
    EXPECT_EQ(app->report_tree, nullptr);
    EXPECT_EQ(app->settings_rate_edit, nullptr);
    // Reloading, the running timer's tick and the next day leave them unbuilt.
    app->refresh_all();
    // Setting the watched day to yesterday makes the next _tick take the day-change path without
    // waiting for midnight.
    app->tick_watch.day = app->today().addDays(-1);
    app->_tick();
    EXPECT_FALSE(app->tab_built(app->entries_page));
    EXPECT_FALSE(app->tab_built(app->reports_page));
    // An empty report_data shows the report was never run for the unbuilt reports tab.
    EXPECT_TRUE(app->report_data.empty());
    // The pick lists work from the start.
    EXPECT_EQ(app->timer_project_combo->choices(), (QStringList{"Acme  [A-1]", "Birch  [B-2]"}));
}

TEST_F(TabBuildingWindow, EachTabShowsWhatTheWindowBuiltAtOnceShows) {
    // Built with the default tab building against the same store and dialogs, this window is the
    // reference that each lazily built tab is compared with.
    TimeTrackerApp whole(store.db, dialogs);
    auto app = open_lazy();
    for (QFrame* page : {app->entries_page, app->projects_page, app->reports_page, app->settings_page}) {
        // Making the page current is what builds it; the assertion follows with no event
        // processing, so the build has to happen inside this call.
        app->notebook->setCurrentWidget(page);
        // Complete when first painted: its widgets are shown before the event loop runs again.
        ASSERT_TRUE(app->tab_built(page));
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Only a child that is hidden and has the explicit show/hide attribute set counts as
            // hidden on purpose; every other direct child must already be visible.
            const bool hidden_on_purpose =
                child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
            EXPECT_EQ(child->isVisible(), !hidden_on_purpose) << child->metaObject()->className();
        }
        // Pending events are handled before the next tab is switched to, so each switch starts
        // from a settled window.
        QApplication::processEvents();
    }
    EXPECT_EQ(shown_rows(app->entries_tree), shown_rows(whole.entries_tree));
    // 2 rows: the week filter keeps the two entries dated today and drops the 2024 one.
    EXPECT_EQ(app->entries_tree->row_count(), 2);
    EXPECT_EQ(app->entry_summary->text(), whole.entry_summary->text());
    EXPECT_EQ(app->entry_from_edit->text(), whole.entry_from_edit->text());
    EXPECT_EQ(app->entry_to_edit->text(), whole.entry_to_edit->text());
    EXPECT_TRUE(app->entry_week_radio->isChecked());
    EXPECT_EQ(shown_rows(app->projects_tree), shown_rows(whole.projects_tree));
    // 3 rows, because the projects table also lists the project left out of the pick lists.
    EXPECT_EQ(app->projects_tree->row_count(), 3);
    EXPECT_EQ(shown_rows(app->report_tree), shown_rows(whole.report_tree));
    EXPECT_EQ(app->report_data.size(), whole.report_data.size());
    EXPECT_FALSE(app->report_data.empty());
    EXPECT_EQ(app->report_summary->text(), whole.report_summary->text());
    EXPECT_EQ(app->report_from_edit->text(), whole.report_from_edit->text());
    EXPECT_EQ(app->report_project_combo->choices(), whole.report_project_combo->choices());
    EXPECT_EQ(app->settings_rate_edit->text(), "120");
    EXPECT_EQ(app->settings_idle_minutes_edit->text(), whole.settings_idle_minutes_edit->text());
    EXPECT_EQ(app->data_file_text->toPlainText(), whole.data_file_text->toPlainText());
    // The keys are named in the new tabs' tooltips as in the whole window.
    for (const auto& [built, at_once] : {std::pair{app->add_entry_button, whole.add_entry_button},
                                         {app->entry_apply_button, whole.entry_apply_button},
                                         {app->new_project_button, whole.new_project_button},
                                         {app->run_report_button, whole.run_report_button}}) {
        EXPECT_FALSE(built->toolTip().isEmpty());
        EXPECT_EQ(built->toolTip(), at_once->toolTip());
    }
    // Built once: coming back keeps what the user typed.
    app->settings_rate_edit->setText("99");
    app->notebook->setCurrentWidget(app->dashboard_page);
    app->notebook->setCurrentWidget(app->settings_page);
    EXPECT_EQ(app->settings_rate_edit->text(), "99");
}

TEST_F(TabBuildingWindow, TabsNotShownYetFollowChangesAndTheDay) {
    auto app = open_lazy();
    // A change while the tabs are unbuilt, and a day roll: the tabs built later show the store now
    // and today's dates.
    store.add_project("Cobalt", "C-3");
    app->refresh_all();
    app->tick_watch.day = app->today().addDays(-1);
    app->_tick();
    app->notebook->setCurrentWidget(app->projects_page);
    EXPECT_EQ(app->projects_tree->row_count(), 4);
    app->notebook->setCurrentWidget(app->reports_page);
    // After the roll the report's end date is the new today, not the stale day that was set before
    // the tick.
    EXPECT_EQ(app->report_to_edit->text(), app->today().toString(Qt::ISODate));
    EXPECT_EQ(app->report_project_combo->choices(),
              (QStringList{"All projects", "Acme  [A-1]", "Birch  [B-2]", "Cobalt  [C-3]"}));
}

TEST_F(TabBuildingWindow, ADayOfTheWeekChartListsItsEntriesOnTheUnbuiltEntriesTab) {
    auto app = open_lazy();
    const QDate day = QDate::currentDate();
    // Emitting the chart's signal directly stands for a click: the handler switches to the unbuilt
    // entries tab, builds it and filters it to that single day, which yields today's 2 entries.
    emit app->week_chart->day_clicked(day);
    EXPECT_EQ(app->notebook->currentWidget(), app->entries_page);
    EXPECT_TRUE(app->entry_custom_radio->isChecked());
    EXPECT_EQ(app->entry_from_edit->text(), day.toString(Qt::ISODate));
    EXPECT_EQ(app->entry_to_edit->text(), day.toString(Qt::ISODate));
    EXPECT_EQ(app->entries_tree->row_count(), 2);
    EXPECT_TRUE(app->entries_tree->isVisible());
}

}  // namespace
}  // namespace quorvin
