// Hamster's SQLite database: facts with their activities ("activity@category") and tags.
#include <map>

#include <fmt/format.h>

#include "database/sqlite.h"
#include "database/time_tracker_db.h"
#include "import/local_time.h"
#include "import/readers.h"

namespace quorvin {

namespace {

// Must count exactly 3, one for each table the facts query joins.
constexpr std::string_view HAMSTER_TABLES =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('facts', 'activities', "
    "'categories')";

// Left joins keep facts whose activity or category row is missing, so the loop can report them;
// the ordering fixes the sequence numbers given to records and problems.
constexpr std::string_view HAMSTER_FACTS =
    "SELECT f.id, f.start_time, f.end_time, f.description, a.name, c.name "
    "FROM facts AS f LEFT JOIN activities AS a ON a.id = f.activity_id "
    "LEFT JOIN categories AS c ON c.id = a.category_id ORDER BY f.start_time, f.id";

// Sorting by name within a fact makes the first tag collected for it the lowest name in SQLite's
// ordering.
constexpr std::string_view HAMSTER_TAGS =
    "SELECT ft.fact_id, t.name FROM fact_tags AS ft JOIN tags AS t ON t.id = ft.tag_id ORDER BY ft.fact_id, "
    "t.name";

// The tag tables are optional; without both, facts are read with no tags.
constexpr std::string_view HAS_TAG_TABLES =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('fact_tags', 'tags')";

// Hamster keeps local wall-clock times without a zone: "2024-05-06 08:00:00", sometimes with a fraction.
std::optional<CivilTime> hamster_time(std::string_view text) {
    // Accepts YYYY-MM-DD, a space or T, then hh:mm, optionally :ss and then a fraction after a
    // dot; lengths 17 and 18 are rejected.
    if (text.size() < 16 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':') {
        return std::nullopt;
    }
    CivilTime time{digits_at(text, 0, 4),  digits_at(text, 5, 2),  digits_at(text, 8, 2),
                   digits_at(text, 11, 2), digits_at(text, 14, 2), 0};
    // For 'YYYY-MM-DD hh:mm:ss.fff' the seconds come from offsets 17 and 18, and everything from
    // the dot at offset 19 on is ignored.
    if (text.size() >= 19) {
        if (text[16] != ':') return std::nullopt;
        time.second = digits_at(text, 17, 2);
        if (text.size() > 19 && text[19] != '.') return std::nullopt;
    } else if (text.size() != 16) {
        return std::nullopt;
    }
    // The shape checks above test only separators; ranges are left to CivilTime::valid.
    if (!time.valid()) return std::nullopt;
    return time;
}

}  // namespace

ImportFile read_hamster(const std::filesystem::path& path) {
    ImportFile file;
    file.source = ImportSource::hamster;
    // Each record's values follow this order; project defaults to Category and category to
    // Activity.
    file.fields = {"Category", "Activity", "First tag"};
    file.default_project_field = 0;
    file.default_category_field = 1;
    try {
        // Opened read-only, so reading does not change Hamster's database.
        sqlite::Connection conn(path, sqlite::Connection::Mode::read_only, BUSY_TIMEOUT_MS);
        {
            auto tables = conn.prepare(HAMSTER_TABLES);
            if (!tables.step() || tables.column_int64(0) != 3) {
                throw ImportFileError(
                    "The file is an SQLite database, but not Hamster's: it has no facts, "
                    "activities and categories.");
            }
        }
        std::map<std::int64_t, std::vector<std::string>> tags;
        {
            auto has_tags = conn.prepare(HAS_TAG_TABLES);
            if (has_tags.step() && has_tags.column_int64(0) == 2) {
                auto rows = conn.prepare(HAMSTER_TAGS);
                // Tags accumulate per fact id in the query's sorted order.
                while (rows.step())
                    tags[rows.column_int64(0)].push_back(rows.column_text(1));
            }
        }
        auto facts = conn.prepare(HAMSTER_FACTS);
        std::size_t order = 0;
        while (facts.step()) {
            // Counted before any check, so skipped facts take a number too and problems and
            // records share one sequence in query order.
            ++order;
            const std::int64_t id = facts.column_int64(0);
            const std::string position = fmt::format("fact {}", id);
            const auto problem = [&](std::string reason) {
                file.problems.push_back({position, std::move(reason), order});
            };
            const std::string start_text = facts.column_text(1);
            const std::optional<CivilTime> start = hamster_time(start_text);
            if (!start) {
                problem(fmt::format("The start time \"{}\" cannot be read.", start_text));
                continue;
            }
            // A null end marks a running fact; it is checked only after the start parses.
            if (facts.is_null(2)) {
                problem(fmt::format("The fact that began at {} is still running; stop it in Hamster first.",
                                    start_text));
                continue;
            }
            const std::string end_text = facts.column_text(2);
            const std::optional<CivilTime> end = hamster_time(end_text);
            if (!end) {
                problem(fmt::format("The end time \"{}\" cannot be read.", end_text));
                continue;
            }
            // Both local times go through instant_from_local; a missing result becomes a problem
            // rather than an exception.
            const std::optional<Instant> started = instant_from_local(*start);
            const std::optional<Instant> ended = instant_from_local(*end);
            if (!started || !ended) {
                problem("The fact's times lie outside the calendar.");
                continue;
            }
            const std::int64_t seconds =
                std::chrono::duration_cast<std::chrono::seconds>(*ended - *started).count();
            // Zero-length facts are rejected along with reversed ones.
            if (seconds <= 0) {
                problem("The fact ends before it begins or has no length.");
                continue;
            }
            // Column 4 is the activity name, null when the left join found no activity.
            if (facts.is_null(4)) {
                problem("The fact's activity is missing from the database.");
                continue;
            }
            ImportRecord& record = file.records.emplace_back();
            record.position = position;
            record.order = order;
            // Pairs the fact id with its raw start text, so the same id with a changed start gives
            // a new identity.
            record.identity = fmt::format("{}:{}", id, start_text);
            // operator[] adds an empty list for an untagged fact, which yields an empty first tag.
            const std::vector<std::string>& own_tags = tags[id];
            // Category is empty when the activity has no category row.
            record.values = {facts.is_null(5) ? std::string() : facts.column_text(5), facts.column_text(4),
                             own_tags.empty() ? std::string() : own_tags.front()};
            record.notes = facts.is_null(3) ? std::string() : facts.column_text(3);
            // The entry date is the local start date, zero-padded, so a fact running past midnight
            // counts on its start day.
            record.entry_date = fmt::format("{:04}-{:02}-{:02}", start->year, start->month, start->day);
            record.duration_seconds = seconds;
            record.started_at = started;
            record.ended_at = ended;
        }
    } catch (const sqlite::Error& error) {
        throw ImportFileError(fmt::format("The Hamster database cannot be read: {}", error.what()));
    }
    return file;
}

}  // namespace quorvin
