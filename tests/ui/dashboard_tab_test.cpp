// The Overview tab: the metric cards, the recent table and the amounts text.
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include "entries_fixture.h"
#include "ui/fitted_label.h"
#include "ui/style.h"

namespace quorvin::testing {
namespace {

using Overview = EntriesFixture;

// The card's text exactly as screen readers and copying get it.
QString shown(QLabel* value) {
    // Returns the label's plain text.
    return value->text();
}

// `findChildren` searches recursively, so this returns the first other label anywhere under the
// card. It gives nullptr if the card holds only the value.
QLabel* caption_of(QLabel* value) {
    // The caption sits above the value in the same card.
    for (QLabel* label : value->parentWidget()->findChildren<QLabel*>()) {
        if (label != value) return label;
    }
    return nullptr;
}

// Each card pairs a value label styled `Metric.TLabel` with an upper-case caption styled
// `MetricName.TLabel`, inside a frame styled `White.TFrame`.
TEST_F(Overview, CardsHeadingAndTableAreLaidOut) {
    auto app = open();
    const struct {
        QLabel* value;
        const char* caption;
    } cards[] = {{app->today_metric, "TODAY"},
                 {app->week_metric, "THIS WEEK"},
                 {app->billable_metric, "WEEK BILLABLE"},
                 {app->amount_metric, "WEEK AMOUNT"}};
    for (const auto& card : cards) {
        ASSERT_NE(card.value, nullptr);
        EXPECT_EQ(style_class(card.value), "Metric.TLabel");
        QLabel* caption = caption_of(card.value);
        ASSERT_NE(caption, nullptr) << card.caption;
        EXPECT_EQ(caption->text(), card.caption);
        EXPECT_EQ(style_class(caption), "MetricName.TLabel");
        EXPECT_EQ(style_class(card.value->parentWidget()), "White.TFrame");
    }
    // The four cards stand side by side.
    app->show();
    // Positions are compared in window coordinates after `show()`: a smaller x for today than for
    // the week means the cards sit in one row.
    EXPECT_LT(app->today_metric->mapTo(app.get(), QPoint()).x(),
              app->week_metric->mapTo(app.get(), QPoint()).x());

    // Each column is written as key:heading:width so one comparison covers order, headings and
    // widths.
    const auto& columns = app->recent_tree->model()->columns();
    QStringList headings;
    for (const TableColumn& column : columns)
        headings << QStringLiteral("%1:%2:%3").arg(column.key, column.heading).arg(column.width);
    EXPECT_EQ(headings, (QStringList{"date:Date:90", "project:Project:250", "category:Category:150",
                                     "hours:Hours:80", "billable:Billable:75", "notes:Notes:360"}));
    EXPECT_EQ(app->recent_tree->view()->accessibleName(), "Recent activity");
    // The visible heading is a separate label on the dashboard page, checked apart from the view's
    // accessible name.
    bool heading_found = false;
    for (QLabel* label : app->dashboard_page->findChildren<QLabel*>())
        heading_found = heading_found || label->text() == "Recent activity";
    EXPECT_TRUE(heading_found);
}

// `_metric` puts a card in column 2, row 0 of the given grid and upper-cases its caption. Its
// initial text "0.00" carries no unit, unlike the "0.00 h" the cards show after `open()`.
TEST_F(Overview, MetricCardReadsZeroUntilTheFirstRefresh) {
    auto app = open();
    QWidget row;
    new QGridLayout(&row);
    QLabel* value = app->_metric(&row, 2, "Week billable");
    EXPECT_EQ(value->text(), "0.00");
    EXPECT_EQ(caption_of(value)->text(), "WEEK BILLABLE");
    EXPECT_EQ(static_cast<QGridLayout*>(row.layout())->itemAtPosition(0, 2)->widget()->isAncestorOf(value),
              true);
}

// An empty store shows zero hours in every card, the fallback amount text and no recent rows.
TEST_F(Overview, EmptyStoreShowsZeroHoursAndNoAmount) {
    auto app = open();
    EXPECT_EQ(app->today_metric->text(), "0.00 h");
    EXPECT_EQ(app->week_metric->text(), "0.00 h");
    EXPECT_EQ(app->billable_metric->text(), "0.00 h");
    EXPECT_EQ(shown(app->amount_metric), "No billable amount");
    EXPECT_EQ(app->recent_tree->row_count(), 0);
}

// Today holds Acme 0.505 h billable (1818 s, 75.75 USD at 150), Birch 2 h not billable, and Zero
// 0.015 h (54 s) at rate 0. Today's total is 9072 s, or 2.52 h, and the billable part is 1818 + 54
// = 1872 s, or 0.52 h. Except on a Monday, an extra billable Birch hour at the week start adds 1 h
// and EUR 95.00.
TEST_F(Overview, FiguresCountTodayAndThisWeekOnly) {
    const std::int64_t acme = project("Acme", "A-1", "150", "USD");
    const std::int64_t birch = project("Birch", "", "95", "EUR");
    const std::int64_t zero = project("Zero", "", "0", "ZAR", false);  // archived projects count too
    const QDate today = QDate::currentDate();
    // On a Monday the week start is today, so that extra entry is skipped and the expectations
    // branch.
    const bool monday = TimeTrackerApp::_week_start(today) == today;

    const std::int64_t exact =
        entry(acme, today_text(), "0.505", "Drafting", true, "line one\nline two");  // 1818 s
    entry(birch, today_text(), "2", "Admin", false);
    entry(zero, today_text(), "0.015");  // 54 s at rate 0: its currency shows with 0.00
    if (!monday) entry(birch, iso(TimeTrackerApp::_week_start(today)).toStdString(), "1");
    // Tomorrow's entry and last week's stay out of the figures but appear in the recent table,
    // which makes 5 or 6 rows.
    const std::int64_t later = entry(acme, today_text(1), "1");  // after today: not counted, but listed first
    entry(acme, today_text(-7), "5");                            // last week

    auto app = open();
    EXPECT_EQ(app->today_metric->text(), "2.52 h");  // 9072 s
    EXPECT_EQ(app->week_metric->text(), monday ? "2.52 h" : "3.52 h");
    EXPECT_EQ(app->billable_metric->text(), monday ? "0.52 h" : "1.52 h");
    EXPECT_EQ(shown(app->amount_metric),
              monday ? "USD 75.75 | ZAR 0.00" : "EUR 95.00 | USD 75.75 | ZAR 0.00");

    const QStringList keys = row_keys(app->recent_tree);
    ASSERT_EQ(keys.size(), monday ? 5 : 6);
    EXPECT_EQ(keys.first(), QString::number(later));
    // The row is found by the entry's id among the table's keys.
    const int row = static_cast<int>(keys.indexOf(QString::number(exact)));
    ASSERT_GE(row, 0);
    // The row shows the floating hours (0.51) where the card shows the exact decimal.
    EXPECT_EQ(row_text(app->recent_tree, row),
              QString::fromStdString(today_text()) + " / Acme / Drafting / 0.51 / Yes / line one line two");

    // A project's new rate re-prices its past entries at the next reload.
    store.db.update_project(acme, {.billing_rate = "300"});
    // After the rate change the text is unchanged until `refresh_dashboard`, which prices 0.505 h
    // at 300 as 151.50.
    EXPECT_EQ(shown(app->amount_metric),
              monday ? "USD 75.75 | ZAR 0.00" : "EUR 95.00 | USD 75.75 | ZAR 0.00");
    app->refresh_dashboard();
    EXPECT_TRUE(shown(app->amount_metric).contains("USD 151.50"));
}

// A second currency keeps the amounts text on one line, with plain spaces, and the cards' height: in a
// narrow window the text is drawn smaller instead of wrapping.
TEST_F(Overview, SecondCurrencyKeepsTheCardsHeight) {
    // 3.0888666667 h at 150 is about 463.33 USD. The Birch entry added later, 7.5394736842 h at
    // 95, rounds to 716.25 EUR.
    const std::int64_t acme = project("Acme", "", "150", "USD");
    const std::int64_t birch = project("Birch", "", "95", "EUR");
    entry(acme, today_text(), "3.0888666667");
    auto app = open();
    app->show();
    // The window is resized to its minimum size, and events are processed so the layout settles
    // before heights are read.
    app->resize(app->minimumSize());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    QApplication::processEvents();
    const auto card_heights = [&] {
        QList<int> heights;
        for (QLabel* value : {app->today_metric, app->week_metric, app->billable_metric, app->amount_metric})
            heights << value->parentWidget()->height();
        return heights;
    };
    const QList<int> one_currency = card_heights();
    ASSERT_EQ(shown(app->amount_metric), "USD 463.33");
    // Records the amount label's font size while it holds one currency, as the reference for later
    // checks.
    const qreal full_size = app->amount_metric->font().pointSizeF();

    entry(birch, today_text(), "7.5394736842");
    app->refresh_dashboard();
    QApplication::processEvents();
    EXPECT_EQ(shown(app->amount_metric), "EUR 716.25 | USD 463.33");
    EXPECT_EQ(card_heights(), one_currency);
    for (const int height : one_currency)
        EXPECT_EQ(height, one_currency.first());
    // The amount label must be a `FittedLabel`. Its drawn size stays between `MIN_POINT_SIZE` and
    // the full size, and its right edge stays inside the card.
    const auto* fitted = qobject_cast<FittedLabel*>(app->amount_metric);
    ASSERT_NE(fitted, nullptr);
    EXPECT_LE(fitted->drawn_point_size(), full_size);
    EXPECT_GE(fitted->drawn_point_size(), FittedLabel::MIN_POINT_SIZE);
    EXPECT_LE(fitted->geometry().right(), fitted->parentWidget()->contentsRect().right());

    // Four currencies in the narrowest window: the amounts give way, the figures in hours do not.
    const std::int64_t cobalt = project("Cobalt", "", "1200", "ZAR");
    const std::int64_t north = project("Northwind", "", "185", "GBP");
    entry(cobalt, today_text(), "2");
    entry(north, today_text(), "1");
    app->refresh_dashboard();
    QApplication::processEvents();
    // ZAR 2 h at 1200 gives 2,400.00 with a thousands separator. Only the amount shrinks below
    // full size, while the three hours labels keep it.
    EXPECT_EQ(shown(app->amount_metric), "EUR 716.25 | GBP 185.00 | USD 463.33 | ZAR 2,400.00");
    EXPECT_LT(fitted->drawn_point_size(), full_size);
    for (QLabel* hours : {app->today_metric, app->week_metric, app->billable_metric})
        EXPECT_EQ(qobject_cast<FittedLabel*>(hours)->drawn_point_size(), full_size)
            << hours->text().toStdString();
    EXPECT_EQ(card_heights(), one_currency);

    // With room to spare it is drawn at its own size, still at the same height.
    app->resize(1800, 790);
    QApplication::processEvents();
    EXPECT_EQ(fitted->drawn_point_size(), full_size);
    EXPECT_EQ(card_heights(), one_currency);
}

TEST_F(Overview, HoursRoundHalfToEvenOnTheExactValue) {
    const struct {
        const char* hours;
        const char* shown;
    } cases[] = {{"0.005", "0.00 h"}, {"0.015", "0.02 h"}, {"0.505", "0.50 h"}, {"0.515", "0.52 h"}};
    // Each case builds its own store and app so that today's figure holds only that one entry.
    // Ties on the exact decimal go to even: 0.005 becomes 0.00 but 0.015 becomes 0.02.
    for (const auto& c : cases) {
        TestStore fresh;
        const std::int64_t acme = fresh.add_project("Acme");
        fresh.db.add_entry(
            {.project_id = acme, .entry_date = today_text(), .hours = c.hours, .category = ""});
        TimeTrackerApp app(fresh.db, dialogs);
        EXPECT_EQ(app.today_metric->text(), c.shown) << c.hours;
    }
}

TEST_F(Overview, RecentTableHoldsTheSixteenNewestInQueryOrder) {
    const std::int64_t acme = project("Acme");
    // Twenty-four entries over five dates, May 10 to 14. The table must match the first 16 ids of
    // `query_entries`, whose first is Cat 19, the last entry added on May 14.
    for (int i = 0; i < 24; ++i)
        entry(acme, "2024-05-" + std::to_string(10 + i % 5), "1", "Cat " + std::to_string(i));
    auto app = open();
    QStringList expected;
    for (const EntryRow& row : store.db.query_entries())
        if (expected.size() < 16) expected << QString::number(row.id);
    EXPECT_EQ(row_keys(app->recent_tree), expected);
    EXPECT_TRUE(row_text(app->recent_tree, 0).startsWith("2024-05-14 / Acme / Cat 19"));
}

// Currencies are sorted by code and joined by " | ", with thousands separators and two places
// using ties to even: 0.125 becomes 0.12 and 0.135 becomes 0.14. 999999.995 rounds up, because the
// preceding digit 9 is odd, and carries to 1,000,000.00.
TEST(FormatAmounts, SortsGroupsAndRoundsHalfToEven) {
    const auto d = [](const char* text) { return *Decimal::from_string(text); };
    const struct {
        std::map<std::string, Decimal> amounts;
        const char* text;
    } cases[] = {
        {{}, "No billable amount"},
        {{{"USD", d("0")}}, "USD 0.00"},
        {{{"USD", d("1234.5")}}, "USD 1,234.50"},
        {{{"USD", d("1234567.5")}}, "USD 1,234,567.50"},
        {{{"ZAR", d("300")}, {"USD", d("1234.50")}, {"EUR", d("999.99")}},
         "EUR 999.99 | USD 1,234.50 | ZAR 300.00"},
        {{{"USD", d("0.125")}, {"EUR", d("0.135")}}, "EUR 0.14 | USD 0.12"},
        {{{"USD", d("999999.995")}}, "USD 1,000,000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeTrackerApp::format_amounts(c.amounts), c.text);
}

// The week start is a `QDate` Monday, including across a year end and a leap day.
TEST(WeekStart, IsTheMondayOfTheWeek) {
    const struct {
        QDate day;
        QDate monday;
    } cases[] = {
        {{2024, 5, 6}, {2024, 5, 6}},    // a Monday is its own week start
        {{2024, 5, 8}, {2024, 5, 6}},    // Wednesday
        {{2024, 5, 12}, {2024, 5, 6}},   // Sunday ends the week
        {{2025, 1, 1}, {2024, 12, 30}},  // across the year
        {{2024, 3, 1}, {2024, 2, 26}},   // across a leap day
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeTrackerApp::_week_start(c.day), c.monday) << c.day.toString(Qt::ISODate).toStdString();
}

}  // namespace
}  // namespace quorvin::testing
