// Tests of the real executable: help, command-line errors, exit statuses and the data file it opens.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "expected_help.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using testing::PrintTo;

using testing::HELP_80;
using testing::USAGE_80;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

using Environment = std::map<std::string, std::optional<std::string>>;

// A sandbox for one launch: the working folder holds the home, LOCALAPPDATA and XDG folders, so
// everything the process could create lands inside it; its output is captured elsewhere.
class Sandbox {
public:
    fs::path world() const { return world_.path(); }

    // Runs the executable with a clean environment: the sandbox's folders, an 80-column output and
    // the offscreen GUI platform, then `changes` (a value of nullopt removes the variable).
    Outcome launch(const std::vector<std::string>& args, const Environment& changes = {},
                   const std::string& argv0 = QUORVIN_EXECUTABLE) const {
        Environment environment = {
            {"HOME", (world() / "home").string()},
            {"LOCALAPPDATA", (world() / "local").string()},
            {"XDG_DATA_HOME", (world() / "xdg").string()},
            {"COLUMNS", "80"},
            {"QT_QPA_PLATFORM", "offscreen"},
        };
        for (const auto& [name, value] : changes)
            environment[name] = value;
        std::vector<std::string> env_strings;
        for (const auto& [name, value] : environment) {
            if (value) env_strings.push_back(name + "=" + *value);
        }
        std::vector<std::string> arg_strings{argv0};
        arg_strings.insert(arg_strings.end(), args.begin(), args.end());
        const auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> result;
            for (auto& s : strings)
                result.push_back(s.data());
            result.push_back(nullptr);
            return result;
        };
        auto argv = pointers(arg_strings);
        auto envp = pointers(env_strings);
        const fs::path out_file = capture_.path() / "out";
        const fs::path err_file = capture_.path() / "err";

        const pid_t child = fork();
        if (child == 0) {
            const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || chdir(world().c_str()) != 0) _exit(127);
            dup2(out, 1);
            dup2(err, 2);
            execve(QUORVIN_EXECUTABLE, argv.data(), envp.data());
            _exit(127);
        }
        int raw = 0;
        waitpid(child, &raw, 0);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testing::read_file(out_file),
                testing::read_file(err_file)};
    }

    // Everything the launches left in the working folder, relative to it.
    std::vector<std::string> contents() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(world()))
            found.push_back(fs::relative(entry.path(), world()).string());
        return found;
    }

private:
    TempDir world_;
    TempDir capture_;
};

TEST(Executable, HelpGoesToStandardOutputWithStatus0) {
    Sandbox sandbox;
    for (const auto& args : std::vector<std::vector<std::string>>{{"-h"}, {"--help"}, {"--he", "--bogus"}}) {
        const Outcome outcome = sandbox.launch(args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, HELP_80);
        EXPECT_EQ(outcome.err, "");
    }
    // Without COLUMNS and without a terminal the width is 80 as well.
    EXPECT_EQ(sandbox.launch({"-h"}, {{"COLUMNS", std::nullopt}}).out, HELP_80);
    EXPECT_TRUE(sandbox.contents().empty());
}

TEST(Executable, HelpFollowsColumns) {
    Sandbox sandbox;
    const Outcome outcome = sandbox.launch({"-h"}, {{"COLUMNS", "40"}});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(
        outcome.out.starts_with("usage: quorvin-time-tracker [-h]\n"
                                "                            [--database DATABASE]\n"))
        << outcome.out;
    EXPECT_NE(outcome.out.find("  --database DATABASE\n                  Use an alternate\n"),
              std::string::npos)
        << outcome.out;
}

struct InvalidLine {
    std::vector<std::string> args;
    std::string message;
};

// Each of these would open (and create) a data file if it were accepted.
const InvalidLine INVALID_LINES[] = {
    {{"--quick-start", "--quick-stop"}, "argument --quick-stop: not allowed with argument --quick-start"},
    {{"--database", "x.db", "--quick-stop", "--quick-start"},
     "argument --quick-start: not allowed with argument --quick-stop"},
    {{"--quick", "--database", "x.db"}, "ambiguous option: --quick could match --quick-start, --quick-stop"},
    {{"--database", "x.db", "extra", "--bogus"}, "unrecognized arguments: extra --bogus"},
    {{"-x"}, "unrecognized arguments: -x"},
    {{"--database"}, "argument --database: expected one argument"},
    {{"--context"}, "argument --context: expected one argument"},
    {{"--database", "x.db", "--smoke-test=1"}, "argument --smoke-test: ignored explicit argument '1'"},
};

TEST(Executable, InvalidCommandLineWritesUsageAndErrorWithStatus2AndTouchesNothing) {
    Sandbox sandbox;
    for (const auto& [args, message] : INVALID_LINES) {
        const Outcome outcome = sandbox.launch(args);
        EXPECT_EQ(outcome.status, 2) << message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, USAGE_80 + "quorvin-time-tracker: error: " + message + "\n");
    }
    // Not even the default data folder.
    EXPECT_EQ(sandbox.launch({"--quick"}, {{"LOCALAPPDATA", ""}}).status, 2);
    EXPECT_EQ(sandbox.launch({"--quick"}, {{"LOCALAPPDATA", std::nullopt}}).status, 2);
    EXPECT_EQ(sandbox.contents(), std::vector<std::string>{});
}

TEST(Executable, UsageNamesTheProgramAsStarted) {
    Sandbox sandbox;
    const Outcome outcome = sandbox.launch({"--bogus"}, {}, "/opt/tools/qtt");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "usage: qtt [-h] [--database DATABASE] [--smoke-test]\n"
              "           [--quick-start | --quick-stop] [--context CONTEXT]\n"
              "qtt: error: unrecognized arguments: --bogus\n");
}

