// The Projects tab on a real store: the table, and each action's success and failure paths.
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "support/scripted_dialogs.h"
#include "support/store_child.h"
#include "support/test_store.h"
#include "ui/choice_list.h"
#include "ui/project_dialog.h"
#include "ui/style.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

using testing::DialogCall;
using testing::run_store_child;
using testing::ScriptedDialogs;
using testing::TestStore;

// The store's refusal text when a project still has time records.
constexpr char ARCHIVED_MESSAGE[] = "This project has time records. Archive it instead of deleting it.";
// The question the delete action asks before it tries to delete.
constexpr char DELETE_QUESTION[] =
    "Delete this unused project? Projects with time records must be archived instead.";

class ProjectsTab : public ::testing::Test {
protected:
    // Builds the main window on the fixture's store and scripted dialogs, then switches to the
    // Projects page. The caller owns the window.
    std::unique_ptr<TimeTrackerApp> open() {
        auto app = std::make_unique<TimeTrackerApp>(store.db, dialogs);
        app->notebook->setCurrentWidget(app->projects_page);
        return app;
    }

    // The whole data file as the sqlite3 shell writes it: equal dumps mean nothing changed.
    std::string dump() {
        // run_command returns the shell's output. A separate sqlite3 process reads the file on
        // disk, so the dump shows only what was written there.
        return testing::run_command("sqlite3 " + testing::shell_quote((store.dir / "data.db").string()) +
                                    " .dump");
    }
    // Runs a statement in a separate sqlite3 process. The write goes around the app's connection
    // and its checks, as another program's would.
    void sql(const std::string& statement) {
        testing::run_command("sqlite3 " + testing::shell_quote((store.dir / "data.db").string()) + " " +
                             testing::shell_quote(statement));
    }

    // Finds a button on the Projects page by its visible text. It gives nullptr after recording a
    // failure.
    static QPushButton* button(TimeTrackerApp& app, const QString& text) {
        for (auto* candidate : app.projects_page->findChildren<QPushButton*>()) {
            if (candidate->text() == text) return candidate;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // Row keys come in the model's current order, so a sort shows up in this list.
    static QStringList keys(TimeTrackerApp& app) {
        QStringList keys;
        for (const TableRow& row : app.projects_tree->model()->rows())
            keys << row.key;
        return keys;
    }
    // Gives the displayed cells of the row whose key is the id, or an empty list when no such row
    // is listed.
    static QStringList row_of(TimeTrackerApp& app, std::int64_t id) {
        for (const TableRow& row : app.projects_tree->model()->rows()) {
            if (row.key == QString::number(id)) return row.values;
        }
        return {};
    }
    static void select(TimeTrackerApp& app, std::int64_t id) {
        // An ASSERT inside a helper ends only this helper. The calling test carries on.
        ASSERT_TRUE(app.projects_tree->select_key(QString::number(id)));
    }

    // Triggers `action`, and runs `act` on the project dialog it opens while the dialog is open.
    // Gives whether a dialog opened. `act` closes the dialog (a dialog left open fails the test).
    static bool with_dialog(const std::function<void()>& action,
                            const std::function<void(ProjectDialog&)>& act) {
        bool opened = false;
        // A zero-delay timer can fire only inside an event loop. A modal dialog runs one while it
        // is open, so `act` runs while the dialog is on screen.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // The dialog is found as the active modal widget. Any other modal widget counts as no
            // project dialog.
            auto* dialog = qobject_cast<ProjectDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no project dialog is open";
                return;
            }
            opened = true;
            act(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                // Rejecting closes the modal loop, so `action` returns instead of waiting forever.
                dialog->reject();
            }
        });
        timer.start(0);
        action();
        return opened;
    }

    TestStore store;
    ScriptedDialogs dialogs;
};

