// The formula the editor loads at start-up names itself in the frame's band,
// with no user action: a file name may hold anything but '/' and NUL, and the
// band shows it as it is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/windows.h"
#include "platform/address_space_bound_test.h"
#include "platform/peak_memory_test.h"
#include "platform/pipe_watchdog_test.h"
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

using testing::PipeWatchdog;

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
