// The running timer beyond the timer bar: the status icon (through a stand-in tray), the window title,
// closing to the status area, the idle question, the views following timers of other processes, and
// the date views moving on at midnight.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "paths/paths.h"
#include "quick_actions/quick_start.h"
#include "support/scripted_dialogs.h"
#include "support/store_child.h"
#include "support/test_store.h"
#include "ui/choice_list.h"
#include "ui/qt_text.h"
#include "ui/status_icon.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

using testing::DialogCall;
using testing::run_store_child;
using testing::ScriptedDialogs;
using testing::TestStore;

constexpr char BASE_TITLE[] = "Quorvin Time Tracker - Quorvin Software";
constexpr char NOT_RUNNING_TIP[] = "Quorvin Time Tracker\nNo timer running";

// A tray that keeps what it was given.
class FakeTray final : public TrayIcon {
public:
    struct State {
        QImage icon;
        QString tool_tip;
        QMenu* menu = nullptr;
        bool shown = false;
        int icon_changes = 0;
    };
    explicit FakeTray(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void set_icon(const QIcon& icon) override {
        state_->icon = icon.pixmap(QSize(22, 22)).toImage();
        ++state_->icon_changes;
    }
    void set_tool_tip(const QString& text) override { state_->tool_tip = text; }
    void set_menu(QMenu* menu) override { state_->menu = menu; }
    void show() override { state_->shown = true; }
    void click() const { on_click(); }

private:
    std::shared_ptr<State> state_;
};

// The menu's visible entries as a screen reader names them.
QStringList spoken_entries(QMenu* menu) {
    QStringList names;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; face != nullptr && i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        // A closed menu's entries are all invisible to a screen reader: the action says which show.
        const auto* action = qobject_cast<QAction*>(child->object());
        if (action == nullptr || action->isSeparator() || !action->isVisible()) continue;
        EXPECT_EQ(child->role(), QAccessible::MenuItem);
        names << child->text(QAccessible::Name);
    }
    return names;
}

QImage image(const QIcon& icon) {
    return icon.pixmap(QSize(22, 22)).toImage();
}

