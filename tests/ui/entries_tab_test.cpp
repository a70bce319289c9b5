// The Time entries tab: toolbar, date views, filters, table, summary and the add, edit and delete actions.
#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "entries_fixture.h"
#include "ui/choice_list.h"
#include "ui/style.h"

namespace quorvin::testing {
namespace {

class EntriesTab : public EntriesFixture {
protected:
    // Lists every entry whatever its date.
    void show_all_dates(TimeTrackerApp& app) {
        // Custom is chosen first so that the cleared fields stay empty. Empty From and To fields
        // set no date bound, and Apply reloads the list.
        app.entry_custom_radio->click();
        app.entry_from_edit->clear();
        app.entry_to_edit->clear();
        app.entry_apply_button->click();
    }
    void select(TimeTrackerApp& app, std::int64_t id) {
        // select_key returns false when no listed row has this id as its key, for example when the
        // current filters hide the entry. This check then fails the test.
        ASSERT_TRUE(app.entries_tree->select_key(QString::number(id)));
    }
};

QLabel* buddy_label(QWidget* root, QWidget* field) {
    // The first label, in findChildren order, whose buddy is the field is returned; nullptr means
    // no label is tied to it.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->buddy() == field) return label;
    }
    return nullptr;
}

TEST_F(EntriesTab, ToolbarActionsAndTableAreLaidOut) {
    auto app = open();
    const QString today = QString::fromStdString(today_text());
    EXPECT_TRUE(app->entry_week_radio->isChecked());
    EXPECT_EQ(app->entry_view(), "Week");
    // The window opens in the Week view, which runs from _week_start of today up to and including
    // today.
    EXPECT_EQ(app->entry_from_edit->text(), iso(TimeTrackerApp::_week_start(QDate::currentDate())));
    EXPECT_EQ(app->entry_to_edit->text(), today);
    EXPECT_EQ(buddy_label(app->entries_page, app->entry_from_edit)->text(), "From");
    EXPECT_EQ(buddy_label(app->entries_page, app->entry_to_edit)->text(), "To");
    EXPECT_EQ(app->entry_from_edit->accessibleName(), "From");
    EXPECT_EQ(app->entry_to_edit->accessibleName(), "To");
    EXPECT_EQ(app->entry_billable_combo->choices(), (QStringList{"All time", "Billable", "Non-billable"}));
    EXPECT_EQ(app->entry_billable_combo->text(), "All time");
    for (QWidget* filter :
         {static_cast<QWidget*>(app->entry_project_combo), static_cast<QWidget*>(app->entry_category_combo),
          static_cast<QWidget*>(app->entry_billable_combo)}) {
        EXPECT_TRUE(app->entries_page->isAncestorOf(filter));
        EXPECT_FALSE(filter->accessibleName().isEmpty());
    }
    EXPECT_EQ(style_class(app->add_entry_button), "Accent.TButton");
    EXPECT_EQ(style_class(app->edit_entry_button), "");
    EXPECT_EQ(style_class(app->delete_entry_button), "Danger.TButton");
    EXPECT_EQ(style_class(app->entry_summary), "Muted.TLabel");
    EXPECT_EQ(app->entry_summary->text(), "0 entries | 0.00 h | Billable 0.00 h | Non-billable 0.00 h");
    EXPECT_EQ(app->entries_tree->view()->accessibleName(), "Time entries");

    QStringList headings;
    for (const TableColumn& column : app->entries_tree->model()->columns())
        headings << QStringLiteral("%1:%2:%3")
                        .arg(column.key, column.heading)
                        .arg(column.key == "reconstructed" ? 105 : column.width);
    // The Source column is 105 px, or wider where the font needs more for "Measured/manual".
    const int source_width = app->entries_tree->model()->columns()[6].width;
    EXPECT_GE(source_width, 105);
    // The width must hold "Measured/manual" in the 9-point UI font with 8 pixels to spare.
    EXPECT_GE(source_width, QFontMetrics(ui_font(9)).horizontalAdvance("Measured/manual") + 8);
    EXPECT_EQ(headings, (QStringList{"date:Date:90", "project:Project:220", "reference:Reference:145",
                                     "category:Category:130", "hours:Hours:70", "billable:Billable:70",
                                     "reconstructed:Source:105", "notes:Notes:350"}));
}

TEST_F(EntriesTab, RowsShowFloatingHoursWhileTheSummaryRoundsTheExactDecimal) {
    const std::int64_t acme = project("Acme", "M-1042");
    const std::int64_t id =
        entry(acme, today_text(), "0.505", "Drafting", true, "first\nsecond", true);  // 1818 s
    auto app = open();
    ASSERT_EQ(app->entries_tree->row_count(), 1);
    EXPECT_EQ(app->entries_tree->model()->rows()[0].key, QString::number(id));
    EXPECT_EQ(row_text(app->entries_tree, 0),
              QString::fromStdString(today_text()) +
                  " / Acme / M-1042 / Drafting / 0.51 / Yes / Reconstructed / first second");
    EXPECT_EQ(app->entry_summary->text(), "1 entries | 0.50 h | Billable 0.50 h | Non-billable 0.00 h");

    // Only billable and reconstructed are passed, yet the row still ends with the old notes
    // afterwards. The window sees a change made directly through the store only after
    // refresh_entries.
    store.db.update_entry(id, {.billable = false, .reconstructed = false});
    app->refresh_entries();
    EXPECT_TRUE(row_text(app->entries_tree, 0).endsWith(" / No / Measured/manual / first second"));
    EXPECT_EQ(app->entry_summary->text(), "1 entries | 0.50 h | Billable 0.00 h | Non-billable 0.50 h");
}

TEST_F(EntriesTab, DateViewsSetTheFieldsAndCustomChangesNothing) {
    const std::int64_t acme = project("Acme");
    const QDate today = QDate::currentDate();
    const std::int64_t now = entry(acme, today_text(), "1");
    // The Week view ends today, so an entry dated tomorrow is never in it, even on a Sunday when
    // tomorrow starts the next week.
    entry(acme, today_text(1), "1");    // later this week (or next): never in the Week view
    // Ten days back is always before this week's Monday, since a week holds seven days.
    entry(acme, today_text(-10), "1");  // an earlier week
    auto app = open();
    EXPECT_EQ(row_keys(app->entries_tree), QStringList{QString::number(now)});

    app->entry_today_radio->click();
    EXPECT_EQ(app->entry_from_edit->text(), iso(today));
    EXPECT_EQ(app->entry_to_edit->text(), iso(today));
    EXPECT_EQ(app->entry_summary->text(), "1 entries | 1.00 h | Billable 1.00 h | Non-billable 0.00 h");

    // Typed dates wait for a reload; Custom neither changes them nor reloads.
    app->entry_from_edit->setText(QString::fromStdString(today_text(-30)));
    app->entry_custom_radio->click();
    EXPECT_EQ(app->entry_from_edit->text(), QString::fromStdString(today_text(-30)));
    EXPECT_EQ(app->entries_tree->row_count(), 1);
    app->entry_apply_button->click();
    // From is now 30 days back and To is still today from the Today view, so today's entry and the
    // one 10 days back are listed but tomorrow's is not.
    EXPECT_EQ(app->entries_tree->row_count(), 2);
    EXPECT_TRUE(app->entry_custom_radio->isChecked());

    app->entry_week_radio->click();
    EXPECT_EQ(app->entry_from_edit->text(), iso(TimeTrackerApp::_week_start(today)));
    EXPECT_EQ(app->entries_tree->row_count(), 1);

    show_all_dates(*app);
    // With no bounds all three entries are listed, including tomorrow's.
    EXPECT_EQ(app->entries_tree->row_count(), 3);
    EXPECT_TRUE(dialogs.calls.empty());
}

// A view chosen without a click (the arrow keys, a screen reader's toggle action) reloads too; a click
// reloads once; a click on the view already chosen brings back its dates.
TEST_F(EntriesTab, DateViewReactsHoweverItIsChosen) {
    const std::int64_t acme = project("Acme");
    entry(acme, today_text(), "1");
    entry(acme, "2000-01-03", "1");
    auto app = open();
    app->notebook->setCurrentWidget(app->entries_page);
    app->show();
    app->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.get()));
    const QDate today = QDate::currentDate();
    const QString old = QStringLiteral("2000-01-01");
    // Each reload resets the table model, so the count of modelReset signals counts reloads.
    QSignalSpy reloads(app->entries_tree->model(), &QAbstractItemModel::modelReset);

    app->entry_from_edit->setText(old);
    // toggle() checks the button without emitting clicked, so a reload here shows that the view
    // reacts to the check state itself.
    app->entry_today_radio->toggle();  // what the toggle action of the accessibility bus does
    EXPECT_TRUE(app->entry_today_radio->isChecked());
    EXPECT_EQ(app->entry_from_edit->text(), iso(today));
    EXPECT_EQ(reloads.count(), 1);

    app->entry_from_edit->setText(old);
    app->entry_today_radio->setFocus();
    // The arrow key moves the check within the radio group from Today to the next button, Week,
    // without any click.
    QTest::keyClick(app->entry_today_radio, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_TRUE(app->entry_week_radio->isChecked());
    EXPECT_EQ(app->entry_from_edit->text(), iso(TimeTrackerApp::_week_start(today)));
    EXPECT_EQ(reloads.count(), 2);

    app->entry_from_edit->setText(old);
    app->entry_apply_button->click();
    // The apply reads From as 2000-01-01, which takes in the entry of 2000-01-03; this is the
    // third reload.
    EXPECT_EQ(app->entries_tree->row_count(), 2);
    app->entry_week_radio->click();  // already chosen: back to this week's dates
    EXPECT_EQ(app->entry_from_edit->text(), iso(TimeTrackerApp::_week_start(today)));
    // A click on Week, which is already checked, still restores this week's From, and the reload
    // leaves only today's entry: the fourth reload.
    EXPECT_EQ(app->entries_tree->row_count(), 1);
    EXPECT_EQ(reloads.count(), 4);
    app->entry_today_radio->click();
    EXPECT_EQ(reloads.count(), 5);  // one reload for one click
    QApplication::processEvents();
    app->entry_today_radio->click();
    EXPECT_EQ(reloads.count(), 6);
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(EntriesTab, FiltersNarrowTheListAndTheSummary) {
    const std::int64_t acme = project("Acme", "A-1");
    const std::int64_t birch = project("Birch");
    // Old is an inactive project; its entry still counts toward the unfiltered totals below.
    const std::int64_t old = project("Old", "", "75", "USD", false);
    entry(acme, "2024-05-06", "1", "Admin", true);
    entry(acme, "2024-05-07", "2", "admin", false);
    entry(birch, "2024-05-07", "4", "Admin", true);
    entry(old, "2024-05-08", "8", "Court", true);
    auto app = open();
    show_all_dates(*app);
    // 1 + 2 + 4 + 8 gives 15 hours; only the 2-hour entry is non-billable, leaving 13 billable.
    EXPECT_EQ(app->entry_summary->text(), "4 entries | 15.00 h | Billable 13.00 h | Non-billable 2.00 h");

    const struct {
        const char* project;
        const char* category;
        const char* billable;
        const char* summary;
    } cases[] = {
        {"Acme  [A-1]", "All categories", "All time",
         "2 entries | 3.00 h | Billable 1.00 h | Non-billable 2.00 h"},
        {"All projects", "Admin", "All time", "2 entries | 5.00 h | Billable 5.00 h | Non-billable 0.00 h"},
        {"All projects", "admin", "All time", "1 entries | 2.00 h | Billable 0.00 h | Non-billable 2.00 h"},
        {"All projects", "All categories", "Non-billable",
         "1 entries | 2.00 h | Billable 0.00 h | Non-billable 2.00 h"},
        {"Acme  [A-1]", "Admin", "Billable", "1 entries | 1.00 h | Billable 1.00 h | Non-billable 0.00 h"},
        {"Birch  [no reference]", "All categories", "Non-billable",
         "0 entries | 0.00 h | Billable 0.00 h | Non-billable 0.00 h"},
    };
    for (const auto& c : cases) {
        app->entry_project_combo->set_text(c.project);
        app->entry_category_combo->set_text(c.category);
        app->entry_billable_combo->set_text(c.billable);
        app->entry_apply_button->click();
        EXPECT_EQ(app->entry_summary->text(), c.summary)
            << c.project << " " << c.category << " " << c.billable;
        // The summary's first word is its entry count, and it must match the number of rows shown.
        EXPECT_EQ(app->entries_tree->row_count(), app->entry_summary->text().section(' ', 0, 0).toInt());
    }
    // Within one date the newest entry comes first.
    app->entry_project_combo->set_text("All projects");
    app->entry_category_combo->set_text("All categories");
    app->entry_billable_combo->set_text("All time");
    app->entry_apply_button->click();
    // Dates run newest first, and the two entries of 2024-05-07 come in the order 3 then 2.
    EXPECT_EQ(row_keys(app->entries_tree), (QStringList{"4", "3", "2", "1"}));
}

TEST_F(EntriesTab, FilterErrorsKeepTheRowsShown) {
    const std::int64_t acme = project("Acme");
    entry(acme, today_text(), "1");
    auto app = open();
    const QString summary = app->entry_summary->text();
    // The focus goes to the date the message is about, its text selected.
    const struct {
        const char* from;
        const char* to;
        const char* message;
        bool from_field;
    } cases[] = {
        {"2024-05-07", "2024-05-06", "The start date must not be after the end date.", true},
        {"2024-13-01", "", "Enter a valid date in YYYY-MM-DD format.", true},
        {" ", "", "Enter a valid date in YYYY-MM-DD format.", true},
        {"2024-05-01", "2024-02-30", "Enter a valid date in YYYY-MM-DD format.", false},
        {"", "31.05.2024", "Enter a valid date in YYYY-MM-DD format.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        dialogs.calls.clear();
        app->entry_from_edit->setText(c.from);
        app->entry_to_edit->setText(c.to);
        app->entry_apply_button->click();
        EXPECT_EQ(dialogs.calls,
                  (std::vector<DialogCall>{{app.get(), "error", "Time entry filters", c.message}}));
        EXPECT_EQ(app->entries_tree->row_count(), 1);
        EXPECT_EQ(app->entry_summary->text(), summary);
        QLineEdit* field = c.from_field ? app->entry_from_edit : app->entry_to_edit;
        EXPECT_EQ(app->focusWidget(), field);
        // The whole text is selected, so typing at once replaces the date the message is about.
        EXPECT_EQ(field->selectedText(), field->text());
    }
    // Equal bounds list that day.
    app->entry_from_edit->setText(QString::fromStdString(today_text()) + " ");
    app->entry_to_edit->setText(QString::fromStdString(today_text()));
    dialogs.calls.clear();
    app->entry_apply_button->click();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(app->entries_tree->row_count(), 1);
}

TEST_F(EntriesTab, EditAndDeleteWithoutSelectionAskForOne) {
    const std::int64_t acme = project("Acme");
    entry(acme, today_text(), "1");
    auto app = open();
    const std::string before = dump();
    const DialogCall select_box{app.get(), "information", "Select time entry", "Select a time entry first."};
    app->edit_entry_button->click();
    app->delete_entry_button->click();
    // A double-click where there is no row acts on the selection, and there is none.
    QTest::mouseDClick(app->entries_tree->view()->viewport(), Qt::LeftButton, {}, QPoint(5, 200));
    // Each of the three actions gives the same box, and none writes to the data file, as the equal
    // dumps show.
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{select_box, select_box, select_box}));
    EXPECT_EQ(dump(), before);
}

