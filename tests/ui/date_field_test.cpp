// Date fields: the hint for a date that does not exist, the calendar, and the date presets.
#include <gtest/gtest.h>
#include <QAction>
#include <QCalendarWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "ui/date_field.h"
#include "ui/date_presets.h"

namespace quorvin {
namespace {

// Where the text has the form of a date, a day that does not exist is named as such; other texts,
// and real days, have no problem here (the store's message covers them).
TEST(DateField, SaysWhyADateInTheRightFormDoesNotExist) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"2024-02-30", "2024-02-30 does not exist: February 2024 has 29 days."},
        {"20230229", "20230229 does not exist: February 2023 has 28 days."},
        {" 2024-04-31 ", "2024-04-31 does not exist: April 2024 has 30 days."},
        {"2024-13-01", "There is no month 13: months run from 01 to 12."},
        {"2024-00-10", "There is no month 00: months run from 01 to 12."},
        {"2024-05-00", "There is no day 00: days start at 01."},
        {"0000-01-01", "There is no year 0000: years start at 0001."},
        {"2021-W53", "There is no week 53 in 2021: its weeks run from 01 to 52."},
        {"2024W008", "There is no week 00 in 2024: its weeks run from 01 to 52."},
        {"2024-W19-8", "There is no weekday 8: they run from 1 (Monday) to 7 (Sunday)."},
        // Real days, and texts that are not in a date's form at all.
        {"2024-02-29", ""},
        {"2020-W53", ""},
        {"2024W197", ""},
        {"", ""},
        {"2024-5-6", ""},
        {"2024-0506", ""},
        {"06/05/2024", ""},
        {"yesterday", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateField::date_problem(c.text).toStdString(), c.problem) << c.text;
}

TEST(DateField, ShowsTheProblemInItsTooltipWhileTheTextHasIt) {
    DateField field(QStringLiteral("2024-05-06"));
    EXPECT_EQ(field.toolTip(), DateField::usual_tip());
    EXPECT_FALSE(field.property("date_problem").toBool());
    field.setText(QStringLiteral("2024-02-30"));
    EXPECT_EQ(field.toolTip(),
              "2024-02-30 does not exist: February 2024 has 29 days.\n" + DateField::usual_tip());
    EXPECT_TRUE(field.property("date_problem").toBool());
    // The text itself stays as typed: the store reads it.
    EXPECT_EQ(field.text(), "2024-02-30");
    field.setText(QStringLiteral("2024-02-29"));
    EXPECT_EQ(field.toolTip(), DateField::usual_tip());
    EXPECT_FALSE(field.property("date_problem").toBool());
}

