// File > "Import...": the file dialog, the preview dialog with its mapping, the import with its progress
// and cancel, and the boxes, driven headless through the scripted dialogs on a real store.
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <fmt/format.h>

#include "database/store_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/time_zone.h"
#include "ui/choice_list.h"
#include "ui/data_import.h"
#include "ui/import_dialog.h"
#include "ui/table_view.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::DialogCall;
using testing::ScriptedDialogs;

// The export file previewed by most tests here; the counts, names and durations they expect (five
// new entries, two records that cannot be imported) come from its contents.
const fs::path TIMEWARRIOR = fs::path(IMPORT_FIXTURES) / "timewarrior-export.json";

// Collects the text of one column from every row of the table's model, in row order, so a whole
// column can be compared with one list.
QStringList column_of(const TableView* table, int column) {
    QStringList values;
    for (const TableRow& row : table->model()->rows())
        values << row.values.value(column);
    return values;
}

// Builds the real main window over the store of StoreTest, with scripted dialogs for every box and
// file choice, so File > "Import..." runs end to end without a user.
class WindowImport : public testing::StoreTest {
protected:
    WindowImport() {
        // The window's own periodic timers are stopped so that nothing but the steps a test drives
        // changes its status or opens a box.
        app = std::make_unique<TimeTrackerApp>(*db, dialogs);
        app->tick_timer->stop();
        app->idle_timer->stop();
    }
    // Runs File > "Import..." on `path`; `preview` looks at the dialog and gives its answer.
    void run_import(const fs::path& path, const std::function<int(ImportDialog&)>& preview) {
        // Queued as the answer of the next open-file dialog. exec_preview then stands in for the
        // preview's exec: the callback inspects the dialog and returns the result code a user's
        // click would give. trigger runs the whole chain, so when it returns the import and its
        // closing box are done.
        dialogs.files.push_back(QString::fromStdString(path.string()));
        app->data_import->exec_preview = preview;
        app->import_action->trigger();
    }
    // Clicking the import button sets the dialog's result, which is handed back as exec's return
    // value would be.
    static int accept(ImportDialog& dialog) {
        dialog.import_button->click();
        return dialog.result();
    }
    // Lists the pre-import backups in the folder under the redirected LOCALAPPDATA; when no import
    // reached the backup step, the folder is absent and the list is empty.
    std::vector<fs::path> backups() const {
        std::vector<fs::path> found;
        const fs::path folder = dir / "local" / "Quorvin Software" / "Quorvin Time Tracker" / "Backups";
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder))
                found.push_back(entry.path());
        }
        return found;
    }

    // Pins the local time zone so that the UTC times of imported records fall on the dates and
    // durations the tests compare.
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    // Members are destroyed in reverse order, so the window (declared last) goes before this
    // variable is restored, and every backup the window makes lands under the test directory.
    testing::ScopedEnv local{"LOCALAPPDATA", (dir / "local").string()};
    ScriptedDialogs dialogs;
    std::unique_ptr<TimeTrackerApp> app;
};

TEST_F(WindowImport, TheFileDialogOffersEachKindAndACancelDoesNothing) {
    // No path stands for a cancelled file dialog: the only call recorded is the open_file itself,
    // with no preview and no box.
    dialogs.files.push_back(std::nullopt);
    app->import_action->trigger();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0], (DialogCall{app.get(), "open_file", "Import time entries", ""}));
    // The filter string starts with one entry that joins every supported pattern, then one entry
    // per kind, and ends with a catch-all.
    EXPECT_EQ(
        file_dialog_filter(dialogs.file_options[0].file_types),
        "Supported files (*.json *.db *.ics *.csv);;Timewarrior export (*.json);;Hamster database (*.db);;"
        "KTimeTracker calendar (*.ics);;CSV files (*.csv);;All files (*)");
}

