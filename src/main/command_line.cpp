// The command line: argparse-compatible parsing and the usage, help and error texts.
#include "main/command_line.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "platform/platform.h"

namespace quorvin {

namespace {

// There is one action per option. -h and --help share help.
enum class Action { help, database, smoke_test, quick_start, quick_stop, context };

// takes_value means the option consumes the next argument, or a value attached with '=', and
// stores it.
struct OptionInfo {
    Action action;
    std::string_view invocation;  // as the help lists it
    std::string_view name;        // as error messages name it
    bool takes_value;
    std::string_view help;
};

// In the order of the help; the usage line groups the two quick options.
constexpr std::array<OptionInfo, 6> OPTIONS = {{
    {Action::help, "-h, --help", "-h/--help", false, "show this help message and exit"},
    {Action::database, "--database DATABASE", "--database", true, "Use an alternate database file"},
    {Action::smoke_test, "--smoke-test", "--smoke-test", false, "Open briefly and exit"},
    {Action::quick_start, "--quick-start", "--quick-start", false, "Open the Windows quick-start dialog"},
    {Action::quick_stop, "--quick-stop", "--quick-stop", false, "Stop and save the active timer"},
    {Action::context, "--context CONTEXT", "--context", true,
     "Optional file or folder path to include in quick-start notes"},
}};

// Every option string in the order the options were declared; abbreviations are matched against
// them in this order, which is also the order an ambiguity message lists the candidates in.
struct OptionString {
    std::string_view text;
    Action action;
};
// There are seven strings for six actions because help has both a short and a long form.
constexpr std::array<OptionString, 7> OPTION_STRINGS = {{
    {"-h", Action::help},
    {"--help", Action::help},
    {"--database", Action::database},
    {"--smoke-test", Action::smoke_test},
    {"--quick-start", Action::quick_start},
    {"--quick-stop", Action::quick_stop},
    {"--context", Action::context},
}};

// The usage line's parts, each kept whole when a long usage is broken into lines.
constexpr std::array<std::string_view, 5> USAGE_PARTS = {"[-h]", "[--database DATABASE]", "[--smoke-test]",
                                                         "[--quick-start | --quick-stop]",
                                                         "[--context CONTEXT]"};

// Every Action has an entry in OPTIONS, so find_if always finds one and the dereference is never
// past the end.
const OptionInfo& option_of(Action action) {
    return *std::find_if(OPTIONS.begin(), OPTIONS.end(),
                         [&](const OptionInfo& o) { return o.action == action; });
}

// Only whole strings match here: "--data" gives nullopt, and abbreviations are left to classify.
std::optional<Action> exact_option(std::string_view text) {
    for (const auto& option : OPTION_STRINGS) {
        if (option.text == text) return option.action;
    }
    return std::nullopt;
}

// One argument as the parser classified it before consuming anything.
struct Classified {
    enum class Kind { positional, separator, option } kind = Kind::positional;
    std::optional<Action> action;  // empty for an option-like argument that matches no option
    std::string option_string;     // the full option string the argument stands for
    // Holds the text after '=' (as in --database=x) or the characters glued onto a single-dash
    // option (as in -hx).
    std::optional<std::string> explicit_value;
};

// classify returns this instead of a Classified, so the parser can stop before taking any action.
struct AmbiguousOption {
    std::string message;
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// argparse takes "-5" or "-.5" as a value, not as an option, while no option looks like a number.
bool looks_like_negative_number(std::string_view text) {
    // "-5" and "-.5" count as numbers. "-5." (nothing after the dot), "--5" and "-" do not.
    if (text.size() < 2 || text[0] != '-') return false;
    const std::string_view rest = text.substr(1);
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos) return std::all_of(rest.begin(), rest.end(), is_digit);
    const auto before = rest.substr(0, dot);
    const auto after = rest.substr(dot + 1);
    return !after.empty() && std::all_of(before.begin(), before.end(), is_digit) &&
           std::all_of(after.begin(), after.end(), is_digit);
}

std::variant<Classified, AmbiguousOption> classify(const std::string& arg) {
    using Kind = Classified::Kind;
    // An empty argument, or one without a leading dash, is always a value.
    if (arg.empty() || arg[0] != '-') return Classified{};
    if (auto action = exact_option(arg)) return Classified{Kind::option, action, arg, std::nullopt};
    // A lone "-" is a value, as argparse treats it.
    if (arg.size() == 1) return Classified{};
    // An exact option name before the first '=' wins over prefix matching, so "--help=x" stands
    // for --help with the value "x".
    if (const auto eq = arg.find('='); eq != std::string::npos) {
        if (auto action = exact_option(std::string_view(arg).substr(0, eq))) {
            return Classified{Kind::option, action, arg.substr(0, eq), arg.substr(eq + 1)};
        }
    }

    std::vector<Classified> matches;
    // Long options match every option string that begins with the text before '='. "--d=f.db"
    // resolves to --database with the value "f.db", while "--quick" matches two options.
    if (arg[1] == '-') {
        // Long options match by prefix; the value, if any, follows the first '='.
        const auto eq = arg.find('=');
        const std::string_view prefix = std::string_view(arg).substr(0, eq);
        std::optional<std::string> value;
        if (eq != std::string::npos) value = arg.substr(eq + 1);
        for (const auto& option : OPTION_STRINGS) {
            if (option.text.starts_with(prefix))
                matches.push_back({Kind::option, option.action, std::string(option.text), value});
        }
    } else {
        // A single-dash option may have its value (or further flags) glued on: -hX.
        const std::string_view short_prefix = std::string_view(arg).substr(0, 2);
        for (const auto& option : OPTION_STRINGS) {
            if (option.text == short_prefix) {
                matches.push_back({Kind::option, option.action, std::string(option.text), arg.substr(2)});
            } else if (option.text.starts_with(arg)) {
                matches.push_back({Kind::option, option.action, std::string(option.text), std::nullopt});
            }
        }
    }
    // An abbreviation with several matches is an error listing them in OPTION_STRINGS order:
    // "ambiguous option: --quick could match --quick-start, --quick-stop".
    if (matches.size() > 1) {
        std::string candidates;
        for (const auto& match : matches) {
            if (!candidates.empty()) candidates += ", ";
            candidates += match.option_string;
        }
        return AmbiguousOption{fmt::format("ambiguous option: {} could match {}", arg, candidates)};
    }
    if (matches.size() == 1) return matches.front();
    // A dashed argument that matches nothing is still a value when it looks like a negative number
    // or contains a space.
    if (looks_like_negative_number(arg)) return Classified{};
    if (arg.find(' ') != std::string::npos) return Classified{};
    // An option-like argument with no action ends up among the unrecognized arguments in
    // parse_command_line.
    return Classified{Kind::option, std::nullopt, arg, std::nullopt};
}

// Appends one code point as Python's repr() writes it inside a string literal.
void append_repr_code_point(std::string& out, char32_t cp, std::string_view raw) {
    // Controls, DEL, C1 controls, no-break space (0xa0) and soft hyphen (0xad) are escaped. Tab,
    // newline and return get short escapes; the rest appear as \xNN, so 0x07 becomes \x07.
    if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0xa0) || cp == 0xad) {
        switch (cp) {
            case '\t':
                out += "\\t";
                return;
            case '\n':
                out += "\\n";
                return;
            case '\r':
                out += "\\r";
                return;
            default:
                out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
                return;
        }
    }
    // The original UTF-8 bytes of a printable code point are copied unchanged.
    out += raw;
}

