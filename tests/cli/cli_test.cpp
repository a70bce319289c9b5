// The `quorvin` executable: the command line, the choice of the data file, and each sub-command's output,
// refusals and exit status, run as a real process on a temporary data file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include <fmt/format.h>

#include "cli_fixture.h"
#include "database/time_stamps.h"
#include "exports/csv_export.h"
#include "exports/report.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::CliTest;
using testing::ProgramResult;

// Passes only when the exit status and standard output both match exactly and standard error is
// empty. The listener prints all three streams, so a failure shows the whole run rather than just
// the first field that differs.
MATCHER_P2(Exits, status, out, "") {
    *result_listener << "status " << arg.status << ", out \"" << arg.out << "\", err \"" << arg.err << "\"";
    return arg.status == status && arg.out == out && arg.err.empty();
}
// Mirror of Exits for refusals: the status and the error text must match exactly and standard
// output must be empty, so a refusal that also printed something to standard output fails.
MATCHER_P2(Fails, status, err, "") {
    *result_listener << "status " << arg.status << ", out \"" << arg.out << "\", err \"" << arg.err << "\"";
    return arg.status == status && arg.err == err && arg.out.empty();
}

using Cli = CliTest;

// The top-level help, each command's help and the version all print to standard output with status
// 0. run_bare is used so that no data file is set up, which is what makes the final existence
// check meaningful.
TEST_F(Cli, HelpAndVersionGoToStandardOutput) {
    const ProgramResult overview = run_bare({"--help"});
    EXPECT_EQ(overview.status, 0);
    EXPECT_TRUE(
        overview.out.starts_with("Usage: quorvin [--database DATABASE] COMMAND [options] [arguments]\n"));
    for (const char* command : {"status", "start", "stop", "add", "entries", "report", "export-pdf", "import",
                                "projects", "categories", "completion"}) {
        // Each command name must appear after a newline and two spaces and be followed by a space,
        // which matches the start of an indented row in the command list rather than the word
        // appearing anywhere in the text.
        EXPECT_NE(overview.out.find(fmt::format("\n  {} ", command)), std::string::npos) << command;
        // `COMMAND --help` and `help COMMAND` must print identical text, so both spellings must go
        // through the same help output.
        const ProgramResult help = run_bare({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_TRUE(help.out.starts_with(fmt::format("Usage: quorvin {}", command))) << help.out;
        EXPECT_EQ(run_bare({"help", command}).out, help.out);
    }
    // The whole help of stop is compared byte for byte, including the three exit statuses, so any
    // change to its wording, wrapping or option column must be made here as well.
    EXPECT_THAT(run_bare({"stop", "-h"}),
                Exits(0,
                      "Usage: quorvin stop\n"
                      "\n"
                      "Stop the running timer and save it as an entry.\n"
                      "\n"
                      "Stops the timer as the quick stop does, without asking: the entry is dated on\n"
                      "the local date of the start and lasts the whole seconds since the start, at\n"
                      "least one.\n"
                      "\n"
                      "Options:\n"
                      "  --database DATABASE     use this data file instead of QUORVIN_TIME_TRACKER_DB\n"
                      "                          or the default one (an empty value counts as absent)\n"
                      "  -h, --help              show this help and exit\n"
                      "  --version               show the version and exit\n"
                      "\n"
                      "Exit status:\n"
                      "  0  the timer was saved\n"
                      "  1  no timer runs, or saving it failed\n"
                      "  2  the command line is not valid\n"
                      "\n"
                      "Examples:\n"
                      "  quorvin stop\n"));
    EXPECT_THAT(run_bare({"--version"}), Exits(0, "quorvin (Quorvin Time Tracker) 1.0.0\n"));
    // Nothing was opened or created.
    EXPECT_FALSE(fs::exists(dir / "local"));
}

// Each row pairs an argument list with the exact error text. Every row must exit with status 2 and
// print nothing to standard output, and the message always ends by pointing to the matching help
// command.
TEST_F(Cli, AnInvalidCommandLineSaysWhatIsWrongWithStatus2AndOpensNothing) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "quorvin: error: a command is needed\nRun 'quorvin --help' for help.\n"},
        {{"begin"}, "quorvin: error: unknown command 'begin'\nRun 'quorvin --help' for help.\n"},
        {{"start"},
         "quorvin start: error: the argument PROJECT is missing\nRun 'quorvin start --help' for help.\n"},
        {{"start", "A", "B"},
         "quorvin start: error: unexpected argument 'B'\nRun 'quorvin start --help' for help.\n"},
        {{"stop", "--force"},
         "quorvin stop: error: unknown option '--force'\nRun 'quorvin stop --help' for help.\n"},
        {{"start", "A", "--category"},
         "quorvin start: error: the option --category needs a value (CATEGORY)\n"
         "Run 'quorvin start --help' for help.\n"},
        {{"report", "--group", "month"},
         "quorvin report: error: the option --group takes one of: detailed, project, date, category\n"
         "Run 'quorvin report --help' for help.\n"},
        {{"status", "--json=yes"},
         "quorvin status: error: the option --json takes no value\nRun 'quorvin status --help' for help.\n"},
        {{"completion", "tcsh"},
         "quorvin completion: error: SHELL must be one of: bash, zsh, fish\n"
         "Run 'quorvin completion --help' for help.\n"},
        {{"status", "--format", "{elapsed} {project"},
         "quorvin status: error: --format has a \"{\" that is not closed\nRun 'quorvin status --help' for "
         "help.\n"},
        {{"status", "--format", "{when}"},
         "quorvin status: error: --format names the unknown placeholder {when}; known are {elapsed}, "
         "{seconds}, "
         "{project}, {reference}, {label}, {category}, {notes}, {billable}, {started}, {started_at}, "
         "{project_id}\nRun 'quorvin status --help' for help.\n"},
        {{"entries", "--billable", "--non-billable"},
         "quorvin entries: error: --billable and --non-billable exclude each other\n"
         "Run 'quorvin entries --help' for help.\n"},
        {{"export-pdf"},
         "quorvin export-pdf: error: export-pdf needs the file to write: -o FILE\n"
         "Run 'quorvin export-pdf --help' for help.\n"},
    };
    // The fixture's connection is closed and the data file deleted first, so that the existence
    // check below can only pass if the program itself did not create the file.
    db.reset();
    fs::remove(file);
    for (const auto& [args, err] : cases) {
        EXPECT_THAT(quorvin(args), Fails(2, err));
        // Errors the parser finds open no data file; those a command finds have opened it at most.
        if (!args.empty() && args[0] != "status" && args[0] != "entries" && args[0] != "export-pdf") {
            // For every row not skipped above, the data file must still be absent, which proves
            // the parser rejected the command line before any file was opened.
            EXPECT_FALSE(fs::exists(file)) << args[0];
        }
    }
}

