#pragma once
// For tests of code that must never open a pipe: code that does waits for a
// writer that never comes. The watchdog plays that writer: it opens the
// pipe's other end whenever someone holds the pipe (or waits in open()) to
// read, so a regression fails instead of hanging the test, and it tells that
// the pipe was opened at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace kvx::testing {

class PipeWatchdog {
public:
    // `patience` is kept for callers that name how long a step may wait; any
    // open of the pipe is told, however soon.
    explicit PipeWatchdog(std::filesystem::path pipe, std::chrono::seconds patience = {})
        : pipe_(std::move(pipe)), thread_([this] { Watch(); }) {
        (void)patience;
    }
    ~PipeWatchdog() {
        stop_ = true;
        thread_.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    // Whether the pipe was opened to read while the watchdog ran.
    bool Opened() const { return opened_; }
    bool Fired() const { return opened_; }

private:
    void Watch() {
        while (!stop_) {
            // Succeeds only while a reader holds the pipe or waits for a writer.
            // A name that holds no pipe (a device, in a test's other rows) is
            // left alone: a device would always open.
            struct stat st {};
            const bool pipe = ::stat(pipe_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
            const int fd = pipe ? ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
            if (fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::filesystem::path pipe_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread thread_;
};

}  // namespace kvx::testing
