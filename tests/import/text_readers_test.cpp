// The JSON and iCalendar readers and the Timewarrior and KTimeTracker readers on small texts: what they
// read, and the record or the whole file they refuse, with where and why.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "database/time_tracker_db.h"
#include "import/ical.h"
#include "import/json.h"
#include "import/readers.h"
#include "import/sha256.h"
#include "problems_text.h"
#include "support/test_support.h"
#include "support/time_zone.h"

namespace quorvin {
namespace {

using testing::file_error;
using testing::problems_of;

// Four inputs cover the empty message, a three-byte one, a 56-byte one whose padding spills into a
// second block and a million bytes that run through many blocks. Each must give its fixed
// lowercase hex digest.
TEST(Sha256, MatchesTheStandardVectors) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Json, ReadsValuesWithTheirLinesAndRefusesWhatIsNotJson) {
    // The first three bytes are a UTF-8 byte order mark, which parse must skip. The object starts
    // after the first newline, so its recorded line is 2.
    const json::Value value = json::parse(
        "\xEF\xBB\xBF[\n{\"a\": \"x\\u00e9\\ud83d\\ude00\\n\", \"a\": -1.5e3},\n"
        "true, null, []]");
    ASSERT_TRUE(value.is_array());
    ASSERT_EQ(value.items.size(), 4u);
    EXPECT_EQ(value.items[0].line, 2u);
    // find returns the last member with the name while members keeps both in order. The number
    // keeps its text exactly as written, not a converted value.
    EXPECT_EQ(value.items[0].find("a")->text, "-1.5e3");  // the last of a repeated name
    EXPECT_EQ(value.items[0].members[0].value.text, "xé😀\n");
    EXPECT_TRUE(value.items[1].boolean);

    // Each entry is a text and the exact what() of its json::ParseError. The tab case puts its
    // string after a newline to show that error lines are counted too. The leading zero is read as
    // the number 0, so the following 1 is where a comma or bracket is expected. The depth limit
    // lies below 65 levels of nesting.
    const struct {
        std::string text;
        std::string error;
    } bad[] = {
        {"", "line 1: the JSON text ends where a value was expected"},
        {"[1,]", "line 1: a JSON value was expected"},
        {"[1] x", "line 1: unexpected text after the end of the JSON value"},
        {"{\"a\" 1}", "line 1: a colon was expected after a member name"},
        {"[\n\"a\tb\"]", "line 2: a control character stands unescaped in a string"},
        {"[\"\\ud83d\"]", "line 1: a high surrogate is not followed by a low surrogate"},
        {"[\"\xff\"]", "line 1: a string is not valid UTF-8"},
        {"[01]", "line 1: a comma or a closing bracket was expected"},
        {std::string(65, '[') + std::string(65, ']'), "line 1: the JSON values are nested too deeply"},
    };
    for (const auto& [text, error] : bad) {
        try {
            json::parse(text);
            // This is reached only when parse accepted a text it should refuse, and it reports
            // that text.
            ADD_FAILURE() << text;
        } catch (const json::ParseError& e) {
            EXPECT_EQ(e.what(), error) << text;
        }
    }
}

// The zone is fixed to UTC so that the local dates derived from the times do not depend on the
// machine. Only the first interval survives. Every other element is refused with the line of the
// text it sits on.
TEST(TimewarriorReader, RefusesEachIntervalItCannotUseWithItsLine) {
    testing::ScopedTimeZone zone("UTC");
    // The elements test these cases in order: a non-object, a missing start, a dashed ISO time
    // (only the compact form is read), a zero length, 31 February, a non-text tag, an array
    // annotation and a start in the year 9999.
    const ImportFile file = read_timewarrior(
        "[\n"
        "{\"start\":\"20240506T080000Z\",\"end\":\"20240506T090000Z\",\"tags\":[\"A\"]},\n"
        "42,\n"
        "{\"end\":\"20240506T090000Z\"},\n"
        "{\"start\":\"2024-05-06T08:00:00Z\",\"end\":\"20240506T090000Z\"},\n"
        "{\"start\":\"20240506T080000Z\",\"end\":\"20240506T080000Z\"},\n"
        "{\"start\":\"20240506T080000Z\",\"end\":\"20240231T090000Z\"},\n"
        "{\"start\":\"20240506T100000Z\",\"end\":\"20240506T110000Z\",\"tags\":[1]},\n"
        "{\"start\":\"20240506T100000Z\",\"end\":\"20240506T110000Z\",\"annotation\":[]},\n"
        "{\"start\":\"99991231T000000Z\",\"end\":\"99991231T010000Z\"}\n"
        "]");
    // The intervals with bad tags or a bad annotation have valid times but are still refused
    // whole.
    ASSERT_EQ(file.records.size(), 1u);
    // With the single tag "A", the first and last tag and all tags are "A", while the second tag
    // and the tags after the first are empty. The field order is the one the next test checks.
    EXPECT_EQ(file.records[0].values, (std::vector<std::string>{"A", "", "A", "A", ""}));
    EXPECT_EQ(file.records[0].duration_seconds, 3600);
    EXPECT_EQ(problems_of(file),
              "line 3: This is not an interval.\n"
              "line 4: The interval has no start time.\n"
              "line 5: The start time \"2024-05-06T08:00:00Z\" cannot be read.\n"
              "line 6: The interval ends before it begins or has no length.\n"
              "line 7: The end time \"20240231T090000Z\" cannot be read.\n"
              "line 8: The interval's tags are not a list of texts.\n"
              "line 9: The interval's annotation is not a text.\n"
              "line 10: The start time \"99991231T000000Z\" cannot be read.\n");
    // file_error runs the lambda and returns the message of the whole-file refusal. A top-level
    // object is not a list. A JSON syntax error keeps the parser's message after the reader's own
    // prefix.
    EXPECT_EQ(file_error([] { read_timewarrior("{\"start\": 1}"); }),
              "The file is not a Timewarrior export: it holds no list of intervals.");
    EXPECT_EQ(file_error([] { read_timewarrior("[{\"start\": \"x\""); }),
              "The file is not a Timewarrior export: line 1: a comma or a closing brace was expected");
}

// Five fields are derived from the tags, and each record's values line up with file.fields by
// index.
TEST(TimewarriorReader, OffersTheTagsAsFields) {
    testing::ScopedTimeZone zone("UTC");
    const ImportFile file = read_timewarrior(
        R"([{"start":"20240506T080000Z","end":"20240506T090000Z","tags":["a","b","c"],"annotation":"n"}])");
    EXPECT_EQ(file.fields, (std::vector<std::string>{"First tag", "Second tag", "Last tag", "All tags",
                                                     "Tags after the first"}));
    ASSERT_EQ(file.records.size(), 1u);
    // With three tags, "Last tag" is "c", all tags are joined with a comma and a space, and the
    // tags after the first drop "a".
    EXPECT_EQ(file.records[0].values, (std::vector<std::string>{"a", "b", "c", "a, b, c", "b, c"}));
    EXPECT_EQ(file.records[0].notes, "n");
    // The identity is the start time's text as written, not a converted timestamp.
    EXPECT_EQ(file.records[0].identity, "20240506T080000Z");
}

// A line starting with whitespace continues the previous one with one leading space removed. The
// two spaces before "line" therefore leave one, which gives "Long line".
TEST(ICalendar, UnfoldsLinesReadsParametersAndUnescapesText) {
    const auto top = ical::parse(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Long\r\n  line\\, with\\nbreak\\\\\r\n"
        "DTSTART;TZID=\"Europe/Berlin\";X-A=a,\"b;c\":20240506T080000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(top[0].children.size(), 1u);
    const ical::Component& event = top[0].children[0];
    EXPECT_EQ(ical::unescape_text(event.find("SUMMARY")->value), "Long line, with\nbreak\\");
    const ical::Property* start = event.find("DTSTART");
    // Quotes around a parameter value are dropped. Inside quotes a semicolon or comma does not
    // split, so X-A=a,"b;c" keeps the whole list "a,b;c" as one string.
    EXPECT_EQ(start->params.at("TZID"), "Europe/Berlin");
    EXPECT_EQ(start->params.at("X-A"), "a,b;c");
    EXPECT_EQ(start->value, "20240506T080000");
    // The folded continuation still counts as a line of its own, so DTSTART sits on the fifth
    // line.
    EXPECT_EQ(start->line, 5u);

    // Bare \n line ends are accepted. An END that does not match reports its own line, while an
    // unclosed BEGIN reports the line where it opened.
    EXPECT_EQ(file_error([] { ical::parse("BEGIN:VCALENDAR\nBEGIN:VTODO\nEND:VEVENT\n"); }),
              "The calendar cannot be read: line 3: END:VEVENT does not close the component that is open");
    EXPECT_EQ(file_error([] { ical::parse("BEGIN:VCALENDAR\n"); }),
              "The calendar cannot be read: line 1: BEGIN:VCALENDAR is never closed");
    EXPECT_EQ(file_error([] { ical::parse("SUMMARY:x\n"); }),
              "The calendar cannot be read: line 1: a property stands outside any component");
    EXPECT_EQ(file_error([] { ical::parse("BEGIN:VCALENDAR\nno colon\nEND:VCALENDAR\n"); }),
              "The calendar cannot be read: line 2: a property line has no name and value");
}

TEST(KTimeTrackerReader, ReadsZonesAndRefusesEventsItCannotUse) {
    // A time with neither Z nor TZID is read in this local zone. Each event's values come from the
    // chain of VTODO tasks its RELATED-TO leads through.
    testing::ScopedTimeZone zone("America/New_York");
    const std::string calendar =
        "BEGIN:VCALENDAR\n"
        "BEGIN:VTODO\nUID:top\nSUMMARY:Client\nEND:VTODO\n"
        "BEGIN:VTODO\nUID:mid\nSUMMARY:Phase\\, one\nRELATED-TO:top\nEND:VTODO\n"
        "BEGIN:VTODO\nUID:leaf\nSUMMARY:Coding\nRELATED-TO:mid\nEND:VTODO\n"
        "BEGIN:VTODO\nUID:loop\nSUMMARY:Loop\nRELATED-TO:loop\nEND:VTODO\n"
        // line 21: a Berlin time, a UTC time, a local time and a Windows zone name
        "BEGIN:VEVENT\nUID:e1\nRELATED-TO:leaf\nDTSTART;TZID=Europe/Berlin:20240506T080000\n"
        "DTEND;TZID=Europe/Berlin:20240506T093000\nDESCRIPTION:Did it\\; twice\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:e2\nRELATED-TO:loop\nDTSTART:20240506T030000Z\nDTEND:20240506T040000Z\nEND:"
        "VEVENT\n"
        "BEGIN:VEVENT\nUID:e3\nSUMMARY:Gone task\nRELATED-TO:missing\nDTSTART:20240506T230000\n"
        "DTEND:20240507T000500\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:e4\nRELATED-TO:top\nDTSTART;TZID=W. Europe Standard Time:20240506T080000\n"
        "DTEND;TZID=W. Europe Standard Time:20240506T081000\nEND:VEVENT\n"
        // refused
        "BEGIN:VEVENT\nRELATED-TO:top\nDTSTART:20240506T080000\nDTEND:20240506T090000\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:e6\nRELATED-TO:top\nDTSTART;TZID=Mars/Olympus:20240506T080000\n"
        "DTEND:20240506T090000\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:e7\nRELATED-TO:top\nDTSTART:20240506T080000\nX-KDE-ktimetracker-duration:0\n"
        "END:VEVENT\n"
        "BEGIN:VEVENT\nUID:e8\nRELATED-TO:top\nDTSTART:20240506T080000\nDTEND:20240506T075900\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:e9\nRELATED-TO:top\nEND:VEVENT\n"
        "END:VCALENDAR\n";
    const ImportFile file = read_ktimetracker(calendar);
    ASSERT_EQ(file.records.size(), 4u);
    // Each value is followed by a slash so that empty values stay visible. started_at is
    // dereferenced, so every kept record is expected to have one.
    const auto summary = [&](std::size_t i) {
        const ImportRecord& r = file.records[i];
        std::string values;
        for (const std::string& value : r.values)
            values += value + "/";
        return fmt::format("{} {} {} {} {} {}", r.position, values, r.entry_date, r.duration_seconds,
                           format_utc_timestamp(*r.started_at), r.notes);
    };
    // e1 runs from leaf through mid to top. 08:00 in Berlin in May is 06:00 UTC, and 1.5 hours
    // gives 5400 seconds. The escaped comma and semicolon come back unescaped.
    EXPECT_EQ(summary(0),
              "line 21 Client/Coding/Coding/Phase, one/ 2024-05-06 5400 2024-05-06T06:00:00+00:00 "
              "Did it; twice");
    // 03:00 UTC is 23:00 the day before in New York, so the entry date is 2024-05-05. A task
    // related to itself still ends its chain.
    EXPECT_EQ(summary(1), "line 28 Loop//Loop// 2024-05-05 3600 2024-05-06T03:00:00+00:00 ");
    // The related task is missing, so the event's own SUMMARY is used. A floating 23:00 in New
    // York is 03:00 UTC the next day, and 65 minutes gives 3900 seconds.
    EXPECT_EQ(summary(2), "line 34 Gone task//Gone task// 2024-05-06 3900 2024-05-07T03:00:00+00:00 ");
    // The Windows zone name is read like Berlin, and ten minutes gives 600 seconds.
    EXPECT_EQ(summary(3), "line 41 Client//Client// 2024-05-06 600 2024-05-06T06:00:00+00:00 ");
    // The unknown zone Mars/Olympus makes the start unreadable, but the problem quotes only the
    // time. A zero duration with no DTEND counts as a running timer.
    EXPECT_EQ(problems_of(file),
              "line 47: The event has no UID, so importing it again could not recognise it.\n"
              "line 52: The start time \"20240506T080000\" cannot be read.\n"
              "line 58: The event that began at 20240506T080000 has no end: its timer was still running.\n"
              "line 64: The event ends before it begins or has no length.\n"
              "line 70: The event has no start time.\n");
    EXPECT_EQ(file_error([] { read_ktimetracker("BEGIN:VTODO\nEND:VTODO\n"); }),
              "The file is not a KTimeTracker calendar: it holds no VCALENDAR.");
}

TEST(Detection, TellsTheKindFromTheContent) {
    // The length is given because the SQLite header holds a NUL byte that would end a plain C
    // string.
    EXPECT_EQ(detect_source(std::string_view("SQLite format 3\0rest", 20)), ImportSource::hamster);
    // A byte order mark and whitespace before the opening bracket are skipped.
    EXPECT_EQ(detect_source("\xEF\xBB\xBF\n  [\n{"), ImportSource::timewarrior);
    EXPECT_EQ(detect_source("BEGIN:VCALENDAR\r\n"), ImportSource::ktimetracker);
    // This exact header row marks the program's own CSV. The semicolon header below is only plain
    // CSV, and text with no known mark gives nullopt.
    EXPECT_EQ(detect_source("\xEF\xBB\xBF"
                            "Date,Project,Reference,Category,Billable,Hours,Currency,Amount,Notes\r\n"),
              ImportSource::quorvin_csv);
    EXPECT_EQ(detect_source("Project;Start date\n"), ImportSource::csv);
    EXPECT_EQ(detect_source("just words\n"), std::nullopt);
    EXPECT_EQ(detect_source(""), std::nullopt);
}

}  // namespace
}  // namespace quorvin
