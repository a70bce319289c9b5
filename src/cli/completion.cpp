// The shell completion scripts of `quorvin`, made from the command table.
#include <set>

#include <fmt/format.h>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/handlers.h"
#include "cli/shell_docs.h"

namespace quorvin::cli {

namespace {

// The commands' names, as words.
std::string command_names() {
    // Collects the names in table order; the bash and fish scripts use the joined text as
    // candidates, and fish also as the list that __fish_seen_subcommand_from checks.
    std::vector<std::string_view> names;
    for (const CommandInfo& command : commands())
        names.push_back(command.name);
    return joined(names, " ");
}

// The help shortened to its first clause, for the shells that show a description beside a candidate.
std::string short_help(std::string_view help) {
    // find_first_of stops at the first of any of the three characters. For "the project's id, its
    // label (\"Acme Ltd  [M-1]\") or its name; only active projects" the cut falls before the
    // parenthesis.
    const std::size_t cut = help.find_first_of("(;:");
    // When none of the three occurs, cut is npos and substr keeps the whole help.
    std::string text(help.substr(0, cut));
    // Drops the spaces and commas a cut leaves behind, so the example above becomes "the project's
    // id, its label" without the trailing space.
    while (!text.empty() && (text.back() == ' ' || text.back() == ','))
        text.pop_back();
    return text;
}

// Quotes text for a POSIX shell: inside single quotes nothing is special except the quote itself,
// written as close quote, escaped quote, reopen. For it's the result is 'it'\''s'.
std::string single_quoted(std::string_view text) {
    std::string result = "'";
    for (char c : text) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

// The option names of a command, global ones included.
std::vector<std::string_view> option_names(const CommandInfo* command) {
    // With nullptr only the global options are listed, as the bash script needs before a command
    // word has been seen.
    std::vector<std::string_view> names;
    if (command != nullptr) {
        // Long name first, then the short one if any, so -o follows --output.
        for (const OptionInfo& option : command->options) {
            names.push_back(option.name);
            if (!option.short_name.empty()) names.push_back(option.short_name);
        }
    }
    // Globals come after the command's own, so a command's candidates end with --database, --help,
    // -h and --version.
    for (const OptionInfo& option : global_options()) {
        names.push_back(option.name);
        if (!option.short_name.empty()) names.push_back(option.short_name);
    }
    return names;
}

// What bash offers for a value or an argument.
std::string bash_values(Completion completion, const std::vector<std::string_view>& choices) {
    // Returns a bash command placed verbatim in a case arm; each fills COMPREPLY through the
    // helper functions defined at the top of the script.
    switch (completion) {
        case Completion::file:
            return "_quorvin_files";
        case Completion::project:
            // Runs the program itself to list names, so candidates come from the same data file
            // the command would use.
            return "_quorvin_list projects --format names";
        case Completion::category:
            return "_quorvin_list categories";
        case Completion::date:
            return "_quorvin_words 'today yesterday'";
        case Completion::choices:
            // Choices become one single-quoted word list, e.g. _quorvin_words 'table csv json'.
            return fmt::format("_quorvin_words {}", single_quoted(joined(choices, " ")));
        case Completion::none:
            break;
    }
    // Completion::none leaves COMPREPLY empty, so bash offers nothing for that value.
    return "COMPREPLY=()";
}

// Assembles the script from fixed shell text and pieces made from the command table. The generated
// _quorvin first scans the words before the cursor for the command, any --database value and how
// many positional arguments are already typed, then completes by what it found.
std::string bash_script() {
    const std::string names = command_names();
    // _quorvin_list runs "${words[0]}", the program as typed on the line, with the --database
    // found by the scan, keeps only lines starting with the current word and quotes them with %q
    // so names with spaces stay single words.
    std::string text =
        R"SH(# bash completion for quorvin                                  -*- shell-script -*-
# Made by `quorvin completion bash`.

_quorvin_words() {
    local IFS=$' \t\n'
    COMPREPLY=($(compgen -W "$1" -- "$cur"))
}

_quorvin_files() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}

# Names from the data file (one per line, spaces kept), through the --database of the line.
_quorvin_list() {
    local line
    COMPREPLY=()
    while IFS= read -r line; do
        [[ $line == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$line")")
    done < <("${words[0]}" ${database:+--database "$database"} "$@" 2>/dev/null)
}

_quorvin() {
    local cur prev words cword
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD

    local i command="" database="" arguments=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --database) database=${words[i + 1]}; ((i++)) ;;
            --database=*) database=${words[i]#--database=} ;;
)SH";
    // Options that take a value skip it when counting arguments.
    std::set<std::string_view> value_names;
    // The scan runs before the command is known, so it takes the union of every command's value
    // options; std::set keeps each name once (--format occurs in several commands) and in sorted
    // order.
    for (const CommandInfo& command : commands()) {
        for (const OptionInfo& option : command.options) {
            if (option.value_name.empty()) continue;
            value_names.insert(option.name);
            if (!option.short_name.empty()) value_names.insert(option.short_name);
        }
    }
    std::string value_options;
    for (std::string_view name : value_names)
        value_options += (value_options.empty() ? "" : "|") + std::string(name);
    // In that arm ((i++)) skips the option's value, so the value is neither taken as the command
    // nor counted as an argument.
    text += fmt::format("            {}) ((i++)) ;;\n", value_options);
    // Past the value options, -- and any other word starting with - are passed over; the first
    // remaining word is the command and each later one adds to arguments.
    text += R"SH(            --) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}; else ((arguments++)); fi ;;
        esac
    done

    if [[ $prev == --database ]]; then _quorvin_files; return; fi
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
)SH";
    // Before any command word, a word starting with - gets only the global options.
    text += fmt::format("            _quorvin_words {}\n", single_quoted(joined(option_names(nullptr), " ")));
    text += R"SH(        else
)SH";
    // Otherwise the command names plus help are offered.
    text += fmt::format("            _quorvin_words '{} help'\n", names);
    text += R"SH(        fi
        return
    fi

