#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "engine/dezarirar.h"
#include "engine/fixture_test.h"
#include "engine/number_text.h"
#include "engine/run.h"
#include "engine/sample_season_test.h"
#include "platform/full_disk_test.h"
#include "platform/services.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using test::AddGame;
using test::Box;

// Every pair k (home 10 + 2k, away 11 + 2k) is predicted 28 to 17 in week 2:
// in week 1 the home team scored 28 on 280 rushing yards and the away team 17
// on 170, against opponents that gained nothing.
class RunTest : public ::testing::Test {
protected:
    SharedTables t;
    ScriptedMessages messages;
    std::unique_ptr<DEZarirar> e;
    FormulaVector f{};
    LimitsArray limits{0, 100, 0, 100, 1};
    fs::path dir;
    std::vector<std::string> events;
    std::vector<std::string> percents, statuses;
    std::atomic<bool> stop{false};

    static int Home(int k) { return 10 + 2 * k; }
    static int Away(int k) { return 11 + 2 * k; }

    void SetUp() override {
        test::MakeSeasons(t, {4});
        e = std::make_unique<DEZarirar>(t);
        e->Messages = &messages;
        e->Evaluator = SearchEvaluator::Straight;
        dir = fs::temp_directory_path() / ("kvx_run_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        e->ProgramFolder = dir;
        f[1] = 3;
        f[2] = 10;
        f[3] = 100;
        f[6] = 100;
        f[8] = 1;
        f[9] = 1;
        f[13] = 2;
        e->Weekly = [&](const WeeklyTable&) { events.push_back("Weekly"); };
        e->Progress = [&](const FormulaRecord&, const FormulaRecord&, const std::string& p, const std::string& s) {
            events.push_back("Progress " + p);
            percents.push_back(p);
            statuses.push_back(s);
        };
        e->Finished = [&] { events.push_back("Finished"); };
    }
    void TearDown() override { fs::remove_all(dir); }

    // Adds pair k: its week-1 history and its week-2 game.
    void Pair(int k, int homePts, int awayPts, float spread, float total = 50, bool homeField = true) {
        Box h, x, a;
        h.rushYds = 280;
        x.rushYds = 0;
        a.rushYds = 170;
        AddGame(t, 0, 2 * k, 100, Home(k), 7, 28, h, x);
        AddGame(t, 0, 2 * k + 1, 101, Away(k), 7, 17, a, x);
        AddGame(t, 1, k, Away(k), Home(k), awayPts, homePts, Box{}, Box{}, homeField);
        t.Spread(1, k) = spread;
        t.Total(1, k) = total;
    }

    WeeklyTable RunWeek(const FormulaVector& from, const FormulaVector& to, bool single = false, int home = 0,
                        int away = 0) {
        WeeklyTable seen{};
        e->Weekly = [&](const WeeklyTable& r) {
            events.push_back("Weekly");
            seen = r;
        };
        t.FormulaSettings = from;
        EXPECT_TRUE(e->TestFormulas(false, home, away, from, to, false, limits, false, false, single));
        return seen;
    }
    WeeklyTable RunWeek() { return RunWeek(f, f); }

    std::string Read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(RunTest, PicksAndGradesSides) {
    struct Case {
        int home, away;
        float spread;
        int pick;  // -1 none, 0 home, 1 away
        const char* result;
    } cases[] = {
        {27, 17, -7, 0, "Win"},  {24, 17, -7, 0, "Tie"}, {20, 17, -7, 0, "Loss"},
        {27, 17, -8, -1, ""},    // edge 3 equals Min
        {27, 17, -1, -1, ""},    // edge 10 equals Max
        {30, 17, -16, 1, "Win"},  // away edge 5: 30 < 17 + 16
        {-1, -1, -7, 0, ""},     // not played: picked, not graded
    };
    for (int k = 0; k < 7; ++k) Pair(k, cases[k].home, cases[k].away, cases[k].spread);
    const WeeklyTable w = RunWeek();
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(w[k].Empty);
        EXPECT_FLOAT_EQ(w[k].Home, 28);
        EXPECT_FLOAT_EQ(w[k].Away, 17);
        EXPECT_EQ(w[k].Pick, cases[k].pick < 0 ? -1 : cases[k].pick == 0 ? Home(k) : Away(k));
        EXPECT_EQ(w[k].Result, cases[k].result);
    }
    EXPECT_TRUE(w[7].Empty);  // no teams: never evaluated
    EXPECT_FLOAT_EQ(e->BestFormula[9], 2);
    EXPECT_FLOAT_EQ(e->BestFormula[10], 1);
    EXPECT_FLOAT_EQ(e->BestFormula[11], 1);
    const std::vector<std::string> expected = {"Progress 0", "Weekly", "Progress 100", "Finished"};
    EXPECT_EQ(events, expected);
}

TEST_F(RunTest, GivenOptionsStandInForTheSharedTable) {
    Pair(0, 27, 17, -7);
    // The shared table names a conference the season lacks: read, it refuses.
    t.FormulaSettings = f;
    t.FormulaSettings[24] = 99;
    EXPECT_FALSE(e->TestFormulas(false, 0, 0, f, f, false, limits, false, false));
    FormulaVector options = f;
    e->Options = &options;
    bool weekly = false;
    e->Weekly = [&](const WeeklyTable& r) { weekly = !r[0].Empty; };
    EXPECT_TRUE(e->TestFormulas(false, 0, 0, f, f, false, limits, false, false));
    EXPECT_TRUE(weekly);
    EXPECT_FLOAT_EQ(t.FormulaSettings[24], 99);
}

TEST_F(RunTest, FiltersTotalsNeutralSiteOtherFactorsAndNoLine) {
    Pair(0, 27, 17, 0);  // pick'em
    Pair(1, 30, 20, -7, 50);
    Pair(2, 20, 20, -7, 40, false);
    t.Game(1, 1, kInjuries) = 3;
    t.Game(1, 1, kWeather) = 2;
    t.Game(1, 1, kPsychological) = -1;

    // Favourites only: the pick'em game has no favourite.
    FormulaVector g = f;
    g[2] = 12;
    g[20] = 1;
    WeeklyTable w = RunWeek(g, g);
    EXPECT_EQ(w[0].Pick, -1);
    EXPECT_EQ(w[1].Pick, Home(1));

    // Totals: 45 predicted against 50 is an under (final 50: a tie), against
    // 40 an over (final 40: a tie).
    g = f;
    g[14] = 1;
    w = RunWeek(g, g);
    EXPECT_EQ(w[1].Pick, kUnderTeam);
    EXPECT_EQ(w[1].Result, "Tie");
    EXPECT_EQ(w[2].Pick, kOverTeam);
    EXPECT_EQ(w[2].Result, "Tie");

    // Home field 6 and other factors: +3 +2 -1 +0 gives 4, half to each side;
    // the neutral site gets no home field.
    g = f;
    g[0] = 6;
    g[15] = 1;
    w = RunWeek(g, g);
    EXPECT_FLOAT_EQ(w[0].Home, 31);
    EXPECT_FLOAT_EQ(w[0].Away, 14);
    EXPECT_FLOAT_EQ(w[1].Home, 33);
    EXPECT_FLOAT_EQ(w[1].Away, 12);
    EXPECT_FLOAT_EQ(w[2].Home, 28);
    EXPECT_FLOAT_EQ(w[2].Away, 17);

    // No line: the spread counts as 0, and the shared lines stay as they are.
    g = f;
    g[2] = 12;
    g[17] = 1;
    w = RunWeek(g, g);
    EXPECT_EQ(w[1].Pick, Home(1));  // edge 11
    EXPECT_FLOAT_EQ(t.Spread(1, 1), -7);
}

TEST_F(RunTest, PowerPointsAndTheWeekOneRule) {
    EXPECT_FLOAT_EQ(engine::PowerPoints(160), 60);
    EXPECT_FLOAT_EQ(engine::PowerPoints(40), 0);
    EXPECT_FLOAT_EQ(engine::PowerPoints(70), -30);
    EXPECT_FLOAT_EQ(engine::PowerPoints(100.00001f), 0);

    AddGame(t, 0, 0, 3, 2, 10, 20);
    t.Spread(0, 0) = -30;
    FormulaVector g = f;
    g[9] = 0;
    g[13] = 1;
    g[2] = 40;
    const WeeklyTable w = RunWeek(g, g);
    EXPECT_FALSE(w[0].Empty);
    EXPECT_EQ(w[0].Pick, -1);
}

TEST_F(RunTest, ConferenceOptionNamesTheItemOfTheOptionLessOneRounded) {
    Pair(0, 27, 17, -7);
    t.TeamConference[Home(0)] = t.TeamConference[Away(0)] = "BE";  // item 1
    for (float option : {2.0f, 2.5f, 1.5f, 1.0f}) {
        SCOPED_TRACE(option);
        FormulaVector g = f;
        g[24] = option;
        const WeeklyTable w = RunWeek(g, g);
        // 2.5 - 1 rounds to 2 ("B10"), 1.5 - 1 to 0 ("ACC").
        EXPECT_EQ(w[0].Empty, option != 2.0f);
    }
}

TEST_F(RunTest, SingleGamePredictsTheChosenTeamsIntoRowZero) {
    Pair(0, 27, 17, -7);
    Pair(1, 27, 17, -7);
    // Home of pair 1 against away of pair 0: they do not meet in week 2.
    const WeeklyTable w = RunWeek(f, f, true, Home(1), Away(0));
    EXPECT_FALSE(w[0].Empty);
    EXPECT_FLOAT_EQ(w[0].Home, 28);
    EXPECT_FLOAT_EQ(w[0].Away, 17);
    EXPECT_EQ(w[0].Result, "");
    EXPECT_TRUE(w[1].Empty);
    EXPECT_FLOAT_EQ(e->BestFormula[9] + e->BestFormula[10], 0);
}

TEST_F(RunTest, RequestsThatCannotRunAreReportedBeforeAnyEvent) {
    Pair(0, 27, 17, -7);
    FormulaVector g = f;
    g[13] = 9;  // four weeks loaded
    t.FormulaSettings = g;
    EXPECT_FALSE(e->TestFormulas(false, 0, 0, g, g, false, limits, false, false));
    g = f;
    t.FormulaSettings = g;
    t.FormulaSettings[24] = 20;
    EXPECT_FALSE(e->TestFormulas(false, 0, 0, g, g, false, limits, false, false));
    t.FormulaSettings[24] = 0.25f;
    EXPECT_FALSE(e->TestFormulas(false, 0, 0, g, g, false, limits, false, false));
    t.FormulaSettings[24] = 0;
    g[8] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(e->TestFormulas(false, 0, 0, g, g, false, limits, false, false));
    EXPECT_FALSE(e->TestFormulas(false, -1, 12, f, f, false, limits, false, false, true));  // single game, no home team
    // Ranges whose combinations no 64-bit count holds (stopped at once should
    // the run start).
    e->StopFlag = &stop;
    stop = true;
    FormulaVector lo = f, hi = f;
    for (int k : {0, 1, 2, 7, 9}) lo[k] = -1e6f, hi[k] = 1e6f;
    lo[9] = 0, hi[8] = 1e5f;
    for (int k : {3, 6}) lo[k] = 0, hi[k] = 1e6f;
    t.FormulaSettings = lo;
    EXPECT_FALSE(e->TestFormulas(false, 0, 0, lo, hi, false, limits, false, false));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(messages.shown.size(), 6u);
}

TEST_F(RunTest, OneCombinationOverSeveralWeeksReportsEachWeek) {
    Pair(0, 27, 17, -7);
    FormulaVector b = f;
    b[13] = 4;
    t.FormulaSettings = f;
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, f, b, false, limits, false, false));
    const std::vector<std::string> expected = {"Progress 0", "Progress 50", "Progress 100", "Weekly",
                                               "Progress 100", "Finished"};
    EXPECT_EQ(events, expected);
}

