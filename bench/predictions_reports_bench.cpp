// The Predictions window's long work without a window: a smart week (search
// and prediction per game) and a consensus page over a large formula set.
#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

#include "engine/sample_season_test.h"
#include "tools/season_gen.h"
#include "windows/predictions/core/reports.h"
#include "windows/predictions/core/smart.h"

namespace {

using namespace kvx;
namespace fs = std::filesystem;

// Times two long jobs of the Predictions window's core: a smart week over generated seasons, and a
// consensus page made from 100 formula files. Each benchmark takes a folder from BenchFolder,
// fills it before its timed loop and deletes it after. The process id in the folder's name keeps
// programs running at the same time apart, and clearing the folder first drops files left by an
// earlier run.
fs::path BenchFolder(const char* name) {
    const fs::path dir = fs::temp_directory_path() / (std::string("kvx_bench_") + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Argument: power ratings off (0) or on (1). Counter: games per second.
void BM_SmartWeek(benchmark::State& state) {
    const fs::path dir = BenchFolder("smart");
    tools::SeasonGenOptions o;
    o.seed = 7;
    o.minWeeks = o.maxWeeks = 15;
    // Three seasons from 1999 end in 2001, the year the load below is given.
    tools::WriteSampleSeasons(dir, 1999, 3, o);
    SharedTables t;
    tools::LoadSeasonsQuietly(t, dir, 2001, 3);
    t.ConferenceCodes = test::kCodes;
    // Clears every slot first, so that only slots 13 and 16, set next, can differ from zero.
    t.FormulaSettings.fill(0);
    t.FormulaSettings[13] = static_cast<float>(t.SeasonStart[0] + 8);
    t.FormulaSettings[16] = static_cast<float>(state.range(0));
    std::string error;
    // Slot 13 counts weeks from 1 while WeekLabels is indexed from 0, hence the minus one.
    const auto games = predict::SmartWeekGames(t, dir, t.WeekLabels[static_cast<size_t>(t.FormulaSettings[13]) - 1],
                                               t.FormulaSettings[13], error);
    predict::SmartInputs in;
    in.settings = t.FormulaSettings;
    in.programFolder = dir;
    int64_t done = 0;
    for (auto _ : state) {
        predict::RunSmartWeek(t, in, games, nullptr, [&](const predict::SmartResult&) { ++done; });
    }
    // kIsRate divides the count by the measured time, so done has to add up over all iterations
    // and not restart in each.
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
    fs::remove_all(dir);
}
BENCHMARK(BM_SmartWeek)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// 100 formulas run and written as one consensus page.
void BM_ConsensusPage100(benchmark::State& state) {
    const fs::path dir = BenchFolder("consensus");
    SharedTables t;
    test::GenerateSeasons(t, 2, 15);
    std::vector<std::string> entries;
    for (int i = 0; i < 100; ++i) {
        entries.push_back("f" + std::to_string(i) + ".fla");
        // The temporary stream closes at the end of this statement, so each file is complete
        // before it is used. For i = 12 the line starts 5,2,10. The two varying numbers repeat
        // after 35 files, so f0 and f35 hold the same text.
        std::ofstream(dir / entries.back()) << (i % 7) << ",2," << (8 + i % 5) << ",1,50,50,4,50,50,0,5,0,0,0,0,0,0,0,0,0";
    }
    predict::ReportInputs in;
    in.programFolder = dir;
    in.week = t.SeasonStart[0] + 8;
    predict::ReportContext c;
    c.tables = &t;
    c.week = in.week;
    for (auto _ : state) {
        // Starts empty in each iteration, so every page is built from exactly 100 results.
        std::vector<predict::FormulaResult> results;
        for (const auto& e : entries)
            results.push_back(predict::RunReportFormula(t, in, predict::ReportKind::ConsensusPage, e, nullptr));
        clsHTML h;
        predict::WriteConsensusPage(h, c, results, (dir / "Consensus.htm").string());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ConsensusPage100)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