// Precedence is checked one step at a time: the option over the variable, an empty option falling
// back to the variable, and an empty variable falling back to the default location under the
// test's "local" folder.
TEST_F(Cli, TheDataFileIsTheOptionsThenTheVariablesThenTheDefault) {
    const fs::path from_variable = dir / "variable.db";
    const fs::path from_option = dir / "option.db";
    const testing::EnvironmentChanges variable = {{"QUORVIN_TIME_TRACKER_DB", from_variable.string()}};
    // With both the option and the variable set, only the option's file appears and the variable's
    // file stays absent.
    EXPECT_EQ(run_bare({"projects", "--database", from_option.string()}, variable).status, 0);
    EXPECT_TRUE(fs::exists(from_option));
    EXPECT_FALSE(fs::exists(from_variable));
    // An empty --database counts as absent.
    EXPECT_EQ(run_bare({"--database=", "projects"}, variable).status, 0);
    EXPECT_TRUE(fs::exists(from_variable));
    // An empty variable counts as absent, just as an empty option does, so the default path is
    // created.
    EXPECT_EQ(run_bare({"projects"}, {{"QUORVIN_TIME_TRACKER_DB", ""}}).status, 0);
    EXPECT_TRUE(
        fs::exists(dir / "local" / "Quorvin Software" / "Quorvin Time Tracker" / "quorvin_time_tracker.db"));

    // A data file that cannot be opened: the application's message, status 1.
    testing::write_file(dir / "not-a-db", "plain text, not SQLite");
    // A plain-text file passed as the data file makes the open fail. The status is 1, not 2, and
    // the message wraps SQLite's own reason together with the path exactly as it was given.
    const ProgramResult broken = run_bare({"status", "--database", (dir / "not-a-db").string()});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, fmt::format("Quorvin Time Tracker could not open the data file {}: The database "
                                      "operation failed: file is not a database\n",
                                      (dir / "not-a-db").string()));
}