// A click on empty table space keeps the selection: "Edit" then edits the entry the user chose.
TEST_F(EntriesTab, ClickBelowTheRowsKeepsTheSelection) {
    const std::int64_t acme = project("Acme");
    const std::int64_t chosen = entry(acme, today_text(), "1", "Admin");
    entry(acme, today_text(), "2", "Court");
    auto app = open();
    app->notebook->setCurrentWidget(app->entries_page);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    QTableView* view = app->entries_tree->view();
    // The row is looked up in display order, since the list order does not follow the order in
    // which the entries were added.
    const int row = static_cast<int>(row_keys(app->entries_tree).indexOf(QString::number(chosen)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(app->entries_tree->model()->index(row, 0)).center());
    // Three pixels above the viewport's bottom lies below both rows, in empty table space.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, view->viewport()->height() - 3));
    std::optional<std::int64_t> opened;
    EXPECT_TRUE(with_dialog([&] { app->edit_entry_button->click(); },
                            [&](EntryDialog& dialog) {
                                opened = dialog.entry_id;
                                dialog.reject();
                            }));
    EXPECT_EQ(opened, chosen);
    EXPECT_TRUE(dialogs.calls.empty());
}

// Deleted, but the reload fails: the box says that the entry is gone, not that the deletion failed.
TEST_F(EntriesTab, AFailedReloadAfterADeletionSaysTheEntryWasDeleted) {
    const std::int64_t acme = project("Acme");
    const std::int64_t id = entry(acme, today_text(), "1");
    auto app = open();
    select(*app, id);
    // The table is dropped through the outside shell. The deletion still succeeds, as get_entry
    // shows, while the reload that follows stops on the missing table.
    sql("DROP TABLE settings");
    dialogs.answers = {true};
    app->delete_entry();
    EXPECT_FALSE(store.db.get_entry(id));
    // The first call is the delete question, answered yes; the second is the warning about the
    // reload.
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1],
              (DialogCall{app.get(), "warning", "Window not reloaded",
                          "The time entry was deleted, but the window could not be reloaded:\nThe database "
                          "operation failed: no such table: settings"}));
}

