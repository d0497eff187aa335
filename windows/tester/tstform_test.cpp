#include "windows/tester/tstform.h"
#include "windows/tester/tester_widgets.h"
#include "platform/address_space_bound_test.h"
#include "platform/peak_memory_test.h"
#include "platform/qt/pasted_markup_cases_test.h"
#include "platform/full_disk_test.h"
#include <QImage>
#include <QMimeData>
#include <QClipboard>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QMdiSubWindow>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <chrono>
#include <deque>
#include <new>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "engine/formula_file.h"
#include "engine/windows/frm_formula.h"
#include "output/qt_print_surface.h"
#include "output/rich_text_document.h"
#include "platform/qt/twips.h"
#include "platform/replace_file.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "season/teams.h"
#include "windows/formula/formula_windows.h"
#include "shell/opening.h"
#include "shell/program_fixture_test.h"
#include "tools/season_gen.h"
#include "windows/tester/core/tester_files.h"
#include "windows/tester/core/tester_print.h"
#include "toolkit/screen_checks_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using tester::RunState;

class TesterWindowTest : public test::ProgramFixture {
protected:
    void SetUp() override { MakeProgramFolder(2000, 2); }

    // Starts the program's frame on the generated seasons and opens the
    // tester with its toolbar button.
    TSTFORM* Open() {
        opening* splash = nullptr;
        splash = new opening([this, &splash] {
            frame = std::make_unique<Main>(Services(2026));
            WireFormulaWindows(*frame);
            frame->SetChildFactory(ChildId::TSTFORM, [this](Main& m) {
                TesterServices ts;
                ts.showViewer = [this](const std::string& path) { viewed.push_back(path); };
                ts.inputBox = [this](const std::string& prompt, const std::string& title, const std::string& initial) {
                    asked.push_back(prompt + "|" + title + "|" + initial);
                    std::optional<std::string> a;
                    if (!answers.empty()) {
                        a = answers.front();
                        answers.pop_front();
                    }
                    return a;
                };
                ts.fileDialog = [this](cCommonDialog& d, bool save) {
                    dialogs.push_back((save ? "save|" : "open|") + d.Filename().toStdString() + "|" +
                                      d.Filter().toStdString() + "|" + d.DialogTitle().toStdString() + "|" +
                                      (d.CancelError() ? "1" : "0"));
                    if (chosen.empty()) throw RaisedError(cCommonDialog::kCancelError, "", "User selected cancel.");
                    d.SetFilename(QString::fromStdString(chosen));
                };
                ts.printDialog = [this](clsPrintDialog& d) {
                    EXPECT_TRUE(d.CancelError);
                    if (!printConfirmed) throw RaisedError(clsPrintDialog::kCancelError, "", "Cancel.");
                    return true;
                };
                ts.printer = [this] {
                    recorder = std::make_shared<RecordingSurface>();
                    recorder->failAt = std::exchange(failPrinterAt, 0);
                    surfaces.push_back(recorder);
                    return recorder;
                };
                ts.today = [this] {
                    if (clockFails) throw std::bad_alloc();
                    return OleDateFromParts(2026, 12, 5);
                };
                return new TSTFORM(m, ts);
            });
            // As the program does: the frame owns the splash, which goes
            // when the load ends.
            frame->AdoptSplash(splash);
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

    std::vector<std::string> viewed;
    // Scripted dialogs: input box answers (nothing: Cancel), the file a file
    // dialog chooses (empty: Cancel), the print dialog's answer.
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> asked, dialogs;
    std::string chosen;
    bool printConfirmed = true;
    std::shared_ptr<RecordingSurface> recorder;
    std::vector<std::shared_ptr<RecordingSurface>> surfaces;
    int failPrinterAt = 0;  // the next printer fails at this drawing
    bool clockFails = false;  // reading today's date throws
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

// The window's controls as its design gives them: name, container, caption
// or text, the caption beside it, place in twips (-1: not given), and the
// order the focus moves in through the controls left of the pages. Places
// are the design's, so they are read on a window the layout has not yet
// moved; the captions beside the controls on the window as the user opens it.
TEST_F(TesterWindowTest, ControlsSitAsDesigned) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    const TSTFORM d(*frame);
    struct Row {
        QWidget* control;
        std::string name;
        QWidget* container;
        const char* text;  // null: not given, or replaced at load
        QString tag;
        int x = -1, y = -1, cx = -1, cy = -1;
    };
    QWidget* form = d.form;
    std::vector<Row> rows = {
        {d.cmdStart, "cmdStart", form, "Start", "", 225, 60, 1400, 285},
        {d.cmdStop, "cmdStop", form, "Stop", "", 1710, 60},
        {d.chkOU, "chkOU", form, "Test Totals", "", 3510, 60},
        {d.chkOtherFactors, "chkOtherFactors", form, "Other Factors", "", 5625, 60},
        {d.cmdAllForm, "cmdAllForm", form, "All Formulas", "", 7290, 60},
        {d.cboBeginWeek, "cboBeginWeek", form, nullptr, "", 450, 405, 1500, 315},
        {d.cboEndWeek, "cboEndWeek", form, nullptr, "to", 2205, 405},
        {d.txtrola[0], "txtrola0", form, nullptr, "Rolling Average", 1395, 810, 555, 285},
        {d.txtrola[1], "txtrola1", form, nullptr, "to", 2205, 810},
    };
    const char* rangeTags[] = {"Min. Point Diff.", "Max. Point Diff.", "Home Field Adv.",
                               "% Offense",        "% Defense",        "% Rushing",
                               "% Passing",        "Turnover Value",   "Score Multiplier"};
    for (int n = 1; n <= 9; ++n) {
        const int top = 1170 + 360 * (n - 1);
        const std::string row = std::to_string(n);
        const auto k = static_cast<size_t>(n);
        rows.push_back({d.Text1[k], "Text1_" + row, form, nullptr, rangeTags[n - 1], 1395, top, 555, 285});
        rows.push_back({d.Text2[k], "Text2_" + row, form, nullptr, "to", 2205, top, 555, 285});
    }
    const std::vector<Row> rest = {
        {d.txtBest[0], "txtBest0", form, "0-0-0", "", 270, 4410, 1000},
        {d.txtBest[1], "txtBest1", form, "100%", "", 1305, 4410, 1000},
        {d.txtBest[2], "txtBest2", form, "0", "", 2385, 4410, 1000},
        {d.SortByW, "SortByW", form, "Win %", "Sort based on:", 1350, 4770},
        {d.sortbyu, "sortbyu", form, "Unit Win", "", 2340, 4770},
        {d.ProgBar1, "ProgBar", form, nullptr, "", 0, 5175, 9480, 330},
        {d.Tab1, "Tab1", form, nullptr, "", 3960, 450, 5460, 4515},
        {d.Command1, "Command1", form, "Command1", ""},
        {d.fraSpeedOptions, "fraSpeedOptions", d.picTab[0], "Speed Options", ""},
        {d.chkLinear, "chkLinear", d.fraSpeedOptions, "Quick Mode", ""},
        {d.chkFast, "chkFast", d.fraSpeedOptions, "Show Weekly Breakdown", ""},
        {d.fraSingleGame, "fraSingleGame", d.picTab[0], "Single Game", ""},
        {d.Check3d1, "Check3d1", d.fraSingleGame, "Test Formula for a  Single Game", ""},
        {d.Combo1, "Combo1", d.fraSingleGame, "None", "Home Team" + QString(21, ' ')},
        {d.Combo2, "Combo2", d.fraSingleGame, "None", "Away Team" + QString(18, ' ')},
        {d.fraLimitGamesTo, "fraLimitGamesTo", d.picTab[0], "Limit Games To:", ""},
        {d.chkSingConf, "chkSingConf", d.fraLimitGamesTo, "Test for a Single Conference", ""},
        {d.cboConf, "cboConf", d.fraLimitGamesTo, nullptr, ""},
        {d.lblSelectConference, "lblSelectConference", d.fraLimitGamesTo, "Select Conference", ""},
        {d.chkHome, "chkHome", d.fraLimitGamesTo, nullptr, ""},
        {d.chkAway, "chkAway", d.fraLimitGamesTo, nullptr, ""},
        {d.chkFav, "chkFav", d.fraLimitGamesTo, nullptr, ""},
        {d.chkDog, "chkDog", d.fraLimitGamesTo, nullptr, ""},
        {d.chkInConf, "chkInConf", d.fraLimitGamesTo, nullptr, ""},
        {d.lblHome, "lblHome", d.fraLimitGamesTo, "Home Teams", ""},
        {d.lblAway, "lblAway", d.fraLimitGamesTo, "Away Teams", ""},
        {d.lblFav, "lblFav", d.fraLimitGamesTo, "Favorites", ""},
        {d.lblDog, "lblDog", d.fraLimitGamesTo, "Underdogs", ""},
        {d.Label5, "Label5", d.fraLimitGamesTo, "Intra - Conference", ""},
        {d.cmdLog, "cmdLog", d.picTab[1], "View Log", ""},
        {d.ChkSaveFormulas, "ChkSaveFormulas", d.picTab[1], "Enable saving formulas to disk", ""},
        {d.Label1, "Label1", d.picTab[1], "Save all formulas that meet the following criteria:", ""},
        {d.lblAUnitWinOfAtLeast, "lblAUnitWinOfAtLeast", d.picTab[1], "A unit Win of at least", ""},
        {d.txtUnitLower, "txtUnitLower", d.picTab[1], "0", ""},
        {d.lblButNotMoreThan[0], "lblButNotMoreThan0", d.picTab[1], "but not more than", ""},
        {d.txtUnitUpper, "txtUnitUpper", d.picTab[1], "100", ""},
        {d.lblAND, "lblAND", d.picTab[1], "and", ""},
        {d.lblAWinningPercentageOfAtLea, "lblAWinningPercentageOfAtLea", d.picTab[1],
         "A winning percentage of at least", ""},
        {d.txtPercentLower, "txtPercentLower", d.picTab[1], "0", ""},
        {d.lblButNotMoreThan[1], "lblButNotMoreThan1", d.picTab[1], "but not more than", ""},
        {d.txtPercentUpper, "txtPercentUpper", d.picTab[1], "100", ""},
        {d.lblNote, "lblNote", d.picTab[1],
         "Note: Setting the % or unit win too low can result in the saving of thousands of files to your drive.", ""},
        {d.cmdSaveBest, "cmdSaveBest", d.picTab[2], "Save Best", ""},
        {d.cmdSaveWorst, "cmdSaveWorst", d.picTab[2], "Save Worst", ""},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    const char* valueTags[] = {"Min. Point Diff.", "Max. Point Diff.", "H.F.A.",    "% Offense", "% Defense",
                               "% Rushing",        "% Passing",        "Turnovers", "Score Multiplier", "W-L-T",
                               "Win %",            "Unit Win",         "Rolling Ave."};
    for (size_t n = 0; n < 13; ++n) {
        rows.push_back({d.best[n], "best" + std::to_string(n), d.picTab[2], nullptr, valueTags[n]});
        rows.push_back({d.Worst[n], "Worst" + std::to_string(n), d.picTab[2], nullptr, ""});
    }
    auto text = [](QWidget* c) {
        if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(c)) return g->title();
        if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text();
        if (auto* b = qobject_cast<QComboBox*>(c)) return b->currentText();
        return QString();
    };
    const double tpp = TwipsPerPixel(form);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.control, nullptr);
        EXPECT_EQ(r.control->objectName().toStdString(), r.name);
        EXPECT_EQ(r.control->parentWidget(), r.container);
        if (r.text) {
            EXPECT_EQ(text(r.control), r.text);
        }
        EXPECT_EQ(r.control->property("Tag").toString(), r.tag);
        const QRect g = r.control->geometry();
        const std::pair<int, int> place[] = {{r.x, g.x()}, {r.y, g.y()}, {r.cx, g.width()}, {r.cy, g.height()}};
        for (const auto& [twips, pixels] : place)
            if (twips >= 0) {
                EXPECT_NEAR(pixels * tpp, twips, tpp);
            }
    }
    EXPECT_FALSE(d.Command1->isVisibleTo(form));
    EXPECT_EQ(d.vbaRE->parentWidget(), form);
    EXPECT_EQ(d.vbaRE->font().family(), "Courier New");
    EXPECT_EQ(d.file->title(), "&File");
    std::vector<QString> items;
    for (QAction* a : d.file->actions()) items.push_back(a->text());
    EXPECT_EQ(items, (std::vector<QString>{"Load Test Template", "Save Test Template", "&Print", "E&xit"}));
    EXPECT_EQ(d.Help->title(), QString(QChar(8)) + "&Help");

    // The focus moves as the user reads the controls left of the pages: the
    // top row, then each row from left to right.
    std::vector<QWidget*> expected;
    for (const Row& r : rows)
        if (r.container == form && r.control != d.ProgBar1 && r.control != d.Tab1 && r.control != d.Command1)
            expected.push_back(r.control);
    std::vector<QWidget*> order;
    QWidget* c = d.cmdStart;
    do {
        if (std::find(expected.begin(), expected.end(), c) != expected.end()) order.push_back(c);
        c = c->nextInFocusChain();
    } while (c != d.cmdStart);
    auto names_of = [](const std::vector<QWidget*>& v) {
        std::string out;
        for (QWidget* x : v) out += x->objectName().toStdString() + " ";
        return out;
    };
    EXPECT_EQ(names_of(order), names_of(expected));

    // Each caption beside its control on the opened window: left of it and
    // centred on it.
    QApplication::processEvents();
    for (const Row& r : rows) {
        // The best formula's record, win % and units keep their tags without a
        // caption.
        if (r.tag.isEmpty() || r.name == "best9" || r.name == "best10" || r.name == "best11") continue;
        SCOPED_TRACE(r.name);
        QWidget* shown = w->findChild<QWidget*>(QString::fromStdString(r.name));
        ASSERT_NE(shown, nullptr);
        const QRect g = shown->geometry();
        int beside = 0;
        for (QLabel* l : shown->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->text().trimmed() == r.tag.trimmed() && l->geometry().right() < g.left() &&
                g.left() - l->geometry().right() <= 2 * 50 / tpp + 2 && std::abs(l->geometry().center().y() - g.center().y()) <= 1)
                ++beside;
        EXPECT_EQ(beside, 1);
    }
}

// The single-game and single-conference captions change colour as they are
// ticked; each colour must read on what is behind it in a dark theme and in a
// bright one.
TEST_F(TesterWindowTest, RecolouredCaptionsReadOnEveryTheme) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    for (int theme : {1, 4, 17}) {  // None, Black/Yellow, Orange/White
        frame->ApplyTheme(theme);
        frame->UpdateBackground();
        for (bool ticked : {false, true}) {
            for (QCheckBox* b : {w->Check3d1, w->chkSingConf}) {
                if (b->isChecked() != ticked) Click(b);
                QApplication::processEvents();
                const QImage shot = w->grab().toImage();
                // The right end of the control, past its caption.
                const QPoint behind = b->mapTo(w, QPoint(b->width() - 3, b->height() / 2));
                const QColor text = b->palette().color(QPalette::WindowText);
                EXPECT_GE(test::ContrastRatio(text, shot.pixelColor(behind)), 3.0)
                    << "theme " << theme << " " << b->objectName().toStdString() << (ticked ? " ticked" : "");
            }
        }
    }
}