// Python's repr() of a text, as argparse quotes an ignored explicit argument. Bytes that are not
// UTF-8 appear as Python shows them after decoding the command line (\udcXX).
std::string python_repr(std::string_view text) {
    const bool has_single = text.find('\'') != std::string_view::npos;
    const bool has_double = text.find('"') != std::string_view::npos;
    // Double quotes are chosen only when the text holds a single quote and no double quote: it's
    // becomes "it's".
    const char quote = (has_single && !has_double) ? '"' : '\'';
    std::string out(1, quote);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // Inside the literal only the chosen quote and the backslash need a backslash.
            if (text[i] == quote || text[i] == '\\') {
                out += '\\';
                out += text[i];
            } else {
                append_repr_code_point(out, byte, text.substr(i, 1));
            }
            ++i;
            continue;
        }
        // The lead byte gives the sequence length. A stray continuation byte (0x80 to 0xbf) gives
        // 0, which makes it invalid.
        std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 0;
        char32_t cp = length == 4 ? byte & 0x07u : length == 3 ? byte & 0x0fu : byte & 0x1fu;
        // Lead bytes from 0xf5 up are refused, since such bytes cannot start a valid UTF-8
        // sequence.
        bool valid = length != 0 && i + length <= text.size() && byte < 0xf5;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xc0u) == 0x80u;
            cp = (cp << 6) | (next & 0x3fu);
        }
        const char32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // Overlong forms, code points above 0x10ffff and surrogates are rejected. For example, C0
        // 80 decodes to 0, which is below the two-byte minimum of 0x80.
        if (valid && (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) valid = false;
        if (!valid) {
            out += fmt::format("\\udc{:02x}", static_cast<unsigned>(byte));
            ++i;
            continue;
        }
        append_repr_code_point(out, cp, text.substr(i, length));
        i += length;
    }
    out += quote;
    return out;
}

