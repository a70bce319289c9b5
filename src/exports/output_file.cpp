// Export files: the folders that hold them, and files written whole.
#include "exports/output_file.h"

#include "platform/replacement_file.h"

namespace quorvin {

void create_parent_folders(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    // An empty parent means a bare file name in the current folder, so there is nothing to create
    // and create_directories is not called.
    if (!folder.empty()) std::filesystem::create_directories(folder);
}

void write_output_file(const std::filesystem::path& path, std::string_view bytes) {
    // The whole text goes to the sink as one piece, so both overloads share folder creation, the
    // ReplacementFile and its commit.
    write_output_file(path, [bytes](const OutputSink& write) { write(bytes); });
}

void write_output_file(const std::filesystem::path& path,
                       const std::function<void(const OutputSink&)>& produce) {
    create_parent_folders(path);
    ReplacementFile file(path);
    produce([&file](std::string_view piece) { file.write(piece); });
    file.commit();
}

}  // namespace quorvin
