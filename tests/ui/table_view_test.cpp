// The table view of the tabs: columns, stretching, selection, rows, double-click.
#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "ui/style.h"
#include "ui/table_view.h"

namespace quorvin {
namespace {

std::vector<TableColumn> entry_columns() {
    return {{"date", "Date", 90},  {"project", "Project", 220}, {"hours", "Hours", 40},
            {"name", "Name", 110}, {"notes", "Notes", 330},     {"billable", "Billable", 70}};
}

std::vector<TableRow> numbered_rows(int count) {
    std::vector<TableRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows.push_back({QString::number(i + 1), {"2024-05-06", "Acme", "1.00", "n", "notes", "Yes"}});
    }
    return rows;
}

TEST(TableView, ColumnsAndLookAsGiven) {
    QWidget parent;
    auto* table = new TableView(entry_columns(), &parent);
    ASSERT_EQ(table->parent(), &parent);
    QTableView* view = table->view();
    EXPECT_EQ(style_class(table), "White.TFrame");
    EXPECT_EQ(view->parent(), table);
    ASSERT_EQ(table->model()->columnCount(), 6);
    const QStringList headings{"Date", "Project", "Hours", "Name", "Notes", "Billable"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(table->model()->headerData(i, Qt::Horizontal).toString(), headings[i]);
    }
    EXPECT_EQ(view->columnWidth(0), 90);
    EXPECT_EQ(view->columnWidth(2), 55);  // below the minimum width
    EXPECT_EQ(view->horizontalHeader()->minimumSectionSize(), 55);
    EXPECT_FALSE(view->verticalHeader()->isVisible());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    table->set_rows(numbered_rows(3));
    EXPECT_EQ(view->rowHeight(0), 27);
}

// Only `name`, `notes` and `project` take up width gained or lost; they share it by their widths.
TEST(TableView, OnlyNameNotesAndProjectStretch) {
    for (const int width : {1400, 700, 300}) {
        SCOPED_TRACE(width);
        TableView table(entry_columns());
        table.resize(width, 300);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        QTableView* view = table.view();
        EXPECT_EQ(view->columnWidth(0), 90);
        EXPECT_EQ(view->columnWidth(2), 55);
        EXPECT_EQ(view->columnWidth(5), 70);
        const int available = view->viewport()->width() - (90 + 55 + 70);
        const int stretch_total = 220 + 110 + 330;
        for (const auto& [column, initial] : {std::pair{1, 220}, std::pair{3, 110}, std::pair{4, 330}}) {
            EXPECT_EQ(view->columnWidth(column), std::max(55, available * initial / stretch_total)) << column;
        }
    }
}

TEST(TableView, ClickSelectsOneRowAndGivesItsKey) {
    TableView table(entry_columns());
    table.resize(900, 400);
    table.set_rows(numbered_rows(8));
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    EXPECT_EQ(table.selected_key(), std::nullopt);
    QTableView* view = table.view();
    const auto click = [&](int row) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(table.model()->index(row, 1)).center());
    };
    click(2);
    EXPECT_EQ(table.selected_key(), "3");
    click(5);
    EXPECT_EQ(table.selected_key(), "6");
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1);
    table.clear();
    EXPECT_EQ(table.selected_key(), std::nullopt);
}

// Only a click on a row moves the selection: empty space, a Control-click on the selected row and a
// drag leave it where it is.
TEST(TableView, OnlyAClickOnARowChangesTheSelection) {
    TableView table(entry_columns());
    table.resize(900, 400);
    table.set_rows(numbered_rows(8));
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QTableView* view = table.view();
    const auto centre = [&](int row) { return view->visualRect(table.model()->index(row, 1)).center(); };
    const QPoint below_rows(10, view->viewport()->height() - 3);
    ASSERT_FALSE(view->indexAt(below_rows).isValid());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below_rows);
    EXPECT_EQ(table.selected_key(), std::nullopt);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(table.selected_key(), "3");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below_rows);
    EXPECT_EQ(table.selected_key(), "3");
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, below_rows);
    EXPECT_EQ(table.selected_key(), "3");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2));
    EXPECT_EQ(table.selected_key(), "3");

    // Pressed on one row, released on another: a drag, not a click on the second row.
    for (const int pressed : {4, 2}) {
        SCOPED_TRACE(pressed);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre(pressed));
        QTest::mouseMove(view->viewport(), centre(6));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre(6));
        EXPECT_EQ(table.selected_key(), QString::number(pressed + 1));
    }

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(5));
    EXPECT_EQ(table.selected_key(), "6");
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1);
    // The keyboard moves it too.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(table.selected_key(), "7");
}

