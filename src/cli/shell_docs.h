// The shell completions and the manual page of `quorvin`, made from the command table.
#pragma once

#include <string>
#include <string_view>

namespace quorvin::cli {

// The completion script for "bash", "zsh" or "fish". Project names and categories are completed by
// asking `quorvin projects --format names` and `quorvin categories` (with the --database of the line
// being completed, when it has one).
std::string completion_script(std::string_view shell);

// The manual page, quorvin(1), in the man macros.
std::string man_page();

}  // namespace quorvin::cli
