// Export files: the folders that hold them, and files written whole.
#include "exports/output_file.h"

#include "platform/replacement_file.h"

namespace quorvin {

void create_parent_folders(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
}

void write_output_file(const std::filesystem::path& path, std::string_view bytes) {
    create_parent_folders(path);
    ReplacementFile file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace quorvin