TEST_F(WindowImport, APreviewShowsTheFileAndTheImportAddsItsEntries) {
    // Set beforehand so that a later "Ready" shows that refresh_all ran after the import.
    app->set_status("before");
    run_import(TIMEWARRIOR, [&](ImportDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Import time entries");
        EXPECT_EQ(dialog.parentWidget(), app.get());
        // The source label holds the detected kind on its first line and the file's path on the
        // second.
        EXPECT_EQ(dialog.source_label->text(), QString("Timewarrior export\n%1").arg(TIMEWARRIOR.c_str()));
        EXPECT_EQ(dialog.project_field_combo->text(), "First tag");
        EXPECT_EQ(dialog.category_field_combo->text(), "Second tag");
        EXPECT_EQ(dialog.counts_label->text(),
                  "5 new entries, 0 already imported, 2 records that cannot be imported.");
        EXPECT_EQ(dialog.projects_label->text(),
                  "New projects, made with the default rate 75.00 USD: Beta Co; Acme Ltd; Café, «quotes»");
        EXPECT_EQ(column_of(dialog.problems_table, 0), (QStringList{"line 6", "line 8"}));
        EXPECT_EQ(column_of(dialog.preview_table, 2),
                  (QStringList{"maintenance", "development", "client-call", "General", "Ærø Design"}));
        EXPECT_EQ(column_of(dialog.preview_table, 3),
                  (QStringList{"01:00:00", "01:30:00", "00:45:45", "01:45:00", "03:00:00"}));

        // The mapping is the user's to correct: the last tag as category, a project for untagged records.
        dialog.category_field_combo->set_text("Last tag");
        // setText alone does not emit editingFinished, and the dialog recounts on that signal, so
        // it is emitted by hand. The record without tags now lands in "Untagged", turning 5 new
        // and 2 skipped into 6 new and 1 skipped.
        dialog.fallback_project_edit->setText("Untagged");
        emit dialog.fallback_project_edit->editingFinished();
        EXPECT_EQ(dialog.counts_label->text(),
                  "6 new entries, 0 already imported, 1 record that cannot be imported.");
        EXPECT_EQ(column_of(dialog.preview_table, 2),
                  (QStringList{"maintenance", "development", "meeting", "Beta Co", "General", "Ærø Design"}));
        return accept(dialog);
    });
    // The file dialog and the completion box, nothing between them.
    ASSERT_EQ(dialogs.calls.size(), 2u);
    // Exactly one backup is written before the import, and its path is quoted in the box.
    const std::vector<fs::path> made = backups();
    ASSERT_EQ(made.size(), 1u);
    // "4 new projects" is the three listed in the preview plus the fallback project "Untagged".
    EXPECT_EQ(
        dialogs.calls[1],
        (DialogCall{app.get(), "information", "Import complete",
                    fmt::format("Imported 6 entries and 4 new projects; 1 record skipped.\n\nPre-import "
                                "backup:\n{}",
                                made[0].string())}));
    // The 1200-second entry is the record that had no tag: it carries the fallback project and the
    // category General.
    EXPECT_EQ(shell("SELECT e.entry_date, p.name, e.category FROM time_entries AS e JOIN projects AS p ON "
                    "p.id = e.project_id WHERE e.duration_seconds = 1200"),
              "2024-05-08|Untagged|General\n");
    // refresh_all ran: the lists show the new projects and entries.
    EXPECT_EQ(app->status_text(), "Ready");
    // Four rows: the projects this import made.
    EXPECT_EQ(app->projects_tree->row_count(), 4);
}

// A pasted name of the project for records without one reaches the store whole, beyond the 32767
// characters where a line field would cut it.
TEST_F(WindowImport, APastedProjectForRecordsWithoutOneArrivesWhole) {
    // 40000 characters, past the 32767 named above; the stored name must have exactly this length.
    const QString long_name(40000, QLatin1Char('n'));
    run_import(TIMEWARRIOR, [&](ImportDialog& dialog) {
        dialog.fallback_project_edit->insert(long_name);
        emit dialog.fallback_project_edit->editingFinished();
        return accept(dialog);
    });
    EXPECT_EQ(shell("SELECT length(p.name) FROM time_entries AS e JOIN projects AS p ON p.id = e.project_id "
                    "WHERE e.duration_seconds = 1200"),
              "40000\n");
}

// The first run imports everything; the second must recognise the same file and change nothing.
TEST_F(WindowImport, ASecondImportOfTheSameFileHasNothingToAdd) {
    run_import(TIMEWARRIOR, accept);
    // The data after the first import, to compare with after the second.
    const std::string before = dump();
    // Only the second run's calls are counted from here.
    dialogs.calls.clear();
    run_import(TIMEWARRIOR, [&](ImportDialog& dialog) {
        EXPECT_EQ(dialog.counts_label->text(),
                  "0 new entries, 5 already imported, 2 records that cannot be imported.");
        // With nothing new, the import button is disabled and the preview is empty, so cancel is
        // the only way out and no box follows.
        EXPECT_TRUE(dialog.notices_label->text().startsWith("This file was imported before, on "));
        EXPECT_FALSE(dialog.import_button->isEnabled());
        EXPECT_EQ(dialog.preview_table->row_count(), 0);
        dialog.cancel_button->click();
        return dialog.result();
    });
    EXPECT_EQ(dialogs.calls.size(), 1u);  // the file dialog only
    EXPECT_EQ(dump(), before);
}