TEST_F(ProjectsTab, ButtonsAndTableAreLaidOut) {
    auto app = open();
    const struct {
        const char* text;
        const char* style;
    } expected[] = {
        {"New project", "Accent.TButton"},
        {"Edit", ""},
        {"Archive / activate", ""},
        {"Delete unused", "Danger.TButton"},
    };
    // The four buttons are compared in the order findChildren lists them, which the test takes as
    // their order on the page.
    const auto buttons = app->projects_page->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(buttons[static_cast<qsizetype>(i)]->text(), expected[i].text);
        EXPECT_EQ(style_class(buttons[static_cast<qsizetype>(i)]), expected[i].style);
    }

    QTableView* view = app->projects_tree->view();
    // The table's accessible name and its role as a table are what a screen reader announces.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view)->text(QAccessible::Name), "Projects");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view)->role(), QAccessible::Table);
    for (QPushButton* named : buttons)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name), named->text());
    const QStringList headings{
        "Client / project", "Matter / reference", "Rate", "Currency", "Status", "Notes"};
    const QStringList keys{"name", "reference", "rate", "currency", "status", "notes"};
    // Column widths in pixels, one for each key above.
    const int widths[] = {270, 220, 90, 75, 85, 390};
    const auto& columns = app->projects_tree->model()->columns();
    ASSERT_EQ(columns.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(columns[static_cast<std::size_t>(i)].key, keys[i]);
        EXPECT_EQ(columns[static_cast<std::size_t>(i)].heading, headings[i]);
        EXPECT_EQ(columns[static_cast<std::size_t>(i)].width, widths[i]);
    }

    // The buttons sit above the table, in order from the left; the table fills the rest of the tab.
    app->show();
    // After the resize, processEvents lets the layouts place everything before the geometry is
    // read.
    app->resize(980, 680);
    QApplication::processEvents();
    for (int i = 1; i < 4; ++i) {
        // This counts the pixels between neighbouring buttons. If one button ends at x 99 and the
        // next starts at 106, then 106 - 99 - 1 is 6.
        EXPECT_EQ(buttons[i]->geometry().left() - buttons[i - 1]->geometry().right() - 1, 6);
        EXPECT_EQ(buttons[i]->geometry().top(), buttons[0]->geometry().top());
    }
    // This leaves 8 pixels between the button row and the table, and 14 between the table and the
    // bottom of the page's contents.
    EXPECT_EQ(app->projects_tree->geometry().top() - buttons[0]->geometry().bottom() - 1, 8);
    EXPECT_EQ(app->projects_tree->geometry().bottom(), app->projects_page->contentsRect().bottom() - 14);
}

TEST_F(ProjectsTab, RowsListEveryProjectActiveFirst) {
    // The rate is given as text and the currency in lower case. The row below shows them as
    // "75.50" and "EUR".
    NewProject beta{.name = "beta", .reference = "B-2", .billing_rate = "75.5", .currency = "eur"};
    beta.notes = "First line\nsecond line";
    const std::int64_t beta_id = store.db.add_project(beta);
    const std::int64_t old_id = store.db.add_project(
        {.name = "Aardvark", .reference = "", .billing_rate = "1200", .currency = "ZAR", .active = false});
    const std::int64_t alpha_id = store.db.add_project(
        {.name = "Alpha", .reference = "", .billing_rate = "0.1", .currency = "USD", .notes = "  kept  "});

    auto app = open();
    // Both active projects come before the archived one, although "Aardvark" would sort first by
    // name.
    EXPECT_EQ(keys(*app),
              (QStringList{QString::number(alpha_id), QString::number(beta_id), QString::number(old_id)}));
    EXPECT_EQ(row_of(*app, beta_id),
              (QStringList{"beta", "B-2", "75.50", "EUR", "Active", "First line\nsecond line"}));
    EXPECT_EQ(row_of(*app, old_id), (QStringList{"Aardvark", "", "1200.00", "ZAR", "Archived", ""}));
    EXPECT_EQ(row_of(*app, alpha_id), (QStringList{"Alpha", "", "0.10", "USD", "Active", "kept"}));

    // Archived projects are drawn in the muted colour, the others in the table's own.
    const TableModel* model = app->projects_tree->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant colour = model->data(model->index(row, 0), Qt::ForegroundRole);
        // Only the archived row returns a foreground colour. The other rows return an invalid
        // value, so the view uses its own palette.
        EXPECT_EQ(colour.isValid(), model->key(row) == QString::number(old_id)) << row;
        if (colour.isValid()) {
            EXPECT_EQ(colour.value<QColor>(), QColor(QLatin1String(MUTED)));
        }
    }
    // The rates sort as numbers (as texts 1200.00 would come before 75.50).
    QHeaderView* headings = app->projects_tree->view()->horizontalHeader();
    // Setting the header's sort indicator sorts the model by the rate column: 0.10, 75.50,
    // 1200.00.
    headings->setSortIndicator(2, Qt::AscendingOrder);
    EXPECT_EQ(keys(*app),
              (QStringList{QString::number(alpha_id), QString::number(beta_id), QString::number(old_id)}));
    headings->setSortIndicator(2, Qt::DescendingOrder);
    EXPECT_EQ(keys(*app),
              (QStringList{QString::number(old_id), QString::number(beta_id), QString::number(alpha_id)}));
}

