// The fast evaluator: the same records as the straight one, computed once per
// shared piece. A game's predicted points do not depend on the minimum and
// maximum point difference, and its base points only on the offense and
// rushing percentages; so each (rolling, home field, offense, rushing,
// turnovers, multiplier) tuple predicts every game once and grades every
// (minimum, maximum) pair from those predictions. Tuples are computed by
// threads kept from one search to the next and by the calling thread, which
// between its tuples commits the records in the straight search's loop order
// through the straight search's own record step. The workers also prepare the
// rolling values, in pieces of their weeks, and tell which stretches of
// records cannot change best or worst, which the record step passes over.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <system_error>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
// The header's conversions start from a register left undefined on
// purpose, which GCC's flow analysis takes for a fault. Clang has no such
// warning and warns of the unknown name instead (an error in the fuzz
// build under CI).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

#include "engine/run.h"

namespace kvx::engine {

namespace {

// Outcome classes of a pick: 0 win, 1 loss, 2 tie; -1 none.
int8_t Class(bool allowed, int outcome) {
    if (!allowed) return -1;
    return outcome == 1 ? 0 : outcome == -1 ? 1 : 2;
}

// Left uninitialised: the workers fill every entry before it is read. The
// narrow count keeps the blocks small; a run with more games than it holds
// counts in 32 bits.
template <class N>
struct Counts {
    N w, l, t;
};

// Histogram columns: the home pick's win, loss, tie, the away pick's, and a
// spare column for each pick that is not allowed.
constexpr int kCols = 8;

// What every combination of one rolling value shares.
struct RollingData {
    float rolling = 0;
    std::vector<SlotStats> stats;  // every active slot, for the straight code
    // The slots that can change a record (graded, with a line, not held
    // back by the week-one rule, some pick allowed), field by field.
    std::vector<int> slot;
    std::vector<float> spread, total, g13, g14, g15;
    std::vector<int> other;
    std::vector<uint8_t> homeField;
    std::vector<double> hfOn;  // 1 at the home team's field, 0 at a neutral site
    std::vector<int8_t> homeCls, awayCls, overCls, underCls;
    // Base points per (offense, rushing) pair: [(oi * nRush + ui) * n + j],
    // each pair's computed by the first thread that needs them (pairState 0
    // none yet, 1 being computed, 2 ready): the first blocks of a value
    // need not wait for every pair's.
    std::vector<float> hb, ab;
    std::vector<std::atomic<uint8_t>> pairState;
    // Per slot: the other factors' half, and per turnover value the
    // turnover points [ti * n + j], as the straight expression forms them.
    std::vector<double> f2, turn;
    // Histogram columns of the home and the away pick (a spare column when
    // that pick is not allowed).
    std::vector<uint8_t> homeCol, awayCol;
    // Both columns as one bit mask, for a histogram row's one vector add.
    std::vector<uint8_t> colMask;

    // Every field once, for the bytes kept and the emptying.
    template <class F>
    void Each(F f) {
        f(stats), f(slot), f(spread), f(total), f(g13), f(g14), f(g15), f(other), f(homeField), f(hfOn);
        f(homeCls), f(awayCls), f(overCls), f(underCls), f(hb), f(ab), f(f2), f(turn), f(homeCol), f(awayCol);
        f(colMask);
    }
};

// Things kept from one search to the next, up to 64 MB of the memory they
// hold: first touching fresh pages costs some machines more than the work
// done in them. One list per kind of thing, for the whole program.
template <class Item>
struct Kept {
    std::mutex m;
    std::vector<Item> items;
    size_t bytes = 0;
    static Kept& Get() {
        static Kept kept;
        return kept;
    }
    // Under m. Called from destructors: memory too short to keep an item
    // frees it.
    void Keep(Item&& item, size_t size, size_t most = SIZE_MAX) {
        if (items.size() >= most || bytes + size > (size_t{64} << 20)) return;
        try {
            items.push_back(std::move(item));
            bytes += size;
        } catch (const std::bad_alloc&) {
        }
    }
};

// Rolling values' tables, kept emptied with the memory their vectors hold.
class RollingStore {
public:
    static RollingData Take() {
        auto& k = Kept<RollingData>::Get();
        std::lock_guard lock(k.m);
        if (k.items.empty()) return {};
        RollingData d = std::move(k.items.back());
        k.items.pop_back();
        k.bytes -= Bytes(d);
        return d;
    }
    static void Give(RollingData&& d) {
        d.rolling = 0;
        d.Each([](auto& v) { v.clear(); });
        const size_t bytes = Bytes(d);
        auto& k = Kept<RollingData>::Get();
        std::lock_guard lock(k.m);
        k.Keep(std::move(d), bytes, 16);
    }
    // Keeps count tables, their pages touched, that hold a rolling value of
    // up to slots games and pairs (offense, rushing) pairs each.
    static void Stock(size_t count, size_t slots, size_t pairs) {
        std::vector<RollingData> tables(count);
        for (auto& d : tables) {
            d = Take();
            d.Each([&](auto& v) { v.resize(std::max(v.size(), slots)); });
            d.turn.resize(slots * 8);
            d.hb.resize(slots * pairs);
            d.ab.resize(slots * pairs);
        }
        for (auto& d : tables) Give(std::move(d));
    }

private:
    static size_t Bytes(RollingData& d) {
        size_t bytes = 0;
        d.Each([&](auto& v) { bytes += v.capacity() * sizeof(v[0]); });
        return bytes;
    }
};

// Per-game inputs of the sides kernel for one tuple.
struct SideInput {
    size_t n;
    const float *hb, *ab, *g14, *g15, *spread;
    const double *hfOn, *turn, *f2;
    double m, hh;        // multiplier, half the home-field value
    double lo1, hi1;     // the grid's ends widened by one
    double nanKey;
};

// Each game's points and edge by the straight expressions (a neutral site
// adds a zero home-field term, which changes no value), then either the
// edge's grid key or the edge itself. Written without branches so that it
// vectorises; every value is rounded to float where the straight code
// stores one, and contraction is off, so any vector width gives the same
// bits. Round: the machine rounds to whole numbers in one instruction.
template <bool Keys, bool Round = false>
[[gnu::always_inline]] inline void SideBody(const SideInput& in, int32_t* __restrict keys,
                                            double* __restrict edges) {
    const size_t n = in.n;
    const float* __restrict hb = in.hb;
    const float* __restrict ab = in.ab;
    const float* __restrict g14 = in.g14;
    const float* __restrict g15 = in.g15;
    const float* __restrict spread = in.spread;
    const double* __restrict hfOn = in.hfOn;
    const double* __restrict turn = in.turn;
    const double* __restrict f2 = in.f2;
    const double m = in.m, hh = in.hh, lo1 = in.lo1, hi1 = in.hi1, nanKey = in.nanKey;
    for (size_t j = 0; j < n; ++j) {
        const double hf = hfOn[j] != 0.0 ? hh : 0.0;
        const double home = m * static_cast<double>(hb[j]) + hf + turn[j] + f2[j];
        const double away = m * static_cast<double>(ab[j]) - hf - turn[j] - f2[j];
        float h = static_cast<float>(static_cast<double>(static_cast<float>(home)) + g14[j]);
        float a = static_cast<float>(static_cast<double>(static_cast<float>(away)) + g15[j]);
        h = h < 0 ? 0.0f : h;
        a = a < 0 ? 0.0f : a;
        const double he = (static_cast<double>(h) - a) + spread[j];
        if constexpr (Keys) {
            // Clamped to the widened grid (NaN to its low end) so that the
            // whole part fits the conversion; the clamped ends keep their
            // regions. Written as the machine's maximum and minimum, which
            // take the bound when equal (the same number). All in whole
            // doubles, which are exact and keep the loop in one lane width.
            const double c0 = he > lo1 ? he : lo1;
            const double c = c0 < hi1 ? c0 : hi1;
            double key;
            if constexpr (Round) {
                // The floor and the ceiling are one number without a
                // fraction and one apart with one: their sum is the key.
                key = (__builtin_floor(c) - lo1) + (__builtin_ceil(c) - lo1);
            } else {
                // Truncation, corrected below zero, is the floor.
                const double t = static_cast<double>(static_cast<int32_t>(c));
                const double f = c < t ? t - 1.0 : t;
                key = 2.0 * (f - lo1) + (c != f ? 1.0 : 0.0);
            }
            keys[j] = static_cast<int32_t>(he == he ? key : nanKey);
        } else {
            edges[j] = he;
        }
    }
}

void SideBaseline(const SideInput& in, int32_t* keys, double* edges) {
    if (keys) SideBody<true>(in, keys, edges);
    else SideBody<false>(in, keys, edges);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KVX_VECTOR_KERNEL 1
// The same steps for the 256-bit vector units of AVX2 machines and the
// 512-bit ones of AVX-512 machines, written out so that each game's doubles
// stay in one register width: the compiler's own version mixes widths and
// spends its time moving halves between registers. No FMA, whose single
// rounding would change values. Each step is the scalar expression's own:
// a float sum of two floats rounded from its double is the float sum; the
// maximum and minimum keep the scalar operands' order (a NaN or equal pair
// takes the second); the keys are whole numbers, exact in any order. The
// last games go through the scalar body.
[[gnu::always_inline]] inline SideInput Rest(const SideInput& in, size_t j) {
    SideInput r = in;
    r.n = in.n - j;
    r.hb += j, r.ab += j, r.g14 += j, r.g15 += j, r.spread += j, r.hfOn += j, r.turn += j, r.f2 += j;
    return r;
}

[[gnu::target("avx2")]] void SideAvx2(const SideInput& in, int32_t* keys, double* edges) {
    if (!keys) {
        SideBody<false>(in, keys, edges);
        return;
    }
    // A copy whose address never leaves: the key stores cannot change it,
    // so its pointers stay in registers.
    const SideInput p = in;
    const size_t n = p.n;
    const __m256d m = _mm256_set1_pd(in.m), hh = _mm256_set1_pd(in.hh), lo1 = _mm256_set1_pd(in.lo1),
                  hi1 = _mm256_set1_pd(in.hi1), nanKey = _mm256_set1_pd(in.nanKey), zero = _mm256_setzero_pd();
    const __m128 zeroF = _mm_setzero_ps();
    size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m256d hf = _mm256_and_pd(_mm256_cmp_pd(_mm256_loadu_pd(p.hfOn + j), zero, _CMP_NEQ_UQ), hh);
        const __m256d turn = _mm256_loadu_pd(p.turn + j), f2 = _mm256_loadu_pd(p.f2 + j);
        __m256d home = _mm256_mul_pd(m, _mm256_cvtps_pd(_mm_loadu_ps(p.hb + j)));
        home = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(home, hf), turn), f2);
        __m256d away = _mm256_mul_pd(m, _mm256_cvtps_pd(_mm_loadu_ps(p.ab + j)));
        away = _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(away, hf), turn), f2);
        const __m128 h = _mm_max_ps(zeroF, _mm_add_ps(_mm256_cvtpd_ps(home), _mm_loadu_ps(p.g14 + j)));
        const __m128 a = _mm_max_ps(zeroF, _mm_add_ps(_mm256_cvtpd_ps(away), _mm_loadu_ps(p.g15 + j)));
        const __m256d he = _mm256_add_pd(_mm256_sub_pd(_mm256_cvtps_pd(h), _mm256_cvtps_pd(a)),
                                         _mm256_cvtps_pd(_mm_loadu_ps(p.spread + j)));
        const __m256d c = _mm256_min_pd(_mm256_max_pd(he, lo1), hi1);
        const __m256d key = _mm256_add_pd(_mm256_sub_pd(_mm256_round_pd(c, _MM_FROUND_FLOOR), lo1),
                                          _mm256_sub_pd(_mm256_round_pd(c, _MM_FROUND_CEIL), lo1));
        const __m256d chosen = _mm256_blendv_pd(nanKey, key, _mm256_cmp_pd(he, he, _CMP_ORD_Q));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + j), _mm256_cvttpd_epi32(chosen));
    }
    SideBody<true, true>(Rest(in, j), keys + j, nullptr);
}