Instant instant_of(const QDateTime& local) {
    return Instant(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

class RunningTimer : public ::testing::Test {
protected:
    // The window with both periodic tasks stopped, with a stand-in tray when `tray` is true.
    std::unique_ptr<TimeTrackerApp> open(bool tray = true) {
        auto app = std::make_unique<TimeTrackerApp>(store.db, dialogs);
        app->tick_timer->stop();
        app->idle_timer->stop();
        app->idle_source = [this] { return idle_seconds; };
        if (tray) {
            fake = new FakeTray(tray_state);
            app->status_icon->set_tray(std::unique_ptr<TrayIcon>(fake));
        }
        return app;
    }

    TestStore store;
    ScriptedDialogs dialogs;
    std::shared_ptr<FakeTray::State> tray_state = std::make_shared<FakeTray::State>();
    FakeTray* fake = nullptr;
    double idle_seconds = 0;
};

// ---- Status icon and title ----

TEST(StatusIconFaces, RunningDiffersFromIdleAndEveryFaceHasEverySize) {
    for (const int size : {16, 22, 32, 48}) {
        SCOPED_TRACE(size);
        const QImage idle = StatusIcon::idle_icon().pixmap(QSize(size, size)).toImage();
        const QImage running = StatusIcon::running_icon().pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(running.size(), QSize(size, size));
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                differing += idle.pixel(x, y) != running.pixel(x, y);
        // The dot covers about a fifth of the icon: plainly visible, also at 16 pixels.
        EXPECT_GT(differing, size * size / 8);
    }
}

TEST_F(RunningTimer, WithoutATrayNothingChangesAndNothingFails) {
    store.add_project("Acme", "A-1");
    store.db.set_settings({{KEEP_RUNNING_SETTING, "1"}});
    QPointer<TimeTrackerApp> app = open(false).release();
    EXPECT_FALSE(app->status_icon->available());
    store.start_timer_ago(1, 5);
    app->_tick();
    EXPECT_TRUE(app->status_icon->shows_running());
    // The close button still ends the program: there is no status area to keep running in.
    app->show();
    app->close();
    EXPECT_FALSE(store.db.is_open());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(app.isNull());
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(RunningTimer, IconTooltipMenuAndTitleFollowTheTimer) {
    const std::int64_t acme = store.add_project("Acme Ltd", "M-1");
    auto app = open();
    EXPECT_TRUE(tray_state->shown);
    EXPECT_EQ(tray_state->menu, app->status_icon->menu());
    EXPECT_EQ(tray_state->icon, image(StatusIcon::idle_icon()));
    EXPECT_EQ(tray_state->tool_tip, NOT_RUNNING_TIP);
    EXPECT_EQ(spoken_entries(tray_state->menu), (QStringList{"Start timer...", "Show window", "Quit"}));
    app->_tick();
    EXPECT_EQ(app->windowTitle(), BASE_TITLE);

    store.start_timer_ago(acme, 5025);
    app->_tick();
    EXPECT_EQ(tray_state->icon, image(StatusIcon::running_icon()));
    EXPECT_NE(tray_state->icon, image(StatusIcon::idle_icon()));
    const QString elapsed = app->timer_elapsed->text();
    EXPECT_TRUE(elapsed.startsWith("01:23:4")) << elapsed.toStdString();
    EXPECT_EQ(tray_state->tool_tip, "Quorvin Time Tracker\n" + elapsed + " Acme Ltd  [M-1]");
    EXPECT_EQ(app->windowTitle(), elapsed + " Acme Ltd  [M-1] - Quorvin Time Tracker - Quorvin Software");
    EXPECT_EQ(spoken_entries(tray_state->menu), (QStringList{"Stop & save", "Show window", "Quit"}));
    // The icon is set again only when the timer starts or stops, not at every tick.
    const int icon_changes = tray_state->icon_changes;
    app->_tick();
    EXPECT_EQ(tray_state->icon_changes, icon_changes);

    // An archived project shows by its bare name, as in the bar.
    ProjectChanges archive;
    archive.active = false;
    store.db.update_project(acme, archive);
    app->refresh_all();
    app->_tick();
    EXPECT_TRUE(app->windowTitle().endsWith(" Acme Ltd - Quorvin Time Tracker - Quorvin Software"));

    store.db.stop_timer();
    app->_tick();
    EXPECT_EQ(tray_state->icon, image(StatusIcon::idle_icon()));
    EXPECT_EQ(tray_state->tool_tip, NOT_RUNNING_TIP);
    EXPECT_EQ(app->windowTitle(), BASE_TITLE);
    EXPECT_EQ(spoken_entries(tray_state->menu), (QStringList{"Start timer...", "Show window", "Quit"}));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(RunningTimer, StopAndSaveFromTheMenuIsTheBarsStopWithItsBoxes) {
    store.start_timer_ago(store.add_project("Acme", ""), 90);
    auto app = open();
    app->_tick();
    app->status_icon->stop_action->trigger();
    const std::vector<EntryRow> entries = store.db.query_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_GE(entries[0].duration_seconds, 90);
    EXPECT_EQ(app->status_text(), QStringLiteral("Timer saved as entry %1").arg(entries[0].id));
    EXPECT_EQ(app->timer_notes->text(), "");
    EXPECT_TRUE(dialogs.calls.empty());
    // Nothing more to reload at the next tick: the stop was this window's own.
    app->entry_summary->setText("unchanged");
    app->_tick();
    EXPECT_EQ(app->entry_summary->text(), "unchanged");

    // Pressed after the timer was stopped elsewhere: the bar's box, and no timer is started.
    app->status_icon->stop_action->trigger();
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{{app.get(), "error", "Timer", "There is no active timer to stop."}}));
    EXPECT_FALSE(store.db.active_timer());
}

TEST_F(RunningTimer, ClickAndShowWindowBringTheWindowBack) {
    auto app = open();
    for (const bool by_click : {true, false}) {
        SCOPED_TRACE(by_click);
        app->hide();
        if (by_click) {
            fake->click();
        } else {
            app->status_icon->show_action->trigger();
        }
        EXPECT_TRUE(app->isVisible());
    }
    app->showMinimized();
    fake->click();
    EXPECT_FALSE(app->isMinimized());
}

TEST_F(RunningTimer, StartTimerFromTheMenuOpensTheQuickStartOnce) {
    const std::int64_t beta = store.add_project("Beta", "B-2");
    auto app = open();
    app->status_icon->start_action->trigger();
    app->status_icon->start_action->trigger();
    std::vector<QuickStartDialog*> open_dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QuickStartDialog*>(widget); dialog && dialog->isVisible())
            open_dialogs.push_back(dialog);
    }
    ASSERT_EQ(open_dialogs.size(), 1u);
    QPointer<QuickStartDialog> dialog = open_dialogs[0];
    EXPECT_EQ(dialog->windowTitle(), "Start timer - Quorvin Time Tracker");
    dialog->category->setText("Legal review");
    dialog->notes->setPlainText("Deed");
    dialog->billable->setChecked(false);
    dialog->start_button->click();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{dialog.data(), "information", "Timer started",
                                                       "Timer started for Beta."}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // The window takes the timer up at its next tick, as one started by another process.
    app->_tick();
    EXPECT_EQ(store.db.active_timer()->project_id, beta);
    EXPECT_EQ(app->status_text(), "Timer running");
    EXPECT_EQ(app->timer_category->text(), "Legal review");
    EXPECT_EQ(app->timer_notes->text(), "Deed");
    EXPECT_FALSE(app->timer_billable->isChecked());
}