// The Save tab's limits are greyed until saving is ticked; greyed, their
// numbers must still read on the box.
TEST_F(TesterWindowTest, DisabledLimitsReadOnTheirBoxes) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    w->Tab1->Select(2);
    QApplication::processEvents();
    for (QLineEdit* box : {w->txtUnitLower, w->txtUnitUpper, w->txtPercentLower, w->txtPercentUpper}) {
        ASSERT_FALSE(box->isEnabled());
        const QPalette& p = box->palette();
        EXPECT_GE(test::ContrastRatio(p.color(QPalette::Disabled, QPalette::Text),
                                      p.color(QPalette::Disabled, QPalette::Base)),
                  4.5)
            << box->objectName().toStdString();
        // What the style paints: the darkest pixel of the box's text against
        // the box's own ground, a little inside its corner.
        const QImage shot = box->grab().toImage();
        const QColor ground = shot.pixelColor(shot.width() - 4, shot.height() / 2);
        QColor darkest = ground;
        for (int x = 2; x < shot.width() / 2; ++x)
            for (int y = 2; y < shot.height() - 2; ++y)
                if (shot.pixelColor(x, y).lightness() < darkest.lightness()) darkest = shot.pixelColor(x, y);
        EXPECT_GE(test::ContrastRatio(darkest, ground), 4.5) << box->objectName().toStdString();
    }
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
    // Every game filter, Intra - Conference included, drops the best and
    // worst formulas found under the filters before.
    for (QCheckBox* filter : {w->chkHome, w->chkAway, w->chkFav, w->chkDog, w->chkInConf}) {
        w->DEZarirar1->BestFormula.fill(7);
        w->DEZarirar1->WorstFormula.fill(7);
        Click(filter);
        EXPECT_EQ(w->DEZarirar1->BestFormula[0], 0) << filter->objectName().toStdString();
        EXPECT_EQ(w->DEZarirar1->WorstFormula[0], 0) << filter->objectName().toStdString();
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
    // The formula in force is the editor's again, the run's options and
    // rolling weeks included.
    EXPECT_EQ(tables.FormulaSettings, before);
    EXPECT_EQ(tables.FormulaSettings[13], static_cast<float>(frame->cboWeek->currentIndex() + 1));

    // The same search run directly on an engine of its own.
    const tester::RunRequest& r = w->LastRequest();
    EXPECT_EQ(r.to[0], 3);
    EXPECT_EQ(r.to[1], 2);
    DEZarirar direct(tables);
    ScriptedMessages directMessages;
    direct.Messages = &directMessages;
    direct.ProgramFolder = folder;
    std::string directBreakdown;  // the last weekly text the engine handed over
    direct.Progress = [&directBreakdown](const FormulaRecord&, const FormulaRecord&, const std::string&,
                                         const std::string& result) {
        if (!result.empty()) directBreakdown = result;
    };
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

    // The breakdown is the best formula's own, as the engine wrote it.
    ASSERT_FALSE(directBreakdown.empty());
    QString shownBreakdown = w->vbaRE->PlainText();
    EXPECT_EQ(shownBreakdown.toStdString(), QString::fromStdString(directBreakdown).remove('\r').toStdString());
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
    EXPECT_EQ(messages.shown[0].text, "Error saving or opening the file: Is a directory");
    EXPECT_EQ(messages.shown[0].title, "Error with " + (folder / "Breakdown.rtf").string());
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Critical);

    // The screenshot of the results page.
    w->Tab1->Select(3);
    const QString out = qEnvironmentVariable("KVX_TEST_OUTPUT", KVX_TEST_OUTPUT_DIR);
    fs::create_directories(out.toStdString());
    EXPECT_TRUE(frame->grab().save(out + "/tester_window.png"));
}

