/*
 * Drives the window inside the frame and compares what its grid shows with what the core functions
 * give for the same tables. SetUp opens the window and replaces its popup with one that records
 * the call and answers popupAnswer, so no test waits on a menu. The Expected helpers send a second
 * engine through the same core calls, which checks the window's order of calls, routing and state
 * rather than the figures themselves. Other tests cover the export, printing, failures, and
 * pictures of the views.
 */
#include "windows/statistics/statistics_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/windows/scripted_editor_test.h"
#include "platform/qt/twips.h"
#include "platform/values.h"
#include "toolkit/current_printer.h"
#include "season/teams.h"
#include "shell/help_viewer.h"
#include "shell/main_frame.h"
#include "shell/program_fixture_test.h"
#include "toolkit/screen_checks_test.h"
#include "toolkit/grid_parts.h"
#include "tools/season_gen.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// The program on three generated seasons, switched to Statistics as a user
// would with View Stats.
class StatisticsWindowTest : public test::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure is
        // looked for here before its results are used.
        if (HasFatalFailure()) return;
        StartFrame([](Main& m) {
            m.SetChildFactory(ChildId::Form1, [](Main&) { return new test::FirstWindowStandIn; });
            m.SetChildFactory(ChildId::FORM6, [](Main& m) { return new FORM6(m); });
            m.resize(1200, 800);
        });
        frame->ToolbarButton(1, 6)->trigger();
        // Lets pending events run before the window is looked up.
        QApplication::processEvents();
        form = dynamic_cast<FORM6*>(frame->Child(ChildId::FORM6));
        ASSERT_NE(form, nullptr);
        // The real popup would block in QMenu::exec. This one reads popupAnswer when it is called,
        // so a test only has to set the answer before it triggers a command.
        form->showPopup = [this](QMenu& menu, const QPoint& at) {
            popups.push_back({&menu, at});
            return popupAnswer;
        };
    }
    // The ranking the core gives for a code, with an engine of its own.
    std::vector<std::string> ExpectedRanking(int code, int sortColumn = 3) {
        GridModel work;
        DEZarirar engine(tables);
        // Each event lands in the work table, as on the window's ranking route. RequestRanking
        // raises them before it returns, so the table can be sorted straight after.
        engine.Stats = [&](const TotalsArray& hs, const TotalsArray& as, const AveragesArray& ha,
                           const AveragesArray& aa) {
            ApplyRankingStats(work, code, tables.FormulaSettings[10] != 0, hs, as, ha, aa);
        };
        SetupWorkTable(work, "h");
        RequestRanking(engine, tables, work);
        SortWorkGrid(work, sortColumn, code);
        GridModel grid;
        // 700 and the row height of 1 below need not match the window's sizes, as only what Rows
        // returns is compared.
        SetupRankingColumns(grid, 700, code);
        PlaceView(grid, LayoutRanking(work, tables, code, tables.FormulaSettings[10] != 0), 1);
        return Rows(grid);
    }
    // The matchup table the core gives for the current week in a view.
    std::vector<std::string> ExpectedMatchup(StatsRoute view) {
        GridModel grid;
        SetupStatsColumns(grid, 700);
        DEZarirar engine(tables);
        // This must be the variable handed to RequestWeekGames, as GameSlot is in the window,
        // since the row builders read it while the events run.
        int slot = 0;
        const bool picture = !frame->Theme().BackgroundPicture.empty();
        engine.Stats = [&](const TotalsArray&, const TotalsArray&, const AveragesArray& ha, const AveragesArray& aa) {
            // grid.Rows() is read anew at each event, so a game is built knowing how many rows
            // stand before it, as in FillMatchupValues.
            PlaceView(grid,
                      view == StatsRoute::MatchupNumbers  ? MatchupNumberRows(tables, slot, ha, aa)
                      : view == StatsRoute::MatchupGrades ? MatchupGradeRows(tables, slot, ha, aa)
                                                          : MatchupValueRows(tables, slot, ha, aa, grid.Rows(), picture),
                      1);
        };
        RequestWeekGames(engine, tables, slot);
        return Rows(grid);
    }
    std::vector<std::string> WeekTexts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < frame->cboWeek->count(); ++i) texts.push_back(frame->cboWeek->itemText(i).toStdString());
        return texts;
    }
    // The same figure that the window's row height and box score height start from.
    double ScreenTwips() const { return PixelsToTwips(form->screen()->geometry().height(), form); }
    // Columns count from 1 and header sections from 0, so column 5 clicks the middle of section 4.
    // Events are processed afterwards because the window takes ColumnClick through a queued
    // connection, and its handler would not have run yet.
    void ClickHeader(int column) {
        QHeaderView* header = form->grdStats->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2,
                                 header->height() / 2));
        QApplication::processEvents();
    }
    std::string Heading() const { return form->lblHeading->text().toStdString(); }

    FORM6* form = nullptr;
    std::vector<std::pair<QMenu*, QPoint>> popups;
    // Empty stands for a dismissed popup.
    std::optional<int> popupAnswer;
};

