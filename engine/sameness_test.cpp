// The fast evaluator must give exactly what the straight one gives.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "engine/dezarirar.h"
#include "engine/fixture_test.h"
#include "engine/run.h"
#include "engine/sample_season_test.h"
#include "platform/services.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::vector<std::string> events;  // every Progress with its contents, in order
    FormulaRecord best{}, worst{};
    int64_t count = 0, total = 0;
    std::map<std::string, std::string> files;
    std::vector<std::string> messages;
    std::string engineState;  // the statistics and ratings the engine holds after the run
    bool failed = false;      // the search threw its handler's exception
};

template <class Floats>
std::string Bits(const Floats& r) {
    std::string s;
    for (float v : r) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        s += std::to_string(u) + ",";
    }
    return s;
}

struct Request {
    bool sortByWin = false, quick = false, save = false, report = false;
    int home = 0, away = 0;
    FormulaVector from{}, to{}, settings{};
    LimitsArray limits{0, 100, 0, 100, 0};
    int64_t stopAt = 0;  // stop once this many combinations ran
    int64_t failAt = 0;  // the Progress handler throws once this many ran
};

// onEvent, when given, runs after each Progress is kept; tag keeps the
// folders of searches that run at once apart.
Outcome RunSearch(SharedTables& t, const Request& q, SearchEvaluator evaluator, int threads = 3,
                  const std::function<void()>& onEvent = {}, const std::string& tag = "") {
    Outcome out;
    const fs::path dir = fs::temp_directory_path() / ("kvx_same_" + std::to_string(::getpid()) + tag +
                                                      (evaluator == SearchEvaluator::Fast ? "f" : "s"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ScriptedMessages messages;
    DEZarirar e(t);
    e.Evaluator = evaluator;
    e.Threads = threads;
    e.ProgramFolder = dir;
    e.Messages = &messages;
    e.Clock = [] { return std::chrono::system_clock::from_time_t(992608245); };
    std::atomic<bool> stop{false};
    e.StopFlag = &stop;
    e.Progress = [&](const FormulaRecord& b, const FormulaRecord& w, const std::string& p, const std::string& s) {
        out.events.push_back(Bits(b) + "|" + Bits(w) + "|" + p + "|" + s);
        if (q.stopAt && e.CombinationCount >= q.stopAt) stop = true;
        if (q.failAt && e.CombinationCount >= q.failAt) throw std::runtime_error("handler failed");
        if (onEvent) onEvent();
    };
    e.Finished = [&] { out.events.push_back("Finished"); };
    t.FormulaSettings = q.settings;
    try {
        e.TestFormulas(q.sortByWin, q.home, q.away, q.from, q.to, q.save, q.limits, q.report, q.quick);
    } catch (const std::runtime_error&) {
        if (!q.failAt) throw;
        out.failed = true;
    }
    out.best = e.BestFormula;
    out.worst = e.WorstFormula;
    out.count = e.CombinationCount;
    out.engineState = Bits(e.GameStats) + "|" + Bits(e.TeamAverages) + "|" + Bits(e.OpponentAverages);
    for (const auto& row : e.PowerTable) out.engineState += "|" + Bits(row);
    out.total = e.CombinationTotal;
    for (const auto& f : fs::directory_iterator(dir)) {
        std::ifstream in(f.path(), std::ios::binary);
        out.files[f.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    for (const auto& m : messages.shown) out.messages.push_back(m.text);
    fs::remove_all(dir);
    return out;
}

void ExpectSame(const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.total, b.total);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(Bits(a.best), Bits(b.best));
    EXPECT_EQ(Bits(a.worst), Bits(b.worst));
    ASSERT_EQ(a.events.size(), b.events.size());
    for (size_t i = 0; i < a.events.size(); ++i) ASSERT_EQ(a.events[i], b.events[i]) << "event " << i;
    EXPECT_EQ(a.files, b.files);
    EXPECT_EQ(a.messages, b.messages);
    // A stopped fast run may have prepared rolling values beyond the one it
    // stopped in; a finished one ends holding the last, as the straight
    // search does.
    if (a.count == a.total) {
        EXPECT_TRUE(a.engineState == b.engineState) << "the engine's statistics or ratings after the run differ";
    }
}

// Random requests over a generated season: small ranges, every option.
Request RandomRequest(std::mt19937& rng, const SharedTables& t) {
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
    auto coin = [&](int percent) { return pick(1, 100) <= percent; };
    Request q;
    const int first = t.SeasonStart[0];
    q.from[13] = static_cast<float>(first + pick(1, 4));
    q.to[13] = q.from[13] + static_cast<float>(pick(0, 4));
    auto range = [&](int slot, float lo, float hi) {
        q.from[slot] = lo;
        q.to[slot] = hi;
    };
    const float r0 = static_cast<float>(pick(0, 3));
    range(9, r0, r0 + static_cast<float>(pick(0, 1)));
    const float h0 = static_cast<float>(pick(0, 4));
    range(0, h0, h0 + static_cast<float>(pick(0, 2)));
    // Whole minimums, a negative one, and half-point ones that leave the
    // thresholds off the whole numbers.
    const float m0 = coin(20) ? -2.0f : coin(25) ? 0.5f + static_cast<float>(pick(0, 2)) : static_cast<float>(pick(0, 3));
    range(1, m0, m0 + static_cast<float>(pick(0, 3)));
    const float x0 = static_cast<float>(pick(5, 10));
    range(2, x0, x0 + static_cast<float>(pick(0, 4)));
    const int o0 = 5 * pick(6, 12);
    range(3, static_cast<float>(o0), static_cast<float>(o0 + 5 * pick(0, 2)));
    const int u0 = 5 * pick(6, 12);
    range(6, static_cast<float>(u0), static_cast<float>(u0 + 5 * pick(0, 1)));
    q.from[4] = 100 - q.from[3], q.to[4] = 100 - q.to[3];
    q.from[5] = 100 - q.from[6], q.to[5] = 100 - q.to[6];
    range(7, 0, static_cast<float>(pick(0, 2)));
    // A zero multiplier puts the predictions on whole and half points, so
    // edges land exactly on the minimum and maximum.
    if (coin(30)) range(8, 0.0f, 0.2f);
    else range(8, 0.8f + 0.1f * static_cast<float>(pick(0, 2)), 1.0f + 0.1f * static_cast<float>(pick(0, 2)));
    q.from[10] = coin(20) ? 1.0f : 0.0f;
    q.from[11] = coin(20) ? 1.0f : 0.0f;
    q.from[14] = coin(35) ? 1.0f : 0.0f;
    q.from[15] = coin(40) ? 1.0f : 0.0f;
    q.from[16] = coin(15) ? 1.0f : 0.0f;
    q.settings = q.from;
    q.settings[17] = coin(20) ? 1.0f : 0.0f;
    const int side = pick(0, 6);
    if (side == 1) q.settings[18] = 1;
    if (side == 2) q.settings[19] = 1;
    if (side == 3) q.settings[20] = 1;
    if (side == 4) q.settings[21] = 1;
    if (side == 5) q.settings[22] = 1;
    if (side == 6) q.settings[23] = 1;
    if (coin(15)) q.settings[25] = 1;
    if (coin(15)) q.settings[24] = static_cast<float>(pick(1, 12));
    q.from[17] = q.settings[17];
    for (int k = 18; k <= 25; ++k) q.from[k] = q.settings[k];
    if (coin(15)) {
        q.home = pick(1, 119);
        q.away = pick(1, 119);
    }
    q.sortByWin = coin(50);
    q.quick = coin(35);
    q.save = coin(40);
    q.report = coin(40);
    q.limits = {static_cast<float>(pick(-3, 1)), static_cast<float>(pick(2, 30)), static_cast<float>(pick(30, 50)),
                static_cast<float>(pick(55, 100)), static_cast<float>(pick(0, 5))};
    if (coin(15)) q.stopAt = pick(1, 300);
    return q;
}

class Sameness : public ::testing::Test {
protected:
    static SharedTables& Tables() {
        static SharedTables* t = [] {
            auto* p = new SharedTables;
            test::GenerateSeasons(*p, 2);
            return p;
        }();
        return *t;
    }
};

TEST_F(Sameness, RandomRequestsGiveTheSameResults) {
    SharedTables& t = Tables();
    std::mt19937 rng(2024);
    for (int i = 0; i < 60; ++i) {
        const Request q = RandomRequest(rng, t);
        SCOPED_TRACE("request " + std::to_string(i));
        const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
        const Outcome fast = RunSearch(t, q, SearchEvaluator::Fast, 1 + i % 4);
        ExpectSame(straight, fast);
        if (HasFatalFailure()) return;
    }
}

// Wide searches take their minimum values a few at a time; small blocks
// split these small searches the same way.
TEST_F(Sameness, SearchesSplitIntoBlocksOfFewMinimumsGiveTheSameResults) {
    SharedTables& t = Tables();
    std::mt19937 rng(77);
    const size_t saved = engine::FastBlockLimit();
    for (int i = 0; i < 40; ++i) {
        Request q = RandomRequest(rng, t);
        q.quick = false;
        q.from[1] = -1, q.to[1] = 3;
        engine::FastBlockLimit() = i % 2 ? 64 : 300;
        SCOPED_TRACE("request " + std::to_string(i));
        const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
        const Outcome fast = RunSearch(t, q, SearchEvaluator::Fast, 1 + i % 3);
        ExpectSame(straight, fast);
        if (HasFatalFailure()) break;
    }
    engine::FastBlockLimit() = saved;
}

// Each build of the kernel (the baseline one is what a machine without AVX2
// runs), forced in turn where this machine has it, gives the straight
// search's results on the same requests; the last ones take a single
// minimum and maximum that make one threshold (zero), the widest grid, and
// a span just too wide for the grid; then searches whose blocks end in a
// partial task.
TEST_F(Sameness, EveryKernelBuildGivesTheSameResults) {
    SharedTables& t = Tables();
    std::mt19937 rng(31);
    struct Restore {
        ~Restore() { engine::FastKernelCap() = engine::FastKernel::Avx512; }
    } restore;
    const engine::FastKernel kernels[] = {engine::FastKernel::Baseline, engine::FastKernel::Avx2,
                                          engine::FastKernel::Avx512};
    const float minMax[][2] = {{0, 0}, {0, 32768}, {-3, 32769}};
    const int random = 30;
    for (int i = 0; i < random + 3; ++i) {
        Request q = RandomRequest(rng, t);
        q.quick = false;
        if (i >= random) {
            const float* m = minMax[i - random];
            q.from[1] = q.to[1] = m[0];
            q.from[2] = q.to[2] = m[1];
            q.from[14] = q.settings[14] = 0;  // sides: totals take no thresholds
        }
        SCOPED_TRACE("request " + std::to_string(i));
        const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
        for (engine::FastKernel k : kernels) {
            engine::FastKernelCap() = k;
            if (engine::FastKernelInUse() != k) continue;  // not on this machine
            SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(k)));
            ExpectSame(straight, RunSearch(t, q, SearchEvaluator::Fast, 1 + i % 3));
            if (HasFatalFailure()) return;
        }
    }
    // Tuple counts the task size leaves a remainder of, on every number of
    // threads: 225 tuples in tasks of 18 on one thread; 780 in tasks of 48,
    // 24, 16 and 8 on one, two, three and eight. The last task of each block
    // is a partial one.
    struct Workload {
        int offense, rushing, turnover, multiplier;
    } const workloads[] = {{5, 5, 3, 3}, {15, 13, 2, 2}};
    for (const Workload& w : workloads) {
        Request q = RandomRequest(rng, t);
        q.quick = false;
        q.stopAt = 0;
        q.from[3] = 30, q.to[3] = static_cast<float>(30 + 5 * (w.offense - 1));
        q.from[6] = 40, q.to[6] = static_cast<float>(40 + 5 * (w.rushing - 1));
        q.from[4] = 100 - q.from[3], q.to[4] = 100 - q.to[3];
        q.from[5] = 100 - q.from[6], q.to[5] = 100 - q.to[6];
        q.from[7] = 0, q.to[7] = static_cast<float>(w.turnover - 1);
        q.from[8] = 1.0f - 0.1f * static_cast<float>(w.multiplier - 1), q.to[8] = 1.0f;
        q.to[9] = q.from[9];
        q.to[0] = q.from[0];
        q.to[1] = q.from[1] + 1;
        q.to[2] = q.from[2] + 1;
        const int64_t tuples = int64_t{w.offense} * w.rushing * w.turnover * w.multiplier;
        SCOPED_TRACE(std::to_string(tuples) + " tuples");
        const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
        ASSERT_EQ(straight.total, 4 * tuples);
        for (engine::FastKernel k : kernels) {
            engine::FastKernelCap() = k;
            if (engine::FastKernelInUse() != k) continue;
            for (int threads : {1, 2, 3, 8}) {
                SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(k)) + ", threads " + std::to_string(threads));
                ExpectSame(straight, RunSearch(t, q, SearchEvaluator::Fast, threads));
                if (HasFatalFailure()) return;
            }
        }
    }
    engine::FastKernelCap() = engine::FastKernel::Baseline;
    EXPECT_EQ(engine::FastKernelInUse(), engine::FastKernel::Baseline);
}

