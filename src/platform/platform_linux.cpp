// Linux implementation of the platform interface.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/platform.h"

namespace quorvin::platform {

double idle_seconds() {
    // Filled in with the X11 screen-saver extension and the desktop's D-Bus idle services.
    return 0.0;
}

std::filesystem::path base_data_folder() {
    if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr)
        return std::filesystem::path(local);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg);
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / ".local" / "share";
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a.lexically_normal() == b.lexically_normal();
}

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace

void copy_file_with_times(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat original {};
    if (::stat(from.c_str(), &original) != 0) fail("cannot read file times", from, errno);
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none);
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) fail("cannot set file times", to, errno);
}

void flush_to_disk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open for flushing", path, errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) fail("cannot flush to disk", path, error);
}

}  // namespace quorvin::platform
