#pragma once
// A disk that takes no more than a given number of bytes into any file while
// it lasts: writes beyond it fail as on a full disk, with "File too large".
#include <sys/resource.h>

#include <csignal>

namespace kvx::testing {

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // A write past the bound then fails instead of ending the program.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, SIG_DFL);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
};

}  // namespace kvx::testing