    case $command in
)SH";
    // One case arm per command. Inside it, a preceding value option completes its value and
    // returns; a word starting with - gets the command's options and the globals; anything else is
    // completed by its positional index in $arguments.
    for (const CommandInfo& command : commands()) {
        text += fmt::format("        {})\n            case $prev in\n", command.name);
        // Flags are skipped: only options with a value name need completion after them.
        for (const OptionInfo& option : command.options) {
            if (option.value_name.empty()) continue;
            std::string names(option.name);
            // Both forms share one pattern, e.g. --output|-o.
            if (!option.short_name.empty()) names += "|" + std::string(option.short_name);
            text += fmt::format("                {}) {}; return ;;\n", names,
                                bash_values(option.completion, option.choices));
        }
        text += "            esac\n";
        text += fmt::format("            if [[ $cur == -* ]]; then _quorvin_words {}; return; fi\n",
                            single_quoted(joined(option_names(&command), " ")));
        text += "            case $arguments in\n";
        // Arm 0 is the first argument, since arguments counts positional words after the command.
        // An index past the last argument matches no arm, so nothing is offered there.
        for (std::size_t i = 0; i < command.arguments.size(); ++i) {
            const ArgumentInfo& argument = command.arguments[i];
            text += fmt::format("                {}) {} ;;\n", i,
                                bash_values(argument.completion, argument.choices));
        }
        text += "            esac\n            ;;\n";
    }
    // After help, the command names are offered at every position.
    text += fmt::format("        help) _quorvin_words '{}' ;;\n", names);
    // complete -F binds the function to the quorvin command name only.
    text += R"SH(    esac
}

complete -F _quorvin quorvin
)SH";
    return text;
}

// A zsh _arguments description: brackets and colons escaped, in single quotes.
std::string zsh_text(std::string_view text) {
    // Backslash-escapes the characters _arguments treats specially in a description: "a:b [x]"
    // becomes "a\:b \[x\]". The caller adds the quotes through single_quoted.
    std::string result;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') result.push_back('\\');
        result.push_back(c);
    }
    return result;
}

