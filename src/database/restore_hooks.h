// A seam through which tests make a file step of a restore fail as a full disk or a busy file would.
#pragma once

#include <functional>
#include <string_view>

namespace quorvin::restore_hooks {

// When set, called just before the restore runs the named step: "copy" (the chosen backup to the
// restore temporary file) or "rename" (the temporary file over the data file). It may throw
// std::filesystem::filesystem_error, which the restore handles as that step's own failure, or do
// what another process could do at that moment.
inline std::function<void(std::string_view step)> before_step;

}  // namespace quorvin::restore_hooks
