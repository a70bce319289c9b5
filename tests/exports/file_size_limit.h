// A limit on the size of the files this process writes, standing in for a disk that fills up half-way
// through a write, also for root, whom a full disk's reserved blocks or permissions do not stop.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace quorvin::testing {

// While it lives, a write past `bytes` into any file fails with EFBIG ("File too large") instead of
// ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previous_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    sighandler_t previous_handler_ = SIG_DFL;
};

}  // namespace quorvin::testing