TEST_F(RunTest, QuickRunOfOneCombinationReportsTheWeekLikeAPredictionRun) {
    Pair(0, 27, 17, -7);
    WeeklyTable seen{};
    e->Weekly = [&](const WeeklyTable& r) {
        events.push_back("Weekly");
        seen = r;
    };
    t.FormulaSettings = f;
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, f, f, false, limits, false, true));
    EXPECT_EQ(e->CombinationTotal, 1);
    const std::vector<std::string> expected = {"Progress 0", "Weekly", "Progress 100", "Finished"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(seen[0].Pick, Home(0));
    EXPECT_EQ(seen[0].Result, "Win");
}

TEST_F(RunTest, LoopValuesAndCombinationCounts) {
    Pair(0, 27, 17, -2);
    auto count = [&](int slot, float lo, float hi, bool quick = false) {
        FormulaVector a = f, b = f;
        a[slot] = lo;
        b[slot] = hi;
        t.FormulaSettings = a;
        events.clear();
        EXPECT_TRUE(e->TestFormulas(false, 0, 0, a, b, true, limits, false, quick));
        return e->CombinationTotal;
    };
    EXPECT_EQ(count(8, 0.5f, 0.8f), 4);
    // The Good files keep the running multiplier: 0.5, 0.6, 0.70000005, 0.8000001.
    EXPECT_EQ(Read("Good2.fla").substr(0, 13), "0,3,10,0.7,10");
    EXPECT_EQ(Read("Good3.fla").substr(0, 17), "0,3,10,0.8000001,");
    EXPECT_EQ(count(3, 50, 60), 3);
    EXPECT_EQ(count(0, 5, 4), 0);
    const std::vector<std::string> onlyFinished = {"Finished"};
    EXPECT_EQ(events, onlyFinished);
    // Quick: R * (2 * S + 1), sweeps of 0.5 for home field.
    EXPECT_EQ(count(0, 0, 2, true), 1 * (2 * 5 + 1));
}

