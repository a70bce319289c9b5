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

}  // namespace quorvin::platform