TEST_F(StatisticsWindowTest, ViewStatsShowsTheMatchupTableWithTheWindowsMenus) {
    // shown[0] is read only when the expectation fails, which means the list has an entry.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    EXPECT_TRUE(test::ShownAsChild(*frame, form, "Statistics", 60));
    EXPECT_EQ(form->RefreshButton(), form->Command2);
    EXPECT_FALSE(form->Command2->isVisible());

    std::vector<QString> bar;
    for (QAction* a : frame->menuBar()->actions()) bar.push_back(a->text());
    // The last, empty title belongs to Teams. Help is not in this list and is looked for at the
    // right end instead.
    EXPECT_EQ(bar, (std::vector<QString>{"&File", "&View", "&Totals", "&Averages", "&Boxscores", ""}));
    EXPECT_EQ(test::RightEndMenu(*frame), form->Help);
    EXPECT_TRUE(form->Teams->actions().isEmpty());
    // Opening Help asks for this window's topic.
    emit form->Help->aboutToShow();
    // Only the signal was emitted, without opening the menu; the Help_Click it queued runs here.
    QApplication::processEvents();
    ASSERT_NE(frame->Viewer(), nullptr);
    EXPECT_EQ(frame->Viewer()->Context(), 60);
    // Each submenu ends with its Time of Possession item; those under Totals are inert.
    EXPECT_EQ(form->totalsOffensive->actions().size(), 10);
    EXPECT_EQ(form->totalsOffensive->actions().back(), form->mnuOTOP);
    // All ten of these come from StatCommands(), while totalsOffensive has nine from there and
    // mnuOTOP added by hand.
    EXPECT_EQ(form->AVDEF->actions().size(), 10);
    // Nothing is connected to this action, so the matchup table must still be there.
    form->mnuOTOP->trigger();
    EXPECT_EQ(form->grdStats->Columns(), kMatchupColumns);

    // The matchup table: its 16 columns, the heading of the current week.
    EXPECT_EQ(form->StatCode, 0);
    EXPECT_EQ(form->grdStats->Columns(), kMatchupColumns);
    EXPECT_EQ(form->grdStats->ColumnHeader(16), "TOP");
    // Season to date is written out as slot 9 being 0, the rule the window follows without a live
    // editor.
    EXPECT_EQ(Heading(), StatisticsHeading(frame->cboWeek->currentText().toStdString(), tables.FormulaSettings[9] == 0,
                                           tables.FormulaSettings[9], tables.FormulaSettings[10],
                                           tables.FormulaSettings[11]));
    EXPECT_GE(form->grdStats->Height(), 0);
    // Past the last column the header row and the room under it show the
    // same backdrop: no notch of another colour above an empty white end.
    {
        QHeaderView* header = form->grdStats->horizontalHeader();
        // The right edge of the last column. The assertion after it makes sure there is room
        // further right, so that the points sampled 3 pixels on lie past the columns.
        const int end = header->sectionViewportPosition(kMatchupColumns - 1) + header->sectionSize(kMatchupColumns - 1);
        ASSERT_LT(end + 4, header->width());
        const QImage shot = frame->grab().toImage();
        // Both points are mapped into the frame because the picture is of the whole frame, not of
        // the header. The first lies halfway down the header row, the second 4 pixels under it.
        const QColor inHeader = shot.pixelColor(header->mapTo(frame.get(), QPoint(end + 3, header->height() / 2)));
        const QColor below = shot.pixelColor(header->mapTo(frame.get(), QPoint(end + 3, header->height() + 4)));
        EXPECT_NEAR(inHeader.red(), below.red(), 24) << inHeader.name().toStdString() << below.name().toStdString();
        EXPECT_NEAR(inHeader.green(), below.green(), 24);
        EXPECT_NEAR(inHeader.blue(), below.blue(), 24);
        // Matching colours alone would also pass if both were white. White has lightness 255, so
        // the limit of 200 rules that out.
        EXPECT_LT(below.lightness(), 200) << "the cells' white";
    }

    // The week menu names the weeks around the current one, each item its position.
    const std::vector<int> positions = WeekMenuPositions(frame->cboWeek->count(), tables.FormulaSettings[13]);
    ASSERT_EQ(positions.size(), 21u);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(form->WK02[i]->text(), frame->cboWeek->itemText(positions[i]));
        // The number is what the popup answers, so an item's caption and number must name the same
        // week.
        EXPECT_EQ(form->WK02[i]->data().toInt(), positions[i]);
    }

    // The Team List: the frame's conferences without "1AA", teams carry their numbers.
    ASSERT_FALSE(form->TeamList->actions().isEmpty());
    EXPECT_EQ(form->TeamList->actions()[0]->text(), frame->cboConf->itemText(0));
    for (QAction* conf : form->TeamList->actions()) {
        EXPECT_NE(conf->text(), "1AA");
        for (QAction* team : conf->menu()->actions())
            EXPECT_EQ(tables.TeamConference[team->data().toInt()], conf->text().toStdString());
    }
}

