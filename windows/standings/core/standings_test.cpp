/*
 * Runs the standings, schedule, points chart and output text against a small hand-made season and
 * compares them with exact expected values. The fixture's SetUp fills the shared tables t with
 * four teams and four games, and a test may alter them freely because googletest builds a fresh
 * fixture for each one. Standings go from StandingsFilters through CountStandings to
 * FillStandings, on a grid whose columns were set up first; schedules go from BuildSchedule to
 * FillSchedule. Weeks and slots given to Game count from 0, while the current week in
 * FormulaSettings[13] and the grid's rows and columns count from 1.
 */
#include "windows/standings/core/standings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "season/teams.h"

namespace kvx {
namespace {

// One season of four teams: Alpha and Beta "SEC", Gamma "ACC", Delta "1AA";
// the current week is the second.
class StandingsFixture : public ::testing::Test {
protected:
    // The tables are sized before the first Game call, because Game writes straight into them.
    // Four results with different lines are enough for a cover, a push, a favourite on either side
    // and a line of 0.
    void SetUp() override {
        t.WeekCount = kWeeksPerSeason;
        t.Games.assign(static_cast<size_t>(t.WeekCount + 1) * kWeekStride, 0);
        t.GameLines.assign(static_cast<size_t>(t.WeekCount + 1) * kLineStride, 0.0f);
        t.SeasonStart = {0, 0};
        // The current week counts from 1, so 2 means that blocks 0 and 1 have been reached.
        t.FormulaSettings[13] = 2;
        const char* names[] = {"Alpha", "Beta", "Gamma", "Delta"};
        const char* confs[] = {"SEC", "SEC", "ACC", "1AA"};
        // Teams take indexes 1 to 4. Index 0 stays unnamed here, but it is a valid team, as a
        // later test shows.
        for (int i = 0; i < 4; ++i) {
            t.TeamNames[static_cast<size_t>(i + 1)] = names[i];
            t.TeamConference[static_cast<size_t>(i + 1)] = confs[i];
        }
        // Alpha wins by 4 as the away team with a line of 3, so it covers by one point. A positive
        // line favours the away team, a negative one the home team.
        Game(0, 0, 1, 2, 24, 20, 3);
        Game(0, 1, 4, 3, 7, 35, -20.5f);
        // Alpha wins by 7 at home with a line of -7: a straight win but a push against the line.
        // This is the push in both Alpha's and Gamma's 1-0-1.
        Game(1, 0, 3, 1, 10, 17, -7);
        Game(1, 1, 2, 4, 31, 14, 0);
    }
    // Overwrites whatever the slot held, so tests also use it to replace a game from SetUp. A
    // score of -1 on both sides stands for a game not yet played, and a total of 0 for no total.
    void Game(int w, int s, int away, int home, int as, int hs, float line, float total = 0) {
        t.Game(w, s, kAwayTeam) = static_cast<int16_t>(away);
        t.Game(w, s, kHomeTeam) = static_cast<int16_t>(home);
        t.Game(w, s, kAwayPoints) = static_cast<int16_t>(as);
        t.Game(w, s, kHomePoints) = static_cast<int16_t>(hs);
        t.Spread(w, s) = line;
        t.Total(w, s) = total;
    }
    // The grid's rows as "name W-L-T ATS PF PA".
    std::vector<std::string> Shown(const StandingsFilters& f) {
        // Goes through the real grid rather than the counted rows, so the order of the rows is
        // tested along with their text. The sort values in columns 6 and 7 are left out of the
        // strings.
        GridModel g;
        SetupStandingsColumns(g, 600);
        FillStandings(g, t, CountStandings(t, f), 0xFFFFFF);
        std::vector<std::string> out;
        for (int r = 1; r <= g.Rows(); ++r)
            out.push_back(g.CellText(r, 1) + " " + g.CellText(r, 2) + " " + g.CellText(r, 3) + " " +
                          g.CellText(r, 4) + " " + g.CellText(r, 5));
        return out;
    }
    SharedTables t;
};

// Each case picks games by side and by line, then teams by conference. Delta is missing from the
// All Conferences rows, yet games against it still count for its opponents: Beta's 31-14 win is
// part of its 51-38.
TEST_F(StandingsFixture, ChooserAndFiltersDecideWhichGamesCount) {
    struct Case {
        const char* what;
        int all, home, away, fav, dog;
        const char* conf;
        bool inConf;
        std::vector<std::string> rows;
    };
    // The side boxes and the line boxes combine as "and": with away and favourite ticked, Alpha's
    // 24-20 win at a line of 3 is the one game left. Gamma was an away underdog at -7 and Beta an
    // away underdog at 0, so both show zeros but keep their rows.
    const Case cases[] = {
        {"all games", 1, 0, 0, 0, 0, kAllConferences, false,
         {"Alpha 2-0-0 1-0-1 41 30", "Beta 1-1-0 1-1-0 51 38", "Gamma 1-1-0 1-0-1 45 24"}},
        {"no box ticked counts everything", 0, 0, 0, 0, 0, kAllConferences, false,
         {"Alpha 2-0-0 1-0-1 41 30", "Beta 1-1-0 1-1-0 51 38", "Gamma 1-1-0 1-0-1 45 24"}},
        {"all games overrides the other boxes", 1, 1, 0, 1, 0, kAllConferences, false,
         {"Alpha 2-0-0 1-0-1 41 30", "Beta 1-1-0 1-1-0 51 38", "Gamma 1-1-0 1-0-1 45 24"}},
        {"favourite and underdog both ticked", 0, 0, 0, 1, 1, kAllConferences, false,
         {"Alpha 2-0-0 1-0-1 41 30", "Beta 1-1-0 1-1-0 51 38", "Gamma 1-1-0 1-0-1 45 24"}},
        {"home only", 0, 1, 0, 0, 0, kAllConferences, false,
         {"Alpha 1-0-0 0-0-1 17 10", "Gamma 1-0-0 1-0-0 35 7", "Beta 0-1-0 0-1-0 20 24"}},
        {"underdog only: a line of 0 makes the away team the underdog", 0, 0, 0, 0, 1, kAllConferences, false,
         {"Beta 1-1-0 1-1-0 51 38", "Alpha 0-0-0 0-0-0 0 0", "Gamma 0-1-0 0-0-1 10 17"}},
        {"away favourite", 0, 0, 1, 1, 0, kAllConferences, false,
         {"Alpha 1-0-0 1-0-0 24 20", "Beta 0-0-0 0-0-0 0 0", "Gamma 0-0-0 0-0-0 0 0"}},
        {"intra-conference", 1, 0, 0, 0, 0, kAllConferences, true,
         {"Alpha 1-0-0 1-0-0 24 20", "Gamma 0-0-0 0-0-0 0 0", "Beta 0-1-0 0-1-0 20 24"}},
        {"one conference", 1, 0, 0, 0, 0, "ACC", false, {"Gamma 1-1-0 1-0-1 45 24"}},
        {"the lower division only when chosen", 1, 0, 0, 0, 0, "1AA", false, {"Delta 0-2-0 0-2-0 21 66"}},
        {"favourite only: a line of 0 makes the home team the favourite", 0, 0, 0, 1, 0, "1AA", false,
         {"Delta 0-1-0 0-1-0 14 31"}},
        {"underdog only: the home team at a line of 0 is not the underdog", 0, 0, 0, 0, 1, "1AA", false,
         {"Delta 0-1-0 0-1-0 7 35"}},
    };
    // A case is judged without stopping the loop, and its description is printed on failure, since
    // the expected rows of several cases are identical.
    for (const Case& c : cases) {
        StandingsFilters f = FiltersFromBoxes(c.all, c.home, c.away, c.fav, c.dog);
        f.conference = c.conf;
        f.inConf = c.inConf;
        EXPECT_EQ(Shown(f), c.rows) << c.what;
    }
}

// The underdog filter is used because it yields three different kinds of row: Beta with a win and
// a loss, Alpha with no game at all and Gamma with a lone defeat that was a push against the line.
TEST_F(StandingsFixture, RowsCarryRankingsColoursAndTheRowBackground) {
    GridModel g;
    SetupStandingsColumns(g, 600);
    FillStandings(g, t, CountStandings(t, FiltersFromBoxes(0, 0, 0, 0, 1)), -1);
    ASSERT_EQ(g.Columns(), 7);
    // Widths follow from the 600 passed in: 180 is 30 percent of it and 66 is 11 percent.
    EXPECT_EQ(g.ColumnWidth("1"), 180);
    EXPECT_EQ(g.ColumnWidth("4"), 66);
    EXPECT_FALSE(g.ColumnVisible("6"));
    ASSERT_EQ(g.CellText(2, 1), "Alpha");
    EXPECT_EQ(g.CellValue(2, 6), GridValue("0"));  // no game: the text "0"
    // Beta is 1-1-0, a share of 0.5. Gamma's 0-1-0 has to sort below Alpha's empty record, so a
    // loss must give a lower value than no game.
    EXPECT_EQ(g.CellValue(1, 6).Number(), 0.5);
    EXPECT_NEAR(g.CellValue(3, 7).Number(), 0.0, 1e-12);  // a push alone
    EXPECT_EQ(g.CellForeColor(2, 1), ConferenceColour("SEC"));
    EXPECT_EQ(g.CellForeColor(2, 4), 0x8000);
    EXPECT_EQ(g.CellForeColor(2, 5), 0xFF);
    EXPECT_EQ(g.CellBackColor(2, 3), -1);
    EXPECT_EQ(g.CellTextFlags(2, 2), 0x40020);

    // The same grid is set up and filled a second time, so this also checks that old rows and
    // their background do not survive a refill.
    SetupStandingsColumns(g, 600);
    FillStandings(g, t, CountStandings(t, FiltersFromBoxes(1, 0, 0, 0, 0)), 0xFFFFFF);
    // Alpha's 2-0-0 gives a share of 1 plus 0.002, so more wins rank higher among unbeaten teams.
    // Against the line its 1-0-1 gives 0.501: the push counts as a game in the share, one win in
    // two, plus 0.001.
    EXPECT_EQ(g.CellValue(1, 6).Number(), 1.002);
    EXPECT_EQ(g.CellValue(1, 7).Number(), 0.501);
    EXPECT_EQ(g.CellBackColor(1, 1), 0xFFFFFF);
}

// Clicking a record column sorts by a numeric column, since text such as "2-0-0" would not order
// by share: column 2 uses column 6 and column 3 uses column 7. The name is the second key except
// when the name column itself was clicked.
TEST_F(StandingsFixture, HeaderClicksSortByTheirKeysAndTiesByName) {
    GridModel g;
    SetupStandingsColumns(g, 600);
    FillStandings(g, t, CountStandings(t, {}), 0xFFFFFF);
    auto names = [&g] {
        std::string s;
        for (int r = 1; r <= g.Rows(); ++r) s += g.CellText(r, 1) + " ";
        return s;
    };
    struct Case {
        int column;
        std::vector<GridSortKey> keys;
        const char* order;
    };
    // In the keys, order 1 is ascending and 2 descending. By column 3, Alpha and Gamma tie at
    // 1-0-1 and go by name, while Beta's 1-1-0 comes after them; by column 5 the most points
    // allowed come first, 38, 30, 24.
    const Case cases[] = {
        {1, {{1, 1, 102}}, "Alpha Beta Gamma "},
        {2, {{6, 2, 100}, {1, 1, 102}}, "Alpha Beta Gamma "},
        {3, {{7, 2, 100}, {1, 1, 102}}, "Alpha Gamma Beta "},
        {4, {{4, 2, 100}, {1, 1, 102}}, "Beta Gamma Alpha "},
        {5, {{5, 2, 100}, {1, 1, 102}}, "Beta Alpha Gamma "},
    };
    for (const Case& c : cases) {
        // The grid is not refilled between cases, so each sort starts from the order the last one
        // left. The key count is asserted first, so that Key is not asked for keys that are not
        // there.
        SortByColumn(g, c.column);
        ASSERT_EQ(g.SortObject().Count(), static_cast<int>(c.keys.size())) << c.column;
        for (size_t k = 0; k < c.keys.size(); ++k) {
            EXPECT_EQ(g.SortObject().Key(static_cast<int>(k) + 1).Column, c.keys[k].Column) << c.column;
            EXPECT_EQ(g.SortObject().Key(static_cast<int>(k) + 1).Order, c.keys[k].Order) << c.column;
            EXPECT_EQ(g.SortObject().Key(static_cast<int>(k) + 1).Type, c.keys[k].Type) << c.column;
        }
        EXPECT_EQ(names(), c.order) << c.column;
    }
    // Equal points keep alphabetical order.
    Game(1, 2, 2, 3, 0, 0, 0);  // unplayed 0-0 does not count
    // Both new teams have 0 points, and Epsilon has the lower index. Aardvark can come first only
    // through the name key, not through the order in the table.
    t.TeamNames[5] = "Epsilon";
    t.TeamConference[5] = "ACC";
    t.TeamNames[6] = "Aardvark";
    t.TeamConference[6] = "ACC";
    SetupStandingsColumns(g, 600);
    FillStandings(g, t, CountStandings(t, {}), 0xFFFFFF);
    SortByColumn(g, 4);
    EXPECT_EQ(names(), "Beta Gamma Alpha Aardvark Epsilon ");
}

// The current week comes from stored settings, so a value that fits no loaded block must end in an
// empty result, not in a read outside the tables.
TEST_F(StandingsFixture, NothingLoadedOrAWeekOutsideTheLoadedOnesGivesNoRows) {
    SharedTables empty;
    empty.FormulaSettings[13] = 1;
    EXPECT_TRUE(CountStandings(empty, {}).empty());
    EXPECT_TRUE(BuildSchedule(empty, 1, false).empty());
    EXPECT_FALSE(BuildPointsChart(empty, 1));
    // Weeks count from 1, so 0 is already too low. 21 lies just past the kWeeksPerSeason blocks
    // that SetUp loaded, and 5000 lies far past them.
    for (float week : {0.0f, -3.0f, 21.0f, 5000.0f}) {
        t.FormulaSettings[13] = week;
        EXPECT_TRUE(CountStandings(t, {}).empty()) << week;
        EXPECT_TRUE(BuildSchedule(t, 1, false).empty()) << week;
    }
}

// Index 0 is a real team, so code must not take it for "none". Gamma's extra 14-21 defeat by Zero
// turns its 45-24 into 59-45 and its record into 1-2-0.
TEST_F(StandingsFixture, TeamZeroCountsAndTeamsOutsideTheTableAreSkipped) {
    t.TeamNames[0] = "Zero";
    t.TeamConference[0] = "ACC";
    Game(1, 2, 0, 3, 21, 14, 0);
    Game(1, 3, 300, 1, 50, 0, 0);  // no such team
    // Neither invalid index may be used to look up a name or conference. The valid opponent gets
    // nothing either: Alpha stays at 41-30 despite both games.
    Game(1, 4, 1, -5, 50, 0, 0);
    Game(1, 5, 2, 3, 0, 0, 0);  // 0-0: not played as far as the standings go
    StandingsFilters f;
    // The conference filter compares the conferences of both teams, so it is run over the invalid
    // indexes as well.
    f.inConf = true;
    EXPECT_EQ(Shown({}), (std::vector<std::string>{"Alpha 2-0-0 1-0-1 41 30", "Zero 1-0-0 1-0-0 21 14",
                                                    "Beta 1-1-0 1-1-0 51 38", "Gamma 1-2-0 1-1-1 59 45"}));
    EXPECT_EQ(Shown(f).size(), 4u);
    // Since 0 is a valid answer, a caller must test for -1 to find out that a name is unknown.
    EXPECT_EQ(StandingsTeamIndex(t, "Zero"), 0);
    EXPECT_EQ(StandingsTeamIndex(t, "Alpha"), 1);
    EXPECT_EQ(StandingsTeamIndex(t, "No Such Team"), -1);
    EXPECT_EQ(StandingsTeamIndex(t, ""), -1);
}

// An unusable setting falls back to entry 1, or to 0 when the list has one entry. Usable means a
// whole number from 0 to count - 1: with 14 entries "14" is one too high, "2x" has trailing text,
// but the spaces in " 5 " are ignored.
TEST(StandingsRules, StoredConferenceFallsBackWhenUnusable) {
    struct Case {
        const char* stored;
        int count, index;
    };
    const Case cases[] = {{"3", 14, 3}, {"0", 14, 0}, {"", 14, 1},  {"abc", 14, 1}, {"2x", 14, 1},
                          {"14", 14, 1}, {"-1", 14, 1}, {"1", 1, 0}, {"", 1, 0},     {" 5 ", 14, 5}};
    for (const Case& c : cases) EXPECT_EQ(InitialConferenceIndex(c.stored, c.count), c.index) << c.stored;
    EXPECT_EQ(ConferenceChoices({}), std::vector<std::string>{"All Conferences"});
    EXPECT_EQ(ConferenceChoices({"ACC", "1AA"}), (std::vector<std::string>{"All Conferences", "ACC", "1AA"}));
    EXPECT_TRUE(IsListedUnder("", ""));
    // A team without a conference is not part of All Conferences; it matches just an equally empty
    // choice.
    EXPECT_FALSE(IsListedUnder("", kAllConferences));
    EXPECT_FALSE(IsListedUnder("X", kAllConferences));
    // The height follows the number of rows until it reaches the space available, here 5000, and a
    // negative space gives 0 instead of a negative height.
    EXPECT_EQ(GridHeightFor(3, 5000), 1280);
    EXPECT_EQ(GridHeightFor(30, 5000), 5000);
    EXPECT_EQ(GridHeightFor(3, -500), 0);  // a minimised window
}

// ---------------------------------------------------------------- schedule

TEST_F(StandingsFixture, ScheduleRowsResultsAndCells) {
    const std::vector<std::string> labels = {"Wk 1 of 2001", "Wk 2 of 2001"};
    GridModel g;
    // FillSchedule sets up the columns itself, unlike FillStandings, so a bare grid is enough.
    FillSchedule(g, t, 1, BuildSchedule(t, 1, false), labels, 600, 0x123456);
    ASSERT_EQ(g.Columns(), 9);
    EXPECT_FALSE(g.ColumnVisible("6"));
    EXPECT_EQ(g.ColumnWidth("1"), 96);
    EXPECT_EQ(g.ColumnWidth("4"), 39);
    ASSERT_EQ(g.Rows(), 2);
    // By position, cells 3 and 6 hold the away and home points, 7 the line, 8 the result against
    // the line and 9 the straight result. Both results are from the chosen team's side, whichever
    // side it played on.
    auto row = [&g](int r) {
        std::string s;
        for (int c = 1; c <= 9; ++c) s += g.CellText(r, c) + "|";
        return s;
    };
    EXPECT_EQ(row(1), "Wk 1 of 2001|Alpha|24|Beta||20|3|WIN|WIN|");
    EXPECT_EQ(row(2), "Wk 2 of 2001|Gamma|10|Alpha||17|-7|PUSH|WIN|");
    // The colour passed in marks the chosen team's name, so it moves from cell 2 when Alpha is
    // away to cell 4 when it is at home.
    EXPECT_EQ(g.CellForeColor(1, 2), 0x123456);
    EXPECT_EQ(g.CellForeColor(1, 4), -1);
    EXPECT_EQ(g.CellForeColor(2, 4), 0x123456);
    EXPECT_EQ(g.CellForeColor(1, 8), 0x8000);
    EXPECT_EQ(g.CellForeColor(2, 8), 0xFF0000);
    EXPECT_EQ(g.CellAlignment(1, 3), 1);
    EXPECT_EQ(g.CellAlignment(1, 2), 2);

    // Conference games only.
    EXPECT_EQ(BuildSchedule(t, 3, true).size(), 0u);
    EXPECT_EQ(BuildSchedule(t, 3, false).size(), 2u);
}

// The result against the line compares the away margin with the line: a margin of 4 beats 3.5,
// equals 4 and falls short of 7. For the home team the outcome is reversed. The line's text gets
// the total after a slash when there is one.
TEST_F(StandingsFixture, ScheduleResultsByLineAndLineCells) {
    struct Case {
        float line, total;
        int as, hs;
        bool teamAway;
        const char *lineText, *ats, *straight;
    };
    const Case cases[] = {
        {3.5f, 0, 24, 20, true, "3.5", "WIN", "WIN"},
        {4, 0, 24, 20, true, "4", "PUSH", "WIN"},
        {7, 0, 24, 20, true, "7", "LOSS", "WIN"},
        {0, 0, 0, 0, true, "0", "PUSH", "PUSH"},
        {-7, 51.5f, 10, 17, false, "-7/51.5", "PUSH", "WIN"},
        {-7, 0, 17, 10, false, "-7", "LOSS", "LOSS"},
        {7.5f, 45, 30, 20, true, "7.5/45", "WIN", "WIN"},
    };
    for (const Case& c : cases) {
        // Clears the season's games, so the single game written next is the one row for team 1.
        // Each pass needs this, or the week 2 game would add a row.
        std::fill(t.Games.begin(), t.Games.end(), int16_t{0});
        Game(0, 0, c.teamAway ? 1 : 2, c.teamAway ? 2 : 1, c.as, c.hs, c.line, c.total);
        const auto rows = BuildSchedule(t, 1, false);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].line.Text(), c.lineText);
        EXPECT_EQ(rows[0].ats, c.ats) << c.line;
        EXPECT_EQ(rows[0].straight, c.straight) << c.line;
    }
}

