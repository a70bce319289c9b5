// The rows of a report as a table: the Reports tab.
#pragma once

#include <functional>
#include <vector>

#include "exports/report.h"
#include "ui/table_model.h"

namespace quorvin {

// Shows the report rows that the window keeps (its current report), forming a cell's text when the
// view asks for it. The columns' keys say which value each shows: `date`, `project`, `reference`,
// `category`, `hours` (two decimals, half-to-even), `billable` ("Yes", else "Mixed/No"), `amount`
// ("{currency} {amount}", two decimals) and `notes` (line feeds shown as spaces); the row at index i
// of the report has the key "report-{i}". Sorting compares texts as stored (letter case aside),
// hours and amounts as numbers (an amount by its currency first) and the flag as a number.
class ReportTableModel : public TableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(std::vector<TableColumn> columns, QObject* parent = nullptr);

    // Runs `change`, which replaces the report that `report` points at (or makes it point at another),
    // as one reset of the table. Between changes the report must stay as it is.
    void change_report(const std::vector<ReportRow>* report, const std::function<void()>& change = {});

protected:
    int source_count() const override { return report_ == nullptr ? 0 : static_cast<int>(report_->size()); }
    QString source_key(int source) const override;
    QString source_text(int source, int column) const override;
    bool source_less(int a, int b, int column) const override;
    std::optional<std::string_view> source_sort_text(int source, int column) const override;
    std::optional<int> source_of(const QString& key) const override;

private:
    enum class Field { date, project, reference, category, hours, billable, amount, notes, none };

    const ReportRow& row(int source) const { return (*report_)[static_cast<std::size_t>(source)]; }

    std::vector<Field> fields_;  // by column
    const std::vector<ReportRow>* report_ = nullptr;
};

}  // namespace quorvin