// New rows keep the selection on the same key wherever that row now stands; without it, nothing is
// selected.
TEST(TableView, AReloadKeepsTheSelectedKeyOrSelectsNothing) {
    TableView table(entry_columns());
    table.set_rows(numbered_rows(5));
    table.set_rows(numbered_rows(5));
    EXPECT_EQ(table.selected_key(), std::nullopt);  // a reload never selects by itself

    ASSERT_TRUE(table.select_key("2"));
    std::vector<TableRow> reordered = numbered_rows(5);
    std::reverse(reordered.begin(), reordered.end());
    table.set_rows(reordered);
    EXPECT_EQ(table.selected_key(), "2");
    EXPECT_EQ(table.view()->selectionModel()->selectedRows().value(0).row(), 3);
    EXPECT_EQ(table.view()->currentIndex().row(), 3);

    std::vector<TableRow> without_two = numbered_rows(5);
    without_two.erase(without_two.begin() + 1);
    table.set_rows(without_two);
    EXPECT_EQ(table.selected_key(), std::nullopt);
    table.set_rows(numbered_rows(5));  // the row is back, but the user has not chosen it again
    EXPECT_EQ(table.selected_key(), std::nullopt);
}

// A left double-click anywhere is reported, and does nothing else: the selection stays that of the
// first click, whatever happens in between.
TEST(TableView, LeftDoubleClickAnywhereIsReportedAndSelectsNothing) {
    TableView table(entry_columns());
    table.resize(900, 400);
    table.set_rows(numbered_rows(4));
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    QSignalSpy spy(&table, &TableView::double_clicked);
    QTableView* view = table.view();
    const QPoint row_two = view->visualRect(table.model()->index(1, 0)).center();
    const QPoint row_four = view->visualRect(table.model()->index(3, 0)).center();
    QTest::mouseDClick(view->viewport(), Qt::RightButton, {}, row_two);
    EXPECT_EQ(spy.count(), 0);
    // As the window system sends it: a click that selects the row, then the second press.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row_two);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row_two);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(table.selected_key(), "2");
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, view->viewport()->height() - 3));
    EXPECT_EQ(spy.count(), 2);  // below the last row
    EXPECT_EQ(table.selected_key(), "2");

    // The second press of a double-click as the window system sends it, after the rows were reloaded
    // (by a dialog that the first double-click opened, say) and another row lies under the pointer.
    QMouseEvent second_press(QEvent::MouseButtonDblClick, row_four, view->viewport()->mapToGlobal(row_four),
                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &second_press);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(table.selected_key(), "2");
}

