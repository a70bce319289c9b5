// A file that cannot be written, also by root (whom file permissions do not stop), for tests of what
// the application does with such a data file.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <filesystem>

namespace quorvin::testing {

// Makes a file impossible to write, also for root, and undoes it on destruction; `works` tells whether
// this system allows it. On Windows the file gets the read-only attribute, which stops everybody.
class UnwritableFile {
public:
    explicit UnwritableFile(const std::filesystem::path& file) : file_(file) {
#ifdef _WIN32
        std::filesystem::permissions(file_,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        works_ = (std::filesystem::status(file_).permissions() & std::filesystem::perms::owner_write) ==
                 std::filesystem::perms::none;
#else
        if (geteuid() != 0) {
            std::filesystem::permissions(file_, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::others_read);
            works_ = ::access(file_.c_str(), W_OK) != 0;
        } else {
            works_ = set_immutable(true);
        }
#endif
    }
    ~UnwritableFile() {
        undo();
    }
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;
    bool works() const {
        return works_;
    }
    void undo() {
#ifdef _WIN32
        std::filesystem::permissions(file_, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
#else
        if (geteuid() != 0) {
            std::filesystem::permissions(
                file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perm_options::add);
        } else if (works_) {
            set_immutable(false);
        }
#endif
    }

private:
#ifndef _WIN32
    bool set_immutable(bool on) {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
#endif

    std::filesystem::path file_;
    bool works_ = false;
};

}  // namespace quorvin::testing
