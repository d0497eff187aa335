// The Power Ratings window recomputes on every week, season or formula change:
// the "All Conferences" table at the last loaded week of 19 seasons must build
// well under 50 ms. The per-team requests beside it show what the one pass saves.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/dezarirar.h"
#include "season/tables.h"
#include "bench/nineteen_seasons.h"
#include "windows/standings/core/power.h"

namespace {

using Loaded = kvx::bench::LoadedSeasons;
Loaded& Seasons() { return kvx::bench::NineteenSeasons(); }

// A refresh starts from cleared conference ratings, as the frame's refresh leaves them.
void ClearConferenceRatings(kvx::SharedTables& t) {
    for (auto& row : t.ConfRatings) row.fill(0);
}

void BM_PowerAllConferencesOnePass(benchmark::State& state) {
    kvx::SharedTables& t = Seasons().tables;
    kvx::DEZarirar engine(t);
    kvx::GridModel grid;
    kvx::SetupPowerColumns(grid, 14400);
    kvx::PowerLister lister(engine, grid, t, t.ConferenceCodes);
    engine.PowerRating = [&](const kvx::PowerTableArray& table, auto&, auto&, auto&, int oneTeam) {
        lister.OnPowerRating(table, oneTeam != 0);
    };
    for (auto _ : state) {
        ClearConferenceRatings(t);
        const auto request =
            kvx::PlanPowerRequest(t, kvx::kAllConferences, static_cast<int>(t.ConferenceCodes.size()));
        if (!request || !lister.List(*request)) state.SkipWithError("no table");
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.counters["rows"] = grid.Rows();
}
BENCHMARK(BM_PowerAllConferencesOnePass)->Unit(benchmark::kMillisecond);

void BM_PowerAllConferencesPerTeamCalls(benchmark::State& state) {
    kvx::SharedTables& t = Seasons().tables;
    kvx::DEZarirar engine(t);
    kvx::GridModel grid;
    kvx::SetupPowerColumns(grid, 14400);
    int team = -1;
    engine.PowerRating = [&](const kvx::PowerTableArray& table, auto&, auto&, auto&, int) {
        kvx::AddPowerRow(grid, t, table, team, false, {});
    };
    for (auto _ : state) {
        ClearConferenceRatings(t);
        grid.Clear();
        const auto request =
            kvx::PlanPowerRequest(t, kvx::kAllConferences, static_cast<int>(t.ConferenceCodes.size()));
        if (!request) state.SkipWithError("no table");
        else
            for (int listed : request->items) {
                team = listed;
                engine.CalcCollegePR(request->week, listed, 0);
            }
        kvx::SortPowerByColumn(grid, kvx::kPowerSortColumn);
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.counters["rows"] = grid.Rows();
}
BENCHMARK(BM_PowerAllConferencesPerTeamCalls)->Unit(benchmark::kMillisecond);

}  // namespace