// A search whose FormulaList.txt the disk refused says why, and View Log then
// shows no earlier search's list as this one's, in this window or the next one
// opened, until a search writes its list again; nor after a search that saved
// nothing.
TEST_F(TesterWindowTest, ViewLogNeverShowsAListTheLastSearchDidNotWrite) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    auto Read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"0", "2"}, {"30", "30"}, {"0", "3"}, {"50", "50"}, {"50", "50"}, {"60", "60"}, {"40", "40"}, {"1", "1"}, {"1", "1"}};
    auto search = [&](TSTFORM* window) {
        for (int n = 1; n <= 9; ++n)
            SetRange(window, n, rows[static_cast<size_t>(n - 1)].first, rows[static_cast<size_t>(n - 1)].second);
        window->txtrola[0]->setText("3");
        window->txtrola[1]->setText("3");
        Click(window->cmdStart);
        return WaitIdle(window, 60000);
    };
    Click(w->ChkSaveFormulas);
    ASSERT_TRUE(w->ChkSaveFormulas->isChecked());
    // Every formula the search tries is saved, losing ones too.
    w->txtUnitLower->setText("-1000");
    ASSERT_TRUE(search(w));
    ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    const fs::path list = folder / "FormulaList.txt";
    const std::string earlier = Read(list);
    ASSERT_NE(earlier.find("Good0.fla"), std::string::npos) << earlier;
    Click(w->cmdLog);
    EXPECT_EQ(viewed, std::vector<std::string>{list.string()});

    // A disk with room for the formula files but not for the list.
    {
        kvx::testing::FullDisk full(300);
        ASSERT_TRUE(search(w));
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Could not write 1 file(s) in " + folder.string() + ": FormulaList.txt (File too large)");
    EXPECT_EQ(Read(list), earlier);
    const std::string told = "The last search could not write its list of formulas, " + list.string() +
                             ": File too large. Any list there is an earlier search's, so it is not shown.";
    Click(w->cmdLog);
    EXPECT_EQ(viewed.size(), 1u);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, told);
    EXPECT_EQ(messages.shown[1].icon, MsgIcon::Exclamation);

    // The window closed and opened again: still not this search's list.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Child(ChildId::TSTFORM) == nullptr; }, 5000));
    frame->cToolbar1_ButtonClick(8);
    w = dynamic_cast<TSTFORM*>(frame->Child(ChildId::TSTFORM));
    ASSERT_NE(w, nullptr);
    Click(w->cmdLog);
    EXPECT_EQ(viewed.size(), 1u);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[2].text, told);

    // A search that writes its list: View Log shows it again.
    if (!w->ChkSaveFormulas->isChecked()) Click(w->ChkSaveFormulas);
    w->txtUnitLower->setText("-1000");
    fs::remove(list);
    ASSERT_TRUE(search(w));
    EXPECT_EQ(messages.shown.size(), 3u);
    EXPECT_NE(Read(list).find("Good0.fla"), std::string::npos);
    Click(w->cmdLog);
    EXPECT_EQ(viewed, (std::vector<std::string>{list.string(), list.string()}));

    // A search the engine refuses before it runs is none, whatever it would
    // have saved: the list there is still the last search's.
    Click(w->ChkSaveFormulas);
    ASSERT_FALSE(w->ChkSaveFormulas->isChecked());
    for (int n = 1; n <= 3; ++n) SetRange(w, n, "0", "99999999");
    Click(w->cmdStart);
    ASSERT_TRUE(WaitIdle(w, 60000));
    ASSERT_EQ(messages.shown.size(), 4u);
    EXPECT_EQ(messages.shown[3].text, "The formula range holds a value that cannot be searched.");
    messages.shown.pop_back();
    Click(w->cmdLog);
    EXPECT_EQ(viewed.size(), 3u);

    // A search that saves nothing writes no list: the one there is not its.
    ASSERT_TRUE(search(w));
    ASSERT_EQ(messages.shown.size(), 3u);
    Click(w->cmdLog);
    EXPECT_EQ(viewed.size(), 3u);
    ASSERT_EQ(messages.shown.size(), 4u);
    EXPECT_EQ(messages.shown[3].text, "The last search saved no formulas, so it wrote no list of formulas. Any list in " +
                                          list.string() + " is an earlier search's, so it is not shown.");

    // A search that saves and breaks off as it starts its list wrote none.
    Click(w->ChkSaveFormulas);
    w->DEZarirar1->Clock = []() -> std::chrono::system_clock::time_point { throw std::runtime_error("no clock"); };
    ASSERT_TRUE(search(w));
    w->DEZarirar1->Clock = nullptr;
    ASSERT_EQ(messages.shown.size(), 5u);
    Click(w->cmdLog);
    EXPECT_EQ(viewed.size(), 3u);
    ASSERT_EQ(messages.shown.size(), 6u);
    EXPECT_EQ(messages.shown[5].text, "The last search could not write its list of formulas, " + list.string() +
                                          ": the search ended before its list was written. Any list there is an "
                                          "earlier search's, so it is not shown.");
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
    // The user changes the editor meanwhile: its formula is the one in force
    // once the search has ended, limits included.
    frmFormula* editor = frmFormula::Instance();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->chkHome->isChecked() || editor->chkInConf->isChecked() || editor->chkUnder->isChecked());
    ASSERT_GE(editor->Combo1->count(), 6);
    editor->chkHome->click();
    editor->chkInConf->click();
    editor->chkUnder->click();
    editor->Combo1->setCurrentIndex(5);
    FormulaVector edited = before;
    for (size_t k : {18, 23, 25}) edited[k] = 1;
    edited[9] = 6;
    edited[12] = 0;

    Click(w->cmdStop);
    EXPECT_EQ(w->States().State(), RunState::Stopping);
    EXPECT_FALSE(w->cmdStart->isEnabled());
    EXPECT_FALSE(w->cmdStop->isEnabled());
    ASSERT_TRUE(WaitIdle(w, 30000));
    // Stopped well before the end, however fast the machine searches.
    EXPECT_LT(w->DEZarirar1->CombinationCount, w->DEZarirar1->CombinationTotal / 2);
    EXPECT_TRUE(w->cmdStart->isEnabled());
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_EQ(tables.FormulaSettings, edited);
    // The best found before the stop is shown; the deferred refresh ran once.
    EXPECT_NE(w->best[9]->text(), "");
    EXPECT_EQ(w->Text2[1]->text().toStdString(), FloatText(tables.FormulaSettings[1]));
    EXPECT_EQ(messages.shown.size(), 3u);

    // Stopped again with no refresh waiting: the best and worst shown are the
    // search's last, though it stopped between two of its events. The nine
    // numbers typed in the editor meanwhile are in force: nothing but the end
    // of the search reads them back.
    Click(w->cmdStart);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->ProgressShown() > 0; }, 30000));
    const std::array<float, 9> numbers = {2.5f, 4, 25, 45, 55, 35, 65, 3, 1.5f};
    for (size_t k = 0; k < 9; ++k) {
        ASSERT_NE(edited[k], numbers[k]) << "box " << k;
        editor->txtFla[k]->setText(QString::fromStdString(FloatText(numbers[k])));
        edited[k] = numbers[k];
    }
    Click(w->cmdStop);
    ASSERT_TRUE(WaitIdle(w, 30000));
    EXPECT_EQ(tables.FormulaSettings, edited);
    const tester::FormulaBoxes b = tester::BoxTexts(w->DEZarirar1->BestFormula),
                               wo = tester::BoxTexts(w->DEZarirar1->WorstFormula);
    for (size_t n = 0; n < 13; ++n) {
        EXPECT_EQ(w->best[n]->text().toStdString(), b[n]) << "best " << n;
        EXPECT_EQ(w->Worst[n]->text().toStdString(), wo[n]) << "worst " << n;
    }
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

