// The main window shell: window, menu, header band, notebook, status line, pick lists, shared operations.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "support/scripted_dialogs.h"
#include "support/test_store.h"
#include "ui/busy_indicator.h"
#include "ui/choice_list.h"
#include "ui/fitted_label.h"
#include "ui/project_labels.h"
#include "ui/style.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

using testing::DialogCall;
using testing::ScriptedDialogs;
using testing::TestStore;

// The texts as shown: a mnemonic's mark is not part of it.
QStringList action_texts(const QList<QAction*>& actions) {
    // Separators become "---" so a menu's layout can be compared as one list.
    QStringList texts;
    for (QAction* action : actions)
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text().remove('&'));
    return texts;
}

// Returns the first label below root whose text matches exactly, or null when there is none.
QLabel* label_with_text(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

class MainWindow : public ::testing::Test {
protected:
    // Builds a fresh window over the shared store and scripted dialogs on each call.
    std::unique_ptr<TimeTrackerApp> open() { return std::make_unique<TimeTrackerApp>(store.db, dialogs); }
    void add_entry(std::int64_t project_id, const std::string& category) {
        store.add_entry(project_id, category);
    }

    TestStore store;
    ScriptedDialogs dialogs;
};

// At the window's minimum size the filter rows of Time entries and Reports fit their page: no
// control gets less room than it needs (the filter lists give up width first).
TEST_F(MainWindow, FilterRowsFitTheSmallestWindow) {
    // A long name and reference widen the project choices, which is what could push the filter row
    // past its page.
    store.add_project("A project with a rather long name", "REF-2024-0001");
    auto app = open();
    app->show();
    // 980 by 680 is the window's minimum size, as ShellIsBuiltAsLaidOut checks.
    app->resize(980, 680);
    for (QFrame* page : {app->entries_page, app->reports_page}) {
        app->notebook->setCurrentWidget(page);
        QApplication::processEvents();
        // The first item of each page's layout is its filter row.
        QLayout* row = page->layout()->itemAt(0)->layout();
        ASSERT_NE(row, nullptr);
        // The row's own room: the page less its layout's margins.
        EXPECT_LE(row->minimumSize().width(), row->geometry().width()) << row->geometry().width();
        const QWidget* previous = nullptr;
        for (int i = 0; i < row->count(); ++i) {
            QWidget* widget = row->itemAt(i)->widget();
            if (widget == nullptr || widget->isHidden()) continue;
            SCOPED_TRACE(widget->metaObject()->className() + std::string(" ") +
                         widget->accessibleName().toStdString());
            // An explicit minimum width counts when one is set; otherwise the widget's minimum
            // size hint does.
            const int least =
                widget->minimumWidth() > 0 ? widget->minimumWidth() : widget->minimumSizeHint().width();
            EXPECT_GE(widget->width(), least);
            EXPECT_TRUE(page->contentsRect().contains(widget->geometry()));
            // Side by side, never one over the other.
            if (previous != nullptr) {
                // Each visible widget must start right of where the one before it ends.
                EXPECT_LT(previous->geometry().right(), widget->geometry().left());
            }
            previous = widget;
        }
    }
}

// Whether a label draws its whole text in its room; a FittedLabel in the size it draws it.
bool shows_whole_text(const QLabel* label) {
    // A FittedLabel may draw below its font's size, so the text is measured in the size it
    // actually draws.
    QFont drawn = label->font();
    if (const auto* fitted = qobject_cast<const FittedLabel*>(label))
        drawn.setPointSizeF(fitted->drawn_point_size());
    return QFontMetricsF(drawn).horizontalAdvance(label->text()) <= label->contentsRect().width();
}

// At the window's minimum size, during a long read, the summary beside the busy sign may be drawn
// smaller but shows all of its figures; the buttons of its row keep their size.
TEST_F(MainWindow, SummariesStayWholeBesideTheBusySignInTheSmallestWindow) {
    auto app = open();
    app->show();
    app->resize(980, 680);
    // Five currencies make the report summary as long as a real one can get.
    const QString amounts = TimeTrackerApp::format_amounts({{"EUR", *Decimal::from_string("1837.50")},
                                                            {"GBP", *Decimal::from_string("934.15")},
                                                            {"JPY", *Decimal::from_string("45000")},
                                                            {"USD", *Decimal::from_string("375")},
                                                            {"ZAR", *Decimal::from_string("2400")}});
    app->entry_summary->setText("12345 entries | 2345.50 h | Billable 2000.25 h | Non-billable 345.25 h");
    app->report_summary->setText("11.26 h total | 9.26 h billable | " + amounts);
    const struct {
        QFrame* page;
        BusyIndicator* busy;
        QLabel* summary;
    } tabs[] = {{app->entries_page, app->entries_busy, app->entry_summary},
                {app->reports_page, app->report_busy, app->report_summary}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.summary->text().toStdString());
        app->notebook->setCurrentWidget(tab.page);
        // The busy sign takes room in the summary's row, which is the squeeze under test.
        tab.busy->set_busy(true);
        QApplication::processEvents();
        EXPECT_TRUE(shows_whole_text(tab.summary)) << tab.summary->width();
        for (const QLabel* label : tab.busy->findChildren<QLabel*>())
            EXPECT_TRUE(shows_whole_text(label)) << label->text().toStdString();
        QLayout* page = tab.page->layout();
        // Finds the sub-layout of the page that holds the summary, which is the row whose buttons
        // must keep their size.
        QLayout* row = nullptr;
        for (int i = 0; i < page->count() && row == nullptr; ++i) {
            QLayout* item = page->itemAt(i)->layout();
            if (item != nullptr && item->indexOf(tab.summary) >= 0) row = item;
        }
        ASSERT_NE(row, nullptr);
        for (int i = 0; i < row->count(); ++i) {
            if (auto* button = qobject_cast<QPushButton*>(row->itemAt(i)->widget())) {
                EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
            }
        }
    }
}