// The quick start opened from the menu closes with the window, which owns the store's use.
TEST_F(RunningTimer, QuickStartClosesWithTheWindow) {
    store.add_project("Beta", "");
    QPointer<TimeTrackerApp> app = open().release();
    app->status_icon->start_action->trigger();
    QPointer<QuickStartDialog> dialog;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QuickStartDialog*>(widget)) dialog = found;
    }
    ASSERT_FALSE(dialog.isNull());
    app->status_icon->quit_action->trigger();
    EXPECT_FALSE(store.db.is_open());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(app.isNull());
    EXPECT_TRUE(dialog.isNull());
}

// The menu stays usable while a dialog of the window waits for an answer (the panel draws it, and an
// application-modal dialog does not block it): its entries bring the window and the dialog to the
// front instead of acting under the dialog, which "Quit" would delete with the window.
TEST_F(RunningTimer, MenuEntriesBringAnOpenDialogForwardInsteadOfActing) {
    store.start_timer_ago(store.add_project("Acme", ""), 90);
    auto app = open();
    app->_tick();
    app->hide();
    bool checked = false;
    QTimer::singleShot(0, app.get(), [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->windowTitle(), "New project");
        for (QAction* entry :
             {app->status_icon->quit_action, app->status_icon->stop_action, app->status_icon->show_action}) {
            SCOPED_TRACE(entry->text().toStdString());
            app->hide();
            entry->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(app->isVisible());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(store.db.is_open());
            EXPECT_TRUE(store.db.active_timer());
        }
        store.db.stop_timer();
        app->_tick();
        app->status_icon->start_action->trigger();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            EXPECT_EQ(qobject_cast<QuickStartDialog*>(widget), nullptr);
        }
        checked = true;
        dialog->close();
    });
    app->add_project();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(dialogs.calls.empty());
    // Once the dialog is answered, the entries act again.
    app->status_icon->quit_action->trigger();
    EXPECT_FALSE(store.db.is_open());
}

