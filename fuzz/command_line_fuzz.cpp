// The command line: arguments separated by NUL bytes. Every input gives options, the help or an error
// message; options written out in their plain long form parse to the same options again; the help and
// error texts can be formed at any width.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "main/command_line.h"

using namespace quorvin;
using fuzz::require;

namespace {

// Equal when the five options that the plain form below writes out are equal: the database path,
// the context and the three flags.
bool same(const RunOptions& a, const RunOptions& b) {
    return a.db_path == b.db_path && a.smoke_test == b.smoke_test && a.quick_start == b.quick_start &&
           a.quick_stop == b.quick_stop && a.context == b.context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte gives a width from 0 to 119, used only to form the help and error texts; the
    // remaining bytes are the arguments.
    const int columns = data[0] % 120;
    const std::string text(fuzz::text_of(data + 1, size - 1));
    std::vector<std::string> args;
    // Splits at every NUL byte, so "a\0\0b" gives "a", "" and "b", and text with no NUL gives one
    // argument; args always holds at least one element, which the calls to args.front() below rely
    // on.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\0', start);
        args.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const CommandLineResult result = parse_command_line(args);
    if (const auto* options = std::get_if<RunOptions>(&result)) {
        // Writes each option that is set in its long form with "=", and parsing that list must
        // give options equal by same.
        std::vector<std::string> plain;
        if (options->db_path) plain.push_back("--database=" + *options->db_path);
        if (options->smoke_test) plain.push_back("--smoke-test");
        if (options->quick_start) plain.push_back("--quick-start");
        if (options->quick_stop) plain.push_back("--quick-stop");
        if (options->context) plain.push_back("--context=" + *options->context);
        const CommandLineResult again = parse_command_line(plain);
        const auto* reparsed = std::get_if<RunOptions>(&again);
        require(reparsed != nullptr && same(*reparsed, *options), "options written out parse the same");
    } else if (const auto* error = std::get_if<CommandLineError>(&result)) {
        require(!error->message.empty(), "an error has a message");
        // At every width the formed error text must still contain the message as one unbroken
        // piece.
        const std::string shown = format_error(program_name(args.front()), error->message, columns);
        require(shown.find(error->message) != std::string::npos, "the error text holds the message");
    }
    // Help is the third outcome: formed at the same width, it must begin with "usage: " and end
    // with a newline.
    if (std::holds_alternative<HelpRequested>(result)) {
        const std::string help = format_help(program_name(args.front()), columns);
        require(help.starts_with("usage: ") && help.ends_with("\n"), "the help starts with the usage");
    }
    return 0;
}
