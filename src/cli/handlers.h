// The sub-commands of `quorvin`, each a function of the context and its parsed command line that gives
// the exit status; and what several of them share.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_table.h"
#include "cli/context.h"

namespace quorvin::cli {

int run_status(Context& context, const ParsedArguments& args);
int run_start(Context& context, const ParsedArguments& args);
int run_stop(Context& context, const ParsedArguments& args);
int run_add(Context& context, const ParsedArguments& args);
int run_entries(Context& context, const ParsedArguments& args);
int run_projects(Context& context, const ParsedArguments& args);
int run_categories(Context& context, const ParsedArguments& args);
int run_report(Context& context, const ParsedArguments& args);
int run_export_pdf(Context& context, const ParsedArguments& args);
int run_import(Context& context, const ParsedArguments& args);
int run_completion(Context& context, const ParsedArguments& args);

// A mistake in the arguments that only the command itself can see (an unknown placeholder, two options
// that exclude each other): reported like a usage error, status 2.
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The project a command-line text names: its id, its label ("Acme Ltd  [M-1]") or its name (exactly,
// else ignoring case, as long as only one project has it). `active_only` leaves archived projects out.
// ValidationError when none or several match.
ProjectRow resolve_project(TimeTrackerDB& db, std::string_view given, bool active_only);

// The entry filter of --from, --to, --project, --category, --billable and --non-billable.
EntryFilter entry_filter(TimeTrackerDB& db, const ParsedArguments& args);

// A date as the store reads it, or "today" and "yesterday" (the local calendar).
std::string date_argument(std::string_view text);

// The file name `-o` gives, or nothing for standard output.
std::optional<std::string> output_file(const ParsedArguments& args);

// Throws std::invalid_argument when `path` names the data file or one of its companion files, which an
// output written over it would destroy.
void refuse_data_file(Context& context, const std::filesystem::path& path);

}  // namespace quorvin::cli