TEST_F(RunTest, QuickSearchSweepsFromTheMiddleAndReturnsToTheBest) {
    Pair(0, 27, 17, -7);  // every combination below picks the home team and wins
    FormulaVector a = f, b = f;
    a[1] = b[1] = 0;
    a[8] = 0.9f, b[8] = 1.1f;
    a[0] = 0, b[0] = 1;
    t.FormulaSettings = a;
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, a, b, true, limits, false, true));
    EXPECT_EQ(e->CombinationTotal, 1 * (2 * (3 + 3) + 1));
    // Start in the middle; sweep the multiplier, then home field (in halves),
    // twice, each time back to the best, which stays the first combination.
    const char* expected[] = {"0.5,0,10,1,", "0.5,0,10,0.9,", "0.5,0,10,1,", "0.5,0,10,1.1,", "0,0,10,1,",
                              "0.5,0,10,1,", "1,0,10,1,",     "0.5,0,10,0.9,", "0.5,0,10,1,", "0.5,0,10,1.1,",
                              "0,0,10,1,",   "0.5,0,10,1,",  "1,0,10,1,"};
    for (int n = 0; n < 13; ++n) {
        const std::string line = Read("Good" + std::to_string(n) + ".fla");
        EXPECT_EQ(line.substr(0, std::strlen(expected[n])), expected[n]) << n;
    }
    EXPECT_FLOAT_EQ(e->BestFormula[0], 0.5f);
    EXPECT_FLOAT_EQ(e->BestFormula[8], 1);
}

