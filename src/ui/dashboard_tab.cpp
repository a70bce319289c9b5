// The Overview tab: today's and this week's figures and the newest entries.
#include "ui/time_tracker_app.h"

#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/entry_table_model.h"
#include "ui/fitted_label.h"
#include "ui/keyboard.h"
#include "ui/qt_text.h"
#include "ui/style.h"

namespace quorvin {

namespace {

QString hours_text(const Decimal& hours) {
    return qs(hours.to_fixed(2, Rounding::half_even)) + QStringLiteral(" h");
}

}  // namespace

void TimeTrackerApp::_build_dashboard() {
    auto* page = static_cast<QVBoxLayout*>(dashboard_page->layout());

    auto* cards = new QWidget;
    auto* grid = new QGridLayout(cards);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    today_metric = _metric(cards, 0, QStringLiteral("Today"));
    week_metric = _metric(cards, 1, QStringLiteral("This week"));
    billable_metric = _metric(cards, 2, QStringLiteral("Week billable"));
    // Several currencies may not fit the card's width: the value is then drawn smaller (FittedLabel), so
    // the cards keep their height and the amounts text stays one line.
    amount_metric = _metric(cards, 3, QStringLiteral("Week amount"));
    page->addWidget(cards);

    page->addSpacing(18);
    auto* heading = new QLabel(QStringLiteral("Recent activity"));
    // The window's sheet sets every widget's font, so the heading's own rule must be a sheet too.
    heading->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; font-family: \"%3\"; "
                                          "font-size: 11pt; font-weight: 600; }")
                               .arg(QLatin1String(BG), QLatin1String(INK), semibold_family()));
    page->addWidget(heading, 0, Qt::AlignLeft);
    page->addSpacing(8);

    recent_tree = _make_tree(dashboard_page, {{QStringLiteral("date"), QStringLiteral("Date"), 90},
                                              {QStringLiteral("project"), QStringLiteral("Project"), 250},
                                              {QStringLiteral("category"), QStringLiteral("Category"), 150},
                                              {QStringLiteral("hours"), QStringLiteral("Hours"), 80},
                                              {QStringLiteral("billable"), QStringLiteral("Billable"), 75},
                                              {QStringLiteral("notes"), QStringLiteral("Notes"), 360}});
    recent_tree->set_model(new EntryTableModel(recent_tree->model()->columns()));
    recent_tree->view()->setAccessibleName(QStringLiteral("Recent activity"));
    // A recent entry opens for editing as it does in Time entries.
    const auto open_recent = [this] {
        if (const std::optional<std::int64_t> id = _selected_id(recent_tree, QStringLiteral("time entry")))
            _open_entry_dialog(id);
    };
    connect(recent_tree, &TableView::double_clicked, this, open_recent);
    bind_row_keys(recent_tree, open_recent, {});
    page->addWidget(recent_tree, 1);
}

QLabel* TimeTrackerApp::_metric(QWidget* parent, int column, const QString& name) {
    auto* grid = static_cast<QGridLayout*>(parent->layout());
    auto* card = new QFrame;
    set_style_class(card, "White.TFrame");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(5);
    auto* caption = new QLabel(name.toUpper());
    set_style_class(caption, "MetricName.TLabel");
    auto* value = new FittedLabel(QStringLiteral("0.00"));
    set_style_class(value, "Metric.TLabel");
    // Read as "Today: 1.50 h" rather than as a bare figure.
    value->setAccessibleDescription(name);
    caption->setBuddy(value);
    layout->addWidget(caption, 0, Qt::AlignLeft);
    layout->addWidget(value, 0, Qt::AlignLeft);
    layout->addStretch(1);  // a card made taller by its neighbours keeps its text at the top

    // The gap sits on the left of every card but the first.
    auto* cell = new QWidget;
    auto* cell_layout = new QVBoxLayout(cell);
    cell_layout->setContentsMargins(column == 0 ? 0 : 8, 0, 0, 0);
    cell_layout->addWidget(card);
    grid->addWidget(cell, 0, column);
    // Each card starts from the width its text asks for and spare width is shared equally; this is
    // the grid's distribution without stretch factors (equal stretch factors would instead make the
    // cards equally wide whatever their text).
    grid->setColumnStretch(column, 0);
    return value;
}

QDate TimeTrackerApp::_week_start(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

void TimeTrackerApp::refresh_dashboard() {
    const QDate today = this->today();
    const std::string today_text = utf8(today.toString(Qt::ISODate));
    const std::string monday_text = utf8(_week_start(today).toString(Qt::ISODate));

    const TotalsRecord day = db.totals({.date_from = today_text, .date_to = today_text});
    const TotalsRecord week = db.totals({.date_from = monday_text, .date_to = today_text});
    today_metric->setText(hours_text(day.hours));
    week_metric->setText(hours_text(week.hours));
    billable_metric->setText(hours_text(week.billable_hours));
    amount_metric->setText(format_amounts(week.amounts));

    // Only the rows shown are read: the newest of all entries, in the order of the full query.
    static_cast<EntryTableModel*>(recent_tree->model())->set_rows(db.recent_entries(RECENT_ROWS));
}

QString TimeTrackerApp::format_amounts(const std::map<std::string, Decimal>& amounts) {
    return qs(amounts_text(amounts));
}

}  // namespace quorvin
