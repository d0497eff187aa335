// The window on the program's frame: the Predict button opens it, it runs
// once per activation, and focus coming back from the editor is no
// activation.
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "shell/formula_windows.h"
#include "shell/main_frame.h"
#include "shell/opening.h"
#include "tools/season_gen.h"
#include "windows/predictions/predict.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

TEST(PredictOnFrame, PredictButtonOpensTheWindowAndActivationRunsIt) {
    const fs::path folder = fs::temp_directory_path() / ("kvx_predict_frame_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    tools::WriteSampleSeasons(folder, 1999, 3);
    std::ofstream(folder / "Korvex.ini") << "[Korvex]\r\nYear to Load=3\r\n";
    std::ofstream(folder / "best.fla") << "6,2,9,1,50,50,4,50,50,0,5,0,0,0\r\n";

    SharedTables tables;
    ScriptedMessages messages;
    MemorySettings settings;
    std::unique_ptr<Main> frame;
    {
        QPointer<opening> splash = new opening([&] {
            ShellServices s;
            s.tables = &tables;
            s.messages = &messages;
            s.settings = &settings;
            s.programFolder = folder.string();
            s.currentYear = 2001;
            s.today = [] { return 37165.0; };
            s.openUrl = [](const QUrl&) { return true; };
            frame = std::make_unique<Main>(std::move(s));
            WireFormulaWindows(*frame);
            frame->SetChildFactory(ChildId::PREDICT, MakePREDICT);
            frame->AdoptSplash(splash);
            frame->Form_Load();
        });
        splash->Form_Load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame != nullptr; }, 20000));
    }
    frame->show();
    ASSERT_TRUE(frame->ToolbarButton(1, 4)->isEnabled());
    frame->cToolbar1_ButtonClick(4);
    auto* p = dynamic_cast<PREDICT*>(frame->Child(ChildId::PREDICT));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), "Predictions");
    EXPECT_EQ(p->cboConf->itemText(0), "All Conferences");
    EXPECT_GT(p->grid->Rows(), 0);
    EXPECT_GT(p->width(), 600);
    // The window's menus stand in the frame's bar, Help at its right end.
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Consensus"}));
    EXPECT_EQ(p->Help->title(), "&Help");

    int runs = 0;
    p->DEZarirar1().Finished = [&] { ++runs; };
    frame->RefreshActiveWindow();
    EXPECT_EQ(runs, 1);
    // The editor takes the focus and gives it back: no activation.
    frame->cToolbar1_ButtonClick(12);
    QCoreApplication::processEvents();
    frame->FormulaEditor()->hide();
    frame->activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;

    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kvx
