// The timer bar and the idle watch on a real store, with timers started and stopped by other processes.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "support/scripted_dialogs.h"
#include "support/store_child.h"
#include "support/test_store.h"
#include "ui/choice_list.h"
#include "ui/style.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

using testing::DialogCall;
using testing::run_store_child;
using testing::ScriptedDialogs;
using testing::TestStore;

constexpr char NO_PROJECT[] = "Create or activate a project before starting a timer.";
constexpr char IDLE_WARNING[] =
    "The timer is still running, but this computer has been idle past the configured threshold.";
constexpr char IDLE_STOPPED[] = "The timer was stopped and saved after the configured idle period.";

// What a screen reader hears for a widget.
QString accessible_name(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

class TimerBar : public ::testing::Test {
protected:
    // The window with both periodic tasks stopped: the tests run _tick and _check_idle themselves,
    // and the idle time comes from `idle_seconds`, its reads counted.
    std::unique_ptr<TimeTrackerApp> open() {
        auto app = std::make_unique<TimeTrackerApp>(store.db, dialogs);
        app->tick_timer->stop();
        app->idle_timer->stop();
        app->idle_source = [this] {
            ++idle_reads;
            return idle_seconds;
        };
        return app;
    }

    // Stores a setting as given, bypassing the settings check (or removes it, with nullopt).
    void put_setting(const std::string& key, const std::optional<std::string>& value) {
        auto statement =
            store.db.conn()->prepare(value ? "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"
                                           : "DELETE FROM settings WHERE key = ?");
        if (value) {
            statement.bind_all(key, *value);
        } else {
            statement.bind_all(key);
        }
        statement.run();
    }

    void idle_settings(const std::string& minutes, const std::string& action) {
        store.db.set_settings({{"idle_minutes", minutes}, {"idle_action", action}});
    }

    TestStore store;
    ScriptedDialogs dialogs;
    double idle_seconds = 0;
    int idle_reads = 0;
};

struct Cell {
    QWidget* widget = nullptr;
    int row = -1, column = -1, row_span = 0;
    QMargins space;
};

// The bar's grid: every cell's widget, position and the space around it.
std::vector<Cell> cells(QGridLayout* grid) {
    std::vector<Cell> result;
    for (int i = 0; i < grid->count(); ++i) {
        Cell cell;
        int column_span = 0;
        grid->getItemPosition(i, &cell.row, &cell.column, &cell.row_span, &column_span);
        QLayoutItem* item = grid->itemAt(i);
        if (QLayout* inner = item->layout()) {
            cell.space = inner->contentsMargins();
            cell.widget = inner->itemAt(0)->widget();
        } else {
            cell.widget = item->widget();
        }
        result.push_back(cell);
    }
    return result;
}

TEST_F(TimerBar, IsLaidOutAsAGridOfTwoRows) {
    store.add_project("Acme", "A-1");
    auto app = open();
    auto* bar = app->findChild<QFrame*>("timer_bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(style_class(bar), "White.TFrame");
    auto* grid = qobject_cast<QGridLayout*>(bar->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->contentsMargins(), QMargins(20, 13, 20, 13));
    EXPECT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->rowCount(), 2);

    const std::vector<Cell> laid_out = cells(grid);
    ASSERT_EQ(laid_out.size(), 9u);
    const auto at = [&](int row, int column) -> const Cell& {
        for (const Cell& cell : laid_out) {
            if (cell.row == row && cell.column == column) return cell;
        }
        ADD_FAILURE() << "no cell at " << row << ", " << column;
        return laid_out.front();
    };

    // Captions, each linked to its field, which carries the caption's name.
    const struct {
        int column;
        const char* text;
        QWidget* field;
        const char* name;
        int left;
    } captions[] = {
        {0, "PROJECT", app->timer_project_combo, "Project", 0},
        {1, "CATEGORY", app->timer_category, "Category", 12},
        {2, "NOTES", app->timer_notes, "Notes", 12},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.text);
        auto* label = qobject_cast<QLabel*>(at(0, c.column).widget);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(style_class(label), "MetricName.TLabel");
        EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
        EXPECT_EQ(label->buddy(), c.field);
        EXPECT_EQ(at(0, c.column).space, QMargins(c.left, 0, 0, 0));
        EXPECT_EQ(at(1, c.column).widget, c.field);
        EXPECT_EQ(at(1, c.column).space, QMargins(c.left, 4, 0, 0));
        EXPECT_EQ(c.field->accessibleName(), c.name);
        // Screen readers also find the caption through the field's label relation.
        bool labelled = false;
        for (const auto& [other, relation] :
             QAccessible::queryAccessibleInterface(c.field)->relations(QAccessible::Label))
            labelled = labelled || other->object() == label;
        EXPECT_TRUE(labelled);
    }
    EXPECT_EQ(app->timer_project_combo->text(), "Acme  [A-1]");
    EXPECT_EQ(app->timer_project_combo->minimumContentsLength(), 34);
    EXPECT_EQ(app->timer_category->text(), "General");
    EXPECT_EQ(app->timer_notes->text(), "");

    EXPECT_EQ(at(1, 3).widget, app->timer_billable);
    EXPECT_EQ(at(1, 3).space, QMargins(12, 4, 12, 0));
    EXPECT_EQ(app->timer_billable->text(), "Billable");
    EXPECT_TRUE(app->timer_billable->isChecked());

    EXPECT_EQ(at(0, 4).widget, app->timer_elapsed);
    EXPECT_EQ(at(0, 4).row_span, 2);
    EXPECT_EQ(at(0, 4).space, QMargins(8, 0, 16, 0));
    EXPECT_EQ(app->timer_elapsed->text(), "00:00:00");
    EXPECT_EQ(style_class(app->timer_elapsed), "Timer.TLabel");
    EXPECT_EQ(app->timer_elapsed->alignment(), Qt::AlignCenter);
    EXPECT_EQ(accessible_name(app->timer_elapsed), "Elapsed time");

    EXPECT_EQ(at(0, 5).widget, app->timer_button);
    EXPECT_EQ(at(0, 5).row_span, 2);
    EXPECT_EQ(app->timer_button->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(app->timer_button->text(), "Start timer");
    EXPECT_EQ(style_class(app->timer_button), "Accent.TButton");
    EXPECT_EQ(accessible_name(app->timer_button), "Start timer");
    EXPECT_TRUE(dialogs.calls.empty());
}

// At the window's minimum size every widget of the bar keeps at least the room it asks for.
TEST_F(TimerBar, FitsTheSmallestWindow) {
    store.add_project("A project with a rather long name", "REF-2024-0001");
    store.start_timer_ago(1, 360000);
    auto app = open();
    app->_tick();
    app->show();
    app->resize(980, 680);
    QApplication::processEvents();
    EXPECT_EQ(app->size(), QSize(980, 680));
    auto* bar = app->findChild<QFrame*>("timer_bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), 980 - 32);
    const QRect inside = bar->contentsRect();
    for (QWidget* widget :
         std::vector<QWidget*>{app->timer_project_combo, app->timer_category, app->timer_notes,
                               app->timer_billable, app->timer_elapsed, app->timer_button}) {
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_TRUE(inside.contains(widget->geometry())) << "outside the bar";
        const int least =
            widget->minimumWidth() > 0 ? widget->minimumWidth() : widget->minimumSizeHint().width();
        EXPECT_GE(widget->width(), least);
    }
    for (QWidget* widget : std::vector<QWidget*>{app->timer_billable, app->timer_elapsed, app->timer_button})
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << widget->metaObject()->className();
    EXPECT_TRUE(app->timer_elapsed->text().startsWith("100:00:0"));
    EXPECT_GE(app->timer_elapsed->contentsRect().width(),
              app->timer_elapsed->fontMetrics().horizontalAdvance(app->timer_elapsed->text()));
    // The button spans both rows: from the captions' top to the fields' bottom.
    EXPECT_EQ(app->timer_button->geometry().top(), 13);
    EXPECT_EQ(app->timer_button->geometry().bottom(), app->timer_project_combo->geometry().bottom());
    // A narrow window takes room from the fields, not from what must stay readable.
    EXPECT_GE(app->timer_notes->width(), app->timer_notes->fontMetrics().horizontalAdvance(QString(8, '0')));
    EXPECT_GE(app->timer_category->width(),
              app->timer_category->fontMetrics().horizontalAdvance("General") + 16);
    app->hide();
}

// Each field gets the width it asks for (34 characters for the project, 20 for the category); the
// width left over, or missing in a narrow window, is shared 2 : 1 : 3.
TEST_F(TimerBar, FieldsShareTheSpareWidthTwoOneThree) {
    store.add_project("Acme", "A-1");
    auto app = open();
    app->show();
    for (int width : {1180, 1600, 980}) {
        SCOPED_TRACE(width);
        app->resize(width, 790);
        QApplication::processEvents();
        QApplication::processEvents();
        const int project = app->timer_project_combo->width() - app->timer_project_combo->sizeHint().width();
        const int category = app->timer_category->width() - app->timer_category->sizeHint().width();
        const int notes = app->timer_notes->width() - app->timer_notes->sizeHint().width();
        EXPECT_NEAR(project, 2 * category, 3);
        EXPECT_NEAR(notes, 3 * category, 4);
        EXPECT_TRUE(width == 980 ? category < 0 : category > 0) << category;
    }
    const QFontMetrics metrics(app->timer_category->font());
    EXPECT_GE(app->timer_category->sizeHint().width(), metrics.horizontalAdvance(QString(20, '0')));
    app->hide();
}

TEST(FormatDuration, HoursMinutesSecondsWithUnboundedHours) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {1, "00:00:01"},
        {59, "00:00:59"},
        {60, "00:01:00"},
        {3599, "00:59:59"},
        {3600, "01:00:00"},
        {3661, "01:01:01"},
        {359999, "99:59:59"},
        {360000, "100:00:00"},
        {3600000, "1000:00:00"},
        {-1, "00:00:00"},
        {INT64_MIN, "00:00:00"},
        {INT64_MAX, "2562047788015215:30:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeTrackerApp::format_duration(c.seconds), c.text) << c.seconds;
}

TEST_F(TimerBar, StartWithoutAnActiveProjectShowsTheTimerBox) {
    store.add_project("Old", "", false);
    auto app = open();
    EXPECT_EQ(app->timer_project_combo->text(), "");
    app->timer_button->click();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{app.get(), "error", "Timer", NO_PROJECT}}));
    EXPECT_FALSE(store.db.active_timer());
    EXPECT_EQ(app->status_text(), "Ready");
    // The box is about the project list, which has the focus afterwards.
    QWidget* focus = app->focusWidget();
    EXPECT_TRUE(focus == app->timer_project_combo || app->timer_project_combo->isAncestorOf(focus));
}

