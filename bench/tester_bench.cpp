// The formula tester's run path beside the bare engine: the request built
// from the window's texts, the search on a worker thread, its progress handed
// over through the mailbox and taken ten times a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench/search_setup.h"
#include "platform/values.h"
#include "windows/tester/core/tester_core.h"

namespace {

using namespace kvx;

tester::RunInputs InputsOf(const SearchSetup& s) {
    tester::RunInputs in;
    for (size_t row = 1; row <= 9; ++row) {
        const auto slot = static_cast<size_t>(tester::kRowSlot[row]);
        in.from[row] = FloatText(s.from[slot]);
        in.to[row] = FloatText(s.to[slot]);
    }
    in.rolling = {FloatText(s.from[9]), FloatText(s.to[9])};
    in.beginWeek = static_cast<int>(s.from[13]) - 1;
    in.endWeek = static_cast<int>(s.to[13]) - 1;
    return in;
}

// Argument 0 as the engine's search benchmarks: 0 the reduced range, 1 the
// full one.
void BM_TesterRunPath(benchmark::State& state) {
    SearchSetup s(state.range(0) != 0);
    DEZarirar e(s.t);
    tester::ProgressMailbox mailbox;
    std::atomic<int> requests{0};
    e.Progress = [&](const FormulaRecord& b, const FormulaRecord& w, const std::string& p, const std::string& r) {
        if (mailbox.Put(b, w, p, r)) ++requests;
    };
    int64_t combos = 0, takes = 0;
    for (auto _ : state) {
        FormulaVector fs = s.t.FormulaSettings, to{};
        LimitsArray limits = s.limits;
        const tester::RunRequest r = tester::BuildRequest(InputsOf(s), fs, to, limits);
        // The window's side: a delivery every 100 ms until the worker returns,
        // woken at once by its return.
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread worker([&] {
            e.TestFormulas(r.sortByWin, r.homeTeam, r.awayTeam, r.from, r.to, r.saveFormulas, s.limits, r.weekly,
                           r.quick);
            std::lock_guard lock(m);
            done = true;
            cv.notify_one();
        });
        {
            std::unique_lock lock(m);
            while (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; }))
                if (mailbox.Take()) ++takes;
        }
        worker.join();
        if (auto d = mailbox.Take()) {
            ++takes;
            benchmark::DoNotOptimize(d->best);
        }
        combos += e.CombinationCount;
    }
    state.SetItemsProcessed(combos);
    state.counters["deliveries"] = static_cast<double>(takes);
    state.counters["requests"] = static_cast<double>(requests.load());
}
BENCHMARK(BM_TesterRunPath)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TesterRunPath)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same searches with the engine called directly; argument 1: 1 with a
// Progress handler that does nothing, which makes the engine format its
// progress as it does for any listener.
void BM_TesterBareEngine(benchmark::State& state) {
    SearchSetup s(state.range(0) != 0);
    DEZarirar e(s.t);
    if (state.range(1) != 0) e.Progress = [](const FormulaRecord&, const FormulaRecord&, const std::string&, const std::string&) {};
    int64_t combos = 0;
    for (auto _ : state) {
        e.TestFormulas(false, 0, 0, s.from, s.to, false, s.limits, false, false);
        combos += e.CombinationCount;
    }
    state.SetItemsProcessed(combos);
}
BENCHMARK(BM_TesterBareEngine)->Args({0, 0})->Args({0, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TesterBareEngine)->Args({1, 0})->Args({1, 1})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One Progress event put into the window's mailbox, as a search puts them:
// most only count, every twentieth or so brings a new percent text, and a
// taker empties it every 10 ms. The time is per event.
void BM_TesterMailboxPut(benchmark::State& state) {
    tester::ProgressMailbox mailbox;
    std::jthread taker([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            benchmark::DoNotOptimize(mailbox.Take());
        }
    });
    FormulaRecord best{}, worst{};
    best.fill(1.5f);
    worst.fill(-2.5f);
    std::string percent = "0";
    int64_t n = 0, requests = 0;
    for (auto _ : state) {
        if (++n % 20 == 0) percent = std::to_string(n / 20 % 10000);
        if (mailbox.Put(best, worst, percent, std::string())) ++requests;
    }
    state.counters["requests"] = static_cast<double>(requests);
}
BENCHMARK(BM_TesterMailboxPut);

}  // namespace
