// The front end of a build without the windows (QUORVIN_GUI=OFF, such as the Windows build made on
// Linux, where Qt for Windows is not at hand): the command line and the data file work as always;
// the smoke test ends once the store has opened the data file, and everything that needs a window is
// a failed start that says why.
#include <stdexcept>

#include "main/front_end.h"

namespace quorvin {

int start_front_end(TimeTrackerDB&, const RunOptions& options) {
    if (options.smoke_test && !options.quick_start && !options.quick_stop) return 0;
    throw std::runtime_error("This build of Quorvin Time Tracker has no windows.");
}

bool show_start_failure_box(const std::string&) {
    return false;
}

}  // namespace quorvin