TEST_F(TesterWindowTest, RangesWithoutANumberOrTurnedAroundAreToldAndNotSearched) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    // One week and one value in every row: a search of a moment.
    const char* values[10] = {"", "0", "30", "3", "50", "50", "60", "40", "1", "1"};
    for (int n = 1; n <= 9; ++n) SetRange(w, n, values[n], values[n]);
    w->txtrola[0]->setText("3");
    w->txtrola[1]->setText("3");
    w->cboBeginWeek->setCurrentIndex(w->cboEndWeek->currentIndex());
    auto type = [](QLineEdit* box, const char* text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    };
    struct Case {
        QLineEdit* box;
        const char* typed;
        QWidget* told;  // the box that gets the focus
        const char* message;
    };
    const Case cases[] = {
        {w->Text1[1], "abc", w->Text1[1], "Min. Point Diff. (from): a number"},
        {w->Text2[8], "", w->Text2[8], "Turnover Value (to): a number"},
        {w->txtrola[0], "x", w->txtrola[0], "Rolling Average (from): a number"},
        {w->Text1[3], "99", w->Text1[3], "Home Field Adv.: the from value 99 is above the to value 3;"},
        {w->Text2[4], "10", w->Text1[4], "% Offense: the from value 50 is above the to value 10;"},
    };
    for (const Case& c : cases) {
        const QString before = c.box->text();
        type(c.box, c.typed);
        messages.shown.clear();
        const int64_t shown = w->ProgressShown();
        Click(w->cmdStart);
        // Told at once, and no search armed.
        EXPECT_EQ(w->States().State(), RunState::Idle) << c.message;
        ASSERT_EQ(messages.shown.size(), 1u) << c.message;
        EXPECT_EQ(messages.shown[0].text.rfind(c.message, 0), 0u) << messages.shown[0].text;
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(c.told->hasFocus()) << c.message;
        QTest::qWait(20);
        EXPECT_EQ(w->States().State(), RunState::Idle) << c.message;
        EXPECT_EQ(w->ProgressShown(), shown) << c.message;
        EXPECT_FALSE(frame->IsBusy());
        c.box->setText(before);
    }

    // Begin week after the end week: told, not shown as a record of no games.
    w->cboBeginWeek->setCurrentIndex(w->cboEndWeek->currentIndex() + 1);
    messages.shown.clear();
    Click(w->cmdStart);
    EXPECT_EQ(w->States().State(), RunState::Idle);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Begin Week: " + w->cboBeginWeek->currentText().toStdString() +
                                          " comes after the end week " + w->cboEndWeek->currentText().toStdString() +
                                          "; a test runs from its begin week to its end week.");
    EXPECT_TRUE(w->cboBeginWeek->hasFocus());
    // All Formulas runs every formula over the same weeks: refused alike,
    // with no report written or shown.
    Click(w->cmdAllForm);
    EXPECT_EQ(w->States().State(), RunState::Idle);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, messages.shown[0].text);
    EXPECT_TRUE(viewed.empty());
    EXPECT_FALSE(fs::exists(folder / tester::kReportName));
    EXPECT_FALSE(frame->IsBusy());
    w->cboBeginWeek->setCurrentIndex(w->cboEndWeek->currentIndex());

    // Digits followed by letters search the digits; row 4 rising makes row 5
    // fall, which is no refusal.
    type(w->Text1[1], "12abc");
    type(w->Text2[1], "12");
    type(w->Text1[4], "40");
    type(w->Text2[4], "45");
    messages.shown.clear();
    Click(w->cmdStart);
    ASSERT_TRUE(WaitIdle(w, 60000));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_EQ(w->Text1[5]->text(), "60");
    EXPECT_EQ(w->Text2[5]->text(), "55");
    const tester::RunRequest& r = w->LastRequest();
    EXPECT_EQ(r.from[1], 12);
    EXPECT_EQ(r.to[1], 12);
    EXPECT_EQ(r.from[3], 40);
    EXPECT_EQ(r.to[3], 45);
    EXPECT_GT(w->ProgressShown(), 0);

    // The quick search tests the middle of a turned-around row: no refusal.
    w->chkLinear->setChecked(true);
    type(w->Text1[3], "5");
    type(w->Text2[3], "3");
    messages.shown.clear();
    Click(w->cmdStart);
    ASSERT_TRUE(WaitIdle(w, 60000));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_TRUE(w->LastRequest().quick);
    EXPECT_EQ(w->LastRequest().from[0], 5);
    EXPECT_EQ(w->LastRequest().to[0], 3);
    EXPECT_GT(w->ProgressShown(), 0);
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two boxes of each column take typing; a value typed there that a run
// cannot search would leave Predictions empty at every start once saved.
TEST_F(TesterWindowTest, SaveBestRefusesATypedValueARunCannotSearch) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    frmFormula::Instance()->STD->setChecked(false);
    const std::array<const char*, 13> column = {"3", "12", "1.5", "55", "45", "60", "40", "2", "1.1", "7-3-0", "70%", "3.5", "4"};
    const std::string largest = FormulaNumberText(kLargestFormulaValue);
    const struct {
        size_t box;
        std::string typed, named;
    } cases[] = {{2, "-99999999", "H.F.A. -99999999"},
                 {2, " 1e7 pts", "H.F.A. 1e7 pts"},
                 {12, "5" + largest, "Rolling Average 5" + largest}};
    w->Tab1->Select(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        for (size_t n = 0; n < 13; ++n) w->best[n]->setText(column[n]);
        w->best[c.box]->setText(QString::fromStdString(c.typed));
        answers = {std::string("huge")};
        Click(w->cmdSaveBest);
        EXPECT_EQ(messages.shown.back().text, "The formula holds " + c.named +
                                                  ", which Predictions cannot search: a formula value runs from -" +
                                                  largest + " to " + largest + ". The formula was not saved !");
        EXPECT_FALSE(fs::exists(folder / "huge.fla"));
    }
}

