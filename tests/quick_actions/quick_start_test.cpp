// Quick start: elapsed text, context cleaning, the window's opening conditions, starting, keys, exit status.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "quick_actions/quick_start.h"
#include "support/scripted_dialogs.h"
#include "support/test_store.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::DialogCall;
using testing::ScriptedDialogs;
using testing::TestStore;

QStringList items(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// HH:MM:SS with at least two digits each, hours unbounded, negative counted as zero.
TEST(FormatElapsed, WritesHoursMinutesSeconds) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},      {1, "00:00:01"},       {59, "00:00:59"},        {60, "00:01:00"},
        {3599, "00:59:59"},   {3600, "01:00:00"},    {3725, "01:02:05"},      {86399, "23:59:59"},
        {359999, "99:59:59"}, {360000, "100:00:00"}, {3600000, "1000:00:00"}, {-1, "00:00:00"},
        {-86400, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_elapsed(c.seconds), c.text) << c.seconds;
}

class NormalizeContext : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        root_ = fs::canonical(dir_.path());
        fs::current_path(root_);
    }
    void TearDown() override { fs::current_path(previous_); }

    testing::TempDir dir_;
    fs::path previous_;
    fs::path root_;
};

// Trim, unquote, drop unreplaced placeholders, then make absolute with links resolved.
TEST_F(NormalizeContext, CleansTheShellArgument) {
    fs::create_directory(root_ / "real");
    testing::write_file(root_ / "real" / "report.docx", "x");
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    const std::string quoted = "\"" + (root_ / "real" / "report.docx").string() + "\"";

    const struct {
        std::optional<std::string> value;
        std::string expected;
    } cases[] = {
        {std::nullopt, ""},
        {"", ""},
        {"   ", ""},
        {"%1", ""},
        {"%V", ""},
        {"%v", ""},
        {"  \"%1\"  ", ""},
        {"%2", (root_ / "%2").string()},
        {"\"\"", ""},
        {"  \"\"\"\"  ", ""},
        {"\xE2\x80\x83\"\"\xC2\xA0", ""},   // Unicode spaces around the quotes count as white space
        {"\" \"", (root_ / " ").string()},  // spaces between quotes stay and are not empty
        {quoted, (root_ / "real" / "report.docx").string()},
        {"  " + quoted + "\t\n", (root_ / "real" / "report.docx").string()},
        {"\"\"" + quoted + "\"", (root_ / "real" / "report.docx").string()},
        {"notes.txt", (root_ / "notes.txt").string()},
        {"./real/../real/report.docx", (root_ / "real" / "report.docx").string()},
        {"link/report.docx", (root_ / "real" / "report.docx").string()},
        {"link/missing/more.txt", (root_ / "real" / "missing" / "more.txt").string()},
        {"\"My Folder\\\"", (root_ / "My Folder\\").string()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_context(c.value), c.expected) << (c.value ? "[" + *c.value + "]" : "(absent)");
    }
}

TEST_F(NormalizeContext, LinkLoopKeepsTheUnquotedText) {
    fs::create_symlink(root_ / "b", root_ / "a");
    fs::create_symlink(root_ / "a", root_ / "b");
    EXPECT_EQ(normalize_context(std::string("\"a/file.txt\"")), "a/file.txt");
}

class QuickStart : public ::testing::Test {
protected:
    TestStore store;
    ScriptedDialogs dialogs;
};

TEST_F(QuickStart, OpensWithTheFormFilled) {
    const std::int64_t zed = store.add_project("Zed Co", "Z-1");
    const std::int64_t first_acme = store.add_project("acme Ltd", "");
    const std::int64_t second_acme = store.add_project("acme Ltd", "");
    store.add_project("Archived Inc", "", false);

    QuickStartDialog dialog(store.db, "/work/folder", dialogs);

    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(dialog.windowTitle(), "Start timer - Quorvin Time Tracker");
    EXPECT_EQ(dialog.width(), 560);
    EXPECT_EQ(dialog.height(), 365);
    EXPECT_EQ(dialog.minimumWidth(), 520);
    EXPECT_EQ(dialog.maximumHeight(), 365);  // resizable in width only
    EXPECT_TRUE(dialog.isVisible());
    // A repeated label is listed once, where the first of its projects stands, and means the later one.
    EXPECT_EQ(items(dialog.project), (QStringList{"acme Ltd  [no reference]", "Zed Co  [Z-1]"}));
    EXPECT_EQ(dialog.project->currentText(), "acme Ltd  [no reference]");
    EXPECT_EQ(dialog.project_map.find("acme Ltd  [no reference]"), second_acme);
    EXPECT_NE(first_acme, second_acme);
    EXPECT_EQ(dialog.project_map.find("Zed Co  [Z-1]"), zed);
    EXPECT_EQ(dialog.category->text(), "General");
    EXPECT_EQ(dialog.notes->toPlainText(), "Working on: /work/folder");
    EXPECT_TRUE(dialog.billable->isChecked());
    EXPECT_TRUE(dialog.start_button->isEnabled());
    EXPECT_EQ(dialog.start_button->text(), "Start timer");
    EXPECT_EQ(dialog.cancel_button->text(), "Cancel");
}

