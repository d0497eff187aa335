/*
 * Checks the smart prediction helpers on fixed values and the whole run on generated seasons. The
 * plain tests cover search ranges, file names and the merge of a best record. The SmartWeek
 * fixture writes sample seasons to a temporary folder and loads them into tables, so that its
 * tests can compare the games read from the file with the loaded ones, and the run's results with
 * engines driven by hand.
 */
#include "windows/predictions/core/smart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/fixture_test.h"
#include "engine/formula_file.h"
#include "tools/season_gen.h"

namespace kvx::predict {
namespace {

namespace fs = std::filesystem;

// The weeks sit around the points where the start of the range changes. Sides first reach back
// four full weeks at week 5 (1-4) and totals three at week 4 (1-3); week 1 has nothing before it
// and stays 1-1.
TEST(SmartRanges, WeeksSearchedAndPoolDifferences) {
    struct Case {
        float week;
        bool totals;
        float from, to;
    } cases[] = {{7, false, 3, 6}, {7, true, 4, 6}, {1, false, 1, 1}, {1, true, 1, 1},
                 {3, false, 1, 2}, {4, true, 1, 3}, {5, false, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.week);
        FormulaVector s{};
        s[13] = c.week;
        const SmartRanges r = SmartSearchRanges(s, c.totals, false);
        EXPECT_EQ(r.from[13], c.from);
        EXPECT_EQ(r.to[13], c.to);
    }
    // One set of settings serves both calls. The option in slot 10 must survive in both, while the
    // one in slot 16 must survive for sides and turn to 0 for totals.
    FormulaVector s{};
    s[13] = 7;
    s[10] = 1;
    s[16] = 1;
    const SmartRanges sides = SmartSearchRanges(s, false, true);
    EXPECT_EQ(sides.from[1], 0);
    EXPECT_EQ(sides.to[2], 99);
    EXPECT_EQ(sides.from[0], 5);
    EXPECT_EQ(sides.to[9], 5);
    EXPECT_EQ(sides.from[16], 1);
    EXPECT_EQ(sides.to[24], -1);
    const SmartRanges totals = SmartSearchRanges(s, true, false);
    EXPECT_EQ(totals.from[1], 2);
    EXPECT_EQ(totals.to[2], 8);
    EXPECT_EQ(totals.from[14], 1);
    EXPECT_EQ(totals.from[16], 0);  // power ratings belong to sides
    EXPECT_EQ(totals.from[10], 1);
}

// Teams 1 and 23 spell the same digits as teams 12 and 3, so three requests for "W7123.FLA" must
// give three names. The shared set is what makes the second and third differ.
TEST(SmartFileNames, NamesAndCollisionsWithinARun) {
    EXPECT_EQ(SmartFileName(7, 12, 105), "W712105.FLA");
    EXPECT_EQ(SmartFileName(12, 0, 1234), "W120123.FLA");
    std::set<std::string> written;
    EXPECT_EQ(UniqueSmartFileName(SmartFileName(7, 1, 23), written), "W7123.FLA");
    EXPECT_EQ(UniqueSmartFileName(SmartFileName(7, 12, 3), written), "W7123_2.FLA");
    EXPECT_EQ(UniqueSmartFileName(SmartFileName(7, 12, 3), written), "W7123_3.FLA");
}

TEST(SmartFormulaOfBest, PassingAndRushingComeFromTheirOwnEntries) {
    FormulaVector snap{};
    snap[10] = 1;
    snap[13] = 9;
    snap[24] = 3;
    FormulaRecord best{};
    // Each entry holds its index plus one, so a value shows which entry it came from: 7 in slot 5
    // can only be entry 6, and 15 in slot 9 only entry 14.
    for (size_t k = 0; k < best.size(); ++k) best[k] = static_cast<float>(k + 1);
    const FormulaVector f = SmartFormula(snap, best);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[5], 7);  // passing %: entry 6
    EXPECT_EQ(f[6], 6);  // rushing %: entry 5
    EXPECT_EQ(f[9], 15);
    EXPECT_EQ(f[10], 1);
    EXPECT_EQ(f[13], 9);
    EXPECT_EQ(f[24], -1);
}

struct SmartWeek : ::testing::Test {
    SharedTables t;
    fs::path dir;
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() /
              ("kvx_smart_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        tools::SeasonGenOptions o;
        // A fixed seed and equal week bounds give the same seasons on each run, long enough for a
        // week 7 with weeks before it to search.
        o.seed = 11;
        o.minWeeks = o.maxWeeks = 12;
        tools::WriteSampleSeasons(dir, 2000, 2, o);
        tools::LoadSeasonsQuietly(t, dir, 2001, 2);
        t.ConferenceCodes = test::kCodes;
        t.FormulaSettings.fill(0);
        auto& f = t.FormulaSettings;
        f[1] = 2; f[2] = 9; f[3] = 50; f[4] = 50; f[8] = 1; f[9] = 4;
        // Slot 13 counts weeks across all loaded seasons, so week 7 of the first season in the
        // tables is its start plus 7.
        f[13] = static_cast<float>(t.SeasonStart[0] + 7);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Weeks count from 1 and labels from 0, hence the minus one.
    std::string Label() const { return t.WeekLabels[static_cast<size_t>(t.FormulaSettings[13]) - 1]; }
};

TEST_F(SmartWeek, EachGameIsPredictedWithItsOwnBestAndItsFileHoldsIt) {
    std::string error;
    std::vector<SmartGame> games = SmartWeekGames(t, dir, Label(), t.FormulaSettings[13], error);
    ASSERT_EQ(error, "");
    ASSERT_GE(games.size(), 3u);
    const int w = static_cast<int>(t.FormulaSettings[13]) - 1;
    // The slot numbers given while reading the file must match those of the loaded tables, because
    // results are later looked up by slot.
    for (const SmartGame& g : games) {
        EXPECT_EQ(t.Game(w, g.slot, kHomeTeam), g.home);
        EXPECT_EQ(t.Game(w, g.slot, kAwayTeam), g.away);
    }
    // Three games are enough to show that each gets its own search, and they keep the run short.
    games.resize(3);
    SmartInputs in;
    in.settings = t.FormulaSettings;
    in.saveFormulas = true;
    in.programFolder = dir;
    // Copied before the run to prove that the run leaves the formula in the tables alone. It is
    // also the snapshot for the searches repeated below.
    const FormulaVector before = t.FormulaSettings;
    std::vector<SmartResult> results;
    RunSmartWeek(t, in, games, nullptr, [&](const SmartResult& r) { results.push_back(r); });
    EXPECT_EQ(t.FormulaSettings, before);
    ASSERT_EQ(results.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SmartResult& r = results[i];
        EXPECT_EQ(r.game.slot, games[i].slot);
        ASSERT_TRUE(r.predicted);
        // The search alone, as the engine gives it, then a prediction with
        // its best and nothing else.
        DEZarirar search(t);
        FormulaVector options = before;
        // The same change RunSmartWeek makes to its search options; without it the two searches
        // would run with different settings.
        options[24] = -1;
        search.Options = &options;
        const SmartRanges ranges = SmartSearchRanges(before, false, false);
        ASSERT_TRUE(search.TestFormulas(false, r.game.home, r.game.away, ranges.from, ranges.to, false, in.limits,
                                        true, true));
        const FormulaVector f = SmartFormula(before, search.BestFormula);
        EXPECT_EQ(r.formula, f);
        DEZarirar predict(t);
        predict.Options = &f;
        WeeklyTable seen{};
        predict.Weekly = [&](const WeeklyTable& w) { seen = w; };
        ASSERT_TRUE(predict.TestFormulas(false, 0, 0, f, f, false, in.limits, false, false));
        // Only the row of the game's own slot is compared, since the formula was searched for that
        // game.
        const WeeklyRow& a = seen[static_cast<size_t>(r.game.slot)];
        const WeeklyRow& b = r.results[static_cast<size_t>(r.game.slot)];
        EXPECT_EQ(a.Pick, b.Pick);
        EXPECT_EQ(a.Home, b.Home);
        EXPECT_EQ(a.Away, b.Away);
        // The file: 21 values in file order, from the formula predicted with.
        std::ifstream file(dir / r.file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        EXPECT_EQ(text, FormulaFileLine(f, 21));
        // Reading the file back shows that slots 5 and 6, which trade places in the merge, return
        // to their own slots.
        FormulaVector back{};
        ASSERT_EQ(ReadFormulaFile(dir / r.file, back, 21), FormulaReadResult::Ok);
        EXPECT_EQ(back[5], f[5]);
        EXPECT_EQ(back[6], f[6]);
    }
}

TEST_F(SmartWeek, MissingSeasonFileAndStop) {
    std::string error;
    // Only a name that holds nothing is "not found"; a pipe is never opened.
    const fs::path season = dir / "1999.kvx";
    // Each case puts something different under the season's name: nothing, a folder, then a pipe.
    // The loop removes it afterwards so the next case starts with the name free.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] {}, " was not found."},
        {[&] { fs::create_directory(season); }, " is not a file."},
        {[&] { ASSERT_EQ(::mkfifo(season.c_str(), 0600), 0); }, " is not a file."},
    };
    for (const auto& [make, text] : cases) {
        make();
        EXPECT_TRUE(SmartWeekGames(t, dir, "Wk 7 of 1999", t.FormulaSettings[13], error).empty());
        EXPECT_EQ(error, "The season file " + season.string() + text);
        fs::remove(season);
    }
    const auto games = SmartWeekGames(t, dir, Label(), t.FormulaSettings[13], error);
    SmartInputs in;
    in.settings = t.FormulaSettings;
    in.programFolder = dir;
    std::atomic<bool> stop{false};
    std::vector<SmartResult> results;
    // The flag is set while the second result is being delivered. The run sees it before starting
    // a third game, so exactly two results arrive and the finished second one is kept.
    RunSmartWeek(t, in, games, &stop, [&](const SmartResult& r) {
        results.push_back(r);
        if (results.size() == 2) stop = true;
    });
    EXPECT_EQ(results.size(), 2u);
}

}  // namespace
}  // namespace kvx::predict
