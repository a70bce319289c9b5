// EntryDialog: the defaults of a new and an edited entry, every check of a save, and its keys.
#include <string>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "entries_fixture.h"
#include "ui/choice_list.h"
#include "ui/style.h"

namespace quorvin::testing {
namespace {

class EntryDialogTest : public EntriesFixture {
protected:
    void SetUp() override { app = open(); }
    std::unique_ptr<EntryDialog> dialog(std::optional<std::int64_t> id = std::nullopt) {
        return std::make_unique<EntryDialog>(app.get(), store.db, dialogs, id);
    }
    std::unique_ptr<TimeTrackerApp> app;
};

QString buddy_text(QWidget* dialog, QWidget* field) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->buddy() == field) return label->text();
    }
    return {};
}

TEST_F(EntryDialogTest, NewEntryDefaults) {
    project("Zed", "Z-9");
    project("Acme", "", "75", "USD", false);  // archived projects are offered too
    auto d = dialog();
    EXPECT_EQ(d->windowTitle(), "Add time entry");
    EXPECT_EQ(d->size(), QSize(620, 440));
    EXPECT_EQ(d->minimumSize(), QSize(540, 410));
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(d->parentWidget(), app.get());
    EXPECT_FALSE(d->saved);
    // In the store's order: active projects first.
    EXPECT_EQ(d->project_combo->choices(), (QStringList{"Zed  [Z-9]", "Acme  [no reference]"}));
    EXPECT_EQ(d->project_combo->text(), "Zed  [Z-9]");
    EXPECT_EQ(d->date_edit->text(), QString::fromStdString(today_text()));
    EXPECT_EQ(d->hours_edit->text(), "1.00");
    EXPECT_EQ(d->category_edit->text(), "General");
    EXPECT_TRUE(d->billable_check->isChecked());
    EXPECT_EQ(d->reconstructed_check, nullptr);
    EXPECT_TRUE(d->notes_edit->toPlainText().isEmpty());
    EXPECT_EQ(style_class(d->save_button), "Accent.TButton");

    const struct {
        QWidget* field;
        const char* label;
    } labels[] = {{d->project_combo, "Project"},
                  {d->date_edit, "Date (YYYY-MM-DD)"},
                  {d->hours_edit, "Hours"},
                  {d->category_edit, "Category"},
                  {d->notes_edit, "Notes"}};
    for (const auto& l : labels) {
        EXPECT_EQ(buddy_text(d.get(), l.field), l.label);
        EXPECT_EQ(l.field->accessibleName(), l.label);
    }
}

TEST_F(EntryDialogTest, EditShowsTheStoredEntry) {
    const std::int64_t acme = project("Acme", "A-1");
    project("Birch");
    const std::int64_t id = entry(acme, "2024-02-29", "0.505", "Drafting", false, "line one\nline two", true);
    auto d = dialog(id);
    EXPECT_EQ(d->windowTitle(), "Edit time entry");
    EXPECT_EQ(d->project_combo->text(), "Acme  [A-1]");
    EXPECT_EQ(d->date_edit->text(), "2024-02-29");
    EXPECT_EQ(d->hours_edit->text(), "0.51");  // the floating 0.505000...04 of 1818 s
    EXPECT_EQ(d->category_edit->text(), "Drafting");
    EXPECT_FALSE(d->billable_check->isChecked());
    ASSERT_NE(d->reconstructed_check, nullptr);
    EXPECT_TRUE(d->reconstructed_check->isChecked());
    EXPECT_EQ(d->notes_edit->toPlainText(), "line one\nline two");

    // Clearing the flag removes the box from later edits.
    d->reconstructed_check->setChecked(false);
    d->save();
    EXPECT_TRUE(d->saved);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(store.db.get_entry(id)->reconstructed, 0);
    EXPECT_EQ(dialog(id)->reconstructed_check, nullptr);
}

