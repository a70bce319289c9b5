// The sub-commands of `quorvin`, their arguments and options, and their help.
#include <initializer_list>
#include <vector>

#include "cli/command_table.h"
#include "cli/handlers.h"

namespace quorvin::cli {

namespace {

// Each OptionInfo lists, in order, the long name, the short name (empty for none), the value name
// (empty for a flag), the help and how shells complete the value. With Completion::date every
// generated script offers only the words today and yesterday; other dates are typed by hand.
const OptionInfo FROM{"--from", "", "DATE",
                      "entries on or after this date (YYYY-MM-DD, another ISO 8601 date form, "
                      "today or yesterday)",
                      Completion::date};
// Same value name and completion as FROM, so the two read alike in help and in every shell.
const OptionInfo TO{"--to", "", "DATE", "entries on or before this date", Completion::date};
// Completion::project makes the scripts run `quorvin projects --format names`, passing on any
// --database already typed, so candidates come from the data file the command would use.
const OptionInfo PROJECT{"--project", "", "PROJECT", "entries of this project (id, label or name)",
                         Completion::project};
// Kept apart from the --category that start and add declare inline with their own help; commands
// built by filter_options get this one, so each command still has a single --category.
const OptionInfo CATEGORY_FILTER{"--category", "", "CATEGORY", "entries of exactly this category",
                                 Completion::category};
// An empty value name makes this a flag: the bash scan does not skip the next word after it, zsh
// gets no value spec and fish gets no -r.
const OptionInfo BILLABLE{"--billable", "", "", "billable entries only"};
const OptionInfo NON_BILLABLE{"--non-billable", "", "", "non-billable entries only"};
// The sixth field lists the choices, which every shell script offers as the only candidates for
// --group; report and export-pdf both take GROUP after the filter options.
const OptionInfo GROUP{"--group",
                       "",
                       "GROUP",
                       "detailed (one row per entry, the default), or grouped by project, "
                       "date or category, each group split by currency",
                       Completion::choices,
                       {"detailed", "project", "date", "category"}};
// The short name -o makes zsh treat -o and --output as one exclusive pair and makes the bash scan
// skip the word after either form. export-pdf declares its own --output with a different help
// instead of this one.
const OptionInfo OUTPUT{"--output", "-o", "FILE", "write to FILE instead of standard output",
                        Completion::file};

// The options that filter entries, as the tabs' filter rows do.
const std::vector<OptionInfo> ENTRY_FILTER_OPTIONS = {FROM,     TO,          PROJECT, CATEGORY_FILTER,
                                                      BILLABLE, NON_BILLABLE};

// ENTRY_FILTER_OPTIONS, then `more`.
std::vector<OptionInfo> filter_options(std::initializer_list<OptionInfo> more) {
    // Starts from a copy so the shared list stays the same between calls; the filters come first,
    // so help and completion list them before the command's own options.
    std::vector<OptionInfo> options = ENTRY_FILTER_OPTIONS;
    // Appends the elements of the initializer list in order; an empty list returns just the six
    // filter options.
    options.insert(options.end(), more);
    // Returned by value, so each command entry below holds its own vector.
    return options;
}

// A view of a string literal, which lives for the whole program, so start and add can keep it
// among their help paragraphs.
constexpr std::string_view ENTRY_OPTIONS_NOTE =
    "Texts are trimmed as in the application; a category of white space only is General.";

}  // namespace

// Options every command accepts; the completion scripts append them after each command's own
// options and offer them before any command word.
const std::vector<OptionInfo>& global_options() {
    // A function-local static is built once, on the first call, and its initialization is
    // thread-safe since C++11, so every caller gets a reference to the same vector.
    static const std::vector<OptionInfo> OPTIONS = {
        {"--database", "", "DATABASE",
         "use this data file instead of QUORVIN_TIME_TRACKER_DB or the default one (an empty value counts as "
         "absent)",
         Completion::file},
        {"--help", "-h", "", "show this help and exit"},
        {"--version", "", "", "show the version and exit"},
    };
    // The reference stays valid for the rest of the program.
    return OPTIONS;
}

// Built like global_options: once, on first call, shared by reference. command_names, the bash
// value-option set and all three script builders walk this vector, so a command added here appears
// in every shell.
const std::vector<CommandInfo>& commands() {
    // The order here is the order in which the completion scripts list commands. Each entry gives
    // the name, a one-line summary, positional arguments, options, help paragraphs, exit-status
    // lines, examples and the handler run for it; {} means none. help has no entry: the scripts
    // add it as an extra word themselves. The trailing true on import's --column marks it
    // repeatable, which zsh turns into a leading * so it can be given several times.
    static const std::vector<CommandInfo> COMMANDS = {
        {"status",
         "Show the running timer.",
         {},
         {{"--format", "", "TEMPLATE",
           "print one line made from TEMPLATE, in which {elapsed}, {seconds}, {project}, {reference}, "
           "{label}, "
           "{category}, {notes}, {billable}, {started}, {started_at} and {project_id} stand for the timer's "
           "values ({{ and }} for braces); nothing is printed when no timer runs"},
          {"--json", "", "", "print the timer as a JSON object (see JSON OUTPUT in the manual)"}},
         {"Shows the project, category, notes, billable flag, start and elapsed time of the timer that runs "
          "for "
          "the data file, whichever program started it. It reads the data file and changes nothing, so a "
          "status "
          "bar may run it every second."},
         {"0  a timer runs", "1  no timer runs, or the data file cannot be read",
          "2  the command line is not valid"},
         {"quorvin status", "quorvin status --format '{elapsed} {project}'"},
         run_status},
        {"start",
         "Start the timer for a project.",
         {{"PROJECT", "the project's id, its label (\"Acme Ltd  [M-1]\") or its name; only active projects",
           Completion::project}},
         {{"--category", "", "CATEGORY", "the category of the work (default General)", Completion::category},
          {"--notes", "", "NOTES", "notes for the entry the timer will make"},
          {"--no-billable", "", "", "record the time as not billable"}},
         {"Starts the timer as the quick start does, with the same refusals: not while a timer runs, not "
          "without "
          "an active project. A name that several active projects share needs the label or the id.",
          ENTRY_OPTIONS_NOTE},
         {"0  the timer was started", "1  it was refused (the message says why)",
          "2  the command line is not valid"},
         {"quorvin start \"Acme Ltd\" --category Development --notes \"Login page\"", "quorvin start 3"},
         run_start},
        {"stop",
         "Stop the running timer and save it as an entry.",
         {},
         {},
         {"Stops the timer as the quick stop does, without asking: the entry is dated on the local date of "
          "the "
          "start and lasts the whole seconds since the start, at least one."},
         {"0  the timer was saved", "1  no timer runs, or saving it failed",
          "2  the command line is not valid"},
         {"quorvin stop"},
         run_stop},
        {"add",
         "Add a time entry by hand.",
         {{"PROJECT", "the project's id, its label or its name (archived projects too)", Completion::project},
          {"DATE", "the date of the work: YYYY-MM-DD (or another ISO 8601 date form), today or yesterday",
           Completion::date},
          {"HOURS", "the hours, as a decimal number (1.5) or as h:mm or h:mm:ss (1:30)"}},
         {{"--category", "", "CATEGORY", "the category of the work (default General)", Completion::category},
          {"--notes", "", "NOTES", "notes"},
          {"--no-billable", "", "", "not billable"}},
         {"Adds an entry with the entry dialog's rules and messages.", ENTRY_OPTIONS_NOTE},
         {},
         {"quorvin add \"Acme Ltd\" today 1.5 --category Meetings", "quorvin add 3 2024-05-06 0:45"},
         run_add},
        {"entries",
         "List time entries.",
         {},
         filter_options({{"--format",
                          "",
                          "FORMAT",
                          "table (the default), csv or json",
                          Completion::choices,
                          {"table", "csv", "json"}}}),
         {"Lists the entries that match the filters, newest date first, as the Time entries tab does. Hours "
          "are "
          "shown with two decimals; csv and json also give the exact seconds."},
         {},
         {"quorvin entries --from 2024-05-01 --to 2024-05-31 --project \"Acme Ltd\"",
          "quorvin entries --format json"},
         run_entries},
        {"report",
         "Run a report, as the Reports tab does.",
         {},
         filter_options({GROUP,
                         {"--format",
                          "",
                          "FORMAT",
                          "table (the default, with the tab's summary), csv (the application's CSV export, "
                          "byte for byte) or json",
                          Completion::choices,
                          {"table", "csv", "json"}},
                         OUTPUT}),
         {"Amounts are computed from each project's current rate; grouped rows add the exact amounts and "
          "round "
          "once."},
         {},
         {"quorvin report --from 2024-05-01 --to 2024-05-31 --group project",
          "quorvin report --format csv -o may.csv"},
         run_report},
        {"export-pdf",
         "Write a report as a PDF file, as the Reports tab's \"Export PDF\" does.",
         {},
         filter_options(
             {GROUP,
              {"--title", "", "TITLE", "the title at the top right of every page (default Time Report)"},
              {"--output", "-o", "FILE", "the PDF file to write (needed)", Completion::file}}),
         {"The subtitle names the dates and the grouping of the report."},
         {},
         {"quorvin export-pdf --from 2024-05-01 --to 2024-05-31 -o may.pdf"},
         run_export_pdf},
        {"import",
         "Import another tracker's data: a preview, then the import.",
         {{"FILE",
           "a Timewarrior export (timew export > file.json), a Hamster database (hamster.db), a "
           "KTimeTracker calendar (.ics), a web tracker's CSV export, or this application's Detailed CSV "
           "export",
           Completion::file}},
         {{"--dry-run", "", "", "show the preview only; write nothing"},
          {"--source",
           "",
           "KIND",
           "read the file as this kind instead of the one its content shows",
           Completion::choices,
           {"timewarrior", "hamster", "ktimetracker", "csv", "quorvin-csv"}},
          {"--project-from", "", "FIELD", "the field that names the project (the preview lists the fields)"},
          {"--category-from", "", "FIELD", "the field that gives the category, or none for General"},
          {"--default-project", "", "NAME",
           "the project of records whose project field is empty (otherwise they "
           "are not imported)",
           Completion::project},
          {"--column",
           "",
           "ROLE=COLUMN",
           "for a CSV file: the column (its heading or its number from 1) that holds ROLE, one of project, "
           "client, description, task, tags, billable, start-date, start-time, end-date, end-time, duration; "
           "nothing after = for none",
           Completion::none,
           {},
           true},
          {"--date-order",
           "",
           "ORDER",
           "for a CSV file: how dates with slashes are written",
           Completion::choices,
           {"auto", "day-first", "month-first"}}},
         {"Reads the file, prints what the import will do (the kind of file, how its records become projects "
          "and "
          "categories, the counts of new and already imported entries, the projects it will make with the "
          "default "
          "rate and currency, every record that cannot be imported with its place and reason, and the first "
          "new "
          "entries), then imports it in one transaction after a pre-import backup into the Backups folder.",
          "Every entry remembers where it came from, so importing the same file, or an export that overlaps "
          "an "
          "earlier one, adds each piece of work once. A failure leaves the data file as it was."},
         {"0  the file was read (and imported, unless --dry-run), also when some records could not be",
          "1  the file cannot be read, or the import failed", "2  the command line is not valid"},
         {"timew export > timew.json && quorvin import timew.json --dry-run",
          "quorvin import ~/.local/share/hamster/hamster.db",
          "quorvin import toggl.csv --column task=Tags --date-order day-first"},
         run_import},
        {"projects",
         "List projects.",
         {},
         {{"--all", "", "", "archived projects too"},
          {"--format",
           "",
           "FORMAT",
           "table (the default), json, or names (one name per line)",
           Completion::choices,
           {"table", "json", "names"}}},
         {"Lists the active projects (with --all, the archived ones after them), ordered by name."},
         {},
         {"quorvin projects --all"},
         run_projects},
        {"categories",
         "List the categories in use.",
         {},
         {},
         {"Lists the distinct categories of all entries, as the category filters offer them."},
         {},
         {"quorvin categories"},
         run_categories},
        {"completion",
         "Print the shell completion script for bash, zsh or fish.",
         {{"SHELL", "bash, zsh or fish", Completion::choices, {"bash", "zsh", "fish"}}},
         {},
         {"The installed package puts these scripts where the shells find them; this prints them for a shell "
          "set up by hand."},
         {},
         {"quorvin completion bash > ~/.local/share/bash-completion/completions/quorvin"},
         run_completion},
    };
    return COMMANDS;
}

}  // namespace quorvin::cli
