#pragma once
// For tests of code that must never open a pipe: code that does waits for a
// writer that never comes. The watchdog plays that writer once the step is
// overdue, so that a hang is told as a failure rather than stalling the run.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace kvx::testing {

class PipeWatchdog {
public:
    PipeWatchdog(std::filesystem::path pipe, std::chrono::seconds patience)
        : thread_([this, pipe = std::move(pipe), patience] {
              std::unique_lock lock(mutex_);
              if (done_.wait_for(lock, patience, [this] { return finished_; })) return;
              fired_ = true;
              for (int i = 0; i < 50 && !finished_; ++i) {
                  const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) ::close(fd);
                  done_.wait_for(lock, std::chrono::milliseconds(100), [this] { return finished_; });
              }
          }) {}
    ~PipeWatchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;
    // Whether the step was overdue: it waited on the pipe.
    bool Fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

}  // namespace kvx::testing