// The frame keeps 22 px inside the window; labels have 14 px to their right; each field row has 7 px
// above and below, on top of the 18 px under the subtitle and the 16 px above the buttons; the buttons
// stand 5 px apart at the right. The fixed height holds all of it with no empty band at the bottom.
TEST_F(QuickStart, LayoutKeepsItsSpacing) {
    store.add_project("Acme Ltd", "M-1042");
    QuickStartDialog dialog(store.db, "", dialogs);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto label = [&](const QString& text) {
        for (QLabel* found : dialog.findChildren<QLabel*>()) {
            if (found->text() == text) return found->geometry();
        }
        ADD_FAILURE() << text.toStdString();
        return QRect();
    };
    const auto gap = [](const QRect& upper, const QRect& lower) { return lower.top() - upper.bottom() - 1; };
    const QRect heading = label("Start a timer");
    const QRect subtitle = label("Choose the project and describe the work before the timer starts.");
    const QRect project = dialog.project->geometry();
    const QRect category = dialog.category->geometry();
    const QRect notes = dialog.notes->geometry();
    const QRect billable = dialog.billable->geometry();
    const QRect cancel = dialog.cancel_button->geometry();
    const QRect start = dialog.start_button->geometry();

    EXPECT_EQ(heading.top(), 22);
    EXPECT_EQ(heading.left(), 22);
    EXPECT_EQ(gap(heading, subtitle), 6);
    EXPECT_EQ(gap(subtitle, project), 18 + 7);
    EXPECT_EQ(gap(project, category), 7 + 7);
    EXPECT_EQ(gap(category, notes), 7 + 7);
    EXPECT_EQ(gap(notes, billable), 7 + 7);
    EXPECT_EQ(gap(billable, cancel), 7 + 16);
    EXPECT_EQ(dialog.height() - cancel.bottom() - 1, 22);
    EXPECT_EQ(cancel.top(), start.top());

    EXPECT_EQ(project.left() - label("Category").right() - 1, 14);
    EXPECT_EQ(start.left() - cancel.right() - 1, 5);
    EXPECT_EQ(dialog.width() - start.right() - 1, 22);
    EXPECT_EQ(dialog.width() - project.right() - 1, 22);
    // Five lines of notes at least.
    EXPECT_GE(notes.height(), dialog.notes->fontMetrics().lineSpacing() * 5);
}

TEST_F(QuickStart, EmptyContextLeavesNotesEmpty) {
    store.add_project("Acme", "");
    QuickStartDialog dialog(store.db, "", dialogs);
    EXPECT_EQ(dialog.notes->toPlainText(), "");
}

// The two opening conditions: a running timer first, then no active project.
TEST_F(QuickStart, OpeningConditionsDisableStartWithOneBox) {
    struct Case {
        const char* name;
        bool active_project;
        bool archived_project;
        bool timer;
    };
    for (const Case c : {Case{"nothing", false, false, false}, Case{"only archived", false, true, false},
                         Case{"timer, no active project", false, true, true},
                         Case{"timer and projects", true, false, true}}) {
        SCOPED_TRACE(c.name);
        TestStore fresh;
        ScriptedDialogs boxes;
        std::int64_t timer_project = 0;
        if (c.active_project) timer_project = fresh.add_project("Acme Ltd", "A-7");
        if (c.archived_project) timer_project = fresh.add_project("Old Client", "", false);
        if (c.timer) fresh.start_timer_ago(timer_project, 3725);

        QuickStartDialog dialog(fresh.db, "", boxes);

        EXPECT_FALSE(dialog.start_button->isEnabled());
        ASSERT_EQ(boxes.calls.size(), 1u);
        if (c.timer) {
            const std::string project = c.active_project ? "Acme Ltd" : "Old Client";
            ASSERT_TRUE(dialog.active);
            EXPECT_GE(dialog.active->elapsed_seconds, 3725);
            EXPECT_LE(dialog.active->elapsed_seconds, 3727);
            EXPECT_EQ(boxes.calls[0],
                      (DialogCall{&dialog, "information", "Timer already running",
                                  "A timer is already running for " + project +
                                      "\nElapsed: " + format_elapsed(dialog.active->elapsed_seconds) +
                                      "\n\nStop it before starting another timer."}));
        } else {
            EXPECT_EQ(
                boxes.calls[0],
                (DialogCall{
                    &dialog, "warning", "No active projects",
                    "Create or reactivate a project in Quorvin Time Tracker before starting a timer."}));
        }
    }
}