// The hours field shows the stored seconds rounded to 0.01 h. Left as shown, they keep the stored
// seconds; typed, they are converted; and an entry saved without any change is not written at all.
TEST_F(EntryDialogTest, HoursLeftAsShownKeepTheStoredSeconds) {
    const std::int64_t acme = project("Acme");
    const std::int64_t measured = entry(acme, "2024-05-06", "0.5138888888888889");  // 1850 s
    const std::int64_t tiny = entry(acme, "2024-05-06", "0.004");                   // 14 s
    sql("UPDATE time_entries SET updated_at = '2000-01-01T00:00:00+00:00'");

    const std::string before = dump();
    auto unchanged = dialog(measured);
    EXPECT_EQ(unchanged->hours_edit->text(), "0.51");
    unchanged->save();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_FALSE(unchanged->isVisible());
    EXPECT_FALSE(unchanged->saved);  // nothing to reload either
    EXPECT_EQ(dump(), before);

    auto other_field = dialog(measured);
    other_field->category_edit->setText("Review");
    other_field->save();
    EXPECT_TRUE(other_field->saved);
    EXPECT_EQ(store.db.get_entry(measured)->duration_seconds, 1850);
    EXPECT_EQ(store.db.get_entry(measured)->category, "Review");
    EXPECT_NE(store.db.get_entry(measured)->updated_at, "2000-01-01T00:00:00+00:00");

    auto short_one = dialog(tiny);
    EXPECT_EQ(short_one->hours_edit->text(), "0.00");
    short_one->notes_edit->setPlainText("Phone call");
    short_one->save();
    EXPECT_TRUE(short_one->saved);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(store.db.get_entry(tiny)->duration_seconds, 14);
    EXPECT_EQ(store.db.get_entry(tiny)->notes, "Phone call");

    // Typed hours count as typed, even when they read the same number.
    auto typed = dialog(measured);
    typed->hours_edit->setText("0.510");
    typed->save();
    EXPECT_TRUE(typed->saved);
    EXPECT_EQ(store.db.get_entry(measured)->duration_seconds, 1836);
    auto zero = dialog(tiny);
    zero->hours_edit->setText("0.0001");
    zero->save();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls.back(),
              (DialogCall{zero.get(), "error", "Could not save entry", "Hours must be greater than zero."}));
    EXPECT_EQ(store.db.get_entry(tiny)->duration_seconds, 14);
}

// Saving unchanged writes nothing, but an entry that another process deleted meanwhile says so.
TEST_F(EntryDialogTest, SavingUnchangedAVanishedEntryReportsIt) {
    const std::int64_t acme = project("Acme");
    const std::int64_t gone = entry(acme, "2024-05-06", "1");
    auto d = dialog(gone);
    store.db.delete_entry(gone);
    d->save();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{d.get(), "error", "Could not save entry",
                                                       "The selected entry no longer exists."}}));
    EXPECT_FALSE(d->saved);
}

TEST_F(EntryDialogTest, NewEntryIsStoredCleanedAndNeverReconstructed) {
    const std::int64_t old = project("Old", "O-1", "75", "USD", false);
    auto d = dialog();
    d->project_combo->set_text("Old  [O-1]");
    d->date_edit->setText(" 2024-05-06 ");
    d->hours_edit->setText("1.5");
    d->category_edit->setText("   ");
    d->billable_check->setChecked(false);
    d->notes_edit->setPlainText("  first\nsecond \n\n");
    d->save();
    ASSERT_TRUE(d->saved);
    EXPECT_TRUE(dialogs.calls.empty());
    const auto rows = store.db.query_entries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].project_id, old);
    EXPECT_EQ(rows[0].entry_date, "2024-05-06");
    EXPECT_EQ(rows[0].duration_seconds, 5400);
    EXPECT_EQ(rows[0].category, "General");
    EXPECT_EQ(rows[0].notes, "first\nsecond");
    EXPECT_EQ(rows[0].billable, 0);
    EXPECT_EQ(rows[0].reconstructed, 0);
}

// The field the message is about gets the focus with its text selected; a date in the right form
// that names no day says why in its tooltip, while the box keeps the store's message.
TEST_F(EntryDialogTest, FailedSavesShowTheMessageKeepTheFieldsAndStoreNothing) {
    const std::int64_t acme = project("Acme");
    const std::int64_t id = entry(acme, "2024-05-06", "1");
    enum Field { project_field, date_field, hours_field };
    const struct {
        bool edit;
        const char* project;
        const char* date;
        const char* hours;
        const char* message;
        Field field;
    } cases[] = {
        {false, "", "2024-05-06", "1", "Select a project.", project_field},
        {false, "Acme", "bad date", "bad", "Select a project.",
         project_field},  // a bare name is no label; checked first
        {false, "Acme  [no reference]", "2024-13-01", "1", "Enter a valid date in YYYY-MM-DD format.",
         date_field},
        {false, "Acme  [no reference]", "bad date", "bad", "Enter a valid date in YYYY-MM-DD format.",
         date_field},
        {false, "Acme  [no reference]", "2024-05-06", "1/2", "Hours must be a valid number.", hours_field},
        {false, "Acme  [no reference]", "2024-05-06", "", "Hours must be a valid number.", hours_field},
        {false, "Acme  [no reference]", "2024-05-06", "-1", "Hours must be greater than zero.", hours_field},
        {true, "Acme  [no reference]", "2024-05-06", "0.0001", "Hours must be greater than zero.",
         hours_field},
        {true, "Acme  [no reference]", "06/05/2024", "1", "Enter a valid date in YYYY-MM-DD format.",
         date_field},
        {true, "Acme  [no reference]", "2024-02-30", "1", "Enter a valid date in YYYY-MM-DD format.",
         date_field},
    };
    const std::string before = dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.hours);
        dialogs.calls.clear();
        auto d = dialog(c.edit ? std::optional<std::int64_t>(id) : std::nullopt);
        d->show();
        d->project_combo->set_text(c.project);
        d->date_edit->setText(c.date);
        d->hours_edit->setText(c.hours);
        d->notes_edit->setPlainText("typed notes");
        d->save_button->click();
        EXPECT_EQ(dialogs.calls,
                  (std::vector<DialogCall>{{d.get(), "error", "Could not save entry", c.message}}));
        EXPECT_FALSE(d->saved);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->hours_edit->text(), c.hours);
        EXPECT_EQ(d->notes_edit->toPlainText(), "typed notes");
        QWidget* const fields[] = {d->project_combo, d->date_edit, d->hours_edit};
        QWidget* focus = d->focusWidget();
        EXPECT_TRUE(focus == fields[c.field] || fields[c.field]->isAncestorOf(focus));
        if (c.field != project_field) {
            auto* field = static_cast<QLineEdit*>(fields[c.field]);
            EXPECT_EQ(field->selectedText(), field->text());
        }
    }
    EXPECT_EQ(dump(), before);
    // The day that does not exist is named in the field's tooltip.
    auto d = dialog();
    d->date_edit->setText("2024-02-30");
    EXPECT_TRUE(d->date_edit->toolTip().startsWith("2024-02-30 does not exist: February 2024 has 29 days."));
}