// Characters as Python counts them (code points), for laying out the program name.
std::size_t text_length(std::string_view text) {
    // Every byte that is not a UTF-8 continuation byte starts a character, so "é" (two bytes)
    // counts as 1.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0u) != 0x80u; }));
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += separator;
        out += parts[i];
    }
    return out;
}

// Letters are the ASCII letters, underscore and every non-ASCII byte. Digits and punctuation are
// not letters.
bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (static_cast<unsigned char>(c) & 0x80u);
}

// Splits a text into words and single spaces the way Python's textwrap does, including its
// breaking of hyphenated words after the hyphen ("quick-start" gives "quick-" and "start").
std::vector<std::string> wrap_chunks(std::string_view text) {
    std::vector<std::string> chunks;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            // A run of spaces becomes one chunk of its own, so that wrap_text can drop it at line
            // ends and starts.
            const auto end = text.find_first_not_of(' ', i);
            const auto stop = end == std::string_view::npos ? text.size() : end;
            chunks.emplace_back(text.substr(i, stop - i));
            i = stop;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') {
            ++j;
            // A hyphen at the start of a chunk never splits it.
            if (text[j - 1] != '-' || j - 1 == i) continue;
            const std::size_t h = j - 1;
            // A split needs two letters (or letter-hyphen-letter) on each side of the hyphen.
            // "quick-start" splits into "quick-" and "start", while "x-ray" stays whole.
            const bool after_letters =
                (h >= 2 && is_letter(text[h - 2]) && is_letter(text[h - 1])) ||
                (h >= 3 && is_letter(text[h - 3]) && text[h - 2] == '-' && is_letter(text[h - 1]));
            const bool before_letters =
                j < text.size() && is_letter(text[j]) &&
                ((j + 1 < text.size() && is_letter(text[j + 1])) ||
                 (j + 2 < text.size() && text[j + 1] == '-' && is_letter(text[j + 2])));
            if (after_letters && before_letters) break;
        }
        chunks.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return chunks;
}

