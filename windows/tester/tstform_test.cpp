#include "windows/tester/tstform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/windows/frm_formula.h"
#include "output/rich_text_document.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "season/teams.h"
#include "shell/formula_windows.h"
#include "shell/opening.h"
#include "tools/season_gen.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using tester::RunState;

class TesterWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kvx_tester_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_TRUE(tools::WriteSampleSeasons(folder, 2000, 2));
        std::ofstream(folder / "Korvex.ini") << "[Korvex]\r\nYear to Load=2\r\n";
    }
    void TearDown() override {
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fs::remove_all(folder);
    }

    // Starts the program's frame on the generated seasons and opens the
    // tester with its toolbar button.
    TSTFORM* Open() {
        auto* splash = new opening([this] {
            ShellServices s;
            s.tables = &tables;
            s.messages = &messages;
            s.settings = &settings;
            s.programFolder = folder.string();
            s.currentYear = 2026;
            s.today = [] { return 37165.0; };  // 1 Oct 2001
            s.openUrl = [](const QUrl&) { return true; };
            frame = std::make_unique<Main>(std::move(s));
            WireFormulaWindows(*frame);
            frame->SetChildFactory(ChildId::TSTFORM, [this](Main& m) {
                TesterServices ts;
                ts.showViewer = [this](const std::string& path) { viewed.push_back(path); };
                return new TSTFORM(m, ts);
            });
            frame->Form_Load();
        });
        splash->Form_Load();
        EXPECT_TRUE(QTest::qWaitFor([this] { return frame != nullptr; }, 20000));
        frame->resize(1400, 900);
        frame->show();
        frame->cToolbar1_ButtonClick(8);
        auto* w = dynamic_cast<TSTFORM*>(frame->Child(ChildId::TSTFORM));
        if (w) {
            w->DEZarirar1->Threads = 2;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        messages.shown.clear();
        return w;
    }

    // A click where the user clicks a check box: on its box or caption,
    // whatever size the layout gave the control.
    static void Click(QAbstractButton* b) {
        QPoint at = b->rect().center();
        if (auto* box = qobject_cast<QCheckBox*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(box);
            opt.text = box->text();
            at = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &opt, box).center();
        } else if (auto* option = qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(option);
            opt.text = option->text();
            at = option->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &opt, option).center();
        }
        QTest::mouseClick(b, Qt::LeftButton, {}, at);
    }
    static void SetRange(TSTFORM* w, int row, const QString& from, const QString& to) {
        w->Text1[static_cast<size_t>(row)]->setText(from);
        w->Text2[static_cast<size_t>(row)]->setText(to);
    }
    static bool WaitIdle(TSTFORM* w, int ms) {
        return QTest::qWaitFor([w] { return w->States().State() == RunState::Idle; }, ms);
    }

    fs::path folder;
    SharedTables tables;
    ScriptedMessages messages;
    MemorySettings settings;
    std::unique_ptr<Main> frame;
    std::vector<std::string> viewed;
};

