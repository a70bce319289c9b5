// Timewarrior's `timew export`: a JSON array of intervals {"start", "end", "tags", "annotation"}.
#include <fmt/format.h>

#include "database/time_stamps.h"
#include "database/time_tracker_db.h"
#include "import/json.h"
#include "import/local_time.h"
#include "import/readers.h"

namespace quorvin {

namespace {

// Timewarrior writes UTC times in ISO 8601 basic form: 20240506T080000Z.
std::optional<Instant> timewarrior_time(std::string_view text) {
    // The 16 characters are eight date digits, 'T', six time digits and 'Z'. Anything else, such
    // as an extended-form 2024-05-06T08:00:00Z, is rejected.
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
    // A non-digit makes its field -1, which CivilTime::valid() rejects, so "2024X506T080000Z"
    // gives nullopt.
    return instant_from_utc({digits_at(text, 0, 4), digits_at(text, 4, 2), digits_at(text, 6, 2),
                             digits_at(text, 9, 2), digits_at(text, 11, 2), digits_at(text, 13, 2)});
}

// A separator is written only once some text exists, so an empty first part adds nothing: {"",
// "b"} gives "b".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (const std::string& part : parts) {
        if (!result.empty()) result += separator;
        result += part;
    }
    return result;
}

}  // namespace

ImportFile read_timewarrior(std::string_view text) {
    json::Value document;
    try {
        // A syntax error fails the whole file, whereas each later check skips only one interval.
        document = json::parse(text);
    } catch (const json::ParseError& error) {
        throw ImportFileError(fmt::format("The file is not a Timewarrior export: {}", error.what()));
    }
    if (!document.is_array()) {
        throw ImportFileError("The file is not a Timewarrior export: it holds no list of intervals.");
    }

    ImportFile file;
    file.source = ImportSource::timewarrior;
    // Timewarrior keeps an interval's tags sorted, not in the order they were typed.
    file.fields = {"First tag", "Second tag", "Last tag", "All tags", "Tags after the first"};
    file.default_project_field = 0;
    file.default_category_field = 1;
    file.records.reserve(document.items.size());
    for (const json::Value& interval : document.items) {
        // The interval's JSON line serves as its position, its order and the place given with any
        // problem.
        const std::string position = fmt::format("line {}", interval.line);
        // The lambda only records the problem. Every caller follows it with continue, so the
        // interval is dropped and the loop goes on.
        const auto problem = [&](std::string reason) {
            file.problems.push_back({position, std::move(reason), interval.line});
        };
        if (!interval.is_object()) {
            problem("This is not an interval.");
            continue;
        }
        const json::Value* start = interval.find("start");
        const json::Value* end = interval.find("end");
        if (start == nullptr || !start->is_string()) {
            problem("The interval has no start time.");
            continue;
        }
        const std::optional<Instant> started = timewarrior_time(start->text);
        if (!started) {
            problem(fmt::format("The start time \"{}\" cannot be read.", start->text));
            continue;
        }
        // A missing "end" marks an interval that is still running. An "end" that is present but
        // unreadable is handled below.
        if (end == nullptr) {
            problem(fmt::format("The interval that began at {} is still open; stop it in Timewarrior first.",
                                format_utc_timestamp(*started)));
            continue;
        }
        const std::optional<Instant> ended = end->is_string() ? timewarrior_time(end->text) : std::nullopt;
        if (!ended) {
            // "?" stands in when the end is not a string, because there is then no text to quote.
            problem(fmt::format("The end time \"{}\" cannot be read.", end->is_string() ? end->text : "?"));
            continue;
        }
        // The length is taken in whole seconds. For a start at 08:00:00 and an end at 09:30:00 it
        // is 5400.
        const std::int64_t seconds =
            std::chrono::duration_cast<std::chrono::seconds>(*ended - *started).count();
        if (seconds <= 0) {
            problem("The interval ends before it begins or has no length.");
            continue;
        }
        std::vector<std::string> tags;
        if (const json::Value* list = interval.find("tags")) {
            // A "tags" entry that is not an array is rejected. A missing one simply leaves the
            // interval without tags.
            bool readable = list->is_array();
            for (const json::Value& tag : list->items) {
                // The loop keeps collecting after a non-string tag, but the readable flag then
                // drops the whole interval.
                if (!tag.is_string()) readable = false;
                tags.push_back(tag.text);
            }
            if (!readable) {
                problem("The interval's tags are not a list of texts.");
                continue;
            }
        }
        std::string annotation;
        if (const json::Value* note = interval.find("annotation")) {
            if (!note->is_string()) {
                problem("The interval's annotation is not a text.");
                continue;
            }
            annotation = note->text;
        }
        // The entry date comes from the start alone, so an interval that crosses midnight is dated
        // by the day it began.
        const std::optional<std::string> date = local_date_of(*started);
        if (!date) {
            problem("The interval's date lies outside the calendar.");
            continue;
        }
        ImportRecord& record = file.records.emplace_back();
        record.position = position;
        record.order = interval.line;
        // The raw start text identifies the interval.
        record.identity = start->text;
        // The values follow the order of file.fields. For the tags [client, dev, meeting] they are
        // "client", "dev", "meeting", "client, dev, meeting" and "dev, meeting". A single tag "x"
        // gives "x", "", "x", "x", "".
        record.values = {tags.empty() ? std::string() : tags.front(),
                         tags.size() > 1 ? tags[1] : std::string(),
                         tags.empty() ? std::string() : tags.back(), joined(tags, ", "),
                         tags.size() > 1 ? joined({tags.begin() + 1, tags.end()}, ", ") : std::string()};
        record.notes = std::move(annotation);
        record.entry_date = *date;
        record.duration_seconds = seconds;
        record.started_at = started;
        record.ended_at = ended;
    }
    return file;
}

}  // namespace quorvin