// The grid key of every edge a game can have, in every build of the kernel:
// whole and fractional edges on both sides of zero, just off the whole
// numbers, at and beyond the grid's widened ends, infinite and NaN ones, on
// a narrow grid and on the widest the search makes. The key is twice the
// edge's whole part counted from the widened low end, plus one for a
// fraction; a NaN edge takes its own key.
TEST(SamenessKernel, EveryBuildKeysEveryEdgeAlike) {
    struct Restore {
        ~Restore() { engine::FastKernelCap() = engine::FastKernel::Avx512; }
    } restore;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const double g : {40.0, 32768.0}) {
        SCOPED_TRACE("grid to " + std::to_string(g));
        const double lo1 = -g - 1, hi1 = g + 1;
        const int32_t nanKey = static_cast<int32_t>(2 * (2 * g + 1 + 2));
        // The edge is (home - away) + spread, the points never below zero.
        std::vector<float> home, away, spread;
        auto add = [&](float h, float a, float sp) { home.push_back(h), away.push_back(a), spread.push_back(sp); };
        // First, so that the vector steps take them, not the scalar tail.
        for (float sp : {-inf, inf, -1e30f, 1e30f, -3e9f, 3e9f}) add(0, 0, sp);
        add(inf, inf, 0);
        add(nan, 0, 0);
        add(0, nan, 3);
        for (double x = lo1 - 3; x <= hi1 + 3; ++x) {
            const float w = static_cast<float>(x);
            add(0, 0, w);
            add(0, 0, w + 0.5f);
            add(1e-9f, 0, w);           // just above a whole number
            add(0, 1e-9f, w);           // just below one
            add(0.99999994f, 0, w);     // just below the next
            add(0.75f, 0.5f, w);
            add(13.0f, 40.5f, w);
        }
        // And three last, for the scalar tail of either width (the count is
        // three past a multiple of eight).
        add(nan, 0, 0);
        add(0, 0, inf);
        add(0, 0, static_cast<float>(lo1) + 0.5f);
        std::vector<int32_t> expected;
        for (size_t j = 0; j < home.size(); ++j) {
            const double he = (static_cast<double>(home[j]) - away[j]) + spread[j];
            if (he != he) {
                expected.push_back(nanKey);
                continue;
            }
            const double c = std::min(std::max(he, lo1), hi1), f = std::floor(c);
            expected.push_back(static_cast<int32_t>(2 * (f - lo1) + (c != f ? 1 : 0)));
        }
        for (engine::FastKernel k : {engine::FastKernel::Baseline, engine::FastKernel::Avx2, engine::FastKernel::Avx512}) {
            engine::FastKernelCap() = k;
            if (engine::FastKernelInUse() != k) continue;  // not on this machine
            SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(k)));
            const std::vector<int32_t> keys = engine::FastGridKeys(home, away, spread, -g, g, nanKey);
            ASSERT_EQ(keys.size(), expected.size());
            int wrong = 0;
            for (size_t j = 0; j < keys.size() && wrong < 5; ++j)
                if (keys[j] != expected[j]) {
                    ++wrong;
                    ADD_FAILURE() << "edge (" << home[j] << " - " << away[j] << ") + " << spread[j] << ": key "
                                  << keys[j] << ", not " << expected[j];
                }
        }
    }
}

