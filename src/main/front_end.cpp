// The front end as start-up sees it before the windows are linked in: the store is opened and left.
#include "main/front_end.h"

namespace quorvin {

int start_front_end(TimeTrackerDB&, const RunOptions&) {
    return 0;
}

bool show_start_failure_box(const std::string&) {
    return false;
}

}  // namespace quorvin