TEST_F(TesterWindowTest, OpensFromTheToolbarFilledFromTheFrame) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(frame->ActiveChild(), w);
    EXPECT_EQ(w->windowTitle(), "Test Formula");
    EXPECT_EQ(w->property("HelpContextID").toInt(), 70);
    EXPECT_EQ(w->RefreshButton(), w->Command1);
    // No stored preferences: ranking by units, no saving, default limits.
    EXPECT_TRUE(w->sortbyu->isChecked());
    EXPECT_FALSE(w->ChkSaveFormulas->isChecked() || w->chkLinear->isChecked() || w->chkFast->isChecked());
    EXPECT_FALSE(w->txtUnitLower->isEnabled());
    EXPECT_EQ(w->txtUnitUpper->text(), "100");
    EXPECT_EQ(tables.SaveLimits[1], 100);
    // The conference list without "1AA"; teams with a conference and a name.
    EXPECT_EQ(w->cboConf->count(), frame->cboConf->count() - 1);
    EXPECT_EQ(w->cboConf->findText("1AA"), -1);
    EXPECT_EQ(w->Combo1->currentText(), "None");
    for (int i = 1; i < w->Combo1->count(); ++i) {
        const int team = TeamIndex(w->Combo1->itemText(i).toStdString());
        ASSERT_GE(team, 0);
        EXPECT_NE(tables.TeamConference[static_cast<size_t>(team)], "1AA");
        EXPECT_GT(tables.TeamNames[static_cast<size_t>(team)].size(), 1u);
    }
    // Weeks: the current season's first week to the current week.
    const int current = frame->cboWeek->currentIndex();
    EXPECT_EQ(w->cboBeginWeek->count(), frame->cboWeek->count());
    EXPECT_EQ(w->cboBeginWeek->currentIndex(), SeasonStartOf(tables, current));
    EXPECT_EQ(w->cboEndWeek->currentIndex(), current);
    // Rows 5 and 7 from slots 3 and 6, in both columns.
    const FormulaVector& fs = tables.FormulaSettings;
    EXPECT_EQ(w->Text1[4]->text().toStdString(), FloatText(fs[3]));
    EXPECT_EQ(w->Text2[5]->text().toStdString(), FloatText(100 - fs[3]));
    EXPECT_EQ(w->Text1[7]->text().toStdString(), FloatText(100 - fs[6]));
    EXPECT_TRUE(w->Text1[5]->isReadOnly() && w->best[0]->isReadOnly() && !w->best[2]->isReadOnly());
    // Tabs: the "Breakdown" tab shows only the text box.
    w->Tab1->Select(4);
    EXPECT_TRUE(w->vbaRE->isVisible());
    for (QFrame* page : w->picTab) EXPECT_FALSE(page->isVisible());
    w->Tab1->Select(2);
    EXPECT_TRUE(w->picTab[1]->isVisible());
    EXPECT_FALSE(w->vbaRE->isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(TesterWindowTest, PreferencesAreReadAtLoadAndLimitsStoredAtClose) {
    settings.SaveSetting("Korvex", "Preference", "SortbyWin", "True");
    settings.SaveSetting("Korvex", "Preference", "SaveFormulas", "1");
    settings.SaveSetting("Korvex", "Preference", "SaveFormulasPL", "55");
    settings.SaveSetting("Korvex", "Preference", "Quick Mode", "fast");  // not a number: the default
    settings.SaveSetting("Korvex", "Preference", "Show Weekly", "1");
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->SortByW->isChecked());
    EXPECT_TRUE(w->ChkSaveFormulas->isChecked());
    EXPECT_TRUE(w->txtUnitLower->isEnabled());
    EXPECT_EQ(w->txtPercentLower->text(), "55");
    EXPECT_EQ(tables.SaveLimits[2], 55);
    EXPECT_FALSE(w->chkLinear->isChecked());
    EXPECT_TRUE(w->chkFast->isChecked());

    w->txtUnitLower->setText("7");
    Click(w->chkSingConf);
    ASSERT_GT(tables.FormulaSettings[24], 0);
    frame->UnloadChild(ChildId::TSTFORM);
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "SaveFormulasUL"), "7");
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "SaveFormulasPU"), "100");
    EXPECT_EQ(tables.FormulaSettings[24], -1);
}

