// The Statistics window asks its engine one team at a time on the user's
// thread: the week's matchup requests and a whole-league ranking (about 280
// requests) over 19 seasons must each stay well under 50 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/dezarirar.h"
#include "season/tables.h"
#include "tools/season_gen.h"
#include "windows/statistics/core/statistics.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeasons = 19;
constexpr int kFirstYear = 1983;

struct Loaded {
    kvx::SharedTables tables;
    Loaded() {
        const fs::path folder = fs::temp_directory_path() / ("kvx_statistics_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        kvx::tools::WriteSampleSeasons(folder, kFirstYear, kSeasons);
        const auto labels = kvx::tools::LoadSeasonsQuietly(tables, folder, kFirstYear + kSeasons - 1, kSeasons);
        // Late in the newest season, so every team has most of its games.
        tables.FormulaSettings[13] = static_cast<float>(tables.SeasonStart[0] + 10);
        fs::remove_all(folder);
    }
};

Loaded& Seasons() {
    static Loaded loaded;
    return loaded;
}

// Arg: the rolling games (0: the season to date).
void BM_StatisticsRefresh(benchmark::State& state) {
    kvx::SharedTables& t = Seasons().tables;
    t.FormulaSettings[9] = static_cast<float>(state.range(0));
    kvx::DEZarirar engine(t);
    int events = 0;
    engine.Stats = [&](auto&&...) { ++events; };
    kvx::GridModel grid;
    int slot = 0;
    for (auto _ : state) {
        kvx::SetupStatsColumns(grid, 1500);
        kvx::RequestWeekGames(engine, t, slot);
        benchmark::DoNotOptimize(events);
    }
    state.counters["games"] = slot;
}
BENCHMARK(BM_StatisticsRefresh)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_StatisticsLeagueRanking(benchmark::State& state) {
    kvx::SharedTables& t = Seasons().tables;
    t.FormulaSettings[9] = static_cast<float>(state.range(0));
    t.FormulaSettings[10] = 0;
    const int code = 102;
    kvx::DEZarirar engine(t);
    kvx::GridModel work, grid;
    engine.Stats = [&](const kvx::TotalsArray& hs, const kvx::TotalsArray& as, const kvx::AveragesArray& ha,
                       const kvx::AveragesArray& aa) { kvx::ApplyRankingStats(work, code, false, hs, as, ha, aa); };
    for (auto _ : state) {
        kvx::SetupWorkTable(work, "AVERAGE RUSHING YARDS");
        kvx::RequestRanking(engine, t, work);
        kvx::SortWorkGrid(work, 3, code);
        const kvx::GridView view = kvx::LayoutRanking(work, t, code, false);
        kvx::SetupRankingColumns(grid, 1100, code);
        kvx::PlaceView(grid, view, 20);
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.counters["teams"] = work.Rows();
}
BENCHMARK(BM_StatisticsLeagueRanking)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Arg: the view (0 values, 1 averaged values, 2 letter grades); each event's
// rows are built and appended as the window does.
void BM_StatisticsMatchupView(benchmark::State& state) {
    kvx::SharedTables& t = Seasons().tables;
    t.FormulaSettings[9] = 0;
    kvx::DEZarirar engine(t);
    kvx::GridModel grid;
    int slot = 0;
    const auto view = state.range(0);
    engine.Stats = [&](const kvx::TotalsArray&, const kvx::TotalsArray&, const kvx::AveragesArray& ha,
                       const kvx::AveragesArray& aa) {
        kvx::PlaceView(grid,
                       view == 0   ? kvx::MatchupValueRows(t, slot, ha, aa, grid.Rows(), false)
                       : view == 1 ? kvx::MatchupNumberRows(t, slot, ha, aa)
                                   : kvx::MatchupGradeRows(t, slot, ha, aa),
                       26);
    };
    for (auto _ : state) {
        kvx::SetupStatsColumns(grid, 1500);
        kvx::RequestWeekGames(engine, t, slot);
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.counters["rows"] = grid.Rows();
}
BENCHMARK(BM_StatisticsMatchupView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Every earlier week of the newest season and the 18 before it is searched.
void BM_StatisticsBoxScoresByTeam(benchmark::State& state) {
    kvx::SharedTables& t = Seasons().tables;
    const float week = t.FormulaSettings[13];
    t.FormulaSettings[13] = static_cast<float>(t.WeekCount);
    std::vector<std::string> weekTexts(static_cast<size_t>(t.WeekCount), "Wk 1 of 2001");
    const int team = kvx::WeekGames(t, t.SeasonStart[0] + 3).front().home;
    kvx::GridModel grid;
    for (auto _ : state) {
        kvx::SetupBoxScoreColumns(grid, 1100);
        kvx::PlaceView(grid, kvx::BoxScoresByTeam(t, team, weekTexts, false), 26);
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.counters["rows"] = grid.Rows();
    t.FormulaSettings[13] = week;
}
BENCHMARK(BM_StatisticsBoxScoresByTeam)->Unit(benchmark::kMillisecond);

}  // namespace