// The calendar opens at the field's date (Alt+Down, F4 or its button) and writes the day picked
// as YYYY-MM-DD; typing and picking count as the user's change, the program's setText does not.
TEST(DateField, CalendarPicksADayAsIsoText) {
    DateField field(QStringLiteral("2024-02-10"));
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    QSignalSpy changed(&field, &DateField::changed_by_user);

    QTest::keyClick(&field, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(field.calendar(), nullptr);
    EXPECT_TRUE(field.calendar()->isVisible());
    EXPECT_EQ(field.calendar()->selectedDate(), QDate(2024, 2, 10));
    EXPECT_EQ(field.calendar()->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(changed.count(), 0);

    emit field.calendar()->activated(QDate(2024, 3, 1));
    EXPECT_FALSE(field.calendar()->isVisible());
    EXPECT_EQ(field.text(), "2024-03-01");
    EXPECT_EQ(changed.count(), 1);

    // A text that names no day opens the calendar at today.
    field.setText(QStringLiteral("2024-02-30"));
    field.calendar_action()->trigger();
    EXPECT_EQ(field.calendar()->selectedDate(), QDate::currentDate());
    field.calendar()->hide();
    QTest::keyClick(&field, Qt::Key_F4);
    EXPECT_TRUE(field.calendar()->isVisible());
    field.calendar()->hide();

    EXPECT_EQ(changed.count(), 1);
    field.clear();
    QTest::keyClicks(&field, QStringLiteral("2024"));
    EXPECT_EQ(changed.count(), 5);
}

// Weeks start on Monday; the ranges that hold today end today, as the Week view does.
TEST(DatePresets, RangesOnAGivenDay) {
    const auto day = [](int y, int m, int d) { return QDate(y, m, d); };
    const struct {
        DatePreset preset;
        QDate today;
        QDate from;
        QDate to;
    } cases[] = {
        {DatePreset::today, day(2024, 3, 5), day(2024, 3, 5), day(2024, 3, 5)},
        {DatePreset::yesterday, day(2024, 3, 1), day(2024, 2, 29), day(2024, 2, 29)},
        {DatePreset::yesterday, day(2024, 1, 1), day(2023, 12, 31), day(2023, 12, 31)},
        {DatePreset::week, day(2024, 3, 5), day(2024, 3, 4), day(2024, 3, 5)},    // a Tuesday
        {DatePreset::week, day(2024, 3, 4), day(2024, 3, 4), day(2024, 3, 4)},    // a Monday
        {DatePreset::week, day(2024, 3, 10), day(2024, 3, 4), day(2024, 3, 10)},  // a Sunday
        {DatePreset::last_week, day(2024, 3, 5), day(2024, 2, 26), day(2024, 3, 3)},
        {DatePreset::last_week, day(2024, 1, 3), day(2023, 12, 25), day(2023, 12, 31)},
        {DatePreset::this_month, day(2024, 3, 5), day(2024, 3, 1), day(2024, 3, 5)},
        {DatePreset::last_month, day(2024, 3, 5), day(2024, 2, 1), day(2024, 2, 29)},
        {DatePreset::last_month, day(2024, 1, 31), day(2023, 12, 1), day(2023, 12, 31)},
        {DatePreset::this_year, day(2024, 3, 5), day(2024, 1, 1), day(2024, 3, 5)},
        {DatePreset::all, day(2024, 3, 5), QDate(), QDate()},
    };
    for (const auto& c : cases) {
        const DateRange range = preset_range(c.preset, c.today);
        EXPECT_EQ(range.from, c.from)
            << preset_text(c.preset).toStdString() << " on " << c.today.toString().toStdString();
        EXPECT_EQ(range.to, c.to) << preset_text(c.preset).toStdString() << " on "
                                  << c.today.toString().toStdString();
    }
    QStringList texts;
    for (const DatePreset preset : DATE_PRESETS)
        texts << preset_text(preset);
    EXPECT_EQ(texts, (QStringList{"Today", "Yesterday", "Week", "Last week", "This month", "Last month",
                                  "This year", "All"}));
}

TEST(DatePresets, ButtonOffersThePresetsAndWritesTheirRange) {
    DateField from, to;
    std::vector<DatePreset> chosen;
    std::unique_ptr<QToolButton> button(
        date_presets_button(QStringLiteral("Dates"), {DatePreset::yesterday, DatePreset::all},
                            [&](DatePreset preset) { chosen.push_back(preset); }));
    EXPECT_EQ(button->text(), "Dates");
    EXPECT_EQ(button->accessibleName(), "Date ranges");
    EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
    const QList<QAction*> actions = button->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Yesterday");
    actions[1]->trigger();
    EXPECT_EQ(chosen, std::vector<DatePreset>{DatePreset::all});

    set_date_range(&from, &to, DatePreset::last_month, QDate(2024, 3, 5));
    EXPECT_EQ(from.text(), "2024-02-01");
    EXPECT_EQ(to.text(), "2024-02-29");
    set_date_range(&from, &to, DatePreset::all, QDate(2024, 3, 5));
    EXPECT_EQ(from.text(), "");
    EXPECT_EQ(to.text(), "");
}

}  // namespace
}  // namespace quorvin
