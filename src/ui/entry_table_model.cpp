// The entries table model: cell texts of entry rows, formed when shown.
#include "ui/entry_table_model.h"

#include "ui/entry_table_text.h"
#include "ui/qt_text.h"

namespace quorvin {

// Each column's key picks its Field. Keys not in this list fall back to Field::none, whose cells
// are empty and sort as equal.
EntryTableModel::EntryTableModel(std::vector<TableColumn> columns, QObject* parent)
    : TableModel(std::move(columns), parent),
      fields_(fields_by_key<Field>({{"date", Field::date},
                                    {"project", Field::project},
                                    {"reference", Field::reference},
                                    {"category", Field::category},
                                    {"hours", Field::hours},
                                    {"billable", Field::billable},
                                    {"reconstructed", Field::reconstructed},
                                    {"notes", Field::notes}},
                                   Field::none)) {}

// Swapping inside the begin/end bracket lets views reset once. The caller receives the old rows
// and decides when to free them.
std::vector<EntryRow> EntryTableModel::set_rows(std::vector<EntryRow> rows) {
    begin_rows_change();
    std::swap(rows_, rows);
    end_rows_change();
    return rows;
}

QString EntryTableModel::source_key(int source) const {
    // The id in plain decimal, the exact form source_of accepts back.
    return QString::number(rows_[static_cast<std::size_t>(source)].id);
}

QString EntryTableModel::source_text(int source, int column) const {
    const EntryRow& row = rows_[static_cast<std::size_t>(source)];
    // fields_ is indexed by column, so column must be below the number of columns given at
    // construction.
    switch (fields_[static_cast<std::size_t>(column)]) {
        case Field::date:
            return qs(row.entry_date);
        case Field::project:
            return qs(row.project_name);
        case Field::reference:
            return qs(row.reference);
        case Field::category:
            return qs(row.category);
        case Field::hours:
            return entry_hours_text(row.hours);
        case Field::billable:
            return billable_text(row.billable);
        case Field::reconstructed:
            return source_text_of(row.reconstructed);
        case Field::notes:
            return one_line_notes(row.notes);
        case Field::none:
            break;
    }
    return {};
}

// Dates compare as text, which orders YYYY-MM-DD correctly. Hours compare by seconds, so two rows
// that both read "0.51" (1818 s and 1836 s) still order.
bool EntryTableModel::source_less(int a, int b, int column) const {
    const EntryRow& x = rows_[static_cast<std::size_t>(a)];
    const EntryRow& y = rows_[static_cast<std::size_t>(b)];
    switch (fields_[static_cast<std::size_t>(column)]) {
        case Field::date:
            return x.entry_date < y.entry_date;
        case Field::hours:
            return x.duration_seconds < y.duration_seconds;
        case Field::billable:
            return x.billable < y.billable;
        case Field::reconstructed:
            return x.reconstructed < y.reconstructed;
        // Names and notes sort by source_sort_text.
        case Field::project:
        case Field::reference:
        case Field::category:
        case Field::notes:
        case Field::none:
            break;
    }
    // Text columns return false both ways here; their order comes from source_sort_text.
    return false;
}

// The views point into rows_ and stay valid only until set_rows replaces them.
std::optional<std::string_view> EntryTableModel::source_sort_text(int source, int column) const {
    const EntryRow& row = rows_[static_cast<std::size_t>(source)];
    switch (fields_[static_cast<std::size_t>(column)]) {
        case Field::project:
            return row.project_name.view();
        case Field::reference:
            return row.reference.view();
        case Field::category:
            return row.category.view();
        case Field::notes:
            return row.notes.view();
        default:
            return std::nullopt;
    }
}

std::optional<int> EntryTableModel::source_of(const QString& key) const {
    bool ok = false;
    const qlonglong id = key.toLongLong(&ok, 10);
    // toLongLong also accepts forms like "007" or "+7". The round trip rejects them, so only the
    // exact text source_key writes finds a row.
    if (!ok || QString::number(id) != key) return std::nullopt;  // keys are written without padding
    // A linear search, so each lookup costs one pass over the rows.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id) return static_cast<int>(i);
    }
    return std::nullopt;
}

}  // namespace quorvin
