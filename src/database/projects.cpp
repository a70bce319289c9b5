// The store's operations on projects: listing, reading, adding, changing and deleting.
#include "database/time_tracker_db.h"

namespace quorvin {

namespace {

// The rate in currency units is computed by the database so that it is exactly the double that
// SQLite itself would report for rate_cents / 100.0.
constexpr std::string_view LIST_ALL_PROJECTS =
    "SELECT id, name, reference, rate_cents, currency, active, notes, created_at, updated_at, "
    "rate_cents / 100.0 AS billing_rate FROM projects "
    "ORDER BY active DESC, name COLLATE NOCASE, id";

constexpr std::string_view LIST_ACTIVE_PROJECTS =
    "SELECT id, name, reference, rate_cents, currency, active, notes, created_at, updated_at, "
    "rate_cents / 100.0 AS billing_rate FROM projects WHERE active = 1 "
    "ORDER BY name COLLATE NOCASE, id";

constexpr std::string_view GET_PROJECT =
    "SELECT id, name, reference, rate_cents, currency, active, notes, created_at, updated_at, "
    "rate_cents / 100.0 AS billing_rate FROM projects WHERE id = ?";

constexpr std::string_view INSERT_PROJECT =
    "INSERT INTO projects (name, reference, rate_cents, currency, active, notes, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

constexpr std::string_view UPDATE_PROJECT =
    "UPDATE projects SET name = ?, reference = ?, rate_cents = ?, currency = ?, active = ?, notes = ?, "
    "updated_at = ? WHERE id = ?";

constexpr std::string_view PROJECT_HAS_ENTRIES =
    "SELECT EXISTS (SELECT 1 FROM time_entries WHERE project_id = ?)";
constexpr std::string_view PROJECT_HAS_TIMER =
    "SELECT EXISTS (SELECT 1 FROM active_timer WHERE project_id = ?)";
constexpr std::string_view DELETE_PROJECT = "DELETE FROM projects WHERE id = ?";

// The field whose text the store refuses names it.
constexpr std::string_view NOTES_FIELD = "Project notes";

constexpr std::string_view HAS_TIME_RECORDS =
    "This project has time records. Archive it instead of deleting it.";
constexpr std::string_view PROJECT_GONE = "The selected project no longer exists.";
constexpr std::string_view PROJECT_CHANGED =
    "The selected project was changed elsewhere. Reload it and try again.";

// Whether an entry or the running timer refers to the project.
bool project_referenced(TimeTrackerDB& db, std::int64_t project_id) {
    return db.read([&](sqlite::Connection& conn) {
        auto entries = conn.prepare(PROJECT_HAS_ENTRIES);
        entries.bind_all(project_id);
        const bool has_entries = entries.step() && entries.column_int64(0) != 0;
        auto timer = conn.prepare(PROJECT_HAS_TIMER);
        timer.bind_all(project_id);
        const bool has_timer = timer.step() && timer.column_int64(0) != 0;
        return has_entries || has_timer;
    });
}

ProjectRow read_project(const sqlite::Statement& statement) {
    ProjectRow row;
    row.id = statement.column_int64(0);
    row.name = statement.column_text(1);
    row.reference = statement.column_text(2);
    row.rate_cents = statement.column_int64(3);
    row.currency = statement.column_text(4);
    row.active = statement.column_int64(5);
    row.notes = statement.column_text(6);
    row.created_at = statement.column_text(7);
    row.updated_at = statement.column_text(8);
    row.billing_rate = statement.column_double(9);
    return row;
}

}  // namespace

std::vector<ProjectRow> TimeTrackerDB::list_projects(bool include_archived) {
    return read([&](sqlite::Connection& conn) {
        auto statement = conn.prepare(include_archived ? LIST_ALL_PROJECTS : LIST_ACTIVE_PROJECTS);
        std::vector<ProjectRow> rows;
        while (statement.step())
            rows.push_back(read_project(statement));
        return rows;
    });
}

std::optional<ProjectRow> TimeTrackerDB::get_project(std::int64_t project_id) {
    return read([&](sqlite::Connection& conn) -> std::optional<ProjectRow> {
        auto statement = conn.prepare(GET_PROJECT);
        statement.bind_all(project_id);
        if (!statement.step()) return std::nullopt;
        return read_project(statement);
    });
}

std::int64_t TimeTrackerDB::add_project(const NewProject& project) {
    // The checks run in this order so the first bad field decides the message.
    const ProjectTexts texts = checked_project_texts(project.name, project.reference);
    const std::string now = _now();
    return transaction([&](Transaction& tx) {
        const std::int64_t rate_cents = money_to_cents(project.billing_rate);
        const std::string currency = normalize_currency(project.currency);
        const std::int64_t active = project.active ? 1 : 0;
        const std::string notes = storable_text(trim(project.notes), NOTES_FIELD);
        tx.execute(INSERT_PROJECT, texts.name, texts.reference, rate_cents, currency, active, notes, now,
                   now);
        return tx.connection().last_insert_rowid();
    });
}

void TimeTrackerDB::update_project(std::int64_t project_id, const ProjectChanges& values) {
    const std::optional<ProjectRow> current = get_project(project_id);
    if (!current) throw ValidationError(std::string(PROJECT_GONE));
    // Written only while it is still the row just read, which another process may replace meanwhile.
    update_project(version_of(*current), values);
}

void TimeTrackerDB::update_project(const RowVersion& shown, const ProjectChanges& values) {
    transaction([&](Transaction& tx) {
        // The write lock first: nothing can change the row between the check and the write.
        tx.begin_immediate();
        const std::optional<ProjectRow> current = get_project(shown.id);
        _check_shown(current ? std::optional(version_of(*current)) : std::nullopt, shown, PROJECT_GONE,
                     PROJECT_CHANGED);
        // Every field is checked and written again, also those not given: an archive or reactivation
        // thereby cleans up a currency stored in lower case, and refuses one that is not valid.
        const ProjectTexts texts = checked_project_texts(values.name.value_or(current->name),
                                                         values.reference.value_or(current->reference));
        // The stored rate comes back through its double, whose shortest text gives the same cents.
        const std::int64_t rate_cents =
            money_to_cents(values.billing_rate ? *values.billing_rate : NumberValue(current->billing_rate));
        const std::string currency = normalize_currency(values.currency.value_or(current->currency));
        const std::int64_t active = values.active ? (*values.active ? 1 : 0) : (current->active != 0 ? 1 : 0);
        const std::string notes = storable_text(trim(values.notes.value_or(current->notes)), NOTES_FIELD);
        tx.execute(UPDATE_PROJECT, texts.name, texts.reference, rate_cents, currency, active, notes, _now(),
                   shown.id);
    });
}

void TimeTrackerDB::delete_project(std::int64_t project_id) {
    if (project_referenced(*this, project_id)) throw ValidationError(std::string(HAS_TIME_RECORDS));
    // Time recorded by another process in between makes the reference refuse the deletion.
    transaction([&](Transaction& tx) { tx.execute(DELETE_PROJECT, project_id); });
}

void TimeTrackerDB::delete_project(const RowVersion& shown) {
    transaction([&](Transaction& tx) {
        tx.begin_immediate();
        const std::optional<ProjectRow> current = get_project(shown.id);
        if (!current) return;  // deleted already, as a missing id always is
        _check_shown(version_of(*current), shown, PROJECT_GONE, PROJECT_CHANGED);
        if (project_referenced(*this, shown.id)) throw ValidationError(std::string(HAS_TIME_RECORDS));
        tx.execute(DELETE_PROJECT, shown.id);
    });
}

}  // namespace quorvin
