// The seam between start-up and the windows: starting the one front end and the start-failure box.
// front_end.cpp defines start_front_end and show_start_failure_box; everything else declared here is
// defined with the start (main.cpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "main/main.h"

namespace quorvin {

class Dialogs;
class TimeTrackerDB;

// Title and text of the box that reports a failed start; {error} is the error's message.
inline constexpr std::string_view START_FAILURE_TITLE = "Quorvin Time Tracker";
std::string start_failure_text(std::string_view error);
// The line written to standard error when no box can be shown.
std::string start_failure_line(std::string_view error);

// Starts what the options ask for: the quick-start dialog (quick_start, with context), the quick
// stop (quick_stop), otherwise the main window (hidden and closed after 1200 ms with smoke_test).
// Returns the exit status. Errors it does not handle itself leave as exceptions; the caller turns
// them into the start-failure report.
int start_front_end(TimeTrackerDB& db, const RunOptions& options);

// Shows the ownerless error box of a failed start: title START_FAILURE_TITLE, text
// start_failure_text(error), where `error` is the bare error message. Returns once the box was
// dismissed; false when no box can be shown (no display, no GUI). It is called after the store was
// closed, possibly before any GUI application object exists (then it makes its own), and possibly
// after one was destroyed by the failing front end.
bool show_start_failure_box(const std::string& error);
// The same, with the box shown through `dialogs` once a display is known to be there.
bool show_start_failure_box_via(const std::string& error, Dialogs& dialogs);

// The two operations above as run() uses them; tests substitute their own.
struct FrontEnd {
    std::function<int(TimeTrackerDB&, const RunOptions&)> start = start_front_end;
    std::function<bool(const std::string&)> show_start_failure = show_start_failure_box;
};

// run() with the given front end instead of the real one.
int run(const RunOptions& options, const FrontEnd& front_end);

}  // namespace quorvin