TEST_F(TimerBar, StartsAndStopsFromTheBar) {
    store.add_project("Acme", "A-1");
    const std::int64_t beta = store.add_project("Beta", "");
    auto app = open();
    app->timer_project_combo->set_text("Beta  [no reference]");
    app->timer_category->setText("  Drafting ");
    app->timer_notes->setText(" Deed of sale ");
    app->timer_billable->setChecked(false);
    app->idle_notified_for = "2024-05-06T10:00:00+00:00";

    app->timer_button->click();
    const std::optional<TimerRecord> timer = store.db.active_timer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->project_id, beta);
    EXPECT_EQ(timer->category, "Drafting");
    EXPECT_EQ(timer->notes, "Deed of sale");
    EXPECT_EQ(timer->billable, 0);
    EXPECT_EQ(app->status_text(), "Timer running");
    EXPECT_EQ(app->idle_notified_for, std::nullopt);
    // The button and the display wait for the next tick.
    EXPECT_EQ(app->timer_button->text(), "Start timer");

    app->_tick();
    EXPECT_EQ(app->timer_button->text(), "Stop && save");
    EXPECT_EQ(accessible_name(app->timer_button), "Stop & save");
    EXPECT_EQ(style_class(app->timer_button), "Danger.TButton");
    EXPECT_TRUE(app->timer_elapsed->text().startsWith("00:00:0")) << app->timer_elapsed->text().toStdString();
    EXPECT_EQ(app->timer_project_combo->text(), "Beta  [no reference]");

    app->timer_button->click();
    EXPECT_FALSE(store.db.active_timer());
    const std::vector<EntryRow> entries = store.db.query_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].notes, "Deed of sale");
    EXPECT_EQ(app->status_text(), QStringLiteral("Timer saved as entry %1").arg(entries[0].id));
    // Only the notes are emptied; the other fields carry over to the next timer.
    EXPECT_EQ(app->timer_notes->text(), "");
    EXPECT_EQ(app->timer_category->text(), "  Drafting ");
    EXPECT_FALSE(app->timer_billable->isChecked());
    EXPECT_EQ(app->timer_project_combo->text(), "Beta  [no reference]");

    app->_tick();
    EXPECT_EQ(app->timer_button->text(), "Start timer");
    EXPECT_EQ(style_class(app->timer_button), "Accent.TButton");
    EXPECT_EQ(app->timer_elapsed->text(), "00:00:00");
    EXPECT_TRUE(dialogs.calls.empty());
}