// A calendar whose event is never closed fails while being read, before any preview; the callback
// fails the test if a preview is shown anyway.
TEST_F(WindowImport, AnUnreadableFileIsReportedAndChangesNothing) {
    const std::string before = dump();
    const fs::path broken = dir / "broken.ics";
    testing::write_file(broken, "BEGIN:VCALENDAR\nBEGIN:VEVENT\n");
    run_import(broken, [](ImportDialog&) -> int {
        ADD_FAILURE() << "no preview for an unreadable file";
        return 0;
    });
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1],
              (DialogCall{app.get(), "error", "Could not import",
                          "The calendar cannot be read: line 2: BEGIN:VEVENT is never closed"}));
    EXPECT_EQ(dump(), before);
}

TEST_F(WindowImport, AFailingImportIsReportedAndLeavesTheDataFileAsItWas) {
    // The trigger aborts the insert of the 6300-second entry (01:45:00 in the preview), so the
    // import fails partway. The unchanged dump then shows that its earlier inserts were undone,
    // and no backup file is left behind.
    shell(
        "CREATE TRIGGER refuse AFTER INSERT ON time_entries WHEN NEW.duration_seconds = 6300 "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    const std::string before = dump();
    run_import(TIMEWARRIOR, accept);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1], (DialogCall{app.get(), "error", "Could not import",
                                            "The database operation failed: refused by the test"}));
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(backups().empty());
}

TEST_F(WindowImport, ALargeFileShowsItsProgressAndACancelWritesNothing) {
    // Enough intervals for the progress dialog, which the user cancels while they are written: ten minutes
    // every quarter of an hour.
    std::string json = "[\n";
    // Each day has 96 quarter hours and each month 28 days. For example, i = 100 gives month 1,
    // day 1 + 100/96 % 28 = 2, hour 100 % 96 / 4 = 1 and minute 0, which is 2024-01-02 01:00 to
    // 01:10. The minute is at most 45, so minute + 10 never passes the hour.
    for (int i = 0; i < 3000; ++i) {
        const int month = 1 + i / (28 * 96), day = 1 + i / 96 % 28, hour = i % 96 / 4, minute = i % 4 * 15;
        json += fmt::format(
            "{}{{\"start\":\"2024{:02}{:02}T{:02}{:02}00Z\",\"end\":\"2024{:02}{:02}T{:02}{:02}00Z\","
            "\"tags\":[\"P\"]}}\n",
            i == 0 ? "" : ",", month, day, hour, minute, month, day, hour, minute + 10);
    }
    json += "]\n";
    const fs::path big = dir / "big.json";
    testing::write_file(big, json);
    const std::string before = dump();

    bool saw_progress = false;
    // An interval of 0 makes the timer fire whenever an event loop runs, including the import's
    // own loop while the progress dialog is up. It cancels every visible progress dialog it finds
    // among the top-level widgets.
    QTimer canceller;
    canceller.setInterval(0);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible()) {
                saw_progress = true;
                EXPECT_EQ(progress->labelText(), "Importing time entries...");
                progress->cancel();
            }
        }
    });
    canceller.start();
    run_import(big, [](ImportDialog& dialog) {
        EXPECT_EQ(dialog.counts_label->text(),
                  "3000 new entries, 0 already imported, 0 records that cannot be imported.");
        // Of 3000 new entries, the preview lists only its fixed number of rows.
        EXPECT_EQ(dialog.preview_table->row_count(), ImportDialog::PREVIEW_ROWS);
        return accept(dialog);
    });
    // Stopped before the boxes are checked, so it cannot act on anything later.
    canceller.stop();
    EXPECT_TRUE(saw_progress);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    // A cancelled import reports it, and it leaves both the data and the backup folder as they
    // were.
    EXPECT_EQ(dialogs.calls[1], (DialogCall{app.get(), "information", "Import cancelled",
                                            "The import was cancelled; nothing was changed."}));
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(backups().empty());
}

