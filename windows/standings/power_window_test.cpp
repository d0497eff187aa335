#include "windows/standings/power_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/windows/scripted_editor_test.h"
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "shell/help_viewer.h"
#include "shell/main_frame.h"
#include "toolkit/current_printer.h"
#include "toolkit/grid_parts.h"
#include "shell/program_fixture_test.h"
#include "windows/standings/standings_window.h"
#include "toolkit/screen_checks_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// The program on three generated seasons; the Power Ratings button opens the window.
class PowerWindowTest : public test::ProgramFixture {
protected:
    void Start() {
        StartFrame([](Main& m) {
            m.SetChildFactory(ChildId::Form1, [](Main& w) { return new Form1(w); });
            m.SetChildFactory(ChildId::Power, [](Main& w) { return new Power(w); });
        });
        ASSERT_TRUE(frame->ToolbarButton(1, 10)->isEnabled());
        frame->ToolbarButton(1, 10)->trigger();
        QApplication::processEvents();
        form = dynamic_cast<Power*>(frame->Child(ChildId::Power));
        ASSERT_NE(form, nullptr);
    }

    // What the engine gives for a choice, through the core's rows.
    std::vector<std::string> Expected(const std::string& chosen) {
        DEZarirar engine(tables);
        GridModel g;
        SetupPowerColumns(g, 9600);
        std::vector<std::string> codes;
        for (int i = 0; i < frame->cboConf->count(); ++i) codes.push_back(frame->cboConf->itemText(i).toStdString());
        PowerLister lister(engine, g, tables, codes);
        engine.PowerRating = [&](const PowerTableArray& table, auto&, auto&, auto&, int oneTeam) {
            lister.OnPowerRating(table, oneTeam != 0);
        };
        if (const auto request = PlanPowerRequest(tables, chosen, static_cast<int>(codes.size())))
            lister.List(*request);
        return Rows(g);
    }
    void Choose(const QString& text) {
        const int i = form->cboConf->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        form->cboConf->setCurrentIndex(i);
    }
    void ClickHeader(int column) { ProgramFixture::ClickHeader(*form->grid1, column); }
    std::vector<std::string> Column(int c) {
        std::vector<std::string> out;
        for (int r = 1; r <= form->grid1->Rows(); ++r) out.push_back(form->grid1->CellText(r, c));
        return out;
    }
    std::string Read(const fs::path& p) {
        std::stringstream s;
        s << std::ifstream(p, std::ios::binary).rdbuf();
        return s.str();
    }

    Power* form = nullptr;
};

