// Tests of the command-line parser and its usage, help and error texts.
#include "main/command_line.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "expected_help.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

using Args = std::vector<std::string>;

struct Accepted {
    Args args;
    std::string expected;  // as describe() writes the options
};

// An optional prints as [value] or as "-", so an empty value "[]" stays distinct from an absent
// one. The flags print as 0 or 1.
std::string describe(const RunOptions& options) {
    const auto text = [](const std::optional<std::string>& value) {
        return value ? "[" + *value + "]" : "-";
    };
    return "database=" + text(options.db_path) + " smoke=" + std::to_string(options.smoke_test) +
           " quick_start=" + std::to_string(options.quick_start) +
           " quick_stop=" + std::to_string(options.quick_stop) + " context=" + text(options.context);
}

// Valid command lines give exactly these options (values as given; the start treats "" as absent).
const Accepted ACCEPTED[] = {
    {{}, "database=- smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database", "x.db"}, "database=[x.db] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database=D:\\Work\\times.db"},
     "database=[D:\\Work\\times.db] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--data", "x.db"}, "database=[x.db] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--d=x.db"}, "database=[x.db] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database="}, "database=[] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database", ""}, "database=[] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database", "a", "--database", "b"}, "database=[b] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database", "a", "--database="}, "database=[] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database=a=b"}, "database=[a=b] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--data=-x"}, "database=[-x] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database", "-5"}, "database=[-5] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database", "-1.5"}, "database=[-1.5] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database", "-.5"}, "database=[-.5] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database", "-"}, "database=[-] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--database", "-x y"}, "database=[-x y] smoke=0 quick_start=0 quick_stop=0 context=-"},
    {{"--smoke"}, "database=- smoke=1 quick_start=0 quick_stop=0 context=-"},
    {{"--smoke-test", "--smoke-test"}, "database=- smoke=1 quick_start=0 quick_stop=0 context=-"},
    {{"--quick-start", "--context", "C:\\Users\\me\\file.txt"},
     "database=- smoke=0 quick_start=1 quick_stop=0 context=[C:\\Users\\me\\file.txt]"},
    {{"--quick-start", "--quick-start"}, "database=- smoke=0 quick_start=1 quick_stop=0 context=-"},
    {{"--quick-sta"}, "database=- smoke=0 quick_start=1 quick_stop=0 context=-"},
    {{"--quick-sto", "--smoke-test"}, "database=- smoke=1 quick_start=0 quick_stop=1 context=-"},
    {{"--context="}, "database=- smoke=0 quick_start=0 quick_stop=0 context=[]"},
    {{"--cont", "a=b", "--context", "c"}, "database=- smoke=0 quick_start=0 quick_stop=0 context=[c]"},
    {{"--smoke-test", "--database", "d.db", "--quick-stop", "--context=x"},
     "database=[d.db] smoke=1 quick_start=0 quick_stop=1 context=[x]"},
};

// This lets gtest name a failing case by its arguments.
void PrintTo(const Accepted& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.args);
}

class Accepts : public ::testing::TestWithParam<Accepted> {};

// Unique prefixes such as --data, --d, --quick-sta and --cont expand to their option, and a
// repeated option keeps its last value. A value starting with "-" is taken when it looks like a
// negative number (-5, -1.5, -.5), is "-" alone, contains a space or follows "=". "a=b" after
// --cont is just a value.
TEST_P(Accepts, GivesTheOptions) {
    const auto result = parse_command_line(GetParam().args);
    // The result is a variant. Only RunOptions means the line was accepted.
    ASSERT_TRUE(std::holds_alternative<RunOptions>(result));
    EXPECT_EQ(describe(std::get<RunOptions>(result)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Accepts, ::testing::ValuesIn(ACCEPTED));

// -h wins when it is met before any error; ambiguities are found before anything is taken.
const Args HELP[] = {
    {"-h"},
    {"--help"},
    {"--he"},
    {"-hh"},
    {"-h", "--bogus"},
    {"--database", "x", "-h", "--quick-start", "--quick-stop"},
    {"-h", "--database"},
};

// "-h" gives help even before an unknown option or a missing value. Conflicts and ambiguities
// found anywhere on the line take precedence, as the rejected cases show.
TEST(CommandLine, HelpWhenAskedBeforeAnyError) {
    for (const auto& args : HELP) {
        EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse_command_line(args)))
            << ::testing::PrintToString(args);
    }
}