// The bar opens with the project, category and billable flag of the last timer started (kept in
// the data file's settings), as long as the project is still active; otherwise with the defaults.
TEST_F(TimerBar, StartsWithTheLastTimersChoices) {
    store.add_project("Acme", "A-1");
    const std::int64_t beta = store.add_project("Beta", "");
    {
        auto app = open();
        EXPECT_EQ(app->timer_project_combo->text(), "Acme  [A-1]");
        app->timer_project_combo->set_text("Beta  [no reference]");
        app->timer_category->setText(" Drafting ");
        app->timer_billable->setChecked(false);
        app->timer_button->click();
        app->timer_button->click();
    }
    EXPECT_EQ(store.db.get_setting("timer_project_id"), std::to_string(beta));
    {
        auto app = open();
        EXPECT_EQ(app->timer_project_combo->text(), "Beta  [no reference]");
        EXPECT_EQ(app->timer_category->text(), "Drafting");
        EXPECT_FALSE(app->timer_billable->isChecked());
    }
    store.db.update_project(beta, {.active = false});
    {
        auto app = open();
        EXPECT_EQ(app->timer_project_combo->text(), "Acme  [A-1]");
        EXPECT_EQ(app->timer_category->text(), "Drafting");
    }
    // Values another program left in the settings that cannot be read count as never kept.
    put_setting("timer_project_id", "x");
    put_setting("timer_billable", "maybe");
    put_setting("timer_category", std::nullopt);
    auto app = open();
    EXPECT_EQ(app->timer_project_combo->text(), "Acme  [A-1]");
    EXPECT_EQ(app->timer_category->text(), "General");
    EXPECT_TRUE(app->timer_billable->isChecked());
    EXPECT_TRUE(dialogs.calls.empty());
}