TEST_F(TesterWindowTest, OptionExclusionsAndPercentRows) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    // Partner boxes: ticking one unticks the other.
    struct Pair {
        QCheckBox* box;
        QCheckBox* partner;
    };
    for (const Pair& p : {Pair{w->chkHome, w->chkAway}, Pair{w->chkAway, w->chkHome}, Pair{w->chkFav, w->chkDog},
                          Pair{w->chkDog, w->chkFav}}) {
        p.partner->setChecked(true);
        Click(p.box);
        EXPECT_TRUE(p.box->isChecked()) << p.box->objectName().toStdString();
        EXPECT_FALSE(p.partner->isChecked()) << p.box->objectName().toStdString();
    }
    // Single conference: slot 24 is 1 + the code's position in the frame.
    Click(w->chkSingConf);
    ASSERT_TRUE(w->cboConf->isEnabled());
    EXPECT_EQ(tables.FormulaSettings[24], 1.0f);
    w->cboConf->setCurrentIndex(3);
    emit w->cboConf->activated(3);
    EXPECT_EQ(tables.FormulaSettings[24], static_cast<float>(frame->cboConf->findText(w->cboConf->currentText()) + 1));
    // Single game unticks it: slot 24 back to all, the chooser blank.
    Click(w->Check3d1);
    EXPECT_FALSE(w->chkSingConf->isChecked());
    EXPECT_EQ(tables.FormulaSettings[24], -1.0f);
    EXPECT_EQ(w->cboConf->currentText(), "");
    EXPECT_TRUE(w->Combo1->isEnabled());
    w->Combo1->setCurrentIndex(2);
    Click(w->chkSingConf);
    EXPECT_FALSE(w->Check3d1->isChecked());
    EXPECT_EQ(w->Combo1->currentText(), "None");
    EXPECT_FALSE(w->Combo1->isEnabled());

    // The sort choice is stored as it is after the click.
    Click(w->SortByW);
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "SortbyWin"), "True");
    Click(w->sortbyu);
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "SortbyWin"), "False");
    Click(w->chkFast);
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "Show Weekly"), "1");
    Click(w->ChkSaveFormulas);
    EXPECT_TRUE(w->txtPercentUpper->isEnabled());
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "SaveFormulas"), "1");
    Click(w->cmdLog);
    EXPECT_EQ(viewed, std::vector<std::string>{(folder / "FormulaList.txt").string()});

    // Rows 4 and 6: the from box is kept within 0 to 100, the to box is not.
    w->activateWindow();
    struct Row {
        QLineEdit* box;
        const char* typed;
        QLineEdit* partner;
        const char* shown;
        const char* partnerText;
    };
    for (const Row& r : {Row{w->Text1[4], "150", w->Text1[5], "50", "50"},
                         Row{w->Text1[6], "37.5", w->Text1[7], "37.5", "62.5"},
                         Row{w->Text2[4], "150", w->Text2[5], "150", "-50"},
                         Row{w->Text2[6], "x", w->Text2[7], "x", "100"}}) {
        r.box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.box->hasFocus(); }, 2000));
        r.box->clear();
        QTest::keyClicks(r.box, r.typed);
        // Enter moves on, typing nothing.
        QTest::keyClick(r.box, Qt::Key_Return);
        EXPECT_FALSE(r.box->hasFocus());
        EXPECT_EQ(r.box->text(), r.shown);
        EXPECT_EQ(r.partner->text(), r.partnerText);
    }
}

