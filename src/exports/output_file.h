// Export files: the folders that hold them. The files themselves are ReplacementFiles.
#pragma once

#include <filesystem>

namespace quorvin {

// Creates the folder that is to hold `path`, with all missing parents; an existing folder is fine.
// Throws std::filesystem::filesystem_error.
void create_parent_folders(const std::filesystem::path& path);

}  // namespace quorvin