TEST_F(Cli, StatusShowsTheRunningTimerInEveryForm) {
    // With no timer, status exits 1 in all three forms: the text message, no output at all for
    // --format, and a JSON object holding only "running": false.
    EXPECT_THAT(quorvin({"status"}), Exits(1, "No timer is running.\n"));
    EXPECT_THAT(quorvin({"status", "--format", "{elapsed} {project}"}), Exits(1, ""));
    EXPECT_THAT(quorvin({"status", "--json"}), Exits(1, "{\n  \"running\": false\n}\n"));

    // The quotes in the name check escaping: they appear as-is in text output and as \" in JSON.
    const std::int64_t acme = db->add_project(
        {.name = "Acme \"Ltd\"", .reference = "M-1", .billing_rate = "90", .currency = "EUR"});
    // Started 3723 s ago, which is 1 h 2 min 3 s, so elapsed reads 01:02:03. The regexes accept
    // seconds 03 to 05 and 3723 to 3725 to allow for time passing while the process runs.
    db->start_timer({.project_id = acme, .category = "Dev", .notes = "line one\nline two", .billable = false},
                    std::chrono::system_clock::now() - std::chrono::seconds(3723));
    // The stored started_at is read back so the expected Started line and JSON value can be built
    // from it.
    const std::string started = db->active_timer()->started_at;
    const ProgramResult line =
        quorvin({"status", "--format", "{{{elapsed}}} {label}|{category}|{billable}|{seconds}"});
    EXPECT_EQ(line.status, 0);
    EXPECT_TRUE(std::regex_match(line.out,
                                 std::regex(R"(\{01:02:0[3-5]\} Acme "Ltd"  \[M-1\]\|Dev\|no\|372[3-5]\n)")))
        << line.out;

    const ProgramResult text = quorvin({"status"});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(
        std::regex_match(text.out, std::regex(fmt::format(R"(Timer running for Acme "Ltd"  \[M-1\]
  Elapsed:  01:02:0[3-5]
  Category: Dev
  Notes:    line one
line two
  Billable: no
  Started:  {} {}
)",
                                                          started.substr(0, 10), started.substr(11, 8)))))
        << text.out;

    const ProgramResult json = quorvin({"status", "--json"});
    EXPECT_EQ(json.status, 0);
    // Quotes and the newline are escaped in JSON. Any '+' in started_at is escaped before it goes
    // into the regex, so it matches literally instead of acting as a quantifier.
    EXPECT_TRUE(std::regex_match(
        json.out, std::regex(fmt::format(R"(\{{
  "running": true,
  "project_id": {},
  "project": "Acme \\"Ltd\\"",
  "reference": "M-1",
  "category": "Dev",
  "notes": "line one\\nline two",
  "billable": false,
  "started_at": "{}",
  "elapsed_seconds": 372[3-5],
  "elapsed": "01:02:0[3-5]"
\}}
)",
                                         acme, std::regex_replace(started, std::regex(R"(\+)"), R"(\+)")))))
        << json.out;
}

