/*
 * Checks the Statistics window's rules against generated seasons, hand-built games and plain
 * arrays, with no window open. The ranking tests compute the expected order themselves: Ask gets a
 * team's figures from a separate engine, and ExpectRanking compares them with the work table that
 * Rank fills the way the window does. The sheet, matchup and box score fixtures place a few known
 * games, then read the rows back from a GridModel. An engine's Stats handler has to be set before
 * a request, because the event arrives while the request is still running. The ranking tests that
 * use generated data share one set of tables, so each sets the formula slots it depends on.
 */
#include "windows/statistics/core/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

#include "engine/dezarirar.h"
#include "engine/fixture_test.h"
#include "platform/values.h"
#include "season/teams.h"
#include "toolkit/core/raised_error.h"
#include "tools/season_gen.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using P = std::pair<int, int>;

// Two generated seasons, loaded once; the current week is the ninth of the
// newer season.
struct Generated {
    // Not const, because the current week and the formula settings are slots in these same tables,
    // and tests write to them.
    SharedTables t;
    int week = 0;
    Generated() {
        // The process id in the folder name keeps two test runs on one machine from writing into
        // each other's season files.
        const fs::path folder = fs::temp_directory_path() / ("kvx_stats_core_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        tools::WriteSampleSeasons(folder, 1999, 2);
        tools::LoadSeasonsQuietly(t, folder, 2000, 2);
        // The folder can go once the seasons are loaded, as the tests work from the tables in
        // memory.
        fs::remove_all(folder);
        // SeasonStart counts week blocks from 0 while the current week counts from 1. If the
        // season began at block 20, this would give week 29, which reads block 28, the ninth of
        // that season.
        week = t.SeasonStart[0] + 9;
    }
};
// Built on first use and then shared for the whole run, as generating seasons is the costly part.
// Changes to FormulaSettings outlive the test that made them, so a test has to set slot 13, and
// slots 9 and 10 where they matter, before it asks for anything.
Generated& Seasons() {
    static Generated g;
    return g;
}

// A copy of one Stats event. The member order must stay as it is, since Ask fills it by position:
// home totals, away totals, home averages, away averages.
struct Arrays {
    TotalsArray homeStat{}, awayStat{};
    AveragesArray homeAve{}, awayAve{};
};

// What one request pair of the engine answers, asked on an engine of its own.
std::optional<Arrays> Ask(SharedTables& t, int home, int away, int week) {
    DEZarirar engine(t);
    // Stays empty when the engine raises no event, so callers can tell no answer from an answer of
    // zeros.
    std::optional<Arrays> got;
    engine.Stats = [&](const TotalsArray& hs, const TotalsArray& as, const AveragesArray& ha, const AveragesArray& aa) {
        got = Arrays{hs, as, ha, aa};
    };
    const int rolling = RollingGames(t);
    // The home request comes first because the opponent request raises the event and reports the
    // last lastgame_team as the home side. A negative home skips it; then only the away arrays
    // mean anything.
    if (home >= 0) engine.lastgame_team(home, week, rolling);
    engine.lastgame_opponent(away, week, rolling);
    return got;
}

// Maps a statistic code to its array element: codes 1 to 18 are totals 0 to 17, and codes from 100
// are averages from 0. Code 11 reads s[10] and code 133 reads a[33]. A code from 19 to 99 has no
// element and must not be passed. Totals element 18, the games counted, is therefore out of reach
// and is read directly.
float StatOf(int code, const TotalsArray& s, const AveragesArray& a) {
    return code <= 18 ? s[static_cast<size_t>(code - 1)] : a[static_cast<size_t>(code - 100)];
}

// Folds case for the tie-break by name. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The window's ranking path: rows, requests, events, sort.
void Rank(SharedTables& t, int code, GridModel& work) {
    // The handler is attached before RequestRanking, which adds each row and then raises the event
    // that fills it. It reads slot 10 at each event, so the setting must not change during the
    // run.
    DEZarirar engine(t);
    engine.Stats = [&](const TotalsArray& hs, const TotalsArray& as, const AveragesArray& ha, const AveragesArray& aa) {
        ASSERT_EQ(RouteStats(code, false, false, false).route, StatsRoute::Ranking);
        ApplyRankingStats(work, code, t.FormulaSettings[10] != 0, hs, as, ha, aa);
    };
    // Clears whatever an earlier ranking left, so one GridModel can be passed in again.
    SetupWorkTable(work, "heading");
    RequestRanking(engine, t, work);
    // Column 3 holds the statistic, so the direction comes from the code.
    SortWorkGrid(work, 3, code);
}

// One row the ranking should contain, worked out without the work table.
struct Expected {
    std::string name;
    float games, value;
};

// The statistics whose smallest value ranks first; every other ranks the
// largest first. Written out here so a slip in the window's own list shows.
const std::set<int> kAscendingCodes = {6, 8, 10, 11, 13, 14, 15, 18, 101, 103, 105, 106, 111, 113, 127, 129};

// Sorts the expected rows by value in the code's direction, then by name without regard to case,
// and compares them with the work table row by row. The float comparisons are exact because both
// sides should hold the engine's own figure, unchanged.
void ExpectRanking(const GridModel& work, std::vector<Expected> expected, int code) {
    const bool up = kAscendingCodes.count(code) != 0;
    std::stable_sort(expected.begin(), expected.end(), [up](const Expected& a, const Expected& b) {
        if (a.value != b.value) return up ? a.value < b.value : a.value > b.value;
        return Lower(a.name) < Lower(b.name);
    });
    // An assertion rather than an expectation, since the loop below indexes expected by row and
    // would run past its end if the table had more rows.
    ASSERT_EQ(work.Rows(), static_cast<int>(expected.size())) << "code " << code;
    for (int r = 1; r <= work.Rows(); ++r) {
        const Expected& e = expected[static_cast<size_t>(r - 1)];
        EXPECT_EQ(work.CellText(r, 1), e.name) << "code " << code << " row " << r;
        EXPECT_EQ(work.CellValue(r, 2).Number(), e.games) << "code " << code << " row " << r;
        EXPECT_EQ(work.CellValue(r, 3).Number(), e.value) << "code " << code << " row " << r;
    }
}

// All sixteen ascending codes come first, followed by nine descending ones. Both groups mix totals
// (up to 18) with averages (from 100), so each array is read in each direction.
const int kCodes[] = {6,   8,   10,  11,  13,  14,  15,  18,  101, 103, 105, 106, 111,
                      113, 127, 129, 7,   12,  107, 109, 133, 1,   100, 114, 132};

TEST(StatisticsRanking, LeagueRankingIsTheEnginesFiguresForEveryTeamThatPlayedInTheStatisticsDirection) {
    SharedTables& t = Seasons().t;
    // Week set, rolling games 0 and separate home and away off: this selects the league ranking
    // with one row per team.
    t.FormulaSettings[13] = static_cast<float>(Seasons().week);
    t.FormulaSettings[9] = 0;
    t.FormulaSettings[10] = 0;
    // The figures do not depend on which statistic is ranked, so each team is asked once and the
    // answer serves all the codes below.
    std::vector<Arrays> byTeam(kTeamCount);
    std::vector<bool> answered(kTeamCount, false);
    for (int team : RankingTeams(t)) {
        // With no home team given, the team is asked as the opponent and its figures come back in
        // the away arrays, as they do in a league ranking.
        if (auto a = Ask(t, -1, team, Seasons().week)) {
            byTeam[static_cast<size_t>(team)] = *a;
            // Totals element 18 counts the games behind the figures. At 0 the team should lose its
            // row, so it is not expected.
            answered[static_cast<size_t>(team)] = a->awayStat[18] != 0;
        }
    }
    for (int code : kCodes) {
        std::vector<Expected> expected;
        for (int team = 0; team < kTeamCount; ++team) {
            // The conference is tested again here, not left to RankingTeams: if that list let a
            // "1AA" team in, the work table would have a row too many and the count check would
            // fail.
            if (!answered[static_cast<size_t>(team)] || t.TeamConference[static_cast<size_t>(team)] == "1AA") continue;
            const Arrays& a = byTeam[static_cast<size_t>(team)];
            expected.push_back({TeamName(team), a.awayStat[18], StatOf(code, a.awayStat, a.awayAve)});
        }
        // Guards against an empty pass. If the sample seasons gave hardly any teams, two nearly
        // empty lists would agree and prove nothing.
        ASSERT_GT(expected.size(), 20u);
        GridModel work;
        Rank(t, code, work);
        ExpectRanking(work, expected, code);
    }
}

TEST(StatisticsRanking, SeparateHomeAndAwayListsBothTeamsOfEveryScoredOrUnplayedGame) {
    SharedTables& t = Seasons().t;
    // The last week of the newer season holds games without a score.
    int last = Seasons().week;
    while (WeekLoaded(t, last + 1) && !WeekGames(t, last + 1).empty()) ++last;
    // The first week has games played before it in its season; the second is the last one that
    // lists games.
    for (int week : {Seasons().week, last}) {
        t.FormulaSettings[13] = static_cast<float>(week);
        // A rolling span of 4 makes the request pairs use the rolling setting, where the league
        // test asked with 0.
        t.FormulaSettings[9] = 4;
        t.FormulaSettings[10] = 1;
        // Codes 11 and 101 rank the smallest first, 107 and 7 the largest; 11 and 7 are totals,
        // 101 and 107 averages. That covers each combination of array and direction.
        for (int code : {11, 107, 101, 7}) {
            std::vector<Expected> expected;
            for (const GamePair& g : RankingGames(t, week)) {
                auto a = Ask(t, g.home, g.away, week);
                ASSERT_TRUE(a);
                // Both teams are expected even with 0 games counted, because rows are dropped only
                // in the league ranking.
                expected.push_back({TeamName(g.home), a->homeStat[18], StatOf(code, a->homeStat, a->homeAve)});
                expected.push_back({TeamName(g.away), a->awayStat[18], StatOf(code, a->awayStat, a->awayAve)});
            }
            ASSERT_FALSE(expected.empty());
            GridModel work;
            Rank(t, code, work);
            ExpectRanking(work, expected, code);
        }
        // Makes sure the last week really contains a game with -1 points. Without one, the claim
        // that unplayed games are ranked would go untested.
        if (week == last) {
            bool unplayed = false;
            for (const GamePair& g : RankingGames(t, week))
                unplayed |= t.Game(week - 1, g.slot, kAwayPoints) == -1;
            EXPECT_TRUE(unplayed);
        }
    }
    // The tables are shared, so the rolling and separate settings go back to 0 for the tests that
    // follow.
    t.FormulaSettings[9] = 0;
    t.FormulaSettings[10] = 0;
}

// A week that is not loaded must yield no rows and no games rather than an index outside the
// tables, whether there is no season at all or the week number is out of range.
TEST(StatisticsRanking, NoSeasonOrAWeekOutsideTheTablesAsksNothing) {
    SharedTables empty;
    empty.FormulaSettings[13] = 3;
    GridModel work;
    Rank(empty, 1, work);
    EXPECT_EQ(work.Rows(), 0);
    SharedTables& t = Seasons().t;
    // Week 0 would mean block -1, and the negative and huge numbers are further out. WeekCount + 2
    // lies just past the end, where a bounds check that is off by a little would show.
    for (float w : {0.0f, -4.0f, 1e9f, static_cast<float>(t.WeekCount + 2)}) {
        t.FormulaSettings[13] = w;
        Rank(t, 1, work);
        EXPECT_EQ(work.Rows(), 0) << w;
        EXPECT_TRUE(WeekGames(t, CurrentWeek(t)).empty()) << w;
    }
}

TEST(StatisticsRanking, EqualValuesGoByNameInBothDirectionsAndGamesSortMostFirst) {
    // Runs through codes no command uses as well, so an unknown code must rank the largest first.
    for (int code = 0; code <= 140; ++code) EXPECT_EQ(RankingAscending(code), kAscendingCodes.count(code) != 0) << code;
    // One ascending code and one descending code, with the same rows.
    for (int code : {6, 7}) {
        GridModel work;
        SetupWorkTable(work, "h");
        // The rows hold a tie in value (Zeta and alpha, 10), a tie in games (alpha and Beta, 5)
        // and a name in lower case. NAN is only a marker here for a cell to be left empty.
        const std::vector<std::tuple<const char*, float, float>> rows = {
            {"Zeta", 3, 10}, {"alpha", 5, 10}, {"Mid", 4, 12}, {"Beta", 5, 8}, {"Empty", 0, NAN}};
        for (auto [name, games, value] : rows) {
            const int r = AddWorkRow(work, name);
            work.CellDetails(r, 2, games);
            // The cell is left unset rather than given NAN, as ApplyRankingStats does for a figure
            // that is not a number.
            if (!std::isnan(value)) work.CellDetails(r, 3, value);
        }
        auto names = [&] {
            std::vector<std::string> out;
            for (int r = 1; r <= work.Rows(); ++r) out.push_back(work.CellText(r, 1));
            return out;
        };
        SortWorkGrid(work, 3, code);
        // Ascending gives 8, 10, 10, 12 and descending 12, 10, 10, 8. In both, alpha precedes
        // Zeta, so the direction does not turn the name order round, and the row without a value
        // stays last.
        if (code == 6) EXPECT_EQ(names(), (std::vector<std::string>{"Beta", "alpha", "Zeta", "Mid", "Empty"}));
        else EXPECT_EQ(names(), (std::vector<std::string>{"Mid", "alpha", "Zeta", "Beta", "Empty"}));
        SortWorkGrid(work, 2, code);
        // Games run 5, 5, 4, 3, 0 whatever the code's direction; alpha and Beta share 5 and go by
        // name.
        EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Beta", "Mid", "Zeta", "Empty"}));
        SortWorkGrid(work, 1, code);
        // A comparison by character code would put "Beta" before "alpha", as capitals sort first.
        EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Beta", "Empty", "Mid", "Zeta"}));
        // The work table has no fourth column: the sort is skipped, not raised.
        EXPECT_NO_THROW(SortWorkGrid(work, 4, code));
        EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Beta", "Empty", "Mid", "Zeta"}));
    }
}

TEST(StatisticsRanking, EventsFillTheLastRowsAndDropTeamsWithoutGamesOnlyInTheLeague) {
    TotalsArray hs{}, as{};
    AveragesArray ha{}, aa{};
    // The home side has 2 games, 30 for code 10 (totals element 9) and 15 for code 101 (averages
    // element 1), while the away side has no game. A value taken from the wrong side or array
    // would therefore stand out.
    hs[18] = 2;
    hs[9] = 30;
    ha[1] = 15;
    as[18] = 0;
    GridModel work;
    SetupWorkTable(work, "h");
    AddWorkRow(work, "Home");
    AddWorkRow(work, "Away");
    // With separate home and away, one event fills two rows: the away arrays go to the last row
    // and the home arrays to the one before it. Rows must therefore be added home first.
    ApplyRankingStats(work, 101, true, hs, as, ha, aa);
    EXPECT_EQ(work.Rows(), 2);
    EXPECT_EQ(work.CellValue(1, 3).Number(), 15);
    // The away team keeps its row with 0 games.
    EXPECT_EQ(work.CellValue(2, 2).Number(), 0);
    // In the league case only the last row is touched, and with no game counted it is removed. The
    // home row above it must survive.
    ApplyRankingStats(work, 10, false, hs, as, ha, aa);  // the away arrays: no game counted
    EXPECT_EQ(work.Rows(), 1);
    as[18] = 1;
    // Element 14 is the one code 114 reads.
    aa[14] = NAN;  // 0/0 in the engine
    AddWorkRow(work, "Ratio");
    ApplyRankingStats(work, kPassPercentCode, false, hs, as, ha, aa);
    ASSERT_EQ(work.Rows(), 2);
    EXPECT_EQ(work.CellValue(2, 2).Number(), 1);
    // A figure that is not a number leaves the cell empty, though the games count is still
    // written. The team stays in the list without upsetting the sort or the mean.
    EXPECT_TRUE(work.CellValue(2, 3).IsEmpty());
}

// ---- Layout ---------------------------------------------------------------

struct LayoutCase {
    // Teams in the work table. In the cases below the left block takes n / 2 + 1 of them, rounding
    // the half down, and the right block the rest: 10 splits into 6 and 4, 3 into 2 and 1.
    int n;
    int rows;          // grid rows
    int leftCount;     // teams in the left block
    // The mean goes on the last row, in the right block's columns. That place is free because the
    // right block is shorter than the left: with 10 teams it ends at row 4 and the mean stands at
    // row 6.
    int meanRow;       // 0: none
};

TEST(StatisticsLayout, BlocksAndMeanRow) {
    SharedTables t;
    // The layout finds a team's colour through its name, so the conference is set on the team that
    // name resolves to.
    t.TeamConference[static_cast<size_t>(TeamIndex(TeamName(12)))] = "SEC";
    for (const LayoutCase& c : {LayoutCase{10, 6, 6, 6}, LayoutCase{2, 2, 2, 2}, LayoutCase{1, 1, 1, 1},
                                LayoutCase{0, 0, 0, 0}, LayoutCase{3, 2, 2, 2}}) {
        // The setting changes only the label of the mean row; the blocks must come out the same.
        for (bool separate : {false, true}) {
            GridModel work;
            SetupWorkTable(work, "h");
            double sum = 0;
            for (int i = 1; i <= c.n; ++i) {
                // Only the first row bears a real team's name. The others are made up, to show
                // that an unknown name gets colour 0.
                const int r = AddWorkRow(work, i == 1 ? TeamName(12) : "Team " + std::to_string(i));
                work.CellDetails(r, 2, 3.0f);
                work.CellDetails(r, 3, static_cast<float>(i * 1.5));
                sum += i * 1.5;
            }
            const GridView v = LayoutRanking(work, t, 100, separate);
            EXPECT_EQ(v.rows, c.rows) << c.n;
            std::map<std::pair<int, int>, ViewCell> at;
            // Indexed by position, so the checks do not depend on the order in which the view
            // lists its cells.
            for (const ViewCell& cell : v.cells) at[P(cell.row, cell.column)] = cell;
            for (int i = 1; i <= c.n; ++i) {
                const bool left = i <= c.leftCount;
                // The left block starts at column 1 and the right at column 5, each with name,
                // games and statistic side by side. With 10 teams, the seventh goes to row 1,
                // column 5, and its statistic to column 7.
                const std::pair<int, int> where = left ? std::pair{i, 1} : std::pair{i - c.leftCount, 5};
                ASSERT_TRUE(at.count(where)) << c.n << " team " << i;
                EXPECT_EQ(at[where].value.Text(), work.CellText(i, 1));
                EXPECT_EQ(at[P(where.first, where.second + 2)].value.Number(), static_cast<float>(i * 1.5));
            }
            if (c.n > 0) { EXPECT_EQ(at[P(1, 1)].foreColor, ConferenceColour("SEC")); }
            if (c.n > 1) { EXPECT_EQ(at[P(2, 1)].foreColor, 0); }  // no such team
            if (c.meanRow) {
                const ViewCell& label = at[P(c.meanRow, 5)];
                EXPECT_EQ(label.value.Text(), separate ? "Average" : "League Ave.");
                EXPECT_EQ(label.foreColor, kMeanColour);
                // Compared with a tolerance, since a mean added up in another order or precision
                // may differ in its last digits. For 10 teams it is 8.25.
                EXPECT_FLOAT_EQ(static_cast<float>(at[P(c.meanRow, 7)].value.Number()), static_cast<float>(sum / c.n));
            } else {
                EXPECT_TRUE(v.cells.empty());
            }
        }
    }
}

TEST(StatisticsLayout, EmptyRowsStayOutOfTheMeanAndTimesShowAsMinutes) {
    SharedTables t;
    GridModel work;
    SetupWorkTable(work, "h");
    // The two times round to 30:00 from either side and their mean is exactly 1800. If the team
    // without a value counted as 0, the mean would be 1200 and read "20:00".
    for (float v : {1799.6f, 1800.4f}) work.CellDetails(AddWorkRow(work, "T"), 3, v);
    AddWorkRow(work, "No stats");
    const GridView view = LayoutRanking(work, t, 133, false);
    std::map<std::pair<int, int>, GridValue> at;
    for (const ViewCell& c : view.cells) at[P(c.row, c.column)] = c.value;
    EXPECT_EQ(at[P(1, 3)].Text(), "30:00");
    EXPECT_EQ(at[P(2, 3)].Text(), "30:00");
    EXPECT_FALSE(at.count(P(1, 7)));  // the third team's right block has no statistic
    EXPECT_EQ(at[P(2, 7)].Text(), "30:00");

    GridModel none;
    SetupWorkTable(none, "h");
    AddWorkRow(none, "No stats");
    // With no value to average there is no mean row at all, which also avoids dividing by zero.
    EXPECT_EQ(LayoutRanking(none, t, 1, false).cells.size(), 2u);  // name and games, no mean
}

TEST(StatisticsLayout, TimeOfPossessionRoundsTheSecondsFirst) {
    // 59.6 seconds must not show as "0:60", so the seconds are rounded before they are split. The
    // halves show the rule: 60.5 goes down to 60 and 61.5 up to 62, each to the even number.
    const std::pair<double, const char*> cases[] = {{0, "0:00"},      {59.5, "1:00"},   {119.6, "2:00"},
                                                    {1799.6, "30:00"}, {1799.4, "29:59"}, {60.5, "1:00"},
                                                    {61.5, "1:02"},    {605, "10:05"}};
    for (auto [seconds, text] : cases) EXPECT_EQ(TimeOfPossessionText(seconds), text) << seconds;
}

TEST(StatisticsLayout, SizeRules) {
    EXPECT_EQ(RowHeightFor(15360), 34);
    EXPECT_EQ(RowHeightFor(-1), 0);
    // 6 rows of 20 pixels at 15 twips are 1800, plus 400 makes 2200, well under the limit.
    EXPECT_EQ(RowsHeight(6, 20, 10000), 6 * 20 * 15 + 400);
    EXPECT_EQ(RowsHeight(6, 20, 500), 500);
    EXPECT_EQ(RowsHeight(6, 20, -800), 0);  // a window smaller than the margins
    // Two rows need 1000 twips, less than the 9000 the grid has now, so it shrinks to its rows.
    EXPECT_EQ(RefreshGridHeight(2, 20, 9000, 12000), 2 * 20 * 15 + 400);
    // Forty rows would need 12400. The grid does not grow beyond its current 9000, and the window
    // then cuts it to 9500 - 1000.
    EXPECT_EQ(RefreshGridHeight(40, 20, 9000, 9500), 8500);
    // 300 - 1000 is negative, so the height stops at 0.
    EXPECT_EQ(RefreshGridHeight(40, 20, 9000, 300), 0);
    GridModel g;
    SetupStatsColumns(g, 1000);
    ASSERT_EQ(g.Columns(), kMatchupColumns);
    EXPECT_EQ(g.ColumnHeader(13), "P%");
    EXPECT_EQ(g.ColumnWidth(1), 130);
    EXPECT_EQ(g.ColumnFormat(15), "0.0");
    EXPECT_EQ(g.ColumnFormat(16), "");
    SetupRankingColumns(g, 1000, 132);
    // Code 132 is shown as minutes and seconds, which is text, so its column must not have a
    // number format.
    EXPECT_EQ(g.ColumnFormat(3), "");
    SetupRankingColumns(g, 1000, 12);
    // Column 7 is the right block's statistic and needs the same format as column 3.
    EXPECT_EQ(g.ColumnFormat(7), "0.0");
    EXPECT_EQ(g.ColumnWidth(4), 110);
}

// ---- Heading, week menu, commands ---------------------------------------------

TEST(StatisticsHeadings, MatchupAndSheetHeadings) {
    struct Case {
        bool std;
        float rolling, separate, discard;
        const char* text;
    };
    // The texts are compared character by character, including the double spaces around the number
    // of games and the line break. The discard note changes the spacing after the number too, so
    // the two rolling cases differ in more than the note.
    const Case cases[] = {
        {true, 0, 0, 0, "Stats for Wk 3 of 2000 using The season to date\r\n and no separate home and away games"},
        {true, 0, 1, 1,
         "Stats for Wk 3 of 2000 using The season to date (Discard High / Low)\r\n and separate home and away games"},
        {false, 4, 0, 0, "Stats for Wk 3 of 2000 using A rolling average of  4 games\r\n and no separate home and away games"},
        {false, 4, 1, 1,
         "Stats for Wk 3 of 2000 using A rolling average of  4  games (Discard High / Low)\r\n and separate home and "
         "away games"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatisticsHeading("  Wk 3 of 2000 ", c.std, c.rolling, c.separate, c.discard), c.text);
    // A rolling value of 0 stands for the whole season.
    EXPECT_EQ(SheetHeading("Army", 0), "Stats for Army for the season.");
    EXPECT_EQ(SheetHeading("Army", 4), "Stats for Army over the last 4 games");
}

// The window of 21 starts at week - 10 and slides to stay inside the list: week 20 gives 10 to 30,
// week 3 is held at 0, and week 35 of 38 is pushed back to 17. A list shorter than 21 is shown
// whole, whatever the week.
TEST(StatisticsHeadings, WeekMenuPositionsStayInsideTheList) {
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i) v.push_back(i);
        return v;
    };
    EXPECT_EQ(WeekMenuPositions(38, 3), range(0, 20));
    EXPECT_EQ(WeekMenuPositions(38, 20), range(10, 30));
    EXPECT_EQ(WeekMenuPositions(38, 35), range(17, 37));
    EXPECT_EQ(WeekMenuPositions(19, 15), range(0, 18));
    EXPECT_EQ(WeekMenuPositions(19, 2), range(0, 18));
    EXPECT_TRUE(WeekMenuPositions(0, 1).empty());
}