TEST_F(StatisticsWindowTest, MenuCommandsRankAndHeadersResortOrReturn) {
    // The loop ends on AYPPA, so the header clicks below start from its ranking; 107 is the code
    // they expect.
    for (const char* control : {"PTS", "DPTS", "mnuATOP", "AYPPA"}) {
        const StatCommand* c = FindStatCommand(control);
        form->StatAction(control)->trigger();
        EXPECT_EQ(Heading(), c->heading);
        EXPECT_EQ(form->StatCode, c->code);
        ASSERT_EQ(form->grdStats->Columns(), kRankingColumns);
        EXPECT_EQ(Rows(*form->grdStats), ExpectedRanking(c->code)) << control;
    }
    ASSERT_GT(form->grdStats->Rows(), 10);
    EXPECT_EQ(form->grdInvisible.ColumnHeader(3), "AVERAGE YARDS PER POINT AGAINST");
    // Kept to show that header 4 changes nothing and that header 7 restores the opening order.
    const std::vector<std::string> byStat = Rows(*form->grdStats);
    ClickHeader(4);  // the blank column shows the ranking again
    EXPECT_EQ(Rows(*form->grdStats), byStat);
    // Header 5 sorts by column 1, as header 1 would.
    ClickHeader(5);
    EXPECT_EQ(Rows(*form->grdStats), ExpectedRanking(107, 1));
    ClickHeader(2);
    EXPECT_EQ(Rows(*form->grdStats), ExpectedRanking(107, 2));
    ClickHeader(7);
    EXPECT_EQ(Rows(*form->grdStats), byStat);

    // The double click goes back to the matchup table.
    QTest::mouseDClick(form->grdStats->viewport(), Qt::LeftButton, {},
                       form->grdStats->visualRect(form->grdStats->itemModel()->index(0, 0)).center());
    QApplication::processEvents();
    EXPECT_EQ(form->grdStats->Columns(), kMatchupColumns);
    EXPECT_EQ(form->StatCode, 0);

    // Matchup headers: Team Name and TOP do nothing, "P%" ranks completion percentage.
    for (int column : {1, 16}) {
        ClickHeader(column);
        EXPECT_EQ(form->grdStats->Columns(), kMatchupColumns) << column;
    }
    ClickHeader(13);
    EXPECT_EQ(Heading(), "OFFENSIVE PASSING PERCENTAGE");
    EXPECT_EQ(form->StatCode, 114);
    EXPECT_EQ(Rows(*form->grdStats), ExpectedRanking(114));
    // Header numbers mean something else in a ranking, so the matchup table is brought back before
    // header 8 is clicked.
    form->mnuStats_Click();
    ClickHeader(8);
    EXPECT_EQ(Heading(), "TOTAL RUSHING ATTEMPTS");

    // A new week in the frame brings its matchup table, whatever was shown.
    frame->cboWeek->setCurrentIndex(frame->cboWeek->currentIndex() - 3);
    // Gives the frame's reaction to the new week time to run before the grid is read.
    QTest::qWait(50);
    QApplication::processEvents();
    EXPECT_EQ(form->grdStats->Columns(), kMatchupColumns);
    EXPECT_EQ(form->StatCode, 0);
    // rfind with position 0 can match only at the start, so a result of 0 means the heading begins
    // with this text.
    EXPECT_EQ(Heading().rfind("Stats for " + frame->cboWeek->currentText().toStdString() + " using", 0), 0u) << Heading();
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StatisticsWindowTest, TeamSheetsFromTheTeamList) {
    const int week = CurrentWeek(tables);
    // A team playing at home this week, one playing away.
    const std::vector<GamePair> games = WeekGames(tables, week);
    ASSERT_FALSE(games.empty());
    // One team from each side of a game, so that both the home and the away arrays get picked;
    // averages and totals are each tried once.
    for (auto [team, averages] : {std::pair{games[0].home, true}, std::pair{games[0].away, false}}) {
        popups.clear();
        popupAnswer = team;
        (averages ? form->TAS : form->TTS)->trigger();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].first, form->TeamList);
        // The offsets are the ones TeamSheet passes to ChooseTeam: 1800 twips for averages, 1200
        // for totals.
        EXPECT_EQ(popups[0].second, frame->Picture1->mapToGlobal(QPoint(TwipsToPixels(averages ? 1800 : 1200, form), 0)));
        EXPECT_EQ(Heading(), SheetHeading(TeamName(team), tables.FormulaSettings[9]));
        ASSERT_EQ(form->grdStats->Columns(), kSheetColumns);
        // The figures of the engine's request for that team.
        DEZarirar engine(tables);
        GridModel expected;
        int code = 0;
        engine.Stats = [&](const TotalsArray& hs, const TotalsArray& as, const AveragesArray& ha,
                           const AveragesArray& aa) {
            // code is read while the request runs, so it has to be the variable handed to
            // RequestTeamSheet below, as StatCode is in the window.
            const bool home = RouteStats(code, averages, false, false).homeArrays;
            FillSheet(expected, averages,
                      averages ? AverageSheetRows(home ? ha : aa) : TotalSheetRows(home ? hs : as), 100);
        };
        RequestTeamSheet(engine, tables, team, code);
        EXPECT_EQ(Rows(*form->grdStats), Rows(expected)) << team;
        // A sheet must leave no code behind, since StatCode takes part in routing the next Stats
        // event.
        EXPECT_EQ(form->StatCode, 0);
    }
    // A header click on a sheet goes back to the matchup table.
    ClickHeader(2);
    EXPECT_EQ(form->grdStats->Columns(), kMatchupColumns);

    // Team 0 is a team like any other.
    popupAnswer = 0;
    form->TTS->trigger();
    EXPECT_EQ(form->grdStats->Columns(), kSheetColumns);
    EXPECT_EQ(form->ChosenTeam, 0);
    EXPECT_TRUE(messages.shown.empty());

    // Dismissed: the message, nothing else changes.
    const std::string heading = Heading();
    const std::vector<std::string> rows = Rows(*form->grdStats);
    // With no answer, TeamSheet works with -1 and returns before it changes the heading or makes a
    // request.
    popupAnswer.reset();
    form->TAS->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "No Stats Available");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::OK);
    EXPECT_EQ(Heading(), heading);
    EXPECT_EQ(Rows(*form->grdStats), rows);
}

