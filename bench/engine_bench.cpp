// Engine benchmarks on generated seasons.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/dezarirar.h"
#include "engine/run.h"
#include "bench/search_setup.h"
#include "engine/sample_season_test.h"
#include "windows/tester/core/tester_core.h"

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
BENCHMARK(BM_StatsOneRollingValue)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// The tester window's side of Progress: its handler puts every event into
// the window's mailbox, and a taker stands in for the window's paints,
// taking the latest values every 10 ms (the window takes them at most ten
// times a second, so this asks more of the mailbox than the window does).
class WindowProgress {
public:
    void Attach(DEZarirar& e) {
        e.Progress = [this](const FormulaRecord& b, const FormulaRecord& w, const std::string& p,
                            const std::string& r) {
            if (mailbox_.Put(b, w, p, r)) ++requests_;
        };
    }
    int64_t Requests() const { return requests_; }

private:
    tester::ProgressMailbox mailbox_;
    int64_t requests_ = 0;  // written only by the search's thread
    std::jthread taker_{[this](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        while (!stop.stop_requested()) {
            cv.wait_for(lock, stop, std::chrono::milliseconds(10), [] { return false; });
            if (auto d = mailbox_.Take()) benchmark::DoNotOptimize(d->best);
        }
    }};
};

double TimedSearch(DEZarirar& e, const SearchSetup& s) {
    const auto t0 = std::chrono::steady_clock::now();
    e.TestFormulas(false, 0, 0, s.from, s.to, false, s.limits, false, false);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Searches until two in a row take about the same time: the first searches
// of a process pay for starting threads and touching fresh memory, and a
// search right after one on fewer threads runs slow for a while.
void Settle(DEZarirar& e, const SearchSetup& s) {
    double before = TimedSearch(e, s);
    for (int i = 0; i < 10; ++i) {
        const double now = TimedSearch(e, s);
        if (std::abs(now - before) < 0.03 * before) return;
        before = now;
    }
}

// full: the full workload rather than the reduced one; threads 0: one per
// core.
void Search(benchmark::State& state, SearchEvaluator evaluator, bool progress, bool full, int threads) {
    SearchSetup s(full);
    DEZarirar e(s.t);
    e.Evaluator = evaluator;
    if (threads > 0) e.Threads = threads;
    WindowProgress window;
    if (progress) window.Attach(e);
    // A program searches again and again: the full workload is timed once
    // its searches have settled (the straight search, far slower, after one).
    // Its figures are the mean of five searches: one alone varies by a tenth
    // on a shared machine.
    if (full && evaluator == SearchEvaluator::Fast) Settle(e, s);
    else if (full) TimedSearch(e, s);
    int64_t combos = 0;
    // The CPU time of every thread: on a machine others are loading, a
    // steadier measure of the work than the elapsed time.
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        e.TestFormulas(false, 0, 0, s.from, s.to, false, s.limits, false, false);
        combos += e.CombinationCount;
    }
    state.counters["all_threads_cpu_ms"] =
        benchmark::Counter((ProcessCpuSeconds() - cpu0) * 1000.0, benchmark::Counter::kAvgIterations);
    if (progress) state.counters["requests"] = static_cast<double>(window.Requests());
    // Slots a combination predicts: the played games of the run's weeks.
    int64_t slots = 0;
    for (int w = static_cast<int>(s.from[13]); w <= static_cast<int>(s.to[13]); ++w)
        for (int k = 0; k < kSlotsPerWeek; ++k)
            if (s.t.Game(w - 1, k, kAwayTeam) != s.t.Game(w - 1, k, kHomeTeam)) ++slots;
    state.SetItemsProcessed(combos);
    state.counters["slot_evals_per_second"] =
        benchmark::Counter(static_cast<double>(combos * slots), benchmark::Counter::kIsRate);
}

// Arguments: 1 for the full workload, 0 the reduced one; worker threads (0:
// one per core).
void Search(benchmark::State& state, SearchEvaluator evaluator, bool progress = false) {
    Search(state, evaluator, progress, state.range(0) != 0, static_cast<int>(state.range(1)));
}