TEST(StatisticsCommands, TableMenusAndHeaderClicks) {
    const auto& all = StatCommands();
    ASSERT_EQ(all.size(), 38u);
    std::map<StatMenu, std::vector<std::string>> menus;
    // Appending in table order keeps each submenu's own order, which the comparisons below check.
    for (const StatCommand& c : all) menus[c.menu].push_back(c.control);
    EXPECT_EQ(menus[StatMenu::TotalsOffensive],
              (std::vector<std::string>{"PTS", "RY", "PY", "RA", "Pa", "pC", "I", "F", "s"}));
    EXPECT_EQ(menus[StatMenu::AveragesDefensive], (std::vector<std::string>{"AVPA", "DFD", "mnuADTOP", "ARYA", "APYA",
                                                                            "AYPR", "AYPP", "DYPC", "AYPPA", "PP100A"}));
    // All three view flags are on, yet a statistic code must still lead to the ranking: the code
    // is decided before the flags.
    for (const StatCommand& c : all) {
        const StatsTarget target = RouteStats(c.code, true, true, true);
        EXPECT_EQ(target.route, StatsRoute::Ranking) << c.control;
    }
    EXPECT_EQ(FindStatCommand("DF")->code, 17);
    EXPECT_STREQ(FindStatCommand("DYPC")->heading, "AVE. YARDS/PASS COMPLETED AGAINST");
    // A name outside the table gives null, not the nearest match such as mnuADTOP.
    EXPECT_EQ(FindStatCommand("mnuDTOP"), nullptr);

    const std::map<int, int> headerCodes = {{2, 100}, {3, 126}, {4, 102}, {5, 104}, {6, 108}, {7, 110}, {8, 5},
                                            {9, 4},   {10, 6},  {11, 7},  {12, 8},  {14, 112}, {15, 128}};
    // Columns 0 and 17 lie outside the table, while 1 and 16 are real headers that run nothing.
    // Column 13 is the only one answered by the flag instead of a command.
    for (int column = 0; column <= 17; ++column) {
        const MatchupHeaderAction a = MatchupHeaderFor(column);
        EXPECT_EQ(a.passPercent, column == 13);
        if (headerCodes.count(column)) {
            ASSERT_NE(a.command, nullptr) << column;
            EXPECT_EQ(a.command->code, headerCodes.at(column));
        } else {
            EXPECT_EQ(a.command, nullptr) << column;
        }
    }
}