TEST_F(RunTest, ProgressCadenceOfALongRun) {
    Pair(0, 27, 17, -7);
    FormulaVector a = f, b = f;
    a[0] = 0, b[0] = 4;
    a[1] = 0, b[1] = 4;
    a[2] = 10, b[2] = 15;
    t.FormulaSettings = a;
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, a, b, false, limits, false, false));
    EXPECT_EQ(e->CombinationTotal, 150);
    const std::vector<std::string> expected = {"13.33", "26.67", "40", "53.33", "66.67", "80", "93.33", "100"};
    EXPECT_EQ(percents, expected);
    EXPECT_EQ(events.back(), "Finished");
}

TEST_F(RunTest, StopEndsEveryModePromptlyWithFinalEvents) {
    Pair(0, 27, 17, -7);
    e->StopFlag = &stop;
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick);
        FormulaVector a = f, b = f;
        a[0] = 0, b[0] = 20;
        a[1] = 0, b[1] = 10;
        a[2] = 10, b[2] = 20;
        const FormulaVector a0 = a, b0 = b;
        stop = false;
        events.clear();
        e->Progress = [&](const FormulaRecord&, const FormulaRecord&, const std::string& p, const std::string&) {
            events.push_back("Progress " + p);
            if (e->CombinationCount >= 20) stop = true;
        };
        t.FormulaSettings = a;
        ASSERT_TRUE(e->TestFormulas(false, 0, 0, a, b, false, limits, false, quick));
        EXPECT_LE(e->CombinationCount, 21);
        EXPECT_EQ(a, a0);
        EXPECT_EQ(b, b0);
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.back(), "Finished");
        EXPECT_EQ(events[events.size() - 2].rfind("Progress ", 0), 0u);
    }
}

TEST_F(RunTest, BestAndWorstTreatZeroLikeAnyValue) {
    Pair(0, 20, 17, -7);  // every pick loses
    FormulaVector a = f, b = f;
    b[2] = 11;
    t.FormulaSettings = a;
    ASSERT_TRUE(e->TestFormulas(true, 0, 0, a, b, false, limits, false, false));
    EXPECT_FLOAT_EQ(e->BestFormula[2], 10);  // both 0 %: the first stays
    EXPECT_FLOAT_EQ(e->WorstFormula[2], 10);
    EXPECT_FLOAT_EQ(e->WorstFormula[12], 0);
}

class FixedClock {
public:
    FixedClock() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    static std::chrono::system_clock::time_point Now() {
        return std::chrono::system_clock::from_time_t(992608245);  // 06-15-2001 12:30:45 UTC
    }
};

TEST_F(RunTest, FormulaListNamesTotalsAndEachOptionThatWasOn) {
    FixedClock clock;
    e->Clock = &FixedClock::Now;
    for (int k = 0; k < 4; ++k) Pair(k, 27, 17, -7);
    struct Case {
        int slot;
        const char* line;
    } cases[] = {{14, "These Formulas were generated for Over/Unders\r\n"},
                 {16, "Power Ratings were ON\r\n"},
                 {10, "Separate Home/Away was ON\r\n"},
                 {17, "No Line option was ON\r\n"}};
    for (const Case& on : cases) {
        FormulaVector a = f;
        a[static_cast<size_t>(on.slot)] = 1;
        t.FormulaSettings = a;
        ASSERT_TRUE(e->TestFormulas(false, 0, 0, a, a, true, limits, false, false)) << on.line;
        const std::string list = Read("FormulaList.txt");
        for (const Case& c : cases) {
            const bool listed = list.find(c.line) != std::string::npos;
            EXPECT_EQ(listed, c.slot == on.slot) << "with slot " << on.slot << " on: " << c.line;
        }
        EXPECT_EQ(list.find("generated for Sides") != std::string::npos, on.slot != 14);
        // The option lines stand between the ranges and the limits, in this order.
        if (on.slot != 14) { EXPECT_LT(list.find("Multiplier:"), list.find(on.line)); }
        EXPECT_LT(list.find(on.line), list.find("Unit win rate between"));
    }
}