// ---- Closing to the status area ----

TEST_F(RunningTimer, CloseKeepsRunningInTheStatusAreaOnlyWhenAskedAndATrayExists) {
    const struct {
        const char* name;
        const char* setting;  // nullptr: no row
        bool tray;
        bool keeps_running;
    } cases[] = {
        {"on, with a tray", "1", true, true},
        {"off", "0", true, false},
        {"no row", nullptr, true, false},
        {"on, without a tray", "1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStore fresh;
        if (c.setting) fresh.db.set_settings({{KEEP_RUNNING_SETTING, c.setting}});
        QPointer<TimeTrackerApp> app = new TimeTrackerApp(fresh.db, dialogs);
        if (c.tray) app->status_icon->set_tray(std::make_unique<FakeTray>(tray_state));
        app->show();
        app->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(!app.isNull(), c.keeps_running);
        EXPECT_EQ(fresh.db.is_open(), c.keeps_running);
        if (!c.keeps_running) continue;
        EXPECT_FALSE(app->isVisible());
        // "Quit" ends the program.
        app->status_icon->quit_action->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(app.isNull());
        EXPECT_FALSE(fresh.db.is_open());
    }
    // "File" > "Exit" ends the program too, whatever the setting.
    TestStore fresh;
    fresh.db.set_settings({{KEEP_RUNNING_SETTING, "1"}});
    QPointer<TimeTrackerApp> app = new TimeTrackerApp(fresh.db, dialogs);
    app->status_icon->set_tray(std::make_unique<FakeTray>(tray_state));
    app->exit_action->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(app.isNull());
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(RunningTimer, SettingsTabLoadsAndSavesTheCloseChoice) {
    auto app = open();
    QCheckBox* check = app->settings_keep_running_check;
    EXPECT_EQ(check->text(), "Keep running in the status area when the window is closed");
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(app->settings_idle_action_combo->choices(), (QStringList{"notify", "stop", "ignore", "ask"}));

    check->setChecked(true);
    app->settings_idle_action_combo->set_text("ask");
    app->save_settings_button->click();
    EXPECT_EQ(store.db.get_setting(KEEP_RUNNING_SETTING), "1");
    EXPECT_EQ(store.db.get_setting("idle_action"), "ask");
    check->setChecked(false);
    app->refresh_all();
    EXPECT_TRUE(check->isChecked());
    check->setChecked(false);
    app->save_settings_button->click();
    EXPECT_EQ(store.db.get_setting(KEEP_RUNNING_SETTING), "0");
    EXPECT_EQ(dialogs.calls.size(), 2u);  // "Settings were saved." twice
}

// ---- The idle question ----

class IdleQuestion : public RunningTimer {
protected:
    void SetUp() override {
        project = store.add_project("Acme", "A-1");
        store.db.set_settings({{"idle_minutes", "15"}, {"idle_action", "ask"}});
        start = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) -
                std::chrono::hours(2);
        store.db.start_timer(TestStore::timer_for(project), start);
        app = open();
        app->clock = [this] { return now; };
        now = start + std::chrono::seconds(3600);
        // An hour before midnight the clock set here is on the day before the one the window opened
        // on; the window's views are those of the clock's day, so that no tick rolls them over.
        app->tick_watch.day = app->today();
        idle_seconds = 1200;
    }

    QString expected_text(std::int64_t idle) const {
        const QDateTime last = local_date_time(now - std::chrono::seconds(idle));
        const QString since = last.date() == local_date_time(now).date() ? last.toString("HH:mm")
                                                                         : last.toString("yyyy-MM-dd HH:mm");
        const std::int64_t minutes = idle / 60;
        return QStringLiteral("No input since %1 (%2 %3).")
            .arg(since)
            .arg(minutes)
            .arg(minutes == 1 ? "minute" : "minutes");
    }

    std::int64_t project = 0;
    Instant start;
    Instant now;
    std::unique_ptr<TimeTrackerApp> app;
};

TEST_F(IdleQuestion, AsksOncePerTimerWithItsThreeAnswers) {
    app->timer_notes->setText("Keep");
    dialogs.choice_answers = {0};  // Keep idle time
    idle_seconds = 899;
    app->_check_idle();
    EXPECT_TRUE(dialogs.calls.empty());
    idle_seconds = 1200;
    app->_check_idle();
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{{app.get(), "choice", "Idle timer", utf8(expected_text(1200))}}));
    const ScriptedDialogs::Choice asked{{"&Keep idle time", "&Discard idle time", "&Stop && save"}, 0, 0};
    EXPECT_EQ(dialogs.choices, std::vector<ScriptedDialogs::Choice>{asked});
    // Kept: the timer runs on, untouched, and this run is not asked about again.
    EXPECT_TRUE(store.db.active_timer());
    EXPECT_TRUE(store.db.query_entries().empty());
    EXPECT_EQ(app->timer_notes->text(), "Keep");
    app->_check_idle();
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

