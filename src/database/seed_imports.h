// The store's side of importing other trackers' data: seed keys, the seed_imports log, and the one
// transaction that adds an imported file's entries and projects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/time_tracker_db.h"

namespace quorvin {

// A project that imported entries belong to: the existing project of that name (and reference), or a new
// one made with the default rate and, when no currency is given, the default currency.
struct SeedProject {
    std::string name;
    std::string reference;  // the client, where the source has one
    std::string currency;   // empty: the default_currency setting
};

// One imported entry. Its seed key names its source and its identity there, so that the same piece of
// work never arrives twice.
struct SeedEntry {
    std::size_t project = 0;  // index into SeedImport::projects
    std::string entry_date;
    std::int64_t duration_seconds = 0;
    std::string category;
    std::string notes;
    bool billable = true;
    std::optional<std::string> started_at;
    std::optional<std::string> ended_at;
    std::string seed_key;
};

// Everything one imported file adds, written in one transaction.
struct SeedImport {
    std::string manifest_hash;  // identifies the file in seed_imports
    std::vector<SeedProject> projects;
    std::vector<SeedEntry> entries;
    std::int64_t unreadable_count = 0;  // records of the file that are no entries; counted as skipped
};

struct SeedImportResult {
    std::int64_t inserted_count = 0;
    std::int64_t duplicate_count = 0;  // entries whose seed key was already there
    std::int64_t skipped_count = 0;    // duplicates and unreadable records
    std::vector<std::int64_t> created_project_ids;
    std::optional<std::filesystem::path> backup;  // the pre-import backup, kept when anything was added
};

// One row of seed_imports.
struct SeedImportLog {
    std::string manifest_hash;
    std::string imported_at;
    std::int64_t inserted_count = 0;
    std::int64_t skipped_count = 0;
};

// An import was cancelled through its progress callback; nothing was written.
class ImportCancelled : public std::runtime_error {
public:
    ImportCancelled() : std::runtime_error("The import was cancelled.") {}
};

// Whether each key is already an entry's seed key.
std::vector<bool> existing_seed_keys(TimeTrackerDB& db, std::span<const std::string> keys);
// The log row of an imported file, or nothing when that file was never imported.
std::optional<SeedImportLog> seed_import_log(TimeTrackerDB& db, std::string_view manifest_hash);

// Adds the entries whose seed keys are new, in one transaction that holds the write lock from its start:
// finds or makes their projects (a project is made only for an entry that is added), and logs the file in
// seed_imports when anything was added. With `backup_folder`, a pre-import backup "pre-import-{stamp}.db"
// is taken there first; it is removed again when nothing was added. `progress(done, total)` is called as
// entries are written; when it returns false the import stops with ImportCancelled and leaves the data
// file as it was, as any failure does. Every value is checked by the rules of add_project and add_entry
// before anything is written.
using ImportProgress = std::function<bool(std::size_t done, std::size_t total)>;
SeedImportResult import_seed(TimeTrackerDB& db, const SeedImport& batch,
                             const std::optional<std::filesystem::path>& backup_folder = std::nullopt,
                             const ImportProgress& progress = {});

// The id of the project that imported work for `name` (and `reference`, when not empty) belongs to,
// among `projects` in list_projects order: names and references compared as SQLite's NOCASE does, after
// trimming; active projects first, then the earlier in the list; without a reference a project with an
// empty reference first. Nothing when none matches.
std::optional<std::int64_t> match_project(std::span<const ProjectRow> projects, std::string_view name,
                                          std::string_view reference);

}  // namespace quorvin
