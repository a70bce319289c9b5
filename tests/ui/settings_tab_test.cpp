// The Settings & data tab: the settings fields, backup and restore from the tab and the File menu.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextEdit>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/scripted_dialogs.h"
#include "support/test_store.h"
#include "support/test_support.h"
#include "ui/choice_list.h"
#include "ui/style.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::DialogCall;
using testing::read_file;
using testing::run_command;
using testing::ScopedEnv;
using testing::ScriptedDialogs;
using testing::shell_quote;
using testing::TempDir;
using testing::TestStore;
using testing::write_file;

// The whole text of the restore question; the restore tests compare each recorded question call
// against it, so any change in the wording has to be made here too.
constexpr char RESTORE_QUESTION[] =
    "Restore the selected database? A timestamped backup of the current database will be created first.";

// Runs SQL on a file with the sqlite3 shell and gives its output, one row a line.
std::string shell(const fs::path& file, const std::string& sql) {
    // The sqlite3 shell's exit status lands here; with stderr merged into the output by 2>&1, a
    // failing statement shows sqlite's own message in the EXPECT failure, and the output is still
    // returned so the caller's comparison also fails.
    int status = 0;
    const std::string output =
        run_command("sqlite3 " + shell_quote(file.string()) + " " + shell_quote(sql) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << output;
    return output;
}

// Paths become QStrings through their native string, the form in which scripted file answers are
// fed in and in which the window's texts are compared.
QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Members are destroyed in reverse order, so the app, declared last, goes before the dialogs, the
// LOCALAPPDATA override, the temporary home and the store it uses.
class SettingsTab : public ::testing::Test {
protected:
    // Each test starts from one project with one entry and a stored default rate of 80, with every
    // other setting absent.
    void SetUp() override {
        acme = store.add_project("Acme", "A-1");
        store.add_entry(acme, "Drafting", "2024-05-06");
        store.db.set_settings({{"default_rate", "80"}});
        app = std::make_unique<TimeTrackerApp>(store.db, dialogs);
        // An empty start date makes the report cover all dates, so the 2024 entry is in
        // report_data (one row) whatever today's month is.
        app->report_from_edit->setText("");  // the report over all dates
        app->run_report(true);
    }

    // Same order as type() and as the typed lists in the cases, so fields() can be compared to
    // what was typed.
    QStringList fields() const {
        return {app->settings_rate_edit->text(), app->settings_currency_edit->text(),
                app->settings_idle_minutes_edit->text(), app->settings_idle_action_combo->text()};
    }
    std::string stored() {
        std::string values;
        for (const char* key : {"default_rate", "default_currency", "idle_minutes", "idle_action"})
            values += store.db.get_setting(key, "<none>") + "|";
        return values;
    }
    void type(const QStringList& texts) {
        app->settings_rate_edit->setText(texts[0]);
        app->settings_currency_edit->setText(texts[1]);
        app->settings_idle_minutes_edit->setText(texts[2]);
        app->settings_idle_action_combo->set_text(texts[3]);
    }
    // Lies under the temporary home because LOCALAPPDATA is pointed there below, so backups never
    // touch the user's folders.
    fs::path backups_folder() const { return home / "Quorvin Software" / "Quorvin Time Tracker" / "Backups"; }
    fs::path data_file() const { return store.dir / "data.db"; }

    TestStore store;
    TempDir home;
    // Declared after home so the temporary folder exists before its path is put in the
    // environment.
    ScopedEnv local_app_data{"LOCALAPPDATA", home.path().string()};
    ScriptedDialogs dialogs;
    std::int64_t acme = 0;
    std::unique_ptr<TimeTrackerApp> app;
};

TEST_F(SettingsTab, IsLaidOutWithLabelledFieldsAndTheDataFile) {
    QStringList frames;
    for (QGroupBox* frame : app->settings_page->findChildren<QGroupBox*>())
        frames << frame->title();
    EXPECT_EQ(frames, (QStringList{"Defaults and timer behavior", "Database and data"}));

    const std::pair<const char*, QWidget*> labelled[] = {
        {"Default billing rate", app->settings_rate_edit},
        {"Default currency", app->settings_currency_edit},
        {"Idle threshold (minutes; 0 disables)", app->settings_idle_minutes_edit},
        {"When idle", app->settings_idle_action_combo},
    };
    // Each label is found by its exact text and must be the buddy of its field, whose accessible
    // name is that same text.
    for (const auto& [text, field] : labelled) {
        QLabel* label = nullptr;
        for (QLabel* candidate : app->settings_page->findChildren<QLabel*>())
            if (candidate->text() == text) label = candidate;
        ASSERT_NE(label, nullptr) << text;
        EXPECT_EQ(label->buddy(), field) << text;
        EXPECT_EQ(field->accessibleName(), text);
    }
    // The three specified actions first, then "ask", which puts the idle time to the user.
    EXPECT_EQ(app->settings_idle_action_combo->choices(), (QStringList{"notify", "stop", "ignore", "ask"}));
    EXPECT_EQ(style_class(app->save_settings_button), "Accent.TButton");
    EXPECT_EQ(app->save_settings_button->text(), "Save settings");
    EXPECT_EQ(app->backup_button->text(), "Back up database");
    EXPECT_EQ(app->restore_button->text(), "Restore database");

    // The data file as the store holds it, exactly: selecting and copying it gives the path.
    EXPECT_EQ(app->data_file_text->toPlainText(), qpath(data_file()));
    EXPECT_EQ(app->data_file_text->accessibleName(), "Data file");
    EXPECT_TRUE(app->data_file_text->isReadOnly());
    EXPECT_TRUE(app->data_file_text->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Selecting and copying through the read-only text box must give the path unchanged on the
    // clipboard.
    app->data_file_text->selectAll();
    app->data_file_text->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), qpath(data_file()));
    EXPECT_TRUE(app->backup_action->isEnabled());
    EXPECT_TRUE(app->restore_action->isEnabled());
}

