// The sentences in which the window's preview and the command line describe an import.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "database/seed_imports.h"
#include "import/import_plan.h"

namespace quorvin {

// "5 new entries, 2 already imported, 1 record that cannot be imported."
std::string plan_counts_text(const ImportPlan& plan);
// "New projects, made with the default rate 75.00 USD: Beta Co, Café" or "No new projects."
std::string new_projects_text(const ImportPlan& plan);
// "This file was imported before, on 2024-05-06T10:00:00+00:00 (5 entries added)." or empty.
std::string previous_import_text(const ImportPlan& plan);
// "Imported 5 entries; 3 records skipped." or "Nothing was imported: ..." for the final report.
std::string result_text(const SeedImportResult& result);
// One row of the first new entries: the record's position, and its date, project, category ("General"
// for none), duration (HH:MM:SS), billable ("Yes" or "No") and notes as the store will keep them.
struct PreviewRow {
    std::string position;
    std::array<std::string, 6> cells;
};
// The first `limit` new entries of the plan, duplicates left out.
std::vector<PreviewRow> preview_rows(const ImportPlan& plan, std::size_t limit);
// "1 entry" / "5 entries" and the like.
std::string counted(std::size_t count, std::string_view one, std::string_view many);

}  // namespace quorvin
