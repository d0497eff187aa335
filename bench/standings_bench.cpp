// Standings are the first thing every user sees: the table for all
// conferences at the last loaded week of 19 seasons, and a team's schedule
// across them, must build well under 50 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "season/tables.h"
#include "tools/season_gen.h"
#include "windows/standings/core/standings.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeasons = 19;
constexpr int kFirstYear = 1983;

// 19 generated seasons, loaded once for every benchmark of this file.
struct Loaded {
    kvx::SharedTables tables;
    std::vector<std::string> labels;
    Loaded() {
        const fs::path folder = fs::temp_directory_path() / ("kvx_standings_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        kvx::tools::WriteSampleSeasons(folder, kFirstYear, kSeasons);
        labels = kvx::tools::LoadSeasonsQuietly(tables, folder, kFirstYear + kSeasons - 1, kSeasons);
        tables.FormulaSettings[13] = static_cast<float>(labels.size());
        fs::remove_all(folder);
    }
};

Loaded& Seasons() {
    static Loaded loaded;
    return loaded;
}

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