TEST_F(TesterWindowTest, SmallSearchShowsTheEnginesBestAndWorst) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    // A formula that picks games, with two of its values ranged.
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"0", "2"}, {"30", "30"}, {"0", "3"}, {"50", "50"}, {"50", "50"}, {"60", "60"}, {"40", "40"}, {"1", "1"}, {"1", "1"}};
    for (int n = 1; n <= 9; ++n) SetRange(w, n, rows[static_cast<size_t>(n - 1)].first, rows[static_cast<size_t>(n - 1)].second);
    w->txtrola[0]->setText("3");
    w->txtrola[1]->setText("3");
    w->chkFast->setChecked(true);
    const FormulaVector before = tables.FormulaSettings;
    Click(w->cmdStart);
    ASSERT_TRUE(WaitIdle(w, 60000));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_FALSE(w->ProgBar1->isVisible());
    EXPECT_TRUE(w->cmdStart->isEnabled());
    EXPECT_FALSE(w->cmdStop->isEnabled());
    EXPECT_FALSE(frame->IsBusy());
    // The editor's formula and week are back; the run's options stay.
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(tables.FormulaSettings[k], before[k]) << k;
    EXPECT_EQ(tables.FormulaSettings[13], static_cast<float>(frame->cboWeek->currentIndex() + 1));

    // The same search run directly on an engine of its own.
    const tester::RunRequest& r = w->LastRequest();
    EXPECT_EQ(r.to[0], 3);
    EXPECT_EQ(r.to[1], 2);
    DEZarirar direct(tables);
    ScriptedMessages directMessages;
    direct.Messages = &directMessages;
    direct.ProgramFolder = folder;
    ASSERT_TRUE(direct.TestFormulas(r.sortByWin, r.homeTeam, r.awayTeam, r.from, r.to, r.saveFormulas, r.limits,
                                    r.weekly, r.quick));
    const tester::FormulaBoxes b = tester::BoxTexts(direct.BestFormula), wo = tester::BoxTexts(direct.WorstFormula);
    for (size_t n = 0; n < 13; ++n) {
        EXPECT_EQ(w->best[n]->text().toStdString(), b[n]) << "best " << n;
        EXPECT_EQ(w->Worst[n]->text().toStdString(), wo[n]) << "worst " << n;
    }
    EXPECT_EQ(w->txtBest[0]->text().toStdString(), tester::SummaryTexts(b, wo)[0]);
    EXPECT_EQ(direct.CombinationTotal, 12);
    EXPECT_NE(b[9], "0-0-0");
    EXPECT_EQ(w->DEZarirar1->CombinationCount, direct.CombinationCount);

    // The breakdown: both heading lines bold, the second underlined too.
    const QTextDocument* doc = w->vbaRE->document();
    ASSERT_GE(doc->blockCount(), 3);
    auto format = [doc](int block) { return doc->findBlockByNumber(block).begin().fragment().charFormat(); };
    EXPECT_EQ(format(0).fontWeight(), QFont::Bold);
    EXPECT_FALSE(format(0).fontUnderline());
    EXPECT_TRUE(format(1).fontUnderline());
    EXPECT_NE(format(2).fontWeight(), QFont::Bold);

    // The breakdown saved as "Breakdown.rtf", then shown; read back, its
    // headings are still emphasised.
    w->SaveBreakdown();
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0], (folder / "Breakdown.rtf").string());
    {
        std::ifstream in(folder / "Breakdown.rtf", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QTextDocument back;
        RtfToDocument(bytes, back);
        EXPECT_EQ(back.toPlainText().trimmed(), doc->toPlainText().trimmed());
        auto backFormat = [&back](int block) { return back.findBlockByNumber(block).begin().fragment().charFormat(); };
        EXPECT_EQ(backFormat(0).fontWeight(), QFont::Bold);
        EXPECT_TRUE(backFormat(1).fontUnderline());
        EXPECT_NE(backFormat(2).fontWeight(), QFont::Bold);
    }
    // Not writable: the file's name is taken by a folder.
    fs::remove(folder / "Breakdown.rtf");
    fs::create_directories(folder / "Breakdown.rtf");
    w->SaveBreakdown();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Error saving or opening the file");
    EXPECT_EQ(messages.shown[0].title, "Error with " + (folder / "Breakdown.rtf").string());
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);

    // The screenshot of the results page.
    w->Tab1->Select(3);
    const QString out = qEnvironmentVariable("KVX_TEST_OUTPUT", "test-output");
    fs::create_directories(out.toStdString());
    EXPECT_TRUE(frame->grab().save(out + "/tester_window.png"));
}