TEST_F(EntriesTab, DeleteAsksEveryTimeAndRefreshesEverything) {
    const std::int64_t acme = project("Acme");
    const std::int64_t keep = entry(acme, today_text(), "1", "Admin");
    const std::int64_t gone = entry(acme, today_text(), "2", "Court");
    // A setting of 0 for confirm_delete is stored, yet the question is still asked on both clicks
    // below.
    store.db.set_settings({{"confirm_delete", "0"}});  // no setting turns the question off
    auto app = open();
    app->set_status("before");
    const DialogCall question{app.get(), "question", "Delete time entry",
                              "Delete the selected time entry? This cannot be undone."};

    const std::string before = dump();
    select(*app, gone);
    dialogs.answers = {false};
    app->delete_entry_button->click();
    EXPECT_EQ(dialogs.calls, std::vector<DialogCall>{question});
    // Return answers no.
    ASSERT_EQ(dialogs.question_options.size(), 1u);
    // The question asks for no as its default answer, so Return in the real box would keep the
    // entry.
    EXPECT_EQ(dialogs.question_options[0].default_answer, QuestionOptions::Answer::no);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(app->status_text(), "before");

    dialogs.calls.clear();
    dialogs.answers = {true};
    app->delete_entry_button->click();
    EXPECT_EQ(dialogs.calls, std::vector<DialogCall>{question});
    EXPECT_FALSE(store.db.get_entry(gone));
    // refresh_all ran: the list, the dashboard, the category filter and the status line.
    EXPECT_EQ(row_keys(app->entries_tree), QStringList{QString::number(keep)});
    EXPECT_EQ(row_keys(app->recent_tree), QStringList{QString::number(keep)});
    EXPECT_EQ(app->entry_category_combo->choices(), (QStringList{"All categories", "Admin"}));
    EXPECT_EQ(app->status_text(), "Ready");
}

