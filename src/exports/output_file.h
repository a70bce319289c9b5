// Export files: the folders that hold them, and files written whole. The files themselves are
// ReplacementFiles.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace quorvin {

// Creates the folder that is to hold `path`, with all missing parents; an existing folder is fine.
// Throws std::filesystem::filesystem_error.
void create_parent_folders(const std::filesystem::path& path);

// Writes `bytes` as the file at `path`, in missing folders, and in the place of an old file only once
// complete. Throws std::filesystem::filesystem_error.
void write_output_file(const std::filesystem::path& path, std::string_view bytes);

// The same for a file made piece by piece, that is never held whole: `produce` is given the function
// that appends a piece. The target is opened before `produce` runs, so that a path that cannot be
// written fails before the work; whatever `produce` throws leaves no file behind.
using OutputSink = std::function<void(std::string_view)>;
void write_output_file(const std::filesystem::path& path,
                       const std::function<void(const OutputSink&)>& produce);

}  // namespace quorvin
