// A seam through which tests act at a step of a restore, as another process or a failing disk could.
#pragma once

#include <functional>
#include <string_view>

namespace quorvin::restore_hooks {

// When set, called while the data file's write lock is held, just before the named step: "backup" (a
// backup, the pre-restore one included, about to be copied into its temporary file) or "copy" (a
// restore's chosen backup about to be copied into the data file). It may throw quorvin::sqlite::Error or
// std::filesystem::filesystem_error, which are handled as that step's own failure, or do what another
// process could do at that moment.
inline std::function<void(std::string_view step)> before_step;

}  // namespace quorvin::restore_hooks
