// The main window by keyboard: the timer bar's Tab order and Return, the window's shortcuts, the
// tables' keys, Return in date fields, and Tab in the dialogs' notes.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "entries_fixture.h"
#include "ui/choice_list.h"
#include "ui/date_field.h"
#include "ui/project_dialog.h"

namespace quorvin::testing {
namespace {

// Whether the widget has the focus of its window (whether that window is active or not).
bool has_focus(QWidget* widget) {
    // The window's focus widget is used rather than the application's, so the check holds even
    // while the window is inactive. Accepting a descendant covers composite controls whose inner
    // child takes the focus.
    QWidget* focus = widget->window()->focusWidget();
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

// Presses keys on whatever has the focus, as a user does.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Keys go where the application's focus is, which needs an active window. A failed ASSERT
    // returns only from this helper.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// The title of the modal dialog that `action` opens, which is then closed; empty when none opened.
// The focus goes back to where it was, as when a user closes a dialog.
QString modal_title(const std::function<void()>& action) {
    // Remembered before the action, since the dialog takes the focus away.
    QWidget* focus = QApplication::focusWidget();
    QString title;
    // The zero-delay shot runs inside the dialog's own event loop, after action has shown it, and
    // closes it so that action can return; if no modal widget is up, title stays empty.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            title = modal->windowTitle();
            modal->close();
        }
    });
    action();
    // The window is activated again and the focus put back, so the next press reaches the same
    // widget.
    if (focus != nullptr) {
        focus->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(focus->window()));
        focus->setFocus();
    }
    return title;
}

class Keyboard : public EntriesFixture {
protected:
    // Shows and activates the window, since press sends keys to the application's focus widget and
    // that needs an active window.
    std::unique_ptr<TimeTrackerApp> shown() {
        auto app = open();
        app->tick_timer->stop();
        app->idle_timer->stop();
        app->show();
        app->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app.get()));
        return app;
    }
};

TEST_F(Keyboard, TabFollowsTheTimerBarFromLeftToRight) {
    project("Acme");
    auto app = shown();
    app->timer_project_combo->setFocus();
    QWidget* const order[] = {app->timer_category, app->timer_notes, app->timer_billable, app->timer_button};
    for (QWidget* next : order) {
        press(Qt::Key_Tab);
        EXPECT_TRUE(has_focus(next)) << next->metaObject()->className() << " after Tab";
    }
    // One more Tab leaves the timer bar.
    press(Qt::Key_Tab);
    EXPECT_FALSE(has_focus(app->timer_button));  // on into the tabs
    // Three steps back: to the timer button, then the billable check, then the notes.
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(has_focus(app->timer_notes));
}

