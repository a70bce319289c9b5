// The project dialog on its own: fields and labels, starting values, keys, and saving.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "support/scripted_dialogs.h"
#include "support/test_store.h"
#include "ui/project_dialog.h"
#include "ui/style.h"

namespace quorvin {
namespace {

using testing::DialogCall;
using testing::ScriptedDialogs;
using testing::TestStore;

// Each test gets a new fixture, so the store and the recorded message-box calls start empty.
// `dialogs` records every box the dialog shows in `calls`, and the tests compare that list entry
// by entry.
class ProjectDialogTest : public ::testing::Test {
protected:
    TestStore store;
    ScriptedDialogs dialogs;
};

TEST_F(ProjectDialogTest, FieldsAreLabelledAndLaidOut) {
    // Passing std::nullopt instead of a project id opens the form for a new project. The
    // window-title check below confirms this.
    ProjectDialog dialog(nullptr, store.db, std::nullopt, dialogs);
    EXPECT_EQ(dialog.windowTitle(), "New project");
    // The starting size of 570 by 430 is 50 pixels wider and 30 pixels taller than the minimum
    // below, so the window can shrink a little.
    EXPECT_EQ(dialog.size(), QSize(570, 430));
    EXPECT_EQ(dialog.minimumSize(), QSize(520, 400));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    // `saved` stays false until a save succeeds.
    EXPECT_FALSE(dialog.saved);

    // Each field's visible label is its buddy and its accessible name.
    const struct {
        const char* label;
        QWidget* field;
    } fields[] = {
        {"Client / project name", dialog.name}, {"Matter / reference", dialog.reference},
        {"Billing rate", dialog.rate},          {"Currency", dialog.currency},
        {"Project notes", dialog.notes},
    };
    // The test assumes the dialog holds only one grid layout, because findChild returns the first
    // one it finds.
    auto* grid = dialog.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    for (int row = 0; row < 5; ++row) {
        const auto& expected = fields[row];
        SCOPED_TRACE(expected.label);
        // Grid row 4 holds the unlabelled "Active project" check box, so notes, the fifth entry at
        // index 4, sit on grid row 5. Index 4 maps to row 5, and indexes 0 to 3 map to themselves.
        const int field_row = row == 4 ? 5 : row;
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(field_row, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), expected.label);
        EXPECT_EQ(label->buddy(), expected.field);
        EXPECT_EQ(expected.field->accessibleName(), expected.label);
        // The name is also read through the accessibility interface, which is what a screen reader
        // receives, not only from the widget property.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(expected.field)->text(QAccessible::Name),
                  expected.label);
        EXPECT_EQ(grid->itemAtPosition(field_row, 1)->widget(), expected.field);
    }
    // The check box carries its own text, so column 0 of its row is empty and itemAtPosition gives
    // nullptr.
    EXPECT_EQ(grid->itemAtPosition(4, 1)->widget(), dialog.active);
    EXPECT_EQ(grid->itemAtPosition(4, 0), nullptr);
    EXPECT_EQ(dialog.active->text(), "Active project");
    // With this mode a long word that has no space still wraps inside the notes box instead of
    // scrolling sideways.
    EXPECT_EQ(dialog.notes->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(dialog.cancel_button->text(), "Cancel");
    EXPECT_EQ(dialog.save_button->text(), "Save project");
    EXPECT_EQ(style_class(dialog.save_button), "Accent.TButton");
    // Cancel has no style class, so it draws as a plain button; only Save carries the accent
    // class.
    EXPECT_EQ(style_class(dialog.cancel_button), "");
    // The casts give the braced list one element type, since the three widgets have different
    // classes.
    for (QWidget* named : {static_cast<QWidget*>(dialog.active), static_cast<QWidget*>(dialog.cancel_button),
                           static_cast<QWidget*>(dialog.save_button)}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(named);
        // All three are buttons, so the "text" property is the label a user sees. The accessible
        // name must match it.
        EXPECT_EQ(accessible->text(QAccessible::Name), named->property("text").toString());
    }

    // The notes take the height the window gains; the buttons stay at the bottom right.
    dialog.show();
    // The height is read only after show(), because the layout does not place widgets before the
    // window is shown.
    const int notes_height = dialog.notes->height();
    dialog.resize(570, 530);
    // processEvents lets the layout apply the resize before the geometry is read.
    QApplication::processEvents();
    // All 100 extra pixels go to the notes box, so every other row keeps its height.
    EXPECT_EQ(dialog.notes->height(), notes_height + 100);
    // QRect::right() is the last pixel column, so W - 21 leaves 20 pixels between Save and the
    // window's right edge. The same holds for the bottom below.
    EXPECT_EQ(dialog.save_button->geometry().right(), dialog.width() - 21);
    EXPECT_EQ(dialog.save_button->geometry().bottom(), dialog.height() - 21);
    EXPECT_LT(dialog.cancel_button->geometry().right(), dialog.save_button->geometry().left());
}

// Escape and the close button leave without saving; no key saves, not even Enter in a field.
TEST_F(ProjectDialogTest, OnlyEscapeHasAKey) {
    // Key_Enter is the keypad key and Key_Return the main one. Neither may act as a default
    // button.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        ProjectDialog dialog(nullptr, store.db, std::nullopt, dialogs);
        dialog.show();
        dialog.name->setText("Acme");
        // If the name field's Enter saved or accepted the dialog, the dialog would be hidden here.
        QTest::keyClick(dialog.name, key);
        EXPECT_TRUE(dialog.isVisible());
        // Escape works from any field, the multi-line notes included.
        QTest::keyClick(key == Qt::Key_Return ? static_cast<QWidget*>(dialog.rate) : dialog.notes,
                        Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.saved);
    }
    // close() follows the window's close-button path, separately from Escape.
    ProjectDialog closed(nullptr, store.db, std::nullopt, dialogs);
    closed.show();
    closed.name->setText("Acme");
    closed.close();
    EXPECT_FALSE(closed.saved);
    // Closing stores nothing and shows no box, so a typed name is dropped without a question.
    EXPECT_TRUE(store.db.list_projects().empty());
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(ProjectDialogTest, NewProjectDefaultsFallBackWhenTheSettingsAreGone) {
    // The settings rows are deleted straight through the connection, so the dialog finds no stored
    // defaults.
    store.db.conn()->exec("DELETE FROM settings WHERE key IN ('default_rate', 'default_currency')");
    ProjectDialog dialog(nullptr, store.db, std::nullopt, dialogs);
    // The built-in fallback rate is shown formatted to two decimals.
    EXPECT_EQ(dialog.rate->text(), "75.00");
    EXPECT_EQ(dialog.currency->text(), "USD");
    EXPECT_TRUE(dialog.active->isChecked());
    EXPECT_EQ(dialog.notes->toPlainText(), "");
}

// The dialog trims each field and uppercases the currency before storing. The rate of 1250.5 is
// stored as 125050 cents.
TEST_F(ProjectDialogTest, SaveAddsTheProjectAsTypedAndTrimmed) {
    ProjectDialog dialog(nullptr, store.db, std::nullopt, dialogs);
    dialog.show();
    dialog.name->setText(" Acme Ltd\t");
    dialog.reference->setText(" M-1 ");
    dialog.currency->setText("zar");
    dialog.active->setChecked(false);
    // U+2003 (em space) and U+3000 count as white space as well.
    dialog.notes->setPlainText(QString::fromUtf8("\u2003 Line one\n\n  Line two  \n\u3000"));
    dialog.rate->setText("1250.5");
    // This calls save() directly, the same method the Save button reaches.
    dialog.save();
    EXPECT_TRUE(dialog.saved);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A successful save shows no box.
    EXPECT_TRUE(dialogs.calls.empty());

    const std::vector<ProjectRow> projects = store.db.list_projects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].name, "Acme Ltd");
    EXPECT_EQ(projects[0].reference, "M-1");
    EXPECT_EQ(projects[0].rate_cents, 125050);
    EXPECT_EQ(projects[0].currency, "ZAR");
    // `active` is stored as the integer 0 when the box is unchecked.
    EXPECT_EQ(projects[0].active, 0);
    EXPECT_EQ(projects[0].notes, "Line one\n\n  Line two");
}

