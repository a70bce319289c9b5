// Reading the command line of `quorvin` against the command table, and the help texts made from them.
#include "cli/command_line.h"

#include <algorithm>

#include <fmt/format.h>

#include "paths/paths.h"

namespace quorvin::cli {

namespace {

// HELP_WIDTH is the full width of a help line, and OPTION_COLUMN is the column where the help text
// of an option, argument or command starts.
constexpr std::size_t HELP_WIDTH = 80;
constexpr std::size_t OPTION_COLUMN = 26;

// The long name is matched first. An option with an empty short_name can be found only by its long
// name.
const OptionInfo* find_option(const std::vector<OptionInfo>& options, std::string_view name) {
    for (const OptionInfo& option : options) {
        if (option.name == name || (!option.short_name.empty() && option.short_name == name)) return &option;
    }
    return nullptr;
}

// `text` broken at spaces into lines of at most `width` columns, each line indented by `indent`.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width = HELP_WIDTH) {
    std::string result;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(pos, end - pos);
        // The 1 counts the joining space. For example, an indent of 26, a line of 40 and a word of
        // 14 give 81 > 80, so the line is flushed first. A word wider than the width is never
        // split; it stands alone on an over-long line.
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            result += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        // After the last word end equals the size, so pos goes one past it and the loop ends. Two
        // spaces in a row give an empty word, so the extra space is kept in the line.
        pos = end + 1;
    }
    if (!line.empty()) result += std::string(indent, ' ') + line + "\n";
    return result;
}

// "  --category CATEGORY    help text", the help wrapped under its column.
std::string option_line(std::string_view left, std::string_view help) {
    std::string line = "  " + std::string(left);
    // If the left part plus a two-space gap reaches past OPTION_COLUMN, the help starts on the
    // next line. For example, "  --database DATABASE" is 21 characters, and 23 fits, so it shares
    // the line.
    if (line.size() + 2 > OPTION_COLUMN) {
        line += "\n";
        return line + wrapped(help, OPTION_COLUMN);
    }
    line.append(OPTION_COLUMN - line.size(), ' ');
    const std::string body = wrapped(help, OPTION_COLUMN);
    // wrapped indents every line by OPTION_COLUMN, and the padding above already supplies that
    // indent for the first line, so it is cut off. The min guards an empty help, whose body is
    // empty.
    return line + body.substr(std::min(body.size(), OPTION_COLUMN));
}

// Gives, for example, "-o, --output FILE", or just the long name for a flag without a short form.
std::string option_left(const OptionInfo& option) {
    std::string left;
    if (!option.short_name.empty()) left += std::string(option.short_name) + ", ";
    left += option.name;
    if (!option.value_name.empty()) left += " " + std::string(option.value_name);
    return left;
}

// Optional arguments are shown in brackets, in table order, after "[options]" when the command has
// any.
std::string synopsis(const CommandInfo& command) {
    std::string text = fmt::format("{} {}", PROGRAM, command.name);
    if (!command.options.empty()) text += " [options]";
    for (const ArgumentInfo& argument : command.arguments)
        text += argument.optional ? fmt::format(" [{}]", argument.name) : fmt::format(" {}", argument.name);
    return text;
}

}  // namespace