TEST(StatisticsCommands, StatsRouting) {
    struct Case {
        int code;
        bool avg, letters, numbers;
        StatsRoute route;
        bool home;
    };
    // When letters and numbers are both on, numbers win. On the sheet codes those two flags have
    // no effect; the average flag picks the sheet and the code picks the side.
    const Case cases[] = {
        {0, false, false, false, StatsRoute::MatchupValues, false},
        {0, false, true, true, StatsRoute::MatchupNumbers, false},
        {0, false, false, true, StatsRoute::MatchupNumbers, false},
        {0, false, true, false, StatsRoute::MatchupGrades, false},
        {114, false, false, false, StatsRoute::Ranking, false},
        {1001, true, false, false, StatsRoute::AverageSheet, false},
        {1002, true, false, false, StatsRoute::AverageSheet, true},
        {1001, false, false, false, StatsRoute::TotalSheet, false},
        {1002, false, true, true, StatsRoute::TotalSheet, true},
    };
    for (const Case& c : cases) {
        const StatsTarget t = RouteStats(c.code, c.avg, c.letters, c.numbers);
        EXPECT_EQ(t.route, c.route) << c.code;
        EXPECT_EQ(t.homeArrays, c.home) << c.code;
    }
}

// ---- Sheets -----------------------------------------------------------------

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeSeasons(t, {12});
        test::Box box;
        box.top = 1800;
        // Week 1: 0 at home; week 2: 0 away; week 3 (current): 3 at 0, 8 at 5.
        test::AddGame(t, 0, 0, 4, 0, 10, 24, box, box);
        // Weeks and slots count from 0 here, and teams and points are given away side first. This
        // is the second week, with team 0 winning 31 to 7 at team 6.
        test::AddGame(t, 1, 0, 0, 6, 31, 7, box, box);
        test::AddGame(t, 2, 0, 3, 0, -1, -1);
        test::AddGame(t, 2, 1, 8, 5, -1, -1);
        // Week 3 is block 2, so the figures come from the two weeks before it.
        t.FormulaSettings[13] = 3;
    }
    // The sheet's rows through the window's path.
    std::optional<std::vector<SheetRow>> Sheet(int team, bool averages) {
        DEZarirar engine(t);
        // Captured by reference: RequestTeamSheet changes it around its requests, and the handler
        // reads it at the moment of the event to choose the side. A copy would stay 0 and not
        // route to a sheet.
        int statCode = 0;
        std::optional<std::vector<SheetRow>> rows;
        engine.Stats = [&](const TotalsArray& hs, const TotalsArray& as, const AveragesArray& ha,
                           const AveragesArray& aa) {
            const StatsTarget target = RouteStats(statCode, averages, false, false);
            rows = averages ? AverageSheetRows(target.homeArrays ? ha : aa)
                            : TotalSheetRows(target.homeArrays ? hs : as);
        };
        RequestTeamSheet(engine, t, team, statCode);
        // A code left over would send the next event of the matchup table to a sheet.
        EXPECT_EQ(statCode, 0);
        return rows;
    }
    SharedTables t;
};