struct Rejected {
    Args args;
    std::string message;
};

const Rejected REJECTED[] = {
    {{"--quick-start", "--quick-stop"}, "argument --quick-stop: not allowed with argument --quick-start"},
    {{"--quick-stop", "--quick-start"}, "argument --quick-start: not allowed with argument --quick-stop"},
    {{"--quick-sto", "--database", "x", "--quick-sta"},
     "argument --quick-start: not allowed with argument --quick-stop"},
    {{"--quick-start", "--quick-stop", "-h"},
     "argument --quick-stop: not allowed with argument --quick-start"},
    {{"--quick-start", "--quick-stop", "--database"},
     "argument --quick-stop: not allowed with argument --quick-start"},
    {{"--quick"}, "ambiguous option: --quick could match --quick-start, --quick-stop"},
    {{"--quick-s"}, "ambiguous option: --quick-s could match --quick-start, --quick-stop"},
    {{"--quick=x"}, "ambiguous option: --quick=x could match --quick-start, --quick-stop"},
    {{"-h", "--database", "--q"}, "ambiguous option: --q could match --quick-start, --quick-stop"},
    {{"--=x"},
     "ambiguous option: --=x could match --help, --database, --smoke-test, --quick-start, --quick-stop, "
     "--context"},
    {{"--bogus"}, "unrecognized arguments: --bogus"},
    {{"a", "--database", "x", "b"}, "unrecognized arguments: a b"},
    {{"-x"}, "unrecognized arguments: -x"},
    {{"-d"}, "unrecognized arguments: -d"},
    {{"-database"}, "unrecognized arguments: -database"},
    {{"---database"}, "unrecognized arguments: ---database"},
    {{"-5"}, "unrecognized arguments: -5"},
    {{"-"}, "unrecognized arguments: -"},
    {{""}, "unrecognized arguments: "},
    {{"", "x"}, "unrecognized arguments:  x"},
    {{"--"}, "unrecognized arguments: --"},
    {{"--smoke-test", "--", "--database", "x"}, "unrecognized arguments: -- --database x"},
    {{"--database", "x", "--", "y"}, "unrecognized arguments: -- y"},
    {{"--database"}, "argument --database: expected one argument"},
    {{"--context"}, "argument --context: expected one argument"},
    {{"--data"}, "argument --database: expected one argument"},
    {{"--database", "--smoke-test"}, "argument --database: expected one argument"},
    {{"--database", "-x"}, "argument --database: expected one argument"},
    {{"--database", "-1e5"}, "argument --database: expected one argument"},
    {{"--database", "--"}, "argument --database: expected one argument"},
    {{"--database", "--", "x"}, "argument --database: expected one argument"},
    {{"--bogus", "--context"}, "argument --context: expected one argument"},
    {{"--smoke-test=x"}, "argument --smoke-test: ignored explicit argument 'x'"},
    {{"--smoke=x"}, "argument --smoke-test: ignored explicit argument 'x'"},
    {{"--smoke-test="}, "argument --smoke-test: ignored explicit argument ''"},
    {{"--quick-start=1"}, "argument --quick-start: ignored explicit argument '1'"},
    {{"--quick-stop="}, "argument --quick-stop: ignored explicit argument ''"},
    {{"--help=x"}, "argument -h/--help: ignored explicit argument 'x'"},
    {{"-hfoo"}, "argument -h/--help: ignored explicit argument 'foo'"},
    {{"-h=foo"}, "argument -h/--help: ignored explicit argument 'foo'"},
    {{"-h="}, "argument -h/--help: ignored explicit argument ''"},
    {{"-hhx"}, "argument -h/--help: ignored explicit argument 'x'"},
    {{"--smoke-test=it's"}, "argument --smoke-test: ignored explicit argument \"it's\""},
    {{"--smoke-test=a'b\"c"}, "argument --smoke-test: ignored explicit argument 'a\\'b\"c'"},
    {{"--smoke-test=a\tb\\"}, "argument --smoke-test: ignored explicit argument 'a\\tb\\\\'"},
    {{"--smoke-test=\xc3\xa9\x01"}, "argument --smoke-test: ignored explicit argument '\xc3\xa9\\x01'"},
    {{"--smoke-test=\xff"}, "argument --smoke-test: ignored explicit argument '\\udcff'"},
};