TEST_F(TesterWindowTest, SaveBestAndWorstWriteTheShownFormula) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    frmFormula* editor = frmFormula::Instance();
    ASSERT_NE(editor, nullptr);
    const std::array<const char*, 13> column = {"3", "12", "1.5", "55", "45", "60", "40", "2", "1.1", "7-3-0", "70%", "3.5", "4"};
    for (size_t n = 0; n < 13; ++n) {
        w->best[n]->setText(column[n]);
        w->Worst[n]->setText(n == 12 ? "6" : "0");
    }
    editor->STD->setChecked(false);
    editor->DHL->setChecked(true);
    w->Tab1->Select(3);

    const FormulaVector inForce = tables.FormulaSettings;
    answers = {std::string("Best13")};
    Click(w->cmdSaveBest);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Please enter a filename|Filename|File1");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "File Saved !");
    FormulaVector saved{};
    ASSERT_EQ(ReadFormulaFile(folder / "Best13.fla", saved, 21), FormulaReadResult::Ok);
    const std::vector<std::pair<int, float>> expect = {{0, 1.5f}, {1, 3}, {2, 12}, {3, 55}, {4, 45}, {5, 40},
                                                      {6, 60}, {7, 2}, {8, 1.1f}, {9, 4}, {11, 1}, {12, 0}};
    for (auto [slot, v] : expect) EXPECT_EQ(saved[static_cast<size_t>(slot)], v) << "slot " << slot;
    EXPECT_EQ(tables.FormulaSettings, inForce);  // the editor's formula stays in force
    EXPECT_GE(editor->Combo2->findText("Best13.fla"), 0);
    EXPECT_FALSE(editor->File1->findItems("Best13.fla", Qt::MatchExactly).isEmpty());

    // Season to date: no rolling weeks in the file; saving again keeps one
    // chooser entry.
    editor->STD->setChecked(true);
    answers = {std::string("Best13.fla")};
    Click(w->cmdSaveWorst);
    EXPECT_EQ(messages.shown.back().text, "File saved !");
    ASSERT_EQ(ReadFormulaFile(folder / "Best13.fla", saved, 21), FormulaReadResult::Ok);
    EXPECT_EQ(saved[9], 0);
    EXPECT_EQ(tables.FormulaSettings[12], 1);
    int entries = 0;
    for (int i = 0; i < editor->Combo2->count(); ++i) entries += editor->Combo2->itemText(i).compare("Best13.fla", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(entries, 1);

    // Capitals are no ".fla"; a folder part and Cancel save nothing.
    answers = {std::string("Best13.FLA")};
    Click(w->cmdSaveBest);
    EXPECT_TRUE(fs::exists(folder / "Best13.FLA.fla"));
    const size_t shown = messages.shown.size();
    const FormulaVector before = tables.FormulaSettings;
    answers = {std::nullopt, std::string("")};
    Click(w->cmdSaveBest);
    Click(w->cmdSaveBest);
    EXPECT_EQ(messages.shown.size(), shown);
    EXPECT_EQ(tables.FormulaSettings, before);
    answers = {std::string("sub/Best14")};
    Click(w->cmdSaveBest);
    EXPECT_EQ(messages.shown.back().text, "You entered a bad filename, The formula was not saved !");
    EXPECT_FALSE(fs::exists(folder / "sub"));

    // A good name whose write fails is told why, not blamed; the files stay
    // as they were (a folder stands where each new file would be written).
    const std::string kept = ReadFile(folder / "Best13.fla");
    fs::create_directories(TemporaryFileFor(folder / "Best13.fla") / "inside");
    fs::create_directories(folder / "Best15.fla" / "inside");
    for (const char* name : {"Best13.fla", "Best15"}) {
        answers = {std::string(name)};
        Click(w->cmdSaveWorst);
        const std::string file = std::string(name).ends_with(".fla") ? name : std::string(name) + ".fla";
        EXPECT_EQ(messages.shown.back().text,
                  "Could not write " + file + ": Is a directory. The formula was not saved !");
    }
    EXPECT_EQ(ReadFile(folder / "Best13.fla"), kept);
    EXPECT_TRUE(fs::is_directory(folder / "Best15.fla" / "inside"));
    // A name the file system refuses as too long is still a bad name.
    answers = {std::string(1 << 16, 'n')};
    Click(w->cmdSaveBest);
    EXPECT_EQ(messages.shown.back().text.substr(0, 200), "You entered a bad filename, The formula was not saved !");
}

