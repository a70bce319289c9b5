// quorvin add, entries and projects: manual entries, the entries list and the projects list.
#include <fmt/format.h>

#include "cli/handlers.h"
#include "cli/text_output.h"
#include "exports/csv_export.h"
#include "quick_actions/timer_actions.h"
#include "ui/project_labels.h"

namespace quorvin::cli {

namespace {

// Hours as the store reads them, or a duration written h:mm or h:mm:ss.
NumberValue hours_argument(std::string_view text) {
    // Surrounding white space is trimmed before either form is read.
    const std::string value = trim(text);
    const std::size_t colon = value.find(':');
    // Without a colon the text goes to NumberValue unchanged, as a decimal such as 1.5.
    if (colon == std::string::npos) return NumberValue(value);
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t pos = 0;
    // Reads at most three colon-separated parts: hours, then minutes, then seconds.
    while (count < 3) {
        const std::size_t end = value.find(':', pos);
        const std::string part = value.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // Each part must be one to six digits, and minutes and seconds exactly two, so 1:5 is
        // refused while 1:05 is read. Six digits keep std::stoi within int.
        if (part.empty() || part.size() > 6 || part.find_first_not_of("0123456789") != std::string::npos ||
            (count > 0 && part.size() != 2)) {
            throw ValidationError("Hours must be a valid number.");
        }
        // Parts not given stay zero, so 1:30 is one hour thirty minutes and no seconds.
        parts[count++] = std::stoi(part);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    if (pos < value.size() && value.find(':', pos) != std::string::npos)
        throw ValidationError("Hours must be a valid number.");
    // Minutes or seconds above 59 are refused, so 0:75 does not become 1:15.
    if (parts[1] > 59 || parts[2] > 59) throw ValidationError("Hours must be a valid number.");
    // parts[0] is widened first: 999999 hours is about 3.6 billion seconds, beyond a 32-bit int.
    // Example: 1:30 gives 5400 seconds, 0:45 gives 2700.
    const std::int64_t seconds = std::int64_t{parts[0]} * 3600 + parts[1] * 60 + parts[2];
    // The shortest text of the double seconds / 3600 converts back to exactly these seconds.
    return NumberValue(static_cast<double>(seconds) / 3600.0);
}

// Two decimals rounded half-to-even, as the summaries, the CSV and the PDF show hours.
std::string hours_text(std::int64_t seconds) {
    // Decimal division keeps the quotient exact before rounding: 5400 seconds gives 1.50, and ties
    // go to the even digit, so 18 seconds (0.005 h) gives 0.00 and 54 seconds (0.015 h) gives
    // 0.02.
    return (Decimal(seconds) / Decimal(3600)).to_fixed(2, Rounding::half_even);
}

}  // namespace

int run_add(Context& context, const ParsedArguments& args) {
    // Opens the data file on first use, which may throw OpenError before any argument is read.
    TimeTrackerDB& db = context.db();
    const ProjectRow project = resolve_project(db, args.arguments.at(0), false);
    // Category defaults to General and billable to true unless --no-billable is given; the braced
    // list is evaluated left to right, so a bad date or hours text throws before add_entry is
    // called.
    const std::int64_t id = db.add_entry({.project_id = project.id,
                                          .entry_date = date_argument(args.arguments.at(1)),
                                          .hours = hours_argument(args.arguments.at(2)),
                                          .category = args.value("--category").value_or("General"),
                                          .notes = args.value("--notes").value_or(""),
                                          .billable = !args.flag("--no-billable")});
    // Reloads the saved row so the message shows the duration and date as stored, not as typed.
    const std::optional<EntryRecord> entry = db.get_entry(id);
    if (!entry) throw DatabaseError("The entry was saved, but it could not be reloaded.");
    // For 1:30 the message shows 1.50 h beside format_elapsed of 5400 seconds.
    context.out << fmt::format("Added entry {}: {} h ({}) on {} for {}.\n", id,
                               hours_text(entry->duration_seconds), format_elapsed(entry->duration_seconds),
                               entry->entry_date, project_label(project));
    return 0;
}

int run_entries(Context& context, const ParsedArguments& args) {
    TimeTrackerDB& db = context.db();
    // entry_filter takes the store as well as the parsed arguments to build the filter from the
    // shared filter options.
    const std::vector<EntryRow> rows = db.query_entries(entry_filter(db, args));
    // Any format other than json or csv falls through to the table.
    const std::string format = args.value("--format").value_or("table");
    if (format == "json") {
        JsonWriter json(context.out);
        json.begin_array();
        for (const EntryRow& row : rows) {
            json.begin_object();
            json.key("id").value(row.id);
            json.key("date").value(row.entry_date.view());
            json.key("project_id").value(row.project_id);
            json.key("project").value(row.project_name.view());
            json.key("reference").value(row.reference.view());
            json.key("category").value(row.category.view());
            json.key("notes").value(row.notes.view());
            json.key("billable").value(row.billable != 0);
            json.key("duration_seconds").value(row.duration_seconds);
            // hours is the two-decimal text while duration_seconds keeps the exact count.
            json.key("hours").value(hours_text(row.duration_seconds));
            json.key("currency").value(row.currency.view());
            json.key("started_at");
            // Entries without a start or end time get JSON null for those keys, not an empty
            // string.
            row.started_at ? json.value(row.started_at->view()) : json.null();
            json.key("ended_at");
            row.ended_at ? json.value(row.ended_at->view()) : json.null();
            json.key("reconstructed").value(row.reconstructed != 0);
            json.end_object();
        }
        json.end_array();
        return 0;
    }
    if (format == "csv") {
        // The header and every record end in CRLF, and the header's column order matches the field
        // list below.
        std::string text =
            "ID,Date,Project,Reference,Category,Hours,Seconds,Billable,Notes,Started,Ended\r\n";
        for (const EntryRow& row : rows) {
            std::string record;
            // The braced list is an initializer_list of strings, each built once per row; a comma
            // goes before every field but the first, and missing times give empty fields.
            for (const std::string& field :
                 {std::to_string(row.id), std::string(row.entry_date), std::string(row.project_name),
                  std::string(row.reference), std::string(row.category), hours_text(row.duration_seconds),
                  std::to_string(row.duration_seconds), std::string(row.billable != 0 ? "Yes" : "No"),
                  std::string(row.notes), row.started_at ? std::string(*row.started_at) : std::string(),
                  row.ended_at ? std::string(*row.ended_at) : std::string()}) {
                if (!record.empty()) record += ',';
                append_csv_field(record, field);
            }
            text += record + "\r\n";
        }
        context.out << text;
        return 0;
    }
    // The table leaves out reference, seconds and the start and end times that csv and json carry.
    Table table(
        {{"ID", true}, {"Date"}, {"Project"}, {"Category"}, {"Hours", true}, {"Billable"}, {"Notes"}});
    for (const EntryRow& row : rows) {
        table.add({std::to_string(row.id), std::string(row.entry_date), std::string(row.project_name),
                   std::string(row.category), hours_text(row.duration_seconds),
                   row.billable != 0 ? "Yes" : "No", std::string(row.notes)});
    }
    table.write(context.out);
    return 0;
}

int run_projects(Context& context, const ParsedArguments& args) {
    // --all adds archived projects; rows keep the order list_projects returns.
    const std::vector<ProjectRow> projects = context.db().list_projects(args.flag("--all"));
    const std::string format = args.value("--format").value_or("table");
    if (format == "names") {
        // One line per distinct name, for shell completion.
        std::vector<std::string> seen;
        for (const ProjectRow& project : projects) {
            if (std::find(seen.begin(), seen.end(), project.name) != seen.end()) continue;
            seen.push_back(project.name);
            context.out << project.name << '\n';
        }
        return 0;
    }
    if (format == "json") {
        JsonWriter json(context.out);
        json.begin_array();
        for (const ProjectRow& project : projects) {
            json.begin_object();
            json.key("id").value(project.id);
            json.key("name").value(project.name);
            json.key("reference").value(project.reference);
            json.key("label").value(project_label(project));
            // The rate comes from integer cents in Decimal: 12345 cents gives "123.45".
            json.key("rate").value(
                (Decimal(project.rate_cents) / Decimal(100)).to_fixed(2, Rounding::half_even));
            json.key("rate_cents").value(project.rate_cents);
            json.key("currency").value(project.currency);
            json.key("active").value(project.active != 0);
            json.key("notes").value(project.notes);
            json.end_object();
        }
        json.end_array();
        return 0;
    }
    Table table({{"ID", true}, {"Name"}, {"Reference"}, {"Rate", true}, {"Currency"}, {"Status"}});
    for (const ProjectRow& project : projects) {
        // The table formats billing_rate with fmt's {:.2f}.
        table.add({std::to_string(project.id), project.name, project.reference,
                   fmt::format("{:.2f}", project.billing_rate), project.currency,
                   project.active != 0 ? "Active" : "Archived"});
    }
    table.write(context.out);
    return 0;
}

int run_categories(Context& context, const ParsedArguments&) {
    // One category per line, the form the completion scripts read.
    for (const std::string& category : context.db().categories())
        context.out << category << '\n';
    return 0;
}

}  // namespace quorvin::cli