#define KVX_AVX512 [[gnu::target("avx2,avx512f,avx512vl,avx512dq,avx512bw")]]
KVX_AVX512 void SideAvx512(const SideInput& in, int32_t* keys, double* edges) {
    if (!keys) {
        SideBody<false>(in, keys, edges);
        return;
    }
    // A copy whose address never leaves: the key stores cannot change it,
    // so its pointers stay in registers.
    const SideInput p = in;
    const size_t n = p.n;
    const __m512d m = _mm512_set1_pd(in.m), hh = _mm512_set1_pd(in.hh), lo1 = _mm512_set1_pd(in.lo1),
                  hi1 = _mm512_set1_pd(in.hi1), zero = _mm512_setzero_pd();
    // The floor and the ceiling come straight out of the conversions to
    // integers; the low end is a whole number the grid keeps small.
    const __m256i nanKey = _mm256_set1_epi32(static_cast<int32_t>(in.nanKey)),
                  twiceLo1 = _mm256_set1_epi32(2 * static_cast<int32_t>(in.lo1));
    const __m256 zeroF = _mm256_setzero_ps();
    size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m512d hf = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(_mm512_loadu_pd(p.hfOn + j), zero, _CMP_NEQ_UQ), hh);
        const __m512d turn = _mm512_loadu_pd(p.turn + j), f2 = _mm512_loadu_pd(p.f2 + j);
        __m512d home = _mm512_mul_pd(m, _mm512_cvtps_pd(_mm256_loadu_ps(p.hb + j)));
        home = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(home, hf), turn), f2);
        __m512d away = _mm512_mul_pd(m, _mm512_cvtps_pd(_mm256_loadu_ps(p.ab + j)));
        away = _mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(away, hf), turn), f2);
        const __m256 h = _mm256_max_ps(zeroF, _mm256_add_ps(_mm512_cvtpd_ps(home), _mm256_loadu_ps(p.g14 + j)));
        const __m256 a = _mm256_max_ps(zeroF, _mm256_add_ps(_mm512_cvtpd_ps(away), _mm256_loadu_ps(p.g15 + j)));
        const __m512d he = _mm512_add_pd(_mm512_sub_pd(_mm512_cvtps_pd(h), _mm512_cvtps_pd(a)),
                                         _mm512_cvtps_pd(_mm256_loadu_ps(p.spread + j)));
        const __m512d c = _mm512_min_pd(_mm512_max_pd(he, lo1), hi1);
        const __m256i key = _mm256_sub_epi32(
            _mm256_add_epi32(_mm512_cvt_roundpd_epi32(c, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                             _mm512_cvt_roundpd_epi32(c, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC)),
            twiceLo1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys + j),
                            _mm256_mask_blend_epi32(_mm512_cmp_pd_mask(he, he, _CMP_ORD_Q), nanKey, key));
    }
    SideBody<true, true>(Rest(in, j), keys + j, nullptr);
}
#endif

using SideFn = void (*)(const SideInput&, int32_t*, double*);

// The widest kernel this machine runs.
FastKernel Widest() {
#ifdef KVX_VECTOR_KERNEL
    static const FastKernel widest = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw"))
            return FastKernel::Avx512;
        if (__builtin_cpu_supports("avx2")) return FastKernel::Avx2;
        return FastKernel::Baseline;
    }();
    return widest;
#else
    return FastKernel::Baseline;
#endif
}

SideFn SideKernel() {
    switch (FastKernelInUse()) {
#ifdef KVX_VECTOR_KERNEL
        case FastKernel::Avx512:
            return SideAvx512;
        case FastKernel::Avx2:
            return SideAvx2;
#endif
        default:
            return SideBaseline;
    }
}

// Per column mask, a histogram row holding one in each masked column.
template <class N>
struct RowDeltas {
    N lane[256][kCols];
    constexpr RowDeltas() : lane{} {
        for (int m = 0; m < 256; ++m)
            for (int c = 0; c < kCols; ++c) lane[m][c] = static_cast<N>((m >> c) & 1);
    }
};
template <class N>
inline constexpr RowDeltas<N> kRowDeltas{};

