#pragma once
// Long work off the user-interface thread, one job at a time per window: the
// work runs on a worker thread over inputs taken when it starts, and its end
// comes back to the window's thread. Whatever the work throws is carried back
// and told as a message naming the job; the window's busy state is released
// however the job ends, so the program never stays busy and never ends
// because a worker failed.
#include "platform/services.h"

#include <QObject>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace kvx {

class WorkerJob {
public:
    // `owner`: the window; the end of a job runs on its thread. `messages`
    // tells failures (none: they go to standard error).
    WorkerJob(QObject* owner, std::function<MessageService*()> messages);
    ~WorkerJob();  // waits for the worker
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    // `what` names the job in a failure's message ("The formula test").
    // `work` runs on the worker; `done` runs on the owner's thread after it,
    // told whether the work failed; `release` ends the busy state and runs
    // last, also when `done` throws.
    void Start(std::string what, std::function<void()> work, std::function<void(bool failed)> done,
               std::function<void()> release);
    bool Running() const { return running_; }
    // Waits for the worker thread (the window's end; tests).
    void Wait();

    // The message a failure of the job `what` is told with.
    static std::string FailureText(std::string_view what, std::exception_ptr error);
    // For tests: runs on the worker before every job's work, given its name,
    // so that a test can make any kind of job fail.
    static void SetProbe(std::function<void(std::string_view what)> probe);

private:
    void Finish(std::exception_ptr error);

    QObject* owner_;  // the job lives in it: a job never outlives it
    std::function<MessageService*()> messages_;
    std::thread worker_;
    bool running_ = false;
    std::string what_;
    std::function<void(bool)> done_;
    std::function<void()> release_;
};

}  // namespace kvx
