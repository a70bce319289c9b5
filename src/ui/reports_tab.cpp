// The Reports tab: report filters, the report table, CSV and PDF export.
#include "ui/time_tracker_app.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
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
#include <QToolButton>
#include <QVBoxLayout>

#include "database/validation.h"
#include "exports/csv_export.h"
#include "exports/pdf_report.h"
#include "paths/paths.h"
#include "ui/accessibility.h"
#include "ui/background_reads.h"
#include "ui/busy_indicator.h"
#include "ui/choice_list.h"
#include "ui/date_field.h"
#include "ui/date_presets.h"
#include "ui/field_focus.h"
#include "ui/fitted_label.h"
#include "ui/keyboard.h"
#include "ui/qt_text.h"
#include "ui/report_chart.h"
#include "ui/report_table_model.h"
#include "ui/style.h"

namespace quorvin {

namespace {

// What a filter list keeps in the smallest window: room for "Non-billable" and "Category".
constexpr int LEAST_FILTER_CHARS = 10;

// A date text of a run's filter as the store reads it (2024-W18 is 2024-04-29); empty for none.
std::string run_date(const std::string& text) {
    return text.empty() ? std::string() : parse_date(text);
}

ChoiceList* fixed_choices(const QString& accessible_name, const QStringList& choices, int width_chars) {
    auto* list = new ChoiceList;
    list->setAccessibleName(accessible_name);
    list->set_width_chars(width_chars);
    list->set_choices(choices);
    list->set_text(choices.first());
    return list;
}

// A report and the totals of its filter, made together from one read of the entry rows, with the PDF
// subtitle that describes the run.
struct ReportRun {
    std::vector<ReportRow> report;
    TotalsRecord totals;
    QString subtitle;
};

ReportRun report_run(TimeTrackerDB& store, const EntryFilter& filter, const QString& group) {
    ReportRun run;
    // The entry rows come in batches that are let go as their report rows are made, so that the run
    // holds the report and one batch, never every entry row beside it.
    run.totals = read_report(store, filter, utf8(group), run.report);
    run.subtitle = qs(report_subtitle(run_date(*filter.date_from), run_date(*filter.date_to), utf8(group)));
    return run;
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
    report_from_edit = make_date_filter_field(QDate(today.year(), today.month(), 1).toString(Qt::ISODate));
    report_to_edit = make_date_filter_field(today.toString(Qt::ISODate));
    QLabel* from_label = label_for(QStringLiteral("From"), report_from_edit);
    QLabel* to_label = label_for(QStringLiteral("To"), report_to_edit);
    for (DateField* field : {report_from_edit, report_to_edit})
        bind_return(field, [this] { run_report(false); });
    // Every preset runs the report at once, as the button would.
    report_presets_button = date_presets_button(
        QStringLiteral("Dates"), std::vector<DatePreset>(DATE_PRESETS.begin(), DATE_PRESETS.end()),
        [this](DatePreset preset) {
            set_date_range(report_from_edit, report_to_edit, preset, this->today());
            run_report(false);
        });
    filters->addWidget(report_presets_button);
    filters->addSpacing(8);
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
    // The row fills the page at the smallest window; there the lists give up width first.
    for (ChoiceList* filter :
         {report_project_combo, report_category_combo, report_billable_combo, report_group_combo})
        filter->set_least_width_chars(LEAST_FILTER_CHARS);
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
    // The toggle between the table and the chart stands at the start of the row below, so that the
    // summary keeps the width of this row at the smallest window.
    chart_button = new QPushButton(QStringLiteral("Chart"));
    chart_button->setCheckable(true);
    actions->addStretch(1);
    report_busy = new BusyIndicator(QStringLiteral("Running report..."));
    actions->addWidget(report_busy);
    actions->addSpacing(10);
    // Drawn smaller rather than cut when the row is short of room (a narrow window during a long read).
    report_summary = new FittedLabel(QStringLiteral("Run a report to view totals."));
    report_summary->set_smallest_point_size(FittedLabel::SUMMARY_MIN_POINT_SIZE);
    set_style_class(report_summary, "Muted.TLabel");
    actions->addWidget(report_summary);
    page->addLayout(actions);
    page->addSpacing(8);
    auto* views_row = new QHBoxLayout;
    views_row->setContentsMargins(0, 0, 0, 0);
    views_row->addWidget(chart_button);
    views_row->addStretch(1);
    page->addLayout(views_row);
    page->addSpacing(6);

    report_tree =
        _make_tree(reports_page, {{QStringLiteral("date"), QStringLiteral("Date"), 90},
                                  {QStringLiteral("project"), QStringLiteral("Project"), 220},
                                  {QStringLiteral("reference"), QStringLiteral("Reference"), 140},
                                  {QStringLiteral("category"), QStringLiteral("Category"), 140},
                                  {QStringLiteral("hours"), QStringLiteral("Hours"), 75},
                                  {QStringLiteral("billable"), QStringLiteral("Billable"), 70},
                                  {QStringLiteral("amount"), QStringLiteral("Amount"), 110},
                                  {QStringLiteral("notes"), QStringLiteral("Notes / grouping"), 330}});
    auto* model = new ReportTableModel(report_tree->model()->columns());
    model->change_report(&report_data);
    report_tree->set_model(model);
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

    // While a long run reads, "Run report" waits for it.
    connect(background_reads, &BackgroundReads::busy_changed, this,
            [this](BackgroundReads::Kind kind, bool busy) {
                if (kind != BackgroundReads::Kind::report) return;
                report_busy->set_busy(busy);
                run_report_button->setEnabled(!busy);
            });
}

void TimeTrackerApp::run_report(bool silent) {
    if (!tab_built(reports_page)) return;  // it runs its first report when it is built
    const QString title = QStringLiteral("Could not run report");
    EntryFilter filter;
    filter.date_from = utf8(report_from_edit->text());
    filter.date_to = utf8(report_to_edit->text());
    filter.project_id = _filter_project_id(report_project_combo->text());
    if (const QString category = report_category_combo->text(); category != QLatin1String(ALL_CATEGORIES))
        filter.category = utf8(category);
    filter.billable = _filter_billable(report_billable_combo->text());

    const QString group = report_group_combo->text();
    const auto show = [this, group](ReportRun& run) {
        std::vector<ReportRow> previous;
        static_cast<ReportTableModel*>(report_tree->model())->change_report(&report_data, [&] {
            previous = std::exchange(report_data, std::move(run.report));
        });
        background_reads->dispose(std::move(previous));
        report_data_subtitle = std::move(run.subtitle);
        report_chart->set_report(report_data, group);
        report_summary->setText(qs(report_summary_text(run.totals)));
    };
    // A failed run changes nothing: the previous report stays on screen and stays the one exported.
    const auto fail = [this, silent, title](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::invalid_argument& error) {  // ValidationError, or an unsupported grouping
            if (!silent) {
                dialogs.error(this, title, qs(error.what()));
                focus_field(date_range_field(error.what(), report_from_edit, report_to_edit));
            }
        } catch (const DatabaseError& error) {
            if (!silent) dialogs.error(this, title, qs(error.what()));
        }
    };
    if (background_reads->wanted(db)) {
        background_reads->request<ReportRun>(
            BackgroundReads::Kind::report,
            [filter, group](TimeTrackerDB& reader) { return report_run(reader, filter, group); }, show, fail);
        return;
    }
    ReportRun run;
    try {
        run = report_run(db, filter, group);
    } catch (const std::invalid_argument&) {
        fail(std::current_exception());
        return;
    } catch (const DatabaseError&) {
        fail(std::current_exception());
        return;
    }
    show(run);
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