TEST_F(Cli, StartRefusesAsTheQuickStartDoesAndFindsProjectsByIdLabelOrName) {
    // With no project at all, start refuses with status 1 before any lookup is tried.
    EXPECT_THAT(
        quorvin({"start", "Acme"}),
        Fails(1, "Create or reactivate a project in Quorvin Time Tracker before starting a timer.\n"));
    const std::int64_t acme_one =
        db->add_project({.name = "Acme", .reference = "M-1", .billing_rate = "1", .currency = "USD"});
    const std::int64_t acme_two =
        db->add_project({.name = "Acme", .reference = "M-2", .billing_rate = "1", .currency = "USD"});
    const std::int64_t beta = db->add_project({.name = "Beta Co", .billing_rate = "1", .currency = "USD"});
    db->add_project({.name = "Old", .billing_rate = "1", .currency = "USD", .active = false});

    // A name shared by two active projects is refused, and the message lists both labels with
    // their ids so the user can pick one.
    EXPECT_THAT(
        quorvin({"start", "Acme"}),
        Fails(1, fmt::format("\"Acme\" names 2 projects: Acme  [M-1] (id {}); Acme  [M-2] (id {}). Give the "
                             "label or the id.\n",
                             acme_one, acme_two)));
    // An inactive project is not found by start, even though its name matches exactly.
    EXPECT_THAT(quorvin({"start", "Old"}),
                Fails(1, "No active project matches \"Old\". Run 'quorvin projects' to list them.\n"));
    // Name lookup ignores case ("beta co" finds "Beta Co"). A blank category becomes General, the
    // notes are trimmed, and --no-billable stores 0, as the query below shows.
    EXPECT_THAT(quorvin({"start", "beta co", "--category", "  ", "--notes", "  Review  ", "--no-billable"}),
                Exits(0, "Timer started for Beta Co.\n"));
    EXPECT_EQ(shell("SELECT project_id, category, notes, billable FROM active_timer"),
              fmt::format("{}|General|Review|0\n", beta));

    // A second start while a timer runs is refused with status 1, showing the running project and
    // its elapsed time. That time is a few seconds at most, hence the 0–3 range.
    const ProgramResult running = quorvin({"start", "Acme  [M-2]"});
    EXPECT_EQ(running.status, 1);
    EXPECT_TRUE(std::regex_match(
        running.err, std::regex("A timer is already running for Beta Co\nElapsed: 00:00:0[0-3]\n\n"
                                "Stop it before starting another timer.\n")))
        << running.err;

    // Discarding the timer between starts means each start begins with no timer running. The label
    // "Acme  [M-2]" picks the second Acme, and a number is taken as an id.
    db->discard_timer();
    EXPECT_THAT(quorvin({"start", "Acme  [M-2]"}), Exits(0, "Timer started for Acme.\n"));
    db->discard_timer();
    EXPECT_THAT(quorvin({"start", std::to_string(acme_one)}), Exits(0, "Timer started for Acme.\n"));
    EXPECT_EQ(shell("SELECT project_id FROM active_timer"), fmt::format("{}\n", acme_one));
}

TEST_F(Cli, StopSavesTheTimerAsTheQuickStopDoes) {
    EXPECT_THAT(quorvin({"stop"}), Fails(1, "There is no active timer to stop.\n"));
    const std::int64_t acme = db->add_project({.name = "Acme", .billing_rate = "1", .currency = "USD"});
    // The timer started 100 hours ago, so the elapsed time prints as 100:00:0x: the hours field
    // grows past two digits instead of wrapping.
    db->start_timer({.project_id = acme, .category = "Dev"},
                    std::chrono::system_clock::now() - std::chrono::hours(100));
    const ProgramResult stopped = quorvin({"stop"});
    EXPECT_EQ(stopped.status, 0);
    EXPECT_TRUE(std::regex_match(stopped.out, std::regex(R"(Saved 100:00:0[0-3] for Acme\.\n)")))
        << stopped.out;
    // After stop, no timer is left and one entry exists. Its duration is at least 100 × 3600 =
    // 360000 s and its start time is kept.
    EXPECT_EQ(
        shell("SELECT count(*) FROM active_timer; SELECT project_id, category, duration_seconds >= 360000, "
              "started_at IS NOT NULL FROM time_entries"),
        fmt::format("0\n{}|Dev|1|1\n", acme));
}

