// The store's side of importing other trackers' data: seed keys, the seed_imports log, and the one
// transaction that adds an imported file's entries and projects.

#include <fmt/format.h>

#include "database/seed_imports.h"

#include "database/time_stamps.h"
#include "database/validation.h"

namespace quorvin {

namespace {

namespace fs = std::filesystem;

// Prepared once and then reset and rebound for each key, both in existing_seed_keys and in
// import_seed.
constexpr std::string_view SEED_KEY_EXISTS = "SELECT EXISTS (SELECT 1 FROM time_entries WHERE seed_key = ?)";

constexpr std::string_view SEED_IMPORT_LOG =
    "SELECT manifest_hash, imported_at, inserted_count, skipped_count FROM seed_imports WHERE manifest_hash "
    "= ?";

// Imported projects are always active with empty notes. Rate and currency are bound by the caller.
constexpr std::string_view INSERT_PROJECT =
    "INSERT INTO projects (name, reference, rate_cents, currency, active, notes, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, 1, '', ?, ?)";

// reconstructed is always 0 for imported entries.
constexpr std::string_view INSERT_SEED_ENTRY =
    "INSERT INTO time_entries (project_id, entry_date, duration_seconds, category, notes, billable, "
    "started_at, ended_at, reconstructed, seed_key, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)";

// Importing the same manifest again replaces its earlier row's time and counts instead of adding a
// second row.
constexpr std::string_view LOG_SEED_IMPORT =
    "INSERT INTO seed_imports (manifest_hash, imported_at, inserted_count, skipped_count) VALUES (?, ?, ?, "
    "?) "
    "ON CONFLICT (manifest_hash) DO UPDATE SET imported_at = excluded.imported_at, "
    "inserted_count = excluded.inserted_count, skipped_count = excluded.skipped_count";

// How often the progress callback hears of the entries written.
constexpr std::size_t PROGRESS_EVERY = 500;

// An entry's values checked and converted by the rules of add_entry.
struct CheckedEntry {
    std::string entry_date;
    std::string category;
    std::string notes;
};

// The braced initializer runs in order: date, then category, then notes. Duration and seed key are
// checked after them, so a bad date decides the message over a bad duration. A project index must
// be below the count; with 3 projects, only 0, 1 and 2 pass.
CheckedEntry check_entry(const SeedEntry& entry, std::size_t project_count) {
    if (entry.project >= project_count) throw ValidationError("Select a valid project.");
    CheckedEntry checked{parse_date(entry.entry_date), category_or_general(entry.category),
                         trimmed_notes(entry.notes)};
    if (entry.duration_seconds <= 0) throw ValidationError(std::string(HOURS_NOT_POSITIVE_MESSAGE));
    if (entry.seed_key.empty()) throw ValidationError("An imported entry needs a seed key.");
    return checked;
}

// Removes the pre-import backup of an import that added nothing; a failure to remove it is no failure of
// the import, which is over.
void discard_backup(const std::optional<fs::path>& backup) {
    // With no backup, there is nothing to remove.
    if (!backup) return;
    std::error_code ignored;
    fs::remove(*backup, ignored);
}

}  // namespace

// Names and references are compared trimmed and case-blind. An active project scores 2. When no
// reference is wanted, a project without one scores 4 more; when a reference is wanted, only an
// equal one qualifies. So an inactive unreferenced project (4) beats an active referenced one (2).
// Ties keep the earlier project in list order, because only a strictly higher rank replaces it.
std::optional<std::int64_t> match_project(std::span<const ProjectRow> projects, std::string_view name,
                                          std::string_view reference) {
    const std::string wanted_name = trim(name);
    const std::string wanted_reference = trim(reference);
    std::optional<std::int64_t> best;
    int best_rank = 0;
    for (const ProjectRow& project : projects) {
        if (!equal_nocase(trim(project.name), wanted_name)) continue;
        const std::string own_reference = trim(project.reference);
        int rank = project.active != 0 ? 2 : 0;
        if (!wanted_reference.empty()) {
            if (!equal_nocase(own_reference, wanted_reference)) continue;
        } else if (own_reference.empty()) {
            rank += 4;
        }
        if (!best || rank > best_rank) {
            best = project.id;
            best_rank = rank;
        }
    }
    return best;
}

// Gives one flag per key, in the same order. A repeated key gets the same answer each time.
std::vector<bool> existing_seed_keys(TimeTrackerDB& db, std::span<const std::string> keys) {
    return db.read([&](sqlite::Connection& conn) {
        auto statement = conn.prepare(SEED_KEY_EXISTS);
        std::vector<bool> found;
        found.reserve(keys.size());
        for (const std::string& key : keys) {
            statement.reset();
            statement.bind(1, key);
            found.push_back(statement.step() && statement.column_int64(0) != 0);
        }
        return found;
    });
}

// Returns nullopt when this manifest has never been logged.
std::optional<SeedImportLog> seed_import_log(TimeTrackerDB& db, std::string_view manifest_hash) {
    return db.read([&](sqlite::Connection& conn) -> std::optional<SeedImportLog> {
        auto statement = conn.prepare(SEED_IMPORT_LOG);
        statement.bind(1, manifest_hash);
        if (!statement.step()) return std::nullopt;
        return SeedImportLog{statement.column_text(0), statement.column_text(1), statement.column_int64(2),
                             statement.column_int64(3)};
    });
}

SeedImportResult import_seed(TimeTrackerDB& db, const SeedImport& batch,
                             const std::optional<fs::path>& backup_folder, const ImportProgress& progress) {
    // Everything is checked before anything is written, in the order add_project and add_entry check.
    std::vector<ProjectTexts> project_texts;
    project_texts.reserve(batch.projects.size());
    for (const SeedProject& project : batch.projects)
        project_texts.push_back(checked_project_texts(project.name, project.reference));
    std::vector<CheckedEntry> entries;
    entries.reserve(batch.entries.size());
    for (const SeedEntry& entry : batch.entries)
        entries.push_back(check_entry(entry, batch.projects.size()));
    // The rate setting is converted once and is shared by every project the import creates.
    const std::int64_t rate_cents = money_to_cents(db.get_setting("default_rate", "75.00"));
    std::vector<std::string> currencies;
    const std::string default_currency = db.get_setting("default_currency", "USD");
    for (const SeedProject& project : batch.projects)
        currencies.push_back(
            normalize_currency(project.currency.empty() ? default_currency : project.currency));

    SeedImportResult result;
    // The backup is taken before the transaction opens. Every path below that leaves without
    // inserting removes it again.
    if (backup_folder) {
        result.backup = db.create_backup(*backup_folder /
                                         stamped_backup_name("pre-import", std::chrono::system_clock::now()));
    }
    // One time stamp serves every row created and the log row.
    const std::string now = TimeTrackerDB::_now();
    try {
        db.transaction([&](Transaction& tx) {
            // The write lock from the start: the projects matched, the seed keys found missing and the
            // rows added belong to one state of the data file.
            tx.begin_immediate();
            const std::vector<ProjectRow> existing = db.list_projects(true);
            std::vector<std::optional<std::int64_t>> project_ids(batch.projects.size());
            auto key_exists = tx.prepare(SEED_KEY_EXISTS);
            auto insert_entry = tx.prepare(INSERT_SEED_ENTRY);
            // Projects are matched or created lazily and remembered by batch index. A batch
            // project used only by duplicate entries is never looked up or created.
            const auto project_id = [&](std::size_t index) {
                std::optional<std::int64_t>& id = project_ids[index];
                if (id) return *id;
                const ProjectTexts& texts = project_texts[index];
                id = match_project(existing, texts.name, texts.reference);
                if (!id) {
                    tx.execute(INSERT_PROJECT, texts.name, texts.reference, rate_cents, currencies[index],
                               now, now);
                    id = tx.connection().last_insert_rowid();
                    result.created_project_ids.push_back(*id);
                }
                return *id;
            };
            for (std::size_t i = 0; i < batch.entries.size(); ++i) {
                // Progress is reported at entries 0, 500, 1000 and so on. A false answer from the
                // callback cancels the import by throwing.
                if (progress && i % PROGRESS_EVERY == 0 && !progress(i, batch.entries.size()))
                    throw ImportCancelled();
                const SeedEntry& entry = batch.entries[i];
                key_exists.reset();
                key_exists.bind(1, entry.seed_key);
                // Keys inserted earlier in this same transaction are found too, so a key repeated
                // within the file counts as a duplicate after its first copy.
                if (key_exists.step() && key_exists.column_int64(0) != 0) {
                    ++result.duplicate_count;
                    continue;
                }
                const CheckedEntry& checked = entries[i];
                insert_entry.reset();
                insert_entry.bind_all(project_id(entry.project), checked.entry_date, entry.duration_seconds,
                                      checked.category, checked.notes, std::int64_t{entry.billable ? 1 : 0},
                                      entry.started_at, entry.ended_at, entry.seed_key, now, now);
                tx.execute(insert_entry);
                ++result.inserted_count;
            }
            // A last report with done equal to total; the callback can still cancel here.
            if (progress && !progress(batch.entries.size(), batch.entries.size())) throw ImportCancelled();
            // Lines that could not be read count as skipped alongside duplicates.
            result.skipped_count = result.duplicate_count + batch.unreadable_count;
            // A file that adds nothing leaves the data file exactly as it was, its log included.
            if (result.inserted_count > 0) {
                tx.execute(LOG_SEED_IMPORT, batch.manifest_hash, now, result.inserted_count,
                           result.skipped_count);
            }
        });
    } catch (...) {
        discard_backup(result.backup);
        throw;
    }
    // An import that added nothing keeps no backup and reports none.
    if (result.inserted_count == 0) {
        discard_backup(result.backup);
        result.backup.reset();
    }
    return result;
}

}  // namespace quorvin