TEST(RateText, TwoDecimalsOfTheFloatingPointRate) {
    const struct {
        double rate;
        const char* text;
    } cases[] = {{75.5, "75.50"}, {75.0, "75.00"}, {0.0, "0.00"}, {0.01, "0.01"}, {1234567.89, "1234567.89"}};
    for (const auto& c : cases)
        EXPECT_EQ(rate_text(c.rate), c.text) << c.rate;
}

TEST_F(ProjectsTab, ActionsWithoutASelectionAskForOne) {
    store.add_project("Acme");
    auto app = open();
    // The dump is taken before the clicks, so any write by any of the three actions would show.
    const std::string before = dump();
    for (const char* text : {"Edit", "Archive / activate", "Delete unused"})
        button(*app, text)->click();
    // A DialogCall holds the parent, the kind of box, the title and the text, in that order.
    const DialogCall select{app.get(), "information", "Select project", "Select a project first."};
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{select, select, select}));
    EXPECT_EQ(dump(), before);
}

TEST_F(ProjectsTab, NewProjectProposesTheStoredDefaultsAndSaves) {
    // Stored defaults appear in the dialog exactly as stored, "80" and " usd". The save then
    // normalises them to 8000 cents and "USD".
    store.db.set_settings({{"default_rate", "80"}, {"default_currency", " usd"}});
    store.add_project("Zed");
    auto app = open();

    const bool opened = with_dialog([&] { button(*app, "New project")->click(); },
                                    [&](ProjectDialog& dialog) {
                                        EXPECT_EQ(dialog.windowTitle(), "New project");
                                        // The dialog is parented to the main window.
                                        EXPECT_EQ(dialog.parentWidget(), app.get());
                                        EXPECT_EQ(dialog.name->text(), "");
                                        EXPECT_EQ(dialog.rate->text(), "80");
                                        EXPECT_EQ(dialog.currency->text(), " usd");
                                        EXPECT_TRUE(dialog.active->isChecked());
                                        dialog.name->setText("  Acme Ltd ");
                                        dialog.reference->setText("M-1");
                                        // Only the ends of the notes are trimmed, leaving
                                        // "Retainer\nmonthly".
                                        dialog.notes->setPlainText("\n  Retainer\nmonthly \n");
                                        dialog.save_button->click();
                                    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(dialogs.calls.empty());

    const std::vector<ProjectRow> projects = store.db.list_projects();
    ASSERT_EQ(projects.size(), 2u);
    // The test expects the new project "Acme Ltd" to be listed before "Zed".
    const ProjectRow& acme = projects[0];
    EXPECT_EQ(acme.name, "Acme Ltd");
    EXPECT_EQ(acme.rate_cents, 8000);
    EXPECT_EQ(acme.currency, "USD");
    EXPECT_EQ(acme.notes, "Retainer\nmonthly");
    // refresh_all ran: the table and the pick lists show the new project.
    EXPECT_EQ(row_of(*app, acme.id),
              (QStringList{"Acme Ltd", "M-1", "80.00", "USD", "Active", "Retainer\nmonthly"}));
    EXPECT_TRUE(app->timer_project_combo->choices().contains("Acme Ltd  [M-1]"));
    // The new project's row is selected, so the user sees where it went.
    EXPECT_EQ(app->projects_tree->selected_key(), QString::number(acme.id));
}

// The store's first complaint shows unchanged in a box owned by the dialog, which stays open with
// what was typed; nothing is stored, and closing the dialog afterwards reloads nothing. The field the
// message is about has the focus, its text selected for typing anew.
TEST_F(ProjectsTab, FailedSaveKeepsTheDialogOpenAndStoresNothing) {
    const struct {
        const char* name;
        const char* rate;
        const char* currency;
        const char* message;
        // A pointer to member picks the line edit that should get the focus in each case.
        QLineEdit* ProjectDialog::*field;
    } cases[] = {
        {"", "abc", "US", "Project/client name is required.", &ProjectDialog::name},
        {"   ", "75", "USD", "Project/client name is required.", &ProjectDialog::name},
        {"Acme", "abc", "US", "Billing rate must be a valid number.", &ProjectDialog::rate},
        {"Acme", "-1", "USD", "Billing rate cannot be negative.", &ProjectDialog::rate},
        {"Acme", "75", "US", "Currency must be a three-letter code such as USD or ZAR.",
         &ProjectDialog::currency},
    };
    auto app = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The list is cleared so each case sees only its own box.
        dialogs.calls.clear();
        const std::string before = dump();
        with_dialog(
            [&] { app->add_project(); },
            [&](ProjectDialog& dialog) {
                dialog.name->setText(c.name);
                dialog.rate->setText(c.rate);
                dialog.currency->setText(c.currency);
                dialog.notes->setPlainText("typed notes");
                dialog.save_button->click();
                EXPECT_EQ(dialogs.calls,
                          (std::vector<DialogCall>{{&dialog, "error", "Could not save project", c.message}}));
                EXPECT_TRUE(dialog.isVisible());
                EXPECT_FALSE(dialog.saved);
                EXPECT_EQ(dialog.name->text(), c.name);
                EXPECT_EQ(dialog.rate->text(), c.rate);
                EXPECT_EQ(dialog.notes->toPlainText(), "typed notes");
                // `.*` applies the pointer to member to this dialog.
                QLineEdit* field = dialog.*c.field;
                EXPECT_EQ(dialog.focusWidget(), field);
                // The whole text is selected when the selected text equals the text. For the
                // empty-name case both are empty.
                EXPECT_EQ(field->selectedText(), field->text());
                EXPECT_EQ(dump(), before);
                // Another process adds a project meanwhile; only a refresh would show it.
                store.add_project("Elsewhere");
                dialog.cancel_button->click();
            });
        // The "Elsewhere" row stays unlisted, which shows that cancelling after a failed save does
        // not reload the table.
        EXPECT_EQ(app->projects_tree->row_count(), 0);
        // Deletes the project added elsewhere, the only one stored, so the next case starts empty.
        store.db.delete_project(store.db.list_projects().front().id);
    }
}

TEST_F(ProjectsTab, ASaveThatFailedCanBeCorrectedAndSaved) {
    auto app = open();
    const bool opened = with_dialog([&] { app->add_project(); },
                                    [&](ProjectDialog& dialog) {
                                        // "eu" fails the three-letter check. The second click,
                                        // with "eur", succeeds in the same dialog.
                                        dialog.currency->setText("eu");
                                        dialog.name->setText("Acme");
                                        dialog.save_button->click();
                                        // A failed ASSERT here returns only from the lambda.
                                        // with_dialog then rejects the dialog it finds still open.
                                        ASSERT_EQ(dialogs.calls.size(), 1u);
                                        EXPECT_TRUE(dialog.isVisible());
                                        dialog.currency->setText("eur");
                                        dialog.save_button->click();
                                    });
    EXPECT_TRUE(opened);
    // Still one box after both saves, so the second save showed none.
    EXPECT_EQ(dialogs.calls.size(), 1u);
    ASSERT_EQ(store.db.list_projects().size(), 1u);
    EXPECT_EQ(row_of(*app, store.db.list_projects()[0].id),
              (QStringList{"Acme", "", "75.00", "EUR", "Active", ""}));
}

TEST_F(ProjectsTab, EditShowsTheProjectAndSavesChanges) {
    const std::int64_t acme = store.db.add_project({.name = "Acme",
                                                    .reference = "A-1",
                                                    .billing_rate = "75.5",
                                                    .currency = "EUR",
                                                    .active = false,
                                                    .notes = "Line one\nLine two"});
    const std::int64_t beta = store.add_project("Beta");
    auto app = open();
    select(*app, acme);
    with_dialog([&] { button(*app, "Edit")->click(); },
                [&](ProjectDialog& dialog) {
                    EXPECT_EQ(dialog.windowTitle(), "Edit project");
                    EXPECT_EQ(dialog.project_id, acme);
                    EXPECT_EQ(dialog.name->text(), "Acme");
                    EXPECT_EQ(dialog.reference->text(), "A-1");
                    // In edit mode the rate comes from the stored cents and is shown to two
                    // decimals.
                    EXPECT_EQ(dialog.rate->text(), "75.50");
                    EXPECT_EQ(dialog.currency->text(), "EUR");
                    EXPECT_FALSE(dialog.active->isChecked());
                    EXPECT_EQ(dialog.notes->toPlainText(), "Line one\nLine two");
                    dialog.name->setText("Acme Group");
                    dialog.rate->setText("90");
                    dialog.active->setChecked(true);
                    dialog.save_button->click();
                });
    EXPECT_TRUE(dialogs.calls.empty());
    const ProjectRow edited = *store.db.get_project(acme);
    EXPECT_EQ(edited.name, "Acme Group");
    EXPECT_EQ(edited.rate_cents, 9000);
    EXPECT_EQ(edited.active, 1);
    // Once active again, Acme sorts before Beta.
    EXPECT_EQ(keys(*app), (QStringList{QString::number(acme), QString::number(beta)}));
    // The edited project moved up and stays selected.
    EXPECT_EQ(app->projects_tree->selected_key(), QString::number(acme));
    EXPECT_TRUE(app->timer_project_combo->choices().contains("Acme Group  [A-1]"));
}

TEST_F(ProjectsTab, SavingAnUnchangedProjectStoresTheSameValuesWithANewTimeStamp) {
    const std::int64_t acme = store.db.add_project(
        {.name = "Acme", .reference = "A-1", .billing_rate = "75.5", .currency = "EUR", .notes = "n"});
    // The stamp is moved into the past through a separate process, so a new stamp written now must
    // differ from it.
    sql("UPDATE projects SET updated_at = '2000-01-01T00:00:00+00:00'");
    const ProjectRow before = *store.db.get_project(acme);
    auto app = open();
    select(*app, acme);
    // Saves with nothing changed.
    with_dialog([&] { app->edit_project(); }, [](ProjectDialog& dialog) { dialog.save(); });
    const ProjectRow after = *store.db.get_project(acme);
    // std::tie compares all listed fields at once; only updated_at may differ.
    EXPECT_EQ(std::tie(after.name, after.reference, after.rate_cents, after.currency, after.active,
                       after.notes, after.created_at),
              std::tie(before.name, before.reference, before.rate_cents, before.currency, before.active,
                       before.notes, before.created_at));
    EXPECT_NE(after.updated_at, before.updated_at);
}

TEST_F(ProjectsTab, DoubleClickOnARowEditsIt) {
    store.add_project("Acme");
    const std::int64_t beta = store.add_project("Beta");
    auto app = open();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    QTableView* view = app->projects_tree->view();
    // The centre of row 1, column 0 is Beta's first cell.
    const QRect second_row = view->visualRect(app->projects_tree->model()->index(1, 0));
    std::optional<std::int64_t> edited;
    // As the window system delivers it: a click that selects, then the second press as a double-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second_row.center());
    EXPECT_EQ(app->projects_tree->selected_key(), QString::number(beta));
    const bool opened =
        with_dialog([&] { QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second_row.center()); },
                    [&](ProjectDialog& dialog) {
                        edited = dialog.project_id;
                        // Escape leaves the dialog without saving.
                        QTest::keyClick(dialog.name, Qt::Key_Escape);
                    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(edited, beta);
    EXPECT_TRUE(dialogs.calls.empty());
}

// The double-click that opened the dialog must not select the row that lies under the pointer once the
// renamed project has moved: the project the user chose stays selected, so "Archive / activate"
// archives that one and no other.
TEST_F(ProjectsTab, DoubleClickEditKeepsTheEditedProjectSelected) {
    const std::int64_t acme = store.add_project("Acme Ltd");
    const std::int64_t beta = store.add_project("Beta Co");
    auto app = open();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    QTableView* view = app->projects_tree->view();
    const QPoint second_row = view->visualRect(app->projects_tree->model()->index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second_row);
    ASSERT_EQ(app->projects_tree->selected_key(), QString::number(beta));
    const bool opened =
        with_dialog([&] { QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second_row); },
                    [&](ProjectDialog& dialog) {
                        // "Aaa Beta" sorts before "Acme Ltd", so after the save the two rows swap
                        // and the pointer lies over Acme.
                        dialog.name->setText("Aaa Beta");
                        dialog.save_button->click();
                    });
    ASSERT_TRUE(opened);
    ASSERT_EQ(keys(*app), (QStringList{QString::number(beta), QString::number(acme)}));
    EXPECT_EQ(app->projects_tree->selected_key(), QString::number(beta));

    // The button acts on the selection, so only Beta is archived.
    button(*app, "Archive / activate")->click();
    EXPECT_EQ(store.db.get_project(beta)->active, 0);
    EXPECT_EQ(store.db.get_project(acme)->active, 1);
    EXPECT_TRUE(dialogs.calls.empty());
}

// A double-click anywhere in the table edits the selected project, also below the last row.
TEST_F(ProjectsTab, DoubleClickBelowTheRowsEditsTheSelection) {
    store.add_project("Acme");
    const std::int64_t beta = store.add_project("Beta");
    auto app = open();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    QTableView* view = app->projects_tree->view();
    // A point 3 pixels above the viewport's bottom edge, below both rows. The ASSERT confirms that
    // no cell lies there.
    const QPoint below_rows(10, view->viewport()->height() - 3);
    ASSERT_FALSE(view->indexAt(below_rows).isValid());

    // With nothing selected, the double-click shows the same "Select project" box as the buttons.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, below_rows);
    EXPECT_EQ(
        dialogs.calls,
        (std::vector<DialogCall>{{app.get(), "information", "Select project", "Select a project first."}}));

    dialogs.calls.clear();
    select(*app, beta);
    std::optional<std::int64_t> edited;
    EXPECT_TRUE(with_dialog([&] { QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, below_rows); },
                            [&](ProjectDialog& dialog) {
                                edited = dialog.project_id;
                                // reject() closes the dialog without saving.
                                dialog.reject();
                            }));
    EXPECT_EQ(edited, beta);
    EXPECT_TRUE(dialogs.calls.empty());
}