// What Save Best and Save Worst write is the formula the search found: the
// file tested on its own scores the record its column shows.
TEST_F(TesterWindowTest, SavedBestAndWorstScoreAsShown) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    frmFormula* editor = frmFormula::Instance();
    ASSERT_NE(editor, nullptr);
    editor->STD->setChecked(false);
    editor->DHL->setChecked(false);
    editor->ChkPowerRating->setChecked(false);
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"0", "2"}, {"30", "30"}, {"0", "3"}, {"50", "50"}, {"50", "50"}, {"55", "65"}, {"45", "35"}, {"1", "1"}, {"1", "1"}};
    for (int n = 1; n <= 9; ++n) SetRange(w, n, rows[static_cast<size_t>(n - 1)].first, rows[static_cast<size_t>(n - 1)].second);
    w->txtrola[0]->setText("2");
    w->txtrola[1]->setText("3");
    // The search's own pick limit and intra-conference go into the files,
    // not the editor's.
    ASSERT_FALSE(editor->chkHome->isChecked() || editor->chkInConf->isChecked());
    Click(w->chkHome);
    Click(w->chkInConf);
    Click(w->cmdStart);
    ASSERT_TRUE(WaitIdle(w, 60000));
    const tester::RunRequest r = w->LastRequest();
    ASSERT_EQ(r.from[18], 1);
    ASSERT_EQ(r.from[25], 1);
    ASSERT_NE(w->best[9]->text(), w->Worst[9]->text());
    w->Tab1->Select(3);
    answers = {std::string("Shown"), std::string("ShownWorst")};
    Click(w->cmdSaveBest);
    Click(w->cmdSaveWorst);
    for (const auto& [file, column] : {std::pair{"Shown.fla", &w->best}, std::pair{"ShownWorst.fla", &w->Worst}}) {
        FormulaVector f{};
        ASSERT_EQ(ReadFormulaFile(folder / file, f, 21), FormulaReadResult::Ok) << file;
        EXPECT_EQ(f[18], 1) << file;
        EXPECT_EQ(f[25], 1) << file;
        f[24] = -1;
        f[13] = r.from[13];
        FormulaVector to = f;
        to[13] = r.to[13];
        DEZarirar direct(tables);
        ScriptedMessages directMessages;
        direct.Messages = &directMessages;
        direct.ProgramFolder = folder;
        direct.Options = &f;  // the options too as the file holds them
        ASSERT_TRUE(direct.TestFormulas(false, 0, 0, f, to, false, r.limits, false, false)) << file;
        EXPECT_EQ(direct.CombinationTotal, 1) << file;
        const tester::FormulaBoxes scored = tester::BoxTexts(direct.BestFormula);
        for (size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12})
            EXPECT_EQ(scored[n], (*column)[n]->text().toStdString()) << file << " box " << n;
    }
}

TEST_F(TesterWindowTest, AllFormulasReportsEveryFormulaAndShowsIt) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    frmFormula* editor = frmFormula::Instance();
    ASSERT_NE(editor, nullptr);
    std::ofstream(folder / "Aaa.fla", std::ios::binary) << "3,1,20,1,50,50,4,60,40,0,4\r\n";
    std::ofstream(folder / "Bbb.fla", std::ios::binary) << "letters\r\n";
    editor->cmdRefresh->click();
    const FormulaVector before = tables.FormulaSettings;
    const int files = editor->File1->count();
    ASSERT_GE(files, 2);
    Click(w->cmdAllForm);
    // Nothing that starts or changes a run is offered while it goes on.
    EXPECT_FALSE(w->cmdAllForm->isEnabled());
    EXPECT_FALSE(w->cmdStart->isEnabled());
    EXPECT_FALSE(w->cmdSaveBest->isEnabled());
    EXPECT_FALSE(w->mnuSTT->isEnabled() || w->mnuLTT->isEnabled() || w->Print->isEnabled());
    EXPECT_TRUE(frame->IsBusy());
    ASSERT_TRUE(WaitIdle(w, 60000));
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0], (folder / "AllConsensus.txt").string());
    const std::string report = ReadFile(folder / "AllConsensus.txt");
    const int week = static_cast<int>(RoundHalfEven(before[13] - 1.0));
    EXPECT_TRUE(report.starts_with("Korvex All Formula Report for " + frame->cboWeek->itemText(week).toStdString() +
                                   " - Printed:12-05-2026\r\n\r\n"))
        << report;
    EXPECT_NE(report.find("Aaa\r\n" + std::string(tester::kReportHeader) + "\r\n3   1    20   50   50   60    40   4    1      4\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Bbb\r\nInvalid Format\r\n"), std::string::npos);
    // Back to the editor's formula, buttons and bar as before the run.
    EXPECT_EQ(tables.FormulaSettings, before);
    EXPECT_TRUE(w->cmdAllForm->isEnabled());
    EXPECT_FALSE(w->ProgBar1->isVisible());
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_TRUE(messages.shown.empty());
}

// On a full disk the report says why it was not written, and the report an
// earlier run left is neither touched nor shown as this run's.
TEST_F(TesterWindowTest, AllFormulasOnAFullDiskSaysWhyAndShowsNoEarlierReport) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    frmFormula* editor = frmFormula::Instance();
    ASSERT_NE(editor, nullptr);
    std::ofstream(folder / "Aaa.fla", std::ios::binary) << "3,1,20,1,50,50,4,60,40,0,4\r\n";
    editor->cmdRefresh->click();
    const fs::path report = folder / "AllConsensus.txt";
    std::ofstream(report, std::ios::binary) << "an earlier run";
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    Click(w->cmdAllForm);
    const bool idle = WaitIdle(w, 60000);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    ASSERT_TRUE(idle);
    EXPECT_TRUE(viewed.empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The report " + report.string() + " could not be written: File too large.");
    EXPECT_EQ(ReadFile(report), "an earlier run");
    EXPECT_TRUE(w->cmdAllForm->isEnabled());
}

TEST_F(TesterWindowTest, StopEndsTheAllFormulasRunAndTheReportIsShown) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    frmFormula* editor = frmFormula::Instance();
    ASSERT_NE(editor, nullptr);
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(folder / ("F" + std::to_string(10000 + i) + ".fla"), std::ios::binary) << "0,0,20,1,50,50,3,50,50\r\n";
    editor->cmdRefresh->click();
    Click(w->cmdAllForm);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->ProgBar1->Caption().endsWith("% Completed"); }, 30000));
    Click(w->cmdStop);
    ASSERT_TRUE(WaitIdle(w, 30000));
    ASSERT_EQ(viewed.size(), 1u);
    const std::string report = ReadFile(folder / "AllConsensus.txt");
    int blocks = 0;
    for (size_t at = 0; (at = report.find(tester::kReportWeekHeader, at)) != std::string::npos; ++at) ++blocks;
    EXPECT_GT(blocks, 0);
    EXPECT_LT(blocks, kFiles) << blocks;
    EXPECT_FALSE(w->ProgBar1->isVisible());
    EXPECT_TRUE(w->cmdAllForm->isEnabled());
}