// A histogram row as one vector; counts wrap in N, as scalar ones would.
template <class N>
struct RowOps {
    using V [[gnu::vector_size(kCols * sizeof(N))]] = N;
    [[gnu::always_inline]] static V Load(const N* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static void Store(N* p, const V& v) { std::memcpy(p, &v, sizeof v); }
};

// Counts a game in the columns of mask of one histogram row, as one vector
// add: half the memory updates of counting each pick on its own.
template <class N>
[[gnu::always_inline]] inline void AddRow(N* row, unsigned mask) {
    using R = RowOps<N>;
    R::Store(row, R::Load(row) + R::Load(kRowDeltas<N>.lane[mask]));
}

// What a worker's stretch of one pair's records holds for the record step.
// Left uninitialised, as the records are: Summarise sets every field.
struct Stretch {
    bool open;  // some record decides no game: the record step must see it
    bool any;   // some record reaches the minimum of decided games
    double maxU, minU, maxP, minP;  // the extremes of those
};

template <class N>
Stretch Summarise(const Counts<N>* b, size_t count, size_t stride, float minDecided, bool sortByWin) {
    Stretch s;
    s.open = s.any = false;
    s.maxU = s.maxP = -std::numeric_limits<double>::infinity();
    s.minU = s.minP = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < count; ++i, b += stride) {
        const int w = b->w, l = b->l, decided = w + l;
        if (decided == 0) {
            s.open = true;
            continue;
        }
        if (decided < minDecided) continue;
        // The record step's own expressions; only the rate its order
        // compares first decides a skip.
        s.any = true;
        if (sortByWin) {
            const double p = static_cast<double>(w) / decided;
            s.maxP = std::max(s.maxP, p);
            s.minP = std::min(s.minP, p);
        } else {
            const double u = w - 1.1 * l;
            s.maxU = std::max(s.maxU, u);
            s.minU = std::min(s.minU, u);
        }
    }
    return s;
}