// Python's textwrap.wrap with its defaults: breaks at spaces and after hyphens inside words,
// drops spaces at line ends and starts, and cuts words longer than a line.
std::vector<std::string> wrap_text(std::string_view text, std::size_t width) {
    std::vector<std::string> chunks = wrap_chunks(text);
    // The chunks are reversed so that back() is always the next chunk and pop_back() consumes it
    // cheaply.
    std::reverse(chunks.begin(), chunks.end());
    std::vector<std::string> lines;
    const auto is_space = [](const std::string& chunk) {
        return chunk.find_first_not_of(' ') == std::string::npos;
    };
    while (!chunks.empty()) {
        std::vector<std::string> line;
        std::size_t length = 0;
        // Leading spaces are dropped on every line except the first.
        if (is_space(chunks.back()) && !lines.empty()) chunks.pop_back();
        while (!chunks.empty() && length + chunks.back().size() <= width) {
            length += chunks.back().size();
            line.push_back(std::move(chunks.back()));
            chunks.pop_back();
        }
        // A chunk wider than a whole line is cut to the space left, at least 1. The cut falls
        // after the last hyphen within reach when a non-hyphen precedes it. With width 10 and an
        // empty line, "abcdefghijklmno" gives "abcdefghij" and leaves "klmno".
        if (!chunks.empty() && chunks.back().size() > width) {
            const std::size_t space_left = width > length ? width - length : 1;
            std::string& chunk = chunks.back();
            std::size_t end = space_left;
            const auto hyphen = chunk.rfind('-', space_left - 1);
            if (hyphen != std::string::npos && hyphen > 0 && chunk.find_first_not_of('-') < hyphen)
                end = hyphen + 1;
            line.push_back(chunk.substr(0, end));
            chunk.erase(0, end);
        }
        if (!line.empty() && is_space(line.back())) line.pop_back();
        if (!line.empty()) lines.push_back(join(line, ""));
    }
    return lines;
}

// argparse lays its texts out for the output width less 2.
long layout_width(int columns) {
    // At 80 columns texts are laid out for 78.
    return static_cast<long>(columns) - 2;
}

std::vector<std::string> usage_lines(std::string_view prog, int columns) {
    const std::string prefix = "usage: ";
    const long text_width = layout_width(columns);
    const std::string prog_text(prog);
    std::vector<std::string> parts(USAGE_PARTS.begin(), USAGE_PARTS.end());
    std::string one_line = prog_text + " " + join(parts, " ");
    // The one-line form is used when it fits. With a seven-character program name it is 107
    // characters long, which exceeds the 78 available at 80 columns.
    if (static_cast<long>(prefix.size() + text_length(one_line)) <= text_width) return {prefix + one_line};

    // Fills lines with whole parts; continuation lines start with `indent`.
    const auto fill = [&](const std::vector<std::string>& items, std::size_t indent, bool after_prefix) {
        std::vector<std::string> lines;
        std::vector<std::string> line;
        // The count starts one short of the indent because each item adds one for its preceding
        // space.
        long length = static_cast<long>(after_prefix ? prefix.size() : indent) - 1;
        for (const auto& item : items) {
            const auto item_length = static_cast<long>(text_length(item));
            // A break happens only when the line already holds something, so an item wider than
            // the line stands alone rather than being lost.
            if (length + 1 + item_length > text_width && !line.empty()) {
                lines.push_back(std::string(indent, ' ') + join(line, " "));
                line.clear();
                length = static_cast<long>(indent) - 1;
            }
            line.push_back(item);
            length += item_length + 1;
        }
        if (!line.empty()) lines.push_back(std::string(indent, ' ') + join(line, " "));
        // The first line's indent only reserved room for "usage: ", which is inserted in front of
        // it at the end.
        if (after_prefix) lines.front().erase(0, indent);
        return lines;
    };

    std::vector<std::string> lines;
    // At 80 columns the limit is 0.75 × 78 = 58.5, so program names of up to 51 characters keep
    // the options on the same line.
    if (static_cast<double>(prefix.size() + text_length(prog)) <= 0.75 * static_cast<double>(text_width)) {
        // A short program name: the options follow it, continued under the first option.
        std::vector<std::string> items{prog_text};
        items.insert(items.end(), parts.begin(), parts.end());
        lines = fill(items, prefix.size() + text_length(prog) + 1, true);
    } else {
        // A long program name stands alone; the options follow on lines of their own.
        lines = fill(parts, prefix.size(), false);
        // The options are laid out indented by the prefix width, and the program name takes the
        // first line alone.
        lines.insert(lines.begin(), prog_text);
    }
    lines.front().insert(0, prefix);
    return lines;
}

}  // namespace