// Unlike the standings, the schedule lists games past the current week, and every game of a week.
// Rows run by week and then by slot, so slot 5 of block 1 follows slot 0.
TEST_F(StandingsFixture, ScheduleKeepsEveryGameAndLeavesUnplayedOnesEmpty) {
    Game(1, 5, 1, 4, -1, -1, 2);   // a second game in week 2, not played
    Game(3, 0, 1, 3, -1, -1, 0);   // later in the season, not played
    const auto rows = BuildSchedule(t, 1, false);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].slot, 0);
    EXPECT_EQ(rows[2].week, 1);
    EXPECT_EQ(rows[2].slot, 5);
    EXPECT_EQ(rows[3].week, 3);
    GridModel g;
    FillSchedule(g, t, 1, rows, {"a", "b"}, 600, 0);
    ASSERT_EQ(g.Rows(), 4);
    // Labels are picked by week block, not by row: the third row belongs to block 1 and takes the
    // second label. Block 3 has none and gets an empty cell.
    EXPECT_EQ(g.CellText(3, 1), "b");
    EXPECT_EQ(g.CellText(4, 1), "");  // no chooser entry
    for (int c : {3, 6, 8, 9}) {
        EXPECT_EQ(g.CellText(3, c), "") << c;
        EXPECT_EQ(g.CellForeColor(3, c), -1) << c;
    }
}

