// The entry rows of the store as a table: the Time entries list and the Overview's recent activity.
#pragma once

#include <vector>

#include "database/rows.h"
#include "ui/table_model.h"

namespace quorvin {

// Keeps the rows that query_entries gave and forms a cell's text when the view asks for it. The
// columns' keys say which value each shows: `date`, `project`, `reference`, `category`, `hours` (the
// floating hours with two decimals), `billable` ("Yes" or "No"), `reconstructed` ("Reconstructed" or
// "Measured/manual") and `notes` (line feeds shown as spaces); a row's key is its entry id in
// decimal. Sorting compares dates and texts as stored (letter case aside, as SQLite's NOCASE does),
// hours by their seconds and the flags as numbers.
class EntryTableModel : public TableModel {
    Q_OBJECT
public:
    explicit EntryTableModel(std::vector<TableColumn> columns, QObject* parent = nullptr);

    // Shows these rows instead (one reset) and gives back the rows shown so far, for the caller to
    // free where it suits.
    std::vector<EntryRow> set_rows(std::vector<EntryRow> rows);
    const std::vector<EntryRow>& entry_rows() const noexcept { return rows_; }

protected:
    int source_count() const override { return static_cast<int>(rows_.size()); }
    QString source_key(int source) const override;
    QString source_text(int source, int column) const override;
    bool source_less(int a, int b, int column) const override;
    std::optional<std::string_view> source_sort_text(int source, int column) const override;
    std::optional<int> source_of(const QString& key) const override;
    std::optional<RowVersion> source_version(int source) const override {
        return version_of(rows_[static_cast<std::size_t>(source)]);
    }

private:
    enum class Field { date, project, reference, category, hours, billable, reconstructed, notes, none };

    std::vector<Field> fields_;  // by column
    std::vector<EntryRow> rows_;
};

}  // namespace quorvin
