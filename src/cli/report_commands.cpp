// quorvin report and export-pdf: the Reports tab's report as a table, CSV, JSON or PDF.
#include <chrono>
#include <filesystem>
#include <sstream>

#include <fmt/format.h>

#include "cli/handlers.h"
#include "cli/text_output.h"
#include "exports/csv_export.h"
#include "exports/output_file.h"
#include "exports/pdf_report.h"
#include "exports/report.h"
#include "platform/text_encoding.h"

namespace quorvin::cli {

namespace {

// "detailed" -> "Detailed": the grouping texts of the Reports tab.
std::string grouping(const ParsedArguments& args) {
    std::string group = args.value("--group").value_or("detailed");
    if (!group.empty()) group[0] = static_cast<char>(group[0] - 'a' + 'A');
    return group;
}

struct Report {
    std::vector<ReportRow> rows;
    TotalsRecord totals;
    EntryFilter filter;
    std::string group;
};

// The report the arguments ask for: the entries and their grouping.
struct ReportRequest {
    EntryFilter filter;
    std::string group;
};

ReportRequest report_request(Context& context, const ParsedArguments& args) {
    return {entry_filter(context.db(), args), grouping(args)};
}

// The whole report, for the outputs that need all of its rows before they write (the table's column
// widths, JSON's totals after the rows).
Report make_report(Context& context, const ReportRequest& request) {
    Report report;
    report.filter = request.filter;
    report.group = request.group;
    report.totals = read_report(context.db(), request.filter, request.group, report.rows);
    return report;
}

std::string two_places(const Decimal& value) {
    return value.to_fixed(2, Rounding::half_even);
}

void write_json(std::ostream& out, const Report& report) {
    JsonWriter json(out);
    json.begin_object();
    json.key("group").value(report.group);
    json.key("from").value(report.filter.date_from);
    json.key("to").value(report.filter.date_to);
    json.key("project_id");
    report.filter.project_id ? json.value(*report.filter.project_id) : json.null();
    json.key("category").value(report.filter.category);
    json.key("billable");
    report.filter.billable ? json.value(*report.filter.billable) : json.null();
    json.key("rows").begin_array();
    for (const ReportRow& row : report.rows) {
        json.begin_object();
        json.key("date").value(row.date.view());
        json.key("project").value(row.project.view());
        json.key("reference").value(row.reference.view());
        json.key("category").value(row.category.view());
        json.key("billable").value(row.billable);
        json.key("hours").value(two_places(row.hours));
        json.key("currency").value(row.currency.view());
        json.key("amount").value(two_places(row.amount));
        json.key("notes").value(row.notes.view());
        json.end_object();
    }
    json.end_array();
    json.key("totals").begin_object();
    json.key("hours").value(two_places(report.totals.hours));
    json.key("billable_hours").value(two_places(report.totals.billable_hours));
    json.key("non_billable_hours").value(two_places(report.totals.non_billable_hours));
    json.key("amounts").begin_object();
    for (const auto& [currency, amount] : report.totals.amounts)
        json.key(currency).value(two_places(amount));
    json.end_object();
    json.key("entry_count").value(report.totals.entry_count);
    json.end_object();
    json.end_object();
}

void write_table(std::ostream& out, const Report& report) {
    Table table({{"Date"},
                 {"Project"},
                 {"Reference"},
                 {"Category"},
                 {"Billable"},
                 {"Hours", true},
                 {"Amount", true},
                 {"Notes"}});
    for (const ReportRow& row : report.rows) {
        table.add({std::string(row.date), std::string(row.project), std::string(row.reference),
                   std::string(row.category), row.billable ? "Yes" : "No", two_places(row.hours),
                   fmt::format("{} {}", row.currency.view(), two_places(row.amount)),
                   std::string(row.notes)});
    }
    table.write(out);
    // The Reports tab's summary.
    out << '\n' << report_summary_text(report.totals) << '\n';
}

}  // namespace

int run_report(Context& context, const ParsedArguments& args) {
    const ReportRequest request = report_request(context, args);
    const std::string format = args.value("--format").value_or("table");
    const std::optional<std::string> file = output_file(args);
    // A CSV is written as its rows are made, so that not even the report is held.
    if (format == "csv") {
        const auto write_csv = [&](const OutputSink& sink) {
            CsvWriter csv(sink);
            read_report(context.db(), request.filter, request.group,
                        [&](ReportRow&& row) { csv.write(row); });
        };
        if (!file) {
            write_csv([&](std::string_view piece) { context.out << piece; });
            return 0;
        }
        const std::filesystem::path path = path_from_utf8(*file);
        refuse_data_file(context, path);
        write_output_file(path, write_csv);
        context.out << "CSV report saved to:\n" << utf8_from_path(path) << '\n';
        return 0;
    }
    if (file) refuse_data_file(context, path_from_utf8(*file));
    const Report report = make_report(context, request);
    std::ostringstream text;
    if (format == "json") {
        write_json(text, report);
    } else {
        write_table(text, report);
    }
    if (!file) {
        context.out << text.str();
        return 0;
    }
    // As the CSV and PDF files are written: into missing folders, and in the place of an old file only
    // once complete.
    write_output_file(path_from_utf8(*file), text.str());
    context.out << "Report saved to:\n" << *file << '\n';
    return 0;
}

int run_export_pdf(Context& context, const ParsedArguments& args) {
    const std::optional<std::string> file = output_file(args);
    if (!file) throw ArgumentError("export-pdf needs the file to write: -o FILE");
    const ReportRequest request = report_request(context, args);
    const std::filesystem::path path = path_from_utf8(*file);
    refuse_data_file(context, path);
    // The pages are laid out as the report rows are made; only the document is held.
    PdfReportBuilder pdf(args.value("--title").value_or("Time Report"),
                         report_subtitle(request.filter.date_from.value_or(""),
                                         request.filter.date_to.value_or(""), request.group),
                         generation_stamp(std::chrono::system_clock::now()));
    read_report(context.db(), request.filter, request.group, [&](ReportRow&& row) { pdf.add(row); });
    const auto written = pdf.write(path);
    context.out << "PDF report saved to:\n" << utf8_from_path(written) << '\n';
    return 0;
}

}  // namespace quorvin::cli