TEST_F(IdleQuestion, DiscardEndsTheEntryAtTheLastInputAsWhenTheQuestionOpened) {
    // The user comes back while the question is open: the figures stay those of its opening.
    dialogs.on_call = [this](const DialogCall&) {
        idle_seconds = 0;
        now += std::chrono::minutes(7);
    };
    dialogs.choice_answers = {1};
    app->_check_idle();
    EXPECT_FALSE(store.db.active_timer());
    const std::vector<EntryRow> entries = store.db.query_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].duration_seconds, 3600 - 1200);
    EXPECT_EQ(entries[0].ended_at, format_utc_timestamp(start + std::chrono::seconds(2400)));
    EXPECT_EQ(app->status_text(), QStringLiteral("Timer saved as entry %1").arg(entries[0].id));
    EXPECT_EQ(app->timer_notes->text(), "");
    EXPECT_EQ(dialogs.calls.size(), 1u);
    // The entries and the Overview show it at once; the next tick has nothing left to reload.
    EXPECT_EQ(app->recent_tree->model()->rows().size(), 1u);
    app->entry_summary->setText("unchanged");
    // The seven minutes may have crossed midnight, which rolls the date views over, reloading them.
    app->tick_watch.day = app->today();
    app->_tick();
    EXPECT_EQ(app->entry_summary->text(), "unchanged");
}

TEST_F(IdleQuestion, DiscardSavesAtLeastOneSecond) {
    // Idle since before the timer started (it was started elsewhere while nobody was at the computer).
    idle_seconds = 5000;
    dialogs.choice_answers = {1};
    app->_check_idle();
    const std::vector<EntryRow> entries = store.db.query_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].duration_seconds, 1);
}

TEST_F(IdleQuestion, StopAndSaveKeepsTheIdleTime) {
    dialogs.on_call = [this](const DialogCall&) { now += std::chrono::seconds(30); };
    dialogs.choice_answers = {2};
    app->_check_idle();
    const std::vector<EntryRow> entries = store.db.query_entries();
    ASSERT_EQ(entries.size(), 1u);
    // Up to the answer, the time the question was open included.
    EXPECT_EQ(entries[0].duration_seconds, 3630);
    EXPECT_EQ(app->status_text(), QStringLiteral("Timer saved as entry %1").arg(entries[0].id));
}

