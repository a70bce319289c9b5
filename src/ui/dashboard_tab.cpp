// The Overview tab: today's and this week's figures, the week by day, and the newest entries.
#include "ui/time_tracker_app.h"

#include <algorithm>
#include <span>

#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/chart_data.h"
#include "ui/choice_list.h"
#include "ui/entry_table_model.h"
#include "ui/fitted_label.h"
#include "ui/keyboard.h"
#include "ui/qt_text.h"
#include "ui/style.h"
#include "ui/week_chart.h"

namespace quorvin {

namespace {

QString hours_text(const Decimal& hours) {
    return qs(hours.to_fixed(2, Rounding::half_even)) + QStringLiteral(" h");
}

Day day_of(const QDate& date) {
    return std::chrono::year{date.year()} / date.month() / date.day();
}

// A day of the week chart on the Time entries tab: that day alone, of every project, category and
// billable state, as the chart counted it.
void list_day_entries(TimeTrackerApp& app, const QDate& day) {
    app.build_tab(app.entries_page);
    app.entry_custom_radio->setChecked(true);
    app.entry_from_edit->setText(day.toString(Qt::ISODate));
    app.entry_to_edit->setText(day.toString(Qt::ISODate));
    app.entry_project_combo->set_text(QLatin1String(ALL_PROJECTS));
    app.entry_category_combo->set_text(QLatin1String(ALL_CATEGORIES));
    app.entry_billable_combo->set_text(QStringLiteral("All time"));
    app.refresh_entries();
    app.notebook->setCurrentWidget(app.entries_page);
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

    page->addSpacing(12);
    week_chart = new WeekChart;
    connect(week_chart, &WeekChart::day_clicked, this,
            [this](const QDate& day) { list_day_entries(*this, day); });
    page->addWidget(week_chart, 2);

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
    page->addWidget(recent_tree, 3);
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
    const QDate monday = _week_start(today);
    const std::string today_text = utf8(today.toString(Qt::ISODate));

    // One read of the whole week, Monday to Sunday, serves the cards and the chart. Rows come newest
    // first: those dated after today lead, then today's, then the days before.
    const std::vector<EntryRow> week_rows =
        db.query_entries({.date_from = utf8(monday.toString(Qt::ISODate)),
                          .date_to = utf8(monday.addDays(6).toString(Qt::ISODate))});
    const auto until_today = std::partition_point(
        week_rows.begin(), week_rows.end(),
        [&](const EntryRow& row) { return std::string_view(row.entry_date) > today_text; });
    const auto before_today = std::partition_point(until_today, week_rows.end(), [&](const EntryRow& row) {
        return std::string_view(row.entry_date) == today_text;
    });
    const TotalsRecord day = totals_of(std::span<const EntryRow>(until_today, before_today));
    const TotalsRecord week = totals_of(std::span<const EntryRow>(until_today, week_rows.end()));
    today_metric->setText(hours_text(day.hours));
    week_metric->setText(hours_text(week.hours));
    billable_metric->setText(hours_text(week.billable_hours));
    amount_metric->setText(format_amounts(week.amounts));
    week_chart->set_week(week_series(week_rows, day_of(monday)), day_of(today));

    // Only the rows shown are read: the newest of all entries, in the order of the full query.
    static_cast<EntryTableModel*>(recent_tree->model())->set_rows(db.recent_entries(RECENT_ROWS));
}

QString TimeTrackerApp::format_amounts(const std::map<std::string, Decimal>& amounts) {
    return qs(amounts_text(amounts));
}

}  // namespace quorvin