TEST_F(PowerWindowTest, OpensOnItsButtonWithTheStoredChoiceAndTheEnginesRows) {
    settings.SaveSetting("Korvex", "Preference", "Conf", "2");
    Start();
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_TRUE(test::ShownAsChild(*frame, form, "Power Ratings / Strength of Schedule", 80));
    EXPECT_FALSE(form->Command1->isVisible());
    EXPECT_EQ(form->cboConf->toolTip(), "Select a Conference");
    EXPECT_EQ(form->lblConf->text(), "Select Conference:");
    // File in the bar, Help at its right end.
    ASSERT_EQ(frame->menuBar()->actions().size(), 1);
    EXPECT_EQ(frame->menuBar()->actions()[0]->menu(), form->file);
    EXPECT_EQ(test::RightEndMenu(*frame), form->Hlp);
    EXPECT_EQ(form->Hlp->title(), "Help");
    // The theme pair is the window's; the theme's own colours stay.
    EXPECT_EQ(frame->Theme().ThemeColour1, 0xFF0000);
    EXPECT_EQ(frame->Theme().ThemeColour2, 0xFF);
    EXPECT_EQ(frame->Theme().ThemeForeColour, 0x800000);

    // The frame's codes but "1AA", then the two views.
    const int codes = frame->cboConf->count();
    ASSERT_EQ(frame->cboConf->itemText(codes - 1), "1AA");
    ASSERT_EQ(form->cboConf->count(), codes + 1);
    for (int i = 0; i < codes - 1; ++i) EXPECT_EQ(form->cboConf->itemText(i), frame->cboConf->itemText(i));
    EXPECT_EQ(form->cboConf->itemText(codes - 1), "All Conferences");
    EXPECT_EQ(form->cboConf->itemText(codes), "Conference P.R.");

    // The stored choice, computed, highest TPR first.
    EXPECT_EQ(form->cboConf->currentIndex(), 2);
    const std::string chosen = form->cboConf->currentText().toStdString();
    EXPECT_GT(form->grid1->Rows(), 3);
    EXPECT_EQ(Rows(*form->grid1), Expected(chosen));
    EXPECT_TRUE(form->grid1->Redraw());
    const double px = form->grid1->Width() / 15;
    EXPECT_EQ(form->grid1->ColumnWidth(1), static_cast<int>(std::lround(0.40 * px)));
    EXPECT_EQ(form->grid1->ColumnWidth(7), static_cast<int>(std::lround(0.09 * px)));
    EXPECT_EQ(form->lblDatabase->text().toStdString(),
              PowerBasisText(form->seasonToDate(), tables.FormulaSettings[9], tables.FormulaSettings[11]));
    EXPECT_NEAR(form->grid1->Height(), PowerGridHeight(form->grid1->Rows(), form->grid1->RowHeight(1),
                                                       PixelsToTwips(form->height(), form)),
                TwipsPerPixel(form));
}

// The basis is the editor's Season To Date box, read through its seam; with
// no editor, or none made yet, the formula in force (slot 12).
TEST_F(PowerWindowTest, TheBasisFollowsTheEditorsSeasonToDateBox) {
    Start();
    const std::vector<test::SeasonToDateCase> cases = {
        {false, false, false, 1, true}, {false, false, true, 0, false}, {true, true, true, 0, true},
        {true, true, false, 1, false},  {true, false, true, 0, false},  {true, false, false, 1, true}};
    EXPECT_THAT(test::SeasonToDateMismatches(
                    cases, [this](FormulaEditorControls* seam) { frame->SetFormulaEditorControls(seam); },
                    tables.FormulaSettings[12], [this] { return form->seasonToDate(); }),
                ::testing::IsEmpty());
}

TEST_F(PowerWindowTest, ChoicesAreStoredButTheConferenceViewAndARefreshReturnsToTheStoredOne) {
    Start();
    Choose("All Conferences");
    const std::string all = std::to_string(form->cboConf->currentIndex());
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "Conf", ""), all);
    const std::vector<std::string> allRows = Expected("All Conferences");
    EXPECT_EQ(Rows(*form->grid1), allRows);
    EXPECT_GT(allRows.size(), 100u);

    Choose("Conference P.R.");
    EXPECT_EQ(settings.GetSetting("Korvex", "Preference", "Conf", ""), all);
    ASSERT_EQ(form->grid1->Rows(), frame->cboConf->count());
    std::vector<std::string> codes = Column(1);
    std::sort(codes.begin(), codes.end());
    EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), "1AA"));
    const std::vector<std::string> conferenceRows = Rows(*form->grid1);
    Choose("SEC");
    Choose("Conference P.R.");
    EXPECT_EQ(Rows(*form->grid1), conferenceRows);  // the "1AA" row too

    form->Command1->click();
    EXPECT_EQ(form->cboConf->currentText(), "SEC");
    EXPECT_EQ(Rows(*form->grid1), Expected("SEC"));

    // A header click re-sorts: names A to Z, numbers highest first.
    ClickHeader(1);
    std::vector<std::string> names = Column(1);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    ClickHeader(5);
    for (int r = 2; r <= form->grid1->Rows(); ++r)
        EXPECT_GE(form->grid1->CellValue(r - 1, 5).Number(), form->grid1->CellValue(r, 5).Number());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PowerWindowTest, ABadStoredChoiceComputesTheFirstAndNoLoadedWeekGivesAnEmptyTable) {
    Start();
    // The Standings window shown first shares the key, so the bad values are
    // stored while this window is open.
    for (const char* stored : {"zz", "99"}) {
        settings.SaveSetting("Korvex", "Preference", "Conf", stored);
        form->Command1->click();
        EXPECT_EQ(form->cboConf->currentIndex(), 0) << stored;
        EXPECT_EQ(Rows(*form->grid1), Expected(form->cboConf->itemText(0).toStdString())) << stored;
        EXPECT_GT(form->grid1->Rows(), 0);
    }
    Choose("All Conferences");
    tables.FormulaSettings[13] = 0;
    form->Command1->click();
    EXPECT_EQ(form->grid1->Rows(), 0);
    EXPECT_TRUE(form->grid1->Redraw());
    EXPECT_NEAR(form->grid1->Height(), 380, TwipsPerPixel(form));
    EXPECT_TRUE(messages.shown.empty());

    // The empty table exported: the title row and the header row only.
    form->HTML->trigger();
    const std::string html = Read(folder / "Power.htm");
    size_t rows = 0;
    for (size_t at = html.find("<TR"); at != std::string::npos; at = html.find("<TR", at + 1)) ++rows;
    EXPECT_EQ(rows, 2u) << html;
    EXPECT_NE(html.find("Korvex 99 Power Ratings for the All Conferences"), std::string::npos);
}

