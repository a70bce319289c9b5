// The data folder and the folders beside the data file.
#include "paths/paths.h"

#include <string>

#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace quorvin {

namespace {

// Creates the folder with any missing parents and hands the same path back; an existing folder is
// no error, and a failure leaves as std::filesystem::filesystem_error.
std::filesystem::path created(std::filesystem::path folder) {
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

// The base folder is read afresh on every call, so a changed environment moves the data folder.
std::filesystem::path app_data_dir() {
    return created(platform::base_data_folder() / std::string(PUBLISHER) / std::string(APP_NAME));
}

// Creates the data folder first, then Backups inside it.
std::filesystem::path backup_dir() {
    return created(app_data_dir() / "Backups");
}

std::filesystem::path export_dir() {
    return created(app_data_dir() / "Exports");
}

std::filesystem::path database_path() {
    const std::string variable(DATABASE_ENV_VAR);
    // A set but empty variable counts as unset and falls through to the default.
    if (auto value = platform::environment_variable(variable.c_str()); value && !value->empty()) {
        return path_from_utf8(*value);
    }
    return app_data_dir() / std::string(DATABASE_FILE_NAME);
}

std::filesystem::path chosen_database_path(const std::optional<std::string>& option) {
    // An empty --database value counts as absent, so the environment decides.
    if (option && !option->empty()) return path_from_utf8(*option);
    return database_path();
}

}  // namespace quorvin