TEST_F(Keyboard, ReturnInCategoryOrNotesStartsATimerButNeverStopsOne) {
    const std::int64_t acme = project("Acme");
    auto app = shown();
    // Acme is the only active project, so it is the one the timer starts for.
    for (QLineEdit* field : {app->timer_category, app->timer_notes}) {
        SCOPED_TRACE(field->accessibleName().toStdString());
        field->setFocus();
        press(Qt::Key_Return);
        ASSERT_TRUE(store.db.active_timer());
        EXPECT_EQ(store.db.active_timer()->project_id, acme);
        // A second Return-style key while the timer runs leaves it running; stop_timer then resets
        // the store for the next field.
        press(Qt::Key_Enter);
        EXPECT_TRUE(store.db.active_timer());  // still running
        store.db.stop_timer();
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Keyboard, ShortcutsSwitchTabsStartTheTimerAndReload) {
    project("Acme");
    auto app = shown();
    app->timer_notes->setFocus();
    QTabWidget* tabs = app->notebook;
    // Alt+1 to Alt+5 pick tabs 0 to 4 in turn, leaving the last tab current.
    for (int index = 0; index < tabs->count(); ++index) {
        press(Qt::Key_1 + index, Qt::AltModifier);
        EXPECT_EQ(tabs->currentIndex(), index);
    }
    // From the last tab, Ctrl+PageDown wraps to the first, and from the first, Ctrl+PageUp wraps
    // back to index 4.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 0);  // round to the first
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), 4);

    // Ctrl+Space toggles the timer: the first press starts it, the second stops it.
    press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(store.db.active_timer());
    press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(store.db.active_timer());

    // The entry is written straight into the store, so only the F5 reload can bring it into the
    // list; the status set just before must come back as "Ready".
    const int listed = app->entries_tree->row_count();
    entry(store.db.list_projects()[0].id, today_text(), "1");  // as another process would
    app->set_status("before");
    press(Qt::Key_F5);
    EXPECT_EQ(app->entries_tree->row_count(), listed + 1);
    EXPECT_EQ(app->status_text(), "Ready");
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Keyboard, ShortcutsOpenTheDialogsAndQuit) {
    auto app = shown();
    app->timer_notes->setFocus();
    EXPECT_EQ(modal_title([] { press(Qt::Key_N, Qt::ControlModifier); }), "Add time entry");
    EXPECT_EQ(modal_title([] { press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); }), "New project");

    // Named where a user looks for them: the menu shows its own, tooltips the others.
    EXPECT_EQ(app->exit_action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(app->add_entry_button->toolTip().endsWith("(Ctrl+N)"));
    EXPECT_TRUE(app->new_project_button->toolTip().endsWith("(Ctrl+Shift+N)"));
    EXPECT_TRUE(app->timer_button->toolTip().endsWith("(Ctrl+Space)"));
    EXPECT_TRUE(app->entry_apply_button->toolTip().contains("F5"));
    EXPECT_TRUE(app->run_report_button->toolTip().contains("F5"));
    EXPECT_TRUE(app->notebook->tabBar()->tabToolTip(2).startsWith("Alt+3"));
    // Alt+F and Alt+H open the menus, which still read File and Help.
    const QList<QAction*> menus = app->menuBar()->actions();
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Help");

    // processEvents lets the close run. The window then deletes itself later, so the unique
    // pointer gives it up, and sending DeferredDelete performs that deletion here.
    press(Qt::Key_Q, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_THROW(store.db.list_projects(), DatabaseError);  // on_close closed the store
    app.release();                                          // deleted by on_close
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Keyboard, ReturnEditsAndDeleteDeletesTheSelectedRow) {
    const std::int64_t acme = project("Acme");
    const std::int64_t id = entry(acme, today_text(), "1");
    auto app = shown();

    app->notebook->setCurrentIndex(1);
    app->entries_tree->select_key(QString::number(id));
    app->entries_tree->view()->setFocus();
    EXPECT_EQ(modal_title([] { press(Qt::Key_Return); }), "Edit time entry");
    EXPECT_EQ(modal_title([] { press(Qt::Key_Enter); }), "Edit time entry");
    // Answering no to the delete question leaves the row in place, which get_entry confirms at the
    // end.
    dialogs.answers = {false};
    press(Qt::Key_Delete);
    EXPECT_EQ(dialogs.calls.back().title, "Delete time entry");

    app->notebook->setCurrentIndex(2);
    app->projects_tree->select_key(QString::number(acme));
    app->projects_tree->view()->setFocus();
    EXPECT_EQ(modal_title([] { press(Qt::Key_Return); }), "Edit project");
    dialogs.answers = {false};
    press(Qt::Key_Delete);
    EXPECT_EQ(dialogs.calls.back().title, "Delete project");

    // The Overview's recent entries open too, by key and by double-click.
    app->notebook->setCurrentIndex(0);
    app->recent_tree->select_key(QString::number(id));
    app->recent_tree->view()->setFocus();
    EXPECT_EQ(modal_title([] { press(Qt::Key_Return); }), "Edit time entry");
    QTableView* recent = app->recent_tree->view();
    // The centre of the first row's second column, as the target of a double-click.
    const QPoint first_row = recent->visualRect(recent->model()->index(0, 1)).center();
    EXPECT_EQ(modal_title([&] { QTest::mouseDClick(recent->viewport(), Qt::LeftButton, {}, first_row); }),
              "Edit time entry");
    // Only the two delete questions went through the scripted dialogs; the edit dialogs were
    // closed by modal_title.
    EXPECT_EQ(dialogs.calls.size(), 2u);  // the two questions, nothing else
    EXPECT_TRUE(store.db.get_entry(id));
}

TEST_F(Keyboard, ReturnInADateFieldAppliesTheFilterOrRunsTheReport) {
    const std::int64_t acme = project("Acme");
    entry(acme, "2024-05-06", "1");
    auto app = shown();
    // The default filter leaves out the 2024-05-06 entry, so the list starts empty.
    ASSERT_EQ(app->entries_tree->row_count(), 0);

    app->notebook->setCurrentIndex(1);
    app->entry_from_edit->setText("2024-05-01");
    app->entry_from_edit->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(app->entries_tree->row_count(), 1);

    app->notebook->setCurrentIndex(3);
    // Both report dates are filled and the focus is put in the "to" field, so Enter runs the
    // report from there.
    app->report_to_edit->setText("2024-05-31");
    app->report_from_edit->setText("2024-05-01");
    app->report_to_edit->setFocus();
    press(Qt::Key_Enter);
    EXPECT_EQ(app->report_data.size(), 1u);
    EXPECT_TRUE(dialogs.calls.empty());
}

// Tab and Shift+Tab leave the notes of both dialogs; Ctrl+Tab writes a tab character.
TEST_F(Keyboard, TabLeavesTheNotesOfTheDialogs) {
    project("Acme");
    auto app = shown();
    // Ctrl+Tab writes a tab character and keeps the focus, while Tab and Shift+Tab move on. The
    // text is still a single tab at the end, so neither of those wrote one.
    const auto check = [](QPlainTextEdit* notes, QWidget* before, QWidget* after) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(notes->window()));
        notes->setFocus();
        QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(notes->toPlainText(), "\t");
        EXPECT_TRUE(has_focus(notes));
        QTest::keyClick(notes, Qt::Key_Tab);
        EXPECT_TRUE(has_focus(after));
        notes->setFocus();
        QTest::keyClick(notes, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(has_focus(before));
        EXPECT_EQ(notes->toPlainText(), "\t");
    };
    // The dialogs are built directly so that each can be checked without a shortcut opening it.
    EntryDialog entry_dialog(app.get(), store.db, dialogs, std::nullopt);
    entry_dialog.show();
    check(entry_dialog.notes_edit, entry_dialog.billable_check, entry_dialog.cancel_button);
    entry_dialog.close();
    ProjectDialog project_dialog(app.get(), store.db, std::nullopt, dialogs);
    project_dialog.show();
    check(project_dialog.notes, project_dialog.active, project_dialog.cancel_button);
}

}  // namespace
}  // namespace quorvin::testing
