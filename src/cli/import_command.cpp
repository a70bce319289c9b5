// quorvin import: another tracker's file, previewed and then imported in one transaction.
#include <algorithm>

#include <fmt/format.h>

#include "cli/handlers.h"
#include "cli/text_output.h"
#include "database/validation.h"
#include "import/import_plan.h"
#include "import/import_texts.h"
#include "import/readers.h"
#include "paths/paths.h"
#include "platform/text_encoding.h"

namespace quorvin::cli {

namespace {

// The most new entries the preview table shows, handed to preview_rows.
constexpr std::size_t PREVIEW_ROWS = 10;

// "First tag" -> "first-tag": a field's name on the command line.
std::string slug(std::string_view title) {
    // Only ASCII letters are lowered and only spaces become hyphens; every other character is
    // kept, so "Project Name" gives "project-name".
    std::string result = ascii_lower(title);
    std::replace(result.begin(), result.end(), ' ', '-');
    return result;
}

// The slugs of all fields in file order, joined by ", ", for the preview and for error messages;
// empty when the file has no fields.
std::string field_list(const ImportFile& file) {
    std::string text;
    for (const std::string& field : file.fields)
        text += (text.empty() ? "" : ", ") + slug(field);
    return text;
}

// The first field whose slug equals `given` wins. "none" is tested before any field, so with
// `none_allowed` it gives -1, which means no category field. Without a match this throws
// ArgumentError, exit status 2, listing the valid slugs.
int field_index(const ImportFile& file, std::string_view option, std::string_view given, bool none_allowed) {
    if (none_allowed && given == "none") return -1;
    for (std::size_t i = 0; i < file.fields.size(); ++i) {
        if (slug(file.fields[i]) == given) return static_cast<int>(i);
    }
    throw ArgumentError(fmt::format("{} takes one of the fields of this file: {}{}", option, field_list(file),
                                    none_allowed ? ", none" : ""));
}

// --column ROLE=COLUMN: the column by its heading or its number (from 1); nothing after "=" unsets it.
void apply_columns(ImportFile& file, const ParsedArguments& args) {
    const auto columns = args.values("--column");
    const std::optional<std::string> order = args.value("--date-order");
    // Neither option given: the file is left alone, so files that are not CSV pass through.
    if (columns.empty() && !order) return;
    // This is checked only once an option is present, so naming either option for a file that is
    // not CSV is an error.
    if (file.source != ImportSource::csv)
        throw ArgumentError("--column and --date-order apply to CSV files only");
    // Edits a copy of the file's current mapping, so roles not named on the command line keep
    // their columns.
    CsvMapping mapping = *file.csv_mapping;
    for (const std::string& column : columns) {
        // Without '=' this is npos: substr then takes the whole text as the role name, and the
        // check below rejects it.
        const std::size_t equals = column.find('=');
        const std::string role_name = column.substr(0, equals);
        std::optional<CsvRole> role;
        std::string roles;
        // Builds the list of all role names for the error text while it searches; role names must
        // match exactly.
        for (std::size_t r = 0; r < CSV_ROLE_COUNT; ++r) {
            roles += (roles.empty() ? "" : ", ") + std::string(csv_role_name(static_cast<CsvRole>(r)));
            if (csv_role_name(static_cast<CsvRole>(r)) == role_name) role = static_cast<CsvRole>(r);
        }
        if (equals == std::string::npos || !role) {
            throw ArgumentError(fmt::format("--column takes ROLE=COLUMN, the role one of: {}", roles));
        }
        const std::string wanted = column.substr(equals + 1);
        int index = -1;
        if (!wanted.empty()) {
            const auto& header = file.table->header;
            // A heading match takes precedence over a number, with both sides trimmed, so a column
            // headed "2" is found by its heading and not taken as the second column.
            const auto found = std::find_if(header.begin(), header.end(), [&](const std::string& heading) {
                return trim(heading) == trim(wanted);
            });
            if (found != header.end()) {
                index = static_cast<int>(found - header.begin());
            } else if (wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 6 &&
                       std::stoul(wanted) >= 1 && std::stoul(wanted) <= header.size()) {
                index = static_cast<int>(std::stoul(wanted)) - 1;
            } else {
                throw ArgumentError(fmt::format("the file has no column \"{}\"", wanted));
            }
        }
        // -1, from an empty COLUMN, unsets the role.
        mapping[*role] = index;
    }
    // Any value other than "day-first" or "month-first" gives automatic.
    if (order) {
        mapping.date_order = *order == "day-first"     ? DateOrder::day_month_year
                             : *order == "month-first" ? DateOrder::month_day_year
                                                       : DateOrder::automatic;
    }
    // The file changes only here, after every --column has parsed, so one bad value throws and
    // leaves it untouched.
    apply_csv_mapping(file, mapping);
}

void write_preview(std::ostream& out, const ImportFile& file, const ImportPlan& plan,
                   const ImportMapping& mapping) {
    out << fmt::format("File: {}\nKind: {}\n", utf8_from_path(file.path), source_title(file.source));
    // project_field goes through at() and must be a real field index. A negative category_field
    // prints as "none".
    out << fmt::format("Project from: {}; category from: {} (fields: {})\n",
                       slug(file.fields.at(static_cast<std::size_t>(mapping.project_field))),
                       mapping.category_field < 0
                           ? "none"
                           : slug(file.fields.at(static_cast<std::size_t>(mapping.category_field))),
                       field_list(file));
    // Only CSV files carry a column mapping; unset roles (-1) are skipped.
    if (file.csv_mapping) {
        std::string columns;
        for (std::size_t role = 0; role < CSV_ROLE_COUNT; ++role) {
            const int column = file.csv_mapping->columns[role];
            if (column < 0) continue;
            columns +=
                fmt::format("{}{}={}", columns.empty() ? "" : ", ", csv_role_name(static_cast<CsvRole>(role)),
                            file.table->header.at(static_cast<std::size_t>(column)));
        }
        out << fmt::format("Columns: {}\n", columns.empty() ? "none recognised" : columns);
    }
    for (const std::string& notice : plan.notices)
        out << notice << '\n';
    // This line appears only when previous_import_text has something to say.
    if (const std::string previous = previous_import_text(plan); !previous.empty()) out << previous << '\n';
    out << plan_counts_text(plan) << '\n' << new_projects_text(plan) << '\n';
    for (const ImportProblem& problem : plan.problems)
        out << fmt::format("  {}: {}\n", problem.position, problem.reason);
    // With no new entries, the preview ends after the counts and problems.
    if (plan.new_count == 0) return;
    out << "\nFirst new entries:\n";
    // Duration is flagged numeric, so Table::write right-aligns it.
    Table table({{"Date"}, {"Project"}, {"Category"}, {"Duration", true}, {"Billable"}, {"Notes"}});
    for (const PreviewRow& row : preview_rows(plan, PREVIEW_ROWS))
        table.add({row.cells.begin(), row.cells.end()});
    table.write(out);
}

}  // namespace

int run_import(Context& context, const ParsedArguments& args) {
    // The first positional argument; at() throws if it is absent.
    const std::filesystem::path path = path_from_utf8(args.arguments.at(0));
    std::optional<ImportSource> source;
    if (const auto name = args.value("--source")) source = source_from_name(*name);
    ImportFile file = read_import_file(path, source);
    // The columns are applied before defaults_for, so the default mapping sees the file as
    // remapped.
    apply_columns(file, args);
    ImportMapping mapping = ImportMapping::defaults_for(file);
    if (const auto project = args.value("--project-from")) {
        mapping.project_field = field_index(file, "--project-from", *project, false);
    }
    if (const auto category = args.value("--category-from")) {
        mapping.category_field = field_index(file, "--category-from", *category, true);
    }
    // An empty string when --default-project is not given.
    mapping.fallback_project = args.value("--default-project").value_or("");

    TimeTrackerDB& db = context.db();
    // The plan is made without writing, and the preview is always shown, for a dry run as well as
    // a real import.
    const ImportPlan plan = plan_import(file, mapping, db);
    write_preview(context.out, file, plan, mapping);
    if (args.flag("--dry-run")) {
        context.out << "\nDry run: nothing was written.\n";
        return 0;
    }
    // Only this step writes. result.backup is set when a pre-import backup was made, and it is
    // reported below.
    const SeedImportResult result = import_seed(db, plan.batch(), backup_dir());
    context.out << '\n' << result_text(result) << '\n';
    if (result.backup) context.out << "Pre-import backup: " << utf8_from_path(*result.backup) << '\n';
    return 0;
}

}  // namespace quorvin::cli