CommandLineResult parse_command_line(const std::vector<std::string>& args) {
    using Kind = Classified::Kind;

    // First every argument is classified; an ambiguous abbreviation anywhere is reported at once.
    std::vector<Classified> classified;
    classified.reserve(args.size());
    bool after_separator = false;
    for (const auto& arg : args) {
        // After "--" every argument is a value, even one that starts with a dash.
        if (after_separator) {
            classified.push_back({});
        } else if (arg == "--") {
            after_separator = true;
            classified.push_back({Kind::separator, std::nullopt, {}, std::nullopt});
        } else {
            auto result = classify(arg);
            // An ambiguous abbreviation anywhere wins over everything else: "-h --quick" reports
            // the ambiguity, not the help.
            if (auto* ambiguous = std::get_if<AmbiguousOption>(&result))
                return CommandLineError{ambiguous->message};
            classified.push_back(std::move(std::get<Classified>(result)));
        }
    }

    RunOptions options;
    std::vector<std::string> extras;
    std::set<Action> seen_quick;
    const auto take = [&](Action action,
                          const std::optional<std::string>& value) -> std::optional<CommandLineResult> {
        switch (action) {
            case Action::help:
                return HelpRequested{};
            case Action::database:
                // A repeated value option keeps its last value.
                options.db_path = value;
                break;
            case Action::context:
                options.context = value;
                break;
            case Action::smoke_test:
                options.smoke_test = true;
                break;
            case Action::quick_start:
            case Action::quick_stop: {
                const Action other = action == Action::quick_start ? Action::quick_stop : Action::quick_start;
                // Repeating the same quick option is allowed; only the other one conflicts. For
                // example: "argument --quick-stop: not allowed with argument --quick-start".
                if (seen_quick.contains(other)) {
                    return CommandLineError{fmt::format("argument {}: not allowed with argument {}",
                                                        option_of(action).name, option_of(other).name)};
                }
                seen_quick.insert(action);
                (action == Action::quick_start ? options.quick_start : options.quick_stop) = true;
                break;
            }
        }
        return std::nullopt;
    };

    std::size_t i = 0;
    while (i < args.size()) {
        const Classified& item = classified[i];
        // Values and unknown options are only collected here. They are reported after all options,
        // so any option error found earlier is reported instead.
        if (item.kind != Kind::option || !item.action) {
            extras.push_back(args[i]);
            ++i;
            continue;
        }
        Action action = *item.action;
        std::string option_string = item.option_string;
        std::optional<std::string> explicit_value = item.explicit_value;
        // Actions of this argument are taken together once it has been read whole, as argparse does.
        std::vector<std::pair<Action, std::optional<std::string>>> actions;
        std::size_t next = i + 1;
        while (true) {
            const OptionInfo& option = option_of(action);
            if (!explicit_value) {
                if (option.takes_value) {
                    // The value must be an argument classified as a value. "--database -5" is
                    // accepted, while "--database --context" fails.
                    if (next >= args.size() || classified[next].kind != Kind::positional) {
                        return CommandLineError{
                            fmt::format("argument {}: expected one argument", option.name)};
                    }
                    actions.emplace_back(action, args[next]);
                    ++next;
                } else {
                    actions.emplace_back(action, std::nullopt);
                }
                break;
            }
            if (option.takes_value) {
                actions.emplace_back(action, explicit_value);
                break;
            }
            // Only -h is a single-dash option, so "-hh" is help twice. "-hx" fails with "ignored
            // explicit argument 'x'", and "-h=" reaches the error below with ''.
            if (option_string[1] != '-' && !explicit_value->empty()) {
                // Glued single-dash flags (-hh): each further character must be a flag too.
                actions.emplace_back(action, std::nullopt);
                const std::string glued = std::string("-") + explicit_value->front();
                const auto glued_action = exact_option(glued);
                if (!glued_action) {
                    return CommandLineError{fmt::format("argument {}: ignored explicit argument {}",
                                                        option.name, python_repr(*explicit_value))};
                }
                action = *glued_action;
                option_string = glued;
                // The remaining glued characters are read in the next round; the last character
                // leaves no value.
                explicit_value =
                    explicit_value->size() > 1 ? std::optional(explicit_value->substr(1)) : std::nullopt;
                continue;
            }
            return CommandLineError{fmt::format("argument {}: ignored explicit argument {}", option.name,
                                                python_repr(*explicit_value))};
        }
        // The actions are collected before any is taken, so an error in a later glued character
        // means none of them takes effect.
        for (const auto& [taken, value] : actions) {
            if (auto outcome = take(taken, value)) return *outcome;
        }
        // next has already passed over a consumed value, so that value is never read as an
        // argument of its own.
        i = next;
    }

    if (!extras.empty()) return CommandLineError{"unrecognized arguments: " + join(extras, " ")};
    return options;
}

