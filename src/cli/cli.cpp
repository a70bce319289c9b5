// The command-line companion `quorvin`: sub-commands over the same data file, store and messages as
// the application.
#include "cli/cli.h"

#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "cli/command_line.h"
#include "cli/context.h"
#include "cli/handlers.h"
#include "import/import_file.h"
#include "paths/paths.h"
#include "platform/platform.h"

namespace quorvin::cli {

// Help, version and usage errors are settled before a Context is built, so they never reach the
// data file. Otherwise the handler's own status is returned, with 1 for a caught failure and 2 for
// an argument the handler rejects.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CommandLine line = parse_command_line(args);
    if (const auto* help = std::get_if<ShowHelp>(&line)) {
        out << (help->command != nullptr ? command_help(*help->command) : overview_help());
        return 0;
    }
    if (std::holds_alternative<ShowVersion>(line)) {
        out << fmt::format("{} ({}) {}\n", PROGRAM, APP_NAME, APP_VERSION);
        return 0;
    }
    if (const auto* error = std::get_if<UsageError>(&line)) {
        err << usage_error_text(*error);
        return 2;
    }
    // The three checks above leave only RunCommand, so this std::get cannot throw
    // bad_variant_access.
    const auto& command = std::get<RunCommand>(line);
    Context context(out, command.database);
    // Every failure is a finished sentence; it goes to standard error unchanged.
    const auto failed = [&](const char* message) {
        // Flushing first keeps what the command already printed ahead of the error message when
        // both streams go to one terminal.
        out.flush();
        err << message << '\n';
        return 1;
    };
    try {
        return command.parsed.command->run(context, command.parsed);
    } catch (const ArgumentError& error) {
        // An ArgumentError raised inside a handler is reported like a parse error, naming the
        // command and its help, with the usage status 2.
        err << usage_error_text({command.parsed.command, error.what()});
        return 2;
    } catch (const DatabaseError& error) {
        return failed(error.what());
    } catch (const OpenError& error) {
        return failed(error.what());
    } catch (const ImportFileError& error) {
        return failed(error.what());
    } catch (const std::filesystem::filesystem_error& error) {
        return failed(error.what());
    } catch (const std::invalid_argument& error) {  // ValidationError, or an unsupported grouping
        return failed(error.what());
    }
}

int main(int argc, char** argv) {
    std::vector<std::string> args = platform::command_line_arguments(argc, argv);
    // The first element is the program name, which run does not take.
    if (!args.empty()) args.erase(args.begin());
    const int status = run(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

}  // namespace quorvin::cli
