// What differs between operating systems, behind one small interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quorvin::platform {

// Seconds since the last keyboard or mouse input of the user's session; 0 when nothing answers.
double idle_seconds();

// The base folder under which the data folder lives (Windows: LOCALAPPDATA, else
// {home}\AppData\Local; Linux: LOCALAPPDATA when set, else $XDG_DATA_HOME, else ~/.local/share).
// Read afresh from the environment at every call.
std::filesystem::path base_data_folder();

// True when the two paths name the same file as the file system compares names
// (without regard to letter case on Windows only). Both should be absolute and resolved.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Copies a file's content to `to`, which must not exist yet, and gives the copy the original's
// modification and access times as they were before the copy read it. Failures leave as
// std::filesystem::filesystem_error.
void copy_file_with_times(const std::filesystem::path& from, const std::filesystem::path& to);

// Forces a file's content, or a folder's list of entries, onto the disk, so that a following rename
// cannot outlive a crash with an empty or partial file behind the new name. Failures leave as
// std::filesystem::filesystem_error.
void flush_to_disk(const std::filesystem::path& path);

}  // namespace quorvin::platform