// Returns the action part of an _arguments spec.
std::string zsh_action(Completion completion, const std::vector<std::string_view>& choices) {
    switch (completion) {
        case Completion::file:
            return "_files";
        case Completion::project:
            return "_quorvin_projects";
        case Completion::category:
            return "_quorvin_categories";
        case Completion::date:
            // A parenthesised word list is an _arguments action offering exactly those words.
            return "(today yesterday)";
        case Completion::choices:
            return fmt::format("({})", joined(choices, " "));
        case Completion::none:
            break;
    }
    // none gives a single space, which _arguments reads as a value with nothing to complete.
    return " ";
}

// Builds one _arguments spec: an optional * for a repeatable option, the name, the short help in
// brackets, then :VALUE:action when the option takes a value.
std::string zsh_option(const OptionInfo& option) {
    const std::string help = zsh_text(short_help(option.help));
    std::string value;
    // Flags get no value part, so zsh expects no word after them.
    if (!option.value_name.empty()) {
        value =
            fmt::format(":{}:{}", zsh_text(option.value_name), zsh_action(option.completion, option.choices));
    }
    const std::string repeat = option.repeatable ? "*" : "";
    if (option.short_name.empty()) {
        // Example: start's --notes gives '--notes[notes for the entry the timer will make]:NOTES:
        // ', the trailing space being the none action.
        return single_quoted(fmt::format("{}{}[{}]{}", repeat, option.name, help, value));
    }
    // With a short name the spec relies on zsh brace expansion: '(-o
    // --output)'{-o,--output}'[...]:FILE:_files' becomes two specs, each excluding both forms once
    // either is given. The doubled braces are fmt's escape for literal braces.
    return fmt::format("{}{{{},{}}}{}", single_quoted(fmt::format("({} {})", option.short_name, option.name)),
                       option.short_name, option.name, single_quoted(fmt::format("[{}]{}", help, value)));
}

// The script defines data helpers, collects the global option specs in an array and lets
// _arguments -C choose between completing the command word and the words after it; the second
// state dispatches on $line[1], the command.
std::string zsh_script() {
    std::string text = R"SH(#compdef quorvin
# zsh completion for quorvin. Made by `quorvin completion zsh`.

_quorvin_data() {
    local -a database
    (( ${words[(I)--database]} )) && database=(--database "${words[${words[(I)--database]} + 1]}")
    _call_program quorvin-data quorvin $database "$@" 2>/dev/null
}

_quorvin_projects() {
    local -a names
    names=(${(f)"$(_quorvin_data projects --format names)"})
    compadd -a names
}

_quorvin_categories() {
    local -a names
    names=(${(f)"$(_quorvin_data categories)"})
    compadd -a names
}

_quorvin() {
    local curcontext=$curcontext state line
    local -a global
    global=(
)SH";
    // Global specs go into the array once and are reused in every command's _arguments call.
    for (const OptionInfo& option : global_options())
        text += "        " + zsh_option(option) + "\n";
    text += R"SH(    )
    _arguments -C $global '1:command:->command' '*::argument:->argument'
    case $state in
        command)
            local -a commands
            commands=(
)SH";
    // Each candidate is name:summary, the form _describe splits into word and description.
    for (const CommandInfo& command : commands())
        text += fmt::format("                {}\n",
                            single_quoted(fmt::format("{}:{}", command.name, command.summary)));
    text += R"SH(            )
            _describe -t commands 'quorvin command' commands
            ;;
        argument)
            case $line[1] in
)SH";
    // Each arm repeats the global specs, then adds the command's options, then its positional
    // arguments.
    for (const CommandInfo& command : commands()) {
        text += fmt::format("                {})\n                    _arguments $global", command.name);
        for (const OptionInfo& option : command.options)
            text += " \\\n                        " + zsh_option(option);
        for (std::size_t i = 0; i < command.arguments.size(); ++i) {
            const ArgumentInfo& argument = command.arguments[i];
            // Positional specs are numbered from 1, because in this state the command word is no
            // longer counted among the words.
            text += " \\\n                        " +
                    single_quoted(fmt::format("{}:{}:{}", i + 1, zsh_text(argument.name),
                                              zsh_action(argument.completion, argument.choices)));
        }
        text += "\n                    ;;\n";
    }
    text += R"SH(            esac
            ;;
    esac
}

_quorvin "$@"
)SH";
    return text;
}

