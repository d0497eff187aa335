/*
 * These tests pin down what a finished engine result becomes in the window: grid rows, pick codes
 * and line limits. A small fixture builds one loaded week with four contrasting games, and each
 * row test changes a single setting before building the rows again. The smaller helpers are
 * checked with literal values chosen at rounding ties and at the ends of their ranges. Pick codes
 * and limits need no tables, so those tests fill a bare result table and read the answer back by
 * slot.
 */
#include "windows/predictions/core/weekly_rows.h"

#include <gtest/gtest.h>

#include "engine/fixture_test.h"
#include "season/teams.h"

namespace kvx::predict {
namespace {

using test::AddGame;

// One week of four game slots: a played win, an unpredicted game, a played
// loss on a neutral site, and an unplayed game of team 0 with a total.
struct WeekFixture {
    SharedTables t;
    WeeklyTable results{};
    // The games are added before their spreads and totals are set. Slot 1 gets no result, so it
    // keeps the default state, which counts as unpredicted.
    WeekFixture() {
        test::MakeSeasons(t, {10});
        t.TeamConference[11] = "SEC";
        t.TeamConference[12] = "B10";
        AddGame(t, 0, 0, 11, 12, 21, 17);
        AddGame(t, 0, 1, 13, 14, 10, 14);
        AddGame(t, 0, 2, 15, 16, 3, 30, {}, {}, false);
        AddGame(t, 0, 3, 0, 17, 0, 0);
        t.Spread(0, 0) = -3.5f;
        t.Spread(0, 3) = 7;
        t.Total(0, 3) = 45.5f;
        // Slot 13 counts weeks from 1, so the value 1 names block 0, where the four games were
        // added.
        t.FormulaSettings[13] = 1;
        // The fields are the unpredicted flag, the picked team, the outcome, the home points and
        // the away points, in that order.
        results[0] = {false, 11, "Win", 20.25f, 24.5f};
        results[2] = {false, 15, "Loss", 27.f, 13.75f};
        results[3] = {false, 17, "", 30.f, 10.f};
    }
};

TEST(WeeklyRows, RowsShowTheEnginesResultsWithTheirColours) {
    WeekFixture f;
    const auto rows = BuildWeeklyRows(f.results, f.t, 0, 0, false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].slot, 0);
    EXPECT_EQ(rows[1].slot, 2);  // the unpredicted slot 1 is left out
    EXPECT_EQ(rows[2].slot, 3);  // team 0 is a real team
    // Row numbers stay consecutive although slot 1 is skipped, so a row number cannot stand in for
    // a slot number.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].row, i + 1);

    const GameRow& r = rows[0];
    EXPECT_EQ(r.back, kOddRowColour);
    EXPECT_EQ(r.cells[kColAway - 1].Text(), TeamName(11) + "(SEC)");
    EXPECT_EQ(r.fore[kColAway - 1], static_cast<int64_t>(ConferenceColour("SEC")));
    EXPECT_EQ(r.cells[kColHome - 1].Text(), TeamName(12) + "(B10)");
    EXPECT_EQ(r.fore[kColHome - 1], static_cast<int64_t>(ConferenceColour("B10")));
    // The cells hold the engine's unrounded floats. Rounding happens only in the column's format,
    // where 20.25 shows as 20.3.
    EXPECT_EQ(r.cells[kColHomePoints - 1], GridValue(20.25f));
    EXPECT_EQ(r.cells[kColAwayPoints - 1], GridValue(24.5f));
    EXPECT_EQ(r.cells[kColHomePoints - 1].Formatted("0.0"), "20.3");
    EXPECT_EQ(r.cells[kColPick - 1].Text(), TeamName(11));
    EXPECT_EQ(r.fore[kColPick - 1], kPickColour);
    EXPECT_EQ(r.cells[kColScore - 1].Text(), "21 - 17");
    EXPECT_EQ(r.cells[kColWinLoss - 1].Text(), "Win");
    EXPECT_EQ(r.fore[kColWinLoss - 1], kWinColour);
    EXPECT_EQ(r.cells[kColLine - 1], GridValue(-3.5f));