// This lets gtest name a failing case by its arguments.
void PrintTo(const Rejected& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.args);
}

class Rejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(Rejects, WithTheMessage) {
    const auto result = parse_command_line(GetParam().args);
    // A refusal is a CommandLineError whose message is the text after "error: ".
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(result));
    EXPECT_EQ(std::get<CommandLineError>(result).message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Rejects, ::testing::ValuesIn(REJECTED));

// The name is the last path component. An empty path, or one ending in a slash, falls back to the
// default name.
TEST(CommandLine, ProgramNameIsTheFileName) {
    EXPECT_EQ(program_name("/usr/local/bin/quorvin-time-tracker"), "quorvin-time-tracker");
    EXPECT_EQ(program_name("./qtt"), "qtt");
    EXPECT_EQ(program_name("qtt"), "qtt");
    EXPECT_EQ(program_name(""), "quorvin-time-tracker");
    EXPECT_EQ(program_name("/opt/"), "quorvin-time-tracker");
}

struct Layout {
    std::string prog;
    int columns;
    std::string text;
};

// The help as argparse lays it out: narrow outputs wrap the usage under the first option, move
// help texts under their option and break hyphenated words after the hyphen.
const Layout HELP_LAYOUTS[] = {
    {"quorvin-time-tracker", 80, testing::HELP_80},
    {"quorvin-time-tracker", 200,
     "usage: quorvin-time-tracker [-h] [--database DATABASE] [--smoke-test] [--quick-start | --quick-stop] "
     "[--context CONTEXT]\n"
     "\n"
     "Quorvin Time Tracker\n"
     "\n"
     "options:\n"
     "  -h, --help           show this help message and exit\n"
     "  --database DATABASE  Use an alternate database file\n"
     "  --smoke-test         Open briefly and exit\n"
     "  --quick-start        Open the Windows quick-start dialog\n"
     "  --quick-stop         Stop and save the active timer\n"
     "  --context CONTEXT    Optional file or folder path to include in quick-start notes\n"},
    {"quorvin-time-tracker", 40,
     "usage: quorvin-time-tracker [-h]\n"
     "                            [--database DATABASE]\n"
     "                            [--smoke-test]\n"
     "                            [--quick-start | --quick-stop]\n"
     "                            [--context CONTEXT]\n"
     "\n"
     "Quorvin Time Tracker\n"
     "\n"
     "options:\n"
     "  -h, --help      show this help\n"
     "                  message and exit\n"
     "  --database DATABASE\n"
     "                  Use an alternate\n"
     "                  database file\n"
     "  --smoke-test    Open briefly and\n"
     "                  exit\n"
     "  --quick-start   Open the Windows\n"
     "                  quick-start dialog\n"
     "  --quick-stop    Stop and save the\n"
     "                  active timer\n"
     "  --context CONTEXT\n"
     "                  Optional file or\n"
     "                  folder path to\n"
     "                  include in quick-\n"
     "                  start notes\n"},
    {"quorvin-time-tracker", 20,
     "usage: quorvin-time-tracker\n"
     "       [-h]\n"
     "       [--database DATABASE]\n"
     "       [--smoke-test]\n"
     "       [--quick-start | --quick-stop]\n"
     "       [--context CONTEXT]\n"
     "\n"
     "Quorvin Time\n"
     "Tracker\n"
     "\n"
     "options:\n"
     "  -h, --help\n"
     "    show this help\n"
     "    message and\n"
     "    exit\n"
     "  --database DATABASE\n"
     "    Use an\n"
     "    alternate\n"
     "    database file\n"
     "  --smoke-test\n"
     "    Open briefly\n"
     "    and exit\n"
     "  --quick-start\n"
     "    Open the\n"
     "    Windows quick-\n"
     "    start dialog\n"
     "  --quick-stop\n"
     "    Stop and save\n"
     "    the active\n"
     "    timer\n"
     "  --context CONTEXT\n"
     "    Optional file\n"
     "    or folder path\n"
     "    to include in\n"
     "    quick-start\n"
     "    notes\n"},
    {"a-very-long-program-name-for-the-tracker-here", 80,
     "usage: a-very-long-program-name-for-the-tracker-here [-h]\n"
     "                                                     [--database DATABASE]\n"
     "                                                     [--smoke-test]\n"
     "                                                     [--quick-start | --quick-stop]\n"
     "                                                     [--context CONTEXT]\n" +
         testing::HELP_BODY_80},
};

