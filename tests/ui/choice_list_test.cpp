// The read-only choice list: the program shows any text, the user only picks a choice.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTest>

#include "ui/choice_list.h"

namespace quorvin {
namespace {

TEST(ChoiceList, ShowsAnyTextAndKeepsItAcrossNewChoices) {
    ChoiceList list;
    EXPECT_EQ(list.text(), "");
    list.set_choices({"Acme  [A-1]", "Acme  [A-1]", "Beta  [no reference]"});
    EXPECT_EQ(list.choices(), (QStringList{"Acme  [A-1]", "Acme  [A-1]", "Beta  [no reference]"}));
    EXPECT_EQ(list.text(), "");  // new choices do not pick one

    const struct {
        const char* text;
        int index;
    } cases[] = {{"Beta  [no reference]", 2},
                 {"Acme  [A-1]", 0},
                 {"Acme", -1},
                 {"beta  [no reference]", -1},
                 {"", -1}};
    for (const auto& c : cases) {
        list.set_text(c.text);
        EXPECT_EQ(list.text(), c.text);
        EXPECT_EQ(list.currentIndex(), c.index) << c.text;
    }

    list.set_text("Gone  [X]");
    list.set_choices({"Other"});
    EXPECT_EQ(list.text(), "Gone  [X]");
}

TEST(ChoiceList, TypingChangesNothingAndPickingShowsTheChoice) {
    ChoiceList list;
    list.set_choices({"Billable", "Non-billable"});
    list.set_text("All time");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTest::keyClicks(list.lineEdit(), "xyz");
    EXPECT_EQ(list.text(), "All time");
    EXPECT_EQ(list.count(), 2);  // nothing typed became a choice
    list.setCurrentIndex(1);
    EXPECT_EQ(list.text(), "Non-billable");
}

// A label too long for the field shows its beginning (the project's name), however it was chosen.
TEST(ChoiceList, ALongLabelShowsItsBeginning) {
    const QString longest = QStringLiteral("Northwind Holdings International (Pty) Ltd  [NW-2024-00917]");
    ChoiceList list;
    list.set_choices({"Acme  [A-1]", longest});
    list.setFixedWidth(120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.set_text(longest);
    EXPECT_EQ(list.lineEdit()->cursorPosition(), 0);
    list.set_text("Acme  [A-1]");
    list.setCurrentIndex(1);  // as a pick from the pop-up does
    EXPECT_EQ(list.text(), longest);
    EXPECT_EQ(list.lineEdit()->cursorPosition(), 0);
    // The pop-up's rows are drawn by a delegate that follows the window's style sheet.
    EXPECT_TRUE(qobject_cast<QStyledItemDelegate*>(list.itemDelegate()));
}

}  // namespace
}  // namespace quorvin
