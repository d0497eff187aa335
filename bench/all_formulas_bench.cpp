// The all-formulas report: every formula file of a folder back-tested in
// turn over nineteen generated seasons, as the Test Formula window runs it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/sample_season_test.h"
#include "windows/tester/core/tester_files.h"

namespace {

using namespace kvx;
namespace fs = std::filesystem;

// Writes the formula files once, outside the timed loop, then times whole reports over them.
void BM_AllFormulasReport(benchmark::State& state) {
    const int formulas = static_cast<int>(state.range(0));
    const int power = static_cast<int>(state.range(1));  // 1: power ratings on
    SharedTables t;
    test::GenerateSeasons(t, 19);
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kvx_allform_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    tester::AllFormulasJob job;
    job.folder = dir;
    job.title = "Bench";
    job.beginWeek = t.SeasonStart[0] + 2;
    // The last week label's index, so 300 labels give 299; with no weeks the range is the begin
    // week alone.
    job.endWeek = t.WeekCount > 0 ? static_cast<int>(t.WeekLabels.size()) - 1 : job.beginWeek;
    for (int i = 0; i < formulas; ++i) {
        // For i = 7 with power 0 the line reads 2,1,22,1.1,47,53,5,52,48,0,1,0,0,0.
        const std::string name = "F" + std::to_string(i) + ".fla";
        // Formulas that differ in every value the engine weighs.
        std::ofstream(dir / name, std::ios::binary)
            << (i % 5) << "," << (i % 3) << "," << (15 + i % 10) << ",1." << (i % 3) << "," << (40 + i % 20) << ","
            << (60 - i % 20) << "," << (2 + i % 4) << "," << (45 + i % 10) << "," << (55 - i % 10) << ",0,"
            << (i % 3) << ",0,0," << power << "\r\n";
        // The temporary stream has closed by now, so the file is complete before a run reads it.
        job.names.push_back(name);
    }
    std::atomic<bool> stop{false};
    int64_t tested = 0;
    for (auto _ : state) {
        // A new engine and run for each pass, their construction timed too; only the tables are
        // shared.
        DEZarirar e(t);
        tester::AllFormulasRun run(e, t, stop);
        const std::string report = run.Run(job, {});
        benchmark::DoNotOptimize(report.data());
        tested += run.AllFormDone;
    }
    fs::remove_all(dir);
    state.SetItemsProcessed(tested);
    // Rate and invert together give seconds per formula: 100 formulas in 2 s show 0.02.
    state.counters["per_formula"] =
        benchmark::Counter(static_cast<double>(tested), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AllFormulasReport)->Args({100, 0})->Args({5, 1})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