TEST_F(StatisticsWindowTest, SimplifiedStatsTogglesSwitchTheMatchupView) {
    const size_t games = WeekGames(tables, CurrentWeek(tables)).size();
    ASSERT_GT(games, 2u);
    // A failed ASSERT in this lambda leaves only the lambda; the steps after the call still run.
    auto expectView = [&](StatsRoute view, bool letters, bool numbers) {
        EXPECT_EQ(form->LETTS->isChecked(), letters);
        EXPECT_EQ(form->NUMS->isChecked(), numbers);
        ASSERT_EQ(form->grdStats->Columns(), kMatchupColumns);
        // Values take five rows a game and the other two views three, so ten games give 50 or 30
        // rows.
        EXPECT_EQ(static_cast<size_t>(form->grdStats->Rows()), games * (view == StatsRoute::MatchupValues ? 5 : 3));
        EXPECT_EQ(Rows(*form->grdStats), ExpectedMatchup(view));
    };
    expectView(StatsRoute::MatchupValues, false, false);
    EXPECT_EQ(form->grdStats->Top(), 600);
    EXPECT_EQ(form->grdStats->CellText(2, 1), "   DEFENSE");
    // At five rows a game, row 6 is the first row of the second game. The same cell is read again
    // at the end, over a background picture.
    EXPECT_EQ(form->grdStats->CellBackColor(6, 2), kShadeCyan);
    EXPECT_EQ(form->grdStats->RowHeight(1), RowHeightFor(ScreenTwips()));
    // The home team's colour stays after the table is written.
    const int lastHome = WeekGames(tables, CurrentWeek(tables)).back().home;
    // TeamColour is updated with each game's rows, so what remains comes from the last game
    // written.
    EXPECT_EQ(form->TeamColour, ConferenceColour(tables.TeamConference[lastHome]));

    form->NUMS->trigger();
    expectView(StatsRoute::MatchupNumbers, false, true);
    EXPECT_EQ(form->grdStats->CellBackColor(1, 2), -1);
    form->NUMS->trigger();
    expectView(StatsRoute::MatchupValues, false, false);
    // Turns NUMS on first so that LETTS has a mark to clear: the two must not be on together.
    form->NUMS->trigger();
    form->LETTS->trigger();
    expectView(StatsRoute::MatchupGrades, true, false);
    EXPECT_EQ(form->grdStats->CellText(1, 2).substr(0, 1), " ");
    form->NUMS->trigger();
    expectView(StatsRoute::MatchupNumbers, false, true);
    // LETTS goes on and then off, which has to end in the values view and not in the numbers view
    // it replaced.
    form->LETTS->trigger();
    form->LETTS->trigger();
    expectView(StatsRoute::MatchupValues, false, false);
    form->LETTS->trigger();
    form->mnuStats->trigger();
    expectView(StatsRoute::MatchupValues, false, false);
    form->NUMS->trigger();
    form->mnuStats->trigger();
    expectView(StatsRoute::MatchupValues, false, false);
    EXPECT_TRUE(messages.shown.empty());

    // Over a theme's background picture the values view shades no row.
    ASSERT_TRUE(ApplyThemeWithPicture(3));
    // The table is built again here because the shading is decided when a game's rows are made.
    form->mnuStats->trigger();
    expectView(StatsRoute::MatchupValues, false, false);
    EXPECT_EQ(form->grdStats->CellBackColor(6, 2), -1);
}