// The category offers completion from the categories already used, whatever their letter case.
TEST_F(TimerBar, CategoryCompletesFromTheCategoriesUsed) {
    const std::int64_t acme = store.add_project("Acme", "A-1");
    store.add_entry(acme, "Drafting");
    store.add_entry(acme, "Court");
    auto app = open();
    QCompleter* completer = app->timer_category->completer();
    ASSERT_NE(completer, nullptr);
    EXPECT_EQ(completer->caseSensitivity(), Qt::CaseInsensitive);
    completer->setCompletionPrefix("dr");
    EXPECT_EQ(completer->currentCompletion(), "Drafting");
    store.add_entry(acme, "Research");
    app->refresh_all();
    completer->setCompletionPrefix("re");
    EXPECT_EQ(completer->currentCompletion(), "Research");
}

TEST_F(TimerBar, FollowsATimerStartedByAnotherProcess) {
    store.add_project("Acme", "A-1");
    const std::int64_t beta = store.add_project("Beta", "B-2");
    auto app = open();
    app->timer_category->setText("Mine");
    app->timer_notes->setText("my notes");
    EXPECT_EQ(app->timer_project_combo->text(), "Acme  [A-1]");

    ASSERT_EQ(run_store_child(store.db.path(), {"start", std::to_string(beta)}), "started");
    app->_tick();
    EXPECT_EQ(app->timer_project_combo->text(), "Beta  [B-2]");
    EXPECT_EQ(app->timer_button->text(), "Stop && save");
    EXPECT_EQ(style_class(app->timer_button), "Danger.TButton");
    EXPECT_TRUE(app->timer_elapsed->text().startsWith("00:00:0"));
    // The bar and the status line show the running timer, not what was typed for the next one.
    EXPECT_EQ(app->timer_category->text(), "General");
    EXPECT_EQ(app->timer_notes->text(), "");
    EXPECT_TRUE(app->timer_billable->isChecked());
    EXPECT_EQ(app->status_text(), "Timer running");
    app->timer_category->setText("Mine");

    // Another project chosen while the timer runs is undone at the next tick.
    app->timer_project_combo->set_text("Acme  [A-1]");
    app->_tick();
    EXPECT_EQ(app->timer_project_combo->text(), "Beta  [B-2]");

    // Stopping saves what the timer stored, not the bar's fields.
    app->timer_button->click();
    const std::vector<EntryRow> entries = store.db.query_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].project_id, beta);
    EXPECT_EQ(entries[0].category, "General");
    EXPECT_EQ(entries[0].notes, "");
    EXPECT_EQ(app->status_text(), QStringLiteral("Timer saved as entry %1").arg(entries[0].id));
    EXPECT_TRUE(dialogs.calls.empty());
}

