// The model behind every table of the window: columns, rows with keys, cell texts formed on demand.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include "database/rows.h"

namespace quorvin {

struct TableColumn {
    QString key;
    QString heading;
    int width = 100;  // initial width in pixels
};

// The role under which a table's model gives each row's key (an entry or project id in decimal, for
// example), in every column; the view finds and keeps the selection by it.
inline constexpr int ROW_KEY_ROLE = Qt::UserRole;

// One row as texts: its key (an entry or project id in decimal, for example), its values in column
// order, whether it is drawn muted and, for a row of the store, the version that a change made from
// the table must still find.
struct TableRow {
    QString key;
    QStringList values;
    // Drawn in the muted text colour (an archived project, say).
    bool muted = false;
    std::optional<RowVersion> version = {};
};

// A table's rows as the view sees them. Each kind of table keeps its own rows (store rows, report
// rows) and forms a row's key and a cell's text only when asked, so that a table of many rows costs
// no more than its rows: the view asks for the few rows it shows. Replacing all rows is one model
// reset, whatever their number.
//
// A table can be sorted by a column (sort()): on its rows' values, not on their texts (hours as
// numbers, dates as dates), stably, so that rows of equal value keep their order; the sort stays when
// the rows are replaced. Column -1 gives back the rows' own order.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(std::vector<TableColumn> columns, QObject* parent = nullptr);

    const std::vector<TableColumn>& columns() const noexcept { return columns_; }
    // The index of the column with this key, or -1.
    int column_of(const QString& key) const;

    int rowCount(const QModelIndex& parent = {}) const final;
    int columnCount(const QModelIndex& parent = {}) const final;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const final;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sort_column() const noexcept { return sort_column_; }
    Qt::SortOrder sort_order() const noexcept { return sort_order_; }

    // By row as shown (after sorting).
    QString key(int row) const { return source_key(source_row(row)); }
    QString text(int row, int column) const { return source_text(source_row(row), column); }
    // The version of the store row shown there; none for a table of other rows.
    std::optional<RowVersion> version(int row) const { return source_version(source_row(row)); }
    // The row that has this key, if any.
    std::optional<int> row_of(const QString& key) const;
    // Every row's key and texts, in the order shown: for small tables and for tests.
    std::vector<TableRow> rows() const;

protected:
    // What a kind of table gives, by row in its own order.
    virtual int source_count() const = 0;
    virtual QString source_key(int source) const = 0;
    virtual QString source_text(int source, int column) const = 0;
    // Whether row a comes before row b by the column's values; the default compares two numbers as
    // numbers and other texts in the user's language's order (user_text_collator).
    virtual bool source_less(int a, int b, int column) const;
    // For a column of texts (names, notes): the UTF-8 text its rows sort by, in the user's language's
    // order; sorting by such a column collates each row's text once instead of at every comparison.
    // Columns that sort by value give none (the default), for every row.
    virtual std::optional<std::string_view> source_sort_text(int /*source*/, int /*column*/) const {
        return std::nullopt;
    }
    // Whether the row is drawn in the muted text colour; none is by default.
    virtual bool source_muted(int /*source*/) const { return false; }
    // The row with this key; the default looks at every row's key.
    virtual std::optional<int> source_of(const QString& key) const;
    virtual std::optional<RowVersion> source_version(int /*source*/) const { return std::nullopt; }

    // A kind of table changes its rows only between these two (one model reset).
    void begin_rows_change();
    void end_rows_change();

    // For each column, the value paired with its key in names, or none for a key not named.
    template <typename Field>
    std::vector<Field> fields_by_key(std::initializer_list<std::pair<const char*, Field>> names,
                                     Field none) const {
        std::vector<Field> fields;
        fields.reserve(columns_.size());
        for (const TableColumn& column : columns_) {
            Field field = none;
            for (const auto& [name, value] : names) {
                if (column.key == QLatin1String(name)) field = value;
            }
            fields.push_back(field);
        }
        return fields;
    }

private:
    int source_row(int row) const { return order_.empty() ? row : order_[static_cast<std::size_t>(row)]; }
    void build_order();
    void sort_by_text(int column);

    std::vector<TableColumn> columns_;
    std::vector<int> order_;  // shown row -> own row while sorted; empty in the own order
    int sort_column_ = -1;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

// Rows given as texts, held as given (the Projects table, and any small table).
class RowTableModel : public TableModel {
    Q_OBJECT
public:
    using TableModel::TableModel;

    void set_rows(std::vector<TableRow> rows);

protected:
    int source_count() const override { return static_cast<int>(rows_.size()); }
    QString source_key(int source) const override { return rows_[static_cast<std::size_t>(source)].key; }
    QString source_text(int source, int column) const override;
    std::optional<RowVersion> source_version(int source) const override {
        return rows_[static_cast<std::size_t>(source)].version;
    }
    bool source_muted(int source) const override { return rows_[static_cast<std::size_t>(source)].muted; }

private:
    std::vector<TableRow> rows_;
};

}  // namespace quorvin
