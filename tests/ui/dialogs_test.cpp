// The Qt side of the dialogs seam: file type lists, and the save dialog's start and default extension.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "support/test_support.h"
#include "ui/dialogs.h"

namespace quorvin {
namespace {

// Each FileType becomes its description followed by its patterns in brackets, and the types are
// joined by ";;", the separator QFileDialog expects between name filters. An empty list gives an
// empty filter, and a "*.*" pattern is written as plain "*", as the third case shows.
TEST(FileDialogFilter, ListsEachTypeWithItsPatterns) {
    const struct {
        std::vector<FileType> types;
        const char* filter;
    } cases[] = {
        {{}, ""},
        {{{"CSV files", "*.csv"}}, "CSV files (*.csv)"},
        {{{"Quorvin Time Tracker database", "*.db"}, {"All files", "*.*"}},
         "Quorvin Time Tracker database (*.db);;All files (*)"},
        {{{"Documents", "*.pdf *.PDF"}}, "Documents (*.pdf *.PDF)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_dialog_filter(c.types).toStdString(), c.filter);
}

// The suffix is taken from the first pattern of the form "*.ext" with one plain extension, so
// "Documents (*.pdf *.PDF)" gives "pdf". A bare "*", a pattern with a prefix such as
// "backup-*.db", a two-part extension like "*.tar.gz" and an empty filter all give the fallback
// passed in.
TEST(FileDialogFilter, ATypesSuffixIsItsFirstPlainPattern) {
    const struct {
        const char* filter;
        const char* suffix;
    } cases[] = {
        {"SVG images (*.svg)", "svg"},
        {"PNG images (*.png)", "png"},
        {"Documents (*.pdf *.PDF)", "pdf"},
        {"All files (*)", "fallback"},
        {"Backups (backup-*.db)", "fallback"},
        {"Archives (*.tar.gz)", "fallback"},
        {"", "fallback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter_suffix(c.filter, "fallback").toStdString(), c.suffix) << c.filter;
}

// Answers the next modal file dialog: checks what it offers first, then accepts `name`.
void answer_file_dialog(const QString& expected_start, const QString& name) {
    // A zero-delay single shot runs only once an event loop turns, which here is the modal loop
    // that save_file starts. So this must be queued before the blocking call, and it answers
    // exactly one dialog.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // value(0) gives an empty string when nothing is selected, so a dialog with no start file
        // fails this comparison instead of reading past the list.
        EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), expected_start.toStdString());
        dialog->selectFile(name);
        // Calling the accept slot by name goes through the dialog's own accept path, so the typed
        // name is handled as a press on the dialog's accept button would handle it.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

TEST(QtDialogs, SaveStartsAtTheInitialFileAndAddsTheDefaultExtension) {
    testing::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const FileDialogOptions options{.initial_dir = folder,
                                    .initial_file = "Quorvin-Time-Report-2024-05-06.csv",
                                    .default_extension = ".csv",
                                    .file_types = {{"CSV files", "*.csv"}}};
    QtDialogs dialogs;
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"report", "report.csv"}, {"report.txt", "report.txt"}, {"report.csv", "report.csv"}};
    for (const auto& c : cases) {
        // Each save_file opens a new modal dialog, and each queued answer fires once, so one is
        // queued per round. The expected start is the initial folder joined with the initial file.
        answer_file_dialog(folder + "/Quorvin-Time-Report-2024-05-06.csv", c.typed);
        EXPECT_EQ(dialogs.save_file(nullptr, "Export report as CSV", options), folder + "/" + c.saved)
            << c.typed;
    }
}

// Choosing another type in the dialog gives a bare name that type's extension.
TEST(QtDialogs, ABareNameTakesTheExtensionOfTheChosenType) {
    testing::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const FileDialogOptions options{.initial_dir = folder,
                                    .initial_file = "chart.png",
                                    .default_extension = ".png",
                                    .file_types = {{"PNG images", "*.png"}, {"SVG images", "*.svg"}}};
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectNameFilter("SVG images (*.svg)");
        // selectNameFilter alone sends no signal. Emitting filterSelected lets QtDialogs switch
        // its default suffix, so the bare "chart" is saved as chart.svg, not as chart.png from the
        // options.
        emit dialog->filterSelected("SVG images (*.svg)");  // as the dialog does when the user picks it
        dialog->selectFile("chart");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QtDialogs dialogs;
    EXPECT_EQ(dialogs.save_file(nullptr, "Export chart", options), folder + "/chart.svg");
}

// Return gives the default answer; the details stand under the question, visible at once.
TEST(QtDialogs, QuestionsHaveTheAskedDefaultAnswerAndShowTheirDetails) {
    QtDialogs dialogs;
    const struct {
        QuestionOptions options;
        // Return presses the box's default button, so the returned answer shows which button is
        // the default: yes when nothing is asked, no when the options ask for no.
        bool return_answers;
    } cases[] = {
        {{}, true},
        {{.default_answer = QuestionOptions::Answer::no}, false},
        {{.default_answer = QuestionOptions::Answer::no, .details = "Selected file:\n/tmp/b.db"}, false},
    };
    for (const auto& c : cases) {
        QString shown_text, shown_details;
        // Capturing by reference holds because ask_yes_no blocks until the box closes, so both
        // strings are filled before the checks below read them.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown_text = box->text();
            shown_details = box->informativeText();
            // The details are shown as informative text under the question; the detailed text,
            // which stays hidden until its button is pressed, must remain empty.
            EXPECT_TRUE(box->detailedText().isEmpty());
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(dialogs.ask_yes_no(nullptr, "Delete project", "Delete it?", c.options), c.return_answers)
            << c.options.details.toStdString();
        EXPECT_EQ(shown_text, "Delete it?");
        EXPECT_EQ(shown_details, c.options.details);
    }
}

// Long names, sizes, types and dates fit side by side; the name column takes the spare width.
TEST(QtDialogs, FileDialogsOpenWithRoomForTheDetails) {
    testing::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    QtDialogs dialogs;
    const FileDialogOptions options{.initial_dir = folder, .file_types = {{"All files", "*.*"}}};
    for (const bool save : {false, true}) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->viewMode(), QFileDialog::Detail);
            // The window may be smaller than FILE_DIALOG_WIDTH but not below three quarters of it.
            EXPECT_GE(dialog->width(), FILE_DIALOG_WIDTH * 3 / 4);
            // "treeView" is the object name of the detail list in Qt's own widget-based file
            // dialog, so finding it also shows that the dialog is not a native one.
            auto* details = dialog->findChild<QTreeView*>("treeView");
            ASSERT_NE(details, nullptr);
            const QHeaderView* header = details->header();
            EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::ResizeToContents) << column;
            // Rejecting makes both open_file and save_file return std::nullopt, which the checks
            // below expect.
            dialog->reject();
        });
        if (save) {
            EXPECT_EQ(dialogs.save_file(nullptr, "Back up database", options), std::nullopt);
        } else {
            EXPECT_EQ(dialogs.open_file(nullptr, "Restore database", options), std::nullopt);
        }
    }
}