TEST_F(Cli, AddTakesTheStoreRulesAndMessages) {
    // The project is inactive, yet every add below succeeds, so unlike start, add also finds
    // inactive projects.
    const std::int64_t acme =
        db->add_project({.name = "Acme", .billing_rate = "1", .currency = "USD", .active = false});
    // 2024-W19 is an ISO week date whose Monday is 2024-05-06. "1:30" reads as hours and minutes,
    // giving 5400 s or 1.50 h. The notes " x " are stored trimmed as "x", and an empty reference
    // prints as [no reference].
    EXPECT_THAT(quorvin({"add", "Acme", "2024-W19", "1:30", "--category", "Design", "--notes", " x "}),
                Exits(0, "Added entry 1: 1.50 h (01:30:00) on 2024-05-06 for Acme  [no reference].\n"));
    // A basic-form date and a lookup by id. 0.00125 h × 3600 = 4.5 s, which is stored as 5 s
    // (00:00:05) and printed as 0.00 h.
    EXPECT_THAT(quorvin({"add", std::to_string(acme), "20240507", "0.00125", "--no-billable"}),
                Exits(0, "Added entry 2: 0.00 h (00:00:05) on 2024-05-07 for Acme  [no reference].\n"));
    // An h:m:s duration of one second is accepted and stored as 1 s.
    EXPECT_THAT(quorvin({"add", "Acme", "2024-05-08", "0:00:01"}),
                Exits(0, "Added entry 3: 0.00 h (00:00:01) on 2024-05-08 for Acme  [no reference].\n"));
    // The stored rows confirm the trimming, the default category General and the default billable
    // value of 1.
    EXPECT_EQ(
        shell("SELECT entry_date, duration_seconds, category, notes, billable FROM time_entries ORDER BY id"),
        "2024-05-06|5400|Design|x|1\n2024-05-07|5|General||0\n2024-05-08|1|General||1\n");
    const std::string today = *local_date_of(std::chrono::system_clock::now());
    EXPECT_THAT(
        quorvin({"add", "Acme", "today", "2"}),
        Exits(0, fmt::format("Added entry 4: 2.00 h (02:00:00) on {} for Acme  [no reference].\n", today)));

    // The database is dumped before the refused adds, and the dump is compared again at the end,
    // so none of them may write anything.
    const std::string before = dump();
    // The date 2024-02-30 and the hours "x" are both invalid, but the message is the date's, so
    // the date is checked first.
    EXPECT_THAT(quorvin({"add", "Acme", "2024-02-30", "x"}),
                Fails(1, "Enter a valid date in YYYY-MM-DD format.\n"));
    EXPECT_THAT(quorvin({"add", "Acme", "2024-02-28", "x"}), Fails(1, "Hours must be a valid number.\n"));
    // A minutes field of 60 is out of range and is refused as not a valid number.
    EXPECT_THAT(quorvin({"add", "Acme", "2024-02-28", "1:60"}), Fails(1, "Hours must be a valid number.\n"));
    EXPECT_THAT(quorvin({"add", "Acme", "2024-02-28", "0"}), Fails(1, "Hours must be greater than zero.\n"));
    // The hint names `projects --all` because add also matches inactive projects.
    EXPECT_THAT(quorvin({"add", "Nobody", "2024-02-28", "1"}),
                Fails(1, "No project matches \"Nobody\". Run 'quorvin projects --all' to list them.\n"));
    EXPECT_EQ(dump(), before);
}

// Fixture data: Acme is active with USD 90, Beta is inactive with EUR 60. The three entries
// receive ids 1 to 3 in this order; entry 2 is non-billable and has quoted notes over two lines.
class CliWithEntries : public CliTest {
protected:
    void SetUp() override {
        acme = db->add_project(
            {.name = "Acme, Ltd", .reference = "PO-17", .billing_rate = "90", .currency = "USD"});
        beta = db->add_project({.name = "Beta", .billing_rate = "60", .currency = "EUR", .active = false});
        entry(acme, "2024-05-06", "1.5", "Design");
        db->add_entry({.project_id = acme,
                       .entry_date = "2024-05-06",
                       .hours = "0.5",
                       .category = "Admin",
                       .notes = "Call with \"Ann\"\nfollow-up",
                       .billable = false});
        entry(beta, "2024-05-07", "2", "Design");
    }
    std::int64_t acme = 0;
    std::int64_t beta = 0;
};

