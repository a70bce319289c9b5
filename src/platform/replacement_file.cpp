// Temporary files beside their targets, and their rename over the target once complete.
#include "platform/replacement_file.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "platform/platform.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#endif

namespace quorvin {

namespace fs = std::filesystem;

namespace {

// The six random characters come from these 36, so one stem has 36^6 (about 2.2 billion) possible
// names, and is_temporary_file_name accepts only these characters.
constexpr std::string_view RANDOM_LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t RANDOM_LENGTH = 6;
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";
// Long enough to recognise the target by, short enough that the temporary name stays within the
// 255 bytes that file systems allow for one name.
constexpr std::size_t MAX_NAME_BYTES = 160;
// Only a clash with a name already taken is retried; after this many attempts the file_exists
// error leaves create_temporary_file.
constexpr int MAX_ATTEMPTS = 100;

// The name cut to MAX_NAME_BYTES at a character boundary of its UTF-8 form.
std::string shortened(std::string_view name) {
    if (name.size() <= MAX_NAME_BYTES) return std::string(name);
    std::size_t end = MAX_NAME_BYTES;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split: if a
    // three-byte character starts at byte 159, byte 160 is a continuation byte, end falls to 159
    // and that whole character is left out. name[end] is in range because name is longer than
    // MAX_NAME_BYTES here.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

std::string random_letters() {
    // One generator per thread, seeded once from random_device, so threads that create temporary
    // files never share its state.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string letters;
    for (std::size_t i = 0; i < RANDOM_LENGTH; ++i)
        letters += RANDOM_LETTERS[random() % RANDOM_LETTERS.size()];
    return letters;
}

std::string utf8_name(const fs::path& path) {
    // The UTF-8 bytes of the file name are copied unchanged into a std::string, so shortened()
    // cuts by bytes.
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

fs::path folder_of(const fs::path& path) {
    const fs::path folder = path.parent_path();
    // A bare name such as "data.db" has an empty parent; "." puts the temporary file and the
    // folder flush in the current folder.
    return folder.empty() ? fs::path(".") : folder;
}

// Whatever stands at the path, links not followed.
fs::file_status entry_status(const fs::path& path) {
    // A missing path yields a not_found status rather than an error, which the callers treat as
    // nothing standing there.
    std::error_code ignored;
    return fs::symlink_status(path, ignored);
}

// A device or a pipe (NUL or COM1 on Windows, /dev/null on Linux): nothing to replace, only to write to.
// Windows' devices are names in every folder that std::filesystem does not see as files at all.
bool is_device(const fs::path& path, const fs::file_status& status) {
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status) &&
        !fs::is_symlink(status))
        return true;
#ifdef _WIN32
    // Only names that std::filesystem reports as absent reach this check; opening with no access
    // rights is enough to ask GetFileType.
    if (fs::exists(status)) return false;
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
#else
    (void)path;
    return false;
#endif
}

void flush_folder(const fs::path& path) {
    try {
        platform::flush_to_disk(folder_of(path));
    } catch (const fs::filesystem_error&) {
        // The rename has happened; the folder reaches the disk with the file system's next flush.
    }
}

}  // namespace

std::pair<fs::path, std::FILE*> create_temporary_file(const fs::path& folder, std::string_view name) {
    // For "notes.txt" the stem is ".notes.txt." and a file name looks like
    // ".notes.txt.k3f9a0.tmp".
    const std::string stem = "." + shortened(name) + ".";
    for (int attempt = 1;; ++attempt) {
        const std::string file_name = stem + random_letters() + std::string(TEMPORARY_SUFFIX);
        const fs::path path = folder / fs::path(std::u8string(file_name.begin(), file_name.end()));
        try {
            return {path, platform::create_new_file(path)};
        } catch (const fs::filesystem_error& error) {
            // Any other error, or the last attempt, passes the filesystem_error on unchanged.
            if (error.code() != std::errc::file_exists || attempt == MAX_ATTEMPTS) throw;
        }
    }
}

bool is_temporary_file_name(std::string_view file_name, std::string_view name) {
    const std::string stem = "." + shortened(name) + ".";
    // The length is tested first: with the stem ".notes.txt." (11 bytes), only names of 11 + 6 + 4
    // = 21 bytes can match, and then only with allowed characters in the six middle bytes.
    if (file_name.size() != stem.size() + RANDOM_LENGTH + TEMPORARY_SUFFIX.size()) return false;
    if (!file_name.starts_with(stem) || !file_name.ends_with(TEMPORARY_SUFFIX)) return false;
    for (const char c : file_name.substr(stem.size(), RANDOM_LENGTH)) {
        if (RANDOM_LETTERS.find(c) == std::string_view::npos) return false;
    }
    return true;
}

ReplacementFile::ReplacementFile(fs::path target) : target_(std::move(target)) {
    const fs::file_status status = entry_status(target_);
    // A folder fails with EISDIR before any temporary file is made.
    if (fs::is_directory(status)) fail("cannot open file for writing", EISDIR);
    if (is_device(target_, status)) {
        // A device or pipe is opened directly, so path_ equals target_, commit() only closes it
        // and discard() removes nothing.
        in_place_ = true;
        path_ = target_;
#ifdef _WIN32
        stream_ = _wfopen(path_.c_str(), L"wb");
#else
        stream_ = std::fopen(path_.c_str(), "wb");
#endif
        if (stream_ == nullptr) fail("cannot open file for writing", errno);
        return;
    }
    try {
        // The error is thrown again with target_ so that the failure names the target, not the
        // temporary path.
        std::tie(path_, stream_) = create_temporary_file(folder_of(target_), utf8_name(target_));
    } catch (const fs::filesystem_error& error) {
        throw fs::filesystem_error("cannot open file for writing", target_, error.code());
    }
}

ReplacementFile::~ReplacementFile() {
    if (!done_) discard();
}

void ReplacementFile::write(std::string_view bytes) {
    if (bytes.empty()) return;
    // errno is cleared first so that a short write that sets no errno still fails, with EIO.
    errno = 0;
    if (stream_ == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
        fail("cannot write file", errno != 0 ? errno : EIO);
    }
}

void ReplacementFile::close_stream() {
    if (stream_ == nullptr) return;
    std::FILE* stream = stream_;
    // stream_ is cleared before fclose so that after a failed close neither discard() nor the
    // destructor closes it a second time.
    stream_ = nullptr;
    errno = 0;
    if (std::fclose(stream) != 0) fail("cannot write file", errno != 0 ? errno : EIO);
}

void ReplacementFile::commit() {
    close_stream();
    if (in_place_) {
        done_ = true;
        return;
    }
    try {
        // Permissions are copied only from a regular file. The flush comes before the rename so
        // that the target's name never leads to data that is not yet on the disk.
        if (const fs::file_status old = entry_status(target_); fs::is_regular_file(old)) {
            std::error_code ignored;  // the new file's own permissions are the fallback
            fs::permissions(path_, old.permissions(), fs::perm_options::replace, ignored);
        }
        platform::flush_to_disk(path_);
    } catch (const fs::filesystem_error& error) {
        fail("cannot write file", error.code().value());
    }
    std::error_code error;
    fs::rename(path_, target_, error);
    if (error) throw fs::filesystem_error("cannot replace file", target_, error);
    // done_ stays false when the rename fails, so the destructor removes the temporary file.
    done_ = true;
    flush_folder(target_);
}

void ReplacementFile::discard() noexcept {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    // Nothing is removed for an in-place write, or after commit, when the temporary name has
    // already become the target.
    if (!in_place_ && !done_ && !path_.empty()) {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    done_ = true;
}

void ReplacementFile::fail(const char* what, int error) const {
    throw fs::filesystem_error(what, target_, std::error_code(error, std::generic_category()));
}

bool read_in_pieces(const fs::path& from, const std::function<void(std::string_view)>& write) {
    std::ifstream in(from, std::ios::binary);
    std::array<char, 1 << 16> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        if (in.gcount() > 0) write(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    // Success needs the end of the file reached without a hard error; a file that never opened has
    // no eof set and gives false.
    return !in.bad() && in.eof();
}

void move_into_place(const fs::path& from, const fs::path& target) {
    std::error_code error;
    fs::rename(from, target, error);
    if (!error) {
        flush_folder(target);
        return;
    }
    // Only a rename across file systems falls back to copying; any other error leaves with `from`
    // untouched.
    if (error != std::errc::cross_device_link)
        throw fs::filesystem_error("cannot replace file", target, error);
    ReplacementFile copy(target);
    if (!read_in_pieces(from, [&copy](std::string_view bytes) { copy.write(bytes); }))
        throw fs::filesystem_error("cannot read file", from, std::make_error_code(std::errc::io_error));
    copy.commit();
    // `from` is removed only after commit() has succeeded; a failure to remove it lands in error
    // and is not reported.
    fs::remove(from, error);
}

}  // namespace quorvin
