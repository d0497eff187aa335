/*
 * Checks the season generator by the records it makes in memory, the season files it writes and
 * the odd records it adds on request. The tests generate a season from a year and options and look
 * at rules the records must keep, rather than comparing them with stored data. Generation has to
 * be repeatable for this, since the file test generates a written season again to compare the
 * sizes.
 */
#include "tools/season_gen.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "season/teams.h"

using namespace kvx;
using namespace kvx::tools;
namespace fs = std::filesystem;

TEST(SeasonGenerator, SameYearAndSeedGiveTheSameSeason) {
    EXPECT_EQ(GenerateSeason(2001), GenerateSeason(2001));
    EXPECT_NE(GenerateSeason(2001), GenerateSeason(2000));
    SeasonGenOptions other;
    other.seed = 7;
    EXPECT_NE(GenerateSeason(2001), GenerateSeason(2001, other));
}

TEST(SeasonGenerator, SeasonsArePlausible) {
    for (int year = 1983; year <= 2001; ++year) {
        std::vector<GameRecord> games = GenerateSeason(year);
        ASSERT_FALSE(games.empty());
        // The last record tells how many weeks there are, which is right only while the records
        // are sorted by week, as the loop below checks.
        int weeks = games.back().Week;
        EXPECT_GE(weeks, 12);
        EXPECT_LE(weeks, 15);
        // One element more than there are weeks, so that week numbers, which start at 1, index
        // directly.
        std::vector<std::set<int>> teamsOfWeek(static_cast<size_t>(weeks) + 1);
        std::vector<int> perWeek(static_cast<size_t>(weeks) + 1, 0);
        int prevWeek = 1, unplayed = 0, neutral = 0, withLine = 0;
        double lineError = 0;
        for (const GameRecord& g : games) {
            EXPECT_EQ(g.Year, year);
            ASSERT_GE(g.Week, prevWeek);  // sorted, no gaps
            EXPECT_LE(g.Week, prevWeek + 1);
            prevWeek = g.Week;
            EXPECT_LE(++perWeek[g.Week], 66);
            EXPECT_FALSE(TeamName(g.HomeTeam).empty());
            EXPECT_FALSE(TeamName(g.AwayTeam).empty());
            EXPECT_TRUE(teamsOfWeek[g.Week].insert(g.HomeTeam).second) << "a team plays twice in a week";
            EXPECT_TRUE(teamsOfWeek[g.Week].insert(g.AwayTeam).second);
            neutral += g.HasHomeTeam == 0;
            // A 0-0 score counts as a game not yet played. It may stand only in the last week and
            // skips the statistics checks below.
            if (g.HScore + g.AScore == 0) {
                ++unplayed;
                EXPECT_EQ(g.Week, weeks);
                continue;
            }
            // Both possession times together make one hour: 31:04 and 28:56 are 1864 + 1736 = 3600
            // seconds.
            EXPECT_EQ((g.HTOPM + g.ATOPM) * 60 + g.HTOPS + g.ATOPS, 3600);
            EXPECT_LE(g.HPC, g.HPA);
            EXPECT_LE(g.AFumL, g.AFum);
            EXPECT_GT(g.HRY + g.HPY, 100);
            if (!g.OU.IsZero()) {
                ++withLine;
                // The line is on the scale of away minus home points: a 21-24 result is -3, so a
                // line of -3.5 misses it by 0.5.
                lineError += std::fabs(g.AScore - g.HScore - g.Line.ToDouble());
                EXPECT_GE(g.OU.ToDouble(), 20);
                EXPECT_LE(g.OU.ToDouble(), 90);
            }
        }
        EXPECT_EQ(unplayed, 2);
        EXPECT_GT(neutral, 15);  // the bowl week at least
        // Lines sit near the results: a typical miss of a real line is 10-14 points.
        EXPECT_LT(lineError / withLine, 16.0) << year;
        EXPECT_GT(lineError / withLine, 6.0) << year;
        // Byes: not every team plays every week.
        EXPECT_LT(perWeek[2] * 2, static_cast<int>(teamsOfWeek[2].size()) + 20);
    }
}

TEST(SeasonGenerator, WritesASampleFolderAndImportLines) {
    fs::path dir = fs::temp_directory_path() / ("kvx-gen-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(&dir)));
    ASSERT_TRUE(WriteSampleSeasons(dir, 1999, 3));
    for (int year : {1999, 2000, 2001}) {
        std::vector<GameRecord> back;
        ASSERT_TRUE(ReadAllRecords(dir / (std::to_string(year) + ".kvx"), back));
        EXPECT_EQ(back.size(), GenerateSeason(year).size());
    }
    SharedTables t;
    std::vector<std::string> labels = LoadSeasonsQuietly(t, dir, 2001, 3);
    // Each of the three seasons takes 19 weeks, 3 * 19 = 57, although a generated season plays at
    // most 15.
    EXPECT_EQ(t.WeekCount, 57);
    EXPECT_EQ(labels, t.WeekLabels);
    // Three seasons ending in 2001 begin with 1999, so the labels run from the oldest season on.
    EXPECT_EQ(labels.front(), "Wk 1 of 1999");
    fs::remove_all(dir);

    GameRecord g = GenerateSeason(2001).front();
    std::string line = ImportLineOf(g, 1);
    // 42 commas separate 43 fields, beginning with the year and the week.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 42);
    EXPECT_EQ(line.substr(0, 7), "2001,1,");
    EXPECT_EQ(line.substr(line.size() - 2), ",1");
}

TEST(SeasonGenerator, WritesWhatRealSeasonsHoldOnlyWhenAsked) {
    SeasonGenOptions real;
    real.firstWeekGames = 70;
    real.badTeamNumber = true;
    real.hugeLine = true;
    // Both seasons share the year and the default seed, so the oddities found below come from the
    // options alone.
    const std::vector<GameRecord> plain = GenerateSeason(2001), games = GenerateSeason(2001, real);
    auto count = [](const std::vector<GameRecord>& v, auto&& pred) {
        return std::count_if(v.begin(), v.end(), pred);
    };
    // 70 lies above the 66 games that a plain week may hold. The three oddities sit in weeks 1, 2
    // and 3, one to a week.
    EXPECT_EQ(count(games, [](const GameRecord& g) { return g.Week == 1; }), 70);
    EXPECT_EQ(count(games, [](const GameRecord& g) { return g.AwayTeam == kBadTeamNumber && g.Week == 2; }), 1);
    EXPECT_EQ(count(games, [](const GameRecord& g) { return std::fabs(g.Line.ToDouble()) > 1000 && g.Week == 3; }), 1);
    // The plain sample holds none of it.
    EXPECT_LE(count(plain, [](const GameRecord& g) { return g.Week == 1; }), 66);
    EXPECT_EQ(count(plain, [](const GameRecord& g) {
                  return g.HomeTeam >= kTeamCount || g.AwayTeam >= kTeamCount || std::fabs(g.Line.ToDouble()) > 1000;
              }), 0);
}