// Another process deleted the project while its row is still listed.
TEST_F(ProjectsTab, EditingAVanishedProjectOffersNewValuesAndCannotSave) {
    const std::int64_t gone = store.add_project("Gone", "G-1");
    // Only the default rate is set here.
    store.db.set_settings({{"default_rate", "80"}});
    auto app = open();
    select(*app, gone);
    // The project is deleted through the store after it was selected, so its row is still listed.
    store.db.delete_project(gone);
    const std::string before = dump();
    with_dialog([&] { app->edit_project(); },
                [&](ProjectDialog& dialog) {
                    EXPECT_EQ(dialog.windowTitle(), "Edit project");
                    // The missing project's fields are not loaded. The form shows the new-project
                    // values under the edit title.
                    EXPECT_EQ(dialog.name->text(), "");
                    EXPECT_EQ(dialog.reference->text(), "");
                    EXPECT_EQ(dialog.rate->text(), "80");
                    EXPECT_EQ(dialog.currency->text(), "USD");
                    EXPECT_TRUE(dialog.active->isChecked());
                    dialog.name->setText("Back again");
                    dialog.save();
                    EXPECT_EQ(dialogs.calls,
                              (std::vector<DialogCall>{{&dialog, "error", "Could not save project",
                                                        "The selected project no longer exists."}}));
                    EXPECT_TRUE(dialog.isVisible());
                    // The save was refused, so the test closes the dialog itself.
                    dialog.close();
                });
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(keys(*app), QStringList{QString::number(gone)});  // nothing reloaded
}