TEST_F(TesterWindowTest, StopEndsALongSearchAndTheFrameWaits) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    // Billions of combinations: minutes at the least.
    SetRange(w, 1, "0", "20");
    SetRange(w, 2, "10", "40");
    SetRange(w, 3, "0", "20");
    SetRange(w, 4, "0", "100");
    SetRange(w, 6, "0", "100");
    SetRange(w, 9, "0.5", "3");
    w->txtrola[0]->setText("2");
    w->txtrola[1]->setText("10");
    const FormulaVector before = tables.FormulaSettings;
    const int week = frame->cboWeek->currentIndex();
    Click(w->cmdStart);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->ProgressShown() > 0; }, 30000));
    EXPECT_EQ(w->States().State(), RunState::Running);
    EXPECT_FALSE(w->cmdStart->isEnabled());
    EXPECT_FALSE(w->Text1[1]->isEnabled() || w->chkHome->isEnabled() || w->cboBeginWeek->isEnabled());
    EXPECT_TRUE(frame->IsBusy());

    // The frame refuses a week change (and puts the chooser back), Exit, and
    // the window's own close box.
    frame->cboWeek->setCurrentIndex(week == 0 ? 1 : 0);
    EXPECT_EQ(frame->cboWeek->currentIndex(), week);
    w->exit_Click();
    EXPECT_TRUE(frame->isVisible());
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->close();
    EXPECT_EQ(frame->Child(ChildId::TSTFORM), w);
    EXPECT_EQ(messages.shown.size(), 3u);
    // A refresh reaching the window waits for the end of the search.
    w->Command1->click();
    EXPECT_EQ(w->Text2[1]->text(), "20");

    Click(w->cmdStop);
    EXPECT_EQ(w->States().State(), RunState::Stopping);
    EXPECT_FALSE(w->cmdStart->isEnabled());
    EXPECT_FALSE(w->cmdStop->isEnabled());
    ASSERT_TRUE(WaitIdle(w, 30000));
    // Stopped well before the end, however fast the machine searches.
    EXPECT_LT(w->DEZarirar1->CombinationCount, w->DEZarirar1->CombinationTotal / 2);
    EXPECT_TRUE(w->cmdStart->isEnabled());
    EXPECT_FALSE(frame->IsBusy());
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(tables.FormulaSettings[k], before[k]) << k;
    // The best found before the stop is shown; the deferred refresh ran once.
    EXPECT_NE(w->best[9]->text(), "");
    EXPECT_EQ(w->Text2[1]->text().toStdString(), FloatText(tables.FormulaSettings[1]));
    EXPECT_EQ(messages.shown.size(), 3u);
}

TEST_F(TesterWindowTest, RefusedOrFailedStartReturnsToIdle) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    // No weeks chosen: the engine refuses and says why.
    w->cboBeginWeek->setCurrentIndex(-1);
    Click(w->cmdStart);
    ASSERT_TRUE(WaitIdle(w, 10000));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(w->cmdStart->isEnabled());
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_FALSE(w->ProgBar1->isVisible());

    // A failing step asks; Yes runs it again, No returns to idle at once.
    w->cboBeginWeek->setCurrentIndex(w->cboEndWeek->currentIndex());
    int failures = 1;
    w->stepHook = [&failures](int step) {
        if (step == 4 && failures-- > 0) throw std::runtime_error("disk");
    };
    messages.shown.clear();
    messages.answers = {MsgAnswer::Yes};
    Click(w->cmdStart);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->States().State() != RunState::Armed; }, 5000));
    ASSERT_TRUE(WaitIdle(w, 60000));
    ASSERT_GE(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "An error 5 has occered at line 4");
    EXPECT_EQ(messages.shown[0].title, "Try and Continue?");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_GT(w->ProgressShown(), 0);

    failures = 1;
    messages.shown.clear();
    messages.answers = {MsgAnswer::No};
    const int64_t shown = w->ProgressShown();
    Click(w->cmdStart);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->States().State() != RunState::Armed; }, 5000));
    EXPECT_EQ(w->States().State(), RunState::Idle);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(w->cmdStart->isEnabled());
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_EQ(w->ProgressShown(), shown);
}

}  // namespace
}  // namespace kvx