// The button acts on the store's state, whatever it shows.
TEST_F(TimerBar, ButtonActsOnTheStoreNotOnItsText) {
    const std::int64_t acme = store.add_project("Acme", "A-1");
    auto app = open();

    // "Start timer" pressed while another process's timer runs stops and saves that timer.
    ASSERT_EQ(run_store_child(store.db.path(), {"start", std::to_string(acme)}), "started");
    ASSERT_EQ(app->timer_button->text(), "Start timer");
    app->timer_button->click();
    EXPECT_FALSE(store.db.active_timer());
    ASSERT_EQ(store.db.query_entries().size(), 1u);
    EXPECT_EQ(app->status_text(),
              QStringLiteral("Timer saved as entry %1").arg(store.db.query_entries()[0].id));

    // "Stop & save" pressed after another process stopped the timer starts a new one from the bar.
    app->timer_category->setText("Court");
    app->timer_button->click();
    app->_tick();
    ASSERT_EQ(app->timer_button->text(), "Stop && save");
    const std::string stopped = run_store_child(store.db.path(), {"stop"});
    ASSERT_EQ(stopped.rfind("entry ", 0), 0u) << stopped;
    app->timer_button->click();
    const std::optional<TimerRecord> timer = store.db.active_timer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->category, "Court");
    EXPECT_EQ(store.db.query_entries().size(), 2u);
    EXPECT_EQ(app->status_text(), "Timer running");
    EXPECT_TRUE(dialogs.calls.empty());
}

// A store refusal ends the action in the "Timer" box; the steps after it are not done.
TEST_F(TimerBar, RefusedStopShowsTheTimerBoxAndChangesNothingElse) {
    store.start_timer_ago(store.add_project("Acme", ""), 30);
    store.db.conn()->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON time_entries BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto app = open();
    app->timer_notes->setText("Keep");
    app->timer_button->click();
    EXPECT_EQ(
        dialogs.calls,
        (std::vector<DialogCall>{{app.get(), "error", "Timer", "The database operation failed: refused"}}));
    EXPECT_TRUE(store.db.active_timer());
    EXPECT_EQ(app->timer_notes->text(), "Keep");
    EXPECT_EQ(app->status_text(), "Timer recovered and running");
}

TEST_F(TimerBar, ArchivedRunningProjectShowsItsBareName) {
    const std::int64_t acme = store.add_project("Acme", "A-1");
    store.add_project("Beta", "");
    store.start_timer_ago(acme, 5);
    auto app = open();
    ProjectChanges archive;
    archive.active = false;
    store.db.update_project(acme, archive);
    app->refresh_all();
    EXPECT_EQ(app->timer_project_combo->choices(), QStringList{"Beta  [no reference]"});

    app->_tick();
    EXPECT_EQ(app->timer_project_combo->text(), "Acme");
    EXPECT_EQ(app->timer_button->text(), "Stop && save");

    // Stopped from the bar: the bare name stays until the next refresh and cannot start a timer.
    app->timer_button->click();
    app->_tick();
    EXPECT_EQ(app->timer_button->text(), "Start timer");
    EXPECT_EQ(app->timer_project_combo->text(), "Acme");
    app->timer_button->click();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{app.get(), "error", "Timer", NO_PROJECT}}));
    EXPECT_FALSE(store.db.active_timer());

    // Stopped elsewhere: the window reloads its views, pick lists included, so the bare name goes.
    store.db.start_timer(TestStore::timer_for(acme));
    app->_tick();
    EXPECT_EQ(app->timer_project_combo->text(), "Acme");
    store.db.stop_timer();
    app->_tick();
    EXPECT_EQ(app->timer_project_combo->text(), "Beta  [no reference]");
}