TEST_F(EntriesTab, DeletingAnEntryThatIsGoneReportsItAndRefreshesNothing) {
    const std::int64_t acme = project("Acme");
    const std::int64_t id = entry(acme, today_text(), "1");
    auto app = open();
    select(*app, id);
    // The store deletes the entry while the window still lists it, so the table keeps its stale
    // row.
    store.db.delete_entry(id);  // as if another process did
    app->set_status("before");
    dialogs.answers = {true};
    app->delete_entry_button->click();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1], (DialogCall{app.get(), "error", "Could not delete entry",
                                            "The selected entry no longer exists."}));
    EXPECT_EQ(app->status_text(), "before");
    // No refresh runs after the error: the stale row and the old status both remain.
    EXPECT_EQ(app->entries_tree->row_count(), 1);
}

// Two windows on one data file. The other one, a separate process, deletes the newest entry and adds
// one, which takes its id, or changes the entry; this window, not reloaded since, then deletes the row it
// still shows. The deletion is refused with the reason, and the other window's work stays.
TEST_F(EntriesTab, DeletingARowThatAnotherWindowReplacedOrChangedIsRefused) {
    const std::int64_t acme = project("Acme");
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "changed");
        const std::int64_t id = entry(acme, today_text(), "1", "General", true, "shown here");
        // The time stamps are set back before the window opens, so the window reads the entry with
        // its older stamps.
        made_a_while_ago(id);
        auto app = open();
        select(*app, id);
        elsewhere(id, replaced);
        const std::string before = dump();
        dialogs.calls.clear();
        dialogs.answers = {true};
        app->delete_entry_button->click();
        ASSERT_EQ(dialogs.calls.size(), 2u);
        EXPECT_EQ(
            dialogs.calls[1],
            (DialogCall{app.get(), "error", "Could not delete entry",
                        replaced ? "The selected entry no longer exists."
                                 : "The selected entry was changed elsewhere. Reload it and try again."}));
        // The refused deletion leaves the data file exactly as the other process left it.
        EXPECT_EQ(dump(), before);
        ASSERT_TRUE(store.db.get_entry(id));
        EXPECT_EQ(store.db.get_entry(id)->notes, replaced ? "added elsewhere" : "changed elsewhere");
        // This round's entry is removed so that the next round starts with no entries.
        store.db.delete_entry(id);
    }
}

