// Files that take their target's place only once they are complete.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

namespace quorvin {

// Creates a new, empty file ".{name}.{six random letters or digits}.tmp" in `folder` and opens it for
// writing; the caller closes the stream. A name already taken, by anything, is never reused. Failures
// leave as std::filesystem::filesystem_error.
std::pair<std::filesystem::path, std::FILE*> create_temporary_file(const std::filesystem::path& folder,
                                                                   std::string_view name);

// True when `file_name` is one that create_temporary_file gives for `name`.
bool is_temporary_file_name(std::string_view file_name, std::string_view name);

// A new file that takes its target's place only once it is complete. It is written under a temporary
// name beside the target (see create_temporary_file), forced onto the disk and renamed over the target
// in one step, so that the target's name holds either the old file or the whole new one, never a part
// of it; a link standing at the target is replaced, never followed. Destroyed before commit() has
// succeeded, it removes its temporary file and the target stays as it was.
// A target that exists as something that cannot be replaced by a file, a device or a pipe, is written in
// place as before; a folder at the target fails at once.
// Every failure leaves as std::filesystem::filesystem_error naming the target.
class ReplacementFile {
public:
    explicit ReplacementFile(std::filesystem::path target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    const std::filesystem::path& target() const noexcept { return target_; }
    // The file being written: the temporary file, or the target itself when it is written in place.
    const std::filesystem::path& path() const noexcept { return path_; }

    // Appends bytes.
    void write(std::string_view bytes);
    // Ends this object's own writing, so that another writer (SQLite) can open path() by its name.
    void close_stream();
    // Forces the file onto the disk and puts it in the target's place; a file it replaces passes on its
    // permissions.
    void commit();
    // Removes the temporary file; the target stays as it was.
    void discard() noexcept;

private:
    [[noreturn]] void fail(const char* what, int error) const;

    std::filesystem::path target_;
    std::filesystem::path path_;
    std::FILE* stream_ = nullptr;
    bool in_place_ = false;
    bool done_ = false;
};

// Hands the bytes of the file `from` to `write` in large pieces, in order; false when the file could not
// be opened or read to its end. What `write` throws leaves as it is.
bool read_in_pieces(const std::filesystem::path& from, const std::function<void(std::string_view)>& write);

// Puts the complete file `from` in place of `target` and removes `from`: a rename where both are on one
// file system, otherwise a copy through a ReplacementFile. Failures leave as
// std::filesystem::filesystem_error naming the target, `from` then still in place.
void move_into_place(const std::filesystem::path& from, const std::filesystem::path& target);

}  // namespace quorvin