TEST_F(TimerBar, ShowsMoreThanNinetyNineHours) {
    store.start_timer_ago(store.add_project("Acme", ""), 360000);
    auto app = open();
    app->_tick();
    EXPECT_TRUE(app->timer_elapsed->text().startsWith("100:00:0"))
        << app->timer_elapsed->text().toStdString();
}

// A read that fails keeps the last display, shows nothing and ticks on; the next read catches up.
TEST_F(TimerBar, FailedReadKeepsTheDisplayAndTicksOn) {
    store.start_timer_ago(store.add_project("Acme", ""), 61);
    auto app = open();
    app->_tick();
    const QString shown = app->timer_elapsed->text();
    EXPECT_TRUE(shown.startsWith("00:01:0"));

    store.db.close();
    for (int i = 0; i < 3; ++i)
        app->_tick();
    EXPECT_EQ(app->timer_elapsed->text(), shown);
    EXPECT_EQ(app->timer_button->text(), "Stop && save");
    EXPECT_TRUE(app->tick_timer->isActive());
    EXPECT_EQ(app->tick_timer->interval(), 1000);
    EXPECT_TRUE(dialogs.calls.empty());

    store.db._connect();
    store.db.stop_timer();
    app->_tick();
    EXPECT_EQ(app->timer_elapsed->text(), "00:00:00");
    EXPECT_EQ(app->timer_button->text(), "Start timer");
}

TEST_F(TimerBar, IdleWatchIsArmedTenSecondsAfterConstruction) {
    TimeTrackerApp app(store.db, dialogs);
    EXPECT_TRUE(app.idle_timer->isSingleShot());
    EXPECT_TRUE(app.idle_timer->isActive());
    EXPECT_EQ(app.idle_timer->interval(), 10000);
    EXPECT_TRUE(app.idle_source);
}

// One warning per timer run; any action but "stop" and "ignore" warns. The threshold is read with
// the settings' whole-number rule ("+1_0" is 10 minutes).
TEST_F(TimerBar, IdleNotifyWarnsOncePerTimer) {
    for (const char* action : {"notify", "sleep"}) {
        SCOPED_TRACE(action);
        TestStore fresh;
        ScriptedDialogs boxes;
        fresh.add_project("Acme", "");
        fresh.db.set_settings({{"idle_minutes", " +1_0 "}, {"idle_action", action}});
        TimeTrackerApp app(fresh.db, boxes);
        app.tick_timer->stop();
        app.idle_timer->stop();
        double idle = 0;
        app.idle_source = [&] { return idle; };
        const std::vector<DialogCall> one_warning{{&app, "warning", "Idle timer", IDLE_WARNING}};

        app.timer_button->click();
        const std::string first_start = fresh.db.active_timer()->started_at;
        idle = 599;
        app._check_idle();
        EXPECT_TRUE(boxes.calls.empty());
        idle = 600;
        app._check_idle();
        EXPECT_EQ(boxes.calls, one_warning);
        EXPECT_EQ(app.idle_notified_for, first_start);
        // Back, then idle again: no second warning for this timer, which keeps running.
        idle = 0;
        app._check_idle();
        idle = 5000;
        app._check_idle();
        EXPECT_EQ(boxes.calls, one_warning);
        EXPECT_TRUE(fresh.db.active_timer());

        // The next timer started from the bar is watched anew, even within the same second.
        app.timer_button->click();
        app.timer_button->click();
        app._check_idle();
        EXPECT_EQ(boxes.calls.size(), 2u);

        // So is a timer started elsewhere, which has its own start time.
        fresh.db.stop_timer();
        fresh.start_timer_ago(1, 30);
        app._check_idle();
        EXPECT_EQ(boxes.calls.size(), 3u);
        EXPECT_EQ(app.idle_notified_for, fresh.db.active_timer()->started_at);
        EXPECT_EQ(fresh.db.query_entries().size(), 2u);
    }
}

