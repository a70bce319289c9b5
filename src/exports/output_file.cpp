// Export files: folder creation and a written file that reports failures with the system's text.
#include "exports/output_file.h"

#include <cerrno>
#include <system_error>

namespace quorvin {

void create_parent_folders(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
}

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
#ifdef _WIN32
    file_ = _wfopen(path_.c_str(), L"wb");
#else
    file_ = std::fopen(path_.c_str(), "wb");
#endif
    if (file_ == nullptr) fail("cannot open file for writing", errno);
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::write(std::string_view bytes) {
    if (bytes.empty()) return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        fail("cannot write file", errno != 0 ? errno : EIO);
    }
}

void OutputFile::close() {
    if (file_ == nullptr) return;
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) fail("cannot write file", errno != 0 ? errno : EIO);
}

void OutputFile::fail(const char* what, int error) const {
    throw std::filesystem::filesystem_error(what, path_, std::error_code(error, std::generic_category()));
}

}  // namespace quorvin