TEST_F(PowerWindowTest, ExportWritesThePowerPageAndOpensIt) {
    Start();
    Choose("All Conferences");
    const fs::path page = folder / "Power.htm";
    std::ofstream(page) << "old";
    for (int i = 0; i < 2; ++i) {
        opened.clear();
        form->HTML->trigger();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(fs::path(opened[0].toLocalFile().toStdString()), page);
        const std::string html = Read(page);
        EXPECT_NE(html.find("Korvex 99 Power Ratings for the All Conferences"), std::string::npos);
        EXPECT_NE(html.find(form->grid1->CellFormattedText(1, 4)), std::string::npos);
        EXPECT_EQ(html.find("old"), std::string::npos);
    }
    EXPECT_TRUE(messages.shown.empty());

    // A page that cannot be written is reported, and nothing is opened.
    fs::remove(page);
    fs::create_directories(page / "in-the-way");
    opened.clear();
    form->HTML->trigger();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(opened.empty());
}

using test::PrintedText;

TEST_F(PowerWindowTest, PrintAndHtmlPrintCarryTheirTitles) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    qputenv("KORVEX_HOME", QByteArray::fromStdString(folder.string()));
    Start();
    Choose("SEC");
    const fs::path pdf = folder / "out.pdf";
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(QString::fromStdString(pdf.string()));
    int dialogs = 0;
    form->printDialog = [&dialogs] { return ++dialogs, true; };

    form->print->trigger();
    std::string text = PrintedText(pdf);
    EXPECT_NE(text.find("Korvex Power Ratings for the SEC"), std::string::npos) << text;
    EXPECT_NE(text.find(form->grid1->CellText(1, 1)), std::string::npos) << text;

    fs::remove(pdf);
    form->HTMLP->trigger();
    text = PrintedText(pdf);
    EXPECT_NE(text.find("Korvex 99 Power Ratings for the SEC"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(folder / "~Temp.htm"));
    EXPECT_EQ(dialogs, 2);

    // A cancelled dialog prints nothing.
    fs::remove(pdf);
    form->printDialog = [] { return false; };
    form->print->trigger();
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_TRUE(messages.shown.empty());
    CurrentPrinter().setOutputFileName(QString());
    qunsetenv("KORVEX_HOME");
}