TEST_F(TimerBar, IdleStopSavesTheTimerWithTheIdleTime) {
    store.start_timer_ago(store.add_project("Acme", ""), 600);
    idle_settings("5", "stop");
    auto app = open();
    const std::string started_at = store.db.active_timer()->started_at;
    app->timer_notes->setText("Typed meanwhile");
    app->set_status("Timer running");

    idle_seconds = 299.9;
    app->_check_idle();
    EXPECT_TRUE(dialogs.calls.empty());
    idle_seconds = 300;
    app->_check_idle();
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{{app.get(), "information", "Timer stopped", IDLE_STOPPED}}));
    EXPECT_FALSE(store.db.active_timer());
    const std::vector<EntryRow> entries = store.db.query_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_GE(entries[0].duration_seconds, 600);
    EXPECT_LE(entries[0].duration_seconds, 610);
    EXPECT_EQ(entries[0].started_at, started_at);
    EXPECT_EQ(app->idle_notified_for, started_at);
    // The status line names the entry and the notes are emptied, as after a stop from the bar.
    EXPECT_EQ(app->status_text(), QStringLiteral("Timer saved as entry %1").arg(entries[0].id));
    EXPECT_EQ(app->timer_notes->text(), "");

    app->_check_idle();
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

// A stop that fails shows nothing, leaves the timer running and is not tried again for it.
TEST_F(TimerBar, IdleStopThatFailsIsNotRetried) {
    store.start_timer_ago(store.add_project("Acme", ""), 600);
    idle_settings("1", "stop");
    store.db.conn()->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON time_entries BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto app = open();
    idle_seconds = 120;
    app->_check_idle();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(store.db.active_timer());
    EXPECT_EQ(app->idle_notified_for, store.db.active_timer()->started_at);
    EXPECT_TRUE(app->idle_timer->isActive());

    store.db.conn()->exec("DROP TRIGGER refuse");
    app->_check_idle();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(store.db.active_timer());
}

// Without a threshold, with "ignore" or without a timer, nothing happens and the idle time is not read.
TEST_F(TimerBar, IdleWatchOffNeverReadsTheIdleTime) {
    const std::int64_t acme = store.add_project("Acme", "");
    const struct {
        const char* name;
        std::optional<std::string> minutes;  // nullopt: no row at all
        std::optional<std::string> action;
        bool timer;
    } cases[] = {
        {"zero minutes", "0", "notify", true},    {"zero minutes, stop", "0", "stop", true},
        {"negative minutes", "-5", "stop", true}, {"no minutes row", std::nullopt, "notify", true},
        {"ignore", "15", "ignore", true},         {"ignore at one minute", "1", "ignore", true},
        {"no timer", "1", "notify", false},       {"no timer, no action row", "1", std::nullopt, false},
    };
    auto app = open();
    idle_seconds = 1e9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put_setting("idle_minutes", c.minutes);
        put_setting("idle_action", c.action);
        if (c.timer) store.start_timer_ago(acme, 3600);
        idle_reads = 0;
        app->_check_idle();
        EXPECT_EQ(idle_reads, 0);
        EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_EQ(app->idle_notified_for, std::nullopt);
        EXPECT_EQ(store.db.active_timer().has_value(), c.timer);
        EXPECT_TRUE(app->idle_timer->isActive());
        store.db.discard_timer();
    }
}

// A failing check shows nothing and the next one is still scheduled, ten seconds after it ended.
TEST_F(TimerBar, FailedIdleCheckIsSilentAndRearms) {
    store.start_timer_ago(store.add_project("Acme", ""), 3600);
    auto app = open();
    idle_seconds = 1e9;
    const std::string started_at = store.db.active_timer()->started_at;

    put_setting("idle_minutes", "abc");
    app->_check_idle();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(idle_reads, 0);
    EXPECT_TRUE(app->idle_timer->isActive());
    EXPECT_EQ(app->idle_timer->interval(), 10000);

    app->idle_timer->stop();
    store.db.close();
    app->_check_idle();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_TRUE(app->idle_timer->isActive());
    store.db._connect();

    // An idle source that fails is no more than an idle time of 0.
    put_setting("idle_minutes", "1");
    app->idle_source = [] { return -1.0; };
    app->_check_idle();
    app->idle_source = [] { return std::numeric_limits<double>::quiet_NaN(); };
    app->_check_idle();
    EXPECT_TRUE(dialogs.calls.empty());

    // The next check runs as usual, and the timer arms only once its box has been closed.
    app->idle_source = [] { return 60.0; };
    std::optional<bool> armed_while_open;
    dialogs.on_call = [&](const DialogCall&) { armed_while_open = app->idle_timer->isActive(); };
    app->idle_timer->stop();
    app->_check_idle();
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(armed_while_open, false);
    EXPECT_TRUE(app->idle_timer->isActive());
    EXPECT_EQ(app->idle_notified_for, started_at);
}

}  // namespace
}  // namespace quorvin