TEST_F(SheetTest, HomeAwayAndIdleTeamsGetTheirOwnFigures) {
    EXPECT_TRUE(PlaysAtHome(t, 3, 0));
    EXPECT_FALSE(PlaysAtHome(t, 3, 3));
    // Team 6 has no game in week 3, and an idle team counts as not at home.
    EXPECT_FALSE(PlaysAtHome(t, 3, 6));
    // Team 0 plays at home: the lastgame_team figures, its two games.
    auto home = Sheet(0, false);
    ASSERT_TRUE(home);
    EXPECT_STREQ((*home)[0].label, "Points");
    // 24 at home in week 1 and 31 away in week 2, so 55 in two games, which the average sheet
    // below shows as 27.5.
    EXPECT_EQ((*home)[0].offense, 24 + 31);
    EXPECT_EQ((*home)[0].defense, 10 + 7);
    auto avg = Sheet(0, true);
    ASSERT_TRUE(avg);
    EXPECT_EQ((*avg)[0].offense, 27.5f);
    EXPECT_EQ((*avg)[1].offense, 100.0f);  // rushing yards per game
    // An idle team and a team without games before the week.
    auto idle = Sheet(6, false);
    ASSERT_TRUE(idle);
    // Team 6 is idle this week but scored 7 in week 2; the sheet needs no game in the current
    // week.
    EXPECT_EQ((*idle)[0].offense, 7);
    auto none = Sheet(8, true);
    ASSERT_TRUE(none);
    // With no earlier games the averages must be plain zeros, not the result of dividing by zero.
    for (const SheetRow& r : *none) {
        EXPECT_EQ(r.offense, 0) << r.label;
        EXPECT_EQ(r.defense, 0) << r.label;
    }
}

