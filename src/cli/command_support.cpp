// What several sub-commands share: finding a project by what the user typed, the entry filter, dates.
#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "cli/handlers.h"
#include "database/time_stamps.h"
#include "database/validation.h"
#include "platform/text_encoding.h"
#include "ui/project_labels.h"

namespace quorvin::cli {

namespace {

// Each project becomes "label (id N)", joined with "; ", for listing the candidates in an
// ambiguity message.
std::string labels_of(const std::vector<const ProjectRow*>& projects) {
    std::string text;
    for (const ProjectRow* project : projects) {
        if (!text.empty()) text += "; ";
        text += fmt::format("{} (id {})", project_label(*project), project->id);
    }
    return text;
}

}  // namespace

// The tries come in order: all-digit text as an id, then an exact label, then an exact name, then
// a name compared without case. The first try that gives a single project wins.
ProjectRow resolve_project(TimeTrackerDB& db, std::string_view given, bool active_only) {
    const std::vector<ProjectRow> projects = db.list_projects(!active_only);
    const std::string wanted = trim(given);
    // Ids are compared as printed, so "007" does not find id 7 and falls through to the labels and
    // names.
    if (!wanted.empty() &&
        std::all_of(wanted.begin(), wanted.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        for (const ProjectRow& project : projects) {
            if (std::to_string(project.id) == wanted) return project;
        }
    }
    // A label names the later of two projects that share it, as in the window's pick lists.
    for (auto it = projects.rbegin(); it != projects.rend(); ++it) {
        // Walking backwards makes the later of two projects with the same label win.
        if (project_label(*it) == wanted) return *it;
    }
    // The exact pass runs first. A unique exact name wins even when the case-free pass would find
    // several, and several exact matches throw without trying the case-free pass.
    for (const bool exact : {true, false}) {
        std::vector<const ProjectRow*> found;
        for (const ProjectRow& project : projects) {
            if (exact ? project.name == wanted : equal_nocase(project.name, wanted))
                found.push_back(&project);
        }
        if (found.size() == 1) return *found.front();
        if (found.size() > 1) {
            throw ValidationError(fmt::format("\"{}\" names {} projects: {}. Give the label or the id.",
                                              wanted, found.size(), labels_of(found)));
        }
    }
    throw ValidationError(fmt::format("No {}project matches \"{}\". Run '{} projects{}' to list them.",
                                      active_only ? "active " : "", wanted, PROGRAM,
                                      active_only ? "" : " --all"));
}

// Only the trimmed words "today" and "yesterday" are special; any other text is handed to
// parse_date as given. A failure to read the local date gives the same message as a badly typed
// date.
std::string date_argument(std::string_view text) {
    const std::string word = trim(text);
    if (word != "today" && word != "yesterday") return parse_date(text);
    const std::optional<std::string> today = local_date_of(std::chrono::system_clock::now());
    if (!today) throw ValidationError("Enter a valid date in YYYY-MM-DD format.");
    if (word == "today") return *today;
    // The calendar day before today, whatever the length of the last day in hours.
    const std::chrono::year_month_day date{
        std::chrono::year(std::stoi(today->substr(0, 4))),
        std::chrono::month(static_cast<unsigned>(std::stoi(today->substr(5, 2)))),
        std::chrono::day(static_cast<unsigned>(std::stoi(today->substr(8, 2))))};
    // Stepping through sys_days crosses month and year bounds: the first of a month gives the last
    // day of the month before, and the first of January the last of December of the year before.
    const std::chrono::year_month_day before{std::chrono::sys_days(date) - std::chrono::days(1)};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(before.year()),
                       static_cast<unsigned>(before.month()), static_cast<unsigned>(before.day()));
}

// Only the last --from, --to, --project and --category count. The project is resolved with
// active_only false, and giving both billable flags raises an ArgumentError, which run reports
// with status 2.
EntryFilter entry_filter(TimeTrackerDB& db, const ParsedArguments& args) {
    EntryFilter filter;
    if (const auto from = args.value("--from")) filter.date_from = date_argument(*from);
    if (const auto to = args.value("--to")) filter.date_to = date_argument(*to);
    if (const auto project = args.value("--project"))
        filter.project_id = resolve_project(db, *project, false).id;
    if (const auto category = args.value("--category")) filter.category = *category;
    if (args.flag("--billable") && args.flag("--non-billable")) {
        throw ArgumentError("--billable and --non-billable exclude each other");
    }
    if (args.flag("--billable")) filter.billable = true;
    if (args.flag("--non-billable")) filter.billable = false;
    return filter;
}

std::optional<std::string> output_file(const ParsedArguments& args) {
    const std::optional<std::string> path = args.value("--output");
    // An empty path or "-" means standard output.
    if (!path || path->empty() || *path == "-") return std::nullopt;
    return path;
}

void refuse_data_file(Context& context, const std::filesystem::path& path) {
    // The std::invalid_argument thrown here is reported by run as a failure with status 1, not as
    // a usage error.
    if (context.db().names_data_file(path)) {
        throw std::invalid_argument(
            fmt::format("{} is the open data file or one of its companion files. Choose another name.",
                        utf8_from_path(path)));
    }
}

}  // namespace quorvin::cli
