// The manual page quorvin(1), made from the command table.
#include <fmt/format.h>

#include "cli/command_table.h"
#include "cli/shell_docs.h"
#include "paths/paths.h"

namespace quorvin::cli {

namespace {

// Text for the man macros: backslashes and hyphens escaped, and a leading dot or quote kept literal.
std::string roff(std::string_view text) {
    // Each backslash becomes "\e" and each hyphen "\-", so "--json" gives "\-\-json".
    std::string result;
    for (char c : text) {
        if (c == '\\') {
            result += "\\e";
        } else if (c == '-') {
            result += "\\-";
        } else {
            result.push_back(c);
        }
    }
    // A leading dot or apostrophe would make roff read the line as a request; the zero-width "\&"
    // keeps it as text. Escaping never changes the first character, so testing `result` is the
    // same as testing `text`.
    if (!result.empty() && (result.front() == '.' || result.front() == '\'')) result.insert(0, "\\&");
    return result;
}

std::string option_item(const OptionInfo& option) {
    std::string head;
    // Gives, for example, a bold short name, a comma, the bold long name and an italic value name;
    // each piece is optional except the long name.
    if (!option.short_name.empty()) head += fmt::format("\\fB{}\\fR, ", roff(option.short_name));
    head += fmt::format("\\fB{}\\fR", roff(option.name));
    if (!option.value_name.empty()) head += fmt::format(" \\fI{}\\fR", roff(option.value_name));
    // .TP makes the next line the tag and the line after it the indented paragraph.
    return fmt::format(".TP\n{}\n{}\n", head, roff(option.help));
}

// The shapes of the JSON outputs, which stay stable: members are only ever added.
constexpr std::string_view JSON_SECTION = R"SH(.SH JSON OUTPUT
Numbers of hours and money are strings with two decimals (\fB"1.50"\fR), so that no reader rounds them
again; seconds and ids are numbers; an absent value is \fBnull\fR. Members are never renamed or removed;
new ones may be added.
.TP
.B status \-\-json
\fB{"running": false}\fR, or \fB{"running": true, "project_id", "project", "reference", "category",
"notes", "billable", "started_at", "elapsed_seconds", "elapsed"}\fR, \fBstarted_at\fR in UTC
(2024\-05\-06T14:03:09+00:00) and \fBelapsed\fR as HH:MM:SS.
.TP
.B entries \-\-format json
An array of \fB{"id", "date", "project_id", "project", "reference", "category", "notes", "billable",
"duration_seconds", "hours", "currency", "started_at", "ended_at", "reconstructed"}\fR, newest date first.
.TP
.B report \-\-format json
\fB{"group", "from", "to", "project_id", "category", "billable", "rows", "totals"}\fR: the filters as
applied, the report rows \fB{"date", "project", "reference", "category", "billable", "hours", "currency",
"amount", "notes"}\fR (the fields of the CSV export), and \fB{"hours", "billable_hours",
"non_billable_hours", "amounts", "entry_count"}\fR, \fBamounts\fR mapping each currency code to the sum
of its billable amounts.
.TP
.B projects \-\-format json
An array of \fB{"id", "name", "reference", "label", "rate", "rate_cents", "currency", "active", "notes"}\fR.
)SH";

}  // namespace

