// The sentences in which the window's preview and the command line describe an import.
#include "import/import_texts.h"

#include <fmt/format.h>

#include "database/validation.h"
#include "quick_actions/timer_actions.h"

namespace quorvin {

// Builds the English sentences that describe a plan and an import result, and the rows of the
// preview table. These read counts and names straight from ImportPlan and SeedImportResult.
// counted supplies the number-and-noun pairs and chooses the singular only for exactly one: 1
// gives "1 entry", 0 gives "0 entries".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

std::string plan_counts_text(const ImportPlan& plan) {
    std::string text = counted(plan.new_count, "new entry", "new entries");
    // The duplicate count takes no noun, so it reads the same for any number: "1 already
    // imported", "3 already imported".
    text += fmt::format(", {} already imported", plan.duplicate_count);
    text += fmt::format(", {}.", counted(plan.problems.size(), "record that cannot be imported",
                                         "records that cannot be imported"));
    return text;
}

std::string new_projects_text(const ImportPlan& plan) {
    std::string names;
    for (const PlannedProject& project : plan.projects) {
        // Existing projects are left out, and so are new ones whose entries are all duplicates, as
        // in new_project_count.
        if (project.existing_id || project.new_entries == 0) continue;
        if (!names.empty()) names += "; ";
        names += project.name;
        if (!project.reference.empty()) names += fmt::format(" [{}]", project.reference);
        // A currency is named only where it differs from the trimmed default: a new project in EUR
        // under a USD default reads "Café in EUR".
        if (!project.currency.empty() && project.currency != trim(plan.default_currency)) {
            names += fmt::format(" in {}", project.currency);
        }
    }
    if (names.empty()) return "No new projects.";
    return fmt::format("New projects, made with the default rate {} {}: {}", trim(plan.default_rate),
                       trim(plan.default_currency), names);
}

std::string previous_import_text(const ImportPlan& plan) {
    if (!plan.previous_import) return {};
    return fmt::format(
        "This file was imported before, on {} ({} added).", plan.previous_import->imported_at,
        counted(static_cast<std::size_t>(plan.previous_import->inserted_count), "entry", "entries"));
}

std::string result_text(const SeedImportResult& result) {
    // Zero inserted takes this sentence even when records were skipped.
    if (result.inserted_count == 0) {
        return "Nothing was imported: every entry of this file is already in the data file.";
    }
    std::string text = fmt::format(
        "Imported {}", counted(static_cast<std::size_t>(result.inserted_count), "entry", "entries"));
    if (!result.created_project_ids.empty()) {
        text +=
            fmt::format(" and {}", counted(result.created_project_ids.size(), "new project", "new projects"));
    }
    text += fmt::format("; {} skipped.",
                        counted(static_cast<std::size_t>(result.skipped_count), "record", "records"));
    return text;
}

std::vector<PreviewRow> preview_rows(const ImportPlan& plan, std::size_t limit) {
    std::vector<PreviewRow> rows;
    for (const PlannedEntry& planned : plan.entries) {
        if (planned.duplicate) continue;
        // The limit is checked after duplicates are skipped, so it counts new entries only; a
        // limit of 0 gives no rows.
        if (rows.size() == limit) break;
        const SeedEntry& entry = planned.entry;
        rows.push_back({planned.position,
                        {entry.entry_date, plan.projects[entry.project].name,
                         category_or_general(entry.category), format_elapsed(entry.duration_seconds),
                         entry.billable ? "Yes" : "No", trimmed_notes(entry.notes)}});
    }
    return rows;
}

}  // namespace quorvin
