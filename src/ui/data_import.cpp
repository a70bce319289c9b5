// The window's File > "Import..." action: file dialog, preview, the import with its progress, the final box.
#include "ui/data_import.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

#include "import/import_texts.h"
#include "import/readers.h"
#include "paths/paths.h"
#include "ui/import_dialog.h"
#include "ui/qt_text.h"

namespace quorvin {

namespace {

const QString FAILED_TITLE = QStringLiteral("Could not import");

// Called in a handler: the text of the failure being handled when it is one the window reports in a box
// (the file's, the store's or the file system's refusal); any other exception goes on.
QString failure_text() {
    try {
        // Rethrows the exception being handled, so this may only run inside a catch block. A type
        // not caught below leaves this function and the handler that called it.
        throw;
    } catch (const ImportFileError& error) {
        return qs(error.what());
    } catch (const ValidationError& error) {
        return qs(error.what());
    } catch (const DatabaseError& error) {
        return qs(error.what());
    } catch (const std::filesystem::filesystem_error& error) {
        return qs(error.what());
    }
}

}  // namespace

DataImport::DataImport(QWidget* window, TimeTrackerDB& db, Dialogs& dialogs,
                       std::function<void()> refresh_all)
    : QObject(window), window_(window), db_(db), dialogs_(dialogs), refresh_all_(std::move(refresh_all)) {
    // By default the preview runs as a modal dialog, and its result decides whether anything is
    // imported.
    exec_preview = [](ImportDialog& dialog) { return dialog.exec(); };
}

void DataImport::run() {
    FileDialogOptions options;
    options.initial_dir = QDir::homePath();
    options.file_types = {{QStringLiteral("Supported files"), QStringLiteral("*.json *.db *.ics *.csv")},
                          {QStringLiteral("Timewarrior export"), QStringLiteral("*.json")},
                          {QStringLiteral("Hamster database"), QStringLiteral("*.db")},
                          {QStringLiteral("KTimeTracker calendar"), QStringLiteral("*.ics")},
                          {QStringLiteral("CSV files"), QStringLiteral("*.csv")},
                          {QStringLiteral("All files"), QStringLiteral("*")}};
    const std::optional<QString> chosen =
        dialogs_.open_file(window_, QStringLiteral("Import time entries"), options);
    // A cancelled file dialog ends the action with nothing shown.
    if (!chosen) return;

    // Held in an optional so that the dialog can be built inside the try and destroyed as soon as
    // its plan has been moved out. It is then gone before the import starts.
    std::optional<ImportDialog> preview;
    try {
        preview.emplace(window_, db_, read_import_file(path_of(*chosen)));
    } catch (...) {
        dialogs_.error(window_, FAILED_TITLE, failure_text());
        return;
    }
    if (exec_preview(*preview) != QDialog::Accepted) return;
    const ImportPlan plan = std::move(preview->plan);
    preview.reset();

    // Large files show their progress; the dialog's Cancel stops the import, which then writes nothing.
    QProgressDialog progress(QStringLiteral("Importing time entries..."), QStringLiteral("Cancel"), 0,
                             static_cast<int>(plan.entries.size()), window_);
    progress.setWindowTitle(QStringLiteral("Import time entries"));
    progress.setWindowModality(Qt::ApplicationModal);
    // From PROGRESS_FROM entries on, the dialog shows at once. Below that, the 1000000 ms wait
    // keeps it hidden for all practical purposes, so 1999 entries import without it.
    progress.setMinimumDuration(plan.entries.size() >= PROGRESS_FROM ? 0 : 1000000);
    // Neither closes nor resets on reaching the maximum. Every path below closes it itself.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Called with the number of entries done. It updates the bar and processes events so that a
    // press on Cancel is seen, then gives false once Cancel was pressed.
    const auto report = [&](std::size_t done, std::size_t) {
        progress.setValue(static_cast<int>(done));
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    SeedImportResult result;
    try {
        result = import_seed(db_, plan.batch(), backup_dir(), report);
    } catch (const ImportCancelled&) {
        progress.close();
        dialogs_.information(window_, QStringLiteral("Import cancelled"),
                             QStringLiteral("The import was cancelled; nothing was changed."));
        return;
    } catch (...) {
        // The text is taken while still in the handler. An unknown exception leaves from here, and
        // the progress dialog then goes with the stack.
        const QString text = failure_text();
        progress.close();
        dialogs_.error(window_, FAILED_TITLE, text);
        return;
    }
    progress.close();
    QString text = qs(result_text(result));
    // Only when the import made a backup is its path added on a new paragraph.
    if (result.backup) text += QStringLiteral("\n\nPre-import backup:\n%1").arg(qs_path(*result.backup));
    dialogs_.information(window_, QStringLiteral("Import complete"), text);
    // The window reloads only when entries were inserted.
    if (result.inserted_count > 0) refresh_all_();
}

}  // namespace quorvin
