// The Qt side of the dialogs seam: file type lists, and the save dialog's start and default extension.
#include <gtest/gtest.h>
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

// Answers the next modal file dialog: checks what it offers first, then accepts `name`.
void answer_file_dialog(const QString& expected_start, const QString& name) {
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), expected_start.toStdString());
        dialog->selectFile(name);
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
        answer_file_dialog(folder + "/Quorvin-Time-Report-2024-05-06.csv", c.typed);
        EXPECT_EQ(dialogs.save_file(nullptr, "Export report as CSV", options), folder + "/" + c.saved)
            << c.typed;
    }
}

// Return gives the default answer; the details stand under the question, visible at once.
TEST(QtDialogs, QuestionsHaveTheAskedDefaultAnswerAndShowTheirDetails) {
    QtDialogs dialogs;
    const struct {
        QuestionOptions options;
        bool return_answers;
    } cases[] = {
        {{}, true},
        {{.default_answer = QuestionOptions::Answer::no}, false},
        {{.default_answer = QuestionOptions::Answer::no, .details = "Selected file:\n/tmp/b.db"}, false},
    };
    for (const auto& c : cases) {
        QString shown_text, shown_details;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown_text = box->text();
            shown_details = box->informativeText();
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
            EXPECT_GE(dialog->width(), FILE_DIALOG_WIDTH * 3 / 4);
            auto* details = dialog->findChild<QTreeView*>("treeView");
            ASSERT_NE(details, nullptr);
            const QHeaderView* header = details->header();
            EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Stretch);
            for (int column = 1; column < header->count(); ++column)
                EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::ResizeToContents) << column;
            dialog->reject();
        });
        if (save) {
            EXPECT_EQ(dialogs.save_file(nullptr, "Back up database", options), std::nullopt);
        } else {
            EXPECT_EQ(dialogs.open_file(nullptr, "Restore database", options), std::nullopt);
        }
    }
}

}  // namespace
}  // namespace quorvin
