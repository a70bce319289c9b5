// The row model and the composite table widget of the main window's tabs.
#include "ui/table_view.h"

#include <utility>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>

#include <stdexcept>

#include "ui/fitted_label.h"
#include "ui/style.h"

namespace quorvin {

QFont figure_font(const QFont& font, const QString& text, int width) {
    // In whole pixels, as the cell's room is counted.
    return fitting_font(font, MIN_FIGURE_POINTS, [&](const QFont& fitted) {
        return QFontMetrics(fitted).horizontalAdvance(text) <= width;
    });
}

namespace {

// Rows are selected whole, so the selected row shows where the keyboard is; a frame around the
// current cell of a table with nothing selected (the first cell, once the table has the focus)
// looks like a stray selection and is left out. A figure too wide for its cell is drawn smaller.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(std::vector<bool> figures, QObject* parent)
        : QStyledItemDelegate(parent), figures_(std::move(figures)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        if (!(plain.state & QStyle::State_Selected)) plain.state &= ~QStyle::State_HasFocus;
        const auto column = static_cast<std::size_t>(index.column());
        if (column < figures_.size() && figures_[column]) {
            QStyleOptionViewItem cell(plain);
            initStyleOption(&cell, index);
            const QWidget* widget = option.widget;
            const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
            // The room the style leaves for the text: the cell less its padding and text margins.
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            const int room =
                style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).width() - 2 * margin;
            plain.font = figure_font(cell.font, cell.text, room);
        }
        QStyledItemDelegate::paint(painter, plain, index);
    }

private:
    std::vector<bool> figures_;
};

// A table whose selection only a click on a row or the keyboard changes.
class SingleRowView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        // Empty space and drags keep the selection; so does a Control-click on the selected row, which
        // would otherwise leave no row selected.
        if (!index.isValid()) return QItemSelectionModel::NoUpdate;
        if (event != nullptr && event->type() == QEvent::MouseMove) return QItemSelectionModel::NoUpdate;
        const QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
        if (flags.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))
            return QItemSelectionModel::NoUpdate;
        return flags;
    }
};

}  // namespace

TableView::TableView(std::vector<TableColumn> columns, QWidget* parent)
    : QFrame(parent), view_(new SingleRowView(this)), model_(new RowTableModel(std::move(columns), this)) {
    set_style_class(this, "White.TFrame");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);

    view_->setModel(model_);
    std::vector<bool> figures;
    for (const TableColumn& column : model_->columns())
        figures.push_back(holds_figures(column.key));
    view_->setItemDelegate(new RowDelegate(std::move(figures), view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = view_->verticalHeader();
    rows->setVisible(false);
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(ROW_HEIGHT);

    QHeaderView* headings = view_->horizontalHeader();
    headings->setHighlightSections(false);
    // A click on a heading sorts the rows by that column, the next click the other way round; until
    // then they stand in the order they were given.
    headings->setSectionsClickable(true);
    headings->setSortIndicatorShown(true);
    headings->setSortIndicator(-1, Qt::AscendingOrder);
    connect(headings, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { model_->sort(column, order); });
    headings->setStretchLastSection(false);
    headings->setMinimumSectionSize(MIN_COLUMN_WIDTH);
    headings->setSectionResizeMode(QHeaderView::Interactive);
    headings->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const auto& cols = model_->columns();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        headings->resizeSection(i, std::max(MIN_COLUMN_WIDTH, cols[static_cast<std::size_t>(i)].width));
    }

    view_->viewport()->installEventFilter(this);

    watch_resets();
}

void TableView::watch_resets() {
    // Connected after the view's own handlers, which clear the selection on a reset.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { key_before_reset_ = selected_key(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        const std::optional<QString> key = std::exchange(key_before_reset_, std::nullopt);
        if (key) select_key(*key);
    });
}

bool TableView::holds_figures(const QString& key) {
    return key == QLatin1String("hours") || key == QLatin1String("amount") || key == QLatin1String("rate");
}

bool TableView::stretches(const QString& key) {
    return key == QLatin1String("name") || key == QLatin1String("notes") || key == QLatin1String("project");
}

void TableView::set_model(TableModel* model) {
    if (model == model_) return;
    model->setParent(this);
    // The view makes a selection model for the new model; the old one is the view's to delete.
    QItemSelectionModel* old_selection = view_->selectionModel();
    view_->setModel(model);
    delete old_selection;
    delete model_;
    model_ = model;
    watch_resets();
    // The new model is sorted as the headings show.
    const QHeaderView* headings = view_->horizontalHeader();
    if (headings->sortIndicatorSection() >= 0)
        model_->sort(headings->sortIndicatorSection(), headings->sortIndicatorOrder());
}

void TableView::set_rows(std::vector<TableRow> rows) {
    auto* texts = qobject_cast<RowTableModel*>(model_);
    if (texts == nullptr) throw std::logic_error("set_rows needs the table's model of text rows");
    texts->set_rows(std::move(rows));
}

std::optional<QString> TableView::selected_key() const {
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return std::nullopt;
    return model_->key(selected.first().row());
}

std::optional<RowVersion> TableView::selected_version() const {
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return std::nullopt;
    return model_->version(selected.first().row());
}

bool TableView::select_key(const QString& key) {
    const std::optional<int> row = model_->row_of(key);
    if (!row) return false;
    // The current row moves with the selection, so the keyboard goes on from there.
    view_->selectionModel()->setCurrentIndex(view_->model()->index(*row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport()) {
        if (event->type() == QEvent::Resize) {
            fit_columns();
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // Swallowed: the view would take the second press as a click on the row under the pointer.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) emit double_clicked();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// The stretching columns share the width that the fixed ones leave, in the ratio of their
// initial widths, never below the minimum; the others keep their initial width.
void TableView::fit_columns() {
    const auto& cols = model_->columns();
    int fixed = 0;
    int stretch_total = 0;
    for (const TableColumn& column : cols) {
        (stretches(column.key) ? stretch_total : fixed) += std::max(MIN_COLUMN_WIDTH, column.width);
    }
    if (stretch_total == 0) return;
    const int available = std::max(0, view_->viewport()->width() - fixed);
    QHeaderView* headings = view_->horizontalHeader();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        const TableColumn& column = cols[static_cast<std::size_t>(i)];
        if (!stretches(column.key)) continue;
        const int share = static_cast<int>(static_cast<long long>(available) *
                                           std::max(MIN_COLUMN_WIDTH, column.width) / stretch_total);
        headings->resizeSection(i, std::max(MIN_COLUMN_WIDTH, share));
    }
}

}  // namespace quorvin
