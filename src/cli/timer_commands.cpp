// quorvin status, start and stop: the running timer, as the quick actions and the timer bar see it.
#include <chrono>
#include <ctime>
#include <map>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "cli/handlers.h"
#include "cli/text_output.h"
#include "quick_actions/timer_actions.h"
#include "ui/project_labels.h"

namespace quorvin::cli {

namespace {

constexpr std::string_view PLACEHOLDERS[] = {"elapsed", "seconds",    "project",   "reference",
                                             "label",   "category",   "notes",     "billable",
                                             "started", "started_at", "project_id"};

// The pieces of a --format template: literal text, or a placeholder's name.
struct Piece {
    std::string text;
    bool placeholder = false;
};

// Splits a --format template into literal runs and placeholder names, keeping their order. A
// doubled brace stands for one literal brace. For example, "{{x}} {elapsed}" gives the literal
// "{x} " followed by the placeholder "elapsed".
std::vector<Piece> parse_template(std::string_view text) {
    std::vector<Piece> pieces;
    std::string literal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The doubled-brace test comes first, so "{{" never opens a placeholder.
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            literal.push_back(c);
            ++i;
        } else if (c == '{') {
            // The name runs up to the first '}' after the '{'. So "{a{b}" yields the name "a{b",
            // which matches no known placeholder and is refused.
            const std::size_t close = text.find('}', i);
            if (close == std::string_view::npos)
                throw ArgumentError("--format has a \"{\" that is not closed");
            const std::string name(text.substr(i + 1, close - i - 1));
            if (std::find(std::begin(PLACEHOLDERS), std::end(PLACEHOLDERS), name) == std::end(PLACEHOLDERS)) {
                std::string known;
                for (std::string_view placeholder : PLACEHOLDERS)
                    known += fmt::format("{}{{{}}}", known.empty() ? "" : ", ", placeholder);
                throw ArgumentError(
                    fmt::format("--format names the unknown placeholder {{{}}}; known are {}", name, known));
            }
            // Flushes the pending literal before the placeholder so the pieces stay in order;
            // clear() makes the moved-from string reusable.
            if (!literal.empty()) pieces.push_back({std::move(literal), false});
            literal.clear();
            pieces.push_back({name, true});
            // Jumps to the closing brace; the loop's ++i then steps past it.
            i = close;
        } else if (c == '}') {
            // Any '}' reaching this branch is unpaired, because a placeholder's closing brace is
            // consumed at the '{'.
            throw ArgumentError("--format has a \"}\" without its \"{\" (write \"}}\" for a brace)");
        } else {
            literal.push_back(c);
        }
    }
    if (!literal.empty()) pieces.push_back({std::move(literal), false});
    return pieces;
}

// A stamp that parse_timestamp rejects is shown as written. Otherwise it is floored to whole
// seconds and shown in local time.
std::string local_time_text(std::string_view utc_stamp) {
    const std::optional<Instant> instant = parse_timestamp(utc_stamp);
    if (!instant) return std::string(utc_stamp);
    return fmt::format("{:%Y-%m-%d %H:%M:%S}", fmt::localtime(std::chrono::system_clock::to_time_t(
                                                   std::chrono::floor<std::chrono::seconds>(*instant))));
}

std::map<std::string, std::string, std::less<>> timer_values(const TimerRecord& timer,
                                                             const std::optional<ProjectRow>& project) {
    // Without a project row, the label is built from a row that holds only the timer's project
    // name.
    ProjectRow named;
    named.name = timer.project_name;
    if (project) named = *project;
    // Every name in PLACEHOLDERS needs a key here, because run_status looks each accepted name up
    // with find and reads ->second directly.
    return {
        {"elapsed", format_elapsed(timer.elapsed_seconds)},
        {"seconds", std::to_string(timer.elapsed_seconds)},
        {"project", timer.project_name},
        {"reference", project ? project->reference : std::string()},
        {"label", project_label(named)},
        {"category", timer.category},
        {"notes", timer.notes},
        {"billable", timer.billable != 0 ? "yes" : "no"},
        {"started", local_time_text(timer.started_at)},
        {"started_at", timer.started_at},
        {"project_id", std::to_string(timer.project_id)},
    };
}

}  // namespace

