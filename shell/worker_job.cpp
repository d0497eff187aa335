/*
 * Runs one job on its own thread and brings its end back to the owner's thread. Start stores the
 * callbacks and launches the worker, which catches whatever the work throws and queues Finish
 * through the owner's event loop. Finish joins the thread, runs done, tells a failure and releases
 * the busy state last. A launched job counts as running until that loop delivers Finish.
 */
#include "shell/worker_job.h"

#include <QMetaObject>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>

namespace kvx {

namespace {
std::mutex g_probeLock;
std::function<void(std::string_view)> g_probe;

void RunProbe(std::string_view what) {
    // The probe is called on a copy, outside the lock, so it may itself call SetProbe without a
    // deadlock.
    std::function<void(std::string_view)> probe;
    {
        std::lock_guard lock(g_probeLock);
        probe = g_probe;
    }
    if (probe) probe(what);
}
}  // namespace

WorkerJob::WorkerJob(QObject* owner, std::function<MessageService*()> messages)
    : owner_(owner), messages_(std::move(messages)) {}

WorkerJob::~WorkerJob() { Wait(); }

void WorkerJob::SetProbe(std::function<void(std::string_view what)> probe) {
    std::lock_guard lock(g_probeLock);
    g_probe = std::move(probe);
}

void WorkerJob::Wait() {
    if (worker_.joinable()) worker_.join();
}

std::string WorkerJob::FailureText(std::string_view what, std::exception_ptr error) {
    std::string reason;
    // bad_alloc derives from std::exception, so its handler has to come first to give the plain
    // wording.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        reason = "there was not enough memory.";
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "an unknown error occurred.";
    }
    return std::string(what) + " could not be finished: " + reason;
}

void WorkerJob::Start(std::string what, std::function<void()> work, std::function<void(bool failed)> done,
                      std::function<void()> release) {
    // Assigning to a std::thread that is still joinable ends the program, so the previous one is
    // joined first.
    Wait();
    running_ = true;
    what_ = std::move(what);
    done_ = std::move(done);
    release_ = std::move(release);
    try {
        worker_ = std::thread([this, owner = owner_, name = what_, work = std::move(work)] {
            std::exception_ptr error;
            try {
                RunProbe(name);
                work();
            } catch (...) {
                error = std::current_exception();
            }
            QMetaObject::invokeMethod(owner, [this, error] { Finish(error); }, Qt::QueuedConnection);
        });
    } catch (...) {
        // No thread to run it on: the job ends here, told like any failure.
        Finish(std::current_exception());
    }
}

void WorkerJob::Finish(std::exception_ptr error) {
    Wait();
    running_ = false;
    // Held in locals, so a done that starts another job can fill the members without replacing the
    // callbacks in use here.
    auto done = std::move(done_);
    auto release = std::move(release_);
    done_ = nullptr;
    release_ = nullptr;
    // The busy state ends last, whatever happens before: a refresh it held
    // runs on what the job left.
    struct Release {
        std::function<void()>& release;
        // An exception leaving a destructor would end the program, hence the catch-all.
        ~Release() {
            try {
                if (release) release();
            } catch (...) {
            }
        }
    } releaseLast{release};
    try {
        if (done) done(static_cast<bool>(error));
    } catch (...) {
        // An error from the work takes precedence over one from done.
        if (!error) error = std::current_exception();
    }
    if (!error) return;
    const std::string text = FailureText(what_, error);
    MessageService* messages = messages_ ? messages_() : nullptr;
    try {
        if (messages) messages->Show(text, "", MsgButtons::OK, MsgIcon::Exclamation);
        else std::fprintf(stderr, "Korvex: %s\n", text.c_str());
    } catch (...) {
        std::fprintf(stderr, "Korvex: %s\n", text.c_str());
    }
}

}  // namespace kvx
