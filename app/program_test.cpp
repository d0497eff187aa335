// The program's exits, with every window it is made of registered as main()
// registers them: closing the last window no longer ends the application's
// loop, so each of the program's own ways out must.
#include "app/windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QTimer>
#include <functional>
#include <utility>

#include "shell/program_fixture_test.h"
#include "shell/program_start.h"

namespace kvx {
namespace {

class ProgramExit : public test::ProgramFixture {
protected:
    void SetUp() override { MakeProgramFolder(2000, 1); }
    void TearDown() override {
        QGuiApplication::setQuitOnLastWindowClosed(true);
        QDir::setCurrent(QDir::tempPath());
        test::ProgramFixture::TearDown();
    }

    // The program through its own start; `step` runs every 100 ms once the
    // frame has come up, until the loop ends (30 s at most). Returns the
    // loop's exit code.
    int RunProgram(const std::function<void(ProgramStart&)>& step) {
        auto start = std::make_unique<ProgramStart>(Services(), RegisterWindows);
        QTimer tick;
        bool frameUp = false;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            frameUp = frameUp || (start->Frame() && start->Frame()->isVisible());
            if (frameUp) step(*start);
        });
        tick.start(100);
        QTimer::singleShot(30000, [] { QCoreApplication::exit(-1); });
        start->Start();
        const int rc = QApplication::exec();
        tick.stop();
        start.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return rc;
    }
};

// The formula editor, which only hides when asked to close, is open
// meanwhile.
struct ExitCase {
    const char* name;
    void (*leave)(Main&);
};
const ExitCase kExits[] = {
    {"ExitButton", [](Main& m) { m.cToolbar2_ButtonClick(10); }},
    {"FileExit", [](Main& m) { m.exit->trigger(); }},
    {"CloseBox", [](Main& m) { m.close(); }},
};

TEST_F(ProgramExit, EachExitEndsTheProgram) {
    for (const ExitCase& c : kExits) {
        SCOPED_TRACE(c.name);
        bool editorShown = false;
        const int rc = RunProgram([&](ProgramStart& start) {
            if (!std::exchange(editorShown, true)) start.Frame()->cToolbar1_ButtonClick(12);
            else c.leave(*start.Frame());
        });
        EXPECT_EQ(rc, 0);
    }
}

// A window that will not close yet (a document whose unsaved edits the user
// chose to keep) holds the exit back with the frame still up; once it lets
// go, the exit ends the program. Never a running program with no window.
TEST_F(ProgramExit, AWindowThatWillNotCloseKeepsTheFrame) {
    struct Document : QWidget {
        bool unsaved = true;
        void closeEvent(QCloseEvent* e) override {
            if (unsaved) e->ignore();
            else QWidget::closeEvent(e);
        }
    };
    Document document;
    int round = 0;
    bool frameKept = false, documentKept = false;
    const int rc = RunProgram([&](ProgramStart& start) {
        Main& frame = *start.Frame();
        switch (round++) {
            case 0:
                document.show();
                break;
            case 1:
                frame.ExitProgram();
                break;
            case 2:
                frameKept = frame.isVisible();
                documentKept = document.isVisible();
                document.unsaved = false;
                frame.ExitProgram();
                break;
            default:
                break;
        }
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(frameKept);
    EXPECT_TRUE(documentKept);
    EXPECT_FALSE(document.isVisible());
}

}  // namespace
}  // namespace kvx