    EXPECT_EQ(rows[1].back, kNeutralSiteColour);  // an even row, but neutral
    EXPECT_EQ(rows[1].fore[kColWinLoss - 1], kLossColour);
    // Unplayed: no score, no outcome; a total gives "spread/total".
    EXPECT_TRUE(rows[2].cells[kColScore - 1].IsEmpty());
    EXPECT_TRUE(rows[2].cells[kColWinLoss - 1].IsEmpty());
    EXPECT_EQ(rows[2].cells[kColLine - 1].Text(), "7/45.5");
    EXPECT_EQ(rows[2].back, kOddRowColour);
}

TEST(WeeklyRows, NeutralSiteShadeWinsAtOddAndEvenRowsAndOverAPicture) {
    WeekFixture f;
    f.results[1] = {false, 13, "Tie", 1.f, 2.f};  // now slot 2 is row 3 (odd)
    auto rows = BuildWeeklyRows(f.results, f.t, 0, 0, false);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].back, kEvenRowColour);
    EXPECT_EQ(rows[1].fore[kColWinLoss - 1], kTieColour);
    EXPECT_EQ(rows[2].back, kNeutralSiteColour);
    // With a picture set, the odd and even shades give way to -1, while the neutral-site colour
    // stays because it carries information.
    rows = BuildWeeklyRows(f.results, f.t, 0, 0, true);
    EXPECT_EQ(rows[0].back, -1);
    EXPECT_EQ(rows[1].back, -1);
    EXPECT_EQ(rows[2].back, kNeutralSiteColour);
}

TEST(WeeklyRows, NoRowsWithoutAWeekOrWithoutPredictedGames) {
    WeekFixture f;
    // A default table has every slot unpredicted, and slot 24 is not negative here, so no game
    // qualifies for a row.
    EXPECT_TRUE(BuildWeeklyRows(WeeklyTable{}, f.t, 0, 0, false).empty());
    // Ten weeks are loaded, so valid blocks run from 0 to 9. Week 0 gives block -1 and week 11
    // gives block 10, just outside at either end.
    for (float week : {0.f, -1.f, 11.f, 500.f}) {
        f.t.FormulaSettings[13] = week;
        EXPECT_TRUE(BuildWeeklyRows(f.results, f.t, 0, 0, false).empty()) << week;
    }
    SharedTables none;  // nothing loaded at all
    none.FormulaSettings[13] = 1;
    EXPECT_EQ(WeekBlockOf(none), -1);
    EXPECT_TRUE(BuildWeeklyRows(f.results, none, 0, 0, false).empty());
    EXPECT_EQ(NoGamesHeader("All Conferences", "Wk 3 of 2001"),
              "No Games scheduled in the All Conferences on Wk 3 of 2001");
}

TEST(WeeklyRows, NegativeConferenceSlotShowsUnpredictedGamesFromTheCurrentGame) {
    WeekFixture f;
    // A negative slot 24 lets games through without a prediction. Starting at slot 1 leaves slots
    // 1, 2 and 3, and the one existing row moves the first of them to row 2.
    f.t.FormulaSettings[24] = -1;
    // A search writes one game at a time onto the rows already there.
    const auto rows = BuildWeeklyRows(WeeklyTable{}, f.t, 1, 1, false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].slot, 1);
    EXPECT_EQ(rows[0].row, 2);
    // An unpredicted game has empty points cells, not zeros that could be read as a forecast.
    EXPECT_TRUE(rows[0].cells[kColHomePoints - 1].IsEmpty());
}

TEST(WeeklyRows, LineCellShowsTheSpreadAloneWithoutATotal) {
    EXPECT_EQ(LineCell(0, 0), GridValue(0.f));  // neither spread nor total: 0
    EXPECT_EQ(LineCell(-7.5f, 0), GridValue(-7.5f));
    EXPECT_EQ(LineCell(0, 41.5f).Text(), "0/41.5");
}

TEST(WeeklyRows, GridHeightFollowsRowsAndStaysInsideTheWindow) {
    // A pixel counts as 15 twips here: 20 * 15 * 3 + 380 = 1280, well under the cap of 8000.
    EXPECT_EQ(GridHeightTwips(20, 3, 9000), 20 * 15 * 3 + 380);
    EXPECT_EQ(GridHeightTwips(20, 0, 9000), 410);
    // Sixty rows would need 18380 twips, so the cap of 9000 - 1000 decides.
    EXPECT_EQ(GridHeightTwips(20, 60, 9000), 8000);
    EXPECT_EQ(GridHeightTwips(20, 3, 800), 0);  // never negative
}

TEST(WeeklyRows, PoolValueAndSortKeys) {
    EXPECT_EQ(PoolValue(GridValue(24.f), GridValue(20.f), GridValue(-3.5f)), 0);     // |0.5| -> 0
    EXPECT_EQ(PoolValue(GridValue(24.f), GridValue(20.f), GridValue(-2.5f)), 2);     // 1.5 -> 2
    // Only the spread before the slash counts: 10 - 20 - 2.5 = -12.5, and the tie goes to the even
    // 12. The 45 plays no part.
    EXPECT_EQ(PoolValue(GridValue(10.f), GridValue(20.f), GridValue("-2.5/45")), 12);  // |-12.5| -> 12
    struct Case {
        int column, order, type;
    };
    // Points and line columns use sort type 100 and the rest use 102. Teams, score and pool sort
    // in order 1, the others in order 2.
    for (const Case& c : {Case{1, 1, 102}, Case{2, 2, 100}, Case{3, 1, 102}, Case{4, 2, 100}, Case{5, 2, 100},
                          Case{6, 2, 102}, Case{7, 1, 102}, Case{8, 2, 102}, Case{9, 1, 102}}) {
        const GridSortKey k = SortKeyFor(c.column);
        EXPECT_EQ(k.Column, c.column);
        EXPECT_EQ(k.Order, c.order) << c.column;
        EXPECT_EQ(k.Type, c.type) << c.column;
    }
}