// Two windows on one data file. The other one, a separate process, deletes the newest project and adds
// one, which takes its id, or renames the project; this window, not reloaded since, archives or deletes
// the row it still shows, or saves the dialog it had open on it. Each is refused with the reason, and
// the other window's work stays.
TEST_F(ProjectsTab, ActionsOnAProjectThatAnotherWindowReplacedOrChangedAreRefused) {
    // Each action gets what the other window does, to run while this one still shows the project.
    const std::function<void(TimeTrackerApp&, const std::function<void()>&)> actions[] = {
        [](TimeTrackerApp& app, const std::function<void()>& elsewhere) {
            // The other process changes the project first, while this window still lists the old
            // row.
            elsewhere();
            app.toggle_project_archive();
        },
        [](TimeTrackerApp& app, const std::function<void()>& elsewhere) {
            elsewhere();
            app.delete_project();
        },
        [](TimeTrackerApp& app, const std::function<void()>& elsewhere) {
            // For the dialog, the other process acts after the dialog has loaded the project and
            // before it saves.
            with_dialog([&] { app.edit_project(); },
                        [&](ProjectDialog& dialog) {
                            elsewhere();
                            dialog.notes->setPlainText("edited here");
                            dialog.save();
                            // The save is refused, so the dialog is closed here.
                            dialog.reject();
                        });
        },
    };
    // Titles are indexed like `actions`.
    const char* titles[] = {"Could not update project", "Could not delete project", "Could not save project"};
    for (int action = 0; action < 3; ++action) {
        for (const bool replaced : {true, false}) {
            SCOPED_TRACE(::testing::Message() << titles[action] << (replaced ? ", replaced" : ", changed"));
            const std::int64_t id = store.add_project("Shown here");
            testing::set_time_stamps_back(store.db.path(), "projects", id);
            auto app = open();
            select(*app, id);
            const std::string id_text = std::to_string(id);
            std::string before;
            // In the replaced case the child process prints "replaced <id>", and in the changed
            // case "edited <id>". `before` is taken after its work, so the final dump check
            // compares against the other window's result.
            const auto elsewhere = [&] {
                if (replaced) {
                    EXPECT_EQ(run_store_child(store.db.path(), {"replace-newest-project"}),
                              "replaced " + id_text);
                } else {
                    EXPECT_EQ(
                        run_store_child(store.db.path(), {"edit-project", id_text, "Renamed elsewhere"}),
                        "edited " + id_text);
                }
                before = dump();
            };
            dialogs.calls.clear();
            // A yes answer lets the delete action get past its question; the other actions ask
            // none.
            dialogs.answers = {true};
            actions[action](*app, elsewhere);
            // Delete asks its question first, so the refusal is the last call.
            ASSERT_FALSE(dialogs.calls.empty());
            EXPECT_EQ(dialogs.calls.back().kind, "error");
            EXPECT_EQ(dialogs.calls.back().title, titles[action]);
            EXPECT_EQ(dialogs.calls.back().text,
                      replaced ? "The selected project no longer exists."
                               : "The selected project was changed elsewhere. Reload it and try again.");
            EXPECT_EQ(dump(), before);
            // Removes whatever project now holds the id before the next pass adds another.
            store.db.delete_project(id);
        }
    }
}