TEST_F(SheetTest, AveragesShowOneDecimalTotalsPlainNumbers) {
    GridModel g;
    // Only the first average is given and the rest are zero. 24.25 is exact in binary, so the
    // expected "24.3" shows that a half rounds up here and not to the even digit.
    FillSheet(g, true, AverageSheetRows(AveragesArray{24.25f}), 800);
    ASSERT_EQ(g.Rows(), 8);
    EXPECT_EQ(g.ColumnHeader(1), "Average Stats");
    EXPECT_EQ(g.ColumnWidth(1), 400);
    EXPECT_EQ(g.CellFormattedText(1, 2), "24.3");
    EXPECT_EQ(g.CellFormattedText(8, 3), "0.0");
    TotalsArray s{};
    s[0] = 243;
    // Element 16 is the defensive fumble count, the last row's third column.
    s[16] = 5;
    FillSheet(g, false, TotalSheetRows(s), 800);
    EXPECT_EQ(g.ColumnHeader(1), "Total Stats");
    EXPECT_EQ(g.CellFormattedText(1, 2), "243");
    EXPECT_EQ(g.CellText(8, 1), "Fumbles");
    EXPECT_EQ(g.CellFormattedText(8, 3), "5");
}

TEST_F(SheetTest, EachRowReadsItsOwnIndexesOfTheArrays) {
    struct Row {
        const char* label;
        int offense, defense;
    };
    // Own and allowed figures are neighbours in the averages, but nine apart in the totals, and
    // the rows do not follow the array order. The pairs are written out for that reason.
    const Row averages[] = {{"Points", 0, 1},         {"Rushing Yards", 2, 3},  {"Passing Yards", 4, 5},
                            {"Yards / Rush", 8, 9},    {"Yards / Pass", 12, 13}, {"Yards / Point", 6, 7},
                            {"Points / 100", 28, 29}, {"Ints.", 22, 23}};
    const Row totals[] = {{"Points", 0, 9},        {"Rushing Yards", 1, 10}, {"Rushing Attempts", 4, 13},
                          {"Passing Yards", 2, 11}, {"Pass Attempts", 3, 12}, {"Pass Complet.", 5, 14},
                          {"Ints.", 6, 15},         {"Fumbles", 7, 16}};
    // Every element differs, so a row reading a neighbour's index shows.
    AveragesArray a{};
    TotalsArray s{};
    for (size_t i = 0; i < a.size(); ++i) a[i] = 100.0f + static_cast<float>(i);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 200.0f + static_cast<float>(i);
    const std::vector<SheetRow> av = AverageSheetRows(a), tv = TotalSheetRows(s);
    ASSERT_EQ(av.size(), 8u);
    ASSERT_EQ(tv.size(), 8u);
    for (size_t r = 0; r < 8; ++r) {
        EXPECT_STREQ(av[r].label, averages[r].label);
        EXPECT_EQ(av[r].offense, 100.0f + static_cast<float>(averages[r].offense)) << averages[r].label;
        EXPECT_EQ(av[r].defense, 100.0f + static_cast<float>(averages[r].defense)) << averages[r].label;
        EXPECT_STREQ(tv[r].label, totals[r].label);
        EXPECT_EQ(tv[r].offense, 200.0f + static_cast<float>(totals[r].offense)) << totals[r].label;
        EXPECT_EQ(tv[r].defense, 200.0f + static_cast<float>(totals[r].defense)) << totals[r].label;
    }
}

TEST_F(SheetTest, WeekGamesEndAtTheFirstEmptySlotAndTeamZeroIsATeam) {
    const std::vector<GamePair> games = WeekGames(t, 3);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].home, 0);
    EXPECT_EQ(games[0].away, 3);
    // A game after an empty slot is not part of the week.
    test::AddGame(t, 2, 3, 9, 10, 3, 7);
    // Slot 2 is still empty, so the scan stops before the game in slot 3.
    EXPECT_EQ(WeekGames(t, 3).size(), 2u);
    // The ranking skips slots by their score instead: -1 and -1 add up to -2 and 3 and 7 to 10, so
    // all three games count, while an empty slot adds up to 0.
    EXPECT_EQ(RankingGames(t, 3).size(), 3u);  // every slot, unplayed games too
    DEZarirar engine(t);
    int events = 0, slot = -1;
    engine.Stats = [&](auto&&...) { ++events; };
    RequestWeekGames(engine, t, slot);
    EXPECT_EQ(events, 2);
    // The counter is left at the first empty slot, one past the last game asked.
    EXPECT_EQ(slot, 2);
}

TEST(StatisticsTeamList, ConferencesInListOrderWithTheirTeams) {
    SharedTables t;
    // Starting from "1AA" leaves exactly three teams to be found.
    for (auto& c : t.TeamConference) c = "1AA";
    t.TeamConference[0] = "SEC";
    t.TeamConference[7] = "ACC";
    t.TeamConference[3] = "SEC";
    const auto popup = TeamPopup({"SEC", "", "1AA", "ACC", "MW"}, t);
    ASSERT_EQ(popup.size(), 3u);
    EXPECT_EQ(popup[0].code, "SEC");
    // Teams come in number order, although 3 was assigned after 7.
    EXPECT_EQ(popup[0].teams, (std::vector<int>{0, 3}));
    EXPECT_EQ(popup[1].teams, (std::vector<int>{7}));
    // A conference without teams keeps its entry, with an empty list.
    EXPECT_EQ(popup[2].code, "MW");
    EXPECT_TRUE(popup[2].teams.empty());
}


// ---- Matchup views ------------------------------------------------------------

// The averages index of each matchup column's own figure ("Points" 0, "FD"
// 26, ... "TOP" 32), from column 2 on; the figure allowed is the next index.
constexpr int kOwnIndex[kMatchupColumns + 1] = {-1, -1, 0, 26, 2, 4, 8, 10, 18, 16, 20, 22, 24, 14, 12, 28, 32};

// Week 3 of one season: three games whose six teams all played in weeks 1
// and 2 with different figures; team 0 at home in the first game.
class MatchupTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeSeasons(t, {19});
        t.TeamConference[0] = "SEC";
        t.TeamConference[5] = "B10";
        // Gives each team's game its own figures from k, so that a mix-up of teams, sides or weeks
        // changes a number. Interceptions and fumbles cycle through 0 to 2 out of step with each
        // other.
        auto box = [](int k) {
            test::Box b;
            b.rushYds = 90 + 7 * k;
            b.passYds = 150 + 11 * k;
            b.rushAtt = 30 + k;
            b.passAtt = 20 + 2 * k;
            b.comp = 11 + k;
            b.ints = k % 3;
            b.fumLost = (k + 1) % 3;
            b.firstDowns = 15 + k;
            b.top = 1500 + 37 * k;
            return b;
        };
        // Away and home team of each game. Teams 0 to 5 each play once a week, so all have two
        // games behind them in week 3.
        const int weeks[2][3][2] = {{{1, 2}, {3, 4}, {0, 5}}, {{2, 3}, {4, 0}, {5, 1}}};
        // Moves on by 2 per game, one value for each side, so the twelve boxes use 0 to 11.
        int k = 0;
        for (int w = 0; w < 2; ++w)
            for (int s = 0; s < 3; ++s, k += 2)
                test::AddGame(t, w, s, weeks[w][s][0], weeks[w][s][1], 10 + k, 30 - k, box(k), box(k + 1));
        const int games[3][2] = {{1, 0}, {3, 2}, {5, 4}};  // away, home
        for (int s = 0; s < 3; ++s) test::AddGame(t, 2, s, games[s][0], games[s][1], -1, -1);
        t.FormulaSettings[13] = 3;
    }
    // The window's path: the week's requests, each event appended by `fill`.
    template <class Fill>
    void Build(GridModel& grid, Fill fill) {
        SetupStatsColumns(grid, 1000);
        DEZarirar engine(t);
        // The handler shares this variable with RequestWeekGames, which sets it before each event.
        // That is how fill learns which game the arrays belong to.
        int slot = 0;
        engine.Stats = [&](const TotalsArray&, const TotalsArray&, const AveragesArray& ha, const AveragesArray& aa) {
            // fill runs before its rows are appended, so a row count read inside it is the count
            // before this game.
            PlaceView(grid, fill(slot, ha, aa), 26);
        };
        RequestWeekGames(engine, t, slot);
    }
    SharedTables t;
};