TEST_F(MainWindow, ShellIsBuiltAsLaidOut) {
    auto app = open();
    EXPECT_EQ(app->windowTitle(), "Quorvin Time Tracker - Quorvin Software");
    EXPECT_EQ(app->size(), QSize(1180, 790));
    EXPECT_EQ(app->minimumSize(), QSize(980, 680));

    const QList<QAction*> menus = app->menuBar()->actions();
    EXPECT_EQ(action_texts(menus), (QStringList{"File", "Help"}));
    EXPECT_EQ(action_texts(menus[0]->menu()->actions()),
              (QStringList{"Import...", "---", "Back up database...", "Restore database...", "---", "Exit"}));
    EXPECT_EQ(action_texts(menus[1]->menu()->actions()), (QStringList{"About"}));
    for (QAction* menu : menus)
        EXPECT_FALSE(menu->menu()->isTearOffEnabled());

    QTabWidget* notebook = app->notebook;
    QStringList tabs;
    for (int i = 0; i < notebook->count(); ++i)
        tabs << notebook->tabText(i).replace("&&", "&");
    EXPECT_EQ(tabs, (QStringList{"Overview", "Time entries", "Projects", "Reports", "Settings & data"}));
    // With the escaped pairs removed, any ampersand left would be a mnemonic mark.
    EXPECT_FALSE(notebook->tabText(4).remove("&&").contains('&'));  // no mnemonic
    EXPECT_EQ(notebook->currentIndex(), 0);
    for (QFrame* page : {app->dashboard_page, app->entries_page, app->projects_page, app->reports_page,
                         app->settings_page}) {
        EXPECT_EQ(page->layout()->contentsMargins(), QMargins(14, 14, 14, 14));
    }
    EXPECT_EQ(app->timer_bar_area->contentsMargins(), QMargins(16, 14, 16, 8));

    // Found by object name; equal minimum and maximum heights make the band a fixed 76 pixels
    // high.
    auto* header = app->findChild<QFrame*>("header_band");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->minimumHeight(), 76);
    EXPECT_EQ(header->maximumHeight(), 76);
    QLabel* name = label_with_text(header, "Quorvin Time Tracker");
    QLabel* brand = label_with_text(header, "Created by Quorvin Software");
    ASSERT_TRUE(name && brand);
    EXPECT_EQ(style_class(name), "Header.TLabel");
    EXPECT_EQ(style_class(brand), "Brand.TLabel");
    // The status line lives inside the header band, not in a status bar.
    EXPECT_EQ(app->status_line->parent(), header);
    EXPECT_EQ(app->status_text(), "Ready");
    EXPECT_TRUE(dialogs.calls.empty());
}