// The table lists the newest date first and, within a date, the higher id first. A newline in the
// notes shows as a space, and hours always have two decimals.
TEST_F(CliWithEntries, EntriesProjectsAndCategoriesListWhatTheWindowLists) {
    EXPECT_THAT(quorvin({"entries"}),
                Exits(0,
                      "ID  Date        Project    Category  Hours  Billable  Notes\n"
                      " 3  2024-05-07  Beta       Design     2.00  Yes\n"
                      " 2  2024-05-06  Acme, Ltd  Admin      0.50  No        Call with \"Ann\" follow-up\n"
                      " 1  2024-05-06  Acme, Ltd  Design     1.50  Yes\n"));
    // Filters by label and non-billable. The CSV rows end in CRLF, fields holding a comma or quote
    // are quoted with quotes doubled, the embedded newline stays inside the quotes, and Started
    // and Ended are empty.
    EXPECT_THAT(quorvin({"entries", "--project", "Acme, Ltd  [PO-17]", "--non-billable", "--format", "csv"}),
                Exits(0,
                      "ID,Date,Project,Reference,Category,Hours,Seconds,Billable,Notes,Started,Ended\r\n"
                      "2,2024-05-06,\"Acme, Ltd\",PO-17,Admin,0.50,1800,No,\"Call with \"\"Ann\"\"\n"
                      "follow-up\",,\r\n"));
    // The inactive Beta's entry is still listed. An entry without start and end times gives null
    // for both and reconstructed false.
    const ProgramResult json = quorvin({"entries", "--from", "2024-05-07", "--format", "json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, fmt::format(R"([
  {{
    "id": 3,
    "date": "2024-05-07",
    "project_id": {},
    "project": "Beta",
    "reference": "",
    "category": "Design",
    "notes": "",
    "billable": true,
    "duration_seconds": 7200,
    "hours": "2.00",
    "currency": "EUR",
    "started_at": null,
    "ended_at": null,
    "reconstructed": false
  }}
]
)",
                                    beta));
    // A start date after the end date is refused with status 1, which comes from the store, not
    // from the parser.
    EXPECT_THAT(quorvin({"entries", "--from", "2024-05-08", "--to", "2024-05-07"}),
                Fails(1, "The start date must not be after the end date.\n"));
    // "design" matches nothing, so the category filter is case-sensitive. An empty result prints
    // only the header, with the columns narrowed to the header widths.
    EXPECT_THAT(quorvin({"entries", "--category", "design"}),
                Exits(0, "ID  Date  Project  Category  Hours  Billable  Notes\n"));

    // projects lists only active projects by default; --all adds Beta, and the names format prints
    // one name per line.
    EXPECT_THAT(quorvin({"projects"}), Exits(0,
                                             "ID  Name       Reference   Rate  Currency  Status\n"
                                             " 1  Acme, Ltd  PO-17      90.00  USD       Active\n"));
    EXPECT_THAT(quorvin({"projects", "--all", "--format", "names"}), Exits(0, "Acme, Ltd\nBeta\n"));
    // The categories come from the entries, sorted and without duplicates.
    EXPECT_THAT(quorvin({"categories"}), Exits(0, "Admin\nDesign\n"));
}