TEST_F(StandingsFixture, TwoSeasonsListTheEarlierSeasonFirstThroughTheCurrentSeasonsEnd) {
    // Older season in blocks 0-1, newer from block 2; the current week is block 2.
    t.SeasonStart = {2, 0, 0};
    t.FormulaSettings[13] = 3;
    Game(2, 0, 2, 1, 14, 21, -3);
    Game(5, 0, 1, 3, -1, -1, 0);
    const auto rows = BuildSchedule(t, 1, false);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].week, 2);
    EXPECT_EQ(rows[3].week, 5);
    // The standings start at the newer season's first week, the current one.
    EXPECT_EQ(Shown({}), (std::vector<std::string>{"Alpha 1-0-0 1-0-0 21 14", "Gamma 0-0-0 0-0-0 0 0",
                                                    "Beta 0-1-0 0-1-0 14 21"}));
    // The chart spans the current season only: one game, so none.
    EXPECT_FALSE(BuildPointsChart(t, 1));
}

// ---------------------------------------------------------------- chart

TEST_F(StandingsFixture, PointsChartOfTheSeasonToDate) {
    const auto chart = BuildPointsChart(t, 1);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->title, "Points Scored For / Against - Alpha");
    ASSERT_EQ(chart->data.size(), 3u);
    EXPECT_EQ(chart->data[0], (std::vector<ChartValue>{TeamShortName(2), TeamShortName(3)}));
    EXPECT_EQ(chart->data[1], (std::vector<ChartValue>{24.0, 17.0}));
    EXPECT_EQ(chart->data[2], (std::vector<ChartValue>{20.0, 10.0}));
    EXPECT_EQ(chart->forLabel, "Points For (20.5)");
    EXPECT_EQ(chart->againstLabel, "Points Against (15)");

    // A second game in a week is left out; averages round to one decimal.
    t.FormulaSettings[13] = 3;
    // Slot 7 comes after Alpha's game in slot 0 of the same week, so its 99 points must not show:
    // 24 + 17 + 33 = 74, not 173.
    Game(1, 7, 1, 4, 99, 0, 0);
    Game(2, 0, 1, 4, 33, 1, 0);
    const auto three = BuildPointsChart(t, 1);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->data[0].size(), 3u);
    EXPECT_EQ(three->forLabel, "Points For (24.7)");      // 74 / 3
    EXPECT_EQ(three->againstLabel, "Points Against (10.3)");  // 31 / 3

    // Nothing played yet: averages of 0; one game only: no chart.
    Game(0, 0, 1, 2, -1, -1, 3);
    Game(1, 0, 3, 1, -1, -1, -7);
    t.FormulaSettings[13] = 2;
    const auto unplayed = BuildPointsChart(t, 1);
    ASSERT_TRUE(unplayed);
    EXPECT_EQ(unplayed->data[1], (std::vector<ChartValue>{std::monostate{}, std::monostate{}}));
    EXPECT_EQ(unplayed->forLabel, "Points For (0)");
    // Team 5 has no games at all; below, a current week of 1 leaves Alpha with one. Both give no
    // chart.
    EXPECT_FALSE(BuildPointsChart(t, 4 + 1));
    t.FormulaSettings[13] = 1;
    EXPECT_FALSE(BuildPointsChart(t, 1));
}

