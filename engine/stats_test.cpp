/*
 * Checks which games the engine picks for a team and what averages it draws from them. Each
 * fixture test writes games into two generated ten-week seasons, sets the formula settings, calls
 * lastgame_team or lastgame_opponent and reads the public arrays. Games are placed by zero-based
 * week index, while the calls take a one-based week, so week 18 looks back from index 16. AddGame
 * takes the away team and its points before the home team's, but the home box before the away box.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dezarirar.h"
#include "engine/fixture_test.h"

namespace kvx {
namespace {

using test::AddGame;
using test::Box;

// The engine works on t itself: tests change games and settings after SetUp, and the next call
// sees them. t is declared first so that it outlives e.
class StatsTest : public ::testing::Test {
protected:
    SharedTables t;
    std::unique_ptr<DEZarirar> e;
    void SetUp() override {
        test::MakeSeasons(t, {10, 10});  // season 2000 weeks 0..9, 2001 weeks 10..19
        e = std::make_unique<DEZarirar>(t);
    }
    // ComputeSide only compares this setting with zero, where zero means season to date. The
    // number of games comes from the call's argument, so tests pass it in both places.
    void Rolling(int games) { t.FormulaSettings[9] = static_cast<float>(games); }
};

TEST_F(StatsTest, ByeWeeksReachFurtherBackAndOnlyTheHigherSlotOfAWeekCounts) {
    const int team = 5;
    // Weeks 12, 13, 15, 16 of the newest season; a bye in week 14; two games in
    // week 16, where slot 7 must win over slot 2.
    AddGame(t, 12, 0, 9, team, 10, 20);
    AddGame(t, 13, 0, team, 9, 30, 0);
    AddGame(t, 15, 3, 9, team, 0, 40);
    AddGame(t, 16, 2, 9, team, 0, 99);
    AddGame(t, 16, 7, 8, team, 0, 50);
    Rolling(3);
    // The walk takes 50 at index 16, 40 at 15, nothing at 14 and 30 at 13, then stops with three
    // games before reaching index 12.
    e->lastgame_team(team, 18, 3);  // before week index 17
    EXPECT_FLOAT_EQ(e->TeamAverages[31], 3);
    EXPECT_FLOAT_EQ(e->TeamAverages[0], (50 + 40 + 30) / 3.0f);
}

TEST_F(StatsTest, AGameWhoseScoresAddToZeroNeverCounts) {
    const int team = 5;
    AddGame(t, 15, 0, 9, team, 7, 40);
    AddGame(t, 16, 0, 9, team, 0, 0, Box{300});  // scheduled, or entered without its score
    Rolling(1);
    // Index 16 is examined first but adds no game, so the single wanted game comes from index 15.
    e->lastgame_team(team, 18, 1);
    EXPECT_FLOAT_EQ(e->TeamAverages[0], 40);
    EXPECT_FLOAT_EQ(e->TeamAverages[31], 1);
}

TEST_F(StatsTest, RollingGamesCrossIntoThePreviousSeasonButSeasonToDateStopsAtItsStart) {
    const int team = 5;
    AddGame(t, 8, 0, 9, team, 0, 7);   // previous season
    AddGame(t, 9, 0, 9, team, 0, 14);  // previous season
    AddGame(t, 10, 0, 9, team, 0, 21); // first week of the newest season
    Rolling(3);
    // Takes indexes 10, 9 and 8, which is 21, 14 and 7 points, and averages 14.
    e->lastgame_team(team, 12, 3);  // target week index 11
    EXPECT_FLOAT_EQ(e->TeamAverages[31], 3);
    EXPECT_FLOAT_EQ(e->TeamAverages[0], 14);

    Rolling(0);
    // The stop at the season's start applies when that start, index 10 here, is not above this
    // setting.
    t.FormulaSettings[13] = 12;
    e->lastgame_team(team, 12, 0);
    EXPECT_FLOAT_EQ(t.FormulaSettings[12], 1);
    EXPECT_FLOAT_EQ(e->TeamAverages[31], 1);
    EXPECT_FLOAT_EQ(e->TeamAverages[0], 21);

    // Season to date at the season's first week: nothing counts.
    e->lastgame_team(team, 11, 0);
    // The wanted count falls back to 10 here, so it is the season boundary that stops the walk at
    // index 9; otherwise the 14 and 7 points of the previous season would count.
    EXPECT_FLOAT_EQ(e->TeamTotals[18], 0);
    EXPECT_FLOAT_EQ(e->TeamAverages[0], 0);
}

TEST_F(StatsTest, SeparateHomeAwayAndIntraConferenceSkipGames) {
    const int team = 5;
    AddGame(t, 10, 0, 9, team, 0, 10);  // home
    AddGame(t, 11, 0, team, 9, 20, 0);  // away
    AddGame(t, 12, 0, 8, team, 0, 30);  // home, other conference
    t.TeamConference[8] = "SEC";
    Rolling(5);
    // Makes the team call count home games and the opponent call away games.
    t.FormulaSettings[10] = 1;
    e->lastgame_team(team, 14, 5);
    EXPECT_FLOAT_EQ(e->TeamAverages[0], 20);  // home games 10 and 30
    e->lastgame_opponent(team, 14, 5);
    EXPECT_FLOAT_EQ(e->OpponentAverages[0], 20);  // the away game only
    EXPECT_FLOAT_EQ(e->OpponentAverages[31], 1);

    t.FormulaSettings[10] = 0;
    t.FormulaSettings[25] = 1;
    // The game at index 12 is against another conference and is passed over, leaving 20 and 10
    // points for an average of 15.
    e->lastgame_team(team, 14, 5);
    EXPECT_FLOAT_EQ(e->TeamAverages[31], 2);
    EXPECT_FLOAT_EQ(e->TeamAverages[0], 15);
}

TEST_F(StatsTest, AttemptsSwapBetweenTheTotalsArraysAndYardsPerPointGuardsNoPoints) {
    const int team = 5;
    Box b;
    b.passYds = 50;
    b.rushAtt = 20;
    b.passAtt = 30;
    b.comp = 15;
    AddGame(t, 10, 0, 9, team, 7, 0, b);  // the team scored nothing
    Rolling(1);
    e->lastgame_team(team, 12, 1);
    e->lastgame_opponent(team, 12, 1);
    // The same 20 rushes and 30 passes sit in opposite elements of the two arrays.
    EXPECT_FLOAT_EQ(e->TeamTotals[3], 20);
    EXPECT_FLOAT_EQ(e->TeamTotals[4], 30);
    EXPECT_FLOAT_EQ(e->OpponentTotals[3], 30);
    EXPECT_FLOAT_EQ(e->OpponentTotals[4], 20);
    // No points were scored, so the fixed 100 appears instead of an infinity that would have left
    // the later averages at 0.
    EXPECT_FLOAT_EQ(e->TeamAverages[6], 100);
    EXPECT_FLOAT_EQ(e->OpponentAverages[8], 5);   // yards per rush from its own layout
    EXPECT_FLOAT_EQ(e->TeamAverages[8], 5);
    // 15 completions in 30 attempts, times 100.
    EXPECT_FLOAT_EQ(e->TeamAverages[14], 50);
}

TEST_F(StatsTest, TurnoverFigureDividesOnlyTheOpponentsPair) {
    const int team = 5;
    Box own1, own2, opp1, opp2;
    own1.ints = 1;
    own2.fumLost = 2;
    opp1.ints = 3;
    opp2.fumLost = 1;
    AddGame(t, 10, 0, 9, team, 7, 14, own1, opp1);
    AddGame(t, 11, 0, team, 9, 14, 7, opp2, own2);  // away: own side is the away box
    Rolling(2);
    e->lastgame_team(team, 13, 2);
    // Dividing both pairs by 2 * 2 would give 1.75, and dividing neither would give 7.
    EXPECT_FLOAT_EQ(e->TeamAverages[30], 4);  // 3 + 4 / (2 * 2)
}

TEST_F(StatsTest, DiscardDropsTheFirstHighAndFirstLowGame) {
    const int team = 5;
    t.FormulaSettings[11] = 1;
    Rolling(5);
    // Most recent first: +3, -10, +21, +21, -10.
    const int margins[] = {3, -10, 21, 21, -10};
    for (int i = 0; i < 5; ++i) {
        Box b;
        // Tied margins also have equal scores, so this distinct value per game is what shows which
        // of the tied games was dropped.
        b.top = 100 * (i + 1);
        const int m = margins[i];
        AddGame(t, 15 - i, 0, 9, team, 30, 30 + m, b);
    }
    // The high is game 3 and the low is game 2, because a later game with an equal margin does not
    // replace the one already held.
    e->lastgame_team(team, 17, 5);
    // Left: games 1, 4 and 5 (margins +3, +21, -10).
    EXPECT_FLOAT_EQ(e->TeamTotals[18], 3);
    EXPECT_FLOAT_EQ(e->TeamAverages[0], (33 + 51 + 20) / 3.0f);
    EXPECT_FLOAT_EQ(e->TeamAverages[32], (100 + 400 + 500) / 3.0f);
    e->lastgame_opponent(team, 17, 5);
    // Home and away are not separated here, so both calls pick and discard the same games.
    EXPECT_FLOAT_EQ(e->OpponentAverages[0], e->TeamAverages[0]);
}

TEST_F(StatsTest, DiscardNeedsThreeGamesAndTwoDistinctChoices) {
    const int team = 5;
    t.FormulaSettings[11] = 1;
    Rolling(5);
    AddGame(t, 15, 0, 9, team, 10, 20);
    AddGame(t, 14, 0, 9, team, 10, 30);
    e->lastgame_team(team, 17, 5);
    EXPECT_FLOAT_EQ(e->TeamTotals[18], 2);  // two games stay
    EXPECT_FLOAT_EQ(e->TeamAverages[0], 25);

    // Adds a third game and rewrites the other two slots, so the count now allows a discard and
    // all margins are 10. The most recent game is then both high and low, and nothing is dropped.
    AddGame(t, 13, 0, 9, team, 10, 20);
    AddGame(t, 15, 0, 9, team, 10, 20);
    AddGame(t, 14, 0, 9, team, 10, 20);
    e->lastgame_team(team, 17, 5);  // every margin equal: one game would be both
    EXPECT_FLOAT_EQ(e->TeamTotals[18], 3);
    EXPECT_FLOAT_EQ(e->TeamTotals[0], 60);
}

TEST_F(StatsTest, FailedDivisionsFollowTheNanAndInfinityPaths) {
    const int team = 5;
    Rolling(1);
    Box none;
    none.rushYds = 0;
    none.rushAtt = 0;
    none.passAtt = 0;
    none.comp = 0;
    // The team also scores 0, so points per yard is 0/0 as well and the computation reaches its
    // end.
    AddGame(t, 10, 0, 9, team, 7, 0, none, Box{});
    int events = 0;
    e->Stats = [&](auto&, auto&, auto&, auto&) { ++events; };
    e->lastgame_opponent(team, 12, 1);
    EXPECT_TRUE(std::isnan(e->OpponentAverages[8]));  // 0 / 0 goes on
    EXPECT_FLOAT_EQ(e->OpponentAverages[31], 1);
    EXPECT_EQ(events, 1);

    Box yards = none;
    yards.rushYds = 50;
    AddGame(t, 10, 0, 9, team, 7, 0, yards, Box{});
    e->lastgame_opponent(team, 12, 1);
    // 50 yards over 0 rushes stores the infinity at index 8 and stops there, so index 31 keeps its
    // cleared 0.
    EXPECT_TRUE(std::isinf(e->OpponentAverages[8]));  // x / 0 ends the call
    EXPECT_FLOAT_EQ(e->OpponentAverages[31], 0);
    // The game count is stored in the totals before averaging starts, so it survives the early
    // end.
    EXPECT_FLOAT_EQ(e->OpponentTotals[18], 1);
    // Still 1 from the first call: a computation that ended early raises no event.
    EXPECT_EQ(events, 1);
}

TEST_F(StatsTest, OpponentCallRaisesStatsWithTheLastTeamArrays) {
    AddGame(t, 10, 0, 6, 5, 7, 14);
    Rolling(1);
    std::vector<float> seen;
    e->Stats = [&](const TotalsArray& tt, const TotalsArray& ot, const AveragesArray&, const AveragesArray&) {
        seen = {tt[0], ot[0]};
    };
    // Raises no event itself; its arrays wait for the opponent call, which passes them on with its
    // own. Team 5 scored 14 at home and team 6 scored 7 away.
    e->lastgame_team(5, 12, 1);
    e->lastgame_opponent(6, 12, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0], 14);
    EXPECT_FLOAT_EQ(seen[1], 7);
    e->lastgame_opponent(-1, 12, 1);  // nothing, no event
    EXPECT_FLOAT_EQ(seen[1], 7);
}

TEST(StatsWithoutSeasons, NothingLoadedEndsTheCallQuietly) {
    SharedTables t;  // no season loaded: no game table, no season starts
    DEZarirar e(t);
    int events = 0;
    e.Stats = [&](auto&, auto&, auto&, auto&) { ++events; };
    // A nonzero value left over from before, so the last check can tell clearing from an array
    // that was merely zero.
    e.TeamAverages[0] = 5;
    EXPECT_NO_THROW(e.lastgame_team(3, 4, 1));
    EXPECT_NO_THROW(e.lastgame_opponent(3, 4, 1));
    EXPECT_EQ(events, 0);
    EXPECT_FLOAT_EQ(e.TeamAverages[0], 0);  // cleared before the walk began
}

}  // namespace
}  // namespace kvx
