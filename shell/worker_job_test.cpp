#include "shell/worker_job.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <functional>
#include <new>
#include <stdexcept>

namespace kvx {
namespace {

// Runs the event loop until `done`; what is thrown out of it would end the
// program.
bool RunUntil(const std::function<bool()>& done) {
    try {
        return QTest::qWaitFor(done, 10000);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "thrown out of the event loop: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "thrown out of the event loop";
    }
    return false;
}

// A job's end runs inside the event loop: whatever its finishing step throws
// must stay there. The user is told the first failure, the busy state ends,
// and the loop, the window and its next job go on.
TEST(WorkerJobTest, AFinishingStepThatThrowsIsToldAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        void (*work)();
        void (*done)();
        const char* told;
    } cases[] = {
        {"done fails", [] {}, [] { throw std::runtime_error("the log could not be written"); },
         "The job could not be finished: the log could not be written"},
        {"done runs out of memory", [] {}, [] { throw std::bad_alloc(); },
         "The job could not be finished: there was not enough memory."},
        {"done fails after the work failed", [] { throw std::runtime_error("the disk is on fire"); },
         [] { throw std::runtime_error("the log could not be written"); },
         "The job could not be finished: the disk is on fire"},
    };
    QObject window;
    ScriptedMessages messages;
    WorkerJob job(&window, [&] { return &messages; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        int releases = 0;
        bool ended = false;
        job.Start(
            "The job", c.work, [&](bool) { c.done(); }, [&] { ++releases, ended = true; });
        EXPECT_TRUE(RunUntil([&] { return ended; }));
        EXPECT_EQ(releases, 1);
        EXPECT_FALSE(job.Running());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.told);
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);

        // The loop still delivers, and the next job ends as a job should.
        bool delivered = false;
        QMetaObject::invokeMethod(&window, [&] { delivered = true; }, Qt::QueuedConnection);
        bool worked = false, failed = true, released = false;
        job.Start(
            "The next job", [&] { worked = true; }, [&](bool f) { failed = f; }, [&] { released = true; });
        EXPECT_TRUE(RunUntil([&] { return delivered && released; }));
        EXPECT_TRUE(worked);
        EXPECT_FALSE(failed);
        EXPECT_EQ(messages.shown.size(), 1u);
    }
}

}  // namespace
}  // namespace kvx