// ---------------------------------------------------------------- output

TEST(StandingsOutput, TitlesAndHeadings) {
    EXPECT_EQ(HtmlPrintTitle(7), "Korvex Standings for Week 7");
    EXPECT_EQ(HtmlPrintTitle(24), "Korvex Standings for Week 24");
    const PrintHeadings s = StandingsPrintHeadings("Wk 7 of 2001", "10-01-2001");
    EXPECT_EQ(s.first, "\r\n\r\n");
    EXPECT_EQ(s.second, "Standings by Korvex for Wk 7 of 2001 - Printed 10-01-2001");
    const PrintHeadings d = SchedulePrintHeadings("Alpha", "10-01-2001");
    EXPECT_EQ(d.first, "Alpha's Schedule\r\n");
    EXPECT_EQ(d.second, "\r\nBy Korvex - 10-01-2001");
}

// The opening and closing RTF text is passed in and put around the message. The line break after
// the opening text stays even when that text is empty.
TEST(StandingsOutput, UpdatePagesByteForByte) {
    EXPECT_EQ(UpToDatePage("{\\rtf1 ", "}", "1.0.0"),
              "{\\rtf1 \r\nYour version - 1.0.0\\par\r\nIs the current version.\\par\r\n}\\par\r\n");
    EXPECT_EQ(UpToDatePage("", "", "2.0.3"),
              "\r\nYour version - 2.0.3\\par\r\nIs the current version.\\par\r\n\\par\r\n");
    EXPECT_EQ(UpdateAvailablePage("2.1.0", "http://d/k.exe", "{\\rtf1 ", "}", "1.0.0"),
              "{\\rtf1 \r\n"
              "New Version available - 2.1.0\\par\r\n"
              "Your version - 1.0.0\\par\r\n"
              "Click to download now http://d/k.exe\\par\\par\r\n"
              "\\fs18 NOTE: To avoid having to reboot your computer after installation,\\par\r\n"
              "you should exit Korvex before running the downloaded file.\\par\r\n"
              "}\r\n");
    EXPECT_EQ(UpdateAvailablePage("2", "u", "", "", "1.0.0").substr(0, 2), "\r\n");
}

// An empty string means success and any other text is the error. The process id keeps parallel
// runs apart, and the folder is cleared first in case an earlier run with the same id left it
// behind.
TEST(StandingsOutput, FilesAreReplacedWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kvx_standings_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "update.rtf").string();
    EXPECT_EQ(ReplaceFileContents(path, "first"), "");
    EXPECT_EQ(ReplaceFileContents(path, "second"), "");
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "second");
    // One entry means that the temporary file used for the replacement is gone after a success
    // too.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_NE(ReplaceFileContents((dir / "missing" / "update.rtf").string(), "x"), "");
    // A folder in the file's place: the rename fails and nothing is left behind.
    fs::create_directories(dir / "taken.rtf" / "inner");
    EXPECT_NE(ReplaceFileContents((dir / "taken.rtf").string(), "x"), "");
    EXPECT_FALSE(fs::exists(dir / "~taken.rtf.tmp"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kvx