// The File menu's disabled entries are drawn in the theme's disabled text colour, not in INK.
TEST_F(MainWindow, DisabledMenuEntriesLookDisabled) {
    auto app = open();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    app->backup_action->setEnabled(false);
    app->restore_action->setEnabled(false);
    QMenu* file = app->menuBar()->actions()[0]->menu();
    file->popup(app->mapToGlobal(QPoint(10, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));

    const QImage image = file->grab().toImage();
    const auto count = [&](QAction* action, const QColor& colour) {
        int found = 0;
        const QRect area = file->actionGeometry(action);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                found += image.pixelColor(x, y) == colour ? 1 : 0;
        }
        return found;
    };
    const QColor ink{QLatin1String(INK)};
    const QColor disabled = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    EXPECT_GT(count(app->exit_action, ink), 0);
    for (QAction* action : {app->backup_action, app->restore_action}) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_EQ(count(action, ink), 0);
        EXPECT_GT(count(action, disabled), 0);
    }
    file->close();
}

TEST_F(MainWindow, StatusLineFollowsTheActiveTimerAtEveryRefresh) {
    const std::int64_t acme = store.add_project("Acme", "");
    // A timer already running in the store when the window opens is announced as recovered.
    store.start_timer_ago(acme, 30);
    auto app = open();
    EXPECT_EQ(app->status_text(), "Timer recovered and running");

    // A refresh overwrites any other status while a timer runs.
    app->set_status("Timer running");
    app->refresh_all();
    EXPECT_EQ(app->status_text(), "Timer recovered and running");

    store.db.stop_timer();
    EXPECT_EQ(app->status_text(), "Timer recovered and running");  // nothing but a refresh changes it
    app->refresh_all();
    EXPECT_EQ(app->status_text(), "Ready");
}

// Two projects share one name, and an archived one has entries, to test duplicates and exclusion.
TEST_F(MainWindow, PickListsOfferActiveProjectsAndCategories) {
    const std::int64_t zed = store.add_project("Zed", "Z-9");
    const std::int64_t first_acme = store.add_project("Acme Ltd", "");
    const std::int64_t second_acme = store.add_project("Acme Ltd", "");
    const std::int64_t old = store.add_project("Old", "O-1", false);
    add_entry(zed, "admin");
    add_entry(zed, "Admin");
    add_entry(old, "Court");

    auto app = open();

    // Each label is the name, two spaces and the reference in brackets, with "[no reference]" when
    // it is empty; both Acme rows are listed, sorted ahead of Zed.
    const QStringList labels{"Acme Ltd  [no reference]", "Acme Ltd  [no reference]", "Zed  [Z-9]"};
    EXPECT_EQ(app->timer_project_combo->choices(), labels);
    EXPECT_EQ(app->timer_project_combo->text(), labels[0]);
    for (ChoiceList* filter : {app->entry_project_combo, app->report_project_combo}) {
        EXPECT_EQ(filter->choices(), QStringList{"All projects"} + labels);
        EXPECT_EQ(filter->text(), "All projects");
    }
    for (ChoiceList* filter : {app->entry_category_combo, app->report_category_combo}) {
        const QStringList categories = filter->choices();
        // "All categories" plus three categories: matching keeps case, so admin and Admin stay
        // apart, and the archived project's Court is still listed.
        EXPECT_EQ(categories.size(), 4);
        EXPECT_EQ(categories.first(), "All categories");
        EXPECT_TRUE(categories.contains("admin") && categories.contains("Admin") &&
                    categories.contains("Court"));
        EXPECT_EQ(filter->text(), "All categories");
    }
    // The repeated label stands for the later project; the archived one has no label.
    EXPECT_EQ(app->project_labels.size(), 2u);
    // The two equal labels collapse into one key that maps to the later project.
    EXPECT_EQ(app->_filter_project_id("Acme Ltd  [no reference]"), second_acme);
    EXPECT_NE(first_acme, second_acme);

    // Only an exact label of an active project maps to an id; the placeholder, an empty text, a
    // bare name, an archived project and a change of case all give none.
    const struct {
        const char* label;
        std::optional<std::int64_t> id;
    } lookups[] = {
        {"Zed  [Z-9]", zed},   {"All projects", std::nullopt}, {"", std::nullopt},
        {"Zed", std::nullopt}, {"Old  [O-1]", std::nullopt},   {"zed  [Z-9]", std::nullopt},
    };
    for (const auto& lookup : lookups)
        EXPECT_EQ(app->_filter_project_id(lookup.label), lookup.id) << lookup.label;
}