TEST_F(TesterWindowTest, TemplatesRoundTripAndRefuseWhatTheyCannotHold) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    SetRange(w, 1, "2", "9");
    w->txtrola[0]->setText("3");
    Click(w->chkFav);
    Click(w->Check3d1);
    w->Combo1->setCurrentIndex(2);
    w->cboBeginWeek->setCurrentIndex(1);
    w->cboEndWeek->setCurrentIndex(w->cboEndWeek->count() - 1);

    chosen = (folder / "mine").string();
    w->mnuSTT->trigger();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], "save|Default.ftp|Formula Templates|*.ftp|Save Formula Template|1");
    const std::string line = ReadFile(folder / "mine.ftp");
    EXPECT_TRUE(line.starts_with(std::string(14, ' ') + "3,")) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 45);
    // Ticked boxes as 1: home, away, favourite, underdog, then the single game.
    EXPECT_NE(line.find(",,,,,0,0,1,0,"), std::string::npos) << line;
    // Teams by their place among the teams ("None" is no selection, -1).
    EXPECT_NE(line.find(",,,,1,1,-1,"), std::string::npos) << line;

    // Changed, then loaded back: each control as saved, its handler run.
    SetRange(w, 1, "0", "0");
    Click(w->chkFav);
    Click(w->Check3d1);
    w->cboBeginWeek->setCurrentIndex(0);
    chosen = (folder / "mine.ftp").string();
    w->mnuLTT->trigger();
    EXPECT_EQ(dialogs.back(), "open|Default.ftp|Formula Templates|*.ftp|Select Formula Template|1");
    EXPECT_EQ(w->Text1[1]->text(), "2");
    EXPECT_EQ(w->Text2[1]->text(), "9");
    EXPECT_TRUE(w->chkFav->isChecked());
    EXPECT_TRUE(w->Check3d1->isChecked());
    EXPECT_TRUE(w->Combo1->isEnabled());
    EXPECT_EQ(w->Combo1->currentIndex(), 2);
    EXPECT_EQ(w->cboBeginWeek->currentIndex(), 1);
    // The last index is a week like any other.
    EXPECT_EQ(w->cboEndWeek->currentIndex(), w->cboEndWeek->count() - 1);

    // Week fields beyond the list: the newest season's first week, the last week.
    std::string far = line;
    const size_t weeks = far.rfind(',', far.rfind(',', far.rfind(',') - 1) - 1);
    far = far.substr(0, weeks) + ",900,901,\r\n";
    std::ofstream(folder / "far.ftp", std::ios::binary) << far;
    chosen = (folder / "far.ftp").string();
    w->mnuLTT->trigger();
    EXPECT_EQ(w->cboBeginWeek->currentIndex(), tables.SeasonStart[0]);
    EXPECT_EQ(w->cboEndWeek->currentIndex(), w->cboEndWeek->count() - 1);

    // A file naming no home team and the last team as away team; then one
    // naming a team past the list, refused at its field.
    const int teams = w->Combo2->count() - 1;
    std::string byTeams = line;
    byTeams.replace(byTeams.find(",,,,1,1,-1,"), 11, ",,,,1,-1," + std::to_string(teams - 1) + ",");
    std::ofstream(folder / "teams.ftp", std::ios::binary) << byTeams;
    chosen = (folder / "teams.ftp").string();
    w->mnuLTT->trigger();
    EXPECT_EQ(w->Combo1->currentText(), "None");
    EXPECT_EQ(w->Combo2->currentIndex(), teams);
    byTeams.replace(byTeams.find(",,,,1,-1,"), 9, ",,,,1," + std::to_string(teams) + ",");
    std::ofstream(folder / "teams.ftp", std::ios::binary | std::ios::trunc) << byTeams;
    messages.shown.clear();
    w->mnuLTT->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("field 34"), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(w->Combo1->currentText(), "None");

    // A template that cannot be written or read says so.
    messages.shown.clear();
    chosen = (folder / "no such folder" / "kept").string();
    w->mnuSTT->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("could not be saved"), std::string::npos);
    EXPECT_NE(messages.shown[0].text.find("kept.ftp"), std::string::npos);
    chosen = (folder / "gone.ftp").string();
    w->mnuLTT->trigger();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("could not be opened"), std::string::npos);
    EXPECT_NE(messages.shown[1].text.find("gone.ftp"), std::string::npos);

    // A bad field changes nothing and names the file and the field.
    std::string bad = line;
    bad.replace(bad.find(",,,,,") + 5, 1, "7");  // field 24
    std::ofstream(folder / "bad.ftp", std::ios::binary) << bad;
    chosen = (folder / "bad.ftp").string();
    SetRange(w, 1, "5", "6");
    w->mnuLTT->trigger();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().title, "Invalid Format");
    EXPECT_NE(messages.shown.back().text.find("bad.ftp"), std::string::npos);
    EXPECT_NE(messages.shown.back().text.find("field 24"), std::string::npos);
    EXPECT_EQ(w->Text1[1]->text(), "5");

    // A comma is refused before any dialog; Cancel writes and changes nothing.
    const size_t asked = dialogs.size();
    w->txtUnitUpper->setText("1,5");
    w->mnuSTT->trigger();
    EXPECT_EQ(dialogs.size(), asked);
    EXPECT_NE(messages.shown.back().text.find("Unit win, not more than"), std::string::npos);
    w->txtUnitUpper->setText("100");
    chosen.clear();
    fs::remove(folder / "mine.ftp");
    w->mnuSTT->trigger();
    w->mnuLTT->trigger();
    EXPECT_FALSE(fs::exists(folder / "Default.ftp") || fs::exists(folder / "mine.ftp"));
    EXPECT_EQ(w->Text1[1]->text(), "5");
}