std::string program_name(std::string_view argv0) {
#ifdef _WIN32
    const auto slash = argv0.find_last_of("/\\");
#else
    const auto slash = argv0.find_last_of('/');
#endif
    std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
    // An empty argv0, or one ending in a separator, gives DEFAULT_PROG.
    return name.empty() ? std::string(DEFAULT_PROG) : std::string(name);
}

int output_columns() {
    // COLUMNS counts only as surrounding whitespace, an optional '+' and digits: " +120 " gives
    // 120. Zero, a negative number or any other text falls through to the terminal width, and then
    // to 80.
    if (const char* value = std::getenv("COLUMNS"); value != nullptr) {
        std::string_view text(value);
        const auto first = text.find_first_not_of(" \t\n\r\f\v");
        const auto last = text.find_last_not_of(" \t\n\r\f\v");
        if (first != std::string_view::npos) text = text.substr(first, last - first + 1);
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        if (!text.empty() && std::all_of(text.begin(), text.end(), is_digit)) {
            long columns = 0;
            for (char c : text) {
                // Capping at every step keeps a long digit string from overflowing.
                columns = std::min(columns * 10 + (c - '0'), 100000L);
            }
            if (columns > 0) return static_cast<int>(columns);
        }
    }
    return platform::terminal_columns().value_or(80);
}

std::string format_usage(std::string_view prog, int columns) {
    return join(usage_lines(prog, columns), "\n") + "\n";
}

std::string format_help(std::string_view prog, int columns) {
    const long width = layout_width(columns);
    std::string help = format_usage(prog, columns) + "\n";
    for (const auto& line :
         wrap_text(COMMAND_LINE_DESCRIPTION, static_cast<std::size_t>(std::max(width, 11L)))) {
        help += line + "\n";
    }
    help += "\noptions:\n";

    // Help texts share one column: two spaces after the longest option, or further left when the
    // output is narrow, in which case long options put their help on the following line.
    constexpr long indent = 2;
    long longest = 0;
    for (const auto& option : OPTIONS)
        longest = std::max(longest, static_cast<long>(option.invocation.size()) + indent);
    // The widest invocation, "--database DATABASE", gives longest 21. At 80 columns the help
    // position is min(23, min(24, 58)) = 23, the action width 19 and the help width 55.
    const long max_help_position = std::min(24L, std::max(width - 20, 2 * indent));
    const long help_position = std::min(longest + 2, max_help_position);
    const auto help_width = static_cast<std::size_t>(std::max(width - help_position, 11L));
    const long action_width = help_position - indent - 2;
    for (const auto& option : OPTIONS) {
        const auto lines = wrap_text(option.help, help_width);
        std::string entry(indent, ' ');
        entry += option.invocation;
        const auto invocation_length = static_cast<long>(option.invocation.size());
        // At 40 columns the help position is 18 and the action width 14, so "--database DATABASE"
        // and "--context CONTEXT" get their help on the next line.
        if (invocation_length <= action_width) {
            entry += std::string(static_cast<std::size_t>(action_width - invocation_length + 2), ' ');
        } else {
            entry += "\n" + std::string(static_cast<std::size_t>(help_position), ' ');
        }
        // Every help text is non-empty, so wrapping gives at least one line.
        entry += lines.front() + "\n";
        for (std::size_t k = 1; k < lines.size(); ++k) {
            entry += std::string(static_cast<std::size_t>(help_position), ' ') + lines[k] + "\n";
        }
        help += entry;
    }
    return help;
}

std::string format_error(std::string_view prog, std::string_view message, int columns) {
    // An error is shown after the usage, as "prog: error: message".
    return format_usage(prog, columns) + fmt::format("{}: error: {}\n", prog, message);
}

}  // namespace quorvin