// At 200 columns the usage fits on one line. At 40 it wraps under the first option, indented 28,
// which is the length of "usage: " and the name. At 20 even that is too wide, so the options
// indent 7 and the help indents 4. A long option name pushes its help to the next line, and
// "quick-start" may break after its hyphen.
TEST(CommandLine, HelpLayout) {
    for (const auto& layout : HELP_LAYOUTS) {
        EXPECT_EQ(format_help(layout.prog, layout.columns), layout.text)
            << layout.prog << " " << layout.columns;
    }
}

// The error text is the usage as format_help lays it out, then "prog: error: " and the message.
TEST(CommandLine, ErrorTextIsUsageThenErrorLine) {
    EXPECT_EQ(format_error("qtt", "ambiguous option: --quick could match --quick-start, --quick-stop", 80),
              "usage: qtt [-h] [--database DATABASE] [--smoke-test]\n"
              "           [--quick-start | --quick-stop] [--context CONTEXT]\n"
              "qtt: error: ambiguous option: --quick could match --quick-start, --quick-stop\n");
    // Width is counted in characters, not bytes.
    EXPECT_EQ(format_error("\xc3\xbc"
                           "berlanger-programmname",
                           "unrecognized arguments: --bogus", 60),
              "usage: \xc3\xbc"
              "berlanger-programmname [-h] [--database DATABASE]\n"
              "                               [--smoke-test]\n"
              "                               [--quick-start | --quick-stop]\n"
              "                               [--context CONTEXT]\n"
              "\xc3\xbc"
              "berlanger-programmname: error: unrecognized arguments: --bogus\n");
}

// This checks whether standard output, descriptor 1, is a terminal.
bool output_is_terminal() {
#ifdef _WIN32
    return _isatty(1) != 0;
#else
    return isatty(1) != 0;
#endif
}

struct Columns {
    std::optional<std::string> value;
    int expected;
};

// Surrounding spaces and a leading plus are accepted. Zero, negative, non-numeric, empty and unset
// values all fall back.
TEST(CommandLine, OutputColumnsFromTheEnvironment) {
    // Test runs have no terminal on standard output, so invalid values fall back to 80.
    const Columns cases[] = {
        {"100", 100}, {" 42 ", 42}, {"+30", 30}, {"0", 80},
        {"-5", 80},   {"wide", 80}, {"", 80},    {std::nullopt, 80},
    };
    for (const auto& [value, expected] : cases) {
        testing::ScopedEnv columns("COLUMNS", value);
        // On a terminal the fallback is the terminal's width rather than 80, so those cases are
        // skipped.
        if (output_is_terminal() && expected == 80) continue;
        EXPECT_EQ(output_columns(), expected) << value.value_or("(unset)");
    }
}

}  // namespace
}  // namespace quorvin
