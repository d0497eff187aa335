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