TEST_F(StatisticsWindowTest, BoxScoresByTeamAndByWeekFromThePopups) {
    const int team = WeekGames(tables, CurrentWeek(tables))[0].home;
    popupAnswer = team;
    form->BXST->trigger();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].first, form->TeamList);
    EXPECT_EQ(popups[0].second, frame->Picture1->mapToGlobal(QPoint(TwipsToPixels(2800, form), 0)));
    EXPECT_EQ(Heading(), TeamName(team) + " BOXSCORES");
    EXPECT_EQ(form->ChosenTeam, team);
    ASSERT_EQ(form->grdStats->Columns(), kBoxScoreColumns);
    const bool picture = !frame->Theme().BackgroundPicture.empty();
    GridModel expected;
    SetupBoxScoreColumns(expected, 500);
    PlaceView(expected, BoxScoresByTeam(tables, team, WeekTexts(), picture), 1);
    // Keeps the comparison below from passing on two empty lists.
    ASSERT_GT(expected.Rows(), 4);
    EXPECT_EQ(Rows(*form->grdStats), Rows(expected));
    EXPECT_EQ(form->grdStats->Height(), BoxScoreGridHeight(expected.Rows(), ScreenTwips()));
    EXPECT_EQ(form->grdStats->Width(), static_cast<float>(0.75 * frame->Width()));

    // The week menu at the mouse; its item's own week position is shown.
    popups.clear();
    // An index into WK02, so this is the fourth item; WK02_Click counts from 1 and is given item +
    // 1 further down.
    const int item = 3;
    const int position = form->WK02[item]->data().toInt();
    const int weeks = frame->cboWeek->count();
    popupAnswer = position;
    bool upDuringPopup = false;
    // Takes the place of the fixture's popup to look at BoxByWeek while the menu is up, and stays
    // in place for the rest of the test.
    form->showPopup = [&](QMenu& menu, const QPoint& at) -> std::optional<int> {
        popups.push_back({&menu, at});
        upDuringPopup = form->BoxByWeek;
        return popupAnswer;
    };
    form->BXSW->trigger();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].first, form->WEEKNUM);
    EXPECT_TRUE(upDuringPopup);
    EXPECT_FALSE(form->BoxByWeek);
    EXPECT_EQ(Heading(), "BOXSCORES FOR " + frame->cboWeek->itemText(position).trimmed().toStdString());
    GridModel week;
    SetupBoxScoreColumns(week, 500);
    // Chooser positions start at 0 and the core's weeks at 1, hence the + 1.
    PlaceView(week, BoxScoresByWeek(tables, position + 1, picture), 1);
    ASSERT_GT(week.Rows(), 3);
    EXPECT_EQ(Rows(*form->grdStats), Rows(week));
    EXPECT_EQ(frame->cboWeek->count(), weeks);

    // Dismissed popups, a week no item offers, and a hidden item change nothing.
    const std::vector<std::string> shown = Rows(*form->grdStats);
    const std::string heading = Heading();
    popupAnswer.reset();
    form->BXSW->trigger();
    form->BXST->trigger();
    // No item carries this number, so the loop in BXSW_Click ends without a match.
    popupAnswer = weeks + 5;
    form->BXSW->trigger();
    // The hidden item keeps its number, so only the visibility check stops its week from being
    // shown.
    form->WK02[item]->setVisible(false);
    popupAnswer = position;
    form->BXSW->trigger();
    EXPECT_EQ(Rows(*form->grdStats), shown);
    EXPECT_EQ(Heading(), heading);
    EXPECT_TRUE(messages.shown.empty());
    form->WK02[item]->setVisible(true);

    // A Team List item that names no team.
    popupAnswer = 900;
    // 900 is taken as outside the team numbers, so ChooseTeam gives -1 and the message appears,
    // whereas the dismissed popup above was silent.
    form->BXST->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "No Stats Available");
    EXPECT_EQ(Rows(*form->grdStats), shown);

    // Outside the popup a week item refreshes the matchup table.
    form->WK02_Click(item + 1);
    // BoxByWeek is down by now, so the method that built box scores from the popup refreshes
    // instead.
    EXPECT_EQ(form->grdStats->Columns(), kMatchupColumns);

    // Team 0 has box scores like any team.
    popupAnswer = 0;
    form->BXST->trigger();
    GridModel zero;
    SetupBoxScoreColumns(zero, 500);
    PlaceView(zero, BoxScoresByTeam(tables, 0, WeekTexts(), picture), 1);
    EXPECT_EQ(Rows(*form->grdStats), Rows(zero));
    // Still the one message from the item that named no team.
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(StatisticsWindowTest, ExportWritesKorvexStatsAndOpensItInANormalWindow) {
    form->StatAction("PY")->trigger();
    // The second pass exports while the first page is already there and must open it just the
    // same.
    for (int i = 0; i < 2; ++i) {
        opened.clear();
        form->HTML->trigger();
        ASSERT_EQ(opened.size(), 1u);
        const fs::path page = folder / "KorvexStats.htm";
        EXPECT_EQ(fs::path(opened[0].toLocalFile().toStdString()), page);
        std::stringstream html;
        html << std::ifstream(page).rdbuf();
        EXPECT_NE(html.str().find(">Korvex Stats"), std::string::npos);
        EXPECT_NE(html.str().find("TOTAL PASSING YARDS"), std::string::npos);
        EXPECT_NE(html.str().find(form->grdStats->CellText(1, 1)), std::string::npos);
        EXPECT_NE(html.str().find("These Statistics are being brought to you by: <a href='https://korvex.example.com/'> Korvex </a>"),
                  std::string::npos);
        // The heading has to stand before the first row's cell in the page.
        EXPECT_LT(html.str().find("TOTAL PASSING YARDS"), html.str().find(form->grdStats->CellText(1, 1)));
    }
}