TEST_F(MatchupTest, ValuesViewShowsEachTeamAndDefenseInShadedGameBlocks) {
    for (bool picture : {false, true}) {
        GridModel g;
        Build(g, [&](int slot, const AveragesArray& ha, const AveragesArray& aa) {
            // The row count is what the shading follows: the games start after 0, 5 and 10 rows
            // and alternate white, cyan, white.
            return MatchupValueRows(t, slot, ha, aa, g.Rows(), picture);
        });
        ASSERT_EQ(g.Rows(), 15);
        for (int game = 0; game < 3; ++game) {
            const int away = t.Game(2, game, kAwayTeam), home = t.Game(2, game, kHomeTeam);
            const std::optional<Arrays> a = Ask(t, home, away, 3);
            ASSERT_TRUE(a);
            // Over a picture the cells keep no colour of their own, so the picture shows through.
            const int64_t shade = picture ? -1 : game == 1 ? kShadeCyan : kShadeWhite;
            const int first = game * 5 + 1;
            // The away team's own line and its defense line come first, then the home team's two.
            // Both lines of a pair read the same array, the second one index further on.
            const std::pair<int, const AveragesArray*> rows[4] = {
                {away, &a->awayAve}, {away, &a->awayAve}, {home, &a->homeAve}, {home, &a->homeAve}};
            for (int r = 0; r < 4; ++r) {
                const auto [team, ave] = rows[r];
                const int row = first + r, allowed = r % 2;
                EXPECT_EQ(g.CellText(row, 1), allowed ? "   DEFENSE" : TeamName(team)) << row;
                for (int c = 1; c <= kMatchupColumns; ++c) {
                    EXPECT_EQ(g.CellBackColor(row, c), shade) << row << "," << c;
                    EXPECT_EQ(g.CellForeColor(row, c), ConferenceColour(t.TeamConference[team])) << row << "," << c;
                    EXPECT_EQ(g.CellTextFlags(row, c), 0x40020);
                }
                for (int c = 2; c <= 15; ++c)
                    EXPECT_EQ(g.CellValue(row, c), GridValue((*ave)[kOwnIndex[c] + allowed])) << row << "," << c;
                EXPECT_EQ(g.CellText(row, 16), " " + TimeOfPossessionText((*ave)[32 + allowed]));
                EXPECT_EQ(g.RowHeight(row), 26);
            }
            // The fifth row of a block is a separator and stays empty across the full width.
            for (int c = 1; c <= kMatchupColumns; ++c) EXPECT_TRUE(g.CellValue(first + 4, c).IsEmpty());
        }
        // Team 0 is at home in the first game and in its conference's colour.
        EXPECT_EQ(g.CellText(3, 1), TeamName(0));
        EXPECT_EQ(g.CellForeColor(4, 1), ConferenceColour("SEC"));
        // If the two conferences shared a colour, the colour checks above would prove little.
        EXPECT_NE(ConferenceColour("SEC"), ConferenceColour("ACC"));
    }
}

TEST_F(MatchupTest, AveragedViewMeansOwnFigureWithWhatTheOpponentAllows) {
    GridModel g;
    Build(g, [&](int slot, const AveragesArray& ha, const AveragesArray& aa) {
        return MatchupNumberRows(t, slot, ha, aa);
    });
    ASSERT_EQ(g.Rows(), 9);
    for (int game = 0; game < 3; ++game) {
        const int away = t.Game(2, game, kAwayTeam), home = t.Game(2, game, kHomeTeam);
        const Arrays a = *Ask(t, home, away, 3);
        const int row = game * 3 + 1;
        // "Y/Att": the away team's yards per attempt with the home team's allowed.
        EXPECT_EQ(g.CellValue(row, 14).Number(), static_cast<float>((double(a.awayAve[12]) + a.homeAve[13]) / 2));
        EXPECT_EQ(g.CellText(row + 1, 1), TeamName(home));
        for (int c = 2; c <= 15; ++c) {
            const int i = kOwnIndex[c];
            // Each figure pairs a team's own average with what the other side allows, at the next
            // index. The sum is taken in double and narrowed once, so the result can be compared
            // exactly.
            EXPECT_EQ(g.CellValue(row, c), GridValue(static_cast<float>((double(a.awayAve[i]) + a.homeAve[i + 1]) / 2)));
            EXPECT_EQ(g.CellValue(row + 1, c),
                      GridValue(static_cast<float>((double(a.homeAve[i]) + a.awayAve[i + 1]) / 2)));
        }
        // The mean is taken in seconds and turned into text afterwards, without the leading blank
        // of the values view.
        EXPECT_EQ(g.CellText(row, 16),
                  TimeOfPossessionText(static_cast<float>((double(a.awayAve[32]) + a.homeAve[33]) / 2)));
        for (int c = 1; c <= kMatchupColumns; ++c) {
            EXPECT_EQ(g.CellBackColor(row, c), -1);
            EXPECT_EQ(g.CellForeColor(row + 1, c), ConferenceColour(t.TeamConference[home]));
            EXPECT_TRUE(g.CellValue(row + 2, c).IsEmpty());
        }
    }
    // Averages differ per team, so a swap of home and away would show.
    EXPECT_NE(g.CellValue(1, 2), g.CellValue(2, 2));
}

TEST(MatchupRows, TimeTextAndSlotsOutsideTheWeek) {
    const std::pair<double, const char*> cases[] = {{1799.6, "30:00"}, {1799.4, "29:59"}, {59.5, "1:00"}, {0, "0:00"},
                                                    {1815.4, "30:15"}};
    for (auto [seconds, text] : cases) {
        EXPECT_EQ(MatchupTimeText(seconds, false), text) << seconds;
        EXPECT_EQ(MatchupTimeText(seconds, true), std::string(" ") + text) << seconds;
    }
    // No season, or a current week the tables do not hold: nothing is indexed.
    SharedTables empty;
    empty.FormulaSettings[13] = 3;
    EXPECT_EQ(MatchupValueRows(empty, 0, {}, {}, 0, false).rows, 0);
    SharedTables t;
    test::MakeSeasons(t, {19});
    test::AddGame(t, 0, 0, 1, 2, 3, 4);
    // The season here holds blocks 0 to 19, so week 21 is the first one past its end.
    for (float week : {0.f, 21.f, 500.f, -3.f}) {
        t.FormulaSettings[13] = week;
        EXPECT_EQ(MatchupGradeRows(t, 0, {}, {}).rows, 0) << week;
        EXPECT_EQ(MatchupNumberRows(t, 0, {}, {}).rows, 0) << week;
    }
    t.FormulaSettings[13] = 1;
    EXPECT_EQ(MatchupNumberRows(t, 0, {}, {}).rows, 3);
    // A slot number beyond the week's slots gives an empty view instead of reading outside the
    // tables.
    EXPECT_EQ(MatchupNumberRows(t, 66, {}, {}).rows, 0);
}