TEST_F(SettingsTab, LoadsTheStoredTextsAndFallsBackForMissingKeys) {
    // Only default_rate is stored at this point; the currency, idle minutes and idle action shown
    // are the fallbacks.
    EXPECT_EQ(fields(), (QStringList{"80", "USD", "15", "notify"}));

    // An unknown action and a currency with a leading space are shown exactly as stored, without
    // being checked or trimmed.
    store.db.set_settings({{"idle_action", "sleep"}, {"default_currency", " usd"}});
    // The rows are deleted directly so the keys are really missing, not merely empty.
    store.db.transaction([](Transaction& tx) {
        tx.execute("DELETE FROM settings WHERE key IN ('idle_minutes', 'default_rate')");
    });
    // A text typed but not saved is replaced by the stored or fallback value when the window
    // refreshes.
    app->settings_rate_edit->setText("unsaved");
    app->refresh_all();
    // With the default_rate row gone the rate falls back to "75.00", not to the 80 stored in
    // SetUp.
    EXPECT_EQ(fields(), (QStringList{"75.00", " usd", "15", "sleep"}));
}

TEST_F(SettingsTab, SavesTheFourTextsAsTyped) {
    // Saving stores the texts as typed: no trimming, upper-casing or number formatting.
    type({"12.345", " eur", "+15", "stop"});
    app->save_settings_button->click();
    EXPECT_EQ(stored(), "12.345| eur|+15|stop|");
    EXPECT_EQ(app->status_text(), "Settings saved");
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{{app.get(), "information", "Settings", "Settings were saved."}}));
    // Saving refreshes nothing else: a report filter typed meanwhile is not run.
    EXPECT_EQ(app->report_data.size(), 1u);
}

// In the first case both the rate and the idle minutes are invalid, yet the message is about the
// rate, which is checked first.
TEST_F(SettingsTab, RefusesInvalidSettingsAndStoresNone) {
    // The field the message is about gets the focus, its text selected.
    const struct {
        const char* name;
        QStringList typed;
        const char* message;
        QLineEdit* field;
    } cases[] = {
        {"rate",
         {"abc", "EUR", "x", "stop"},
         "Billing rate must be a valid number.",
         app->settings_rate_edit},
        {"negative rate",
         {"-1", "EUR", "10", "stop"},
         "Billing rate cannot be negative.",
         app->settings_rate_edit},
        {"currency",
         {"90", "EURO", "10", "stop"},
         "Currency must be a three-letter code such as USD or ZAR.",
         app->settings_currency_edit},
        {"idle text",
         {"90", "EUR", "abc", "stop"},
         "Idle minutes must be a whole number.",
         app->settings_idle_minutes_edit},
        {"idle range",
         {"90", "EUR", "1441", "stop"},
         "Idle minutes must be between 0 and 1440.",
         app->settings_idle_minutes_edit},
    };
    // Taken once: no refused case may change any stored value.
    const std::string before = stored();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so each case expects exactly one error box.
        dialogs.calls.clear();
        type(c.typed);
        app->save_settings();
        EXPECT_EQ(dialogs.calls,
                  (std::vector<DialogCall>{{app.get(), "error", "Could not save settings", c.message}}));
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(app->status_text(), "Ready");
        // A refused save leaves the typed texts in place so the user can correct them.
        EXPECT_EQ(fields(), c.typed);  // the typed texts stay for correcting
        EXPECT_EQ(app->focusWidget(), c.field);
        // The whole text of the offending field is selected, not just part of it.
        EXPECT_EQ(c.field->selectedText(), c.field->text());
    }

    dialogs.calls.clear();
    type({"90", "EUR", "10", "stop"});
    // With the store closed even valid values fail, and the store's message is passed through to
    // the error box.
    store.db.close();
    app->save_settings();
    EXPECT_EQ(
        dialogs.calls,
        (std::vector<DialogCall>{{app.get(), "error", "Could not save settings", "Database is not open."}}));
}

