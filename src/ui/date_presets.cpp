// The date ranges of the presets.
#include "ui/date_presets.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace quorvin {

namespace {

// Qt numbers weekdays 1 (Monday) to 7 (Sunday), so a Wednesday (3) steps back 2 days and a Sunday
// (7) steps back 6, always landing on the Monday of the same week.
QDate monday_of(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

}  // namespace

DateRange preset_range(DatePreset preset, const QDate& today) {
    const QDate month_start(today.year(), today.month(), 1);
    switch (preset) {
        case DatePreset::today:
            return {today, today};
        case DatePreset::yesterday:
            return {today.addDays(-1), today.addDays(-1)};
        case DatePreset::week:
            return {monday_of(today), today};
        case DatePreset::last_week: {
            // The Monday before this week's Monday through the Sunday six days later: a whole
            // week, whatever weekday today is.
            const QDate monday = monday_of(today).addDays(-7);
            return {monday, monday.addDays(6)};
        }
        case DatePreset::this_month:
            return {month_start, today};
        case DatePreset::last_month:
            // From the first of the previous month to the day before this month's first, so the
            // month's length needs no counting and January reaches back into December of the
            // previous year.
            return {month_start.addMonths(-1), month_start.addDays(-1)};
        case DatePreset::this_year:
            return {QDate(today.year(), 1, 1), today};
        case DatePreset::all:
            break;
    }
    // All, and any value the switch does not return for, gives two null dates: no bound on either
    // side.
    return {};
}

QString preset_text(DatePreset preset) {
    switch (preset) {
        case DatePreset::today:
            return QStringLiteral("Today");
        case DatePreset::yesterday:
            return QStringLiteral("Yesterday");
        case DatePreset::week:
            return QStringLiteral("Week");
        case DatePreset::last_week:
            return QStringLiteral("Last week");
        case DatePreset::this_month:
            return QStringLiteral("This month");
        case DatePreset::last_month:
            return QStringLiteral("Last month");
        case DatePreset::this_year:
            return QStringLiteral("This year");
        case DatePreset::all:
            break;
    }
    // All and any unlisted value read "All".
    return QStringLiteral("All");
}

QToolButton* date_presets_button(const QString& text, const std::vector<DatePreset>& presets,
                                 const std::function<void(DatePreset)>& choose) {
    auto* button = new QToolButton;
    button->setText(text);
    button->setAccessibleName(QStringLiteral("Date ranges"));
    button->setToolTip(QStringLiteral("Choose a range of dates"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Reached with Tab like the fields around it; Space or Alt+Down opens the list.
    button->setFocusPolicy(Qt::StrongFocus);
    // Parented to the button, so the menu is deleted with it.
    auto* menu = new QMenu(button);
    for (const DatePreset preset : presets) {
        QAction* action = menu->addAction(preset_text(preset));
        // The lambda holds its own copy of `choose`, so it stays callable after the caller's
        // function is gone; using the button as context drops the connection when the button is
        // destroyed.
        QObject::connect(action, &QAction::triggered, button, [choose, preset] { choose(preset); });
    }
    button->setMenu(menu);
    return button;
}

void set_date_range(QLineEdit* from, QLineEdit* to, DatePreset preset, const QDate& today) {
    const DateRange range = preset_range(preset, today);
    // A null bound writes an empty field, so All clears both dates.
    from->setText(range.from.isValid() ? range.from.toString(Qt::ISODate) : QString());
    to->setText(range.to.isValid() ? range.to.toString(Qt::ISODate) : QString());
}

}  // namespace quorvin