TEST(MatchupRows, GradeThresholds) {
    struct Case {
        int column;
        float x;
        const char* grade;
    };
    // The 7.66 cases matter most: as a single, 7.66 is slightly less than the double 7.66, so
    // comparing against a double limit would give C where B is expected. 7.6599998f is that same
    // single.
    const Case cases[] = {
        {2, 45, " A"},     {2, 44.9f, " B"},  {2, 35, " D"},     {2, 34.9f, " F"},  {11, 2.5f, " F"},
        {11, 1.6f, " B"},  {11, 1.59f, " A"}, {11, 2.2f, " D"},  {6, 7.66f, " B"},  {6, 7.6599998f, " B"},
        {6, 7.659f, " C"}, {3, 6, " F"},      {3, 25, " F"},     {3, 2.9f, " A"},   {3, 3, " B"},
        {12, 1.1f, " B"},  {13, 130, " A"},   {13, 99, " F"},    {15, 13.2f, " B"}, {4, 219.9f, " B"},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchupGrade(c.column, c.x), c.grade) << c.column << " " << c.x;
    // Column 16 has no scale here; its grade comes from TopGrade.
    EXPECT_THROW(MatchupGrade(16, 1), std::out_of_range);

    // Every column's four thresholds: a sum on one takes that grade, the
    // single just below it the next one down the chain.
    struct Scale {
        int column;
        bool smallerIsBetter;
        // In falling order for both kinds of scale, so one loop serves them all.
        float limits[4];
    };
    const Scale scales[] = {
        {2, false, {45, 41, 37, 35}},       {4, false, {220, 200, 180, 160}},   {5, false, {460, 430, 400, 370}},
        {6, false, {8, 7.66f, 7.33f, 7}},   {7, false, {22.5f, 22, 21.5f, 21}}, {8, false, {60, 54, 47, 40}},
        {9, false, {70, 66, 63, 60}},       {10, false, {47, 42, 37, 32}},      {13, false, {130, 120, 110, 100}},
        {14, false, {14, 13, 12, 11}},      {15, false, {14, 13.2f, 12.6f, 12}}, {3, true, {6, 5, 4, 3}},
        {11, true, {2.5f, 2.2f, 1.9f, 1.6f}}, {12, true, {2.1f, 1.8f, 1.5f, 1.1f}},
    };
    const char* better[] = {" A", " B", " C", " D", " F"};
    // The same chain reversed. For first downs the limits are 6, 5, 4, 3: a sum of 6 is an F, just
    // below 6 a D, and just below 3 an A.
    const char* worse[] = {" F", " D", " C", " B", " A"};
    for (const Scale& s : scales) {
        const char** grades = s.smallerIsBetter ? worse : better;
        for (int k = 0; k < 4; ++k) {
            // nextafter gives the closest single under the limit, so even a limit shifted by one
            // step would be noticed.
            const float on = s.limits[k], below = std::nextafter(on, -1e9f);
            EXPECT_EQ(MatchupGrade(s.column, on), grades[k]) << s.column << " " << on;
            EXPECT_EQ(MatchupGrade(s.column, below), grades[k + 1]) << s.column << " below " << on;
        }
    }

    // The pairs close in on two limits: the A begins above 1919.0 and no later than 1919.7, and
    // the C ends between 1739.7 and 1739.8.
    const std::pair<float, const char*> tops[] = {{1919.7f, " A"}, {1919.0f, " B"}, {1800, " C"}, {1739.8f, " C"}, {1739.7f, " D"},
                                                  {1700, " D"},    {1679, " F"},    {0, " F"}};
    for (auto [seconds, grade] : tops) EXPECT_EQ(TopGrade(seconds), grade) << seconds;

    // All-zero figures: the worst grade where more is better, the best for
    // first downs and turnovers.
    SharedTables t;
    test::MakeSeasons(t, {19});
    test::AddGame(t, 0, 0, 1, 0, 3, 4);
    t.FormulaSettings[13] = 1;
    const GridView v = MatchupGradeRows(t, 0, {}, {});
    ASSERT_EQ(v.rows, 3);
    // Two team rows of 16 columns; the separator row counts as a row but has no cells.
    ASSERT_EQ(v.cells.size(), 32u);
    for (const ViewCell& c : v.cells) {
        if (c.column == 1) continue;
        const bool best = c.column == 3 || c.column == 11 || c.column == 12;
        EXPECT_EQ(c.value, GridValue(best ? " A" : " F")) << c.column;
        EXPECT_EQ(c.backColor, -1);
    }
    // The sum is not halved, TOP is.
    AveragesArray home{}, away{};
    // 20 + 25 is 45, exactly an A, while half of it would be an F. For the time, (1900 + 1940) / 2
    // is 1920, again an A, which 1900 alone would not reach.
    away[0] = 20;
    home[1] = 25;
    away[32] = 1900;
    home[33] = 1940;
    const GridView g = MatchupGradeRows(t, 0, home, away);
    // Cells are listed in column order, so entry 1 is column 2 and entry 15 is the "TOP" column of
    // the away row.
    EXPECT_EQ(g.cells[1].value, GridValue(" A"));
    EXPECT_EQ(g.cells[15].value, GridValue(" A"));
}

// ---- Box scores ----------------------------------------------------------------

class BoxScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::MakeSeasons(t, {19});
        t.TeamConference[0] = "SEC";
        // One entry per week block in order, as the week chooser would list them, so a block
        // number indexes both.
        for (int i = 0; i < kWeeksPerSeason; ++i) weekTexts.push_back(t.WeekLabels[i]);
    }
    static std::vector<std::string> Texts(const GridModel& g, int row) {
        std::vector<std::string> out;
        for (int c = 1; c <= g.Columns(); ++c) out.push_back(g.CellFormattedText(row, c));
        return out;
    }
    // Sets up the columns first, because a view has only cells and rows and relies on the grid
    // having its columns.
    static void Place(GridModel& g, const GridView& v) {
        SetupBoxScoreColumns(g, 1000);
        PlaceView(g, v, 26);
    }
    SharedTables t;
    std::vector<std::string> weekTexts;
};

TEST_F(BoxScoreTest, WeekViewListsGamesUpToTheFirstEmptySlot) {
    // A block number, counted from 0; BoxScoresByWeek takes the week counted from 1, hence w + 1
    // below.
    const int w = 4;
    // The home box is passed to AddGame before the away box, although the teams and points go in
    // away first. Swapping them would exchange the two rows checked below.
    test::Box hb{101, 202, 33, 24, 15, 2, 1, 19, 1700}, ab{88, 177, 29, 31, 18, 3, 0, 14, 1900};
    for (int s = 0; s < 10; ++s) test::AddGame(t, w, s, 20 + 2 * s, 21 + 2 * s, 14 + s, 17 - s, hb, ab);
    t.Game(w, 2, kAwayPoints) = t.Game(w, 2, kHomePoints) = -1;  // not played yet
    t.Game(w, 3, kAwayPoints) = t.Game(w, 3, kHomePoints) = 0;   // entered as 0 - 0
    // The spread is shown on the home row, whatever its sign: -7.5 at row 2 and 3 at row 5, with
    // the away rows left blank.
    t.Spread(w, 0) = -7.5f;
    t.Spread(w, 1) = 3;
    test::AddGame(t, w, 11, 60, 61, 3, 4);  // after the empty slot 10
    GridModel g;
    Place(g, BoxScoresByWeek(t, w + 1, false));
    ASSERT_EQ(g.Rows(), 30);
    EXPECT_EQ(Texts(g, 1), (std::vector<std::string>{TeamName(20), "", "14", "14", "88", "29", "177", "31", "18", "3", "0"}));
    EXPECT_EQ(Texts(g, 2), (std::vector<std::string>{TeamName(21), "-7.5", "17", "19", "101", "33", "202", "24", "15", "2", "1"}));
    EXPECT_EQ(g.CellText(5, 2), "3");
    EXPECT_EQ(g.CellText(4, 2), "");
    // The third game's points are -1 in the tables, but an unplayed game shows 0.
    EXPECT_EQ(g.CellText(7, 3), "0");
    EXPECT_EQ(g.CellText(8, 3), "0");
    // An empty slot is recognised by its teams and not by its score, so a 0 - 0 game does not end
    // the list.
    EXPECT_EQ(g.CellText(10, 1), TeamName(26));  // the game scored 0 - 0 is listed
    EXPECT_EQ(g.CellText(28, 1), TeamName(38));
    for (int game = 0; game < 10; ++game) {
        const int64_t shade = game % 2 == 0 ? kShadeCyan : kShadeWhite;
        for (int c = 1; c <= kBoxScoreColumns; ++c) {
            for (int r = 0; r < 2; ++r) {
                EXPECT_EQ(g.CellBackColor(3 * game + 1 + r, c), shade);
                EXPECT_EQ(g.CellForeColor(3 * game + 1 + r, c), ConferenceColour("ACC"));
                EXPECT_EQ(g.CellTextFlags(3 * game + 1 + r, c), 0x40020);
            }
            // The separators take no shade, so the coloured blocks stand apart.
            EXPECT_EQ(g.CellBackColor(3 * game + 3, c), -1);
            EXPECT_TRUE(g.CellValue(3 * game + 3, c).IsEmpty());
        }
    }
    EXPECT_EQ(g.RowHeight(30), 26);
    // Over a picture no cell has a colour of its own.
    GridModel p;
    Place(p, BoxScoresByWeek(t, w + 1, true));
    ASSERT_EQ(p.Rows(), 30);
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= kBoxScoreColumns; ++c) EXPECT_EQ(p.CellBackColor(r, c), -1);
    // A week the tables do not hold, or no season at all.
    EXPECT_EQ(BoxScoresByWeek(t, 21, false).rows, 0);
    EXPECT_EQ(BoxScoresByWeek(t, 0, false).rows, 0);
    EXPECT_EQ(BoxScoresByWeek(SharedTables{}, 1, false).rows, 0);
}