TEST_F(RunTest, FormulaListFormulaFilesAndWeeklyReportAreExact) {
    FixedClock clock;
    e->Clock = &FixedClock::Now;
    const struct {
        int home, away;
        float spread;
    } games[] = {{27, 17, -7}, {24, 17, -7}, {20, 17, -7}, {27, 17, -8}, {27, 17, -1}, {30, 17, -16}, {-1, -1, -7}};
    for (int k = 0; k < 7; ++k) Pair(k, games[k].home, games[k].away, games[k].spread);
    FormulaVector a = f, b = f;
    b[1] = 4;
    t.FormulaSettings = a;
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, a, b, true, limits, true, false));
    const std::string sep(52, '=');
    const std::string expected =
        sep + "\r\nThe following formula list was started on 06-15-2001 at 12:30:45\r\n" + sep +
        "\r\nThese Formulas were generated for Sides\r\n" + sep +
        "\r\nFormula Ranges used were as follows:\r\n"
        "Run for weeks:2 - 2\r\nRolling Average:1 - 1\r\nMin. Point Diff.:3 - 4\r\nMax. Point Diff.:10 - 10\r\n"
        "Home Field Adv.:0 - 0\r\n% Offense:100 - 100\r\n% Defense:0 - 0\r\n% Rushing:100 - 100\r\n"
        "% Passing:0 - 0\r\nTurnovers:0 - 0\r\nMultiplier:1 - 1\r\n\r\n"
        "Unit win rate between 0 - 100\r\nWin percentage between 0 - 100\r\n\r\n"
        "Formula        W-L-T     Winning%  Unit Win\r\n"
        "Good0.fla      2-1-1     66.7 %    .90\r\n"
        "Good1.fla      1-0-0     100.0 %   1.00\r\n"
        "\r\n" + sep + "\r\nFormula list was completed on 06-15-2001 at 12:30:45\r\n" + sep + "\r\n\r\n";
    EXPECT_EQ(Read("FormulaList.txt"), expected);
    EXPECT_EQ(Read("Good0.fla"), "0,3,10,1,100,0,1,100,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
    EXPECT_EQ(Read("Good1.fla"), "0,4,10,1,100,0,1,100,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
    // The second Progress shows the report of the first combination (then
    // the best); the final one that of the second, which became best.
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0], "");
    const std::string head = "            Weekly            Season\r\nWeek        W-L-T   Win%       W-L-T      Win%\r\n\r\n";
    EXPECT_EQ(statuses[1], head + "2 of 2001   2-1-1   66.67%     2-1-1      66.67%\r\n");
    EXPECT_EQ(statuses[2], head + "2 of 2001   1-0-0   100.00%    1-0-0      100.00%\r\n");
}

TEST_F(RunTest, SaveLimitsDecideGoodAndBadFilesAndTheBest) {
    struct Case {
        int wins;  // of ten home picks
        LimitsArray limits;
        bool good, bad, best;
    } cases[] = {
        {6, {0, 100, 0, 100, 5}, true, false, true},    // P .6, U 1.6; reversed .4, -2.6
        {6, {0, 100, 60, 100, 5}, false, false, true},  // at the low limit: not saved
        {6, {0, 100, 50, 60, 5}, true, false, true},    // at the high limit: saved
        {6, {-3, 100, 0, 100, 5}, true, true, true},
        {6, {0, 100, 0, 100, 11}, false, false, false},  // too few decided picks
        {3, {0, 100, 0, 100, 5}, false, true, true},     // reversed .7, 3.7
        {10, {0, 10, 0, 100, 5}, true, false, true},     // units at the high limit
        {10, {10, 100, 0, 100, 5}, false, false, true},  // and at the low one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wins) + " wins, limits " + std::to_string(c.limits[2]) + " " +
                     std::to_string(c.limits[4]));
        for (int k = 0; k < 10; ++k) Pair(k, k < c.wins ? 27 : 20, 17, -7);
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
        e->ClearBest();
        t.FormulaSettings = f;
        ASSERT_TRUE(e->TestFormulas(false, 0, 0, f, f, true, c.limits, false, false));
        EXPECT_EQ(fs::exists(dir / "Good0.fla"), c.good);
        EXPECT_EQ(fs::exists(dir / "Bad0.fla"), c.bad);
        EXPECT_FLOAT_EQ(e->BestFormula[9], c.best ? static_cast<float>(c.wins) : 0.0f);
        // A Bad file's line shows the combination's own record.
        if (c.wins == 3) {
            EXPECT_NE(Read("FormulaList.txt").find("\r\nBad0.fla       3-7-0     30.0 %    -4.70\r\n"),
                      std::string::npos);
        }
    }
}