// Returns the complete flags for a value: -r makes the option take an argument, -f turns file
// candidates off, -F forces them on, and -a gives the candidates.
std::string fish_values(Completion completion, const std::vector<std::string_view>& choices) {
    switch (completion) {
        case Completion::file:
            return "-r -F";
        case Completion::project:
            // The single quotes keep the command substitution for fish to run at completion time,
            // not when the script is loaded.
            return "-r -f -a '(__quorvin_data projects --format names)'";
        case Completion::category:
            return "-r -f -a '(__quorvin_data categories)'";
        case Completion::date:
            return "-r -f -a 'today yesterday'";
        case Completion::choices:
            return fmt::format("-r -f -a {}", single_quoted(joined(choices, " ")));
        case Completion::none:
            break;
    }
    // none still marks the value as required but offers nothing.
    return "-r -f";
}

std::string fish_script() {
    // complete -c quorvin -f turns off file candidates for the whole command, so files appear only
    // where -F is given.
    std::string text = R"SH(# fish completion for quorvin. Made by `quorvin completion fish`.

function __quorvin_data
    set -l tokens (commandline -opc)
    set -l database
    if set -l index (contains -i -- --database $tokens)
        set database --database $tokens[(math $index + 1)]
    end
    quorvin $database $argv 2>/dev/null
end

complete -c quorvin -f
)SH";
    const std::string names = command_names();
    for (const OptionInfo& option : global_options()) {
        // substr(2) removes the leading -- and substr(1) the leading -, since fish's -l and -s
        // take bare names. For a flag the value part is empty and only extra spaces remain.
        text +=
            fmt::format("complete -c quorvin -l {}{} {} -d {}\n", option.name.substr(2),
                        option.short_name.empty() ? "" : fmt::format(" -s {}", option.short_name.substr(1)),
                        option.value_name.empty() ? "" : fish_values(option.completion, option.choices),
                        single_quoted(short_help(option.help)));
    }
    // Command names are offered only while no command word has been seen.
    for (const CommandInfo& command : commands()) {
        text += fmt::format("complete -c quorvin -n 'not __fish_seen_subcommand_from {}' -a {} -d {}\n",
                            names, command.name, single_quoted(command.summary));
    }
    // help is added here since it has no table entry.
    text += fmt::format(
        "complete -c quorvin -n 'not __fish_seen_subcommand_from {}' -a help -d 'Show the help "
        "of a command.'\n",
        names);
    for (const CommandInfo& command : commands()) {
        // Each command's options and arguments apply only once that command's name appears on the
        // line.
        const std::string when = fmt::format("-n '__fish_seen_subcommand_from {}'", command.name);
        for (const OptionInfo& option : command.options) {
            text += fmt::format(
                "complete -c quorvin {} -l {}{}{} -d {}\n", when, option.name.substr(2),
                option.short_name.empty() ? "" : fmt::format(" -s {}", option.short_name.substr(1)),
                option.value_name.empty() ? "" : " " + fish_values(option.completion, option.choices),
                single_quoted(short_help(option.help)));
        }
        for (const ArgumentInfo& argument : command.arguments) {
            // Arguments without completion add no line, so the default of no file candidates holds
            // there.
            if (argument.completion == Completion::none) continue;
            std::string values = fish_values(argument.completion, argument.choices);
            // Every other fish_values result begins with "-r ", so this drops the first word:
            // positional arguments are not option values. "-r -F" becomes "-F".
            values = values.substr(values.find(' ') + 1);  // without -r
            text +=
                fmt::format("complete -c quorvin {} {} -d {}\n", when, values, single_quoted(argument.name));
        }
    }
    return text;
}

}  // namespace

// Any shell other than bash or zsh gets the fish script; the command table lists bash, zsh and
// fish as the only choices for SHELL.
std::string completion_script(std::string_view shell) {
    if (shell == "bash") return bash_script();
    if (shell == "zsh") return zsh_script();
    return fish_script();
}

int run_completion(Context& context, const ParsedArguments& args) {
    // at(0) throws std::out_of_range if no argument was parsed; the script goes to the output
    // stream and db() is never called, so no data file is opened.
    context.out << completion_script(args.arguments.at(0));
    return 0;
}

}  // namespace quorvin::cli