// Amount counts only billable hours: Acme 1.50 × 90 = 135.00 (the 0.50 non-billable hours are left
// out), and Beta 2 × 60 = 120.00. The totals keep one amount per currency, EUR before USD.
TEST_F(CliWithEntries, ReportGivesTheTabsRowsAndTheApplicationsCsvByteForByte) {
    EXPECT_THAT(quorvin({"report", "--group", "project"}),
                Exits(0,
                      "Date  Project    Reference  Category  Billable  Hours      Amount  Notes\n"
                      "      Acme, Ltd                       No         2.00  USD 135.00  2 entries; 1.50 "
                      "billable hours\n"
                      "      Beta                            Yes        2.00  EUR 120.00  1 entries; 2.00 "
                      "billable hours\n"
                      "\n"
                      "4.00 h total | 3.50 h billable | EUR 120.00 | USD 135.00\n"));

    // The CSV on standard output, written with -o, and exported by the window are the same bytes.
    const ProgramResult stdout_csv = quorvin({"report", "--format", "csv"});
    EXPECT_EQ(stdout_csv.status, 0);
    // The "out" folder does not exist beforehand, so -o must create it.
    const fs::path file_csv = dir / "out" / "report.csv";
    EXPECT_THAT(quorvin({"report", "--format", "csv", "-o", file_csv.string()}),
                Exits(0, fmt::format("CSV report saved to:\n{}\n", file_csv.string())));
    const fs::path window_csv = dir / "window.csv";
    // The window's export path, export_csv over prepare_report of every entry, is the reference
    // that both the standard-output CSV and the -o CSV must equal byte for byte.
    export_csv(window_csv, prepare_report(db->query_entries()));
    EXPECT_EQ(stdout_csv.out, testing::read_file(window_csv));
    EXPECT_EQ(testing::read_file(file_csv), testing::read_file(window_csv));

    // --billable keeps two rows. Unset filters appear as null, the default group is "Detailed",
    // and the amounts are keyed by currency.
    const ProgramResult json = quorvin({"report", "--billable", "--format", "json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, R"({
  "group": "Detailed",
  "from": null,
  "to": null,
  "project_id": null,
  "category": null,
  "billable": true,
  "rows": [
    {
      "date": "2024-05-07",
      "project": "Beta",
      "reference": "",
      "category": "Design",
      "billable": true,
      "hours": "2.00",
      "currency": "EUR",
      "amount": "120.00",
      "notes": ""
    },
    {
      "date": "2024-05-06",
      "project": "Acme, Ltd",
      "reference": "PO-17",
      "category": "Design",
      "billable": true,
      "hours": "1.50",
      "currency": "USD",
      "amount": "135.00",
      "notes": ""
    }
  ],
  "totals": {
    "hours": "3.50",
    "billable_hours": "3.50",
    "non_billable_hours": "0.00",
    "amounts": {
      "EUR": "120.00",
      "USD": "135.00"
    },
    "entry_count": 2
  }
}
)");
    // Written with -o, into a folder made for it as for the CSV.
    const fs::path file_json = dir / "json out" / "report.json";
    // The folder name contains a space and does not exist yet. The file written must equal the
    // standard-output JSON exactly.
    EXPECT_THAT(quorvin({"report", "--billable", "--format", "json", "-o", file_json.string()}),
                Exits(0, fmt::format("Report saved to:\n{}\n", file_json.string())));
    EXPECT_EQ(testing::read_file(file_json), json.out);
    // An invalid date option in report is refused with status 1 and the store's date message, not
    // as a command-line error with status 2.
    EXPECT_THAT(quorvin({"report", "--from", "x"}), Fails(1, "Enter a valid date in YYYY-MM-DD format.\n"));
}

TEST_F(CliWithEntries, ExportPdfWritesTheReportAsTheWindowDoes) {
    // The spaces and parentheses in the name test quoting; shell_quote keeps the name whole for
    // qpdf and pdftotext.
    const fs::path pdf = dir / "may (report).pdf";
    EXPECT_THAT(quorvin({"export-pdf", "--from", "2024-05-01", "--to", "2024-05-31", "--group", "category",
                         "-o", pdf.string()}),
                Exits(0, fmt::format("PDF report saved to:\n{}\n", pdf.string())));
    int status = -1;
    // qpdf --check exiting with 0 shows the file is a well-formed PDF; its output is discarded and
    // only the status is kept.
    testing::run_command("qpdf --check " + testing::shell_quote(pdf.string()) + " >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    const std::string text =
        testing::run_command("pdftotext -layout " + testing::shell_quote(pdf.string()) + " -");
    EXPECT_NE(text.find("2024-05-01 to 2024-05-31 | Category view"), std::string::npos) << text;
    EXPECT_NE(text.find("Total amount: EUR 120.00, USD 135.00"), std::string::npos) << text;

    // The subtitle names the dates the report was run for, as the window does: other ISO 8601 forms and
    // the words today and yesterday are given as their dates.
    const auto subtitle_of = [&](std::vector<std::string> args) {
        const fs::path file = dir / "subtitle.pdf";
        args.insert(args.begin(), {"export-pdf", "-o", file.string()});
        EXPECT_EQ(quorvin(args).status, 0);
        const std::string page =
            testing::run_command("pdftotext " + testing::shell_quote(file.string()) + " -");
        std::smatch match;
        const std::regex subtitle(R"((All dates|From \S+|Up to \S+|\S+ to \S+) \| \w+ view)");
        return std::regex_search(page, match, subtitle) ? match.str() : page;
    };
    // 2024-W18 starts on Monday 2024-04-29, and 20240531 is the basic form of 2024-05-31.
    EXPECT_EQ(subtitle_of({"--from", "2024-W18", "--to", "20240531"}),
              "2024-04-29 to 2024-05-31 | Detailed view");
    // 2024W223 is week 22, day 3. Week 22 of 2024 starts on Monday 2024-05-27, so day 3 is
    // 2024-05-29.
    EXPECT_EQ(subtitle_of({"--to", "2024W223"}), "Up to 2024-05-29 | Detailed view");
    // The dates taken before and after the run bracket it, so the check holds even if midnight
    // passes while the export runs.
    const std::string before = local_date_of(std::chrono::system_clock::now()).value();
    const std::string from_today = subtitle_of({"--from", "today", "--group", "date"});
    const std::string after = local_date_of(std::chrono::system_clock::now()).value();
    EXPECT_THAT(from_today, ::testing::AnyOf(fmt::format("From {} | Date view", before),
                                             fmt::format("From {} | Date view", after)));

    // A missing parent folder is created for the PDF as well, and --title is accepted.
    EXPECT_THAT(
        quorvin({"export-pdf", "-o", (dir / "missing-file-folder" / "x.pdf").string(), "--title", "T"}),
        Exits(0,
              fmt::format("PDF report saved to:\n{}\n", (dir / "missing-file-folder" / "x.pdf").string())));
    // An existing directory given as -o is refused with status 1, and the error names that path.
    const fs::path folder = dir / "a-folder";
    fs::create_directories(folder);
    const ProgramResult refused = quorvin({"export-pdf", "-o", folder.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(folder.string()), std::string::npos) << refused.err;
}

// An output written over the data file or one of SQLite's files beside it would destroy the data: every
// output to a file refuses them, by whatever spelling, and the data file is left as it was.
TEST_F(CliWithEntries, OutputsNeverReplaceTheDataFile) {
    const std::string before = dump();
    // SQLite's write-ahead log beside the data file must be refused just like the file itself.
    const std::string wal = file.string() + "-wal";
    // A "." component names the same data file by another spelling.
    const std::string spelled = (dir / "." / "data.db").string();
    const std::vector<std::vector<std::string>> commands = {
        {"report", "--format", "csv", "-o", file.string()},
        {"report", "--format", "json", "-o", wal},
        {"report", "-o", spelled},
        {"export-pdf", "-o", file.string()},
    };
    // Each target is refused with status 1, and the message repeats the path exactly as the user
    // wrote it.
    for (const auto& command : commands) {
        const std::string target = command.back();
        EXPECT_THAT(quorvin(command),
                    Fails(1, fmt::format("{} is the open data file or one of its companion files. Choose "
                                         "another name.\n",
                                         target)))
            << target;
    }
    EXPECT_EQ(dump(), before);
    // After all the refusals the data file still opens and reads normally.
    EXPECT_EQ(quorvin({"entries", "--format", "csv"}).status, 0);
}

}  // namespace
}  // namespace quorvin