TEST_F(QuickStart, StartSavesTheTimerThenReportsAndCloses) {
    store.add_project("Beta", "B-2");
    const std::int64_t acme = store.add_project("Acme  [Legal] Ltd", "M-1");
    QuickStartDialog dialog(store.db, "", dialogs);
    dialog.project->setCurrentText("Acme  [Legal] Ltd  [M-1]");
    dialog.category->setText("   ");
    dialog.notes->setPlainText("  \n Drafting the brief \n\n");
    dialog.billable->setChecked(false);

    dialog.start_button->click();

    // The name is the label cut at its first two spaces and bracket.
    EXPECT_EQ(
        dialogs.calls,
        (std::vector<DialogCall>{{&dialog, "information", "Timer started", "Timer started for Acme."}}));
    EXPECT_FALSE(dialog.isVisible());
    const auto timer = store.db.active_timer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->project_id, acme);
    EXPECT_EQ(timer->category, "General");
    EXPECT_EQ(timer->notes, "Drafting the brief");
    EXPECT_EQ(timer->billable, 0);
    // Kept for the main window's timer bar, which offers them at its next start.
    EXPECT_EQ(store.db.get_setting("timer_project_id"), std::to_string(acme));
    EXPECT_EQ(store.db.get_setting("timer_category"), "General");
    EXPECT_EQ(store.db.get_setting("timer_billable"), "0");
}

// The notes field shows a carriage return in the path as a line break and a no-break space as a space.
// Notes left as they were put in store the path as it came; notes the user edited store what was typed.
TEST_F(QuickStart, NotesLeftUntouchedKeepThePathExactly) {
    const std::string path = "/work/a\rb\u00a0c";
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "untouched");
        store.add_project("Acme", "");
        QuickStartDialog dialog(store.db, path, dialogs);
        EXPECT_EQ(dialog.notes->toPlainText(), QString::fromUtf8("Working on: /work/a\nb c"));
        if (edited) dialog.notes->appendPlainText(QStringLiteral("and more"));
        dialog.start_button->click();
        const auto timer = store.db.active_timer();
        ASSERT_TRUE(timer);
        EXPECT_EQ(timer->notes, edited ? "Working on: /work/a\nb c\nand more" : "Working on: " + path);
        store.db.discard_timer();
    }
}

TEST_F(QuickStart, FailedStartShowsTheMessageAndKeepsTheWindow) {
    const std::int64_t acme = store.add_project("Acme", "");
    QuickStartDialog dialog(store.db, "/tmp/x", dialogs);
    dialog.category->setText("Research");
    // Started elsewhere after the window opened: the store refuses.
    store.db.start_timer(TestStore::timer_for(acme, "Other"));

    dialog.start_button->click();

    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{{&dialog, "error", "Could not start timer",
                                        "A timer is already running. Stop it before starting another."}}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.start_button->isEnabled());
    EXPECT_EQ(dialog.category->text(), "Research");
    EXPECT_EQ(store.db.active_timer()->category, "Other");
}

class QuickStartKeys : public QuickStart {
protected:
    void press(QuickStartDialog& dialog, QWidget* focus, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        focus->setFocus();
        QTest::keyClick(focus, key, modifiers);
    }
};