// Back up, change the data, restore from the menu: the window shows the backup's data before it says
// that the restore is complete, and the pre-restore backup holds the changed data.
TEST_F(SettingsTab, BackUpThenRestoreFromTheMenu) {
    // The folder "saved" does not exist beforehand; the later sqlite3 read expects the backup in
    // it.
    const fs::path backup = home / "saved" / "first.db";
    // Answers are used in order: the first save dialog is cancelled, the second gets the path.
    dialogs.files = {std::nullopt, qpath(backup)};
    // Taken before both dialogs so the suggested file name's stamp can be checked against it.
    const auto started = std::chrono::system_clock::now();
    app->backup_button->click();  // cancelled
    app->backup_action->trigger();

    // Both the cancelled and the accepted dialog record their options; index 1 is the accepted
    // one.
    ASSERT_EQ(dialogs.file_options.size(), 2u);
    const FileDialogOptions& options = dialogs.file_options[1];
    EXPECT_EQ(options.initial_dir.toStdString(), backups_folder().string());
    EXPECT_TRUE(fs::is_directory(backups_folder()));
    std::smatch stamp;
    const std::string initial_file = options.initial_file.toStdString();
    ASSERT_TRUE(
        std::regex_match(initial_file, stamp, std::regex(R"(quorvin-time-tracker-backup-(\d{8}-\d{6})\.db)")))
        << initial_file;
    // The stamp is formatted like the file name's, in local time; such strings sort in time order,
    // so "20240506-101500" <= "20240506-101502" proves the name was not stamped before the test
    // began.
    const std::time_t now = std::chrono::system_clock::to_time_t(started);
    char expected_stamp[32];
    std::strftime(expected_stamp, sizeof expected_stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    EXPECT_LE(std::string(expected_stamp), stamp[1].str());
    EXPECT_EQ(options.default_extension, ".db");
    ASSERT_EQ(options.file_types.size(), 2u);
    EXPECT_EQ(options.file_types[0].name, "Quorvin Time Tracker database");
    EXPECT_EQ(options.file_types[0].pattern, "*.db");
    EXPECT_EQ(options.file_types[1].name, "All files");
    EXPECT_EQ(options.file_types[1].pattern, "*.*");
    // The cancelled backup shows no box; only the saved one reports where it went.
    EXPECT_EQ(
        dialogs.calls,
        (std::vector<DialogCall>{
            {app.get(), "save_file", "Back up database", ""},
            {app.get(), "save_file", "Back up database", ""},
            {app.get(), "information", "Backup complete", "Database backup saved to:\n" + backup.string()},
        }));
    EXPECT_EQ(shell(backup, "SELECT name FROM projects;"), "Acme\n");

    // Change the data and show it.
    const std::int64_t beta = store.add_project("Beta", "B-2");
    store.add_entry(beta, "Court", "2024-05-07");
    store.db.set_settings({{"default_rate", "95"}});
    app->refresh_all();
    ASSERT_EQ(app->report_data.size(), 2u);
    ASSERT_EQ(app->settings_rate_edit->text(), "95");

    dialogs.calls.clear();
    dialogs.files = {qpath(backup)};
    dialogs.answers = {true};
    // Holds what the window showed at the moment the "Restore complete" box appeared.
    struct Seen {
        std::size_t report_rows = 0;
        QString rate, status;
        QStringList projects;
    } seen;
    // Set beforehand so that seeing "Ready" proves the restore reset the status.
    app->set_status("Settings saved");
    dialogs.on_call = [&](const DialogCall& call) {
        if (call.title != "Restore complete") return;
        seen = {app->report_data.size(), app->settings_rate_edit->text(), app->status_text(),
                app->report_project_combo->choices()};
    };
    app->restore_action->trigger();
    // Cleared so the hook, which refers to locals of this test, is not called again later.
    dialogs.on_call = nullptr;

    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[0], (DialogCall{app.get(), "open_file", "Restore database", ""}));
    EXPECT_EQ(dialogs.calls[1], (DialogCall{app.get(), "question", "Restore database", RESTORE_QUESTION}));
    // Return answers no, and the box names the file that would replace the data.
    ASSERT_EQ(dialogs.question_options.size(), 1u);
    // A restore replaces the data, so the question defaults to no and names the chosen file in its
    // details.
    EXPECT_EQ(dialogs.question_options[0].default_answer, QuestionOptions::Answer::no);
    EXPECT_EQ(dialogs.question_options[0].details, "Selected file:\n" + qpath(backup));
    const FileDialogOptions& open_options = dialogs.file_options.back();
    EXPECT_EQ(open_options.initial_dir.toStdString(), backups_folder().string());
    ASSERT_EQ(open_options.file_types.size(), 2u);
    EXPECT_EQ(open_options.file_types[1].pattern, "*.*");

    const DialogCall& done = dialogs.calls[2];
    EXPECT_EQ(done.kind, "information");
    EXPECT_EQ(done.title, "Restore complete");
    const std::string prefix = "Database restored.\n\nPre-restore backup:\n";
    ASSERT_EQ(done.text.substr(0, prefix.size()), prefix);
    // The pre-restore backup's path is read from the end of the box's text, after the fixed
    // prefix.
    const fs::path pre_restore = done.text.substr(prefix.size());
    EXPECT_EQ(pre_restore.parent_path(), backups_folder());
    // Unlike the suggested backup name, the pre-restore name carries a third six-digit group after
    // the date and time.
    EXPECT_TRUE(std::regex_match(pre_restore.filename().string(),
                                 std::regex(R"(pre-restore-\d{8}-\d{6}-\d{6}\.db)")));

    // Shown before the box: the restored data.
    EXPECT_EQ(seen.report_rows, 1u);
    EXPECT_EQ(seen.rate, "80");
    EXPECT_EQ(seen.status, "Ready");
    EXPECT_EQ(seen.projects, (QStringList{"All projects", "Acme  [A-1]"}));

    // The pre-restore backup holds the changed data (Acme, Beta, rate 95); the live store holds
    // the backup's (one project, rate 80).
    EXPECT_EQ(shell(pre_restore, "SELECT name FROM projects ORDER BY id;"), "Acme\nBeta\n");
    EXPECT_EQ(shell(pre_restore, "SELECT value FROM settings WHERE key = 'default_rate';"), "95\n");
    ASSERT_EQ(store.db.list_projects().size(), 1u);
    EXPECT_EQ(store.db.get_setting("default_rate"), "80");
}