TEST_F(PowerWindowTest, BasisLabelFollowsTheSeasonToDateBoxAndTheRollingOptions) {
    Start();
    bool seasonToDate = false;
    form->seasonToDate = [&seasonToDate] { return seasonToDate; };
    tables.FormulaSettings[9] = 4;
    tables.FormulaSettings[11] = 1;
    form->Command1->click();
    EXPECT_EQ(form->lblDatabase->text(), "Based on A rolling average of 4  games (Discard High / Low)");
    // Centred in the window.
    EXPECT_NEAR(form->lblDatabase->x() + form->lblDatabase->width() / 2.0, form->width() / 2.0, 1);
    seasonToDate = true;
    form->Command1->click();
    EXPECT_EQ(form->lblDatabase->text(), "Based on The season to date (Discard High / Low)");
    EXPECT_EQ(form->Hlp->title(), "Help");  // the set-up run again marks it once only
}

// A theme paints the window from its light colour at the top to its dark one;
// the captions in the light colour must stand on the dark one to be read.
TEST_F(PowerWindowTest, CaptionsStayReadableOnAThemesGradient) {
    Start();
    frame->ApplyTheme(17);  // Orange/White
    frame->UpdateBackground();
    QApplication::processEvents();
    for (QLabel* label : {form->lblConf, form->lblDatabase}) {
        ASSERT_FALSE(label->text().isEmpty());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), ColorFromWin(frame->Theme().ThemeBackColour));
    }
    EXPECT_THAT(test::CaptionsNotOn(form->grab().toImage(), {form->lblConf, form->lblDatabase},
                                    ColorFromWin(frame->Theme().ThemeForeColour)),
                ::testing::IsEmpty());
}

// The grid keeps the width it was given at the last refresh; a frame made
// narrower than that must not push the team names out at the left.
TEST_F(PowerWindowTest, ANarrowerWindowKeepsTheTeamsColumnInView) {
    Start();
    const double width = form->grid1->Width();
    form->resize(static_cast<int>(TwipsToPixels(width, form) * 0.6), form->height());
    QApplication::processEvents();
    EXPECT_EQ(form->grid1->Width(), width);
    EXPECT_GE(form->grid1->geometry().left(), 0);
    // Wide again: centred as before.
    form->resize(TwipsToPixels(width, form) * 2, form->height());
    EXPECT_NEAR(form->grid1->geometry().center().x(), form->width() / 2.0, 2);
}

// Help opened from the bar shows the window's topic, whichever was shown
// before, and comes to the front with the keyboard, over the frame; the menu
// that asked for it is gone.
TEST_F(PowerWindowTest, HelpOpensTheWindowsTopicInFrontFromTheMenuBar) {
    Start();
    frame->show();
    frame->ShowHelp(190);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    auto* right = qobject_cast<QMenuBar*>(frame->menuBar()->cornerWidget(Qt::TopRightCorner));
    ASSERT_NE(right, nullptr);
    QTest::mouseClick(right, Qt::LeftButton, {}, right->actionGeometry(right->actions()[0]).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Viewer() && frame->Viewer()->Context() == 80; }));
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000))
        << "the menu stays open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame->Viewer(); }, 2000))
        << "the keyboard is not with Help";
}

TEST_F(PowerWindowTest, Screenshot) {
    Start();
    Choose("All Conferences");
    QApplication::processEvents();
    const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
    const fs::path dir = out.isEmpty() ? fs::temp_directory_path() : fs::path(out.toStdString());
    fs::create_directories(dir);
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((dir / "power_window.png").string())));
}

// On each screen size: every caption whole, no control over another, the
// frame on the screen.
TEST_F(PowerWindowTest, WholeAndInPlaceAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    Start();
    frame->show();
    Choose("All Conferences");
    QApplication::processEvents();
    EXPECT_THAT(test::CutCaptions(form), ::testing::IsEmpty());
    EXPECT_THAT(test::OverlappingSiblings(form), ::testing::IsEmpty());
    EXPECT_THAT(test::OutsideScreen({frame.get()}), ::testing::IsEmpty());
    EXPECT_TRUE(test::SaveAtScreenSize(frame.get(), "power_window"));
}

}  // namespace
}  // namespace kvx