TEST_F(StatisticsWindowTest, PrintsTheGridUnderItsHeadingWithTodaysDate) {
    // An outside tool reads the PDF back as text, so without it the test is skipped and does not
    // fail.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const fs::path pdf = folder / "out.pdf";
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(QString::fromStdString(pdf.string()));
    int dialogs = 0;
    // The comma operator counts the call and then returns true, so the test sees both that
    // printing goes ahead and that it asked once.
    form->printDialog = [&dialogs] { return ++dialogs, true; };
    form->StatAction("DI")->trigger();
    form->Print->trigger();
    QProcess p;
    // The last argument, a lone dash, sends the text to standard output, where it is read below.
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string text = p.readAllStandardOutput().toStdString();
    EXPECT_NE(text.find("TOTAL INTERCEPTIONS FOR"), std::string::npos) << text;
    EXPECT_NE(text.find(FormatMmDdYyyy(TodayOleDate())), std::string::npos) << text;
    EXPECT_NE(text.find(form->grdStats->CellText(1, 1)), std::string::npos) << text;
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(messages.shown.empty());
    // CurrentPrinter() is shared, so the file name is taken back for whatever prints next.
    CurrentPrinter().setOutputFileName(QString());
}

// Season to date is the editor's box, read through its seam; with no editor,
// or none made yet, it follows the rolling games (none in slot 9).
TEST_F(StatisticsWindowTest, SeasonToDateFollowsTheEditorsBox) {
    // Without a live editor the answer follows slot 9: 0 gives true and 4 gives false. With a live
    // one its box wins, so the third case is true in spite of the 4 and the fourth is false in
    // spite of the 0.
    const std::vector<test::SeasonToDateCase> cases = {
        {false, false, false, 0, true}, {false, false, true, 4, false}, {true, true, true, 4, true},
        {true, true, false, 0, false},  {true, false, true, 4, false},  {true, false, false, 0, true}};
    EXPECT_THAT(test::SeasonToDateMismatches(
                    cases, [this](FormulaEditorControls* seam) { frame->SetFormulaEditorControls(seam); },
                    tables.FormulaSettings[9], [this] { return form->seasonToDate(); }),
                ::testing::IsEmpty());
}

