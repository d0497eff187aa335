// What the machine itself gives when its cores are busy: N copies of the
// one-thread search, each with its own tables and engine, run at once. The
// time is one copy's search; N copies taking longer each than one alone is
// the machine's own limit on scaling (shared cores, memory, clock), the
// measure the threaded search's scaling is compared with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/search_setup.h"
#include "engine/dezarirar.h"

namespace kvx {
namespace {

void BM_SearchFastCopies(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    constexpr int kSearches = 5;
    std::vector<std::unique_ptr<SearchSetup>> setups;
    std::vector<std::unique_ptr<DEZarirar>> engines;
    for (int i = 0; i < copies; ++i) {
        setups.push_back(std::make_unique<SearchSetup>(true));
        engines.push_back(std::make_unique<DEZarirar>(setups.back()->t));
        engines.back()->Evaluator = SearchEvaluator::Fast;
        engines.back()->Threads = 1;
    }
    for (auto _ : state) {
        std::vector<double> each(static_cast<size_t>(copies));
        std::barrier start(copies);
        std::vector<std::jthread> threads;
        for (int i = 0; i < copies; ++i)
            threads.emplace_back([&, i] {
                SearchSetup& s = *setups[static_cast<size_t>(i)];
                DEZarirar& e = *engines[static_cast<size_t>(i)];
                e.TestFormulas(false, 0, 0, s.from, s.to, false, s.limits, false, false);  // warm
                start.arrive_and_wait();
                const auto t0 = std::chrono::steady_clock::now();
                for (int k = 0; k < kSearches; ++k)
                    e.TestFormulas(false, 0, 0, s.from, s.to, false, s.limits, false, false);
                each[static_cast<size_t>(i)] =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kSearches;
            });
        threads.clear();
        std::sort(each.begin(), each.end());
        state.SetIterationTime(each[each.size() / 2]);  // the median copy
        state.counters["slowest_ms"] = each.back() * 1000.0;
    }
}
BENCHMARK(BM_SearchFastCopies)->Arg(1)->Arg(8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kvx