struct Start {
    const char* name;
    std::vector<std::string> args;
    Environment environment;
    std::string data_file;  // relative to the working folder
};

// The executable opens the data file chosen from the option, the variable and the default
// location, and creates the data folder only for the default.
const Start STARTS[] = {
    {"OptionRelativeWithNewFolders", {"--database", "New/Sub/times.db"}, {}, "New/Sub/times.db"},
    {"NothingInTheOptionIsExpanded", {"--database", "~/$HOME/x.db"}, {}, "~/$HOME/x.db"},
    {"NothingInTheVariableIsExpanded", {}, {{"QUORVIN_TIME_TRACKER_DB", "~/%HOME%/x.db"}}, "~/%HOME%/x.db"},
    {"OptionBeatsVariable", {"--data=opt.db"}, {{"QUORVIN_TIME_TRACKER_DB", "env.db"}}, "opt.db"},
    {"EmptyOptionGivesVariable", {"--database="}, {{"QUORVIN_TIME_TRACKER_DB", "env.db"}}, "env.db"},
    {"EmptyVariableGivesDefault",
     {"--database", ""},
     {{"QUORVIN_TIME_TRACKER_DB", ""}},
     "local/Quorvin Software/Quorvin Time Tracker/quorvin_time_tracker.db"},
    {"EmptyLocalAppDataIsRelative",
     {},
     {{"LOCALAPPDATA", ""}},
     "Quorvin Software/Quorvin Time Tracker/quorvin_time_tracker.db"},
    {"XdgDataHomeWithoutLocalAppData",
     {},
     {{"LOCALAPPDATA", std::nullopt}},
     "xdg/Quorvin Software/Quorvin Time Tracker/quorvin_time_tracker.db"},
    {"HomeWithoutEither",
     {},
     {{"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}},
     "home/.local/share/Quorvin Software/Quorvin Time Tracker/quorvin_time_tracker.db"},
};

class ExecutableStart : public ::testing::TestWithParam<Start> {};

TEST_P(ExecutableStart, OpensTheChosenDataFile) {
    Sandbox sandbox;
    std::vector<std::string> args = GetParam().args;
    args.push_back("--smoke-test");
    const Outcome outcome = sandbox.launch(args, GetParam().environment);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");

    const fs::path data_file = sandbox.world() / GetParam().data_file;
    ASSERT_TRUE(fs::is_regular_file(data_file));
    // Only the data file (its folders, and SQLite's companions while open) was created.
    const std::string top = fs::path(GetParam().data_file).begin()->string();
    for (const auto& entry : sandbox.contents())
        EXPECT_TRUE(entry.starts_with(top)) << entry;
    // A new data file holds the five tables and the default settings.
    int status = 0;
    const std::string tables =
        testing::run_command("sqlite3 " + testing::shell_quote(data_file.string()) +
                                 " \"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name; "
                                 "SELECT count(*) FROM settings;\"",
                             &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tables, "active_timer\nprojects\nseed_imports\nsettings\ntime_entries\n5\n");
}

INSTANTIATE_TEST_SUITE_P(Executable, ExecutableStart, ::testing::ValuesIn(STARTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Executable, DataFileUnderAFileFailsWithStatus1OnStandardError) {
    Sandbox sandbox;
    testing::write_file(sandbox.world() / "blocker", "a file, not a folder");
    const Outcome outcome = sandbox.launch({"--database", "blocker/times.db", "--smoke-test"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(
        outcome.err.starts_with("Quorvin Time Tracker could not open the data file blocker/times.db: "))
        << outcome.err;
    EXPECT_NE(outcome.err.find("Not a directory"), std::string::npos) << outcome.err;
    EXPECT_EQ(sandbox.contents(), std::vector<std::string>{"blocker"});
}

// A display that does not answer (a stale DISPLAY after ssh or in tmux) is a failed start like any
// other, for every front end: the line on standard error, status 1, and the store closed first
// (SQLite removes its companion files when the last connection closes).
TEST(Executable, UnreachableDisplayFailsWithStatus1OnStandardError) {
#ifdef QUORVIN_NO_WINDOWS
    GTEST_SKIP() << "this build has no windows";
#endif
    const struct {
        const char* name;
        Environment environment;
        std::string error;
    } displays[] = {
        {"X11",
         {{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", ":77"}},
         "No display is available for the window: cannot open the X11 display \":77\"; WAYLAND_DISPLAY is "
         "unset."},
        {"Wayland",
         {{"QT_QPA_PLATFORM", std::nullopt}, {"WAYLAND_DISPLAY", "wayland-77"}, {"XDG_RUNTIME_DIR", "."}},
         "No display is available for the window: DISPLAY is unset; cannot connect to the Wayland display "
         "\"wayland-77\"."},
        {"Wayland asked for",
         {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":77"}, {"XDG_RUNTIME_DIR", "."}},
         "No display is available for the window: cannot connect to the Wayland display \"wayland-0\"."},
    };
    for (const auto& display : displays) {
        for (const std::vector<std::string>& front_end :
             {std::vector<std::string>{}, {"--quick-start"}, {"--quick-stop"}}) {
            SCOPED_TRACE(std::string(display.name) + (front_end.empty() ? "" : " " + front_end[0]));
            Sandbox sandbox;
            std::vector<std::string> args{"--database", "times.db"};
            args.insert(args.end(), front_end.begin(), front_end.end());
            const Outcome outcome = sandbox.launch(args, display.environment);
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(outcome.err, "Quorvin Time Tracker could not start: " + display.error + "\n");
            EXPECT_EQ(sandbox.contents(), std::vector<std::string>{"times.db"});
        }
    }
}

}  // namespace
}  // namespace quorvin