void BM_SearchStraight(benchmark::State& state) { Search(state, SearchEvaluator::Straight); }
BENCHMARK(BM_SearchStraight)->Args({0, 0})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchStraight)->Args({1, 0})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Argument 1: worker threads (0: one per core).
void BM_SearchFast(benchmark::State& state) { Search(state, SearchEvaluator::Fast); }
// The same with the tester window's Progress handler.
void BM_SearchFastProgress(benchmark::State& state) { Search(state, SearchEvaluator::Fast, true); }
BENCHMARK(BM_SearchFast)->Args({0, 0})->Args({0, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
// The full workload with and without Progress side by side, the most threads
// first: each pair's difference is Progress's, not the order's.
const bool kSearchFastPairs = [] {
    for (const int threads : {0, 8, 4, 2, 1})
        for (const bool progress : {false, true})
            benchmark::RegisterBenchmark(progress ? "BM_SearchFastProgress" : "BM_SearchFast",
                                         progress ? BM_SearchFastProgress : BM_SearchFast)
                ->Args({1, threads})
                ->Iterations(5)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

// What Progress costs a full search, as the one figure progress_cost_pct:
// searches without and with the window's handler alternate on one engine
// (without, with; with, without; ...) and the figure is the median of the
// pairs' ratios, so neither side gains from the machine's drift or from
// coming second. The time shown is the searches with Progress. Argument:
// worker threads (0: one per core).
void BM_SearchFastProgressCost(benchmark::State& state) {
    SearchSetup s(true);
    DEZarirar e(s.t);
    e.Evaluator = SearchEvaluator::Fast;
    if (state.range(0) > 0) e.Threads = static_cast<int>(state.range(0));
    WindowProgress window;
    Settle(e, s);
    window.Attach(e);
    Settle(e, s);
    std::vector<double> plain, with, ratios;
    for (auto _ : state) {
        double t[2];
        const bool withFirst = plain.size() % 2 != 0;
        for (int k = 0; k < 2; ++k) {
            const bool on = (k == 0) == withFirst;
            if (on) window.Attach(e);
            else e.Progress = nullptr;
            t[on] = TimedSearch(e, s);
        }
        plain.push_back(t[0]);
        with.push_back(t[1]);
        ratios.push_back(t[1] / t[0]);
        state.SetIterationTime(t[1] / 1000.0);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["plain_ms"] = median(plain);
    state.counters["progress_ms"] = median(with);
    state.counters["progress_cost_pct"] = (median(ratios) - 1.0) * 100.0;
}
BENCHMARK(BM_SearchFastProgressCost)->Arg(8)->Arg(0)->Arg(1)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// The full workload on one thread with each build of the per-game kernel
// this machine runs (argument 0 baseline, 1 AVX2, 2 AVX-512).
void BM_SearchFastKernel(benchmark::State& state) {
    const auto k = static_cast<engine::FastKernel>(state.range(0));
    engine::FastKernelCap() = k;
    if (engine::FastKernelInUse() != k) {
        state.SkipWithError("this machine does not run that kernel");
    } else {
        Search(state, SearchEvaluator::Fast, false, true, 1);
    }
    engine::FastKernelCap() = engine::FastKernel::Avx512;
}
BENCHMARK(BM_SearchFastKernel)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reduced workload with power ratings on; argument 1 shares the
// statistics the ratings read across the run's weeks and rolling values.
void BM_SearchPowerRated(benchmark::State& state) {
    SearchSetup s(false);
    s.from[16] = s.to[16] = 1;
    s.t.FormulaSettings[16] = 1;
    engine::ShareRatingAverages() = state.range(0) != 0;
    DEZarirar e(s.t);
    e.Evaluator = SearchEvaluator::Fast;
    int64_t combos = 0;
    for (auto _ : state) {
        e.TestFormulas(false, 0, 0, s.from, s.to, false, s.limits, false, false);
        combos += e.CombinationCount;
    }
    engine::ShareRatingAverages() = true;
    state.SetItemsProcessed(combos);
}
BENCHMARK(BM_SearchPowerRated)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The first search of a fresh process beside the warm ones after it: the
// search a user waits for after starting the program and opening the tester.
// Each iteration starts this program again in a mode that only sets up the
// workload, prepares the search as the tester window does when it opens,
// waits as long as a user takes to press Start, and times its first search
// and the median of five more. Argument: worker threads (0: one per core).
constexpr const char* kFirstSearchChild = "KVX_BENCH_FIRST_SEARCH";

void FirstSearchChild(int threads, const char* out) {
    SearchSetup s(true);
    DEZarirar e(s.t);
    e.Evaluator = SearchEvaluator::Fast;
    if (threads > 0) e.Threads = threads;
    PrepareSearches();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto once = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        e.TestFormulas(false, 0, 0, s.from, s.to, false, s.limits, false, false);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    const double first = once();
    std::vector<double> warm;
    for (int i = 0; i < 5; ++i) warm.push_back(once());
    std::sort(warm.begin(), warm.end());
    std::ofstream(out) << first << " " << warm[2] << "\n";
}

// The parent's side: each iteration runs one fresh process and takes its
// first search as the iteration's time.
void BM_SearchFastFirst(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const std::string out =
        (std::filesystem::temp_directory_path() / ("kvx_first_search_" + std::to_string(::getpid()))).string();
    const std::string flag = std::string(kFirstSearchChild) + "=" + std::to_string(threads) + ":" + out;
    std::vector<char*> env;
    for (char** v = environ; *v; ++v) env.push_back(*v);
    env.push_back(const_cast<char*>(flag.c_str()));
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char filter[] = "--benchmark_filter=^BM_FirstSearchChild/";
    // Its report, the machine's description included, goes to the discarded
    // output rather than beside this run's: only its failures are shown.
    char format[] = "--benchmark_format=json";
    char* argv[] = {self, filter, format, nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    double firstSum = 0, warmSum = 0;
    for (auto _ : state) {
        std::filesystem::remove(out);
        pid_t pid = 0;
        int status = 0;
        double first = 0, warm = 0;
        if (posix_spawn(&pid, self, &quiet, nullptr, argv, env.data()) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(std::ifstream(out) >> first >> warm)) {
            state.SkipWithError("the fresh process failed");
            break;
        }
        state.SetIterationTime(first / 1000.0);
        firstSum += first;
        warmSum += warm;
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::filesystem::remove(out);
    if (warmSum > 0) {
        state.counters["warm_ms"] = warmSum / static_cast<double>(state.iterations());
        state.counters["first_over_warm"] = firstSum / warmSum;
    }
}
BENCHMARK(BM_SearchFastFirst)->Arg(1)->Arg(8)->Arg(0)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The fresh process's side, there only when this program is started as one.
const bool kFirstSearchChildRegistered = [] {
    const char* v = std::getenv(kFirstSearchChild);
    if (!v) return false;
    const std::string arg(v);
    const size_t colon = arg.find(':');
    const int threads = std::atoi(arg.substr(0, colon).c_str());
    const std::string out = arg.substr(colon + 1);
    benchmark::RegisterBenchmark("BM_FirstSearchChild", [threads, out](benchmark::State& state) {
        for (auto _ : state) FirstSearchChild(threads, out.c_str());
    })->Iterations(1);
    return true;
}();

// The larger sameness check: both evaluators on the full-size season with
// files, weekly reports and several option sets; any difference fails the
// benchmark.
void BM_SearchSameness(benchmark::State& state) {
    SearchSetup s(false);
    s.to[0] = 3, s.to[7] = 2, s.to[9] = 4, s.from[1] = 0;
    s.limits = {0, 30, 50, 100, 10};
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "kvx_bench_same";
    int64_t combos = 0;
    for (auto _ : state) {
        for (int variant = 0; variant < 4; ++variant) {
            FormulaVector from = s.from, to = s.to;
            from[14] = variant == 1 ? 1.0f : 0.0f;      // totals
            from[15] = variant >= 2 ? 1.0f : 0.0f;      // other factors
            s.t.FormulaSettings = from;
            s.t.FormulaSettings[20] = variant == 3 ? 1.0f : 0.0f;  // favourites only
            std::string seen[2];
            for (int k = 0; k < 2; ++k) {
                const auto dir = root / std::to_string(k);
                std::filesystem::remove_all(dir);
                std::filesystem::create_directories(dir);
                DEZarirar e(s.t);
                e.Evaluator = k == 0 ? SearchEvaluator::Straight : SearchEvaluator::Fast;
                e.ProgramFolder = dir;
                e.Clock = [] { return std::chrono::system_clock::from_time_t(992608245); };
                std::string& out = seen[k];
                e.Progress = [&](const FormulaRecord& b, const FormulaRecord& w, const std::string& p,
                                 const std::string& st) {
                    for (float v : b) out += std::to_string(v) + ",";
                    for (float v : w) out += std::to_string(v) + ",";
                    out += p + "|" + st + "\n";
                };
                e.TestFormulas(variant == 2, 0, 0, from, to, true, s.limits, true, false);
                combos += e.CombinationCount;
                std::map<std::string, std::string> files;
                for (const auto& f : std::filesystem::directory_iterator(dir)) {
                    std::ifstream in(f.path(), std::ios::binary);
                    files[f.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
                }
                for (const auto& [name, text] : files) out += name + ":" + text;
            }
            if (seen[0] != seen[1]) {
                state.SkipWithError("the fast evaluator differs from the straight one");
                return;
            }
        }
    }
    std::filesystem::remove_all(root);
    state.SetItemsProcessed(combos);
}
BENCHMARK(BM_SearchSameness)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The engine's side of one Progress event, where a search passes over
// combinations that record nothing: argument 0 without a handler, 1 with one
// that does nothing, 2 with the tester window's. The time is per event.
void BM_ProgressEvent(benchmark::State& state) {
    SharedTables t;
    DEZarirar e(t);
    WindowProgress window;
    if (state.range(0) == 1) e.Progress = [](const FormulaRecord&, const FormulaRecord&, const std::string&, const std::string&) {};
    if (state.range(0) == 2) window.Attach(e);
    engine::RunState rs(e, false, 0, 0, FormulaVector{}, FormulaVector{}, false, LimitsArray{0, 100, 0, 100, 0}, false,
                        false, false);
    constexpr int64_t kEvents = 187110;
    e.CombinationTotal = 20 * kEvents;
    for (auto _ : state) {
        e.CombinationCount = 0;
        rs.Pass(e.CombinationTotal);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ProgressEvent)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