TEST_F(MainWindow, PickListsWithoutActiveProjectsAreEmpty) {
    store.add_project("Old", "", false);
    auto app = open();
    EXPECT_EQ(app->timer_project_combo->choices(), QStringList{});
    EXPECT_EQ(app->timer_project_combo->text(), "");
    EXPECT_EQ(app->entry_project_combo->choices(), QStringList{"All projects"});
    EXPECT_EQ(app->report_project_combo->choices(), QStringList{"All projects"});
    EXPECT_EQ(app->entry_category_combo->choices(), QStringList{"All categories"});
    EXPECT_TRUE(app->project_labels.empty());
}

// Shown texts survive a refresh while they are still choices, and fall back when they are not.
TEST_F(MainWindow, RefreshKeepsOrResetsTheShownTexts) {
    const std::int64_t acme = store.add_project("Acme", "A-1");
    const std::int64_t beta = store.add_project("Beta", "B-1");
    const std::int64_t gamma = store.add_project("Gamma", "");
    add_entry(acme, "Drafting");
    const std::int64_t court_entry = store.add_entry(acme, "Court", "2024-05-07");
    auto app = open();

    app->timer_project_combo->set_text("Gamma  [no reference]");
    app->entry_project_combo->set_text("Beta  [B-1]");
    app->report_project_combo->set_text("Gamma  [no reference]");
    app->entry_category_combo->set_text("Court");
    app->report_category_combo->set_text("Drafting");
    app->refresh_timer_projects();
    EXPECT_EQ(app->timer_project_combo->text(), "Gamma  [no reference]");
    EXPECT_EQ(app->entry_project_combo->text(), "Beta  [B-1]");
    EXPECT_EQ(app->report_project_combo->text(), "Gamma  [no reference]");
    EXPECT_EQ(app->entry_category_combo->text(), "Court");
    EXPECT_EQ(app->report_category_combo->text(), "Drafting");

    ProjectChanges archive;
    archive.active = false;
    store.db.update_project(gamma, archive);
    ProjectChanges rename;
    rename.name = "Beta Two";
    store.db.update_project(beta, rename);
    store.db.delete_entry(court_entry);
    // After the refresh: Gamma is archived, so the timer falls back to the first choice and the
    // report filter to "All projects". Beta's old label is gone, so its filter resets too. Court
    // lost its only entry, while Drafting still has one.
    app->refresh_all();
    EXPECT_EQ(app->timer_project_combo->text(), "Acme  [A-1]");
    EXPECT_EQ(app->entry_project_combo->text(), "All projects");
    EXPECT_EQ(app->report_project_combo->text(), "All projects");
    EXPECT_EQ(app->entry_category_combo->text(), "All categories");
    EXPECT_EQ(app->report_category_combo->text(), "Drafting");
    EXPECT_EQ(app->timer_project_combo->choices(), (QStringList{"Acme  [A-1]", "Beta Two  [B-1]"}));
    EXPECT_EQ(app->_filter_project_id("Beta Two  [B-1]"), beta);
    EXPECT_EQ(app->_filter_project_id("Beta  [B-1]"), std::nullopt);
}

TEST(FilterBillable, MapsTheThreeChoices) {
    const struct {
        const char* label;
        std::optional<bool> billable;
    } cases[] = {
        {"Billable", true}, {"Non-billable", false},    {"All time", std::nullopt},
        {"", std::nullopt}, {"billable", std::nullopt}, {"Billable ", std::nullopt},
    };
    // The match is exact: a change of case or a trailing space gives none.
    for (const auto& c : cases)
        EXPECT_EQ(TimeTrackerApp::_filter_billable(c.label), c.billable) << c.label;
}