// The restore succeeded but the window cannot read the restored data (a backup whose projects lack a
// column): the box says that the database was restored, with the pre-restore backup, so that nobody
// restores again over data that is already restored.
TEST_F(SettingsTab, AFailedReloadAfterARestoreSaysTheDatabaseWasRestored) {
    const fs::path backup = home / "odd.db";
    store.db.create_backup(backup);
    // Dropping the notes column makes the window's reload after the restore fail while the file
    // itself stays a valid database.
    shell(backup, "ALTER TABLE projects DROP COLUMN notes;");
    dialogs.files = {qpath(backup)};
    dialogs.answers = {true};
    app->restore_database();

    ASSERT_EQ(dialogs.calls.size(), 3u);
    const DialogCall& box = dialogs.calls[2];
    EXPECT_EQ(box.kind, "warning");
    EXPECT_EQ(box.title, "Window not reloaded");
    const std::string prefix =
        "The database was restored, but the window could not be reloaded:\nThe database operation failed: no "
        "such column: notes\n\nPre-restore backup:\n";
    ASSERT_EQ(box.text.substr(0, prefix.size()), prefix) << box.text;
    const fs::path pre_restore = box.text.substr(prefix.size());
    EXPECT_EQ(pre_restore.parent_path(), backups_folder());
    EXPECT_EQ(shell(pre_restore, "SELECT name FROM projects;"), "Acme\n");
    // The data file has lost the notes column, so the restore did replace it before the reload
    // failed.
    EXPECT_EQ(shell(data_file(), "SELECT count(*) FROM pragma_table_info('projects') WHERE name = 'notes';"),
              "0\n");
}

