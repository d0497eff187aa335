// The formula the windows predict with is the editor's, whatever ran before:
// the program with all its windows, driven as a user drives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/windows.h"
#include "engine/dezarirar.h"
#include "engine/formula_file.h"
#include "platform/values.h"
#include "shell/program_fixture_test.h"
#include "windows/predictions/predict.h"
#include "windows/tester/tstform.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// Rolling average of 4 weeks, separate home/away; no option limits the picks.
constexpr const char* kEditorFormula = "3,1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0,0";

class FormulaInForce : public test::ProgramFixture {
protected:
    void SetUp() override {
        MakeProgramFolder(1999, 3);
        std::ofstream(folder / "default.fla") << kEditorFormula << "\r\n";
        // The consensus and range reports' sets for "All Conferences".
        for (const char* set : {"All", "Consensus"}) {
            fs::create_directories(folder / set);
            fs::copy_file(folder / "default.fla", folder / set / "default.fla");
        }
        StartFrame(RegisterWindows);
        frame->resize(1400, 900);
        frame->show();
        const int week = frame->cboWeek->findText("Wk 10 of 2001");
        ASSERT_GE(week, 0);
        frame->cboWeek->setCurrentIndex(week);
    }

    // Predict pressed afresh, from another window, as a user comes back to it.
    PREDICT* Predict() {
        frame->cToolbar1_ButtonClick(0);
        frame->cToolbar1_ButtonClick(4);
        return dynamic_cast<PREDICT*>(frame->Child(ChildId::PREDICT));
    }
    TSTFORM* Tester() {
        frame->cToolbar1_ButtonClick(8);
        auto* w = dynamic_cast<TSTFORM*>(frame->Child(ChildId::TSTFORM));
        if (w) w->DEZarirar1->Threads = 2;
        return w;
    }
    static bool Idle(TSTFORM* w, int ms) {
        return QTest::qWaitFor([w] { return w->States().State() == tester::RunState::Idle; }, ms);
    }

    // The two predicted scores of each game the engine predicts with the
    // editor's formula on the chosen week, as the grid shows them.
    std::vector<std::string> EngineScores() {
        FormulaVector f{};
        EXPECT_EQ(ReadFormulaFile(folder / "default.fla", f, 21), FormulaReadResult::Ok);
        f[12] = f[9] == 0 ? 1.0f : 0.0f;
        f[13] = static_cast<float>(frame->cboWeek->currentIndex() + 1);
        DEZarirar engine(tables);
        engine.Options = &f;
        ScriptedMessages quiet;
        engine.Messages = &quiet;
        engine.ProgramFolder = folder;
        EXPECT_TRUE(engine.TestFormulas(false, 0, 0, f, f, false, LimitsArray{}, false, false));
        std::vector<std::string> out;
        for (const WeeklyRow& e : engine.WeeklyResults)
            if (!e.Empty) out.push_back(FormatNumber(e.Away, "0.0") + "|" + FormatNumber(e.Home, "0.0"));
        return out;
    }
    static std::vector<std::string> GridScores(const PREDICT& p) {
        std::vector<std::string> out;
        for (int r = 1; r <= p.grid->Rows(); ++r)
            out.push_back(p.grid->CellFormattedText(r, predict::kColAwayPoints) + "|" +
                          p.grid->CellFormattedText(r, predict::kColHomePoints));
        return out;
    }
};

// Each run that works with formulas of its own, then Predict again with the
// editor untouched: the week shows the same games, scores and picks, and the
// shared formula every window reads is the one it was.
TEST_F(FormulaInForce, PredictAfterEveryRunShowsTheEditorsFormula) {
    PREDICT* p = Predict();
    ASSERT_NE(p, nullptr);
    const std::vector<std::string> shown = Rows(*p->grid);
    ASSERT_GT(shown.size(), 0u);
    ASSERT_EQ(GridScores(*p), EngineScores());
    const FormulaVector inForce = tables.FormulaSettings;

    // The tester with every option of its own that the shared formula holds
    // set otherwise than the editor has it.
    auto searchWithOwnOptions = [this](TSTFORM& w) {
        w.txtrola[0]->setText("2");
        w.txtrola[1]->setText("10");
        for (QCheckBox* box : {w.chkOU, w.chkOtherFactors, w.chkHome, w.chkFav, w.chkInConf, w.chkSingConf})
            box->click();
    };
    struct Run {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Run> runs = {
        {"search",
         [&] {
             TSTFORM* w = Tester();
             ASSERT_NE(w, nullptr);
             searchWithOwnOptions(*w);
             w->cmdStart->click();
             ASSERT_TRUE(Idle(w, 120000));
             ASSERT_GT(w->ProgressShown(), 0);
             // The tester's own boxes still hold the search the user set up.
             EXPECT_EQ((w->txtrola[0]->text() + "/" + w->txtrola[1]->text()).toStdString(), "2/10");
             for (QCheckBox* box : {w->chkOU, w->chkOtherFactors, w->chkHome, w->chkFav, w->chkInConf, w->chkSingConf})
                 EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
         }},
        {"stopped search",
         [&] {
             TSTFORM* w = Tester();
             ASSERT_NE(w, nullptr);
             searchWithOwnOptions(*w);
             for (int n : {1, 2, 3, 8}) {
                 w->Text1[static_cast<size_t>(n)]->setText("0");
                 w->Text2[static_cast<size_t>(n)]->setText("30");
             }
             w->cmdStart->click();
             ASSERT_TRUE(QTest::qWaitFor([w] { return w->States().State() == tester::RunState::Running; }, 10000));
             w->cmdStop->click();
             ASSERT_TRUE(Idle(w, 120000));
         }},
        {"failed search",
         [&] {
             TSTFORM* w = Tester();
             ASSERT_NE(w, nullptr);
             searchWithOwnOptions(*w);
             test::FailingWorkers failing(test::kWorkerFailures[0]);
             w->cmdStart->click();
             ASSERT_TRUE(Idle(w, 120000));
         }},
        {"all formulas",
         [&] {
             TSTFORM* w = Tester();
             ASSERT_NE(w, nullptr);
             searchWithOwnOptions(*w);
             // The report opens in the document viewer, closed as it comes.
             QTimer closer;
             QObject::connect(&closer, &QTimer::timeout, [] {
                 if (QWidget* viewer = QApplication::activeModalWidget()) viewer->close();
             });
             closer.start(50);
             w->cmdAllForm->click();
             ASSERT_TRUE(Idle(w, 120000));
         }},
        {"smart predict",
         [&] {
             PREDICT* q = Predict();
             ASSERT_NE(q, nullptr);
             q->cmdSmartPred->click();
             ASSERT_TRUE(QTest::qWaitFor([q] { return !q->Running(); }, 120000));
         }},
        {"consensus, all consensus and range pages",
         [&] {
             PREDICT* q = Predict();
             ASSERT_NE(q, nullptr);
             for (int item : {1, 3, 4}) {
                 q->RunConsensusItem(item);
                 ASSERT_TRUE(QTest::qWaitFor([q] { return !q->Running(); }, 120000));
             }
         }},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        r.run();
        messages.shown.clear();
        p = Predict();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Rows(*p->grid), shown);
        EXPECT_EQ(tables.FormulaSettings, inForce);
    }
    EXPECT_FALSE(frame->IsBusy());
}

}  // namespace
}  // namespace kvx