TEST_F(EntriesTab, AddOpensTheDialogAndRefreshesOnlyAfterASave) {
    const std::int64_t acme = project("Acme");
    auto app = open();
    app->set_status("before");

    // Cancelled: nothing stored, nothing reloaded.
    EXPECT_TRUE(with_dialog([&] { app->add_entry_button->click(); },
                            [&](EntryDialog& dialog) {
                                EXPECT_EQ(dialog.windowTitle(), "Add time entry");
                                EXPECT_EQ(dialog.parentWidget(), app.get());
                                // The dialog is modal over the main window, so with_dialog finds
                                // it as the active modal widget.
                                EXPECT_TRUE(dialog.isModal());
                                dialog.cancel_button->click();
                            }));
    // Cancelling leaves the status line unchanged and stores nothing.
    EXPECT_EQ(app->status_text(), "before");
    EXPECT_TRUE(store.db.query_entries().empty());

    EXPECT_TRUE(with_dialog([&] { app->add_entry_button->click(); },
                            [&](EntryDialog& dialog) {
                                dialog.hours_edit->setText("2.5");
                                dialog.category_edit->setText("Research");
                                dialog.save_button->click();
                            }));
    const auto rows = store.db.query_entries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].project_id, acme);
    // With Acme as the only project the new entry belongs to it, and 2.5 hours are stored as 2.5 ×
    // 3600 = 9000 seconds.
    EXPECT_EQ(rows[0].duration_seconds, 9000);
    EXPECT_EQ(app->status_text(), "Ready");
    EXPECT_EQ(row_keys(app->entries_tree), QStringList{QString::number(rows[0].id)});
    // The new category appears in the category filter, showing that the whole window was refreshed
    // after the save.
    EXPECT_EQ(app->entry_category_combo->choices(), (QStringList{"All categories", "Research"}));
}

