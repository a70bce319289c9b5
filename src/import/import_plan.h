// What an import will do, before it does it: the entries a read file becomes under a mapping, their
// projects (existing or new), the duplicates, and the rows that cannot be imported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/seed_imports.h"
#include "database/time_tracker_db.h"
#include "import/import_file.h"

namespace quorvin {

// Where projects and categories come from; the preview lets the user change it.
struct ImportMapping {
    int project_field = 0;    // index into ImportFile::fields
    int category_field = -1;  // index into ImportFile::fields, or -1: every entry "General"
    // The project of records whose project field is empty; empty: such records are not imported.
    std::string fallback_project;

    static ImportMapping defaults_for(const ImportFile& file);
};

struct PlannedProject {
    std::string name;
    std::string reference;
    std::optional<std::int64_t> existing_id;  // nothing: it will be made
    std::string currency;                     // for a new project
    std::size_t new_entries = 0;              // entries that will be added to it
};

struct PlannedEntry {
    std::string position;
    SeedEntry entry;         // its project an index into ImportPlan::projects
    bool duplicate = false;  // its seed key is already in the data file
};

struct ImportPlan {
    ImportSource source = ImportSource::csv;
    std::string manifest_hash;
    std::vector<PlannedProject> projects;
    std::vector<PlannedEntry> entries;
    std::vector<ImportProblem> problems;  // the file's, then those of the mapping
    std::vector<std::string> notices;
    std::optional<SeedImportLog> previous_import;  // when this very file was imported before
    std::size_t new_count = 0;
    std::size_t duplicate_count = 0;
    std::string default_rate;  // what new projects get
    std::string default_currency;

    std::size_t new_project_count() const;
    // The batch import_seed takes: every planned entry (the store skips the duplicates again, under its
    // lock) and the projects.
    SeedImport batch() const;
};

// Maps the file's records to entries and projects, reading the data file's projects, settings and seed
// keys; changes nothing. The entry rules are the store's: a category of white space only is "General",
// notes are trimmed, the billable flag is the source's or, where it has none, on.
ImportPlan plan_import(const ImportFile& file, const ImportMapping& mapping, TimeTrackerDB& db);

// The seed key of a record: "{source}:{identity}".
std::string seed_key_of(ImportSource source, const ImportRecord& record);

}  // namespace quorvin
