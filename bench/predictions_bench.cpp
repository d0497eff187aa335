// The Predictions window's refresh without a window: one prediction run of
// the newest season's week and the rows built from its results.
#include <benchmark/benchmark.h>

#include "engine/sample_season_test.h"
#include "windows/predictions/core/prediction_run.h"
#include "windows/predictions/core/weekly_rows.h"

namespace {

using namespace kvx;

// Argument: power ratings off (0) or on (1).
void BM_PredictionsRefresh(benchmark::State& state) {
    SharedTables t;
    test::GenerateSeasons(t, 19, 15);
    DEZarirar engine(t);
    ScriptedMessages messages;
    engine.Messages = &messages;
    size_t rows = 0;
    engine.Weekly = [&](const WeeklyTable& results) {
        rows = predict::BuildWeeklyRows(results, t, 0, 0, false).size();
    };
    MemoryChooserList confs;
    confs.items = t.ConferenceCodes;
    auto& fs = t.FormulaSettings;
    fs[0] = 6; fs[3] = 50; fs[4] = 50; fs[5] = 50; fs[6] = 50; fs[7] = 5; fs[8] = 1; fs[9] = 4;
    fs[13] = static_cast<float>(t.SeasonStart[0] + 10);
    predict::RunChoices choices;
    choices.minText = "2";
    choices.maxText = "9";
    choices.powerRatings = static_cast<float>(state.range(0));
    predict::SavedFormulaArray saved{};
    for (auto _ : state) {
        if (predict::RunWeek(engine, t, confs, choices, saved) != predict::RunOutcome::Ran) {
            state.SkipWithError("the run did not happen");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PredictionsRefresh)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
