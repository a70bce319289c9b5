// An export file opened for writing, whose failures are the file system's errors with the path.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace quorvin {

// Creates the folder that is to hold `path`, with all missing parents; an existing folder is fine.
// Throws std::filesystem::filesystem_error.
void create_parent_folders(const std::filesystem::path& path);

// Creates the file or empties an existing one. Nothing touches the file before it is open, so a failed
// open leaves an existing file as it was. Every failure throws std::filesystem::filesystem_error with the
// system's error text and the path.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    // Flushes and closes; a failure here (a full disk, say) is reported like a failed write.
    void close();

private:
    [[noreturn]] void fail(const char* what, int error) const;

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};

}  // namespace quorvin
