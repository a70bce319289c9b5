// Reading the command line of `quorvin` against the command table, and the help texts made from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_table.h"

namespace quorvin::cli {

struct ShowHelp {
    const CommandInfo* command = nullptr;  // nullptr: the overview of all commands
};
struct ShowVersion {};
struct UsageError {
    const CommandInfo* command = nullptr;
    std::string message;
};
struct RunCommand {
    ParsedArguments parsed;
    std::optional<std::string> database;  // --database as given (empty: none, see chosen_database_path)
};
using CommandLine = std::variant<ShowHelp, ShowVersion, UsageError, RunCommand>;

// Reads the arguments (without the program name). Global options may stand before or after the
// command's name; long options take their value as the next argument or after "="; "--" ends the
// options.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The overview: usage, the commands with their summaries, the global options.
std::string overview_help();
// One command's help, laid out like a manual page.
std::string command_help(const CommandInfo& command);
// The parts with `separator` between each two.
std::string joined(const std::vector<std::string_view>& parts, std::string_view separator);

// "quorvin: error: {message}" or "quorvin {command}: error: {message}", and where to find help.
std::string usage_error_text(const UsageError& error);

}  // namespace quorvin::cli