TEST_F(RunTest, UnwritableFormulaFileIsReportedAndNotListed) {
    Pair(0, 27, 17, -7);
    fs::create_directories(dir / "Good0.fla");  // a folder where the file would go
    FormulaVector a = f, b = f;
    b[2] = 11;
    t.FormulaSettings = a;
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, a, b, true, limits, false, false));
    const std::string list = Read("FormulaList.txt");
    EXPECT_EQ(list.find("Good0.fla"), std::string::npos);
    EXPECT_NE(list.find("Good1.fla"), std::string::npos);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Could not write 1 file(s) in " + dir.string() + ": Good0.fla (Is a directory)");
}

// A list the run could not write is reported with the system's reason, the
// earlier search's list stays whole, and the engine knows the list in the
// folder is not this search's, until a search that saves writes one again.
TEST_F(RunTest, AListThatCannotBeWrittenSaysWhyAndIsKnownForAnEarlierOne) {
    Pair(0, 27, 17, -7);
    t.FormulaSettings = f;
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, f, f, true, limits, false, false));
    ASSERT_TRUE(e->ListNotWritten().empty());
    const std::string earlier = Read("FormulaList.txt");
    ASSERT_NE(earlier.find("Good0.fla"), std::string::npos);
    fs::remove(dir / "Good0.fla");

    // A disk that holds a formula file but not the list: the formula files
    // are small, the list is not.
    const std::string folder = dir.string();
    const struct {
        bool goodIsFolder;
        rlim_t room;
        std::string told, why;
    } cases[] = {
        {false, 300, "Could not write 1 file(s) in " + folder + ": FormulaList.txt (File too large)", "File too large"},
        // Files refused for one reason: the reason is told once.
        {false, 10, "Could not write 2 file(s) in " + folder + ": Good0.fla, FormulaList.txt (File too large)",
         "File too large"},
        {true, 300,
         "Could not write 2 file(s) in " + folder + ": Good0.fla (Is a directory), FormulaList.txt (File too large)",
         "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        messages.shown.clear();
        if (c.goodIsFolder) fs::create_directories(dir / "Good0.fla");
        {
            kvx::testing::FullDisk full(c.room);
            ASSERT_TRUE(e->TestFormulas(false, 0, 0, f, f, true, limits, false, false));
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.told);
        EXPECT_EQ(e->ListNotWritten(), c.why);
        EXPECT_EQ(Read("FormulaList.txt"), earlier);
        fs::remove_all(dir / "Good0.fla");
    }
    // A folder in the list's place.
    fs::remove(dir / "FormulaList.txt");
    fs::create_directories(dir / "FormulaList.txt");
    messages.shown.clear();
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, f, f, true, limits, false, false));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Could not write 1 file(s) in " + folder + ": FormulaList.txt (Is a directory)");
    EXPECT_EQ(e->ListNotWritten(), "Is a directory");

    // A search that saves nothing writes no list and changes nothing of it;
    // the next that saves and writes its list clears it.
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, f, f, false, limits, false, false));
    EXPECT_EQ(e->ListNotWritten(), "Is a directory");
    fs::remove_all(dir / "FormulaList.txt");
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, f, f, true, limits, false, false));
    EXPECT_TRUE(e->ListNotWritten().empty());
    const std::string written = Read("FormulaList.txt");
    EXPECT_NE(written.find("Good0.fla"), std::string::npos);

    // A search that breaks off as it starts its list wrote none either.
    e->Clock = []() -> std::chrono::system_clock::time_point { throw std::runtime_error("no clock"); };
    EXPECT_THROW(e->TestFormulas(false, 0, 0, f, f, true, limits, false, false), std::runtime_error);
    e->Clock = nullptr;
    EXPECT_EQ(e->ListNotWritten(), "the search ended before its list was written");
    EXPECT_EQ(Read("FormulaList.txt"), written);
}