TEST_F(EntriesTab, EditOpensTheSelectedEntryByButtonAndDoubleClick) {
    const std::int64_t acme = project("Acme");
    const std::int64_t first = entry(acme, today_text(), "1", "Admin");
    const std::int64_t second = entry(acme, today_text(), "2", "Court");
    auto app = open();
    app->show();
    select(*app, first);

    std::optional<std::int64_t> opened;
    EXPECT_TRUE(with_dialog([&] { app->edit_entry_button->click(); },
                            [&](EntryDialog& dialog) {
                                EXPECT_EQ(dialog.windowTitle(), "Edit time entry");
                                opened = dialog.entry_id;
                                dialog.hours_edit->setText("3");
                                dialog.save_button->click();
                            }));
    EXPECT_EQ(opened, first);
    // 3 hours give 10800 seconds, and the summary adds the 2 hours of the other entry to reach
    // 5.00 h.
    EXPECT_EQ(store.db.get_entry(first)->duration_seconds, 10800);
    EXPECT_EQ(app->entry_summary->text(), "2 entries | 5.00 h | Billable 5.00 h | Non-billable 0.00 h");

    // A double-click on a row selects it and edits it; a failed save changes nothing.
    QTableView* view = app->entries_tree->view();
    const int row = static_cast<int>(row_keys(app->entries_tree).indexOf(QString::number(second)));
    const QPoint centre = view->visualRect(app->entries_tree->model()->index(row, 0)).center();
    const std::string before = dump();
    EXPECT_TRUE(with_dialog(
        [&] {
            // As a real double-click: the first click selects the row.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        },
        [&](EntryDialog& dialog) {
            opened = dialog.entry_id;
            // Zero hours are refused: the save fails, the dialog stays open, and with_dialog
            // closes it.
            dialog.hours_edit->setText("0");
            dialog.save_button->click();
        }));
    EXPECT_EQ(opened, second);
    EXPECT_EQ(dialogs.calls.back().title, "Could not save entry");
    // The failed save leaves the data file unchanged.
    EXPECT_EQ(dump(), before);
}

// The presets beside Today and Week set a fixed range on the window's clock and select Custom, as
// does a date typed or picked by the user; the program's own changes leave the view alone.
TEST_F(EntriesTab, PresetsAndDatesChosenByHandSelectCustom) {
    const std::int64_t acme = project("Acme");
    const std::int64_t new_year = entry(acme, "2023-12-31", "1");
    const std::int64_t february = entry(acme, "2024-02-10", "1");
    const std::int64_t monday = entry(acme, "2024-03-04", "1");
    auto app = open();
    // The window's clock is fixed at noon on 2024-03-05, a Tuesday, so the presets and the Week
    // view count from that day, not from the real date.
    app->clock = [] {
        return Instant(
            std::chrono::milliseconds(QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch()));
    };  // a Tuesday
    QStringList offered;
    for (QAction* action : app->entry_presets_button->menu()->actions())
        offered << action->text();
    // Today and Week are not offered in the menu, since they have radio buttons of their own.
    EXPECT_EQ(offered,
              (QStringList{"Yesterday", "Last week", "This month", "Last month", "This year", "All"}));
    const auto choose = [&](const char* preset) {
        for (QAction* action : app->entry_presets_button->menu()->actions())
            if (action->text() == preset) action->trigger();
    };
    const struct {
        const char* preset;
        const char* from;
        const char* to;
        QStringList keys;
    } cases[] = {
        {"Last month", "2024-02-01", "2024-02-29", {QString::number(february)}},
        {"Yesterday", "2024-03-04", "2024-03-04", {QString::number(monday)}},
        {"Last week", "2024-02-26", "2024-03-03", {}},
        {"This month", "2024-03-01", "2024-03-05", {QString::number(monday)}},
        {"This year", "2024-01-01", "2024-03-05", {QString::number(monday), QString::number(february)}},
        {"All", "", "", {QString::number(monday), QString::number(february), QString::number(new_year)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        // Each round starts from Week, so Custom being checked afterwards shows that the preset
        // itself switched the view.
        app->entry_week_radio->click();
        choose(c.preset);
        EXPECT_TRUE(app->entry_custom_radio->isChecked());
        EXPECT_EQ(app->entry_from_edit->text(), c.from);
        EXPECT_EQ(app->entry_to_edit->text(), c.to);
        EXPECT_EQ(row_keys(app->entries_tree), c.keys);
    }
    // Week counts from the same clock.
    app->entry_week_radio->click();
    EXPECT_EQ(app->entry_from_edit->text(), "2024-03-04");
    EXPECT_EQ(app->entry_to_edit->text(), "2024-03-05");

    // A date typed by hand makes the view Custom at once; nothing reloads until Apply or Return.
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    // Selecting all first makes the typed date replace the old text, and keyClicks counts as the
    // user's own change.
    app->entry_to_edit->selectAll();
    QTest::keyClicks(app->entry_to_edit, "2024-03-31");
    EXPECT_TRUE(app->entry_custom_radio->isChecked());
    // The view has become Custom, but the list still holds only Monday's entry, because nothing
    // reloads before Apply or Return.
    EXPECT_EQ(row_keys(app->entries_tree), QStringList{QString::number(monday)});
    app->entry_today_radio->click();
    // Emitting changed_by_user directly stands for a day picked in the calendar.
    emit app->entry_from_edit->changed_by_user();  // as a date picked from the calendar
    EXPECT_TRUE(app->entry_custom_radio->isChecked());
    EXPECT_TRUE(dialogs.calls.empty());
}

// After a save the entry's row is selected and scrolled into view; an entry that the filters leave
// out is named in the status line, so a save never seems lost.
TEST_F(EntriesTab, SavedEntryIsSelectedOrNamedInTheStatusLine) {
    const std::int64_t acme = project("Acme");
    const std::int64_t oldest = entry(acme, today_text(), "1");
    for (int i = 0; i < 60; ++i)
        entry(acme, today_text(), "1");
    auto app = open();
    app->notebook->setCurrentIndex(1);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    QTableView* view = app->entries_tree->view();
    // 61 entries share today's date and the oldest is listed last, below the visible rows.
    ASSERT_EQ(row_keys(app->entries_tree).last(), QString::number(oldest));  // far below the fold

    EXPECT_TRUE(with_dialog([&] { app->_open_entry_dialog(oldest); },
                            [&](EntryDialog& dialog) {
                                dialog.hours_edit->setText("2");
                                dialog.save_button->click();
                            }));
    EXPECT_EQ(app->entries_tree->selected_key(), QString::number(oldest));
    // The current row's rectangle overlaps the viewport, which shows the saved row was scrolled
    // into view.
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    EXPECT_EQ(app->status_text(), "Ready");

    const auto add = [&](const QString& date, const QString& category) {
        EXPECT_TRUE(with_dialog([&] { app->add_entry(); },
                                [&](EntryDialog& dialog) {
                                    dialog.date_edit->setText(date);
                                    dialog.category_edit->setText(category);
                                    dialog.save_button->click();
                                }));
        std::int64_t newest = 0;
        for (const EntryRow& row : store.db.query_entries())
            newest = std::max(newest, row.id);
        return newest;
    };
    const std::int64_t shown = add(QString::fromStdString(today_text()), "General");
    EXPECT_EQ(app->entries_tree->selected_key(), QString::number(shown));
    // The dashboard's recent list selects the saved entry as well.
    EXPECT_EQ(app->recent_tree->selected_key(), QString::number(shown));

    const std::int64_t old = add("2000-01-01", "General");
    // 2000-01-01 lies outside the Week view's dates, so the status line names the entry and its
    // date instead.
    EXPECT_EQ(app->status_text(),
              QStringLiteral("Entry %1 saved for 2000-01-01, outside the dates shown").arg(old));
    // The row selected before stays selected: the reload keeps what is still listed.
    EXPECT_EQ(app->entries_tree->selected_key(), QString::number(shown));

    app->entry_category_combo->set_text("General");
    // The category filter set to General is used by the reload after the save, which leaves out
    // this Court entry.
    const std::int64_t hidden = add(QString::fromStdString(today_text()), "Court");
    EXPECT_EQ(app->status_text(),
              QStringLiteral("Entry %1 saved; the filters shown leave it out").arg(hidden));
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace quorvin::testing
