// The shell completions, run by the real shells, and the manual page, read by groff: what they offer and
// say matches the commands.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "cli/command_table.h"
#include "cli/shell_docs.h"
#include "database/time_tracker_db.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::shell_quote;

// Each test gets a temporary folder containing a bin/quorvin link to the built program and a data
// file with three projects, each holding one entry in the category "Design review".
class ShellDocs : public ::testing::Test {
protected:
    ShellDocs() {
        // The completions ask `quorvin` for names: it must be found on PATH.
        fs::create_directories(dir / "bin");
        // The link's name is what makes the completions' calls to `quorvin` run this build.
        fs::create_symlink(QUORVIN_CLI, dir / "bin" / "quorvin");
        // db is local to the constructor, so it goes out of scope before any test starts a shell.
        TimeTrackerDB db(data);
        for (const char* name : {"Acme Ltd", "Alpha", "Beta"}) {
            const auto id = db.add_project({.name = name, .billing_rate = "1", .currency = "USD"});
            db.add_entry(
                {.project_id = id, .entry_date = "2024-05-06", .hours = "1", .category = "Design review"});
        }
    }
    // The bin folder is put in front of the existing PATH. "$PATH" stays in double quotes so the
    // shell expands it when the command runs.
    std::string path_prefix() const { return "PATH=" + shell_quote((dir / "bin").string()) + ":\"$PATH\" "; }

    // The candidates bash offers for the words, the last being the one completed, one per line.
    std::string bash(const std::vector<std::string>& words) {
        // The script is written afresh for each call. COMP_WORDS holds every word shell-quoted,
        // and COMP_CWORD is the last index; for {"quorvin", "st"} it is 1. Standard error is
        // merged so script errors appear in the result.
        const fs::path script = dir / "quorvin.bash";
        testing::write_file(script, cli::completion_script("bash"));
        std::string array;
        for (const std::string& word : words)
            array += " " + shell_quote(word);
        const std::string program = fmt::format(
            "source {}; COMP_WORDS=({}); COMP_CWORD={}; _quorvin; printf '%s\\n' \"${{COMPREPLY[@]}}\" | "
            "sort",
            shell_quote(script.string()), array, words.size() - 1);
        return run_command(path_prefix() + "bash -c " + shell_quote(program) + " 2>&1");
    }

    // The candidates fish offers for a command line, without their descriptions.
    std::string fish(const std::string& line) {
        // complete -C prints each candidate with a tab before its description; the replace cuts
        // everything from the tab on. HOME and --no-config keep the user's own fish setup out of
        // the run.
        const fs::path script = dir / "quorvin.fish";
        testing::write_file(script, cli::completion_script("fish"));
        const std::string program =
            fmt::format("source {}; complete -C {} | string replace -r '\\t.*' '' | sort",
                        shell_quote(script.string()), shell_quote(line));
        return run_command(path_prefix() + "HOME=" + shell_quote(dir.path().string()) +
                           " fish --no-config -c " + shell_quote(program) + " 2>&1");
    }

    testing::TempDir dir;
    fs::path data = dir / "data.db";
};

TEST_F(ShellDocs, BashCompletesCommandsOptionsChoicesAndNamesFromTheDataFile) {
    EXPECT_EQ(bash({"quorvin", "st"}), "start\nstatus\nstop\n");
    EXPECT_EQ(bash({"quorvin", "report", "--gr"}), "--group\n");
    EXPECT_EQ(bash({"quorvin", "report", "--group", ""}), "category\ndate\ndetailed\nproject\n");
    EXPECT_EQ(bash({"quorvin", "completion", ""}), "bash\nfish\nzsh\n");
    // Names are read from the file given by --database, only those starting with "A" are offered,
    // and bash escapes the space with a backslash.
    EXPECT_EQ(bash({"quorvin", "--database", data.string(), "start", "A"}), "Acme\\ Ltd\nAlpha\n");
    // A --database given after the command is still used to read the categories.
    EXPECT_EQ(bash({"quorvin", "start", "--database", data.string(), "--category", "Des"}),
              "Design\\ review\n");
    // The word after a project offers the date words; the next word (hours) offers nothing, and
    // printf of the empty reply prints a single empty line.
    EXPECT_EQ(bash({"quorvin", "--database", data.string(), "add", "Beta", ""}), "today\nyesterday\n");
    EXPECT_EQ(bash({"quorvin", "--database", data.string(), "add", "Beta", "today", ""}), "\n");
}

TEST_F(ShellDocs, FishCompletesCommandsOptionsChoicesAndNamesFromTheDataFile) {
    EXPECT_EQ(fish("quorvin st"), "start\nstatus\nstop\n");
    EXPECT_EQ(fish("quorvin entries --format "), "csv\njson\ntable\n");
    // Fish shows the same names without escaping the space.
    EXPECT_EQ(fish("quorvin --database " + data.string() + " start A"), "Acme Ltd\nAlpha\n");
    EXPECT_EQ(fish("quorvin import --so"), "--source\n");
}

// zsh -n checks only the syntax. compinit then has to map quorvin to _quorvin from the fpath
// folder, and autoload +X has to load the function body.
TEST_F(ShellDocs, ZshLoadsTheCompletionAsTheFunctionOfQuorvin) {
    fs::create_directories(dir / "functions");
    const fs::path script = dir / "functions" / "_quorvin";
    testing::write_file(script, cli::completion_script("zsh"));
    int status = -1;
    EXPECT_EQ(run_command("zsh -n " + shell_quote(script.string()) + " 2>&1", &status), "");
    EXPECT_EQ(status, 0);
    const std::string program = fmt::format(
        "fpath=({} $fpath); autoload -Uz compinit; compinit -u -d {}; print -r -- $_comps[quorvin]; "
        "autoload -Uz +X _quorvin && print loaded",
        shell_quote((dir / "functions").string()), shell_quote((dir / "zcompdump").string()));
    EXPECT_EQ(run_command("HOME=" + shell_quote(dir.path().string()) + " zsh -f -c " + shell_quote(program) +
                          " 2>&1"),
              "_quorvin\nloaded\n");
}

// -ww turns on every warning and -z discards the output, so any text left over is a warning.
TEST_F(ShellDocs, TheManualPageIsCleanAndNamesEveryCommandAndOption) {
    const fs::path page = dir / "quorvin.1";
    testing::write_file(page, cli::man_page());
    // groff's warnings: every one of them, as the stricter readers of Debian's packages would.
    EXPECT_EQ(run_command("groff -man -Tutf8 -ww -z " + shell_quote(page.string()) + " 2>&1"), "");
    // col -b removes the overstriking man uses for bold, so section names appear as plain lines.
    const std::string text =
        run_command("MANWIDTH=100 man -l " + shell_quote(page.string()) + " 2>&1 | col -b");
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "GLOBAL OPTIONS",
                                "JSON OUTPUT", "ENVIRONMENT", "FILES", "EXIT STATUS"}) {
        EXPECT_NE(text.find(fmt::format("\n{}\n", section)), std::string::npos) << section;
    }
    // Every command and option in the command table must appear in the page, so adding one to the
    // table also requires documenting it.
    for (const cli::CommandInfo& command : cli::commands()) {
        EXPECT_NE(text.find(fmt::format("quorvin {}", command.name)), std::string::npos) << command.name;
        for (const cli::OptionInfo& option : command.options)
            EXPECT_NE(text.find(std::string(option.name)), std::string::npos) << command.name << option.name;
    }
    EXPECT_NE(text.find("quorvin status --format '{elapsed} {project}'"), std::string::npos);
}

}  // namespace
}  // namespace quorvin
