// quorvin report and export-pdf: the Reports tab's report as a table, CSV, JSON or PDF.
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

Report make_report(Context& context, const ParsedArguments& args) {
    TimeTrackerDB& db = context.db();
    Report report;
    report.filter = entry_filter(db, args);
    report.group = grouping(args);
    // The entry rows come in batches that are gone once their report rows and sums are made, so that
    // only the report is held (the grouping's names were checked with the arguments).
    ReportBuilder builder(report.group);
    TotalsBuilder sums;
    const ReportBuilder::Take take = [&](ReportRow&& row) { report.rows.push_back(std::move(row)); };
    db.read_entries(report.filter, [&](std::span<EntryRow> batch) {
        builder.add(batch, take);
        sums.add(batch);
    });
    builder.finish(take);
    report.totals = sums.finish();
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

std::string csv_text(const Report& report) {
    std::string text;
    append_csv_header(text);
    for (const ReportRow& row : report.rows)
        append_csv_record(text, row);
    return text;
}

}  // namespace

int run_report(Context& context, const ParsedArguments& args) {
    const Report report = make_report(context, args);
    const std::string format = args.value("--format").value_or("table");
    const std::optional<std::string> file = output_file(args);
    if (format == "csv" && file) {
        const auto written = export_csv(path_from_utf8(*file), report.rows);
        context.out << "CSV report saved to:\n" << utf8_from_path(written) << '\n';
        return 0;
    }
    std::ostringstream text;
    if (format == "csv") {
        text << csv_text(report);
    } else if (format == "json") {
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
    const Report report = make_report(context, args);
    const auto written =
        export_pdf(path_from_utf8(*file), report.rows, args.value("--title").value_or("Time Report"),
                   report_subtitle(report.filter.date_from.value_or(""), report.filter.date_to.value_or(""),
                                   report.group));
    context.out << "PDF report saved to:\n" << utf8_from_path(written) << '\n';
    return 0;
}

}  // namespace quorvin::cli