TEST(PickCodesTest, CodesOfPickedTeamsAndBlanksWithoutAPick) {
    WeeklyTable r{};
    r[0] = {false, 11, "", 1, 2};
    r[1] = {false, -1, "", 1, 2};
    r[2] = {true, 7, "", 0, 0};  // unpredicted: whatever the pick field holds
    // The under and over picks are special team numbers with fixed four-letter codes, unlike the
    // three blanks of a slot without a pick.
    r[3] = {false, kUnderTeam, "", 1, 2};
    r[4] = {false, kOverTeam, "", 1, 2};
    const auto codes = PickCodes(r);
    ASSERT_EQ(codes.size(), static_cast<size_t>(kSlotsPerWeek));
    EXPECT_EQ(codes[0], TeamShortName(11));
    EXPECT_EQ(codes[1], "   ");
    EXPECT_EQ(codes[2], "   ");
    EXPECT_EQ(codes[3], "UNDR");
    EXPECT_EQ(codes[4], "OVER");
    EXPECT_EQ(codes[65], "   ");
}

TEST(RangeTableTest, LimitsRoundEveryValueToATenthWithTiesAwayFromZero) {
    struct Case {
        float home, away, min, max;
        bool totals;
        float e1, e2, e4, e5;
    };
    // Without totals, the expectations fit away less home, each first read to a tenth, with min
    // widened and max narrowed by 0.05 before the last rounding. The first case gives 3 - 1 - 0.05
    // = 1.95, so 2.0, and 3 + 1 + 0.05 = 4.05, so 4.1. With totals the sum replaces the difference
    // and the signs swap: 43.3 + 1 + 0.05 = 44.35, so 44.4.
    const Case cases[] = {
        {20.f, 23.f, 1.f, 4.f, false, 2.0f, -1.0f, 4.1f, 7.0f},
        {20.25f, 23.f, 1.f, 4.f, false, 1.7f, -1.3f, 3.8f, 6.7f},    // H 20.25 reads 20.3
        {20.f, 23.f, 1.25f, 4.f, false, 1.7f, -1.0f, 4.4f, 7.0f},    // Min 1.25 reads 1.3
        {23.f, 20.f, 1.f, 4.f, false, -4.1f, -7.0f, -2.0f, 1.0f},    // negative ties away from zero
        {20.25f, 23.f, 1.f, 4.f, true, 44.4f, 47.3f, 42.3f, 39.4f},
        {20.04f, 23.04f, 0.f, 99.f, true, 43.1f, 142.0f, 43.0f, -56.0f},
    };
    for (const Case& c : cases) {
        WeeklyTable r{};
        r[5] = {false, 1, "", c.home, c.away};
        const RangeLimits l = RangeTable(r, c.min, c.max, c.totals);
        SCOPED_TRACE(testing::Message() << c.home << " " << c.away << " " << c.min << " " << c.max << " " << c.totals);
        EXPECT_TRUE(l.filled[5]);
        EXPECT_EQ(l(1, 5), c.e1);
        EXPECT_EQ(l(2, 5), c.e2);
        EXPECT_EQ(l(4, 5), c.e4);
        EXPECT_EQ(l(5, 5), c.e5);
        EXPECT_EQ(l(0, 5), 0.f);
        EXPECT_EQ(l(3, 5), 0.f);
    }
}

TEST(RangeTableTest, AnUnpredictedGameGetsNoLimits) {
    WeeklyTable r{};
    r[0] = {true, -1, "", 0, 0};
    // No team is picked here, yet the game counts as predicted. The flag decides whether limits
    // are filled, not the pick: 0 - 3 - 0.05 = -3.05 rounds to -3.1.
    r[1] = {false, -1, "", 10.f, 10.f};
    const RangeLimits l = RangeTable(r, 3.f, 8.f, false);
    EXPECT_FALSE(l.filled[0]);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(l(k, 0), 0.f);
    EXPECT_TRUE(l.filled[1]);
    EXPECT_EQ(l(1, 1), -3.1f);
}

}  // namespace
}  // namespace kvx::predict
