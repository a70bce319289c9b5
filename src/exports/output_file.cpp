// Export files: the folders that hold them.
#include "exports/output_file.h"

namespace quorvin {

void create_parent_folders(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
}

}  // namespace quorvin
