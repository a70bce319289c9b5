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
        delete box;
    }
}

}  // namespace
}  // namespace quorvin
