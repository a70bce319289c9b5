// Named date ranges for the date filters: Today, Week, Last month and the others.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <QDate>
#include <QString>

class QLineEdit;
class QToolButton;

namespace quorvin {

enum class DatePreset { today, yesterday, week, last_week, this_month, last_month, this_year, all };

inline constexpr std::array<DatePreset, 8> DATE_PRESETS{
    DatePreset::today,      DatePreset::yesterday,  DatePreset::week,      DatePreset::last_week,
    DatePreset::this_month, DatePreset::last_month, DatePreset::this_year, DatePreset::all};

// From and To of a preset on the given day; null dates stand for no bound (All). The ranges that
// hold today end today, as the Week view does: weeks start on Monday.
struct DateRange {
    QDate from;
    QDate to;
};
DateRange preset_range(DatePreset preset, const QDate& today);

// "Today", "Yesterday", "Week", "Last week", "This month", "Last month", "This year", "All".
QString preset_text(DatePreset preset);

// A drop-down button with `text` that offers the presets; `choose` gets the one picked.
QToolButton* date_presets_button(const QString& text, const std::vector<DatePreset>& presets,
                                 const std::function<void(DatePreset)>& choose);

// Writes the preset's range on `today` into the two fields as YYYY-MM-DD, empty for no bound.
void set_date_range(QLineEdit* from, QLineEdit* to, DatePreset preset, const QDate& today);

}  // namespace quorvin
