// The table model: rows by key, texts on demand, and sorting on the rows' values.
#include "ui/table_model.h"

#include <algorithm>
#include <numeric>
#include <string>

#include <QColor>
#include <QLocale>

#include "ui/style.h"
#include "ui/text_collator.h"

namespace quorvin {

TableModel::TableModel(std::vector<TableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// Linear search over the columns; with duplicate keys the first wins, and a key no column has
// gives -1.
int TableModel::column_of(const QString& key) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].key == key) return static_cast<int>(i);
    }
    return -1;
}

// The table is flat: a valid parent means a child level, which has no rows.
int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : source_count();
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// A row at or past source_count() gives nothing. The key comes under ROW_KEY_ROLE in every column.
// The muted colour is looked up through source_row, so it follows the row when sorted. Roles other
// than display, key and foreground are empty.
QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= source_count()) return {};
    if (role == ROW_KEY_ROLE) return key(index.row());
    if (role == Qt::ForegroundRole) {
        static const QColor muted{QLatin1String(MUTED)};
        if (source_muted(source_row(index.row()))) return muted;
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    return text(index.row(), index.column());
}

// Only horizontal headings exist; a section outside the columns gives nothing.
QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return columns_[static_cast<std::size_t>(section)].heading;
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// Finds the own row first, then its shown place by searching order_. An empty order_ means shown
// row and own row are the same number.
std::optional<int> TableModel::row_of(const QString& key) const {
    const std::optional<int> source = source_of(key);
    if (!source || order_.empty()) return source;
    const auto found = std::find(order_.begin(), order_.end(), *source);
    if (found == order_.end()) return std::nullopt;
    return static_cast<int>(found - order_.begin());
}

// Texts are read through key() and text(), so the copies come in the shown order.
std::vector<TableRow> TableModel::rows() const {
    std::vector<TableRow> rows;
    const int count = source_count();
    const int columns = columnCount();
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        TableRow copy{key(row), {}};
        copy.values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            copy.values << text(row, column);
        rows.push_back(std::move(copy));
    }
    return rows;
}

// Two texts that both parse as C-locale numbers compare as numbers: "95.00" against "120.00" is 95
// < 120, so true, where collation would put "120.00" first. If either side is not a number, both
// go to the collator.
bool TableModel::source_less(int a, int b, int column) const {
    const QString left = source_text(a, column);
    const QString right = source_text(b, column);
    // Rates and other figures: 95.00 before 120.00.
    bool left_number = false;
    bool right_number = false;
    const double x = QLocale::c().toDouble(left, &left_number);
    const double y = QLocale::c().toDouble(right, &right_number);
    if (left_number && right_number) return x < y;
    return user_text_collator().less(left, right);
}

// The first row whose key matches wins.
std::optional<int> TableModel::source_of(const QString& key) const {
    const int count = source_count();
    for (int source = 0; source < count; ++source) {
        if (source_key(source) == key) return source;
    }
    return std::nullopt;
}

// A column past the last is ignored; any negative column becomes -1, the own order. The source
// rows of the persistent indexes are read after layoutAboutToBeChanged and before build_order,
// while source_row still maps through the old order.
void TableModel::sort(int column, Qt::SortOrder order) {
    if (column >= columnCount()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes (the selection, the current row) follow their rows to their new places.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        sources.push_back(source_row(index.row()));

    sort_column_ = column < 0 ? -1 : column;
    sort_order_ = order;
    build_order();

    // Inverse of the new order. With order_ {2,0,1}, shown is {1,2,0}, so an index that stood on
    // own row 0 moves to shown row 1.
    std::vector<int> shown(static_cast<std::size_t>(source_count()));
    for (int row = 0; row < source_count(); ++row)
        shown[static_cast<std::size_t>(source_row(row))] = row;
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(shown[static_cast<std::size_t>(sources[static_cast<std::size_t>(i)])],
                       before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Cleared first, so an unsorted table keeps an empty order_ and source_row passes rows straight
// through. Whether the column sorts by text is decided from row 0 alone, so a column gives sort
// text for all rows or for none.
void TableModel::build_order() {
    order_.clear();
    if (sort_column_ < 0) return;
    order_.resize(static_cast<std::size_t>(source_count()));
    std::iota(order_.begin(), order_.end(), 0);
    const int column = sort_column_;
    if (!order_.empty() && source_sort_text(0, column)) {
        sort_by_text(column);
        return;
    }
    if (sort_order_ == Qt::AscendingOrder) {
        // Descending swaps the arguments rather than reversing the result, so equal rows keep
        // their own order both ways.
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return source_less(a, b, column); });
    } else {
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return source_less(b, a, column); });
    }
}

// order_ still holds 0..count-1 here, so rows are walked by own index. Keys of lengths 3 and 5
// give ends {3, 8}; row 1's key is bytes 3 to 8.
void TableModel::sort_by_text(int column) {
    // Every row's collation key, one after the other in one string; keys compare byte by byte.
    const TextCollator& collator = user_text_collator();
    const std::size_t count = order_.size();
    std::string keys;
    std::vector<std::size_t> ends(count);
    for (std::size_t source = 0; source < count; ++source) {
        collator.append_key(source_sort_text(static_cast<int>(source), column).value_or(std::string_view()),
                            keys);
        ends[source] = keys.size();
    }
    const auto key = [&](int source) {
        const std::size_t end = ends[static_cast<std::size_t>(source)];
        const std::size_t begin = source == 0 ? 0 : ends[static_cast<std::size_t>(source) - 1];
        return std::string_view(keys).substr(begin, end - begin);
    };
    // Texts the language holds equal go by their bytes, as TextCollator::less has them.
    const auto less = [&](int a, int b) {
        // Keys compare byte by byte; only equal keys fall through to the raw UTF-8 texts.
        if (const int c = key(a).compare(key(b)); c != 0) return c < 0;
        return source_sort_text(a, column).value_or(std::string_view()) <
               source_sort_text(b, column).value_or(std::string_view());
    };
    if (sort_order_ == Qt::AscendingOrder) {
        std::stable_sort(order_.begin(), order_.end(), less);
    } else {
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(b, a); });
    }
}

void TableModel::begin_rows_change() {
    beginResetModel();
}

// The order is rebuilt before the reset ends, so the view's first look at the new rows is already
// sorted by the kept column.
void TableModel::end_rows_change() {
    build_order();
    endResetModel();
}

void RowTableModel::set_rows(std::vector<TableRow> rows) {
    begin_rows_change();
    rows_ = std::move(rows);
    end_rows_change();
}

// A row with fewer values than columns shows empty text in the rest.
QString RowTableModel::source_text(int source, int column) const {
    const QStringList& values = rows_[static_cast<std::size_t>(source)].values;
    return column < values.size() ? values[column] : QString();
}

}  // namespace quorvin
