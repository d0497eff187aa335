// Engine benchmarks on generated seasons.
#include <benchmark/benchmark.h>

#include "engine/dezarirar.h"
#include "engine/sample_season_test.h"

namespace {

using namespace kvx;

// The statistics of one rolling value for every game of a 15-week season:
// what a search pays once per rolling value.
void BM_StatsOneRollingValue(benchmark::State& state) {
    SharedTables t;
    test::GenerateSeasons(t, 2, 15);
    DEZarirar e(t);
    t.FormulaSettings[9] = 4;
    const int first = t.SeasonStart[0];
    int64_t games = 0;
    for (auto _ : state) {
        for (int w = first; w < first + 15; ++w) {
            for (int s = 0; s < kSlotsPerWeek; ++s) {
                const int away = t.Game(w, s, kAwayTeam), home = t.Game(w, s, kHomeTeam);
                if (away == home) continue;
                e.lastgame_opponent(away, w + 1, 4);
                e.lastgame_team(home, w + 1, 4);
                ++games;
            }
        }
        benchmark::DoNotOptimize(e.TeamAverages);
    }
    state.SetItemsProcessed(games);
}
BENCHMARK(BM_StatsOneRollingValue)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The formula search of the tester over the latest season's weeks 3 to 15.
// Argument 0: a reduced range that keeps a bench run short; 1: the full
// 3,742,200-combination search.
struct SearchSetup {
    SharedTables t;
    FormulaVector from{}, to{};
    LimitsArray limits{0, 1000, 50, 100, 20};
    explicit SearchSetup(bool full) {
        test::GenerateSeasons(t, 2, 15);
        const int first = t.SeasonStart[0];
        from[13] = static_cast<float>(first + 3);
        to[13] = static_cast<float>(first + 15);
        auto range = [&](int slot, float lo, float hi) {
            from[slot] = lo;
            to[slot] = hi;
        };
        if (full) {
            range(9, 3, 6), range(0, 0, 6), range(1, 1, 5), range(2, 8, 18), range(3, 30, 70), range(6, 30, 70),
                range(7, 0, 5), range(8, 0.8f, 1.2f);
        } else {
            range(9, 3, 3), range(0, 0, 1), range(1, 1, 5), range(2, 8, 18), range(3, 50, 60), range(6, 40, 50),
                range(7, 0, 1), range(8, 1.0f, 1.1f);
        }
        from[4] = 100 - from[3], to[4] = 100 - to[3];
        from[5] = 100 - from[6], to[5] = 100 - to[6];
        t.FormulaSettings = from;
    }
};

void Search(benchmark::State& state, SearchEvaluator evaluator) {
    SearchSetup s(state.range(0) != 0);
    DEZarirar e(s.t);
    e.Evaluator = evaluator;
    if (state.range(1) > 0) e.Threads = static_cast<int>(state.range(1));
    int64_t combos = 0;
    for (auto _ : state) {
        e.TestFormulas(false, 0, 0, s.from, s.to, false, s.limits, false, false);
        combos += e.CombinationCount;
    }
    // Slots a combination predicts: the played games of the run's weeks.
    int64_t slots = 0;
    for (int w = static_cast<int>(s.from[13]); w <= static_cast<int>(s.to[13]); ++w)
        for (int k = 0; k < kSlotsPerWeek; ++k)
            if (s.t.Game(w - 1, k, kAwayTeam) != s.t.Game(w - 1, k, kHomeTeam)) ++slots;
    state.SetItemsProcessed(combos);
    state.counters["slot_evals_per_second"] =
        benchmark::Counter(static_cast<double>(combos * slots), benchmark::Counter::kIsRate);
}

void BM_SearchStraight(benchmark::State& state) { Search(state, SearchEvaluator::Straight); }
BENCHMARK(BM_SearchStraight)->Args({0, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStraight)->Args({1, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