// A power-rated run computes each side's statistics its ratings read once;
// computed afresh at every read they give the same results.
TEST_F(Sameness, SharedRatingStatisticsChangeNoResult) {
    SharedTables& t = Tables();
    std::mt19937 rng(41);
    struct Restore {
        ~Restore() { engine::ShareRatingAverages() = true; }
    } restore;
    for (int i = 0; i < 12; ++i) {
        Request q = RandomRequest(rng, t);
        q.from[16] = q.settings[16] = 1;
        SCOPED_TRACE("request " + std::to_string(i));
        engine::ShareRatingAverages() = false;
        const Outcome afresh = RunSearch(t, q, SearchEvaluator::Straight);
        engine::ShareRatingAverages() = true;
        ExpectSame(afresh, RunSearch(t, q, SearchEvaluator::Straight));
        ExpectSame(afresh, RunSearch(t, q, SearchEvaluator::Fast, 1 + i % 3));
        if (HasFatalFailure()) return;
    }
}

// Rolling values are prepared on engines of their own, in parallel and, with
// threads to spare, in pieces of their weeks; the results and the run's
// engine afterwards are the straight search's.
TEST_F(Sameness, SearchesOverManyRollingValuesGiveTheSameResults) {
    SharedTables& t = Tables();
    std::mt19937 rng(53);
    for (int i = 0; i < 12; ++i) {
        Request q = RandomRequest(rng, t);
        q.quick = false;
        q.from[9] = static_cast<float>(i % 2);
        q.to[9] = q.from[9] + 3;
        q.from[16] = q.settings[16] = i % 3 == 0 ? 1.0f : 0.0f;
        SCOPED_TRACE("request " + std::to_string(i));
        const int threads[] = {1, 2, 4, 8};
        ExpectSame(RunSearch(t, q, SearchEvaluator::Straight), RunSearch(t, q, SearchEvaluator::Fast, threads[i % 4]));
        if (HasFatalFailure()) return;
    }
}

