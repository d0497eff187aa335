/*
 * Runs RunWeek against a real engine on a generated season and checks both the outcome and what is
 * left in the shared formula vector. The fixture's Weekly handler counts events and copies the
 * vector as the engine sees it, which is how the tests tell values used during the call from those
 * put back after it. Scripted messages show whether the engine complained.
 */
#include "windows/predictions/core/prediction_run.h"

#include <gtest/gtest.h>

#include "engine/sample_season_test.h"
#include "season/teams.h"
#include "windows/predictions/core/weekly_rows.h"

namespace kvx::predict {
namespace {

// The engine is built after the seasons are generated and keeps working on the fixture's tables,
// so a test can change a formula slot directly before a run.
struct RunFixture : ::testing::Test {
    SharedTables t;
    std::unique_ptr<DEZarirar> engine;
    ScriptedMessages messages;
    MemoryChooserList frameConfs;
    SavedFormulaArray saved{};
    int weeklyEvents = 0;
    std::array<float, kFormulaSlots> seenByEngine{};
    void SetUp() override {
        test::GenerateSeasons(t, 2, 12);
        engine = std::make_unique<DEZarirar>(t);
        engine->Messages = &messages;
        engine->Weekly = [this](const WeeklyTable&) {
            ++weeklyEvents;
            // RunWeek overwrites slots 1 and 2 after a pool run, so the 0 and 99 can be observed
            // only from inside the event.
            seenByEngine = t.FormulaSettings;
        };
        frameConfs.items = t.ConferenceCodes;
        auto& fs = t.FormulaSettings;
        fs[0] = 6; fs[3] = 50; fs[4] = 50; fs[5] = 50; fs[6] = 50; fs[7] = 5; fs[8] = 1; fs[9] = 4;
        // A season's first week is its start value plus 1, so this is the eighth week of the
        // season at index 0.
        fs[13] = static_cast<float>(t.SeasonStart[0] + 8);
    }
    RunChoices Choices() {
        RunChoices c;
        c.minText = "2";
        c.maxText = "9";
        return c;
    }
};

TEST_F(RunFixture, OneWeeklyEventWhoseRowsAreTheEnginesResults) {
    t.FormulaSettings[1] = 5;
    EXPECT_EQ(RunWeek(*engine, t, frameConfs, Choices(), saved), RunOutcome::Ran);
    EXPECT_EQ(weeklyEvents, 1);
    EXPECT_EQ(saved[1], 5);  // taken before the editor's values went in
    EXPECT_EQ(saved[13], t.FormulaSettings[13]);
    EXPECT_EQ(t.FormulaSettings[1], 2);
    EXPECT_EQ(t.FormulaSettings[2], 9);
    EXPECT_EQ(t.FormulaSettings[24], 0);
    const auto rows = BuildWeeklyRows(engine->WeeklyResults, t, 0, 0, false);
    ASSERT_FALSE(rows.empty());
    for (const GameRow& r : rows) {
        const WeeklyRow& res = engine->WeeklyResults[static_cast<size_t>(r.slot)];
        ASSERT_FALSE(res.Empty);
        EXPECT_EQ(r.cells[kColHomePoints - 1], GridValue(res.Home));
        EXPECT_EQ(r.cells[kColAwayPoints - 1], GridValue(res.Away));
        EXPECT_EQ(r.cells[kColPick - 1].Text(), TeamName(res.Pick));
    }
}

TEST_F(RunFixture, PoolRunUsesZeroAndNinetyNineThenTakesTheEditorsValuesBack) {
    RunChoices c = Choices();
    c.pool = true;
    c.minText = "3 points";  // a leading number counts
    c.maxText = "";          // none: 0
    EXPECT_EQ(RunWeek(*engine, t, frameConfs, c, saved), RunOutcome::Ran);
    EXPECT_EQ(seenByEngine[1], 0);
    EXPECT_EQ(seenByEngine[2], 99);
    EXPECT_EQ(t.FormulaSettings[1], 3);
    EXPECT_EQ(t.FormulaSettings[2], 0);
    // Pool picks pick every predicted game.
    for (const WeeklyRow& r : engine->WeeklyResults) {
        if (!r.Empty) {
            EXPECT_NE(r.Pick, -1);
        }
    }
}

TEST_F(RunFixture, NoWeekOrUnknownConferenceRunsNothingAndAddsNothing) {
    RunChoices c = Choices();
    c.conference = RunChoices::Conference::Code;
    c.code = "XYZ";
    EXPECT_EQ(RunWeek(*engine, t, frameConfs, c, saved), RunOutcome::UnknownConference);
    // The failed lookup must not have added "XYZ" to the frame's list.
    EXPECT_EQ(frameConfs.items, t.ConferenceCodes);

    c.code = "sec";  // the frame's list is matched ignoring case
    EXPECT_EQ(RunWeek(*engine, t, frameConfs, c, saved), RunOutcome::Ran);
    EXPECT_EQ(t.FormulaSettings[24], 1 + frameConfs.FindExact("SEC"));

    // Week 0 lies before the first block and week 1000 beyond the generated ones, so both ends of
    // the range are tried.
    for (float week : {0.f, 1000.f}) {
        t.FormulaSettings[13] = week;
        EXPECT_EQ(RunWeek(*engine, t, frameConfs, Choices(), saved), RunOutcome::NoWeek);
    }
    // Of the four runs so far only the one for "sec" reached the engine.
    EXPECT_EQ(weeklyEvents, 1);
    EXPECT_TRUE(messages.shown.empty());

    // Tables without any season must end in NoWeek too, before the engine can show a message.
    SharedTables empty;
    DEZarirar idle(empty);
    idle.Messages = &messages;
    empty.FormulaSettings[13] = 1;
    EXPECT_EQ(RunWeek(idle, empty, frameConfs, Choices(), saved), RunOutcome::NoWeek);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(RunFixture, NothingChosenKeepsTheConferenceSlot) {
    // The value 3 is arbitrary but not 0, so a run that treated "nothing chosen" as "All
    // Conferences" would be noticed.
    t.FormulaSettings[24] = 3;
    RunChoices c = Choices();
    c.conference = RunChoices::Conference::None;
    RunWeek(*engine, t, frameConfs, c, saved);
    EXPECT_EQ(t.FormulaSettings[24], 3);
}

}  // namespace
}  // namespace kvx::predict
