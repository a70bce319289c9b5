// Accessible names: a field takes its label's text, a combo box announces that name.
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "ui/accessibility.h"
#include "ui/choice_list.h"

namespace quorvin {
namespace {

TEST(Accessibility, FieldIsNamedByItsLabelWithoutMnemonicMarks) {
    struct Case {
        const char* label;
        const char* name;
    };
    for (const Case& c : {Case{"Category", "Category"}, Case{"&Notes", "Notes"},
                          Case{"Settings && data", "Settings & data"}}) {
        QLabel label(QString::fromUtf8(c.label));
        QLineEdit field;
        label_field(&label, &field);
        EXPECT_EQ(label.buddy(), &field);
        EXPECT_EQ(field.accessibleName(), QString::fromUtf8(c.name)) << c.label;
    }
}

TEST(Accessibility, ComboBoxIsAnnouncedByItsNameWithTheChoiceAsValue) {
    install_accessible_names();
    for (QComboBox* box : {new QComboBox, static_cast<QComboBox*>(new ChoiceList)}) {
        box->addItems({"Acme Ltd  [M-1]", "Birch  [no reference]"});
        box->setCurrentIndex(1);
        QAccessibleInterface* unnamed = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(unnamed, nullptr);
        EXPECT_EQ(unnamed->text(QAccessible::Name), "Birch  [no reference]");  // as Qt announces it

        QLabel label("Project");
        label_field(&label, box);
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(box);
        EXPECT_EQ(named->role(), QAccessible::ComboBox);
        EXPECT_EQ(named->text(QAccessible::Name), "Project");
        EXPECT_EQ(named->text(QAccessible::Value), "Birch  [no reference]");
        ASSERT_EQ(named->childCount(), 1);  // the list of choices
        EXPECT_EQ(named->child(0)->object(), static_cast<QObject*>(box->view()));

        // The choice is its text and its value too, which is what the accessibility bus carries.
        QAccessibleTextInterface* text = named->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()), "Birch  [no reference]");
        QAccessibleValueInterface* value = named->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue().toInt(), 1);
        EXPECT_EQ(value->minimumValue().toInt(), 0);
        EXPECT_EQ(value->maximumValue().toInt(), 1);
        value->setCurrentValue(0);
        EXPECT_EQ(box->currentText(), "Acme Ltd  [M-1]");
        EXPECT_EQ(text->text(0, text->characterCount()), "Acme Ltd  [M-1]");
        EXPECT_EQ(text->text(0, 4), "Acme");
        delete box;
    }
}

// A label that shows a value: its name says what it is, its description and text the value. (That a
// new value is not announced at every tick is checked on the accessibility bus, in the journeys.)
TEST(Accessibility, ValueLabelIsNamedAndReadsItsValue) {
    QLabel label("00:00:00");
    announce_value(&label, "Elapsed time");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    EXPECT_EQ(iface->text(QAccessible::Name), "Elapsed time");

    label.setText("00:12:31");
    label.setText("00:12:32");
    EXPECT_EQ(iface->text(QAccessible::Description), "00:12:32");
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), "00:12:32");
}

}  // namespace
}  // namespace quorvin