// A rolling value that fails to prepare, on a worker's engine or (the last)
// on the run's own, fails the run for the caller, and the next run is whole.
TEST_F(Sameness, AFailedPreparationOffTheCallingThreadReachesTheCaller) {
    SharedTables& t = Tables();
    std::mt19937 rng(53);
    Request q = RandomRequest(rng, t);
    q.quick = false;
    q.stopAt = 0;
    q.from[9] = 0;
    q.to[9] = 3;
    struct Restore {
        ~Restore() { engine::PrepareProbe() = nullptr; }
    } restore;
    for (float failing : {0.0f, 1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE("rolling value " + std::to_string(failing));
        engine::PrepareProbe() = [failing](float rolling) {
            if (rolling == failing) throw std::runtime_error("no statistics");
        };
        for (int threads : {1, 4, 8})
            EXPECT_THROW(RunSearch(t, q, SearchEvaluator::Fast, threads), std::runtime_error);
    }
    engine::PrepareProbe() = nullptr;
    ExpectSame(RunSearch(t, q, SearchEvaluator::Straight), RunSearch(t, q, SearchEvaluator::Fast));
}

// One rolling value is prepared in pieces of its weeks; the run's engine
// still ends as the straight search leaves it when the final weeks hold no
// game yet (a search up to the week being played) and when the run is
// stopped or its handler fails.
TEST_F(Sameness, OneRollingValueLeavesTheEngineAsTheStraightSearchDoes) {
    SharedTables t;
    test::GenerateSeasons(t, 2);
    std::mt19937 rng(61);
    const int first = t.SeasonStart[0] + 2, final = first + 5;
    // The last two weeks of the range are not played yet.
    for (int w = final - 1; w <= final; ++w)
        for (int s = 0; s < kSlotsPerWeek; ++s) {
            int16_t* r = &t.Games[static_cast<size_t>(w - 1) * kWeekStride + s * kFieldsPerSlot];
            r[kAwayPoints] = r[kHomePoints] = 0;
        }
    for (int i = 0; i < 6; ++i) {
        Request q = RandomRequest(rng, t);
        q.quick = false;
        q.home = q.away = 0;
        q.settings[24] = q.from[24] = 0;
        q.from[13] = static_cast<float>(first);
        q.to[13] = static_cast<float>(final);
        q.to[9] = q.from[9];
        q.from[16] = q.settings[16] = i % 2 ? 1.0f : 0.0f;
        q.stopAt = i % 3 == 1 ? 30 : 0;
        q.failAt = i % 3 == 2 ? 30 : 0;
        SCOPED_TRACE("request " + std::to_string(i));
        const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
        ASSERT_EQ(straight.failed, q.failAt != 0);
        for (int threads : {2, 4, 8}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            const Outcome fast = RunSearch(t, q, SearchEvaluator::Fast, threads);
            EXPECT_EQ(fast.failed, straight.failed);
            EXPECT_EQ(fast.count, straight.count);
            EXPECT_TRUE(fast.engineState == straight.engineState) << "the engine after the run differs";
        }
    }
}

// A full search for searches that run at once: more blocks than the
// workers may compute ahead of a held record step, so that the first
// search's workers are still at work.
Request ConcurrentRequest(const SharedTables& t) {
    std::mt19937 rng(31);
    Request q = RandomRequest(rng, t);
    q.quick = false;
    q.stopAt = 0;
    q.save = q.report = false;
    q.to[9] = q.from[9] + 1;
    q.from[0] = 0;
    q.to[0] = 6;
    return q;
}

// Worker threads are kept from one search to the next for one search at a
// time: a search started while another holds them (here, held in its first
// event until the second ends) runs on threads of its own, and both give
// the straight results.
TEST_F(Sameness, TwoSearchesAtOnceGiveTheSameResults) {
    SharedTables& t = Tables();
    const Request q = ConcurrentRequest(t);
    const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
    std::mutex m;
    std::condition_variable cv;
    bool secondDone = false, held = false;
    Outcome first, second;
    std::thread a([&] {
        first = RunSearch(t, q, SearchEvaluator::Fast, 3, [&] {
            std::unique_lock lock(m);
            if (held) return;
            held = true;
            cv.notify_all();
            // Not forever: a second search that waits for these threads
            // would otherwise hang the test rather than fail it.
            cv.wait_for(lock, std::chrono::seconds(60), [&] { return secondDone; });
        }, "a");
    });
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(60), [&] { return held; });
        EXPECT_TRUE(held) << "the first search raised no event";
    }
    second = RunSearch(t, q, SearchEvaluator::Fast, 3, {}, "b");
    {
        std::lock_guard lock(m);
        secondDone = true;
    }
    cv.notify_all();
    a.join();
    ExpectSame(straight, first);
    ExpectSame(straight, second);
}

