// The report table model: cell texts of report rows, formed when shown.
#include "ui/report_table_model.h"

#include <string>

#include "ui/qt_text.h"

namespace quorvin {

namespace {

// Prefix of every row key; the row index follows it in decimal.
constexpr char KEY_PREFIX[] = "report-";

}  // namespace

// Each column's key picks the field it shows; Field::none is given as the fallback, and such a
// column shows empty text and never sorts.
ReportTableModel::ReportTableModel(std::vector<TableColumn> columns, QObject* parent)
    : TableModel(std::move(columns), parent),
      fields_(fields_by_key<Field>({{"date", Field::date},
                                    {"project", Field::project},
                                    {"reference", Field::reference},
                                    {"category", Field::category},
                                    {"hours", Field::hours},
                                    {"billable", Field::billable},
                                    {"amount", Field::amount},
                                    {"notes", Field::notes}},
                                   Field::none)) {}

void ReportTableModel::change_report(const std::vector<ReportRow>* report,
                                     const std::function<void()>& change) {
    // change runs between the begin and end of one reset, so the view never reads a half-replaced
    // report.
    begin_rows_change();
    if (change) change();
    // Only the pointer is kept: the vector must stay alive and unchanged until the next
    // change_report.
    report_ = report;
    end_rows_change();
}

QString ReportTableModel::source_key(int source) const {
    // Source 3 gives "report-3".
    return QLatin1String(KEY_PREFIX) + QString::number(source);
}

QString ReportTableModel::source_text(int source, int column) const {
    const ReportRow& shown = row(source);
    // column indexes fields_ directly, so it must be a column the model was built with.
    switch (fields_[static_cast<std::size_t>(column)]) {
        case Field::date:
            return qs(shown.date);
        case Field::project:
            return qs(shown.project);
        case Field::reference:
            return qs(shown.reference);
        case Field::category:
            return qs(shown.category);
        case Field::hours:
            return qs(shown.hours.to_fixed(2, Rounding::half_even));
        case Field::billable:
            return shown.billable ? QStringLiteral("Yes") : QStringLiteral("Mixed/No");
        case Field::amount: {
            std::string text(shown.currency);
            text += ' ';
            // Currency, one space, then two decimals, e.g. "EUR" and 12.5 give "EUR 12.50".
            text += shown.amount.to_fixed(2);
            return qs(text);
        }
        case Field::notes: {
            QString notes = qs(shown.notes);
            // Line feeds become spaces so a note with several lines shows on one line of its cell.
            notes.replace(QLatin1Char('\n'), QLatin1Char(' '));
            return notes;
        }
        case Field::none:
            break;
    }
    return {};
}

bool ReportTableModel::source_less(int a, int b, int column) const {
    const ReportRow& x = row(a);
    const ReportRow& y = row(b);
    switch (fields_[static_cast<std::size_t>(column)]) {
        case Field::date:
            return x.date < y.date;
        case Field::hours:
            return x.hours < y.hours;
        case Field::billable:
            // Booleans compare false before true, so "Mixed/No" rows sort ahead of "Yes".
            return x.billable < y.billable;
        case Field::amount:
            // Amounts in different currencies are never compared as numbers: any "EUR" amount
            // sorts before any "USD" one.
            if (x.currency != y.currency) return x.currency < y.currency;
            return x.amount < y.amount;
        // Names and notes sort by source_sort_text.
        case Field::project:
        case Field::reference:
        case Field::category:
        case Field::notes:
        case Field::none:
            break;
    }
    return false;
}

std::optional<std::string_view> ReportTableModel::source_sort_text(int source, int column) const {
    const ReportRow& shown = row(source);
    switch (fields_[static_cast<std::size_t>(column)]) {
        case Field::project:
            // The views point into the report's rows, so they stay valid only while the report
            // does.
            return shown.project.view();
        case Field::reference:
            return shown.reference.view();
        case Field::category:
            return shown.category.view();
        case Field::notes:
            return shown.notes.view();
        default:
            return std::nullopt;
    }
}

std::optional<int> ReportTableModel::source_of(const QString& key) const {
    if (!key.startsWith(QLatin1String(KEY_PREFIX))) return std::nullopt;
    bool ok = false;
    // sizeof counts the terminating zero, so subtracting 1 skips exactly the prefix's characters.
    const int index = key.mid(static_cast<qsizetype>(sizeof KEY_PREFIX - 1)).toInt(&ok, 10);
    // Comparing with source_key rejects keys that parse but are not the canonical form, e.g.
    // "report-03" parses to 3, but source_key(3) is "report-3", so it is refused; indexes past the
    // current report are refused too.
    if (!ok || index < 0 || index >= source_count() || source_key(index) != key) return std::nullopt;
    return index;
}

}  // namespace quorvin
