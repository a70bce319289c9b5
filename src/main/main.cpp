// Start-up: the command line, the choice of the data file, the store and the start-failure report.
#include "main/main.h"

#include <exception>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "database/time_tracker_db.h"
#include "main/command_line.h"
#include "main/front_end.h"
#include "paths/paths.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace quorvin {

namespace {

std::string message_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// What a failed start has to say, on standard error (on Windows, where no console or redirection
// takes it, in a system box: see platform::tell_user).
void report_failure(const std::string& text) {
    platform::tell_user(platform::StandardStream::error, START_FAILURE_TITLE, text);
}

}  // namespace

std::string start_failure_text(std::string_view error) {
    return fmt::format("The application could not start:\n\n{}", error);
}

std::string start_failure_line(std::string_view error) {
    return fmt::format("Quorvin Time Tracker could not start: {}", error);
}

int main(int argc, char** argv) {
    std::vector<std::string> args = platform::command_line_arguments(argc, argv);
    const std::string prog = program_name(args.empty() ? "" : args.front());
    if (!args.empty()) args.erase(args.begin());

    const CommandLineResult parsed = parse_command_line(args);
    if (std::holds_alternative<HelpRequested>(parsed)) {
        platform::tell_user(platform::StandardStream::output, APP_NAME, format_help(prog, output_columns()));
        return 0;
    }
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        report_failure(format_error(prog, error->message, output_columns()));
        return 2;
    }
    return run(std::get<RunOptions>(parsed));
}

int run(const RunOptions& options) {
    return run(options, FrontEnd{});
}

int run(const RunOptions& options, const FrontEnd& front_end) {
    // Opening the store comes before any window exists, so its failure is reported on the error
    // stream only (or where that reaches nobody on Windows, in the system's box).
    std::filesystem::path data_file;
    try {
        data_file = chosen_database_path(options.db_path);
    } catch (...) {
        report_failure(fmt::format("Quorvin Time Tracker could not create its data folder: {}\n",
                                   message_of(std::current_exception())));
        return 1;
    }
    std::unique_ptr<TimeTrackerDB> db;
    try {
        db = std::make_unique<TimeTrackerDB>(data_file);
    } catch (...) {
        report_failure(fmt::format("Quorvin Time Tracker could not open the data file {}: {}\n",
                                   utf8_from_path(data_file), message_of(std::current_exception())));
        return 1;
    }

    std::string error;
    try {
        return front_end.start(*db, options);
    } catch (...) {
        error = message_of(std::current_exception());
    }
    db->close();
    bool shown = false;
    try {
        shown = front_end.show_start_failure(error);
    } catch (...) {
        shown = false;
    }
    if (!shown) report_failure(start_failure_line(error) + '\n');
    return 1;
}

}  // namespace quorvin