TEST_F(ProjectsTab, ArchiveAndActivateToggleAtOnce) {
    const std::int64_t acme = store.add_project("Acme");
    const std::int64_t beta = store.add_project("Beta");
    auto app = open();
    // The timer pick list shows Acme, so the test can check what replaces it after archiving.
    app->timer_project_combo->set_text("Acme  [no reference]");

    select(*app, acme);
    button(*app, "Archive / activate")->click();
    EXPECT_TRUE(dialogs.calls.empty());  // no question
    EXPECT_EQ(store.db.get_project(acme)->active, 0);
    // Archived projects move below the active ones.
    EXPECT_EQ(keys(*app), (QStringList{QString::number(beta), QString::number(acme)}));
    EXPECT_EQ(row_of(*app, acme)[4], "Archived");
    EXPECT_EQ(app->projects_tree->selected_key(), QString::number(acme));  // still the user's choice
    // Archived projects leave both pick lists. The timer's text moves to the remaining project,
    // and the entries filter keeps "All projects" first.
    EXPECT_EQ(app->timer_project_combo->choices(), QStringList{"Beta  [no reference]"});
    EXPECT_EQ(app->timer_project_combo->text(), "Beta  [no reference]");
    EXPECT_EQ(app->entry_project_combo->choices(), (QStringList{"All projects", "Beta  [no reference]"}));

    // Acme is still selected, so the same button activates it again.
    button(*app, "Archive / activate")->click();
    EXPECT_EQ(store.db.get_project(acme)->active, 1);
    EXPECT_EQ(row_of(*app, acme)[4], "Active");
    EXPECT_EQ(keys(*app), (QStringList{QString::number(acme), QString::number(beta)}));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ProjectsTab, ArchivingAVanishedProjectDoesNothing) {
    const std::int64_t gone = store.add_project("Gone");
    auto app = open();
    select(*app, gone);
    store.db.delete_project(gone);
    const std::string before = dump();
    // The toggle meets a project that no longer exists: no box, no write and no reload.
    app->toggle_project_archive();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(keys(*app), QStringList{QString::number(gone)});  // no reload either
    // selected_key gives an optional. A value means a row is still selected.
    EXPECT_TRUE(app->projects_tree->selected_key());
}