int Threads(int wanted) {
    if (wanted > 0) return wanted;
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// A few persistent workers for short parallel loops.
class Pool {
public:
    explicit Pool(int n) {
        for (int i = 0; i < n; ++i) workers_.emplace_back([this] { Work(); });
    }
    ~Pool() {
        {
            std::lock_guard lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
    }
    // Runs fn(i) for every i in [0, n); the caller works too.
    void ParallelFor(int n, const std::function<void(int)>& fn) {
        if (n <= 1 || workers_.empty()) {
            for (int i = 0; i < n; ++i) fn(i);
            return;
        }
        uint64_t gen;
        {
            std::lock_guard lock(m_);
            fn_ = &fn;
            // The new generation first: a worker that read the last loop's
            // spent index could otherwise pass it against the new count,
            // run it with the new loop's function and count it twice.
            gen = ++generation_ & 0xffffffffu;
            next_.store(gen << 32);
            n_.store(n);
            done_.store(0);
        }
        cv_.notify_all();
        Drain(gen);
        std::unique_lock lock(m_);
        doneCv_.wait(lock, [&] { return done_.load() == n_.load(); });
        fn_ = nullptr;
    }

private:
    // Takes indices of generation gen only: a worker still draining an
    // earlier loop must not take (and run twice, or count twice) an index of
    // the next one, so the generation travels with the index.
    void Drain(uint64_t gen) {
        for (;;) {
            uint64_t v = next_.load();
            int i;
            do {
                i = static_cast<int>(v & 0xffffffffu);
                if ((v >> 32) != gen || i >= n_.load()) return;
            } while (!next_.compare_exchange_weak(v, v + 1));
            (*fn_)(i);
            if (done_.fetch_add(1) + 1 == n_.load()) {
                std::lock_guard lock(m_);
                doneCv_.notify_all();
            }
        }
    }
    void Work() {
        uint64_t seen = 0;
        for (;;) {
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            lock.unlock();
            Drain(seen & 0xffffffffu);
        }
    }
    std::mutex m_;
    std::condition_variable cv_, doneCv_;
    const std::function<void(int)>* fn_ = nullptr;
    std::atomic<int> n_{0}, done_{0};
    std::atomic<uint64_t> next_{0};  // generation << 32 | next index
    uint64_t generation_ = 0;
    bool quit_ = false;
    std::vector<std::jthread> workers_;
};

// The worker threads of full searches, kept from one search to the next:
// on some machines starting a thread costs as much as a block of work.
// One search holds them at a time; another started meanwhile gets threads
// of its own.
class Crew {
public:
    static Crew& Get() {
        static Crew crew;
        return crew;
    }
    ~Crew() {
        {
            std::lock_guard lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
    }
    // Runs body(i) for every i in [0, n), each on a thread of its own;
    // false when another search holds the crew. body must not throw.
    bool TryStart(int n, std::function<void(int)> body) {
        std::lock_guard lock(m_);
        if (busy_ || quit_) return false;
        // Held only once its threads exist: a thread that fails to start
        // must not leave the crew held by no search.
        while (static_cast<int>(threads_.size()) < n) {
            const int index = static_cast<int>(threads_.size());
            threads_.emplace_back([this, index] { Loop(index); });
        }
        busy_ = true;
        body_ = std::move(body);
        wanted_ = running_ = n;
        ++generation_;
        cv_.notify_all();
        return true;
    }
    // Until every body of the started run has returned.
    void Wait() {
        std::unique_lock lock(m_);
        doneCv_.wait(lock, [&] { return running_ == 0; });
        body_ = nullptr;
        busy_ = false;
    }

private:
    Crew() = default;
    void Loop(int index) {
        uint64_t seen = 0;
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            if (index >= wanted_) continue;
            // A run's Wait holds the next run back until every one of its
            // bodies is done, so the body read here is this run's.
            const std::function<void(int)>* body = &body_;
            lock.unlock();
            (*body)(index);
            lock.lock();
            if (--running_ == 0) doneCv_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable cv_, doneCv_;
    std::function<void(int)> body_;
    int wanted_ = 0, running_ = 0;
    uint64_t generation_ = 0;
    bool busy_ = false, quit_ = false;
    std::vector<std::jthread> threads_;
};

// Memory for a search's records, kept as Kept says; handed out
// uninitialised, the smallest kept block that holds n.
template <class T>
struct SpareBlock {
    std::unique_ptr<T[]> p;
    size_t n = 0;
};
template <class T>
class Spare {
public:
    using Block = SpareBlock<T>;
    static Block Take(size_t n) {
        {
            auto& k = Kept<Block>::Get();
            std::lock_guard lock(k.m);
            auto best = k.items.end();
            for (auto it = k.items.begin(); it != k.items.end(); ++it)
                if (it->n >= n && (best == k.items.end() || it->n < best->n)) best = it;
            if (best != k.items.end()) {
                Block b = std::move(*best);
                k.items.erase(best);
                k.bytes -= b.n * sizeof(T);
                return b;
            }
        }
        return Block{std::unique_ptr<T[]>(new T[n]), n};
    }
    static void Give(Block b) {
        if (!b.p) return;
        const size_t bytes = b.n * sizeof(T);
        auto& k = Kept<Block>::Get();
        std::lock_guard lock(k.m);
        k.Keep(std::move(b), bytes);
    }
    // Keeps count blocks of at least n, their pages touched, for the first
    // search to take.
    static void Stock(size_t n, size_t count) {
        std::vector<Block> blocks;
        for (size_t i = 0; i < count; ++i) {
            blocks.push_back(Take(n));
            std::memset(static_cast<void*>(blocks.back().p.get()), 0, blocks.back().n * sizeof(T));
        }
        for (auto& b : blocks) Give(std::move(b));
    }
};

// A thread's working memory for its tasks, kept for its next search: the
// crew's threads live from one search to the next, so its pages are touched
// once. A search nested in another's handler on the same thread may use it
// in between the outer one's tasks, which leave nothing in it but zeroed
// histograms.
template <class N>
struct Scratch {
    std::vector<double> edges;
    std::vector<int32_t> keys;
    std::vector<N> hist;             // zero between tuples
    std::vector<Counts<N>> records;  // a task's, before they go to its block
    static Scratch& Mine() {
        thread_local Scratch scratch;
        return scratch;
    }
};

// The thread that readies the kept memory ahead of a program's first
// search. The search's own threads are not started ahead: measured on a
// shared machine, a first search whose threads had been started ahead and
// slept since ran slower than one that started them.
class Readier {
public:
    static Readier& Get() {
        // The kept lists the thread fills outlive it: made first, they are
        // destroyed after this joins it.
        Kept<RollingData>::Get();
        Kept<SpareBlock<Counts<uint16_t>>>::Get();
        Kept<SpareBlock<Stretch>>::Get();
        static Readier readier;
        return readier;
    }
    ~Readier() { Join(); }
    // Runs f on a thread of its own after the last one's has ended.
    void Start(std::function<void()> f) {
        std::lock_guard lock(m_);
        Join();
        try {
            thread_ = std::thread(std::move(f));
        } catch (const std::system_error&) {
            // Nothing readied: the first search allocates it.
        }
    }

private:
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    std::mutex m_;
    std::thread thread_;
};

class FastRun {
public:
    FastRun(RunState& rs, int threads) : rs_(rs), threads_(Threads(threads)) {
        rs_.perWeekSource = [this](const Combo& c, std::vector<Tally>& out) {
            rs_.Evaluate(c, Data(c.rolling).stats, &out, false);
        };
    }

    ~FastRun() {
        for (auto& d : data_) RollingStore::Give(std::move(d));
    }

    void Full();
    void Quick();
    template <class N>
    void FullWith();

private:
    RollingData& Prepare(float rolling, const std::vector<int>& offs, const std::vector<int>& rushes);
    void Fill(RollingData& d, float rolling, const std::vector<int>& offs, const std::vector<int>& rushes,
              RunState::PrepEngine* on = nullptr);
    // Everything of a rolling value but its statistics, from them.
    void FillRest(RollingData& d, const std::vector<int>& offs, const std::vector<int>& rushes);
    RollingData& Data(float rolling) {
        for (auto& d : data_)
            if (d.rolling == rolling) return d;
        return data_.front();
    }
    void Thresholds();
    // Makes sure one (offense, rushing) pair's base points are computed.
    void BasePair(RollingData& d, size_t oi, size_t ui) const;
    template <class N>
    void Tuple(const RollingData& d, int oi, int ui, int ti, const Combo& base, size_t a0, size_t a1,
               Counts<N>* out, size_t stride, std::vector<double>& edges, std::vector<int32_t>& keys, std::vector<N>& hist) const;
    Tally Single(const RollingData& d, const float* hb, const float* ab, const Combo& c) const;

    RunState& rs_;
    int threads_;
    std::deque<RollingData> data_;  // stable: the status text may need an earlier rolling value
    std::vector<double> thresholds_;     // sorted distinct +-min and +-max
    std::vector<double> padded_;         // the same, padded with infinity to a power of two
    // When every threshold is a whole number within a modest span, a table
    // over the whole part of an edge replaces the search: below_[x] counts the
    // thresholds under gridLo_ + x, onGrid_[x] tells whether gridLo_ + x is one.
    bool grid_ = false;
    double gridLo_ = 0, gridHi_ = 0;
    std::vector<int> below_;
    std::vector<uint8_t> onGrid_;
    std::vector<int> minAt_, maxAt_, negMinAt_, negMaxAt_;  // their positions
    // The kernel's key of an edge on the grid: twice its whole part counted
    // from gridLo_ - 1, plus one when it has a fraction; rowOf_ gives the
    // key's histogram row (nanKey_ the row of a NaN edge).
    int32_t nanKey_ = 0;
    std::vector<int32_t> rowOf_;
    // Per (minimum, maximum) pair, the histogram offsets whose prefix
    // counts differ by the games strictly between two thresholds; an empty
    // span names one row twice.
    struct PairRows {
        int homeHi, homeLo, awayHi, awayLo, bothHi, bothLo;
    };
    std::vector<PairRows> pairRows_;
};

RollingData& FastRun::Prepare(float rolling, const std::vector<int>& offs, const std::vector<int>& rushes) {
    data_.push_back(RollingStore::Take());
    Fill(data_.back(), rolling, offs, rushes);
    return data_.back();
}

void FastRun::Fill(RollingData& d, float rolling, const std::vector<int>& offs, const std::vector<int>& rushes,
                   RunState::PrepEngine* on) {
    d.rolling = rolling;
    d.stats = rs_.PrepareStats(rolling, on);
    FillRest(d, offs, rushes);
}

void FastRun::FillRest(RollingData& d, const std::vector<int>& offs, const std::vector<int>& rushes) {
    const Combo probe{d.rolling};
    const bool totals = rs_.totalsMode;
    for (size_t i = 0; i < rs_.slots.size(); ++i) {
        const ActiveSlot& s = rs_.slots[i];
        if (rs_.singleGame || !s.graded || rs_.WeekOneRule(s, probe)) continue;
        int8_t hc = -1, ac = -1, oc = -1, uc = -1;
        if (totals) {
            if (s.total == 0) continue;
            oc = Class(rs_.fs[23] == 0, s.overOutcome);
            uc = Class(rs_.fs[22] == 0, s.underOutcome);
            if (oc < 0 && uc < 0) continue;
        } else {
            if (!s.lineOk) continue;
            hc = Class(s.homeAllowed, s.homeOutcome);
            ac = Class(s.awayAllowed, s.awayOutcome);
            if (hc < 0 && ac < 0) continue;
        }
        const SlotStats& g = d.stats[i];
        d.slot.push_back(static_cast<int>(i));
        d.spread.push_back(s.spread);
        d.total.push_back(s.total);
        d.g13.push_back(g[13]);
        d.g14.push_back(g[14]);
        d.g15.push_back(g[15]);
        d.other.push_back(s.other);
        d.homeField.push_back(s.homeField ? 1 : 0);
        d.hfOn.push_back(s.homeField ? 1.0 : 0.0);
        d.homeCls.push_back(hc);
        d.awayCls.push_back(ac);
        d.overCls.push_back(oc);
        d.underCls.push_back(uc);
    }
    const size_t n = d.slot.size();
    for (size_t j = 0; j < n; ++j) {
        d.f2.push_back(static_cast<double>(d.other[j]) / 2.0);
        d.homeCol.push_back(static_cast<uint8_t>(d.homeCls[j] >= 0 ? d.homeCls[j] : 6));
        d.awayCol.push_back(static_cast<uint8_t>(d.awayCls[j] >= 0 ? 3 + d.awayCls[j] : 7));
        d.colMask.push_back(static_cast<uint8_t>((1u << d.homeCol.back()) | (1u << d.awayCol.back())));
    }
    for (float to : rs_.toValues)
        for (size_t j = 0; j < n; ++j) d.turn.push_back(static_cast<double>(to) * d.g13[j] / 10.0);
    d.hb.resize(offs.size() * rushes.size() * n);
    d.ab.resize(d.hb.size());
    d.pairState = std::vector<std::atomic<uint8_t>>(offs.size() * rushes.size());
}

// A spinning thread's pause, which leaves the core's other work its share.
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void FastRun::BasePair(RollingData& d, size_t oi, size_t ui) const {
    const size_t p = oi * rs_.rushValues.size() + ui;
    std::atomic<uint8_t>& state = d.pairState[p];
    uint8_t v = state.load(std::memory_order_acquire);
    if (v == 2) return;
    if (v == 0 && state.compare_exchange_strong(v, 1, std::memory_order_acq_rel)) {
        const size_t n = d.slot.size(), base = p * n;
        for (size_t j = 0; j < n; ++j)
            BasePoints(d.stats[d.slot[j]], rs_.offValues[oi], rs_.rushValues[ui], d.hb[base + j], d.ab[base + j]);
        state.store(2, std::memory_order_release);
        state.notify_all();
        return;
    }
    // Another thread is computing them: a few microseconds, less than a
    // sleep and a wake-up take, so the wait spins a while first.
    for (int spin = 0; spin < 20000; ++spin) {
        if (state.load(std::memory_order_acquire) == 2) return;
        Relax();
    }
    while ((v = state.load(std::memory_order_acquire)) != 2) state.wait(v, std::memory_order_acquire);
}

void FastRun::Thresholds() {
    std::vector<double> t;
    for (float v : rs_.minValues) t.push_back(v), t.push_back(-static_cast<double>(v));
    for (float v : rs_.maxValues) t.push_back(v), t.push_back(-static_cast<double>(v));
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    thresholds_ = t;
    size_t p = 1;
    while (p < t.size()) p *= 2;
    padded_ = t;
    padded_.resize(p, std::numeric_limits<double>::infinity());
    grid_ = !t.empty() && t.back() - t.front() <= 65536;
    for (double v : t) grid_ = grid_ && v == std::floor(v);
    if (grid_) {
        gridLo_ = t.front();
        gridHi_ = t.back();
        const size_t span = static_cast<size_t>(gridHi_ - gridLo_) + 1;
        below_.assign(span + 1, 0);
        onGrid_.assign(span, 0);
        for (size_t x = 0, i = 0; x <= span; ++x) {
            while (i < t.size() && t[i] < gridLo_ + static_cast<double>(x)) ++i;
            below_[x] = static_cast<int>(i);
        }
        for (double v : t) onGrid_[static_cast<size_t>(v - gridLo_)] = 1;
        const int k = static_cast<int>(t.size());
        nanKey_ = static_cast<int32_t>(2 * (span + 2));
        rowOf_.assign(static_cast<size_t>(nanKey_) + 1, 0);
        for (size_t x = 0; x <= span + 1; ++x)
            for (int frac = 0; frac < 2; ++frac) {
                int region;
                if (x == 0) region = 0;                 // below the lowest threshold
                else if (x == span + 1) region = 2 * k;  // above the highest
                else if (frac == 0) region = 2 * below_[x - 1] + onGrid_[x - 1];
                else region = 2 * below_[x];
                rowOf_[2 * x + frac] = (region + 1) * kCols;
            }
        rowOf_[static_cast<size_t>(nanKey_)] = (2 * k + 2) * kCols;
    }
    auto at = [&](double v) { return static_cast<int>(std::lower_bound(t.begin(), t.end(), v) - t.begin()); };
    for (float v : rs_.minValues) minAt_.push_back(at(v)), negMinAt_.push_back(at(-static_cast<double>(v)));
    for (float v : rs_.maxValues) maxAt_.push_back(at(v)), negMaxAt_.push_back(at(-static_cast<double>(v)));
    // Games strictly between thresholds i and j: regions 2i+2 .. 2j, the
    // prefix rows 2j + 1 less 2i + 2.
    auto span = [](int i, int j, int& hi, int& lo) {
        if (j <= i) hi = lo = 0;
        else hi = (2 * j + 1) * kCols, lo = (2 * i + 2) * kCols;
    };
    for (size_t ai = 0; ai < minAt_.size(); ++ai)
        for (size_t bi = 0; bi < maxAt_.size(); ++bi) {
            const int lo = minAt_[ai], hi = maxAt_[bi];
            const int alo = negMaxAt_[bi], ahi = negMinAt_[ai];
            PairRows p;
            span(lo, hi, p.homeHi, p.homeLo);
            span(alo, ahi, p.awayHi, p.awayLo);
            span(std::max(lo, alo), std::min(hi, ahi), p.bothHi, p.bothLo);
            pairRows_.push_back(p);
        }
}

// Records of the (minimum, maximum) pairs of minimums a0 to a1 - 1 for one
// tuple. out[((a - a0) * nMax + b) * stride] receives pair (a, b).
template <class N>
void FastRun::Tuple(const RollingData& d, int oi, int ui, int ti, const Combo& base, size_t a0, size_t a1,
                    Counts<N>* out, size_t stride, std::vector<double>& edges, std::vector<int32_t>& keys, std::vector<N>& hist) const {
    const size_t n = d.slot.size();
    const size_t nRush = rs_.rushValues.size();
    const float* hb = d.hb.data() + (oi * nRush + ui) * n;
    const float* ab = d.ab.data() + (oi * nRush + ui) * n;
    const size_t nMax = rs_.maxValues.size();
    if (rs_.totalsMode) {
        // Each game has its own total, so the pairs are graded one by one
        // with the straight code's comparisons.
        edges.resize(n);
        for (size_t j = 0; j < n; ++j) {
            float h, a;
            PredictedPoints(hb[j], ab[j], d.homeField[j], d.other[j], d.g13[j], d.g14[j], d.g15[j], base, h, a);
            edges[j] = Store(static_cast<double>(h) + a);
        }
        const bool overOk = rs_.fs[23] == 0, underOk = rs_.fs[22] == 0;
        for (size_t ai = a0; ai < a1; ++ai)
            for (size_t bi = 0; bi < nMax; ++bi) {
                const double mn = rs_.minValues[ai], mx = rs_.maxValues[bi];
                N c[3] = {0, 0, 0};
                for (size_t j = 0; j < n; ++j) {
                    const double ou = d.total[j];
                    const float predicted = static_cast<float>(edges[j]);
                    int8_t cls = -1;
                    if (ou + mn < predicted && predicted < ou + mx && overOk) cls = d.overCls[j];
                    if (ou - mx < predicted && predicted < ou - mn && underOk) cls = d.underCls[j];
                    if (cls >= 0) ++c[cls];
                }
                Counts<N>& o = out[((ai - a0) * nMax + bi) * stride];
                o.w = c[0], o.l = c[1], o.t = c[2];
            }
        return;
    }
    // Sides: the home edge decides both leans (the away edge is its exact
    // negation), so each game falls into one region between the thresholds
    // and every pair is answered from prefix counts.
    const int k = static_cast<int>(thresholds_.size());
    const int regions = 2 * k + 1;
    SideInput in{n,      hb,     ab,     d.g14.data(), d.g15.data(), d.spread.data(), d.hfOn.data(),
                 d.turn.data() + static_cast<size_t>(ti) * n,   d.f2.data(), base.mult, base.hfa / 2.0,
                 gridLo_ - 1.0, gridHi_ + 1.0, static_cast<double>(nanKey_)};
    // Row regions + 1 is past the prefix counts: it takes the games whose
    // edge is NaN (no lean either way).
    // The histograms come back zeroed by the prefix pass below; the prefix
    // counts go to a third part of hist.
    const size_t rowsLen = static_cast<size_t>(regions + 2) * kCols;
    if (hist.size() != rowsLen * 3) hist.assign(rowsLen * 3, 0);
    N* h0 = hist.data();
    N* h1 = h0 + rowsLen;
    N* pre = h1 + rowsLen;
    const uint8_t* mask = d.colMask.data();
    if (grid_) {
        keys.resize(n);
        SideKernel()(in, keys.data(), nullptr);
        // Two histograms, even and odd games, so that neighbouring games in
        // one region do not wait on each other's counts. The keys are read
        // through a pointer of their own: a histogram row's store may alias
        // anything, and the vector's would be read again for every game.
        const int32_t* row = rowOf_.data();
        const int32_t* key = keys.data();
        size_t j = 0;
        for (; j + 1 < n; j += 2) {
            AddRow(h0 + row[key[j]], mask[j]);
            AddRow(h1 + row[key[j + 1]], mask[j + 1]);
        }
        if (j < n) AddRow(h0 + row[key[j]], mask[j]);
    } else {
        edges.resize(n);
        SideKernel()(in, nullptr, edges.data());
        const double* t = padded_.data();
        const size_t p = padded_.size();
        const double* edge = edges.data();
        for (size_t j = 0; j < n; ++j) {
            const double he = edge[j];
            int region;
            if (he != he) {
                region = regions;
            } else {
                // Branch-free lower bound over the padded thresholds.
                const double* b = t;
                for (size_t len = p; len > 1;) {
                    const size_t half = len / 2;
                    b = (b[half] < he) ? b + half : b;
                    len -= half;
                }
                const int i = static_cast<int>(b - t) + (*b < he ? 1 : 0);
                region = 2 * i + ((i < k && t[i] == he) ? 1 : 0);
            }
            AddRow(&h0[static_cast<size_t>(region + 1) * kCols], mask[j]);
        }
    }
    // Prefix row r + 1 is the count of regions 0..r (row 0 stays zero);
    // all eight columns, so that a row is one vector add, and the running
    // sum stays in registers. The same pass zeroes both histograms, the NaN
    // row too, for the next tuple: no separate clearing pass.
    using R = RowOps<N>;
    const typename R::V zero{};
    typename R::V acc{};
    for (int r = 1; r <= regions + 1; ++r) {
        const size_t x = static_cast<size_t>(r) * kCols;
        acc += R::Load(h0 + x) + R::Load(h1 + x);
        R::Store(pre + x, acc);
        R::Store(h0 + x, zero);
        R::Store(h1 + x, zero);
    }
    // Each pair's home lean, away lean and their overlap as differences of
    // prefix rows (see Thresholds); counts wrap alike in N, and the true
    // counts fit it.
    const PairRows* pr = pairRows_.data() + a0 * nMax;
    for (size_t ai = a0; ai < a1; ++ai)
        for (size_t bi = 0; bi < nMax; ++bi, ++pr) {
            const typename R::V home = R::Load(pre + pr->homeHi) - R::Load(pre + pr->homeLo);
            const typename R::V away = R::Load(pre + pr->awayHi) - R::Load(pre + pr->awayLo) -
                                       R::Load(pre + pr->bothHi) + R::Load(pre + pr->bothLo);
            Counts<N>& o = out[((ai - a0) * nMax + bi) * stride];
            o.w = static_cast<N>(home[0] + away[3]);
            o.l = static_cast<N>(home[1] + away[4]);
            o.t = static_cast<N>(home[2] + away[5]);
        }
}

void FastRun::Full() {
    // A record counts at most one pick per game slot.
    if (rs_.slots.size() <= std::numeric_limits<uint16_t>::max()) FullWith<uint16_t>();
    else FullWith<uint32_t>();
}

template <class N>
void FastRun::FullWith() {
    const auto& R = rs_.rollingValues;
    const auto& H = rs_.hfaValues;
    const size_t nMin = rs_.minValues.size(), nMax = rs_.maxValues.size();
    const size_t nOff = rs_.offValues.size(), nRush = rs_.rushValues.size(), nTo = rs_.toValues.size(),
                 nMult = rs_.multValues.size();
    const size_t tuples = nOff * nRush * nTo * nMult;
    // A block is one rolling value, one home-field value and as many
    // minimum values as its records fit in; a wide search takes its
    // minimums a few at a time (each block sorts the tuple's games again).
    const size_t perMin = nMax * tuples;
    if (perMin == 0 || nMin == 0 || R.empty() || H.empty() || perMin > FastBlockLimit()) {
        RunStraight(rs_);  // nothing to share, or blocks too large to hold
        return;
    }
    const size_t minsPerChunk = std::min(nMin, std::max<size_t>(1, FastBlockLimit() / perMin));
    const size_t parts = (nMin + minsPerChunk - 1) / minsPerChunk;
    const size_t chunks = R.size() * H.size() * parts;
    // Block k: rolling k / (H * parts), home field (k / parts) % H, minimums
    // from (k % parts) * minsPerChunk; the straight search's order.
    auto mins = [&](size_t chunk, size_t& a0, size_t& a1) {
        a0 = (chunk % parts) * minsPerChunk;
        a1 = std::min(nMin, a0 + minsPerChunk);
    };
    // A small search is over before many threads would have started; a
    // host that names a number of threads gets them. This thread is one of
    // them: it computes blocks between its record steps, so that a thread
    // per core never leaves the record step waiting for a core.
    const int workers = rs_.e.Threads > 0 ? threads_
                                          : static_cast<int>(std::clamp<int64_t>(
                                                rs_.e.CombinationTotal / 50000, 1, static_cast<int64_t>(threads_)));
    // Each week's statistics depend on no other week's, so a rolling value
    // is prepared in pieces of its weeks, each on an engine of its own, and
    // the thread that finishes a value's last piece completes the value.
    // This thread first prepares the last value's final weeks on the run's
    // engine, so that the run ends holding that value's statistics as the
    // straight search leaves it (the other pieces' game statistics are put
    // in at the end) and no host handler ever runs while another thread
    // writes that engine. The workers prepare the rest as they start: the
    // first value, which the first blocks wait for, on as many threads as
    // the values between leave free (the last value's early weeks too when
    // it is the only one), the values between one engine each.
    for (float r : R) data_.push_back(RollingStore::Take()), data_.back().rolling = r;
    const size_t last = R.size() - 1;
    const size_t weeks = rs_.WeekCount();
    // The weeks up to the last that holds a game: the run's engine must
    // prepare that one itself to end as the straight search leaves it, and
    // the weeks after it have nothing to prepare.
    size_t active = weeks;
    while (active > 0 && rs_.weekBegin[active - 1] == rs_.weekBegin[active]) --active;
    struct Piece {
        size_t ri, wb, we;  // a value's weeks wb to we - 1
    };
    std::vector<Piece> plan;
    const int64_t free = static_cast<int64_t>(workers) - 1 - static_cast<int64_t>(last > 0 ? last - 1 : 0);
    // The first value's shares of its weeks; this thread takes the last
    // share when the first value is the last.
    const size_t shares = static_cast<size_t>(
        std::clamp<int64_t>(last > 0 ? free : free + 1, 1, std::max<int64_t>(1, static_cast<int64_t>(active))));
    const size_t firstPieces = last > 0 ? shares : shares - 1;
    for (size_t p = 0; p < firstPieces; ++p) plan.push_back({0, active * p / shares, active * (p + 1) / shares});
    for (size_t ri = 1; ri < last; ++ri) plan.push_back({ri, 0, weeks});
    const size_t lastFrom = last > 0 ? 0 : active * firstPieces / shares;  // this thread's weeks of the last value
    std::vector<std::unique_ptr<RunState::PrepEngine>> engines(plan.size());
    std::vector<std::atomic<size_t>> piecesLeft(R.size());
    piecesLeft[last].store(1);
    for (size_t k = 0; k < plan.size(); ++k) {
        engines[k] = rs_.NewPrepEngine();
        piecesLeft[plan[k].ri].fetch_add(1);
    }
    for (auto& d : data_) d.stats.assign(rs_.slots.size(), SlotStats{});
    std::vector<std::atomic<int>> ready(R.size());
    std::atomic<size_t> nextPrep{0};  // into plan
    Thresholds();
    // A task takes whole (offense, rushing) pairs where it can: a pair's
    // base points are then read by one thread per block, not by every
    // thread that takes a few of its tuples.
    const size_t perPair = nTo * nMult;
    size_t grain = std::max<size_t>(1, tuples / (static_cast<size_t>(workers) * 16));
    if (grain >= perPair / 2) grain = std::max<size_t>(1, (grain + perPair / 2) / perPair) * perPair;
    const size_t tasksPerChunk = (tuples + grain - 1) / grain;
    const size_t totalTasks = tasksPerChunk * chunks;
    // Each task writes a block of its own, starting on a cache line of its
    // own, so that tasks side by side never write one line; in it each
    // tuple's records of every pair in a row, so that a tuple's writes
    // stream through a few lines rather than touch a line per pair (lines
    // another core held last cost a transfer each).
    const size_t pairsPerChunk = minsPerChunk * nMax;
    constexpr size_t kLineRecords = 32;  // a whole number of 64-byte lines
    const size_t taskRecords = (pairsPerChunk * grain + kLineRecords - 1) / kLineRecords * kLineRecords;
    // Blocks computed ahead of the record step: a few, so that a worker
    // that falls behind on one block does not stall the others, within
    // 64 MB.
    const size_t kWindow =
        std::min(chunks, std::clamp<size_t>((size_t{64} << 20) / (taskRecords * tasksPerChunk * sizeof(Counts<N>)),
                                            1, 8));
    // Without files, the record step skips any stretch of records that
    // cannot change best or worst; the workers tell it which.
    const bool stretches = !rs_.saveFiles && rs_.e.CombinationTotal > 100;
    struct Window {
        typename Spare<Counts<N>>::Block store;
        Counts<N>* records = nullptr;              // the first on a cache line
        typename Spare<Stretch>::Block summaries;  // [task * pairs + pair]
        // Per task: whether the record step may need any of its stretches;
        // one byte read instead of every pair's summary from another core.
        std::vector<uint8_t> needed;
    };
    struct Windows {
        std::vector<Window> w;
        ~Windows() {
            for (auto& x : w) {
                Spare<Counts<N>>::Give(std::move(x.store));
                Spare<Stretch>::Give(std::move(x.summaries));
            }
        }
    } windows;
    windows.w.resize(kWindow);
    for (auto& w : windows.w) {
        w.store = Spare<Counts<N>>::Take(taskRecords * tasksPerChunk + kLineRecords);
        Counts<N>* p = w.store.p.get();
        w.records = p;
        for (size_t i = 0; i < kLineRecords; ++i)
            if (reinterpret_cast<uintptr_t>(p + i) % 64 == 0) {
                w.records = p + i;
                break;
            }
        if (stretches) {
            w.summaries = Spare<Stretch>::Take(pairsPerChunk * tasksPerChunk);
            w.needed.resize(tasksPerChunk);
        }
    }
    std::vector<std::atomic<int64_t>> remaining(kWindow);
    for (auto& r : remaining) r.store(static_cast<int64_t>(tasksPerChunk));
    std::atomic<int64_t> committed{0};
    std::atomic<size_t> next{0};
    std::atomic<bool> cancel{false};

    // Prepares the next piece of a rolling value before the last that
    // nobody has taken; false when none is left.
    auto prepareOne = [&] {
        if (nextPrep.load() >= plan.size()) return false;
        const size_t k = nextPrep.fetch_add(1);
        if (k >= plan.size()) return false;
        const size_t ri = plan[k].ri;
        RollingData& d = data_[ri];
        rs_.PrepareStatsWeeks(R[ri], engines[k].get(), plan[k].wb, plan[k].we, d.stats);
        engines[k].reset();
        if (piecesLeft[ri].fetch_sub(1) == 1) {
            FillRest(d, rs_.offValues, rs_.rushValues);
            ready[ri].store(1);
            ready[ri].notify_all();
        }
        return true;
    };
    // Best's and worst's rates as the record step last left them: a
    // stretch that cannot change those cannot change the later ones, so
    // its worker passes it over for the record step and keeps its records
    // to itself. Each rate only moves outwards, so rates read from
    // different publications are bounds all the same.
    std::atomic<bool> boundsKnown{false};
    std::atomic<double> boundBestU{0}, boundWorstU{0}, boundBestP{0}, boundWorstP{0};
    // Task g: a stretch of one block's tuples. False when the run is
    // cancelled while it waits for its rolling value.
    auto runTask = [&](size_t g, Scratch<N>& sc) {
        const size_t chunk = g / tasksPerChunk;
        const size_t ri = chunk / (H.size() * parts), hi = (chunk / parts) % H.size();
        size_t a0, a1;
        mins(chunk, a0, a1);
        // A thread that would wait for a rolling value helps prepare.
        while (ready[ri].load() == 0) {
            if (cancel.load()) return false;
            if (!prepareOne()) ready[ri].wait(0);
        }
        if (cancel.load()) return false;
        RollingData& d = data_[ri];
        Window& win = windows.w[chunk % kWindow];
        const size_t task = g % tasksPerChunk;
        Counts<N>* block = win.records + task * taskRecords;
        const size_t t0 = task * grain, t1 = std::min(tuples, t0 + grain);
        // With stretches, the records go to the block only when the record
        // step may need them.
        Counts<N>* recs = block;
        if (stretches) {
            sc.records.resize(taskRecords);
            recs = sc.records.data();
        }
        size_t pair = SIZE_MAX;
        for (size_t tup = t0; tup < t1; ++tup) {
            const size_t mi = tup % nMult, ti = (tup / nMult) % nTo, ui = (tup / nMult / nTo) % nRush,
                         oi = tup / nMult / nTo / nRush;
            if (oi * nRush + ui != pair) {
                pair = oi * nRush + ui;
                BasePair(d, oi, ui);
            }
            Combo c{R[ri], H[hi], 0, 0, rs_.offValues[oi], rs_.rushValues[ui], rs_.toValues[ti], rs_.multValues[mi]};
            Tuple(d, static_cast<int>(oi), static_cast<int>(ui), static_cast<int>(ti), c, a0, a1,
                  recs + (tup - t0) * pairsPerChunk, 1, sc.edges, sc.keys, sc.hist);
        }
        if (stretches) {
            RunState::Bounds b{};
            const bool known = boundsKnown.load(std::memory_order_acquire);
            if (known)
                b = {boundBestU.load(std::memory_order_relaxed), boundWorstU.load(std::memory_order_relaxed),
                     boundBestP.load(std::memory_order_relaxed), boundWorstP.load(std::memory_order_relaxed)};
            bool needed = false;
            for (size_t row = 0; row < (a1 - a0) * nMax; ++row) {
                Stretch s = Summarise(recs + row, t1 - t0, pairsPerChunk, rs_.limits[4], rs_.sortByWin);
                if (known && !s.open && s.any && rs_.Unchanged(s.maxU, s.minU, s.maxP, s.minP, b))
                    s.any = false;  // passed over as one that reaches no minimum
                needed = needed || s.open || s.any;
                win.summaries.p[task * pairsPerChunk + row] = s;
            }
            if (needed) std::memcpy(static_cast<void*>(block), recs, (t1 - t0) * pairsPerChunk * sizeof(Counts<N>));
            win.needed[task] = needed ? 1 : 0;
        }
        auto& rem = remaining[chunk % kWindow];
        if (rem.fetch_sub(1) == 1) rem.notify_all();
        return true;
    };
    auto work = [&] {
        Scratch<N>& sc = Scratch<N>::Mine();
        // Each worker first prepares a rolling value while any is left
        // untaken, so that the first few are prepared side by side.
        prepareOne();
        for (;;) {
            const size_t g = next.fetch_add(1);
            if (g >= totalTasks || cancel.load()) return;
            const size_t chunk = g / tasksPerChunk;
            for (int64_t c; static_cast<int64_t>(chunk) >= (c = committed.load()) + static_cast<int64_t>(kWindow);) {
                if (cancel.load()) return;
                committed.wait(c);
            }
            if (!runTask(g, sc)) return;
        }
    };
    // Wakes every waiting thread and this one, and tells the workers to
    // leave.
    auto releaseAll = [&] {
        cancel.store(true);
        committed.store(INT64_MAX / 2);
        committed.notify_all();
        for (auto& r : ready) {
            r.store(1);
            r.notify_all();
        }
        for (auto& r : remaining) {
            r.store(-1);
            r.notify_all();
        }
    };
    // A failure on another thread ends the run as one on this thread would:
    // the first is kept, every thread is released, and this thread rethrows
    // it to the caller.
    std::exception_ptr failure;
    std::mutex failureMutex;
    std::atomic<bool> failed{false};
    auto fail = [&] {
        {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
        failed.store(true);
        releaseAll();
    };
    auto guarded = [&] {
        try {
            work();
        } catch (...) {
            fail();
        }
    };
    auto rethrowFailure = [&] {
        std::lock_guard lock(failureMutex);
        std::rethrow_exception(failure);
    };
    // The last value's early weeks, prepared on other engines, go into the
    // run's engine once every other thread has left (this is destroyed
    // after them), however the run ends, as long as they were all prepared:
    // the straight search holds them from before its first event.
    struct EarlyWeeks {
        RunState& rs;
        size_t to;
        const std::atomic<size_t>& left;
        const std::vector<SlotStats>& stats;
        ~EarlyWeeks() {
            if (to > 0 && left.load() == 0) rs.StoreGameStats(0, to, stats);
        }
    } earlyWeeks{rs_, lastFrom, piecesLeft[last], data_[last].stats};
    // However this thread leaves (done, stopped, or a failure here or in a
    // host handler), the workers are released before they are waited for.
    struct Release {
        std::function<void()> wake;
        bool crew = false;
        std::vector<std::jthread> own;
        ~Release() {
            wake();
            if (crew) Crew::Get().Wait();
            own.clear();
        }
    } release{releaseAll, false, {}};
    const int helpers = workers - 1;
    if (helpers > 0) {
        release.crew = Crew::Get().TryStart(helpers, [&](int) { guarded(); });
        if (!release.crew)
            for (int i = 0; i < helpers; ++i) release.own.emplace_back(guarded);
    }
    rs_.PrepareStatsWeeks(R[last], nullptr, lastFrom, weeks, data_[last].stats);
    if (piecesLeft[last].fetch_sub(1) == 1) {
        FillRest(data_[last], rs_.offValues, rs_.rushValues);
        ready[last].store(1);
        ready[last].notify_all();
    }

    DEZarirar& e = rs_.e;
    // The record step of one block: the loop order of the straight search,
    // each pair's records tuple after tuple, in the workers' stretches.
    auto commit = [&](size_t chunk) {
        const size_t ri = chunk / (H.size() * parts), hi = (chunk / parts) % H.size();
        size_t a0, a1;
        mins(chunk, a0, a1);
        e.CurrentRolling = R[ri];
        const Window& win = windows.w[chunk % kWindow];
        const Stretch* st = stretches ? win.summaries.p.get() : nullptr;
        Combo c{R[ri], H[hi]};
        for (size_t ai = a0; ai < a1 && !rs_.stopped; ++ai) {
            c.min = rs_.minValues[ai];
            for (size_t bi = 0; bi < nMax && !rs_.stopped; ++bi) {
                c.max = rs_.maxValues[bi];
                const size_t row = (ai - a0) * nMax + bi;
                for (size_t task = 0; task < tasksPerChunk && !rs_.stopped; ++task) {
                    const size_t t0 = task * grain, t1 = std::min(tuples, t0 + grain);
                    // This pair's records of the task's tuples t0 .. t1 - 1.
                    const Counts<N>* k = win.records + task * taskRecords + row;
                    if (st && !win.needed[task]) {
                        rs_.Pass(static_cast<int64_t>(t1 - t0));
                        continue;
                    }
                    if (st) {
                        const Stretch& s = st[task * pairsPerChunk + row];
                        if (!s.open && (!s.any || rs_.Unchanged(s.maxU, s.minU, s.maxP, s.minP))) {
                            rs_.Pass(static_cast<int64_t>(t1 - t0));
                            continue;
                        }
                    }
                    for (size_t tup = t0; tup < t1; ++tup) {
                        if (rs_.StopRequested()) {
                            rs_.stopped = true;
                            break;
                        }
                        c.mult = rs_.multValues[tup % nMult];
                        c.to = rs_.toValues[(tup / nMult) % nTo];
                        c.rush = rs_.rushValues[(tup / nMult / nTo) % nRush];
                        c.off = rs_.offValues[tup / nMult / nTo / nRush];
                        rs_.BeginCombination();
                        const Counts<N>& r = k[(tup - t0) * pairsPerChunk];
                        rs_.RecordTally(c, Tally{static_cast<int>(r.w), static_cast<int>(r.l), static_cast<int>(r.t)});
                    }
                }
            }
        }
        remaining[chunk % kWindow].store(static_cast<int64_t>(tasksPerChunk));
        RunState::Bounds b;
        if (stretches && rs_.CurrentBounds(b)) {
            boundBestU.store(b.bestU, std::memory_order_relaxed);
            boundWorstU.store(b.worstU, std::memory_order_relaxed);
            boundBestP.store(b.bestP, std::memory_order_relaxed);
            boundWorstP.store(b.worstP, std::memory_order_relaxed);
            boundsKnown.store(true, std::memory_order_release);
        }
        committed.store(static_cast<int64_t>(chunk + 1));
        committed.notify_all();
    };
    // Commits each block as soon as it is whole, and computes tasks of the
    // blocks within the window in between; waits only when it has neither.
    Scratch<N>& sc = Scratch<N>::Mine();
    for (size_t chunk = 0; chunk < chunks && !rs_.stopped;) {
        if (failed.load()) rethrowFailure();
        auto& rem = remaining[chunk % kWindow];
        const int64_t left = rem.load();
        // Released by a failure on another thread after the check above:
        // waiting on the released count would wait for ever.
        if (left < 0) continue;
        if (left == 0) {
            commit(chunk++);
            continue;
        }
        size_t g = next.load();
        if (g < totalTasks && g / tasksPerChunk < chunk + kWindow) {
            if (next.compare_exchange_weak(g, g + 1) && !runTask(g, sc)) rethrowFailure();
            continue;
        }
        rem.wait(left);
    }
    if (failed.load()) rethrowFailure();
}

// One combination from the cached base points, through the straight code.
Tally FastRun::Single(const RollingData& d, const float* hb, const float* ab, const Combo& c) const {
    Tally t;
    for (size_t j = 0; j < d.slot.size(); ++j) {
        const int i = d.slot[j];
        const SlotResult r = rs_.Complete(rs_.slots[i], d.stats[i], c, hb[j], ab[j]);
        if (r.outcome == 1) ++t.w;
        else if (r.outcome == 0) ++t.t;
        else if (r.outcome == -1) ++t.l;
    }
    return t;
}

void FastRun::Quick() {
    Pool pool(std::max(0, threads_ - 1));
    struct Batch : BatchEvaluator {
        FastRun& f;
        Pool& pool;
        RollingData* d = nullptr;
        // Base points per (offense, rushing) pair met so far.
        std::map<std::pair<int, int>, std::pair<std::vector<float>, std::vector<float>>> bases;
        Batch(FastRun& f_, Pool& p) : f(f_), pool(p) {}
        void Prepare(float rolling) override {
            bases.clear();
            d = &f.Prepare(rolling, {}, {});
        }
        void Evaluate(const std::vector<Combo>& combos, std::vector<Tally>& out,
                      std::vector<std::vector<Tally>>* perWeek) override {
            const size_t n = d->slot.size();
            std::vector<const std::pair<std::vector<float>, std::vector<float>>*> use(combos.size());
            for (size_t i = 0; i < combos.size(); ++i) {
                auto [it, fresh] = bases.try_emplace({combos[i].off, combos[i].rush});
                if (fresh) {
                    it->second.first.resize(n);
                    it->second.second.resize(n);
                    for (size_t j = 0; j < n; ++j)
                        BasePoints(d->stats[d->slot[j]], combos[i].off, combos[i].rush, it->second.first[j],
                                   it->second.second[j]);
                }
                use[i] = &it->second;
            }
            auto one = [&](int i) { out[i] = f.Single(*d, use[i]->first.data(), use[i]->second.data(), combos[i]); };
            // Waking the pool costs more than a short sweep over few games.
            if (f.rs_.e.Threads == 0 && combos.size() * n < 20000) {
                for (int i = 0; i < static_cast<int>(combos.size()); ++i) one(i);
            } else {
                pool.ParallelFor(static_cast<int>(combos.size()), one);
            }
            if (perWeek) perWeek->clear();  // the status text is rebuilt when shown
        }
    } batch(*this, pool);
    RunQuick(rs_, batch);
}

}  // namespace

FastKernel& FastKernelCap() {
    static FastKernel cap = FastKernel::Avx512;
    return cap;
}

FastKernel FastKernelInUse() { return std::min(Widest(), FastKernelCap()); }

std::vector<int32_t> FastGridKeys(const std::vector<float>& home, const std::vector<float>& away,
                                  const std::vector<float>& spread, double gridLo, double gridHi, int32_t nanKey) {
    // A multiplier of one and no other term: the points are the ones given.
    const size_t n = home.size();
    const std::vector<float> zeros(n, 0.0f);
    const std::vector<double> none(n, 0.0);
    SideInput in{n,           home.data(), away.data(), zeros.data(), zeros.data(), spread.data(), none.data(),
                 none.data(), none.data(), 1.0,         0.0,          gridLo - 1.0, gridHi + 1.0,  static_cast<double>(nanKey)};
    std::vector<int32_t> keys(n);
    SideKernel()(in, keys.data(), nullptr);
    return keys;
}

size_t& FastBlockLimit() {
    static size_t limit = size_t{1} << 24;
    return limit;
}

void RunFast(RunState& rs, int threads) {
    FastRun run(rs, threads);
    if (rs.quickMode) run.Quick();
    else run.Full();
    rs.SettleStatus();
}

}  // namespace kvx::engine

namespace kvx {

void PrepareSearches() {
    using namespace engine;
    // Memory for the blocks a search computes ahead of its record step, as
    // much as a tester search of a few million combinations takes; a wider
    // one touches the rest in its first search and keeps it.
    constexpr size_t kBlocks = 8, kRecords = size_t{1} << 18, kSummaries = size_t{1} << 14;
    // Tables for four rolling values over a season's games (at most 19
    // weeks of 66) and a hundred-odd (offense, rushing) pairs.
    constexpr size_t kRolling = 4, kSlots = 2048, kPairs = 128;
    Readier::Get().Start([] {
        try {
            Spare<Counts<uint16_t>>::Stock(kRecords, kBlocks);
            Spare<Stretch>::Stock(kSummaries, kBlocks);
            RollingStore::Stock(kRolling, kSlots, kPairs);
        } catch (const std::bad_alloc&) {
            // The first search allocates what is missing.
        }
    });
}

}  // namespace kvx