TEST_F(TesterWindowTest, PrintListsTheRangesAndLeavesTheEditorsFormulaInForce) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    for (int n = 1; n <= 9; ++n) SetRange(w, n, QString::number(n), QString::number(10 * n));
    const FormulaVector inForce = tables.FormulaSettings;
    printConfirmed = false;
    w->Print->trigger();
    EXPECT_EQ(recorder, nullptr);  // Cancel: no job at all

    printConfirmed = true;
    w->Print->trigger();
    ASSERT_NE(recorder, nullptr);
    const std::vector<std::string> texts = recorder->Texts();
    EXPECT_EQ(texts[0], "Korvex Formulas for - " + std::to_string(tables.SeasonYear));
    EXPECT_EQ(texts[1], "(for " + w->cboBeginWeek->currentText().toStdString() + " thru " +
                            w->cboEndWeek->currentText().toStdString() + ")");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Home Field Advantage       - 3 To 30"), texts.end());
    EXPECT_EQ(recorder->records.back().op, RecordingSurface::Op::EndDoc);
    // A printout changes no prediction: the editor's formula stays in force.
    EXPECT_EQ(tables.FormulaSettings, inForce);
    EXPECT_TRUE(messages.shown.empty());

    // The printer failing mid-page: the job is aborted before the question,
    // and OK prints the page again on a new job.
    messages.answers = {MsgAnswer::OK};
    failPrinterAt = 5;
    surfaces.clear();
    w->Print->trigger();
    ASSERT_EQ(surfaces.size(), 2u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "An error  482 - The printer stopped responding. has occered at line  6");
    EXPECT_EQ(surfaces[0]->records.back().op, RecordingSurface::Op::KillDoc);
    EXPECT_EQ(surfaces[1]->records.back().op, RecordingSurface::Op::EndDoc);
    messages.shown.clear();

    // The page as paper shows it, for a look at its columns.
    {
        QImage paper(850, 1100, QImage::Format_RGB32);
        paper.fill(Qt::white);
        paper.setDotsPerMeterX(3937);  // 100 dots an inch
        paper.setDotsPerMeterY(3937);
        tester::TestPage page;
        page.seasonYear = tables.SeasonYear;
        page.beginWeek = "Wk 3 of 2001";
        page.endWeek = "Wk 9 of 2001";
        for (size_t n = 1; n <= 9; ++n) page.from[n] = page.to[n] = std::to_string(n);
        page.best = {"1", "20", "3", "50", "50", "60", "40", "1", "1", "40-30-1", "57.1%", "4.25", "3"};
        page.worst = {"0", "10", "2", "45", "55", "40", "60", "0", "1.1", "30-40-1", "57.1%", "-12.5", "4"};
        page.breakdown = "Week  Weekly Record  Season Record\r\nWk 3   5-4-0   5-4-0\r\nWk 4   6-3-0   11-7-0";
        QtPrintSurface surface(paper);
        tester::PrintTestPage(surface, page);
        const QString out = qEnvironmentVariable("KVX_TEST_OUTPUT", KVX_TEST_OUTPUT_DIR);
        fs::create_directories(out.toStdString());
        EXPECT_TRUE(paper.save(out + "/tester_printed_report.png"));
    }

    // A lower bound that is no number: the error box; Cancel ends there.
    w->Text1[9]->setText("abc");
    messages.answers = {MsgAnswer::OK, MsgAnswer::Cancel};
    w->Print->trigger();
    ASSERT_EQ(messages.shown.size(), 2u);  // OK tried the step again
    EXPECT_EQ(messages.shown[0].text, "An error  13 - Type mismatch has occered at line  13");
    EXPECT_EQ(messages.shown[0].title, "Korvex Error");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OKCancel);
}

// Each page on each screen size: every caption whole, no control over
// another, the frame on the screen.
TEST_F(TesterWindowTest, WholeAndInPlaceAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    // The frame as it fits the screen for a user (the fixture gives it a
    // fixed size).
    frame->show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    frame->move(screen.topLeft());
    frame->resize(screen.size() - (frame->frameGeometry().size() - frame->size()));
    for (int page = 1; page <= w->Tab1->Count(); ++page) {
        SCOPED_TRACE(page);
        w->Tab1->Select(page);
        QApplication::processEvents();
        EXPECT_THAT(test::CutCaptions(w), ::testing::IsEmpty());
        // The pages lie in the tab strip's page area.
        EXPECT_THAT(test::OverlappingSiblings(w, {{"Tab1", "picTab0"}, {"Tab1", "picTab1"}, {"Tab1", "picTab2"},
                                                  {"Tab1", "vbaRE"}}),
                    ::testing::IsEmpty());
        EXPECT_THAT(test::OutsideScreen({frame.get()}), ::testing::IsEmpty());
        EXPECT_TRUE(test::SaveAtScreenSize(frame.get(), "tester_window_page" + std::to_string(page)));
    }
}

// Whatever a worker throws, the user is told which job could not be finished,
// the window goes back to idle and the frame is free again.
TEST_F(TesterWindowTest, AWorkerThatThrowsIsToldAndLeavesTheFrameFree) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    w->cboBeginWeek->setCurrentIndex(w->cboEndWeek->currentIndex());
    const std::pair<const char*, QAbstractButton*> jobs[] = {{"The formula test", w->cmdStart},
                                                             {"The all-formulas report", w->cmdAllForm}};
    for (const test::WorkerFailure& failure : test::kWorkerFailures) {
        for (const auto& [job, button] : jobs) {
            SCOPED_TRACE(std::string(job) + ": " + failure.reason);
            test::FailingWorkers failing(failure);
            messages.shown.clear();
            Click(button);
            ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.shown.empty(); }, 30000));
            ASSERT_TRUE(WaitIdle(w, 10000));
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, std::string(job) + " could not be finished: " + failure.reason);
            EXPECT_FALSE(frame->IsBusy());
            EXPECT_TRUE(w->cmdStart->isEnabled());
            EXPECT_TRUE(w->cmdAllForm->isEnabled());
            EXPECT_FALSE(w->ProgBar1->isVisible());
            EXPECT_TRUE(viewed.empty());
        }
    }
}

// A failure while the all-formulas report takes its inputs, before any worker
// runs, is told as the job's failure, and the window and the frame are free.
TEST_F(TesterWindowTest, AFailureBeforeTheAllFormulasWorkerStartsLeavesTheFrameFree) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    clockFails = true;
    Click(w->cmdAllForm);
    clockFails = false;
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The all-formulas report could not be finished: there was not enough memory.");
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_TRUE(w->cmdStart->isEnabled());
    EXPECT_TRUE(w->cmdAllForm->isEnabled());
    EXPECT_FALSE(w->ProgBar1->isVisible());
    EXPECT_TRUE(viewed.empty());
    // And the report runs on the next click.
    messages.shown.clear();
    Click(w->cmdAllForm);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !viewed.empty(); }, 30000));
    EXPECT_FALSE(frame->IsBusy());
}

// The breakdown box takes pasted markup without reading a picture it names.
TEST(BreakdownPaste, MarkupNamingADeviceIsPastedWithoutReadingIt) {
    RichTextBox box;
    box.resize(300, 200);
    box.show();
    testing::PeakGrowth growth;
    auto* mime = new QMimeData;
    mime->setHtml("before<img src=\"/dev/zero\"><img src=/dev/zero width=3000 height=3000>after");
    mime->setText("before after");
    QApplication::clipboard()->setMimeData(mime);
    {
        testing::AddressSpaceBound bound;
        box.paste();
        box.grab();
        box.document()->size();
    }
    EXPECT_TRUE(box.PlainText().startsWith("before"));
    EXPECT_TRUE(box.PlainText().endsWith("after"));
    EXPECT_EQ(box.document()->resource(QTextDocument::ImageResource, QUrl("/dev/zero")).value<QImage>().size(),
              QSize(1, 1));
    EXPECT_LT(growth.Kb(), 150 * 1024);
}

TEST(BreakdownPaste, FormattedTextBeyondItsBoundsIsTakenAsPlainText) {
    testing::ExpectPastesBounded<RichTextBox>([](RichTextBox& box) { box.paste(); });
}

// A document whose plain text too is past its bound is neither pasted nor
// dropped into the breakdown, and the window says why.
TEST_F(TesterWindowTest, ABreakdownPasteTooLongEvenAsPlainTextIsRefusedSayingWhy) {
    TSTFORM* w = Open();
    ASSERT_NE(w, nullptr);
    w->Tab1->Select(4);
    const QString before = w->vbaRE->PlainText();
    testing::PasteAndDropTooLong(*w->vbaRE, [&] { w->vbaRE->paste(); });
    EXPECT_EQ(w->vbaRE->PlainText(), before);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, testing::TooLongToPaste());
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(messages.shown[1].text, messages.shown[0].text);
}

TEST(BreakdownPaste, ItsOwnSelectionKeepsItsFormattingPastTheBounds) {
    testing::ExpectOwnSelectionKeepsItsFormatting<RichTextBox>([](RichTextBox& box) { box.paste(); });
}

}  // namespace
}  // namespace kvx
