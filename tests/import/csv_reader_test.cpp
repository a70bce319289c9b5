// CSV files: splitting records, the column mapping guessed from web trackers' headers, reading dates,
// times and durations, and this product's own Detailed export read back.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "database/time_tracker_db.h"
#include "exports/csv_export.h"
#include "import/csv_table.h"
#include "import/readers.h"
#include "problems_text.h"
#include "support/test_store.h"
#include "support/test_support.h"
#include "support/time_zone.h"

namespace quorvin {
namespace {

// One line per record: position, values, client, notes, billable, date, seconds, start and end.
std::string records_of(const ImportFile& file) {
    std::string text;
    for (const ImportRecord& r : file.records) {
        std::string values;
        for (const std::string& value : r.values)
            values += value + "/";
        // A missing billable value or time is shown as "-". Times are written in UTC, so the zone
        // fixture's offset shows up in the expected texts.
        text += fmt::format("{}: {} [{}] {} {} {} {} {} {}\n", r.position, values, r.client, r.notes,
                            r.billable ? (*r.billable ? "billable" : "non-billable") : "-", r.entry_date,
                            r.duration_seconds, r.started_at ? format_utc_timestamp(*r.started_at) : "-",
                            r.ended_at ? format_utc_timestamp(*r.ended_at) : "-");
    }
    return text;
}

using testing::problems_of;

TEST(CsvTable, SplitsQuotedFieldsAcrossLinesAndFindsTheDelimiter) {
    // The text starts with a UTF-8 byte order mark, which must not reach the first header name.
    // The semicolon is chosen as delimiter from the header even though a quoted header field also
    // contains one.
    const CsvTable table = parse_csv(
        "\xEF\xBB\xBF"
        "a;\"b;c\";d\r\n1;\"x\r\ny \"\"q\"\"\";3\n\n;;\r4\n");
    EXPECT_EQ(table.delimiter, ';');
    EXPECT_EQ(table.header, (std::vector<std::string>{"a", "b;c", "d"}));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0].line, 2u);
    EXPECT_EQ(table.rows[0].cells, (std::vector<std::string>{"1", "x\r\ny \"q\"", "3"}));
    EXPECT_EQ(table.rows[1].line, 5u);
    EXPECT_EQ(table.rows[1].cells, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(table.rows[2].line, 6u);
    EXPECT_EQ(parse_csv("a\tb\n1\t2").rows[0].cells, (std::vector<std::string>{"1", "2"}));

    // file_error runs the lambda and returns the message of the file error it throws.
    const auto error = [](std::string_view text) { return testing::file_error([&] { parse_csv(text); }); };
    // An unclosed quote is reported at the line where it opened, not where the text ran out.
    EXPECT_EQ(error("a,b\n1,\"open\n2,3\n"), "The quoted field that begins on line 2 is never closed.");
    EXPECT_EQ(error(""), "The file holds no CSV header row.");
    EXPECT_EQ(error("a,b\n\xff,1\n"), "The file is not UTF-8 text.");
}

TEST(CsvMapping, RecognisesTheColumnsOfCommonWebTrackers) {
    // Renders the mapping as "role=header " for every role given a non-negative column, in role
    // order. Headers that matched no role, such as User, Email and Amount (USD), are left out.
    const auto guessed = [](std::vector<std::string> header) {
        const CsvMapping mapping = guess_csv_mapping(header);
        std::string text;
        for (std::size_t role = 0; role < CSV_ROLE_COUNT; ++role) {
            const int column = mapping.columns[role];
            if (column >= 0) {
                text += fmt::format("{}={} ", csv_role_name(static_cast<CsvRole>(role)),
                                    header[static_cast<std::size_t>(column)]);
            }
        }
        return text;
    };
    // Toggl Track's detailed export.
    EXPECT_EQ(guessed({"User", "Email", "Client", "Project", "Task", "Description", "Billable", "Start date",
                       "Start time", "End date", "End time", "Duration", "Tags", "Amount (USD)"}),
              "project=Project client=Client description=Description task=Task tags=Tags billable=Billable "
              "start-date=Start date start-time=Start time end-date=End date end-time=End time "
              "duration=Duration ");
    // Clockify's: the h:mm:ss duration before the rounded decimal one.
    EXPECT_EQ(
        guessed({"Project", "Client", "Description", "Task", "User", "Group", "Email", "Tags", "Billable",
                 "Start Date", "Start Time", "End Date", "End Time", "Duration (h)", "Duration (decimal)"}),
        "project=Project client=Client description=Description task=Task tags=Tags billable=Billable "
        "start-date=Start Date start-time=Start Time end-date=End Date end-time=End Time "
        "duration=Duration (h) ");
    // Harvest's and Kimai's.
    EXPECT_EQ(guessed({"Date", "Client", "Project", "Project Code", "Task", "Notes", "Hours", "Billable?"}),
              "project=Project client=Client description=Notes task=Task billable=Billable? start-date=Date "
              "duration=Hours ");
    // In Harvest's header, Date becomes the start date and Project Code is not taken for the
    // project. In Kimai's, " date " matches with its surrounding spaces, which the rendering
    // keeps. From and To give the times of day, Customer gives the client and Activity the task.
    EXPECT_EQ(guessed({" date ", "From", "To", "Duration", "Customer", "Project", "Activity", "Description"}),
              "project=Project client=Customer description=Description task=Activity start-date= date  "
              "start-time=From end-time=To duration=Duration ");
}

class CsvReader : public ::testing::Test {
protected:
    // Local times in the files are read in Europe/Berlin: UTC+2 in May, and UTC+1 before the
    // switch on 31 March 2024.
    testing::ScopedTimeZone zone{"Europe/Berlin"};
};

TEST_F(CsvReader, ReadsATogglExportWithTimesOfDay) {
    const ImportFile file = read_csv(
        "User,Email,Client,Project,Task,Description,Billable,Start date,Start time,End date,End "
        "time,Duration,"
        "Tags,Amount (USD)\n"
        "Ann,a@x,Acme Ltd,Website,Design,\"Home page, "
        "v2\",Yes,2024-05-06,08:00:00,2024-05-06,09:30:15,01:30:15,"
        "\"ui, urgent\",75.31\n"
        "Ann,a@x,,Internal,,Admin,No,2024-05-07,23:30:00,2024-05-08,00:15:00,00:45:00,,0\n"
        "Ann,a@x,,Internal,,Summer time,No,2024-03-31,01:30:00,2024-03-31,03:30:00,01:00:00,,0\n");
    EXPECT_EQ(file.source, ImportSource::csv);
    // fields lists the values each record carries, in the order records_of prints them;
    // default_category_field 1 refers to Task.
    EXPECT_EQ(file.fields, (std::vector<std::string>{"Project", "Task", "First tag", "Client"}));
    EXPECT_EQ(file.default_category_field, 1);
    // Worked rows: 08:00 in Berlin summer time is 06:00 UTC, and 01:30:15 is 5415 s. The entry
    // that crosses midnight keeps its start date. On 31 March, 01:30 CET (00:30 UTC) to 03:30 CEST
    // (01:30 UTC) is one hour. The first tag of "ui, urgent" is ui.
    EXPECT_EQ(records_of(file),
              "line 2: Website/Design/ui/Acme Ltd/ [Acme Ltd] Home page, v2 billable 2024-05-06 5415 "
              "2024-05-06T06:00:00+00:00 2024-05-06T07:30:15+00:00\n"
              "line 3: Internal//// [] Admin non-billable 2024-05-07 2700 2024-05-07T21:30:00+00:00 "
              "2024-05-07T22:15:00+00:00\n"
              "line 4: Internal//// [] Summer time non-billable 2024-03-31 3600 2024-03-31T00:30:00+00:00 "
              "2024-03-31T01:30:00+00:00\n");
    EXPECT_EQ(problems_of(file), "");
}

TEST_F(CsvReader, ReadsAClockifyExportWithUsDatesAndTwelveHourTimes) {
    const ImportFile file = read_csv(
        "Project,Client,Description,Task,Tags,Billable,Start Date,Start Time,End Date,End Time,Duration (h),"
        "Duration (decimal)\n"
        "Website,Acme,Fix,,,Yes,05/06/2024,08:00:00 AM,05/06/2024,12:30:00 PM,04:30:00,4.50\n"
        "Website,Acme,Late,,,Yes,05/13/2024,11:45 PM,05/14/2024,12:15 AM,00:30:00,0.50\n");
    // 05/13 can only be month first, so 05/06 reads as 6 May. 12:30:00 PM is 12:30, and 12:15 AM
    // on the next day is 00:15, which is 22:15 UTC on the 13th. Times without seconds are
    // accepted.
    EXPECT_EQ(records_of(file),
              "line 2: Website///Acme/ [Acme] Fix billable 2024-05-06 16200 2024-05-06T06:00:00+00:00 "
              "2024-05-06T10:30:00+00:00\n"
              "line 3: Website///Acme/ [Acme] Late billable 2024-05-13 1800 2024-05-13T21:45:00+00:00 "
              "2024-05-13T22:15:00+00:00\n");
}

TEST_F(CsvReader, ReadsAHarvestExportWithDecimalHoursAsEntriesWithoutTimes) {
    const ImportFile file = read_csv(
        "Date,Client,Project,Project Code,Task,Notes,Hours,Billable?\n"
        "2024-05-06,Acme,Website,W-1,Design,,1.25,Yes\n"
        "06.05.2024,Acme,Website,W-1,Design,Dotted date,0.0001,Yes\n"
        "2024-05-07,Acme,Website,W-1,Design,,2:03,maybe\n");
    // 1.25 hours is 4500 s. 0.0001 hours is 0.36 s and is refused as not above zero, although its
    // dotted date is read. A billable value other than yes or no drops the row.
    EXPECT_EQ(records_of(file), "line 2: Website/Design//Acme/ [Acme]  billable 2024-05-06 4500 - -\n");
    EXPECT_EQ(problems_of(file),
              "line 3: The row's duration is not greater than zero.\n"
              "line 4: The billable value \"maybe\" is neither yes nor no.\n");
}

TEST_F(CsvReader, RefusesRowsItCannotReadWithoutGuessing) {
    const ImportFile file = read_csv(
        "Project,Start date,Start time,End time,Duration\n"
        "A,03/04/2024,08:00,09:00,\n"           // day and month could be either
        "A,2024-02-30,08:00,09:00,\n"           // no such date
        "A,2024-05-06,25:00,09:00,\n"           // no such time
        "A,2024-05-06,,,\n"                     // no duration at all
        "A,,08:00,09:00,\n"                     // no date
        "A,2024-05-06,,,1,5\n"                  // a comma in the hours: one field too many, 1 hour
        "A,2024-05-06,,,abc\n"                  // not a duration
        "A,2024-05-06,08:00,09:00,0:59:60\n");  // seconds beyond 59
    EXPECT_EQ(records_of(file), "line 7: A//// []  - 2024-05-06 3600 - -\n");
    EXPECT_EQ(problems_of(file),
              "line 2: The date \"03/04/2024\" can be 4 March or 3 April; choose the date order.\n"
              "line 3: The date \"2024-02-30\" cannot be read.\n"
              "line 4: The time \"25:00\" cannot be read.\n"
              "line 5: The row has neither a duration nor a start and end time.\n"
              "line 6: The row has no start date.\n"
              "line 8: The duration \"abc\" cannot be read.\n"
              "line 9: The duration \"0:59:60\" cannot be read.\n");

    // The order chosen by hand, or shown by a day above 12 elsewhere in the file, reads it.
    CsvMapping mapping = guess_csv_mapping({"Project", "Start date", "Duration"});
    // DateOrder::day_month_year, chosen by hand, reads 03/04/2024 as 3 April.
    mapping.date_order = DateOrder::day_month_year;
    const ImportFile chosen = read_csv("Project,Start date,Duration\nA,03/04/2024,1\n", mapping);
    EXPECT_EQ(chosen.records.at(0).entry_date, "2024-04-03");
    // 13/04 can only be day first, which settles 03/04 in the same file.
    const ImportFile shown = read_csv("Project,Start date,Duration\nA,03/04/2024,1\nA,13/04/2024,1\n");
    EXPECT_EQ(shown.records.at(0).entry_date, "2024-04-03");
    // 13/04 and 04/13 contradict each other, so every slashed row gets the same problem.
    const ImportFile mixed = read_csv("Project,Start date,Duration\nA,13/04/2024,1\nA,04/13/2024,1\n");
    EXPECT_EQ(problems_of(mixed),
              "line 2: The file writes its dates both day first and month first; choose the date order.\n"
              "line 3: The file writes its dates both day first and month first; choose the date order.\n");
}

TEST_F(CsvReader, ACorrectedMappingReadsTheTableAgain) {
    // None of these headers matches a role, so neither a project nor a start date column is found.
    ImportFile file = read_csv("Kunde,Aufgabe,Tag,Stunden\nAcme,Design,2024-05-06,1.5\n");
    EXPECT_EQ(problems_of(file), "line 2: The row has no start date.\n");
    EXPECT_EQ(file.notices, (std::vector<std::string>{
                                "No column holds the project: choose one, or name a project for all rows."}));
    CsvMapping mapping;
    mapping[CsvRole::project] = 0;
    mapping[CsvRole::task] = 1;
    mapping[CsvRole::start_date] = 2;
    mapping[CsvRole::duration] = 3;
    // apply_csv_mapping reads the same table again with the new mapping, replacing the records.
    // The project notice is gone once a project column is mapped.
    apply_csv_mapping(file, mapping);
    EXPECT_EQ(records_of(file), "line 2: Acme/Design/// []  - 2024-05-06 5400 - -\n");
    EXPECT_TRUE(file.notices.empty());
}

TEST_F(CsvReader, TwoIdenticalRowsAreTwoRecordsAndTheSameRowElsewhereIsTheSameRecord) {
    const std::string row = "A,2024-05-06,1\n";
    const ImportFile one = read_csv("Project,Date,Hours\n" + row + row);
    const ImportFile other = read_csv("Project,Date,Hours\nB,2024-05-01,2\n" + row);
    ASSERT_EQ(one.records.size(), 2u);
    EXPECT_NE(one.records[0].identity, one.records[1].identity);
    EXPECT_TRUE(one.records[0].identity.ends_with("#1"));
    EXPECT_EQ(other.records[1].identity, one.records[0].identity);
}

TEST_F(CsvReader, ReadsItsOwnDetailedExportBackToTheHundredthOfAnHour) {
    testing::TestStore store;
    const std::int64_t acme = store.add_project("Acme, Ltd", "PO-17");
    store.db.add_entry({.project_id = acme,
                        .entry_date = "2024-05-06",
                        .hours = "1.2345",
                        .category = "Design",
                        .notes = "Call with \"Ann\"\nfollow-up",
                        .billable = false});
    store.db.add_entry({.project_id = acme, .entry_date = "2024-05-07", .hours = "2", .category = "Admin"});
    const auto path = store.dir / "report.csv";
    // The export writes hours to two decimals, so 1.2345 hours comes back as 1.23 hours, 4428 s.
    // The comma in "Acme, Ltd" and the quotes around Ann survive, and the line break in the notes
    // reads back as a space.
    export_csv(path, prepare_report(store.db.query_entries()));
    export_csv(store.dir / "grouped.csv", prepare_report(store.db.query_entries(), "Project"));

    const ImportFile file = read_import_file(path);
    EXPECT_EQ(file.source, ImportSource::quorvin_csv);
    EXPECT_EQ(file.notices.size(), 1u);
    // Rows come back in the export's order, with the 2024-05-07 entry first. The project's
    // reference PO-17 fills the client.
    EXPECT_EQ(records_of(file),
              "line 2: Acme, Ltd/Admin/PO-17/ [PO-17]  billable 2024-05-07 7200 - -\n"
              "line 3: Acme, Ltd/Design/PO-17/ [PO-17] Call with \"Ann\" follow-up non-billable 2024-05-06 "
              "4428 - -\n");
    EXPECT_EQ(file.records[0].currency, "USD");

    const ImportFile grouped = read_import_file(store.dir / "grouped.csv");
    // A grouped export is recognised row by row, and each row is refused with a pointer to the
    // Detailed export.
    EXPECT_EQ(problems_of(grouped),
              "line 2: This row is a group of a grouped report, not an entry; import a Detailed export "
              "instead.\n");
}

}  // namespace
}  // namespace quorvin
