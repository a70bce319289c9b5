// What an import will do, before it does it.
#include "import/import_plan.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "database/errors.h"
#include "database/validation.h"

namespace quorvin {

namespace {

// Turns a read file and a column mapping into an ImportPlan without writing anything to the store.
// plan_import walks the records in file order, takes each one's project name from the mapped field
// or the fallback project, checks its texts against the store's validation rules, and groups
// records into planned projects keyed by lower-cased name and reference. Records that fail become
// problems, sorted by file position together with the file's own problems. One seed-key lookup
// then marks each entry new or duplicate and counts new entries per project, and batch()
// repackages the result for import_seed.
std::string_view field_value(const ImportRecord& record, int field) {
    if (field < 0 || static_cast<std::size_t>(field) >= record.values.size()) return {};
    return record.values[static_cast<std::size_t>(field)];
}

// The store's refusal of a text of this record (a NUL character, an over-long text once trimmed) or of its
// currency, by the store's own rules and in its words; nothing when the store will take them.
std::optional<std::string> refused_text(std::string_view name, std::string_view reference,
                                        std::string_view category, const ImportRecord& record) {
    // Each check throws ValidationError on refusal and its return value is discarded, so only
    // whether it throws matters. The currency is checked only when present and not blank, so a
    // blank currency is never refused.
    try {
        checked_project_texts(name, reference);
        category_or_general(category);
        trimmed_notes(record.notes);
        if (record.currency && !trim(*record.currency).empty()) normalize_currency(*record.currency);
    } catch (const ValidationError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

}  // namespace

ImportMapping ImportMapping::defaults_for(const ImportFile& file) {
    ImportMapping mapping;
    mapping.project_field = file.default_project_field;
    mapping.category_field = file.default_category_field;
    return mapping;
}

// A project whose entries all turn out to be duplicates has new_entries 0 and is not counted,
// although batch() still passes it on.
std::size_t ImportPlan::new_project_count() const {
    return static_cast<std::size_t>(
        std::count_if(projects.begin(), projects.end(),
                      [](const PlannedProject& p) { return !p.existing_id && p.new_entries > 0; }));
}

SeedImport ImportPlan::batch() const {
    SeedImport result;
    result.manifest_hash = manifest_hash;
    result.projects.reserve(projects.size());
    for (const PlannedProject& project : projects)
        result.projects.push_back({project.name, project.reference, project.currency});
    result.entries.reserve(entries.size());
    for (const PlannedEntry& planned : entries)
        result.entries.push_back(planned.entry);
    // Every problem counts as unreadable, the file's and the mapping's alike.
    result.unreadable_count = static_cast<std::int64_t>(problems.size());
    return result;
}

std::string seed_key_of(ImportSource source, const ImportRecord& record) {
    // For example, a record of identity "42" from a Timewarrior file gives "timewarrior:42"; the
    // same identity from another source gives a different key.
    return fmt::format("{}:{}", source_name(source), record.identity);
}

ImportPlan plan_import(const ImportFile& file, const ImportMapping& mapping, TimeTrackerDB& db) {
    ImportPlan plan;
    plan.source = file.source;
    plan.manifest_hash = file.manifest_hash;
    plan.problems = file.problems;
    plan.notices = file.notices;
    plan.default_rate = db.get_setting("default_rate", "75.00");
    plan.default_currency = db.get_setting("default_currency", "USD");
    plan.previous_import = seed_import_log(db, file.manifest_hash);
    const std::vector<ProjectRow> existing = db.list_projects(true);

    // Records naming the same project (ignoring case, as matching does) share one planned project.
    std::map<std::pair<std::string, std::string>, std::size_t> project_index;
    const std::string fallback = trim(mapping.fallback_project);
    // keys runs parallel to plan.entries: both grow in the same iteration and skipped records add
    // to neither, so keys[i] is the seed key of entries[i].
    std::vector<std::string> keys;
    keys.reserve(file.records.size());
    plan.entries.reserve(file.records.size());
    for (const ImportRecord& record : file.records) {
        std::string name = trim(field_value(record, mapping.project_field));
        std::string reference = trim(record.client);
        // A blank project field takes the fallback project without the record's client, so all
        // such records land in one project. With no fallback the record becomes a problem naming
        // the field, or "project field" when the mapping's index lies outside fields.
        if (name.empty()) {
            if (fallback.empty()) {
                plan.problems.push_back(
                    {record.position,
                     fmt::format(
                         "No project: the {} is empty. Name a project for records without one.",
                         mapping.project_field >= 0 &&
                                 static_cast<std::size_t>(mapping.project_field) < file.fields.size()
                             ? ascii_folded(file.fields[static_cast<std::size_t>(mapping.project_field)])
                             : std::string("project field")),
                     record.order});
                continue;
            }
            name = fallback;
            reference.clear();
        }
        const std::string currency = record.currency ? trim(*record.currency) : std::string();
        // Refused records are dropped before they can create a planned project, so records that
        // all fail never yield one.
        if (auto refused =
                refused_text(name, reference, field_value(record, mapping.category_field), record)) {
            plan.problems.push_back({record.position, std::move(*refused), record.order});
            continue;
        }
        // Keying on lower-cased name and reference makes "Acme" and "ACME" one project, named as
        // the first record spelled it. The mapped value is the index the project gets if this call
        // inserts it.
        const auto [found, inserted] =
            project_index.try_emplace({ascii_lower(name), ascii_lower(reference)}, plan.projects.size());
        // Only the first record of a project sets its currency; later records with another
        // currency join it unchanged.
        if (inserted) {
            PlannedProject& project = plan.projects.emplace_back();
            project.name = name;
            project.reference = reference;
            project.existing_id = match_project(existing, name, reference);
            project.currency = currency;
        }
        PlannedEntry& planned = plan.entries.emplace_back();
        planned.position = record.position;
        SeedEntry& entry = planned.entry;
        entry.project = found->second;
        entry.entry_date = record.entry_date;
        entry.duration_seconds = record.duration_seconds;
        // A category field of -1 or out of range gives an empty category here.
        entry.category = std::string(field_value(record, mapping.category_field));
        entry.notes = record.notes;
        entry.billable = record.billable.value_or(true);
        if (record.started_at) entry.started_at = format_utc_timestamp(*record.started_at);
        if (record.ended_at) entry.ended_at = format_utc_timestamp(*record.ended_at);
        entry.seed_key = seed_key_of(file.source, record);
        keys.push_back(entry.seed_key);
    }

    // A stable sort puts both kinds of problem in file order and keeps a file problem ahead of a
    // mapping problem of the same order.
    std::stable_sort(plan.problems.begin(), plan.problems.end(),
                     [](const ImportProblem& a, const ImportProblem& b) { return a.order < b.order; });

    // One lookup for all keys; present[i] answers keys[i], and so entries[i].
    const std::vector<bool> present = existing_seed_keys(db, keys);
    std::unordered_set<std::string_view> seen;  // a record repeated within the file arrives once
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        PlannedEntry& planned = plan.entries[i];
        // A key already stored, or one seen earlier in this file, marks a duplicate, so only the
        // first occurrence in the file counts as new. The views in seen point at seed keys held in
        // plan.entries, which no longer grows.
        planned.duplicate = present[i] || !seen.insert(planned.entry.seed_key).second;
        if (planned.duplicate) {
            ++plan.duplicate_count;
        } else {
            ++plan.new_count;
            ++plan.projects[planned.entry.project].new_entries;
        }
    }
    return plan;
}

}  // namespace quorvin