// A pasted text reaches the store whole, beyond the 32767 characters where a line field would cut it;
// one that the store cannot keep is refused with its message, and the dialog keeps it.
TEST_F(ProjectDialogTest, PastedTextsArriveWholeOrAreRefusedWithTheReason) {
    ProjectDialog dialog(nullptr, store.db, std::nullopt, dialogs);
    dialog.show();
    // Here 40000 characters is more than the 32767 limit a line field has by default.
    const QString long_name(40000, QLatin1Char('n'));
    // insert() puts text at the cursor the way a paste does, so the embedded NUL goes into the
    // field.
    dialog.name->insert(QStringLiteral("Acme ") + QChar(u'\0') + QStringLiteral(" Ltd"));
    dialog.save();
    // The store's refusal names the field and the character. The box's parent is the dialog, not
    // the main window.
    EXPECT_EQ(dialogs.calls, (std::vector<DialogCall>{{&dialog, "error", "Could not save project",
                                                       "Project/client name cannot contain the character NUL "
                                                       "(U+0000)."}}));
    EXPECT_TRUE(store.db.list_projects().empty());

    // The same dialog is reused after the refusal. Clearing it removes the NUL name before a long
    // one goes in.
    dialog.name->clear();
    dialog.name->insert(long_name);
    dialog.reference->insert(long_name);
    dialog.save();
    EXPECT_TRUE(dialog.saved);
    const std::vector<ProjectRow> projects = store.db.list_projects();
    ASSERT_EQ(projects.size(), 1u);
    // Comparing the whole string shows that no field cut the 40000 characters.
    EXPECT_EQ(projects[0].name, long_name.toStdString());
    EXPECT_EQ(projects[0].reference, long_name.toStdString());
}

TEST_F(ProjectDialogTest, AStorageFailureIsShownAndTheDialogStays) {
    ProjectDialog dialog(nullptr, store.db, std::nullopt, dialogs);
    dialog.show();
    dialog.name->setText("Acme");
    // The store is closed under the open dialog, so the save fails inside the store rather than in
    // the dialog's own checks.
    store.db.close();
    dialog.save();
    EXPECT_EQ(
        dialogs.calls,
        (std::vector<DialogCall>{{&dialog, "error", "Could not save project", "Database is not open."}}));
    // The dialog stays open after the failure, so the typed name is not lost.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.saved);
}

}  // namespace
}  // namespace quorvin
