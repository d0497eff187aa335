// Standings are the first thing every user sees: the table for all
// conferences at the last loaded week of 19 seasons, and a team's schedule
// across them, must build well under 50 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "season/tables.h"
#include "bench/nineteen_seasons.h"
#include "windows/standings/core/standings.h"

namespace {

using Loaded = kvx::bench::LoadedSeasons;
Loaded& Seasons() { return kvx::bench::NineteenSeasons(); }

void BM_StandingsAllConferences(benchmark::State& state) {
    const kvx::SharedTables& t = Seasons().tables;
    kvx::StandingsFilters filters;  // "All Conferences", every game
    kvx::GridModel grid;
    for (auto _ : state) {
        kvx::SetupStandingsColumns(grid, 1100);
        kvx::FillStandings(grid, t, kvx::CountStandings(t, filters), 0xFFFFFF);
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.counters["rows"] = grid.Rows();
}
BENCHMARK(BM_StandingsAllConferences)->Unit(benchmark::kMillisecond);

void BM_StandingsSchedule(benchmark::State& state) {
    const Loaded& s = Seasons();
    const kvx::SharedTables& t = s.tables;
    // A team of the newest season.
    int team = -1;
    for (int i = 0; i < kvx::kTeamCount && team < 0; ++i)
        if (kvx::IsListedUnder(t.TeamConference[static_cast<size_t>(i)], kvx::kAllConferences)) team = i;
    kvx::GridModel grid;
    for (auto _ : state) {
        kvx::FillSchedule(grid, t, team, kvx::BuildSchedule(t, team, false), s.labels, 1200, 0x800000);
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.counters["rows"] = grid.Rows();
}
BENCHMARK(BM_StandingsSchedule)->Unit(benchmark::kMillisecond);

}  // namespace