TEST_F(BoxScoreTest, TeamViewShowsOneGamePerEarlierWeekNewestFirst) {
    // Team 7 plays in weeks 1, 2, 3 (twice), 5 and 6; the current week is 7.
    test::AddGame(t, 0, 0, 7, 8, 10, 20);
    test::AddGame(t, 1, 0, 9, 10, 3, 4);
    test::AddGame(t, 1, 1, 11, 7, 21, 24);
    // Week 3 has two games of team 7. The view shows one of them, the one in the lower slot, as
    // the expected away team below confirms.
    test::AddGame(t, 2, 0, 7, 12, 1, 2);
    test::AddGame(t, 2, 1, 13, 7, 5, 6);
    // Team 7 does not play in this week, so no heading for it may appear.
    test::AddGame(t, 3, 0, 8, 9, 1, 1);
    test::AddGame(t, 4, 0, 7, 14, 7, 9);
    test::AddGame(t, 5, 0, 15, 7, -1, -1);
    test::AddGame(t, 6, 0, 7, 16, 1, 0);  // the current week's game is not shown
    // Team 0: away in week 2, at home in week 5; after an empty slot it is not seen.
    test::AddGame(t, 1, 2, 0, 17, 30, 31);
    test::AddGame(t, 4, 1, 18, 0, 14, 13);
    // Slots 1 and 2 of this week are empty, so the scan ends before reaching this game.
    test::AddGame(t, 3, 3, 0, 19, 1, 1);
    // Only blocks 0 to 5 lie before week 7.
    t.FormulaSettings[13] = 7;

    GridModel g;
    Place(g, BoxScoresByTeam(t, 7, weekTexts, false));
    // Five weeks of four rows each: the week's text, the away team, the home team and a separator.
    ASSERT_EQ(g.Rows(), 20);
    const int weeks[5] = {5, 4, 2, 1, 0};
    const int away[5] = {15, 7, 7, 11, 7};
    for (int k = 0; k < 5; ++k) {
        const int row = 4 * k + 1;
        // The shade alternates by games shown, not by week number. Skipping a week therefore does
        // not put two equal shades next to each other.
        const int64_t shade = k % 2 == 0 ? kShadeCyan : kShadeWhite;
        EXPECT_EQ(g.CellText(row, 1), weekTexts[weeks[k]]) << k;
        EXPECT_EQ(g.CellBackColor(row, 1), shade);
        // The week's text carries the shade of its game but no team's colour.
        EXPECT_EQ(g.CellForeColor(row, 1), -1);
        EXPECT_TRUE(g.CellValue(row, 2).IsEmpty());
        EXPECT_EQ(g.CellText(row + 1, 1), TeamName(away[k])) << k;
        EXPECT_EQ(g.CellBackColor(row + 2, 11), shade);
        EXPECT_TRUE(g.CellValue(row + 3, 1).IsEmpty());
    }
    EXPECT_EQ(g.CellText(3, 3), "0");  // week 6 not played yet

    GridModel zero;
    Place(zero, BoxScoresByTeam(t, 0, weekTexts, false));
    // Two games are found. Team 0 is also the number empty slots hold, so scanning past the end of
    // a week would invent games for it.
    ASSERT_EQ(zero.Rows(), 8);
    EXPECT_EQ(zero.CellText(1, 1), weekTexts[4]);
    EXPECT_EQ(zero.CellText(3, 1), TeamName(0));
    EXPECT_EQ(zero.CellForeColor(3, 1), ConferenceColour("SEC"));
    EXPECT_EQ(zero.CellText(5, 1), weekTexts[1]);
    EXPECT_EQ(zero.CellText(6, 1), TeamName(0));
    EXPECT_EQ(zero.CellText(6, 3), "30");

    // Week 1, a week outside the tables, no season: nothing before it.
    for (float week : {1.f, 0.f, 21.f}) {
        // Week 1 has nothing before it, and the other two are not loaded, so all give an empty
        // view.
        t.FormulaSettings[13] = week;
        EXPECT_EQ(BoxScoresByTeam(t, 7, weekTexts, false).rows, 0) << week;
    }
    EXPECT_EQ(BoxScoresByTeam(SharedTables{}, 7, weekTexts, false).rows, 0);
    // A team with no game before the week.
    t.FormulaSettings[13] = 7;
    EXPECT_EQ(BoxScoresByTeam(t, 200, weekTexts, false).rows, 0);
}

TEST_F(BoxScoreTest, ColumnsHeadingsSizesAndFailureMessages) {
    GridModel g;
    SetupStatsColumns(g, 1000);
    // A row left by the matchup table, to show that it goes along with the sixteen old columns.
    g.AddRow();
    SetupBoxScoreColumns(g, 1000);
    ASSERT_EQ(g.Columns(), kBoxScoreColumns);
    EXPECT_EQ(g.Rows(), 0);
    const char* captions[] = {"Team", "PL", "Score", "FD", "RY", "RA", "PY", "PA", "PC", "INT", "FUMB"};
    for (int c = 1; c <= kBoxScoreColumns; ++c) {
        EXPECT_EQ(g.ColumnHeader(c), captions[c - 1]);
        EXPECT_EQ(g.ColumnKey(c), std::to_string(c));
        EXPECT_EQ(g.ColumnFormat(c), "");
    }
    EXPECT_EQ(g.ColumnWidth(1), 200);
    EXPECT_EQ(g.ColumnWidth(2), 105);
    // A second call keeps the columns as they are and drops the rows.
    g.SetColumnWidth(2, 77);
    g.AddRow();
    SetupBoxScoreColumns(g, 500);
    EXPECT_EQ(g.Columns(), kBoxScoreColumns);
    EXPECT_EQ(g.ColumnWidth(2), 77);
    EXPECT_EQ(g.Rows(), 0);

    EXPECT_EQ(BoxScoreWeekHeading("  Wk 3 of 2001 "), "BOXSCORES FOR Wk 3 of 2001");
    EXPECT_EQ(BoxScoreTeamHeading(0), TeamName(0) + " BOXSCORES");

    EXPECT_EQ(RowHeightFor(11520), 26);
    // 1936 equals 4 x 25.6 x 15 + 400, where 25.6 is the row height before rounding; with the
    // rounded 26 it would be 1960.
    EXPECT_DOUBLE_EQ(BoxScoreGridHeight(4, 11520), 1936);
    // No rows gives the full 0.6 of the screen rather than a sliver, the same height at which a
    // long list is capped.
    EXPECT_DOUBLE_EQ(BoxScoreGridHeight(0, 11520), 6912);
    EXPECT_DOUBLE_EQ(BoxScoreGridHeight(300, 11520), 6912);

    struct Failure {
        std::exception_ptr error;
        const char* text;
    };
    // The type decides, not the message, except that a RaisedError goes by its number: 11 blames
    // the date and 9 the settings. overflow_error derives from runtime_error, and a plain
    // runtime_error points at the settings, so the narrower type has to be recognised first. The
    // thrown int shows that even something outside std::exception gets a text.
    const Failure failures[] = {
        {std::make_exception_ptr(std::invalid_argument("bad")), kBoxScoreDateFailure},
        {std::make_exception_ptr(ValueError("Overflow")), kBoxScoreDateFailure},
        {std::make_exception_ptr(ValueError("Invalid date")), kBoxScoreDateFailure},
        {std::make_exception_ptr(std::overflow_error("big")), kBoxScoreDateFailure},
        {std::make_exception_ptr(std::domain_error("zero divisor")), kBoxScoreDateFailure},
        {std::make_exception_ptr(RaisedError(11, "x", "Division by zero")), kBoxScoreDateFailure},
        {std::make_exception_ptr(RaisedError(9, "x", "Subscript out of range")), kBoxScoreSettingsFailure},
        {std::make_exception_ptr(std::out_of_range("row 40")), kBoxScoreSettingsFailure},
        {std::make_exception_ptr(std::runtime_error("disk")), kBoxScoreSettingsFailure},
        {std::make_exception_ptr(42), kBoxScoreSettingsFailure},
    };
    for (const Failure& f : failures) EXPECT_STREQ(BoxScoreFailureText(f.error), f.text);
}
}  // namespace
}  // namespace kvx