// Another process stopped the timer, or stopped it and started another, while the question was open:
// the answer touches no other run and says why.
TEST_F(IdleQuestion, AnswerForATimerThatIsGoneSavesNothing) {
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted);
        idle_seconds = 1200;
        app->idle_notified_for.reset();
        dialogs.calls.clear();
        dialogs.on_call = [&](const DialogCall& call) {
            if (call.kind != "choice") return;
            ASSERT_EQ(run_store_child(store.db.path(), {"stop"}).rfind("entry ", 0), 0u);
            if (restarted) {
                ASSERT_EQ(run_store_child(store.db.path(), {"start", std::to_string(project)}), "started");
            }
        };
        dialogs.choice_answers = {1};
        const std::size_t before = store.db.query_entries().size();
        app->_check_idle();
        EXPECT_EQ(store.db.query_entries().size(), before + 1);  // the other process's stop only
        ASSERT_EQ(dialogs.calls.size(), 2u);
        EXPECT_EQ(dialogs.calls[1],
                  (DialogCall{app.get(), "error", "Timer",
                              restarted ? "The timer was stopped and another one started in the meantime; "
                                          "nothing was saved."
                                        : "There is no active timer to stop."}));
        EXPECT_EQ(store.db.active_timer().has_value(), restarted);
        if (!restarted) store.db.start_timer(TestStore::timer_for(project), now - std::chrono::seconds(60));
    }
}

TEST_F(IdleQuestion, SaysSinceWhenInMinutesWithTheDateWhenNotToday) {
    for (const std::int64_t idle : {900, 3599, 60 * 24 * 60}) {
        SCOPED_TRACE(idle);
        TestStore fresh;
        ScriptedDialogs boxes;
        fresh.add_project("Acme", "");
        fresh.db.set_settings({{"idle_minutes", "1"}, {"idle_action", "ask"}});
        fresh.start_timer_ago(1, 10);
        TimeTrackerApp window(fresh.db, boxes);
        window.tick_timer->stop();
        window.idle_timer->stop();
        window.clock = [this] { return now; };
        window.idle_source = [idle] { return static_cast<double>(idle); };
        boxes.choice_answers = {0};
        window._check_idle();
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text, utf8(expected_text(idle)));
    }
    // One minute is one.
    now = start + std::chrono::seconds(60);
    EXPECT_TRUE(expected_text(60).endsWith("(1 minute)."));
}

// ---- The views follow timers of other processes ----