TEST_F(SettingsTab, CancelOrNoChangesNothing) {
    const fs::path backup = home / "b.db";
    store.db.create_backup(backup);
    store.add_project("Beta", "");
    // The first restore is cancelled at the file dialog; the second reaches the question and is
    // answered no.
    dialogs.files = {std::nullopt, qpath(backup)};
    dialogs.answers = {false};
    app->restore_button->click();
    app->restore_button->click();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{
                                 {app.get(), "open_file", "Restore database", ""},
                                 {app.get(), "open_file", "Restore database", ""},
                                 {app.get(), "question", "Restore database", RESTORE_QUESTION},
                             }));
    EXPECT_EQ(store.db.list_projects().size(), 2u);
    // Neither attempt wrote a pre-restore backup.
    EXPECT_TRUE(fs::is_empty(backups_folder()));
}

TEST_F(SettingsTab, FailedBackupsAndRestoresShowTheStoresMessage) {
    const fs::path text_file = home / "notes.txt";
    write_file(text_file, "not a database");
    const fs::path blocker = home / "blocker";
    write_file(blocker, "");
    // Five operations use these five files in turn; only the two restores reach a question, hence
    // two answers.
    dialogs.files = {qpath(text_file), qpath(blocker / "sub" / "b.db"), qpath(data_file()), qpath(text_file),
                     qpath(data_file())};
    dialogs.answers = {true, true};

    app->backup_database();
    app->backup_database();
    app->restore_database();
    app->restore_database();
    app->backup_database();

    // Each backup records a save dialog and an error (2 calls); each restore an open dialog, the
    // question and an error (3): 2+2+3+3+2 = 12.
    ASSERT_EQ(dialogs.calls.size(), 12u);
    EXPECT_EQ(dialogs.calls[1],
              (DialogCall{app.get(), "error", "Backup failed", "Backup failed: file is not a database"}));
    EXPECT_EQ(dialogs.calls[3].title, "Backup failed");
    // blocker is a plain file, so a path through it as a folder fails with the system's "Not a
    // directory".
    EXPECT_NE(dialogs.calls[3].text.find("Not a directory"), std::string::npos) << dialogs.calls[3].text;
    // Choosing the open data file is refused only after the question was answered yes.
    EXPECT_EQ(dialogs.calls[6], (DialogCall{app.get(), "error", "Restore failed",
                                            "Select a backup file, not the currently open database."}));
    EXPECT_EQ(dialogs.calls[9].title, "Restore failed");
    EXPECT_EQ(dialogs.calls[9].text.rfind("The selected file is not a readable SQLite database: ", 0), 0u)
        << dialogs.calls[9].text;
    EXPECT_EQ(dialogs.calls[11], (DialogCall{app.get(), "error", "Backup failed",
                                             "Backup failed: the chosen file is the open data file or one of "
                                             "its companion files; choose another name"}));
    // The failed backup over the text file left its contents untouched.
    EXPECT_EQ(read_file(text_file), "not a database");
    EXPECT_TRUE(fs::is_empty(backups_folder()));
    EXPECT_EQ(store.db.list_projects().size(), 1u);
}

// Another process of the application has the data file open: the restore goes through, and that
// process reads the restored data through the connection it has.
TEST_F(SettingsTab, RestoreBesideAnotherProcessGoesThroughAndThatProcessSeesTheRestoredData) {
    const fs::path backup = home / "b.db";
    store.db.create_backup(backup);
    store.add_project("Beta", "");
    app->refresh_all();

    // HOLD_OPEN_CHILD is expected to print "ready" once it has the data file open, and to answer
    // "count" with a line read through that same connection.
    QProcess holder;
    holder.start(QStringLiteral(HOLD_OPEN_CHILD), {qpath(data_file())});
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    // Waiting for "ready" makes sure the other connection is open before the restore begins.
    ASSERT_EQ(holder.readLine().trimmed(), "ready");

    dialogs.files = {qpath(backup)};
    dialogs.answers = {true};
    app->restore_database();

    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[2].title, "Restore complete");
    EXPECT_EQ(store.db.list_projects().size(), 1u);
    // "All projects" plus the one restored project.
    EXPECT_EQ(app->report_project_combo->choices().size(), 2);

    holder.write("count\n");
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(holder.readLine().trimmed(), "1");
    // Closing its input lets the child end; it must exit with code 0.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.exitCode(), 0);
    // After the restore beside another open connection, the file holds one project and passes
    // sqlite's integrity check.
    EXPECT_EQ(shell(data_file(), "SELECT count(*) FROM projects; PRAGMA integrity_check;"), "1\nok\n");
}

}  // namespace
}  // namespace quorvin
