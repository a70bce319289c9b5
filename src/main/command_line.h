// The command line: parsing the arguments and the usage, help and error texts, argparse-compatible.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "main/main.h"

namespace quorvin {

// The file name the usage line shows when the program name is missing or ends in a folder separator.
inline constexpr std::string_view DEFAULT_PROG = "quorvin-time-tracker";
inline constexpr std::string_view COMMAND_LINE_DESCRIPTION = "Quorvin Time Tracker";

// -h or --help was met before any error.
struct HelpRequested {};

// The command line is not valid; `message` is the text after "{prog}: error: ".
struct CommandLineError {
    std::string message;
};

// The parsed options exactly as given: an empty --database or --context value stays an empty
// string here (the start treats an empty data-file path as absent).
using CommandLineResult = std::variant<RunOptions, HelpRequested, CommandLineError>;

// Parses the arguments (without the program name) the way Python's argparse does for this
// application's options: long options only (plus -h), unique-prefix abbreviations, values after
// '=' or in the next argument, the last occurrence wins, --quick-start and --quick-stop exclude
// each other. Errors come in argparse's order: an ambiguous abbreviation anywhere first, then the
// first error met from left to right, and unrecognised arguments last. Touches nothing.
CommandLineResult parse_command_line(const std::vector<std::string>& args);

// The program name as the usage line shows it: argv[0] without its folders.
std::string program_name(std::string_view argv0);

// The output width the texts are laid out for, as argparse takes it: the COLUMNS environment
// variable when it holds a positive whole number, otherwise the width of the terminal on standard
// output, otherwise 80. Texts then use that width less 2.
int output_columns();

// The usage text ("usage: ..." and its continuation lines), ending with a line break.
std::string format_usage(std::string_view prog, int columns);
// The whole help: usage, description and one entry per option, ending with a line break.
std::string format_help(std::string_view prog, int columns);
// What an invalid command line writes to standard error: the usage, then "{prog}: error: {message}".
std::string format_error(std::string_view prog, std::string_view message, int columns);

}  // namespace quorvin
