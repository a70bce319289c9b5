// The Qt side of the dialogs seam: file type lists, and the save dialog's start and default extension.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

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
        emit dialog->filterSelected("SVG images (*.svg)");  // as the dialog does when the user picks it
        dialog->selectFile("chart");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QtDialogs dialogs;
    EXPECT_EQ(dialogs.save_file(nullptr, "Export chart", options), folder + "/chart.svg");
}

}  // namespace
}  // namespace quorvin
