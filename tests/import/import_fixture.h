// A store to import into, the whole import in one call, and the imported entries as the sqlite3 shell
// reads them.
#pragma once

#include <filesystem>
#include <string>

#include "database/store_fixture.h"
#include "import/import_plan.h"
#include "import/readers.h"
#include "problems_text.h"
#include "support/time_zone.h"

namespace quorvin::testing {

inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(IMPORT_FIXTURES) / name;
}

class ImportTest : public StoreTest {
protected:
    // Reads, plans with the file's default mapping (or the given one) and imports; gives the plan.
    ImportPlan import(const std::filesystem::path& path, const std::optional<ImportMapping>& mapping = {},
                      const std::optional<std::filesystem::path>& backups = {}) {
        const ImportFile file = read_import_file(path);
        ImportPlan plan = plan_import(file, mapping.value_or(ImportMapping::defaults_for(file)), *db);
        last_result = import_seed(*db, plan.batch(), backups);
        return plan;
    }

    // One line per entry: date|seconds|project|reference|category|notes|billable|started_at|ended_at, in
    // the order of the entries' dates and start times.
    std::string entries() const {
        return shell(
            "SELECT e.entry_date, e.duration_seconds, p.name, p.reference, e.category, e.notes, e.billable, "
            "ifnull(e.started_at, '-'), ifnull(e.ended_at, '-') FROM time_entries AS e JOIN projects AS p "
            "ON p.id = e.project_id ORDER BY e.entry_date, e.started_at, e.duration_seconds");
    }

    SeedImportResult last_result;
};

}  // namespace quorvin::testing