// A question with buttons of its own is answered by keyboard alone: Tab moves between the buttons in
// the order given, Space or Enter presses one, the access keys press theirs, Escape gives the escape
// button. Screen readers hear each button by its text.
TEST(QtDialogs, ChoiceIsAnsweredByKeyboard) {
    // A single "&" marks the access key of the letter after it; "&&" shows a literal ampersand, so
    // the third button reads "Stop & save" and S is its access key.
    const QStringList buttons{"&Keep idle time", "&Discard idle time", "&Stop && save"};
    const struct {
        const char* name;
        std::vector<QKeyCombination> keys;
        int answer;
    } cases[] = {
        {"Enter presses the default", {Qt::Key_Return}, 0},
        {"Escape", {Qt::Key_Escape}, 0},
        {"Tab, Space", {Qt::Key_Tab, Qt::Key_Space}, 1},
        {"Tab, Tab, Enter", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, 2},
        {"access key", {Qt::ALT | Qt::Key_D}, 1},
        {"access key of the last", {Qt::ALT | Qt::Key_S}, 2},
    };
    QtDialogs dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList spoken;
        QString shown_text;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown_text = box->text();
            // findChildren gives the buttons in creation order. Sorting them by x gives the
            // left-to-right order the user sees, which is then compared with the order given to
            // choose.
            QList<QPushButton*> in_order = box->findChildren<QPushButton*>();
            std::sort(in_order.begin(), in_order.end(),
                      [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
            for (QPushButton* button : in_order)
                spoken << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
            // As a window manager does when the box opens.
            box->activateWindow();
            // Without a window manager the box is not activated by itself and key clicks would
            // reach no focused button; these two calls activate it as one would.
            QApplication::setActiveWindow(box);
            for (const QKeyCombination key : c.keys) {
                // Each key goes to whatever holds the focus at that moment, so a Tab moves the
                // focus and the next key lands on the newly focused button. The box itself takes
                // the key when nothing has focus.
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : box, key.key(), key.keyboardModifiers());
            }
        });
        // With both trailing arguments 0, Return and Escape both give answer 0, as the first two
        // cases show. A single Tab reaches button 1, so the focus starts on button 0.
        EXPECT_EQ(dialogs.choose(nullptr, "Idle timer", "No input since 14:05 (20 minutes).", buttons, 0, 0),
                  c.answer);
        EXPECT_EQ(shown_text.toStdString(), "No input since 14:05 (20 minutes).");
        EXPECT_EQ(spoken, (QStringList{"Keep idle time", "Discard idle time", "Stop & save"}));
    }
}

}  // namespace
}  // namespace quorvin