TEST_F(ProjectsTab, FailedArchiveShowsTheStoresMessageAndChangesNothing) {
    const std::int64_t acme = store.add_project("Acme");
    // A currency that breaks the three-letter rule is written around the app's checks, so
    // archiving fails with the store's currency message.
    sql("UPDATE projects SET currency = 'U1D'");
    auto app = open();
    select(*app, acme);
    const std::string before = dump();
    app->toggle_project_archive();
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{{app.get(), "error", "Could not update project",
                                        "Currency must be a three-letter code such as USD or ZAR."}}));
    EXPECT_EQ(dump(), before);

    // A store that cannot be used says so under the same title.
    dialogs.calls.clear();
    // Closing the store gives the second failure its message.
    store.db.close();
    app->toggle_project_archive();
    EXPECT_EQ(
        dialogs.calls,
        (std::vector<DialogCall>{{app.get(), "error", "Could not update project", "Database is not open."}}));
}

// The change is stored and only the reload fails (here another program has dropped a table that the
// reload reads): the box says that the change was made, so nobody repeats it.
TEST_F(ProjectsTab, AFailedReloadAfterAStoredChangeSaysTheChangeWasMade) {
    const std::int64_t acme = store.add_project("Acme");
    const std::int64_t beta = store.add_project("Beta");
    auto app = open();
    // The settings table is dropped after the window opened. Changes to projects still work, but
    // each reload fails reading settings.
    sql("DROP TABLE settings");
    const std::string reload_error = "The database operation failed: no such table: settings";

    select(*app, acme);
    app->toggle_project_archive();
    select(*app, acme);
    app->toggle_project_archive();
    select(*app, beta);
    // Yes to the delete question.
    dialogs.answers = {true};
    app->delete_project();

    // Two toggles leave Acme active, and Beta is deleted.
    EXPECT_EQ(store.db.get_project(acme)->active, 1);
    EXPECT_FALSE(store.db.get_project(beta));
    // Builds the warning expected after a stored change whose reload failed.
    const auto reload_box = [&](const std::string& done) {
        return DialogCall{app.get(), "warning", "Window not reloaded",
                          done + ", but the window could not be reloaded:\n" + reload_error};
    };
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{
                                 reload_box("The project was archived"),
                                 reload_box("The project was activated"),
                                 {app.get(), "question", "Delete project", DELETE_QUESTION},
                                 reload_box("The project was deleted"),
                             }));
}