std::string man_page() {
    std::string text =
        fmt::format(".TH QUORVIN 1 \"\" \"{} {}\" \"User Commands\"\n", roff(APP_NAME), APP_VERSION);
    text += fmt::format(".SH NAME\nquorvin \\- command\\-line companion of {}\n", roff(APP_NAME));
    text += ".SH SYNOPSIS\n";
    // One synopsis block per command, each ended by .br so that every command starts on its own
    // line; the global --database appears in each.
    for (const CommandInfo& command : commands()) {
        // .RB and .IR alternate fonts word by word: the brackets roman, the option bold, the value
        // italic.
        text += fmt::format(".B quorvin\n.RB [ \\-\\-database\n.IR DATABASE ]\n.B {}\n", roff(command.name));
        if (!command.options.empty()) text += ".RI [ options ]\n";
        for (const ArgumentInfo& argument : command.arguments)
            text += fmt::format(".I {}\n", roff(argument.name));
        text += ".br\n";
    }
    text += fmt::format(
        ".SH DESCRIPTION\n{}\n",
        roff(fmt::format(
            "quorvin drives {} from scripts, status bars and terminals. It works on the same data file "
            "as the application, through the same store with the same rules and messages, and may "
            "run while the application's window is open: a timer it starts or stops shows in the "
            "window within a second.",
            APP_NAME)));
    text +=
        ".PP\nResults go to standard output; errors go to standard error with a non\\-zero exit status.\n";
    text += ".SH COMMANDS\n";
    for (const CommandInfo& command : commands()) {
        text += fmt::format(".SS {}\n", roff(command.name));
        text += ".B quorvin " + roff(command.name) + "\n";
        if (!command.options.empty()) text += ".RI [ options ]\n";
        for (const ArgumentInfo& argument : command.arguments)
            text += fmt::format(".I {}\n", roff(argument.name));
        text += fmt::format(".PP\n{}\n", roff(command.summary));
        for (std::string_view paragraph : command.description)
            text += fmt::format(".PP\n{}\n", roff(paragraph));
        for (const ArgumentInfo& argument : command.arguments)
            text += fmt::format(".TP\n\\fI{}\\fR\n{}\n", roff(argument.name), roff(argument.help));
        for (const OptionInfo& option : command.options)
            text += option_item(option);
        // Each line is split at its first double space into tag and text: "0  A timer runs" gives
        // the tag "0" and the text "A timer runs".
        if (!command.exit_status.empty()) {
            text += ".PP\nExit status:\n";
            for (std::string_view line : command.exit_status) {
                const std::size_t gap = line.find("  ");
                text +=
                    fmt::format(".TP\n.B {}\n{}\n", roff(line.substr(0, gap)), roff(line.substr(gap + 2)));
            }
        }
        if (!command.examples.empty()) {
            // The examples go in a no-fill block (.nf … .fi) indented by .RS/.RE, so their line
            // breaks and spacing stay as written.
            text += ".PP\nExamples:\n.PP\n.RS\n.nf\n";
            for (std::string_view example : command.examples)
                text += roff(example) + "\n";
            text += ".fi\n.RE\n";
        }
    }
    text += ".SH GLOBAL OPTIONS\nThese may stand before or after the command.\n";
    for (const OptionInfo& option : global_options())
        text += option_item(option);
    text += JSON_SECTION;
    text += fmt::format(
        ".SH ENVIRONMENT\n.TP\n.B {}\nThe data file to use when \\fB\\-\\-database\\fR is not given (an "
        "empty value "
        "counts as unset).\n.TP\n.B LOCALAPPDATA\nThe base folder of the data folder; when unset, "
        "\\fB$XDG_DATA_HOME\\fR, else \\fI~/.local/share\\fR.\n",
        DATABASE_ENV_VAR);
    // "{{base}}" is fmt's escape for a literal "{base}", the base folder the ENVIRONMENT section
    // describes.
    text += fmt::format(
        ".SH FILES\n.TP\n.I {{base}}/{}/{}/{}\nThe default data file.\n.TP\n.I {{base}}/{}/{}/Backups\nWhere "
        "\\fBimport\\fR puts its pre\\-import backups.\n",
        roff(PUBLISHER), roff(APP_NAME), roff(DATABASE_FILE_NAME), roff(PUBLISHER), roff(APP_NAME));
    text +=
        ".SH EXIT STATUS\n.TP\n.B 0\nSuccess (for \\fBstatus\\fR: a timer runs).\n.TP\n.B 1\nAn error, "
        "reported "
        "on standard error (for \\fBstatus\\fR: no timer runs).\n.TP\n.B 2\nThe command line is not valid.\n";
    return text;
}

}  // namespace quorvin::cli