std::string joined(const std::vector<std::string_view>& parts, std::string_view separator) {
    std::string text;
    for (std::string_view part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// Each stored occurrence holds one string, and a flag stores an empty one. So for a flag this
// gives an empty string rather than nothing.
std::optional<std::string> ParsedArguments::value(std::string_view name) const {
    const auto found = options.find(name);
    if (found == options.end() || found->second.empty()) return std::nullopt;
    return found->second.back();
}

std::vector<std::string> ParsedArguments::values(std::string_view name) const {
    const auto found = options.find(name);
    return found == options.end() ? std::vector<std::string>{} : found->second;
}

const CommandInfo* find_command(std::string_view name) {
    for (const CommandInfo& command : commands()) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// The arguments are read left to right, and the first error found is returned. The first plain
// word picks the command, or "help", and the following plain words fill the command's arguments in
// table order.
CommandLine parse_command_line(const std::vector<std::string>& args) {
    const CommandInfo* command = nullptr;
    ParsedArguments parsed;
    std::optional<std::string> database;
    bool help = false;
    bool only_arguments = false;
    const auto error = [&](std::string message) -> CommandLine {
        return UsageError{command, std::move(message)};
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as a plain word, not an option. After "--" every word is plain.
        if (only_arguments || arg == "-" || !arg.starts_with('-')) {
            if (command == nullptr && !only_arguments) {
                // "help" counts only as the first plain word. "help X" returns X's help at once,
                // ignoring whatever follows X.
                if (arg == "help") {
                    if (i + 1 < args.size()) {
                        const CommandInfo* about = find_command(args[i + 1]);
                        if (about == nullptr) return error(fmt::format("unknown command '{}'", args[i + 1]));
                        return ShowHelp{about};
                    }
                    return ShowHelp{};
                }
                command = find_command(arg);
                if (command == nullptr) return error(fmt::format("unknown command '{}'", arg));
                parsed.command = command;
                continue;
            }
            // This is reached only for a word after "--" while no command is chosen yet, because
            // such a word cannot name a command.
            if (command == nullptr) return error(fmt::format("unknown command '{}'", arg));
            if (parsed.arguments.size() >= command->arguments.size()) {
                return error(fmt::format("unexpected argument '{}'", arg));
            }
            const ArgumentInfo& expected = command->arguments[parsed.arguments.size()];
            if (!expected.choices.empty() &&
                std::find(expected.choices.begin(), expected.choices.end(), arg) == expected.choices.end()) {
                return error(
                    fmt::format("{} must be one of: {}", expected.name, joined(expected.choices, ", ")));
            }
            parsed.arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_arguments = true;
            continue;
        }
        // --name=value, --name value, -o value, -ovalue
        std::string name = arg;
        std::optional<std::string> inline_value;
        if (arg.starts_with("--")) {
            if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
                name = arg.substr(0, equals);
                inline_value = arg.substr(equals + 1);
            }
        } else if (arg.size() > 2) {
            name = arg.substr(0, 2);
            inline_value = arg.substr(2);
        }
        // Global options are looked up first, so they shadow a command option of the same name. A
        // command's own options are known only after its name, so one given before it is an
        // unknown option.
        const OptionInfo* option = find_option(global_options(), name);
        const bool global = option != nullptr;
        if (option == nullptr && command != nullptr) option = find_option(command->options, name);
        if (option == nullptr) return error(fmt::format("unknown option '{}'", name));
        std::string value;
        if (option->value_name.empty()) {
            if (inline_value) return error(fmt::format("the option {} takes no value", option->name));
        } else if (inline_value) {
            value = *inline_value;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return error(fmt::format("the option {} needs a value ({})", option->name, option->value_name));
        }
        if (!option->choices.empty() &&
            std::find(option->choices.begin(), option->choices.end(), value) == option->choices.end()) {
            return error(
                fmt::format("the option {} takes one of: {}", option->name, joined(option->choices, ", ")));
        }
        // Global options are not stored in parsed. --help only sets a flag, so errors later on the
        // line still win over it. --version returns at once, and the last --database given is
        // kept.
        if (global) {
            if (option->name == "--help") {
                help = true;
            } else if (option->name == "--version") {
                return ShowVersion{};
            } else if (option->name == "--database") {
                database = value;
            }
            continue;
        }
        auto& occurrences = parsed.options[std::string(option->name)];
        // A non-repeatable option keeps only its last occurrence: "--from a --from b" stores just
        // "b".
        if (!option->repeatable) occurrences.clear();
        occurrences.push_back(std::move(value));
    }
    // Help wins over a missing command or missing arguments. Without a command it gives the
    // overview.
    if (help) return ShowHelp{command};
    if (command == nullptr) return error("a command is needed");
    const std::size_t required =
        static_cast<std::size_t>(std::count_if(command->arguments.begin(), command->arguments.end(),
                                               [](const ArgumentInfo& a) { return !a.optional; }));
    // The message names the argument at the next unfilled position. For example, with two required
    // arguments and one given, it names arguments[1].
    if (parsed.arguments.size() < required) {
        return error(
            fmt::format("the argument {} is missing", command->arguments[parsed.arguments.size()].name));
    }
    return RunCommand{std::move(parsed), std::move(database)};
}

std::string overview_help() {
    std::string text =
        fmt::format("Usage: {} [--database DATABASE] COMMAND [options] [arguments]\n\n", PROGRAM);
    text += wrapped(fmt::format("The command-line companion of {}: the running timer, entries, reports and "
                                "imports of other trackers' data, on the same data file as the application.",
                                APP_NAME),
                    0);
    text += "\nCommands:\n";
    for (const CommandInfo& command : commands())
        text += option_line(command.name, command.summary);
    text += "\nGlobal options:\n";
    for (const OptionInfo& option : global_options())
        text += option_line(option_left(option), option.help);
    text +=
        "\n" + wrapped(fmt::format("Run '{} COMMAND --help' for the arguments and options of a command, and "
                                   "'man {}' for the whole manual.",
                                   PROGRAM, PROGRAM),
                       0);
    return text;
}

// The global options are listed after the command's own under the same "Options" heading.
// Exit-status lines are wrapped with an indent of two.
std::string command_help(const CommandInfo& command) {
    std::string text = fmt::format("Usage: {}\n\n", synopsis(command));
    text += wrapped(command.summary, 0);
    for (std::string_view paragraph : command.description)
        text += "\n" + wrapped(paragraph, 0);
    if (!command.arguments.empty()) {
        text += "\nArguments:\n";
        for (const ArgumentInfo& argument : command.arguments)
            text += option_line(argument.name, argument.help);
    }
    text += "\nOptions:\n";
    for (const OptionInfo& option : command.options)
        text += option_line(option_left(option), option.help);
    for (const OptionInfo& option : global_options())
        text += option_line(option_left(option), option.help);
    if (!command.exit_status.empty()) {
        text += "\nExit status:\n";
        for (std::string_view line : command.exit_status)
            text += wrapped(line, 2);
    }
    if (!command.examples.empty()) {
        text += "\nExamples:\n";
        for (std::string_view example : command.examples)
            text += "  " + std::string(example) + "\n";
    }
    return text;
}

// With no command it gives, for example, "quorvin: error: a command is needed" and then "Run
// 'quorvin --help' for help.".
std::string usage_error_text(const UsageError& error) {
    const std::string who =
        error.command == nullptr ? std::string(PROGRAM) : fmt::format("{} {}", PROGRAM, error.command->name);
    const std::string help = error.command == nullptr
                                 ? fmt::format("{} --help", PROGRAM)
                                 : fmt::format("{} {} --help", PROGRAM, error.command->name);
    return fmt::format("{}: error: {}\nRun '{}' for help.\n", who, error.message, help);
}

}  // namespace quorvin::cli
