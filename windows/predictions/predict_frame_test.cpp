// The window on the program's frame: the Predict button opens it, it runs
// once per activation, and focus coming back from the editor is no
// activation.
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "engine/windows/frm_formula.h"
#include "platform/qt/twips.h"
#include "windows/formula/formula_windows.h"
#include "shell/main_frame.h"
#include "shell/opening.h"
#include "shell/program_fixture_test.h"
#include "tools/season_gen.h"
#include "windows/predictions/predict.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// The program on three generated seasons, started through its splash.
class PredictOnFrame : public test::ProgramFixture {
protected:
    // The frame with the editor and this window, which is opened by its button.
    PREDICT* OpenOnFrame() {
        std::ofstream(folder / "best.fla") << "6,2,9,1,50,50,4,50,50,0,5,0,0,0\r\n";
        for (const char* set : {"All", "Consensus"}) {
            fs::create_directories(folder / set);
            fs::copy_file(folder / "best.fla", folder / set / "best.fla");
        }
        StartFrame([](Main& m) {
            WireFormulaWindows(m);
            m.SetChildFactory(ChildId::PREDICT, MakePREDICT);
        });
        frame->cToolbar1_ButtonClick(4);
        messages.shown.clear();
        return dynamic_cast<PREDICT*>(frame->Child(ChildId::PREDICT));
    }
};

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

// Whatever a report's or a smart run's worker throws, the user is told which
// job could not be finished, and the window and the frame are free again.
TEST_F(PredictOnFrame, AWorkerThatThrowsIsToldAndLeavesTheFrameFree) {
    PREDICT* p = OpenOnFrame();
    ASSERT_NE(p, nullptr);
    const std::pair<const char*, std::function<void()>> jobs[] = {
        {"The Sides Consensus report", [p] { p->RunConsensusItem(1); }},
        {"The All Consensus report", [p] { p->RunConsensusItem(3); }},
        {"The Range report", [p] { p->RunConsensusItem(5); }},
        {"Smart Predictions", [p] { p->cmdSmartPred_Click(); }},
    };
    for (const test::WorkerFailure& failure : test::kWorkerFailures) {
        for (const auto& [job, start] : jobs) {
            SCOPED_TRACE(std::string(job) + ": " + failure.reason);
            test::FailingWorkers failing(failure);
            messages.shown.clear();
            opened.clear();
            start();
            ASSERT_TRUE(QTest::qWaitFor([p] { return !p->Running(); }, 30000));
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, std::string(job) + " could not be finished: " + failure.reason);
            EXPECT_FALSE(frame->IsBusy());
            EXPECT_FALSE(p->SmartRunning);
            EXPECT_TRUE(p->cmdSmartPred->isEnabled());
            EXPECT_FALSE(p->cmdStop->isVisible());
            EXPECT_TRUE(opened.empty());
        }
    }
}

// A smart run ends with the editor's formula read back; an editor box that
// holds no number is told once, as the editor tells it, and the frame is free.
TEST_F(PredictOnFrame, SmartRunWithAnEditorBoxThatHoldsNoNumberLeavesTheFrameFree) {
    PREDICT* p = OpenOnFrame();
    ASSERT_NE(p, nullptr);
    auto* editor = frmFormula::Instance();
    ASSERT_NE(editor, nullptr);
    editor->txtFla[2]->setText("abc");
    p->cmdSmartPred_Click();
    p->cmdStop->click();
    ASSERT_TRUE(QTest::qWaitFor([p] { return !p->Running(); }, 60000));
    EXPECT_FALSE(frame->IsBusy());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text.rfind("The box \"", 0), 0u) << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find("holds \"abc\", which is not a number."), std::string::npos);
    EXPECT_NE(editor->txtFla[2]->text(), "abc");
    // Told once: a later refresh and a window switch go through.
    frame->RefreshActiveWindow();
    frame->cToolbar1_ButtonClick(4);
    EXPECT_EQ(messages.shown.size(), 1u);
}

// Opened from the toolbar, the grid ends where its rows end or 1000 twips
// above the window's bottom, whichever is higher, in the window as shown: the
// frame sizes its child only after the run that filled the grid.
TEST_F(PredictOnFrame, AFullWeekOpenedFromTheToolbarFillsTheShownWindow) {
    struct Case {
        QSize size;
        int games;     // in week 1 of 2001
        bool capEnds;  // the cap, not the rows, ends the grid
    };
    for (const Case& c : {Case{{1366, 768}, 68, true}, Case{{1920, 1080}, 68, true}, Case{{1920, 1080}, 12, false}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " with " << c.games << " games");
        tools::SeasonGenOptions options;
        options.firstWeekGames = c.games;
        ASSERT_TRUE(tools::WriteSampleSeasons(folder, 1999, 3, options));
        StartFrame([](Main& m) {
            WireFormulaWindows(m);
            m.SetChildFactory(ChildId::PREDICT, MakePREDICT);
        });
        frame->resize(c.size);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        const int week = frame->cboWeek->findText("Wk 1 of 2001");
        ASSERT_GE(week, 0);
        frame->cboWeek->setCurrentIndex(week);
        frame->cToolbar1_ButtonClick(4);
        auto* p = dynamic_cast<PREDICT*>(frame->Child(ChildId::PREDICT));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
        QCoreApplication::processEvents();
        ASSERT_EQ(p->grid->Rows(), std::min(c.games, 66));
        const double perPixel = TwipsPerPixel(p);
        const double rowsPx = p->grid->Rows() * p->grid->RowHeight(1) + 380 / perPixel;
        const double capPx = p->height() - 1000 / perPixel;
        ASSERT_EQ(capPx < rowsPx, c.capEnds) << "rows " << rowsPx << ", cap " << capPx;
        EXPECT_NEAR(p->grid->height(), std::min(rowsPx, capPx), 1.0) << "window " << p->height();
    }
}

}  // namespace
}  // namespace kvx