TEST_F(StatisticsWindowTest, FailuresAreShownAndAWeekOutsideTheTablesGivesAnEmptyTable) {
    form->StatAction("RY")->trigger();
    const std::vector<std::string> ranking = Rows(*form->grdStats);
    // RefreshStatistics asks this seam before it rebuilds the grid, so the throw must leave the
    // ranking's rows in place.
    form->seasonToDate = [] () -> bool { throw std::runtime_error("editor gone"); };
    form->Command2->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "editor gone");
    // Guarded switches the redraw on after a failure too; without that the grid could stay frozen.
    EXPECT_TRUE(form->grdStats->Redraw());
    EXPECT_EQ(Rows(*form->grdStats), ranking);

    form->seasonToDate = [] { return true; };
    // A week far outside the tables, for which the games request adds no rows.
    tables.FormulaSettings[13] = 500;
    form->Command2->click();
    EXPECT_EQ(form->grdStats->Columns(), kMatchupColumns);
    EXPECT_EQ(form->grdStats->Rows(), 0);
    form->StatAction("RY")->trigger();
    // The ranking has no cells here, which is the case where ShowRanking falls back to colour 0.
    EXPECT_EQ(form->grdStats->Rows(), 0);
    popupAnswer = 3;
    const std::string heading = Heading();
    // No Stats event comes for this team, so TeamSheet puts the former heading back and shows the
    // message.
    form->TAS->trigger();
    EXPECT_EQ(Heading(), heading) << "the heading of the table still shown";
    EXPECT_EQ(messages.shown.back().text, "No Stats Available");
    // One message for the throw and one for the sheet; the empty table and the empty ranking added
    // none.
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(StatisticsWindowTest, Screenshot) {
    form->StatAction("AVPTS")->trigger();
    QApplication::processEvents();
    // Pictures go to the folder named by KVX_TEST_OUTPUT, or to the temporary folder when the
    // variable is unset or empty.
    const QByteArray out = qgetenv("KVX_TEST_OUTPUT");
    const fs::path dir = out.isEmpty() ? fs::temp_directory_path() : fs::path(out.toStdString());
    fs::create_directories(dir);
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((dir / "statistics_window.png").string())));
    // A team that plays this week is chosen, since a request without figures would leave the
    // ranking on show.
    popupAnswer = WeekGames(tables, CurrentWeek(tables))[0].home;
    form->TAS->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((dir / "statistics_sheet.png").string())));
    // Clears both marks, so this picture shows the values view and the LETTS trigger after it
    // turns the grades on.
    form->mnuStats->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((dir / "statistics_matchup.png").string())));
    form->LETTS->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((dir / "statistics_grades.png").string())));
    // The answer must be a number that a visible week item carries, so it is read from the item
    // rather than written out.
    popupAnswer = form->WK02[5]->data().toInt();
    form->BXSW->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().toImage().save(QString::fromStdString((dir / "statistics_boxscores.png").string())));
}