// Control-Return starts from anywhere in the window, also while "Start timer" is disabled.
TEST_F(QuickStartKeys, ControlReturnRunsStartEvenWhenDisabled) {
    {
        QuickStartDialog dialog(store.db, "", dialogs);  // no project: the button is disabled
        press(dialog, dialog.notes, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_EQ(dialogs.calls.size(), 2u);
        EXPECT_EQ(dialogs.calls[1],
                  (DialogCall{&dialog, "error", "Could not start timer", "Select a project."}));
        EXPECT_EQ(dialog.notes->toPlainText(), "");  // the key did not reach the notes
    }
    dialogs.calls.clear();
    const std::int64_t acme = store.add_project("Acme", "");
    store.start_timer_ago(acme, 10);
    QuickStartDialog dialog(store.db, "", dialogs);
    press(dialog, dialog.category, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1], (DialogCall{&dialog, "error", "Could not start timer",
                                            "A timer is already running. Stop it before starting another."}));
}

TEST_F(QuickStartKeys, EscapeCloses) {
    store.add_project("Acme", "");
    for (const bool on_project : {false, true}) {
        QuickStartDialog dialog(store.db, "", dialogs);
        press(dialog, on_project ? static_cast<QWidget*>(dialog.project) : dialog.notes, Qt::Key_Escape,
              Qt::NoModifier);
        EXPECT_FALSE(dialog.isVisible()) << on_project;
    }
    EXPECT_FALSE(store.db.active_timer());
}

// With the project list open, Escape closes the list only: what was typed stays, and the next Escape
// closes the window.
TEST_F(QuickStartKeys, EscapeWithTheProjectListOpenClosesOnlyTheList) {
    store.add_project("Acme", "");
    store.add_project("Birch", "");
    QuickStartDialog dialog(store.db, "", dialogs);
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.category->setText("Drafting");
    dialog.project->setFocus();
    dialog.project->showPopup();
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // As the window system delivers it: to the window that has the keyboard, the open list.
    QTest::sendKeyEvent(QTest::Click, list->windowHandle(), Qt::Key_Escape, QString(), Qt::NoModifier);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.category->text(), "Drafting");

    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::sendKeyEvent(QTest::Click, dialog.windowHandle(), Qt::Key_Escape, QString(), Qt::NoModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 2000));
    EXPECT_FALSE(store.db.active_timer());
}

// Shortly after opening, the window stays on top for a moment, then becomes ordinary again.
TEST_F(QuickStart, ComesToTheFrontForAMoment) {
    store.add_project("Acme", "");
    QuickStartDialog dialog(store.db, "", dialogs);
    const auto on_top = [&] { return dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
    EXPECT_FALSE(on_top());
    EXPECT_TRUE(QTest::qWaitFor(on_top, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !on_top(); }, 2000));
    EXPECT_TRUE(dialog.isVisible());
}

QuickStartDialog* open_quick_start() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QuickStartDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The event loop runs until the window closes, by whatever way; the status is always 0.
TEST_F(QuickStart, RunGivesZeroAfterCancelCloseOrStart) {
    store.add_project("Acme", "");
    const struct {
        const char* name;
        void (*act)(QuickStartDialog*);
        bool started;
    } cases[] = {
        {"cancel", [](QuickStartDialog* d) { d->cancel_button->click(); }, false},
        {"close button", [](QuickStartDialog* d) { d->close(); }, false},
        {"start", [](QuickStartDialog* d) { d->start_button->click(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.calls.clear();
        QTimer::singleShot(0, [&] {
            QuickStartDialog* dialog = open_quick_start();
            ASSERT_NE(dialog, nullptr);
            c.act(dialog);
        });
        EXPECT_EQ(run_quick_start(store.db, std::string("\"%1\""), dialogs), 0);
        EXPECT_EQ(store.db.active_timer().has_value(), c.started);
        if (c.started) {
            ASSERT_EQ(dialogs.calls.size(), 1u);
            EXPECT_EQ(dialogs.calls[0].title, "Timer started");
            EXPECT_EQ(store.db.active_timer()->notes, "");  // the unreplaced placeholder left no notes
            store.db.discard_timer();
        } else {
            EXPECT_TRUE(dialogs.calls.empty());
        }
    }
}

TEST_F(QuickStart, StoreFailureWhileOpeningLeavesTheConstructor) {
    store.db.close();
    try {
        run_quick_start(store.db, std::nullopt, dialogs);
        FAIL() << "expected a DatabaseError";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "Database is not open.");
    }
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(open_quick_start(), nullptr);
}

}  // namespace
}  // namespace quorvin