TEST(TableView, ManyRowsFillInOneReset) {
    TableView table(entry_columns());
    table.set_rows(numbered_rows(10));
    QSignalSpy resets(table.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(table.model(), &QAbstractItemModel::rowsInserted);
    table.set_rows(numbered_rows(100000));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(table.row_count(), 100000);
    EXPECT_EQ(table.model()->data(table.model()->index(99999, 1)).toString(), "Acme");
    EXPECT_TRUE(table.select_key("100000"));
    EXPECT_EQ(table.selected_key(), "100000");
    EXPECT_FALSE(table.select_key("100001"));
}

// The leftmost and rightmost columns of the image's dark (text) pixels within the given rows.
std::pair<int, int> text_span(const QImage& image, int top, int bottom) {
    int left = image.width();
    int right = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).lightness() < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// Selecting a row changes its colours and nothing else: its text stays where it was.
TEST(TableView, SelectionChangesOnlyTheColours) {
    QWidget window;
    window.setStyleSheet(main_style_sheet());
    auto* table = new TableView({{"date", "Date", 90}, {"project", "Project", 160}}, &window);
    table->resize(300, 200);
    std::vector<TableRow> rows;
    for (const char* key : {"1", "2"})
        rows.push_back({key, {"2024-05-06", "Acme"}});
    table->set_rows(rows);
    table->select_key("1");
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QImage image = table->view()->viewport()->grab().toImage();
    const int row = TableView::ROW_HEIGHT;
    EXPECT_EQ(image.pixelColor(2, row / 2), QColor(QLatin1String(SELECTED_ROW)));
    EXPECT_EQ(image.pixelColor(2, row + row / 2), QColor(QLatin1String(WHITE)));
    const auto selected = text_span(image, 0, row);
    const auto unselected = text_span(image, row, 2 * row);
    ASSERT_LE(selected.first, selected.second);
    EXPECT_EQ(selected, unselected);
    // The text itself is INK in both rows.
    bool ink_in_selected = false;
    for (int x = selected.first; x <= selected.second && !ink_in_selected; ++x) {
        for (int y = 0; y < row && !ink_in_selected; ++y)
            ink_in_selected = image.pixelColor(x, y) == QColor(QLatin1String(INK));
    }
    EXPECT_TRUE(ink_in_selected);
}

// A table that has the keyboard focus and no selected row draws no frame around its first cell:
// that cell looks like the others.
TEST(TableView, FocusWithoutSelectionDrawsNoCellFrame) {
    QWidget window;
    window.setStyleSheet(main_style_sheet());
    auto* table = new TableView({{"date", "Date", 90}, {"project", "Project", 160}}, &window);
    table->resize(300, 200);
    table->set_rows({{"1", {"", ""}}, {"2", {"", ""}}});
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    table->view()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(table->view()->hasFocus());
    ASSERT_FALSE(table->selected_key());
    const QImage image = table->view()->viewport()->grab().toImage();
    const QRect first = table->view()->visualRect(table->model()->index(0, 0));
    for (int x = first.left(); x <= first.right(); ++x) {
        for (const int y : {first.top(), first.bottom()})
            ASSERT_EQ(image.pixelColor(x, y), QColor(QLatin1String(WHITE))) << x << "," << y;
    }
}

// A click on a heading sorts by that column (numbers as numbers, texts without regard to case), the
// next click the other way round, with the indicator on that heading; rows of equal value keep their
// order, and new rows come sorted. Until the first click the rows stand as given.
TEST(TableView, HeadingClicksSortTheRowsBothWays) {
    QWidget window;
    window.resize(900, 300);
    auto* table = new TableView(entry_columns(), &window);
    table->resize(900, 300);
    const auto rows = [] {
        return std::vector<TableRow>{{"1", {"2024-05-06", "b", "10.00", "n", "", "Yes"}},
                                     {"2", {"2024-05-04", "A", "9.50", "n", "", "Yes"}},
                                     {"3", {"2024-05-05", "c", "100.00", "n", "", "No"}},
                                     {"4", {"2024-05-07", "a", "9.50", "n", "", "No"}}};
    };
    table->set_rows(rows());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QHeaderView* headings = table->view()->horizontalHeader();
    const auto order = [&] {
        QStringList keys;
        for (const TableRow& row : table->model()->rows())
            keys << row.key;
        return keys;
    };
    const auto click = [&](int column) {
        const QPoint middle(headings->sectionViewportPosition(column) + headings->sectionSize(column) / 2,
                            headings->height() / 2);
        QTest::mouseClick(headings->viewport(), Qt::LeftButton, {}, middle);
    };
    EXPECT_TRUE(headings->sectionsClickable());
    EXPECT_TRUE(headings->isSortIndicatorShown());
    EXPECT_EQ(headings->sortIndicatorSection(), -1);
    EXPECT_EQ(order(), (QStringList{"1", "2", "3", "4"}));

    const struct {
        int column;
        Qt::SortOrder shown;
        QStringList keys;
    } clicks[] = {
        {2, Qt::AscendingOrder, {"2", "4", "1", "3"}},   // 9.50, 9.50, 10.00, 100.00
        {2, Qt::DescendingOrder, {"3", "1", "2", "4"}},  // equal hours keep their order
        {1, Qt::AscendingOrder, {"4", "2", "1", "3"}},   // a, A, b, c
        {0, Qt::AscendingOrder, {"2", "3", "1", "4"}},   // by date
    };
    for (const auto& c : clicks) {
        click(c.column);
        EXPECT_EQ(headings->sortIndicatorSection(), c.column);
        EXPECT_EQ(headings->sortIndicatorOrder(), c.shown);
        EXPECT_EQ(order(), c.keys) << c.column;
    }
    table->set_rows(rows());
    EXPECT_EQ(order(), (QStringList{"2", "3", "1", "4"}));  // still by date
}

// A figure wider than its cell is drawn in the largest smaller size that fits, not cut mid-number.
TEST(TableView, FigureTooWideForItsCellIsDrawnSmaller) {
    const QFont font = ui_font(9);
    const QString figure = "123456789.00";
    const int whole = QFontMetrics(font).horizontalAdvance(figure);
    EXPECT_EQ(figure_font(font, figure, whole).pointSizeF(), font.pointSizeF());
    const int room = whole * 3 / 4;
    const QFont smaller = figure_font(font, figure, room);
    EXPECT_LT(smaller.pointSizeF(), font.pointSizeF());
    EXPECT_LE(QFontMetrics(smaller).horizontalAdvance(figure), room);
    QFont larger(smaller);
    larger.setPointSizeF(smaller.pointSizeF() + 0.5);
    EXPECT_GT(QFontMetrics(larger).horizontalAdvance(figure), room);
    EXPECT_EQ(figure_font(font, figure, 5).pointSizeF(), MIN_FIGURE_POINTS);  // no smaller than that
    for (const char* key : {"hours", "amount", "rate"})
        EXPECT_TRUE(TableView::holds_figures(key)) << key;
    EXPECT_FALSE(TableView::holds_figures("notes"));
}

}  // namespace
}  // namespace quorvin
