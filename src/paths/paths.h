// The application's names and its folders on disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvin {

inline constexpr std::string_view APP_NAME = "Quorvin Time Tracker";
inline constexpr std::string_view PUBLISHER = "Quorvin Software";
inline constexpr std::string_view APP_VERSION = "1.0.0";
inline constexpr std::string_view DATABASE_FILE_NAME = "quorvin_time_tracker.db";
inline constexpr std::string_view DATABASE_ENV_VAR = "QUORVIN_TIME_TRACKER_DB";

// Each call reads the environment afresh and creates its folder (with parents) when missing;
// a failure to create it leaves as std::filesystem::filesystem_error.
std::filesystem::path app_data_dir();
std::filesystem::path backup_dir();
std::filesystem::path export_dir();
// The data file to use when no --database is given: QUORVIN_TIME_TRACKER_DB when non-empty,
// otherwise the default file in the data folder (which is then created).
std::filesystem::path database_path();
// The data file of a process: `option` (the --database value) when it is a non-empty UTF-8 path, used as
// given; otherwise database_path(), which does not even look at the environment when the option is given.
std::filesystem::path chosen_database_path(const std::optional<std::string>& option);

}  // namespace quorvin
