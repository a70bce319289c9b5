// The sub-commands of `quorvin` as data: names, arguments, options and their help, from which the
// parser, the help texts, the man page and the shell completions are all made.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::cli {

// What a shell may offer for a value.
enum class Completion { none, file, project, category, date, choices };

struct OptionInfo {
    std::string_view name;        // "--category"
    std::string_view short_name;  // "-o", or empty
    std::string_view value_name;  // "CATEGORY"; empty for a flag
    std::string_view help;
    Completion completion = Completion::none;
    std::vector<std::string_view> choices;  // for Completion::choices; also checked when given
    bool repeatable = false;                // each occurrence is kept, not only the last
};

struct ArgumentInfo {
    std::string_view name;  // "PROJECT"
    std::string_view help;
    Completion completion = Completion::none;
    std::vector<std::string_view> choices;  // for Completion::choices; also checked when given
    bool optional = false;
};

struct ParsedArguments;
class Context;

struct CommandInfo {
    std::string_view name;
    std::string_view summary;  // one line, for the list of commands
    std::vector<ArgumentInfo> arguments;
    std::vector<OptionInfo> options;
    std::vector<std::string_view> description;  // paragraphs
    std::vector<std::string_view> exit_status;  // lines "0  ..." ; empty: the common ones
    std::vector<std::string_view> examples;     // command lines
    std::function<int(Context&, const ParsedArguments&)> run;
};

// The values of one command line.
struct ParsedArguments {
    const CommandInfo* command = nullptr;
    std::vector<std::string> arguments;
    std::map<std::string, std::vector<std::string>, std::less<>> options;  // by long name, all occurrences

    bool flag(std::string_view name) const { return options.contains(name); }
    // The last occurrence's value, or nothing.
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
};

// The options that every command takes, before or after its name.
const std::vector<OptionInfo>& global_options();
// All sub-commands, in the order the help lists them.
const std::vector<CommandInfo>& commands();
const CommandInfo* find_command(std::string_view name);

inline constexpr std::string_view PROGRAM = "quorvin";

}  // namespace quorvin::cli
