// The Reports tab: report filters, the report table, CSV and PDF export.
#include "ui/time_tracker_app.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QDate>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "database/validation.h"
#include "exports/csv_export.h"
#include "exports/pdf_report.h"
#include "paths/paths.h"
#include "ui/accessibility.h"
#include "ui/choice_list.h"
#include "ui/qt_text.h"
#include "ui/report_chart.h"
#include "ui/style.h"

namespace quorvin {

namespace {

constexpr int DATE_FIELD_CHARS = 11;

// The period of a report whose run accepted these date texts: the dates as the store reads them
// (2024-W18 is 2024-04-29), and words instead of a missing bound.
QString report_period(const std::string& from, const std::string& to) {
    const QString first = from.empty() ? QString() : qs(parse_date(from));
    const QString last = to.empty() ? QString() : qs(parse_date(to));
    if (!first.isEmpty() && !last.isEmpty()) return QStringLiteral("%1 to %2").arg(first, last);
    if (!first.isEmpty()) return QStringLiteral("From %1").arg(first);
    if (!last.isEmpty()) return QStringLiteral("Up to %1").arg(last);
    return QStringLiteral("All dates");
}

QLineEdit* report_date_field(const QString& text) {
    auto* field = new QLineEdit(text);
    const QFontMetrics metrics(ui_font(9));
    // Eleven digits' width plus the frame and text margins of the line edit.
    field->setFixedWidth(metrics.horizontalAdvance(QLatin1Char('0')) * DATE_FIELD_CHARS + 12);
    return field;
}

ChoiceList* fixed_choices(const QString& accessible_name, const QStringList& choices, int width_chars) {
    auto* list = new ChoiceList;
    list->setAccessibleName(accessible_name);
    list->set_width_chars(width_chars);
    list->set_choices(choices);
    list->set_text(choices.first());
    return list;
}

// Texts that repeat from row to row (dates, projects, categories, hours) are converted once and then
// shared by every row that shows them, which spares a large report most of its allocations.
class SharedTexts {
public:
    const QString& operator()(const std::string& text) {
        auto found = texts_.find(text);
        if (found == texts_.end()) found = texts_.emplace(text, qs(text)).first;
        return found->second;
    }

private:
    std::unordered_map<std::string, QString> texts_;
};

// One table row per report row, in the report's order; the table puts hours before billable.
std::vector<TableRow> report_table_rows(const std::vector<ReportRow>& report) {
    const QString yes = QStringLiteral("Yes");
    const QString mixed = QStringLiteral("Mixed/No");
    SharedTexts shared;
    std::vector<TableRow> rows;
    rows.reserve(report.size());
    std::string text;
    char key[32];
    for (std::size_t i = 0; i < report.size(); ++i) {
        const ReportRow& row = report[i];
        QString notes = qs(row.notes);
        notes.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.assign(row.currency);
        text += ' ';
        text += row.amount.to_fixed(2);
        const QString amount = qs(text);
        QStringList values;
        values.reserve(8);
        values << shared(row.date) << shared(row.project) << shared(row.reference) << shared(row.category)
               << shared(row.hours.to_fixed(2, Rounding::half_even)) << (row.billable ? yes : mixed) << amount
               << notes;
        const int length = std::snprintf(key, sizeof key, "report-%zu", i);
        rows.push_back({QString::fromLatin1(key, length), std::move(values)});
    }
    return rows;
}

QString today_text() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// What differs between the exports.
struct ExportKind {
    QString dialog_title;
    QString file_name;  // the proposed name before the date, for example "Quorvin-Time-Report-"
    QString extension;  // the first file type's, with its dot
    std::vector<FileType> file_types;
    QString saved_title;
    QString saved_text;  // "... saved to:\n" and the path follow
    QString empty_title = QStringLiteral("Export report");
};

// The shared steps of the exports: nothing to export, the Exports folder, the save dialog, the write
// and its boxes. `write` gets the chosen path and may throw the file system's errors.
template <typename Write>
void export_report(TimeTrackerApp& app, const ExportKind& kind, Write&& write) {
    if (app.report_data.empty()) {
        app.dialogs.information(&app, kind.empty_title,
                                QStringLiteral("Run a report with at least one row before exporting."));
        return;
    }
    const QString failed = QStringLiteral("Export failed");
    FileDialogOptions options;
    try {
        options.initial_dir = qs_path(export_dir());
    } catch (const std::filesystem::filesystem_error& error) {
        app.dialogs.error(&app, failed, qs(error.what()));
        return;
    }
    options.initial_file = kind.file_name + today_text() + kind.extension;
    options.default_extension = kind.extension;
    options.file_types = kind.file_types;
    const std::optional<QString> path = app.dialogs.save_file(&app, kind.dialog_title, options);
    if (!path) return;
    // Written over, the data file or one of SQLite's files beside it would destroy the database.
    if (app.db.names_data_file(path_of(*path))) {
        app.dialogs.error(&app, failed,
                          QStringLiteral("%1 is the open data file or one of its companion files. "
                                         "Choose another name.")
                              .arg(*path));
        return;
    }
    try {
        write(path_of(*path));
    } catch (const std::filesystem::filesystem_error& error) {
        app.dialogs.error(&app, failed, qs(error.what()));
        return;
    }
    app.dialogs.information(&app, kind.saved_title, kind.saved_text + *path);
}

// The chart of the last report, as PNG or SVG by the name chosen.
void export_report_chart(TimeTrackerApp& app) {
    static const ExportKind chart{QStringLiteral("Export chart"),
                                  QStringLiteral("Quorvin-Time-Chart-"),
                                  QStringLiteral(".png"),
                                  {{QStringLiteral("PNG images"), QStringLiteral("*.png")},
                                   {QStringLiteral("SVG images"), QStringLiteral("*.svg")}},
                                  QStringLiteral("Chart exported"),
                                  QStringLiteral("Chart saved to:\n"),
                                  QStringLiteral("Export chart")};
    export_report(app, chart, [&app](const std::filesystem::path& path) { app.report_chart->save(path); });
}

}  // namespace

void TimeTrackerApp::_build_reports() {
    auto* page = static_cast<QVBoxLayout*>(reports_page->layout());
    const QDate today = this->today();

    // Filter row.
    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(0);
    report_from_edit = report_date_field(QDate(today.year(), today.month(), 1).toString(Qt::ISODate));
    report_to_edit = report_date_field(today.toString(Qt::ISODate));
    auto* from_label = new QLabel(QStringLiteral("From"));
    label_field(from_label, report_from_edit);
    auto* to_label = new QLabel(QStringLiteral("To"));
    label_field(to_label, report_to_edit);
    filters->addWidget(from_label);
    filters->addSpacing(4);
    filters->addWidget(report_from_edit);
    filters->addSpacing(8);
    filters->addWidget(to_label);
    filters->addSpacing(4);
    filters->addWidget(report_to_edit);

    // The lists have no visible label: each is named for what it chooses.
    report_project_combo->set_width_chars(22);
    report_project_combo->setAccessibleName(QStringLiteral("Project filter"));
    report_project_combo->set_text(QLatin1String(ALL_PROJECTS));
    report_category_combo->set_width_chars(16);
    report_category_combo->setAccessibleName(QStringLiteral("Category filter"));
    report_category_combo->set_text(QLatin1String(ALL_CATEGORIES));
    report_billable_combo = fixed_choices(
        QStringLiteral("Billable filter"),
        {QStringLiteral("All time"), QStringLiteral("Billable"), QStringLiteral("Non-billable")}, 11);
    report_group_combo = fixed_choices(QStringLiteral("Grouping"),
                                       {QStringLiteral("Detailed"), QStringLiteral("Project"),
                                        QStringLiteral("Date"), QStringLiteral("Category")},
                                       11);
    filters->addSpacing(10);
    filters->addWidget(report_project_combo);
    filters->addSpacing(6);
    filters->addWidget(report_category_combo);
    filters->addSpacing(6);
    filters->addWidget(report_billable_combo);
    filters->addSpacing(6);
    filters->addWidget(report_group_combo);
    filters->addSpacing(6);
    run_report_button = new QPushButton(QStringLiteral("Run report"));
    set_style_class(run_report_button, "Accent.TButton");
    connect(run_report_button, &QPushButton::clicked, this, [this] { run_report(false); });
    filters->addWidget(run_report_button);
    filters->addSpacing(6);
    filters->addStretch(1);
    page->addLayout(filters);
    page->addSpacing(9);

    // Actions row with the summary at its right end.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    export_csv_button = new QPushButton(QStringLiteral("Export CSV"));
    export_pdf_button = new QPushButton(QStringLiteral("Export PDF"));
    connect(export_csv_button, &QPushButton::clicked, this, &TimeTrackerApp::export_report_csv);
    connect(export_pdf_button, &QPushButton::clicked, this, &TimeTrackerApp::export_report_pdf);
    actions->addWidget(export_csv_button);
    actions->addSpacing(6);
    actions->addWidget(export_pdf_button);
    actions->addSpacing(6);
    chart_button = new QPushButton(QStringLiteral("Chart"));
    chart_button->setCheckable(true);
    actions->addWidget(chart_button);
    actions->addStretch(1);
    report_summary = new QLabel(QStringLiteral("Run a report to view totals."));
    set_style_class(report_summary, "Muted.TLabel");
    actions->addWidget(report_summary);
    page->addLayout(actions);
    page->addSpacing(8);

    report_tree =
        _make_tree(reports_page, {{QStringLiteral("date"), QStringLiteral("Date"), 90},
                                  {QStringLiteral("project"), QStringLiteral("Project"), 220},
                                  {QStringLiteral("reference"), QStringLiteral("Reference"), 140},
                                  {QStringLiteral("category"), QStringLiteral("Category"), 140},
                                  {QStringLiteral("hours"), QStringLiteral("Hours"), 75},
                                  {QStringLiteral("billable"), QStringLiteral("Billable"), 70},
                                  {QStringLiteral("amount"), QStringLiteral("Amount"), 110},
                                  {QStringLiteral("notes"), QStringLiteral("Notes / grouping"), 330}});
    report_tree->view()->setAccessibleName(QStringLiteral("Report"));

    // The table and the chart take turns in the same place, so each has the whole page to itself.
    report_chart = new ReportChart;
    export_chart_button = report_chart->export_button();
    report_views = new QStackedWidget;
    report_views->addWidget(report_tree);
    report_views->addWidget(report_chart);
    page->addWidget(report_views, 1);
    connect(chart_button, &QPushButton::toggled, this, [this](bool shown) {
        report_views->setCurrentWidget(shown ? static_cast<QWidget*>(report_chart) : report_tree);
    });
    connect(export_chart_button, &QPushButton::clicked, this, [this] { export_report_chart(*this); });
}

void TimeTrackerApp::run_report(bool silent) {
    const QString title = QStringLiteral("Could not run report");
    EntryFilter filter;
    filter.date_from = utf8(report_from_edit->text());
    filter.date_to = utf8(report_to_edit->text());
    filter.project_id = _filter_project_id(report_project_combo->text());
    if (const QString category = report_category_combo->text(); category != QLatin1String(ALL_CATEGORIES))
        filter.category = utf8(category);
    filter.billable = _filter_billable(report_billable_combo->text());

    const QString group = report_group_combo->text();
    std::vector<ReportRow> report;
    TotalsRecord totals;
    QString subtitle;
    try {
        const std::vector<EntryRow> rows = db.query_entries(filter);
        report = prepare_report(rows, utf8(group));
        // The same record the store's totals give for this filter, without reading the rows twice.
        totals = totals_of(rows);
        subtitle =
            QStringLiteral("%1 | %2 view").arg(report_period(*filter.date_from, *filter.date_to), group);
    } catch (const std::invalid_argument& error) {  // ValidationError, or an unsupported grouping
        if (!silent) dialogs.error(this, title, qs(error.what()));
        return;
    } catch (const DatabaseError& error) {
        if (!silent) dialogs.error(this, title, qs(error.what()));
        return;
    }
    report_data = std::move(report);
    report_data_subtitle = std::move(subtitle);
    report_tree->set_rows(report_table_rows(report_data));
    report_chart->set_report(report_data, group);

    report_summary->setText(QStringLiteral("%1 h total | %2 h billable | %3")
                                .arg(qs(totals.hours.to_fixed(2, Rounding::half_even)),
                                     qs(totals.billable_hours.to_fixed(2, Rounding::half_even)),
                                     format_amounts(totals.amounts)));
}

QString TimeTrackerApp::_report_subtitle() const {
    return report_data_subtitle;
}

void TimeTrackerApp::export_report_csv() {
    static const ExportKind csv{QStringLiteral("Export report as CSV"),
                                QStringLiteral("Quorvin-Time-Report-"),
                                QStringLiteral(".csv"),
                                {{QStringLiteral("CSV files"), QStringLiteral("*.csv")}},
                                QStringLiteral("Report exported"),
                                QStringLiteral("CSV report saved to:\n")};
    export_report(*this, csv, [this](const std::filesystem::path& path) { export_csv(path, report_data); });
}

void TimeTrackerApp::export_report_pdf() {
    static const ExportKind pdf{QStringLiteral("Export report as PDF"),
                                QStringLiteral("Quorvin-Time-Report-"),
                                QStringLiteral(".pdf"),
                                {{QStringLiteral("PDF files"), QStringLiteral("*.pdf")}},
                                QStringLiteral("Report exported"),
                                QStringLiteral("PDF report saved to:\n")};
    export_report(*this, pdf, [this](const std::filesystem::path& path) {
        // The subtitle describes the run that produced the rows, whatever the filters show now.
        export_pdf(path, report_data, "Time Report", utf8(_report_subtitle()));
    });
}

}  // namespace quorvin