// A host may start a search from inside another's handler, on the thread
// whose search holds the kept workers: it runs on threads of its own, and
// the outer search goes on where it was.
TEST_F(Sameness, ASearchStartedInsideAnothersHandlerGivesTheSameResults) {
    SharedTables& t = Tables();
    const Request q = ConcurrentRequest(t);
    const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
    Outcome inner;
    bool started = false;
    const Outcome outer = RunSearch(t, q, SearchEvaluator::Fast, 3, [&] {
        if (started) return;
        started = true;
        inner = RunSearch(t, q, SearchEvaluator::Fast, 3, {}, "in");
    }, "out");
    ASSERT_TRUE(started);
    ExpectSame(straight, outer);
    ExpectSame(straight, inner);
}

// A window readies the kept memory as it opens; a search started at once
// computes in it while it is being readied.
TEST_F(Sameness, SearchesStartedAsTheyAreReadiedGiveTheSameResults) {
    SharedTables& t = Tables();
    std::mt19937 rng(5);
    for (int i = 0; i < 12; ++i) {
        Request q = RandomRequest(rng, t);
        q.quick = false;
        SCOPED_TRACE("request " + std::to_string(i));
        const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
        PrepareSearches();
        ExpectSame(straight, RunSearch(t, q, SearchEvaluator::Fast, 1 + i % 4));
        if (HasFatalFailure()) return;
    }
}