TEST_F(RunTest, FilesOfTheSameNameInAnotherCaseAreReplaced) {
    Pair(0, 27, 17, -7);
    { std::ofstream(dir / "formulalist.TXT") << "old"; }
    { std::ofstream(dir / "GOOD0.FLA") << "old"; }
    t.FormulaSettings = f;
    ASSERT_TRUE(e->TestFormulas(false, 0, 0, f, f, true, limits, false, false));
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_NE(Read("formulalist.TXT").find("Good0.fla"), std::string::npos);
    EXPECT_EQ(Read("GOOD0.FLA"), "0,3,10,1,100,0,1,100,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
}

TEST(RunRolling, SeasonToDateFollowsTheRollingValueBeingEvaluated) {
    SharedTables t;
    test::GenerateSeasons(t, 2);
    DEZarirar e(t);
    e.Evaluator = SearchEvaluator::Straight;
    const fs::path dir = fs::temp_directory_path() / ("kvx_rolling_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    e.ProgramFolder = dir;
    FormulaVector f{};
    f[0] = 3, f[1] = 1, f[2] = 10, f[3] = 50, f[6] = 50, f[8] = 1, f[13] = static_cast<float>(t.SeasonStart[0] + 4);
    FormulaVector to = f;
    to[13] = f[13] + 3;
    LimitsArray limits{-1000, 1000, -1, 100, 0};
    auto record = [&](float lo, float hi) {
        FormulaVector a = f, b = to;
        a[9] = lo;
        b[9] = hi;
        t.FormulaSettings = a;
        EXPECT_TRUE(e.TestFormulas(false, 0, 0, a, b, false, limits, false, false));
        return std::vector<float>{e.BestFormula[9], e.BestFormula[10], e.BestFormula[11]};
    };
    const auto zero = record(0, 0), one = record(1, 1);
    EXPECT_NE(zero, one);
    // Searching 0..1 keeps whichever is better; each value on its own terms.
    const auto both = record(0, 1);
    EXPECT_TRUE(both == zero || both == one);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kvx

namespace kvx {
namespace {

TEST(RunFastExit, AHandlerThatThrowsLeavesTheSearchWithoutHanging) {
    SharedTables t;
    test::GenerateSeasons(t, 2);
    DEZarirar e(t);
    e.Evaluator = SearchEvaluator::Fast;
    e.Threads = 3;
    FormulaVector a{}, b{};
    a[3] = b[3] = 50, a[6] = b[6] = 50, a[8] = b[8] = 1;
    a[13] = static_cast<float>(t.SeasonStart[0] + 3), b[13] = a[13] + 3;
    a[1] = 0, b[1] = 5, a[2] = 6, b[2] = 20, a[0] = 0, b[0] = 5;
    t.FormulaSettings = a;
    e.Progress = [](auto&, auto&, auto&, auto&) { throw std::runtime_error("host failure"); };
    EXPECT_THROW(e.TestFormulas(false, 0, 0, a, b, false, LimitsArray{}, false, false), std::runtime_error);
    // The instance is usable again.
    int finished = 0;
    e.Progress = nullptr;
    e.Finished = [&] { ++finished; };
    EXPECT_TRUE(e.TestFormulas(false, 0, 0, a, b, false, LimitsArray{}, false, false));
    EXPECT_EQ(finished, 1);
}


// Records whose first-compared rate only ties best's may still take best
// (the other rate breaks the tie), so they are never passed over as ones
// that leave best as it is; the fast search's workers rely on this with
// rates read blocks earlier.
TEST(RunRecordStep, ARecordTyingBestsFirstRateIsNeverPassedOver) {
    SharedTables t;
    DEZarirar e(t);
    struct Case {
        bool sortByWin;
        engine::Tally first, tie;  // tie: first's compared rate, a better other one
    };
    // 12-10 and 1-0 are both one unit up; 2-2 and 1-1 both win half.
    for (const Case& k : {Case{false, {12, 10, 0}, {1, 0, 0}}, Case{true, {2, 2, 0}, {1, 1, 0}}}) {
        SCOPED_TRACE(k.sortByWin ? "by win rate" : "by units");
        engine::RunState rs(e, k.sortByWin, 0, 0, FormulaVector{}, FormulaVector{}, false, LimitsArray{0, 100, 0, 100, 0},
                            false, false, false);
        engine::Combo c{};
        rs.RecordTally(c, k.first);
        rs.RecordTally(c, engine::Tally{0, 30, 0});  // a worst below both
        engine::RunState::Bounds b;
        ASSERT_TRUE(rs.CurrentBounds(b));
        const double p = static_cast<double>(k.tie.w) / (k.tie.w + k.tie.l), u = k.tie.w - 1.1 * k.tie.l;
        EXPECT_FALSE(rs.Unchanged(u, u, p, p, b));
        EXPECT_FALSE(rs.Unchanged(u, u, p, p));
        const FormulaRecord before = e.BestFormula;
        c.hfa = 1;
        rs.RecordTally(c, k.tie);
        EXPECT_NE(std::memcmp(&before, &e.BestFormula, sizeof before), 0) << "the tie did not take best";
    }
}

// The percentage a long run's Progress carries is the rounded share of the
// run done at every event, however seldom it is formatted. An event comes
// every 20th combination, so a total of 20 T gives the shares k / T of every
// count k: each count of runs of T combinations, T as below, and a few more
// counts than the total (a run may count past it).
TEST(RunProgressText, EveryCountCarriesItsOwnRoundedShare) {
    SharedTables t;
    DEZarirar e(t);
    for (const int64_t runOf : {int64_t{101}, int64_t{137}, int64_t{9999}, int64_t{10000}, int64_t{10001},
                                int64_t{20003}, int64_t{187110}, int64_t{3742200}}) {
        SCOPED_TRACE(runOf);
        const int64_t total = 20 * runOf;
        int64_t events = 0, wrong = 0;
        e.Progress = [&](const FormulaRecord&, const FormulaRecord&, const std::string& p, const std::string&) {
            ++events;
            const std::string expected = engine::PercentText(static_cast<double>(e.CombinationCount) / total);
            if (p != expected && ++wrong <= 3) ADD_FAILURE() << e.CombinationCount << ": " << p << " not " << expected;
        };
        engine::RunState rs(e, false, 0, 0, FormulaVector{}, FormulaVector{}, false, LimitsArray{0, 100, 0, 100, 0},
                            false, false, false);
        e.CombinationCount = 0;
        e.CombinationTotal = total;
        ASSERT_TRUE(rs.Pass(total + 400));
        EXPECT_EQ(events, runOf + 20);
        EXPECT_EQ(wrong, 0);
    }
}

// The same share at single counts, in any order and under totals that change
// between events: small totals whose every count has an event, and totals
// where a count's share is only just inside or outside the last text's
// rounding interval, up to and past the largest exact count of a double.
TEST(RunProgressText, CountsAtTheRoundingEdgesOfAnyTotal) {
    SharedTables t;
    DEZarirar e(t);
    int64_t events = 0, wrong = 0;
    e.Progress = [&](const FormulaRecord&, const FormulaRecord&, const std::string& p, const std::string&) {
        ++events;
        const std::string expected =
            engine::PercentText(static_cast<double>(e.CombinationCount) / static_cast<double>(e.CombinationTotal));
        if (p != expected && ++wrong <= 5)
            ADD_FAILURE() << e.CombinationCount << " of " << e.CombinationTotal << ": " << p << " not " << expected;
    };
    engine::RunState rs(e, false, 0, 0, FormulaVector{}, FormulaVector{}, false, LimitsArray{0, 100, 0, 100, 0},
                        false, false, false);
    // One event at count x: the cadence's step ends on it.
    int64_t last = 0;
    auto probe = [&](int64_t x) {
        last = x;
        const int64_t step = e.CombinationTotal > 100 ? 20 : 1;
        const int64_t before = events;
        e.CombinationCount = x - step;
        ASSERT_TRUE(rs.Pass(step));
        EXPECT_EQ(events - before, e.CombinationTotal >= 2 ? 1 : 0) << x;
    };
    constexpr int64_t k2p53 = int64_t{1} << 53;
    // Each total follows the one before in the same run, the small ones
    // twice over so that a range kept from a larger total would show.
    for (const int64_t total : {int64_t{20}, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{20}, int64_t{21},
                                int64_t{100}, int64_t{2}, int64_t{101}, int64_t{3742200}, int64_t{20}, k2p53 - 12345,
                                k2p53 - 1, k2p53, k2p53 + 1, int64_t{3} << 54, int64_t{3742200}}) {
        SCOPED_TRACE(total);
        e.CombinationTotal = total;
        if (last > 0) probe(last);  // the count the previous total's text was kept for
        if (total <= 100) {
            for (int64_t x = total + 2; x >= 1; --x) probe(x);
            for (int64_t x = 1; x <= total + 2; ++x) probe(x);
            continue;
        }
        const double T = static_cast<double>(total);
        for (const int64_t scaled : {int64_t{0}, int64_t{1}, int64_t{4999}, int64_t{5000}, int64_t{6667},
                                     int64_t{9999}, int64_t{10000}}) {
            const int64_t middle = static_cast<int64_t>(static_cast<double>(scaled) / 10000.0 * T);
            for (const double edge : {-0.5, -0.49, 0.49, 0.5}) {
                const auto near = static_cast<int64_t>((static_cast<double>(scaled) + edge) / 10000.0 * T);
                for (int64_t d = -40; d <= 40; ++d) {
                    if (near + d < 1) continue;
                    probe(std::max<int64_t>(middle, 20));  // the interval's own text first
                    probe(near + d);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace kvx