TEST_F(ProjectsTab, DeleteAsksFirstAndDeletesAnUnusedProject) {
    const std::int64_t acme = store.add_project("Acme");
    const std::int64_t beta = store.add_project("Beta");
    auto app = open();
    const DialogCall question{app.get(), "question", "Delete project", DELETE_QUESTION};

    select(*app, acme);
    const std::string before = dump();
    // No to the question; nothing may change.
    dialogs.answers = {false};
    button(*app, "Delete unused")->click();
    EXPECT_EQ(dialogs.calls, std::vector<DialogCall>{question});
    // Return answers no.
    ASSERT_EQ(dialogs.question_options.size(), 1u);
    // The question's default answer is no, so Return does not delete.
    EXPECT_EQ(dialogs.question_options[0].default_answer, QuestionOptions::Answer::no);
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(app->projects_tree->selected_key());  // answering no reloads nothing

    dialogs.calls.clear();
    dialogs.answers = {true};
    button(*app, "Delete unused")->click();
    EXPECT_EQ(dialogs.calls, std::vector<DialogCall>{question});
    EXPECT_FALSE(store.db.get_project(acme));
    EXPECT_EQ(keys(*app), QStringList{QString::number(beta)});
    // After the delete the pick lists reload as well.
    EXPECT_EQ(app->timer_project_combo->choices(), QStringList{"Beta  [no reference]"});
}

// Entries or the running timer keep a project: the question comes first, then the refusal.
TEST_F(ProjectsTab, DeleteRefusesAProjectWithTimeRecords) {
    const std::int64_t with_entry = store.add_project("With entry");
    const std::int64_t timed = store.add_project("Timed");
    // One project has an entry, the other a timer started 60 seconds ago.
    store.add_entry(with_entry, "Drafting");
    store.start_timer_ago(timed, 60);
    auto app = open();
    for (const std::int64_t id : {with_entry, timed}) {
        SCOPED_TRACE(id);
        dialogs.calls.clear();
        select(*app, id);
        const std::string before = dump();
        dialogs.answers = {true};
        app->delete_project();
        // The question comes before the refusal, and nothing is written.
        EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{
                                     {app.get(), "question", "Delete project", DELETE_QUESTION},
                                     {app.get(), "error", "Could not delete project", ARCHIVED_MESSAGE}}));
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(store.db.get_project(id));
        EXPECT_TRUE(app->projects_tree->selected_key());  // nothing reloaded
    }
}

}  // namespace
}  // namespace quorvin