TEST_F(Sameness, AutomaticChoiceSearchesWithTheFastEvaluator) {
    SharedTables& t = Tables();
    std::mt19937 rng(99);
    Request q = RandomRequest(rng, t);
    q.quick = false;
    q.stopAt = 0;
    const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
    const Outcome automatic = RunSearch(t, q, SearchEvaluator::Automatic);
    ExpectSame(straight, automatic);
}

// More graded games than a 16-bit count holds: 66 games a week, each
// picked, over 1,044 weeks.
TEST(SamenessLarge, RecordsBeyondSixteenBitCountsAgree) {
    SharedTables t;
    test::MakeSeasons(t, std::vector<int>(55, 19));
    test::Box home, away;
    home.rushYds = 280;
    away.rushYds = 170;
    for (int w = 0; w < 55 * 19; ++w)
        for (int k = 0; k < kSlotsPerWeek; ++k) {
            test::AddGame(t, w, k, 2 * k + 1, 2 * k, 17, 28, home, away);
            t.Spread(w, k) = -15;
        }
    Request q;
    q.from[1] = 1, q.to[1] = 2;
    q.from[2] = 40, q.to[2] = 40;
    q.from[3] = q.to[3] = 100;
    q.from[6] = q.to[6] = 100;
    q.from[8] = q.to[8] = 1;
    q.from[9] = q.to[9] = 1;
    q.from[13] = 2, q.to[13] = 55 * 19;
    q.settings = q.from;
    q.limits = {-1e9f, 1e9f, -1, 100, 0};
    const Outcome straight = RunSearch(t, q, SearchEvaluator::Straight);
    ASSERT_GT(straight.best[9] + straight.best[10], 65535);
    ExpectSame(straight, RunSearch(t, q, SearchEvaluator::Fast));
}

}  // namespace
}  // namespace kvx