TEST_F(RunningTimer, ViewsFollowAQuickStartAndStopInAnotherProcess) {
    store.add_project("Acme", "A-1");
    const std::int64_t beta = store.add_project("Beta", "B-2");
    auto app = open();
    app->notebook->setCurrentWidget(app->reports_page);
    app->run_report();
    EXPECT_TRUE(app->report_data.empty());
    app->timer_category->setText("Development");
    app->timer_notes->setText("mine");
    app->settings_rate_edit->setText("99");  // typed, not saved
    app->set_status("Timer saved as entry 1");

    ASSERT_EQ(run_store_child(store.db.path(), {"start", std::to_string(beta), "Legal review",
                                                "Working on: /tmp/deed.odt", "0"}),
              "started");
    app->_tick();
    EXPECT_EQ(app->status_text(), "Timer running");
    EXPECT_EQ(app->timer_project_combo->text(), "Beta  [B-2]");
    EXPECT_EQ(app->timer_category->text(), "Legal review");
    EXPECT_EQ(app->timer_notes->text(), "Working on: /tmp/deed.odt");
    EXPECT_FALSE(app->timer_billable->isChecked());
    EXPECT_EQ(app->settings_rate_edit->text(), "99");

    const std::string stopped = run_store_child(store.db.path(), {"stop"});
    ASSERT_EQ(stopped.rfind("entry ", 0), 0u) << stopped;
    app->_tick();
    EXPECT_EQ(app->status_text(), "Ready");
    EXPECT_EQ(app->timer_notes->text(), "");
    // The saved entry shows in Time entries, the Overview and the open report without "Apply" or
    // "Run report".
    ASSERT_EQ(app->entries_tree->model()->rows().size(), 1u);
    EXPECT_EQ(app->entries_tree->model()->rows()[0].key, QString::fromStdString(stopped.substr(6)));
    ASSERT_EQ(app->recent_tree->model()->rows().size(), 1u);
    EXPECT_EQ(app->report_data.size(), 1u);
    EXPECT_EQ(app->settings_rate_edit->text(), "99");

    // Once: the next ticks reload nothing.
    app->entry_summary->setText("unchanged");
    app->_tick();
    app->_tick();
    EXPECT_EQ(app->entry_summary->text(), "unchanged");
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(RunningTimer, ARecoveredTimerShowsItsOwnValues) {
    store.add_project("Acme", "A-1");
    store.db.start_timer({.project_id = 1, .category = "Court", .notes = "Hearing", .billable = false});
    auto app = open();
    EXPECT_EQ(app->status_text(), "Timer recovered and running");
    EXPECT_EQ(app->timer_category->text(), "Court");
    EXPECT_EQ(app->timer_notes->text(), "Hearing");
    EXPECT_FALSE(app->timer_billable->isChecked());
    // Nothing to reload at the first tick.
    app->entry_summary->setText("unchanged");
    app->_tick();
    EXPECT_EQ(app->entry_summary->text(), "unchanged");
    EXPECT_EQ(app->status_text(), "Timer recovered and running");
}

// ---- Midnight ----

TEST_F(RunningTimer, DateViewsMoveOnAtMidnight) {
    const std::int64_t acme = store.add_project("Acme", "");
    // Sunday 2027-02-28, then Monday 2027-03-01: a new day, a new week and a new month.
    store.add_entry(acme, "Sunday", "2027-02-28");
    store.add_entry(acme, "Monday", "2027-03-01");
    store.add_entry(acme, "Monday", "2027-03-01");
    auto app = open();
    Instant now = instant_of(QDateTime(QDate(2027, 2, 28), QTime(23, 59, 58)));
    app->clock = [&] { return now; };
    app->_tick();
    EXPECT_EQ(app->entry_from_edit->text(), "2027-02-22");
    EXPECT_EQ(app->entry_to_edit->text(), "2027-02-28");
    EXPECT_EQ(app->report_from_edit->text(), "2027-02-01");
    EXPECT_EQ(app->report_to_edit->text(), "2027-02-28");
    EXPECT_EQ(app->today_metric->text(), "1.00 h");
    EXPECT_EQ(app->entries_tree->model()->rows().size(), 1u);
    EXPECT_EQ(app->report_data.size(), 1u);

    now = instant_of(QDateTime(QDate(2027, 3, 1), QTime(0, 0, 1)));
    app->_tick();
    EXPECT_EQ(app->entry_from_edit->text(), "2027-03-01");
    EXPECT_EQ(app->entry_to_edit->text(), "2027-03-01");
    EXPECT_EQ(app->entries_tree->model()->rows().size(), 2u);
    EXPECT_EQ(app->today_metric->text(), "2.00 h");
    EXPECT_EQ(app->week_metric->text(), "2.00 h");
    EXPECT_EQ(app->report_from_edit->text(), "2027-03-01");
    EXPECT_EQ(app->report_to_edit->text(), "2027-03-01");
    EXPECT_EQ(app->report_data.size(), 2u);

    // The Custom view and report dates the user typed stay as they are.
    app->entry_custom_radio->click();
    app->entry_from_edit->setText("2027-01-01");
    app->report_from_edit->setText("2027-01-01");
    app->report_to_edit->setText("2027-02-28");
    now = instant_of(QDateTime(QDate(2027, 3, 2), QTime(0, 0, 1)));
    app->_tick();
    EXPECT_EQ(app->entry_from_edit->text(), "2027-01-01");
    EXPECT_EQ(app->entry_to_edit->text(), "2027-03-01");
    EXPECT_EQ(app->report_from_edit->text(), "2027-01-01");
    EXPECT_EQ(app->report_to_edit->text(), "2027-02-28");
    EXPECT_EQ(app->today_metric->text(), "0.00 h");
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace quorvin