TEST_F(WindowImport, TheColumnsOfACsvFileCanBeCorrectedInThePreview) {
    const fs::path csv = dir / "export.csv";
    // The fields are separated by semicolons and the headers are not ones the detection maps to
    // roles, so the single record cannot be imported until the columns are chosen by hand.
    testing::write_file(csv, "Kunde;Projekt;Datum;Dauer\nAcme;Website;2024-05-06;1:30:00\n");
    run_import(csv, [&](ImportDialog& dialog) {
        EXPECT_EQ(dialog.source_label->text().section('\n', 0, 0), "CSV export of a web tracker");
        EXPECT_EQ(dialog.counts_label->text(),
                  "0 new entries, 0 already imported, 1 record that cannot be imported.");
        // Each set_text recounts the preview. Dauer 1:30:00 becomes 1·3600 + 30·60 = 5400 seconds,
        // and the client column becomes the project's reference, shown as "Website [Acme]".
        dialog.column_combos[static_cast<std::size_t>(CsvRole::project)]->set_text("Projekt");
        dialog.column_combos[static_cast<std::size_t>(CsvRole::client)]->set_text("Kunde");
        dialog.column_combos[static_cast<std::size_t>(CsvRole::start_date)]->set_text("Datum");
        dialog.column_combos[static_cast<std::size_t>(CsvRole::duration)]->set_text("Dauer");
        EXPECT_EQ(dialog.counts_label->text(),
                  "1 new entry, 0 already imported, 0 records that cannot be imported.");
        EXPECT_EQ(dialog.projects_label->text(),
                  "New projects, made with the default rate 75.00 USD: Website [Acme]");
        return accept(dialog);
    });
    EXPECT_EQ(
        shell("SELECT p.name, p.reference, e.duration_seconds FROM time_entries AS e JOIN projects AS p ON "
              "p.id = e.project_id"),
        "Website|Acme|5400\n");
}

// Beside the columns of a CSV file, the mapping fields keep room for their choices at the smallest size.
TEST_F(WindowImport, TheMappingOfACsvFileStaysReadableAtTheSmallestSize) {
    const fs::path csv = dir / "export.csv";
    // Thirteen columns mean many column choices beside the mapping fields, which is what squeezes
    // them at the smallest size.
    testing::write_file(csv,
                        "User,Email,Client,Project,Task,Description,Billable,Start date,Start time,End "
                        "date,End time,Duration,Tags\n"
                        "Ann,a@x,Acme,Website,Design,Home page,Yes,2024-05-06,08:00:00,2024-05-06,09:30:00,"
                        "01:30:00,ui\n");
    run_import(csv, [&](ImportDialog& dialog) {
        // The dialog is shrunk to its minimum and laid out before any width is measured.
        dialog.resize(dialog.minimumSize());
        dialog.show();
        QApplication::processEvents();
        // "Second tag" is one of the mapping choices; each field must be wider than that text and
        // must end inside the dialog.
        const int wanted = dialog.fontMetrics().horizontalAdvance(QStringLiteral("Second tag"));
        for (QWidget* field : {static_cast<QWidget*>(dialog.project_field_combo),
                               static_cast<QWidget*>(dialog.category_field_combo),
                               static_cast<QWidget*>(dialog.fallback_project_edit)}) {
            EXPECT_GT(field->width(), wanted) << field->accessibleName().toStdString();
            EXPECT_LE(field->mapTo(&dialog, QPoint(field->width(), 0)).x(), dialog.width());
        }
        // Rejected, so nothing is imported.
        return QDialog::Rejected;
    });
}

TEST_F(WindowImport, ThePreviewIsAModalDialogOfTheWindow) {
    bool met = false;
    // With exec_preview left unset, the real exec runs a nested event loop. This zero-delay shot
    // fires inside it, finds the dialog as the active modal widget and cancels it; if no dialog is
    // modal, met stays false.
    QTimer driver;
    driver.setSingleShot(true);
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<ImportDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        met = true;
        EXPECT_TRUE(dialog->isModal());
        dialog->cancel_button->click();
    });
    driver.start();
    // The file is queued without run_import so that the preview really executes.
    dialogs.files.push_back(QString::fromStdString(TIMEWARRIOR.string()));
    app->import_action->trigger();
    EXPECT_TRUE(met);
    // Only the file dialog: a cancelled preview shows no box.
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

}  // namespace
}  // namespace quorvin