TEST_F(MainWindow, SelectedIdAsksForASelection) {
    auto app = open();
    // Each column is a key, a heading and a width; the rows are keyed by id as text.
    TableView* table =
        TimeTrackerApp::_make_tree(app->entries_page, {{"date", "Date", 90}, {"notes", "Notes", 300}});
    table->set_rows({{"7", {"2024-05-06", "a"}}, {"12", {"2024-05-07", "b"}}});

    // With nothing selected, an information box named after the kind asks for a selection, and
    // none is returned.
    EXPECT_EQ(app->_selected_id(table, "time entry"), std::nullopt);
    EXPECT_EQ(app->_selected_id(table, "project"), std::nullopt);
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{
                  {app.get(), "information", "Select time entry", "Select a time entry first."},
                  {app.get(), "information", "Select project", "Select a project first."},
              }));

    ASSERT_TRUE(table->select_key("12"));
    // The selected row's key "12" comes back as a number, with no further box.
    EXPECT_EQ(app->_selected_id(table, "project"), 12);
    EXPECT_EQ(dialogs.calls.size(), 2u);
}

TEST_F(MainWindow, AboutNamesTheVersion) {
    auto app = open();
    app->about_action->trigger();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{app.get(), "information", "About Quorvin Time Tracker",
                                                       "Quorvin Time Tracker\nVersion 1.0.0\n\n"
                                                       "Local desktop time tracking and billing reports."}}));
}

// The close button, "Exit" and a direct call all close the store and destroy the window.
TEST_F(MainWindow, ClosingClosesTheStoreAndDestroysTheWindow) {
    const struct {
        const char* name;
        void (*close)(TimeTrackerApp*);
    } cases[] = {
        {"on_close", [](TimeTrackerApp* app) { app->on_close(); }},
        {"close button", [](TimeTrackerApp* app) { app->close(); }},
        {"Exit", [](TimeTrackerApp* app) { app->exit_action->trigger(); }},
    };
    // Each case gets its own store, since closing closes it; the QPointer turns null once the
    // deferred deletion has run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStore fresh;
        const std::int64_t acme = fresh.add_project("Acme", "");
        fresh.start_timer_ago(acme, 5);
        QPointer<TimeTrackerApp> app = new TimeTrackerApp(fresh.db, dialogs);
        app->show();
        c.close(app.data());
        EXPECT_FALSE(fresh.db.is_open());
        EXPECT_FALSE(app->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(app.isNull());
        // The running timer was left running.
        TimeTrackerDB reopened(fresh.dir / "data.db");
        EXPECT_TRUE(reopened.active_timer());
    }
}

TEST_F(MainWindow, TickRunsFirstAfterHalfASecondThenEverySecond) {
    auto app = open();
    // The first tick is a single shot after 500 ms; by the time of the wait, which allows up to 3
    // seconds, the interval has become 1000 ms and the timer is active again.
    EXPECT_TRUE(app->tick_timer->isSingleShot());
    EXPECT_TRUE(app->tick_timer->isActive());
    EXPECT_EQ(app->tick_timer->interval(), 500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->tick_timer->interval() == 1000; }, 3000));
    EXPECT_TRUE(app->tick_timer->isActive());
}

TEST_F(MainWindow, StoreFailureLeavesTheConstructor) {
    // Every read fails once the store is closed, so the constructor must throw DatabaseError.
    store.db.close();
    try {
        TimeTrackerApp app(store.db, dialogs);
        FAIL() << "expected a DatabaseError";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "Database is not open.");
    }
    // The entries list reports its own read failure while its tab is built; the first plain read
    // of refresh_all then leaves the constructor.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    // Exactly one box, from the entries filters while their tab is built, before the failure that
    // leaves the constructor.
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, "Time entry filters");
    EXPECT_EQ(dialogs.calls[0].text, "Database is not open.");
}

}  // namespace
}  // namespace quorvin
