// KTimeTracker's iCalendar file: tasks as VTODO (subtasks name their parent in RELATED-TO), recorded time
// as VEVENT naming its task in RELATED-TO.
#include <map>
#include <set>

#include <fmt/format.h>

#include "database/time_stamps.h"
#include "database/time_tracker_db.h"
#include "import/ical.h"
#include "import/local_time.h"
#include "import/readers.h"

namespace quorvin {

namespace {

// Reads a KTimeTracker iCalendar file into an ImportFile. read_ktimetracker parses the text and
// takes the first VCALENDAR. It first collects every VTODO with a UID into a map keyed by UID, so
// events can be matched to tasks wherever in the file they stand. It then turns each VEVENT into a
// record or a problem: event_time reads DTSTART and DTEND, the length comes from the two instants
// or from a recorded duration, and lineage follows RELATED-TO links up to the top-level task to
// fill the four fields. Records and problems both take the event's line as their order.
struct Task {
    std::string name;
    std::string parent;  // UID, empty for a top-level task
};

// DTSTART or DTEND: 20240506T120000 (local, as KTimeTracker writes it), 20240506T100000Z (UTC), with a
// TZID parameter (that zone), or a bare date (VALUE=DATE). Gives the instant and, for a bare date, only
// the date.
struct EventTime {
    // Empty for a bare date, which then leaves the entry without a start time.
    std::optional<Instant> instant;
    std::string date;  // YYYY-MM-DD
};

std::optional<EventTime> event_time(const ical::Property& property) {
    const std::string_view text = property.value;
    // A bare date such as 20240506 gives only the date string and no instant.
    if (text.size() == 8) {
        const CivilTime day{digits_at(text, 0, 4), digits_at(text, 4, 2), digits_at(text, 6, 2), 0, 0, 0};
        if (!day.valid()) return std::nullopt;
        return EventTime{std::nullopt, fmt::format("{:04}-{:02}-{:02}", day.year, day.month, day.day)};
    }
    // Exactly 16 characters ending in Z count as UTC; anything else must be 15 characters with T
    // at index 8, as in 20240506T120000.
    const bool utc = text.size() == 16 && text[15] == 'Z';
    if ((text.size() != 15 && !utc) || text[8] != 'T') return std::nullopt;
    const CivilTime time{digits_at(text, 0, 4), digits_at(text, 4, 2),  digits_at(text, 6, 2),
                         digits_at(text, 9, 2), digits_at(text, 11, 2), digits_at(text, 13, 2)};
    std::optional<Instant> instant;
    if (utc) {
        instant = instant_from_utc(time);
    } else if (const auto zone = property.params.find("TZID"); zone != property.params.end()) {
        instant = instant_from_zone(zone->second, time);
    } else {
        instant = instant_from_local(time);
    }
    if (!instant) return std::nullopt;
    // The entry date comes from local_date_of applied to the instant, not from the text's own
    // digits.
    const std::optional<std::string> date = local_date_of(*instant);
    if (!date) return std::nullopt;
    return EventTime{instant, *date};
}

// The tasks from the task's own up to its top-level one (a loop in the parents ends the walk).
std::vector<const Task*> lineage(const std::map<std::string, Task>& tasks, const std::string& uid) {
    std::vector<const Task*> chain;
    std::set<std::string> seen;
    std::string current = uid;
    // seen ends the walk on a loop in the parents, and an unknown UID ends it too. The chain
    // therefore holds only known tasks, with the event's own task first and the top-level one
    // last.
    while (!current.empty() && seen.insert(current).second) {
        const auto found = tasks.find(current);
        if (found == tasks.end()) break;
        chain.push_back(&found->second);
        current = found->second.parent;
    }
    return chain;
}

const ical::Component* calendar_of(const std::vector<ical::Component>& top) {
    for (const ical::Component& component : top) {
        // Only the first VCALENDAR is read; any later one is ignored.
        if (component.name == "VCALENDAR") return &component;
    }
    return nullptr;
}

}  // namespace

ImportFile read_ktimetracker(std::string_view text) {
    const std::vector<ical::Component> top = ical::parse(text);
    const ical::Component* calendar = calendar_of(top);
    if (calendar == nullptr)
        throw ImportFileError("The file is not a KTimeTracker calendar: it holds no VCALENDAR.");

    std::map<std::string, Task> tasks;
    for (const ical::Component& todo : calendar->children) {
        if (todo.name != "VTODO") continue;
        const ical::Property* uid = todo.find("UID");
        // A VTODO without a UID cannot be referred to and is skipped. A repeated UID updates the
        // same task, and its later SUMMARY or RELATED-TO overwrites the earlier one.
        if (uid == nullptr) continue;
        Task& task = tasks[uid->value];
        if (const ical::Property* summary = todo.find("SUMMARY"))
            task.name = ical::unescape_text(summary->value);
        if (const ical::Property* parent = todo.find("RELATED-TO")) task.parent = parent->value;
    }

    ImportFile file;
    file.source = ImportSource::ktimetracker;
    file.fields = {"Top-level task", "Task below the top level", "Task", "Parent task"};
    file.default_project_field = 0;
    // The project comes from the top-level task and the category from the task below it.
    file.default_category_field = 1;
    for (const ical::Component& event : calendar->children) {
        if (event.name != "VEVENT") continue;
        const std::string position = fmt::format("line {}", event.line);
        const auto problem = [&](std::string reason) {
            file.problems.push_back({position, std::move(reason), event.line});
        };
        const ical::Property* uid = event.find("UID");
        if (uid == nullptr || uid->value.empty()) {
            problem("The event has no UID, so importing it again could not recognise it.");
            continue;
        }
        const ical::Property* start_property = event.find("DTSTART");
        if (start_property == nullptr) {
            problem("The event has no start time.");
            continue;
        }
        const std::optional<EventTime> start = event_time(*start_property);
        if (!start) {
            problem(fmt::format("The start time \"{}\" cannot be read.", start_property->value));
            continue;
        }
        std::int64_t seconds = 0;
        std::optional<Instant> ended;
        if (const ical::Property* end_property = event.find("DTEND")) {
            const std::optional<EventTime> end = event_time(*end_property);
            // An end needs a start instant too, so a bare-date DTSTART with a DTEND lands here
            // with the end-time message.
            if (!end || !end->instant || !start->instant) {
                problem(fmt::format("The end time \"{}\" cannot be read.", end_property->value));
                continue;
            }
            ended = end->instant;
            // For example, 20240506T100000Z to 20240506T113000Z gives 5400 seconds.
            seconds =
                std::chrono::duration_cast<std::chrono::seconds>(*end->instant - *start->instant).count();
        } else {
            // A timer that was running when the file was saved has a start and no end.
            const ical::Property* duration = event.find("X-KDE-KTIMETRACKER-DURATION");
            std::int64_t recorded = 0;
            if (duration != nullptr) {
                try {
                    // A value stoll cannot read counts as 0, so the event is reported as still
                    // running rather than failing the whole file.
                    recorded = std::stoll(duration->value);
                } catch (const std::exception&) {
                    recorded = 0;
                }
            }
            if (recorded <= 0) {
                problem(fmt::format("The event that began at {} has no end: its timer was still running.",
                                    start_property->value));
                continue;
            }
            seconds = recorded;
        }
        // This catches an end at or before the start; a recorded duration is already positive when
        // it reaches this point.
        if (seconds <= 0) {
            problem("The event ends before it begins or has no length.");
            continue;
        }

        std::string task_name;
        std::vector<const Task*> chain;
        // Without a known task the event's own SUMMARY names it, and the top-level field gets that
        // same name.
        if (const ical::Property* related = event.find("RELATED-TO")) chain = lineage(tasks, related->value);
        if (!chain.empty()) {
            task_name = chain.front()->name;
        } else if (const ical::Property* summary = event.find("SUMMARY")) {
            task_name = ical::unescape_text(summary->value);
        }
        ImportRecord& record = file.records.emplace_back();
        record.position = position;
        record.order = event.line;
        record.identity = uid->value;
        const std::string top_level = chain.empty() ? task_name : chain.back()->name;
        // For an event under "Report" whose parent is "Client A": top "Client A", below-top
        // "Report", task "Report", parent "Client A". For a top-level task only the first and
        // third fields are filled.
        record.values = {top_level, chain.size() > 1 ? task_name : std::string(), task_name,
                         chain.size() > 1 ? chain[1]->name : std::string()};
        // DESCRIPTION is tried first; COMMENT fills the notes only if they are still empty.
        for (std::string_view name : {"DESCRIPTION", "COMMENT"}) {
            if (const ical::Property* note = event.find(name); note != nullptr && record.notes.empty()) {
                record.notes = ical::unescape_text(note->value);
            }
        }
        record.entry_date = start->date;
        record.duration_seconds = seconds;
        // In the recorded-duration branch ended_at stays empty; a bare-date start leaves
        // started_at empty as well.
        record.started_at = start->instant;
        record.ended_at = ended;
    }
    return file;
}

}  // namespace quorvin
