#include <gtest/gtest.h>

#include "engine/dezarirar.h"
#include "engine/fixture_test.h"
#include "engine/sample_season_test.h"
#include "engine/tables_access.h"
#include "platform/services.h"

namespace kvx {
namespace {

using test::AddGame;

// One season of four weeks: week 1 A 21 - B 14 (A home) and C 30 - D 0 (C
// home); week 2 A 17 at C 10. A and B are "ACC", C and D "SEC".
class PowerTest : public ::testing::Test {
protected:
    static constexpr int A = 1, B = 2, C = 3, D = 4;
    SharedTables t;
    ScriptedMessages messages;
    std::unique_ptr<DEZarirar> e;
    void SetUp() override {
        test::MakeSeasons(t, {4});
        t.TeamConference[C] = "SEC";
        t.TeamConference[D] = "SEC";
        AddGame(t, 0, 0, B, A, 14, 21);
        AddGame(t, 0, 1, D, C, 0, 30);
        AddGame(t, 1, 0, A, C, 17, 10);
        e = std::make_unique<DEZarirar>(t);
        e->Messages = &messages;
    }
};

TEST_F(PowerTest, OneTeamIsRatedScaledAndSeesItsOpponentsRatings) {
    int events = 0;
    e->PowerRating = [&](auto&, auto&, auto&, auto&, int oneTeam) {
        ++events;
        EXPECT_EQ(oneTeam, 0);
    };
    ASSERT_TRUE(e->CalcCollegePR(3, A, 0));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(e->LoopIndex, A);
    // Margins: 18.5 at C (the half rounds to even: 18), 10 against B.
    EXPECT_FLOAT_EQ(e->OffenseMargins(2, A), 18.5f);
    EXPECT_FLOAT_EQ(e->DefenseMargins(2, A), 20);
    EXPECT_EQ(e->WeekOpponents(2, A), C);
    EXPECT_EQ(e->WeekOpponents(1, A), B);
    // 114 / 115 / 114.5 scaled by the ACC's 118 / 120 / 119.
    EXPECT_FLOAT_EQ(t.ConfRatings[0][1], 118);
    EXPECT_FLOAT_EQ(t.ConfRatings[0][2], 120);
    EXPECT_FLOAT_EQ(e->PowerTable[A][1], 114 * 118 / 100.0f);
    EXPECT_FLOAT_EQ(e->PowerTable[A][2], 138);
    EXPECT_NEAR(e->PowerTable[A][3], 136.255, 1e-4);
    // Opponents C (87.12 / 92.92) and B (106.2 / 108), each scaled by its own
    // conference.
    EXPECT_NEAR(e->PowerTable[A][4], 96.66, 1e-4);
    EXPECT_NEAR(e->PowerTable[A][5], 100.46, 1e-4);
    EXPECT_NEAR(e->PowerTable[A][6], 98.56, 1e-4);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PowerTest, AnUnplayedSlotEndsTheWeeksScan) {
    ASSERT_TRUE(e->CalcCollegePR(3, C, 0));
    EXPECT_EQ(e->WeekOpponents(1, C), D);
    // The same game behind a scheduled one that has no score yet is never reached.
    AddGame(t, 0, 2, D, C, 0, 30);
    AddGame(t, 0, 1, 7, 8, 0, 0);
    ASSERT_TRUE(e->CalcCollegePR(3, C, 0));
    EXPECT_EQ(e->WeekOpponents(1, C), -1);
    EXPECT_EQ(e->WeekOpponents(2, C), A);
}

TEST_F(PowerTest, EveryTeamModeRatesTeamZeroAndUsesMinusOneForNone) {
    AddGame(t, 2, 0, 0, A, 3, 10);  // team 0 plays in week 3
    ASSERT_TRUE(e->CalcCollegePR(3, -1, 0));
    EXPECT_NE(e->PowerTable[0][3], 0);
    EXPECT_EQ(e->LoopIndex, A);  // the last team of the week in number order
    // Rating team 0 alone rates team 0 only.
    ASSERT_TRUE(e->CalcCollegePR(3, 0, 0));
    EXPECT_EQ(e->LoopIndex, 0);
    EXPECT_FLOAT_EQ(e->PowerTable[B][1], 0);
    // A week without games has nobody to rate.
    ASSERT_TRUE(e->CalcCollegePR(4, -1, 0));
    EXPECT_EQ(e->LoopIndex, -1);
}

TEST_F(PowerTest, EveryTeamScheduleSeesHigherNumberedOpponentsRated) {
    AddGame(t, 2, 0, C, A, 0, 0);  // both play in week 3, not yet scored
    AddGame(t, 2, 1, D, B, 0, 0);
    ASSERT_TRUE(e->CalcCollegePR(3, -1, 0));
    const auto& p = e->PowerTable;
    // A met B (week 1) and C (week 2), both rated and scaled by now.
    EXPECT_NE(p[C][1], 0);
    EXPECT_FLOAT_EQ(p[A][4], static_cast<float>((static_cast<double>(p[B][1]) + p[C][1]) / 2));
    EXPECT_FLOAT_EQ(p[A][5], static_cast<float>((static_cast<double>(p[B][2]) + p[C][2]) / 2));
    EXPECT_NEAR(p[A][4], 96.66, 1e-4);  // the one-team request's figure
}

TEST_F(PowerTest, WeeksWithoutAGameAreNotGamesAgainstTeamZero) {
    ASSERT_TRUE(e->CalcCollegePR(4, D, 0));  // D played week 1 only
    EXPECT_EQ(e->WeekOpponents(2, D), -1);
    // Schedule strength over the one opponent C alone.
    EXPECT_NE(e->PowerTable[D][4], 0);
    EXPECT_FLOAT_EQ(e->PowerTable[D][4], e->PowerTable[C][1]);
}

TEST_F(PowerTest, LowerDivisionRulesAndTheMarginCap) {
    t.TeamConference[D] = "1AA";
    AddGame(t, 2, 0, D, A, 0, 90);  // A beats a 1AA visitor by 90
    ASSERT_TRUE(e->CalcPowerRating(4, D, 0));
    EXPECT_FLOAT_EQ(e->PowerTable[D][1], 100);  // every margin of a 1AA team is 0
    EXPECT_FLOAT_EQ(e->PowerTable[D][2], 100);
    ASSERT_TRUE(e->CalcPowerRating(4, A, 0));
    // D allowed 60 a game: 90 - 60 = 30 without a win bonus, capped at 21;
    // the defence keeps its bonus: 0 - 0 + 10.
    EXPECT_FLOAT_EQ(e->OffenseMargins(3, A), 21);
    EXPECT_FLOAT_EQ(e->DefenseMargins(3, A), 10);
}

TEST_F(PowerTest, LowerDivisionRowIsScaledAlikeOnEveryRequest) {
    t.TeamConference[D] = "1AA";
    ASSERT_TRUE(e->CalcCollegePR(3, 12, -1));
    const float first = e->PowerTable[12][3];
    EXPECT_FLOAT_EQ(first, 0.8f * t.ConfRatings[12][3]);
    ASSERT_TRUE(e->CalcCollegePR(3, 12, -1));
    EXPECT_FLOAT_EQ(e->PowerTable[12][3], first);
}

TEST_F(PowerTest, ConferenceModeLowerDivisionRulesTestTheRowsOwnCode) {
    t.TeamConference[D] = "1AA";
    // SEC (row 8): week 2 C loses to A at home (O 10 - 12 - 10, D 19 - 17 - 10);
    // week 1 C beats the 1AA visitor D 30 - 0, who allowed 30: no offensive
    // bonus, defence 0 - 0 + 10.
    ASSERT_TRUE(e->CalcCollegePR(3, 8, -1));
    EXPECT_FLOAT_EQ(e->OffenseMargins(1, 8), 0);
    EXPECT_FLOAT_EQ(e->DefenseMargins(1, 8), 10);
    EXPECT_EQ(e->WeekOpponents(1, 8), 12);
    EXPECT_FLOAT_EQ(t.ConfRatings[8][1], 94);
    EXPECT_FLOAT_EQ(t.ConfRatings[8][2], 101);
    // The 1AA row caps every margin at 0, whatever team number 12 plays for.
    ASSERT_TRUE(e->CalcCollegePR(3, 12, -1));
    EXPECT_FLOAT_EQ(t.ConfRatings[12][1], 100);
    EXPECT_FLOAT_EQ(t.ConfRatings[12][2], 100);
}

TEST_F(PowerTest, UnknownConferenceGetsNoScalingAndIsReportedOnce) {
    t.TeamConference[A] = "XYZ";
    t.TeamConference[B] = "XYZ";
    ASSERT_TRUE(e->CalcCollegePR(3, A, 0));
    EXPECT_FLOAT_EQ(e->PowerTable[A][1], 114);  // unscaled
    EXPECT_FLOAT_EQ(e->PowerTable[B][1], 90);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("XYZ"), std::string::npos);
    EXPECT_EQ(t.ConferenceCodes.size(), 13u);  // nothing appended
}

TEST_F(PowerTest, RequestsOutsideTheTablesAreReportedOnce) {
    int events = 0;
    e->PowerRating = [&](auto&, auto&, auto&, auto&, int) { ++events; };
    EXPECT_FALSE(e->CalcCollegePR(500, -1, 0));
    EXPECT_FALSE(e->CalcCollegePR(3, 25, -1));
    EXPECT_FALSE(e->CalcCollegePR(3, 300, 0));
    EXPECT_EQ(events, 0);
    ASSERT_EQ(messages.shown.size(), 3u);
    for (const auto& m : messages.shown) {  // plain boxes under the program's title
        EXPECT_EQ(m.icon, MsgIcon::None) << m.text;
        EXPECT_EQ(m.title, "");
        EXPECT_EQ(m.buttons, MsgButtons::OK);
    }
}

TEST_F(PowerTest, RatingAgainWithoutAResetForgetsTheEarlierSchedule) {
    ASSERT_TRUE(e->CalcPowerRating(3, A, 0));
    EXPECT_EQ(e->WeekOpponents(2, A), C);
    t.Game(1, 0, kAwayPoints) = -1;  // the week-2 game loses its score
    t.Game(1, 0, kHomePoints) = -1;
    ASSERT_TRUE(e->CalcPowerRating(3, A, 0));
    EXPECT_EQ(e->WeekOpponents(2, A), -1);
    EXPECT_FLOAT_EQ(e->PowerTable[A][4], e->PowerTable[B][1]);  // B alone
}

TEST_F(PowerTest, TeamWithoutGamesIsAverage) {
    ASSERT_TRUE(e->CalcPowerRating(3, 50, 0));
    EXPECT_FLOAT_EQ(e->PowerTable[50][1], 100);
    EXPECT_FLOAT_EQ(e->PowerTable[50][2], 100);
    EXPECT_FLOAT_EQ(e->PowerTable[50][3], 100);
}


TEST_F(PowerTest, TeamListIsRefusedWholeForATeamOutsideTheTable) {
    int events = 0;
    e->PowerRating = [&](auto&, auto&, auto&, auto&, int) { ++events; };
    EXPECT_FALSE(e->CalcCollegePRTeams(3, {A, 278}));
    EXPECT_FALSE(e->CalcCollegePRTeams(0, {A}));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(messages.shown.size(), 2u);
    ASSERT_TRUE(e->CalcCollegePRTeams(3, {}));  // nothing listed: an empty table
    EXPECT_EQ(events, 1);
    EXPECT_EQ(e->LoopIndex, -1);
}

// The one-pass request over the teams of every conference on a generated
// season gives each team the row its own one-team request gives it, whether
// every week counts or only the latest games with the high and low dropped.
struct TeamListCase {
    float rolling, discard;
    int weeksIn;  // weeks into the newest season; 0: its last loaded week
};
class PowerTeamList : public ::testing::TestWithParam<TeamListCase> {};
INSTANTIATE_TEST_SUITE_P(Settings, PowerTeamList,
                         ::testing::Values(TeamListCase{0, 0, 8}, TeamListCase{3, 1, 0}, TeamListCase{4, 0, 5}));

TEST_P(PowerTeamList, EqualsOneRequestPerTeamOnAGeneratedSeason) {
    SharedTables t;
    test::GenerateSeasons(t, 2);
    t.FormulaSettings[9] = GetParam().rolling;
    t.FormulaSettings[11] = GetParam().discard;
    ScriptedMessages messages;
    DEZarirar e(t);
    e.Messages = &messages;
    const int week = GetParam().weeksIn ? t.SeasonStart[0] + GetParam().weeksIn : engine::LoadedWeeks(t);
    std::vector<int> listed;
    for (int team = 0; team < kTeamCount; ++team) {
        const std::string& code = t.TeamConference[team];
        if (code.size() > 1 && code != "1AA") listed.push_back(team);
    }
    ASSERT_GT(listed.size(), 50u);
    // A listed team without a game in the week (the generator leaves byes).
    std::array<char, kTeamCount> plays{};
    for (int s = 0; s < kSlotsPerWeek; ++s) {
        const int a = t.Game(week - 1, s, kAwayTeam), h = t.Game(week - 1, s, kHomeTeam);
        if (a == h) continue;
        if (a >= 0 && a < kTeamCount) plays[a] = 1;
        if (h >= 0 && h < kTeamCount) plays[h] = 1;
    }
    int bye = -1;
    for (int team : listed)
        if (!plays[team]) bye = team;
    ASSERT_GE(bye, 0);

    int events = 0;
    PowerTableArray pass{};
    e.PowerRating = [&](const PowerTableArray& table, auto&, auto&, auto&, int oneTeam) {
        ++events;
        EXPECT_EQ(oneTeam, 0);
        pass = table;
    };
    ASSERT_TRUE(e.CalcCollegePRTeams(week, listed));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(e.LoopIndex, listed.back());
    e.PowerRating = nullptr;  // the one-team requests below must not overwrite the pass

    std::array<bool, 7> allZero;
    allZero.fill(true);
    for (int team : listed) {
        ASSERT_TRUE(e.CalcCollegePR(week, team, 0));
        for (int c = 0; c < 7; ++c) {
            EXPECT_EQ(pass[team][c], e.PowerTable[team][c]) << "team " << team << " column " << c;
            if (pass[team][c] != 0) allZero[c] = false;
        }
    }
    for (int c = 1; c < 7; ++c) EXPECT_FALSE(allZero[c]) << "column " << c;
    EXPECT_NE(pass[bye][3], 0);
    EXPECT_NE(pass[bye][6], 0);

    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
}

}  // namespace
}  // namespace kvx
