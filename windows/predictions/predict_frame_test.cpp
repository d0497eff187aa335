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
#include "shell/program_fixture_test.h"
#include "tools/season_gen.h"
#include "windows/predictions/predict.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// The program on three generated seasons, started through its splash.
class PredictOnFrame : public test::ProgramFixture {};

TEST_F(PredictOnFrame, PredictButtonOpensTheWindowAndActivationRunsIt) {
    std::ofstream(folder / "best.fla") << "6,2,9,1,50,50,4,50,50,0,5,0,0,0\r\n";

    {
        QPointer<opening> splash = new opening([&] {
            frame = std::make_unique<Main>(Services());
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
}

}  // namespace
}  // namespace kvx