// Each view on each screen size: the heading and every caption whole, no
// control over another, the frame on the screen.
TEST_F(StatisticsWindowTest, WholeAndInPlaceAtScreenSize) {
    KVX_SKIP_UNLESS_SCREEN_SIZE();
    frame->show();
    QApplication::processEvents();
    // Called after each change of view. Events are processed first so that the layout has settled,
    // and SCOPED_TRACE adds the view's name to a failure.
    const auto check = [&](const char* name) {
        QApplication::processEvents();
        SCOPED_TRACE(name);
        EXPECT_THAT(test::CutCaptions(form), ::testing::IsEmpty());
        EXPECT_THAT(test::OverlappingSiblings(form), ::testing::IsEmpty());
        EXPECT_THAT(test::OutsideScreen({frame.get()}), ::testing::IsEmpty());
        EXPECT_FALSE(form->lblHeading->text().isEmpty());
        EXPECT_TRUE(test::SaveAtScreenSize(frame.get(), name));
    };
    form->StatAction("AVPTS")->trigger();
    check("statistics_window");
    popupAnswer = WeekGames(tables, CurrentWeek(tables))[0].home;
    form->TAS->trigger();
    check("statistics_sheet");
    // Leaves the team sheet for the values view before its check; LETTS then starts from a clear
    // mark and gives the grades.
    form->mnuStats->trigger();
    check("statistics_matchup");
    form->LETTS->trigger();
    check("statistics_grades");
    popupAnswer = form->WK02[5]->data().toInt();
    form->BXSW->trigger();
    check("statistics_boxscores");
}

}  // namespace
}  // namespace kvx