TEST_F(EntryDialogTest, VanishedEntryOpensWithNewDefaultsAndSaysSoOnSave) {
    const std::int64_t acme = project("Acme");
    const std::int64_t id = entry(acme, "2024-05-06", "3", "Court", false, "notes");
    store.db.delete_entry(id);
    auto d = dialog(id);
    EXPECT_EQ(d->windowTitle(), "Edit time entry");
    EXPECT_EQ(d->entry_id, id);
    EXPECT_EQ(d->project_combo->text(), "Acme  [no reference]");
    EXPECT_EQ(d->date_edit->text(), QString::fromStdString(today_text()));
    EXPECT_EQ(d->hours_edit->text(), "1.00");
    EXPECT_EQ(d->category_edit->text(), "General");
    EXPECT_TRUE(d->billable_check->isChecked());
    d->save();
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{d.get(), "error", "Could not save entry",
                                                       "The selected entry no longer exists."}}));
    EXPECT_TRUE(store.db.query_entries().empty());
}

// Two windows on one data file: while this one's dialog is open on an entry, the other one, a separate
// process, replaces the entry (deletes it and adds one that takes its id) or changes it. Saving is
// refused with the reason, the dialog stays open, and the other window's work stays. Saved unchanged,
// a replaced entry is reported gone too.
TEST_F(EntryDialogTest, SavingAnEntryThatAnotherWindowReplacedOrChangedIsRefused) {
    const std::int64_t acme = project("Acme");
    const struct {
        bool replaced;
        bool edited;
        const char* message;
    } cases[] = {
        {true, true, "The selected entry no longer exists."},
        {false, true, "The selected entry was changed elsewhere. Reload it and try again."},
        {true, false, "The selected entry no longer exists."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.replaced ? "replaced" : "changed") << (c.edited ? ", edited" : ", unchanged"));
        const std::int64_t id = entry(acme, "2024-05-06", "1", "General", true, "shown here");
        made_a_while_ago(id);
        auto d = dialog(id);
        elsewhere(id, c.replaced);
        const std::string before = dump();
        dialogs.calls.clear();
        if (c.edited) d->notes_edit->setPlainText("changed here");
        d->save();
        EXPECT_EQ(dialogs.calls,
                  (std::vector<DialogCall>{{d.get(), "error", "Could not save entry", c.message}}));
        EXPECT_FALSE(d->saved);
        EXPECT_EQ(dump(), before);
        store.db.delete_entry(id);
    }
}

TEST_F(EntryDialogTest, ProjectChoiceFollowsTheLabelMap) {
    // Without any project the list is empty and a save asks for one.
    auto empty = dialog();
    EXPECT_TRUE(empty->project_combo->choices().isEmpty());
    EXPECT_EQ(empty->project_combo->text(), "");
    empty->save();
    EXPECT_EQ(dialogs.calls.back().text, "Select a project.");

    // An entry of a project whose label a later project shares opens with no project chosen.
    const std::int64_t first = project("Acme");
    const std::int64_t second = project("Acme");
    const std::int64_t id = entry(first, "2024-05-06", "1");
    auto d = dialog(id);
    EXPECT_EQ(d->project_combo->choices(), QStringList{"Acme  [no reference]"});
    EXPECT_EQ(d->project_combo->text(), "");
    d->save();
    EXPECT_EQ(dialogs.calls.back().text, "Select a project.");
    // Choosing the label moves the entry to the later project.
    d->project_combo->set_text("Acme  [no reference]");
    d->save();
    EXPECT_TRUE(d->saved);
    EXPECT_EQ(store.db.get_entry(id)->project_id, second);
}

TEST_F(EntryDialogTest, EscapeClosesWithoutSavingAndReturnDoesNotSave) {
    project("Acme");
    auto d = dialog();
    d->show();
    d->hours_edit->setFocus();
    QTest::keyClick(d->hours_edit, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->saved);
    QTest::keyClick(d->hours_edit, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->saved);
    EXPECT_TRUE(store.db.query_entries().empty());
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace quorvin::testing