int run_status(Context& context, const ParsedArguments& args) {
    const std::optional<std::string> format = args.value("--format");
    // The template is parsed before the database is read, so a bad --format raises ArgumentError
    // even when no timer is running.
    const std::vector<Piece> pieces = format ? parse_template(*format) : std::vector<Piece>{};
    TimeTrackerDB& db = context.db();
    const std::optional<TimerRecord> timer = db.active_timer();
    const std::optional<ProjectRow> project = timer ? db.get_project(timer->project_id) : std::nullopt;

    // JSON output always has "running". The other members appear only for a running timer, and the
    // exit code is 1 when none runs.
    if (args.flag("--json")) {
        JsonWriter json(context.out);
        json.begin_object().key("running").value(timer.has_value());
        if (timer) {
            json.key("project_id").value(timer->project_id);
            json.key("project").value(timer->project_name);
            json.key("reference").value(project ? project->reference : std::string());
            json.key("category").value(timer->category);
            json.key("notes").value(timer->notes);
            json.key("billable").value(timer->billable != 0);
            json.key("started_at").value(timer->started_at);
            json.key("elapsed_seconds").value(timer->elapsed_seconds);
            json.key("elapsed").value(format_elapsed(timer->elapsed_seconds));
        }
        json.end_object();
        return timer ? 0 : 1;
    }
    if (!timer) {
        // With --format and no timer, nothing is printed; only the exit code 1 tells the caller.
        if (!format) context.out << "No timer is running.\n";
        return 1;
    }
    const auto values = timer_values(*timer, project);
    if (format) {
        std::string line;
        for (const Piece& piece : pieces)
            line += piece.placeholder ? values.find(piece.text)->second : piece.text;
        context.out << line << '\n';
        return 0;
    }
    context.out << fmt::format("Timer running for {}\n", values.at("label"));
    context.out << fmt::format("  Elapsed:  {}\n  Category: {}\n", values.at("elapsed"),
                               values.at("category"));
    // The notes line is left out when the notes are empty; every other line is always printed.
    if (!timer->notes.empty()) context.out << fmt::format("  Notes:    {}\n", values.at("notes"));
    context.out << fmt::format("  Billable: {}\n  Started:  {}\n", values.at("billable"),
                               values.at("started"));
    return 0;
}

int run_start(Context& context, const ParsedArguments& args) {
    TimeTrackerDB& db = context.db();
    // The quick start's opening conditions, in its order.
    if (const std::optional<TimerRecord> running = db.active_timer()) {
        throw ValidationError(timer_running_text(*running));
    }
    if (db.list_projects(false).empty()) throw ValidationError(std::string(NO_ACTIVE_PROJECT_TEXT));
    const ProjectRow project = resolve_project(db, args.arguments.at(0), true);
    // The category defaults to "General", the notes are trimmed, and the timer is billable unless
    // --no-billable is given.
    db.start_timer({.project_id = project.id,
                    .category = args.value("--category").value_or("General"),
                    .notes = trim(args.value("--notes").value_or("")),
                    .billable = !args.flag("--no-billable")});
    context.out << fmt::format("Timer started for {}.\n", project_name_from_label(project_label(project)));
    return 0;
}

int run_stop(Context& context, const ParsedArguments&) {
    // Stops the active timer at the current time; the message uses the elapsed seconds and project
    // name that the stop returns.
    const QuickStopResult result = stop_active_timer(context.db(), std::chrono::system_clock::now());
    context.out << fmt::format("Saved {} for {}.\n", format_elapsed(result.elapsed_seconds),
                               result.project_name);
    return 0;
}

}  // namespace quorvin::cli
