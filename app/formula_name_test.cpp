// The formula the editor loads at start-up names itself in the frame's band,
// with no user action: a file name may hold anything but '/' and NUL, and the
// band shows it as it is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "app/windows.h"
#include "platform/address_space_bound_test.h"
#include "platform/peak_memory_test.h"
#include "shell/program_fixture_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

class FormulaNameAtStart : public test::ProgramFixture {
protected:
    void SetUp() override { MakeProgramFolder(2000, 1); }
    void TearDown() override {
        QDir::setCurrent(QDir::tempPath());
        test::ProgramFixture::TearDown();
    }
};

// A start that opens the pipe waits for a writer that never comes. The
// watchdog plays that writer once the start is overdue, so that a hang is
// told as a failure rather than stalling the run.
class PipeWatchdog {
public:
    PipeWatchdog(fs::path pipe, std::chrono::seconds patience)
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
    bool Fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

TEST_F(FormulaNameAtStart, TheBandShowsTheFormulaFileNameAsWritten) {
    // What "<img src=zero>" would name: a pipe in the program folder, which
    // is the current folder once the frame has loaded.
    ASSERT_EQ(::mkfifo((folder / "zero").c_str(), 0600), 0);
    const char* const names[] = {"<font size=7 color=red>BIG", "<img src=&#47;dev&#47;zero>", "<img src=zero>"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".fla") fs::remove(entry.path());
        std::ofstream(folder / (std::string(name) + ".fla")) << "3,1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0,0\r\n";

        testing::PeakGrowth growth;
        {
            testing::AddressSpaceBound bound;
            PipeWatchdog watchdog(folder / "zero", std::chrono::seconds(20));
            StartFrame(RegisterWindows);
            frame->show();
            frame->grab();
            frame->lblBand->grab();
            EXPECT_FALSE(watchdog.Fired()) << "the start waited on the pipe";
        }
        EXPECT_EQ(frame->lblBand->text().toStdString(), name);
        EXPECT_LE(frame->lblBand->sizeHint().height(), frame->lblBand->fontMetrics().height() + 10);
        EXPECT_LT(growth.Kb(), 200 * 1024);
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace kvx
