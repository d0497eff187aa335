#pragma once
// One TestFormulas call: the inputs snapshotted when it starts, the game slots
// it predicts, the per-slot prediction and grading, and the record step that
// keeps best and worst, writes the files and raises the events. Both
// evaluators drive the same record step in the same order, so they produce the
// same events, files and results.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/dezarirar.h"
#include "engine/float_model.h"

namespace kvx::engine {

// One combination of the stepped formula numbers.
struct Combo {
    float rolling = 0;
    float hfa = 0, min = 0, max = 0;
    int off = 0, rush = 0;
    float to = 0, mult = 0;
};

struct Tally {
    int w = 0, l = 0, t = 0;
};

// A game slot the run predicts; everything that does not change during the
// run is worked out once.
struct ActiveSlot {
    int week = 0;          // counted from 1
    int row = 0;           // row of WeeklyResults
    int home = 0, away = 0;
    float spread = 0;      // 0 under the no-line option
    float total = 0;
    bool lineOk = false;   // sides: the game has a line (or the line is not used)
    int other = 0;         // other-factor sum, 0 when the option is off
    bool homeField = true;
    bool graded = false;   // the game has a final score
    int homePts = 0, awayPts = 0;
    bool homeAllowed = false, awayAllowed = false;  // side filters
    int stats = 0;         // index into GameStats (the slot's base)
    // Outcomes of a pick, fixed by the final score: +1 win, 0 tie, -1 loss.
    int homeOutcome = 0, awayOutcome = 0, overOutcome = 0, underOutcome = 0;
};

// Per-slot statistics record: entries 1..15 as in GameStats.
using SlotStats = std::array<float, 16>;

// The slot's pick: Pick is -1 (none), a team, 1000 or 1001; Outcome 2 when
// not graded.
struct SlotResult {
    float home = 0, away = 0;
    int pick = -1;
    int outcome = 2;  // +1 win, 0 tie, -1 loss, 2 none
};

class RunState {
public:
    RunState(DEZarirar& engine, bool sortByWin, int homeTeam, int awayTeam, const FormulaVector& from,
             const FormulaVector& to, bool saveFiles, const LimitsArray& limits, bool weeklyReport,
             bool quickMode, bool singleGame);

    // The conference chooser's item that the conference option names: the
    // option less one, rounded as a whole (2.5 names item 2).
    int ConferenceItem() const { return RoundToInt(static_cast<double>(fs[24]) - 1.0); }

    // Checks the request; the text of the first problem, empty when it can run.
    std::string Validate() const;

    void Run();

    // ---- shared by the evaluators ----
    DEZarirar& e;
    bool sortByWin, saveFiles, weeklyReport, quickMode, singleGame;
    int homeTeam, awayTeam;
    FormulaVector from{}, to{};
    FormulaVector fs{};  // the options of FormulaSettings as they were at the start
    LimitsArray limits{};
    std::vector<std::string> weekLabels, codes;
    int firstWeek = 0, lastWeek = 0;  // rounded from slot 13
    bool totalsMode = false, otherFactors = false, powerRatings = false;

    std::vector<ActiveSlot> slots;
    std::vector<int> weekBegin;  // slots of week firstWeek + i: weekBegin[i] .. weekBegin[i+1]

    // The value lists of the loops, in loop order.
    std::vector<float> rollingValues, hfaValues, minValues, maxValues, toValues, multValues;
    std::vector<int> offValues, rushValues;
    // Quick search sweeps.
    std::vector<int> quickRolling;
    std::vector<float> qMult, qHfa, qTo, qMin, qMax;
    std::vector<int> qRush, qOff;

    // An engine of its own on which another thread prepares a rolling
    // value's statistics beside the run's: the same tables, its own
    // settings, conference ratings and arrays. Made while nothing else
    // writes the run's settings.
    struct PrepEngine {
        explicit PrepEngine(SharedTables& t) : engine(t) {}
        DEZarirar engine;
        FormulaVector fs{};
        std::array<std::array<float, kConfCols>, kConfRows> conf{};
    };
    std::unique_ptr<PrepEngine> NewPrepEngine();
    // Statistics of the active slots for one rolling value, on the run's
    // engine or on one of its own.
    std::vector<SlotStats> PrepareStats(float rolling, PrepEngine* on = nullptr);
    // The same for the run's weeks wb to we - 1 only, into their slots of
    // out: each week's statistics depend on no other week's, so weeks can
    // be prepared side by side on engines of their own.
    void PrepareStatsWeeks(float rolling, PrepEngine* on, size_t wb, size_t we, std::vector<SlotStats>& out);
    size_t WeekCount() const { return weekBegin.empty() ? 0 : weekBegin.size() - 1; }
    // Puts the statistics of weeks wb to we - 1 in the run's engine's game
    // statistics, as preparing them on that engine would have.
    void StoreGameStats(size_t wb, size_t we, const std::vector<SlotStats>& stats);
    // Prediction and pick of one slot; the same float expressions for every
    // evaluator.
    SlotResult Predict(const ActiveSlot& s, const SlotStats& g, const Combo& c) const;
    // The rest of a prediction once the base points are known.
    SlotResult Complete(const ActiveSlot& s, const SlotStats& g, const Combo& c, float hb, float ab) const;
    bool WeekOneRule(const ActiveSlot& s, const Combo& c) const { return c.rolling <= 0 && s.week == 1; }
    // Straight evaluation of one combination. perWeek receives each week's
    // tally when given.
    Tally Evaluate(const Combo& c, const std::vector<SlotStats>& stats, std::vector<Tally>* perWeek,
                   bool oneCombination);

    // ---- the record step ----
    bool StopRequested() const { return stop_->load(std::memory_order_relaxed); }
    // Counts the combination and raises the cadence's Progress.
    void BeginCombination() {
        const int64_t count = ++e.CombinationCount;
        if (e.CombinationTotal > 100) {
            if (--untilProgress_ == 0) {  // every 20th combination
                untilProgress_ = 20;
                ProgressAt(count, true);
            }
        } else if (e.CombinationTotal >= 2) {
            ProgressAt(count, false);
        }
    }
    // perWeek: the combination's week tallies when the caller has them;
    // otherwise the status text is rebuilt on demand through perWeekSource.
    void Record(const Combo& c, const Tally& season, const std::vector<Tally>* perWeek);
    // Record for a combination without week tallies; the common case of a
    // record that changes nothing returns at once.
    void RecordTally(const Combo& c, const Tally& s) {
        const int decided = s.w + s.l;
        if (decided != 0 && !saveFiles) {
            if (decided < limits[4]) return;
            if (hasBest_ && hasWorst_) {
                if (!sortByWin) {
                    const double u = s.w - 1.1 * s.l;
                    if (u < bestU_ && u > worstU_) return;
                } else {
                    const double p = static_cast<double>(s.w) / decided;
                    if (p < bestP_ && p > worstP_) return;
                }
            }
        }
        Record(c, s, nullptr);
    }
    // Whether records that reach the minimum of decided games, with these
    // extremes of the unit and win rates, leave best and worst as they are
    // (a record that decides no game still sets the status).
    bool Unchanged(double maxU, double minU, double maxP, double minP) const {
        if (saveFiles || !hasBest_ || !hasWorst_) return false;
        return Unchanged(maxU, minU, maxP, minP, Bounds{bestU_, worstU_, bestP_, worstP_});
    }
    // Best's and worst's rates. They only move outwards during a run, so
    // records that leave bounds read earlier as they are leave the later
    // best and worst as they are too.
    struct Bounds {
        double bestU, worstU, bestP, worstP;
    };
    bool CurrentBounds(Bounds& b) const {
        b = {bestU_, worstU_, bestP_, worstP_};
        return !saveFiles && hasBest_ && hasWorst_;
    }
    bool Unchanged(double maxU, double minU, double maxP, double minP, const Bounds& b) const {
        if (!sortByWin) return maxU < b.bestU && minU > b.worstU;
        return maxP < b.bestP && minP > b.worstP;
    }
    // Begins n combinations that record nothing: the count and the cadence's
    // Progress as one by one, a stop request read first and after every
    // event (where a handler may have made it). False once a stop request
    // ended the run.
    bool Pass(int64_t n) {
        while (n > 0) {
            if (StopRequested()) {
                stopped = true;
                return false;
            }
            if (e.CombinationTotal <= 100) {
                BeginCombination();
                --n;
                continue;
            }
            const int64_t step = std::min<int64_t>(n, untilProgress_);
            e.CombinationCount += step;
            untilProgress_ -= static_cast<int>(step);
            n -= step;
            if (untilProgress_ == 0) {
                untilProgress_ = 20;
                ProgressAt(e.CombinationCount, true);
            }
        }
        return true;
    }
    std::function<void(const Combo&, std::vector<Tally>&)> perWeekSource;
    // Renders a pending status text while its source still exists.
    void SettleStatus() {
        StatusText();
        perWeekSource = nullptr;
    }
    void Finish();

    std::string WeeklyReportText(const std::vector<Tally>& perWeek) const;
    bool ApplyStart();  // quick search start values; false when nothing to do

    // Current values of the quick search.
    Combo current;
    std::array<std::array<float, kConfCols>, kConfRows> conf{};  // the run's own conference ratings

    // Commits combinations in loop order: stop check, count and cadence,
    // record. False once a stop request ended the run.
    bool stopped = false;
    bool Commit(const std::vector<Combo>& combos, const std::vector<Tally>& tallies,
                const std::vector<std::vector<Tally>>* perWeek);

private:
    void BuildSlots();
    void BuildLoops();
    void SetStatus(const Combo& c, const std::vector<Tally>* perWeek);
    // Renders a pending status at once: most events have none pending.
    const std::string& StatusText() {
        if (statusPending_) RenderStatus();
        return status_;
    }
    void RenderStatus();
    void RaiseProgress(const std::string& percent);
    void ProgressAt(int64_t count, bool clearStatus);
    void UpdatePercent(int64_t count);
    void SetSameCounts();
    const std::atomic<bool>* stop_;
    void WriteFile(bool good, const Combo& c, const Tally& season, double p, double u);
    std::string Stamp() const;  // "mm-dd-yyyy at hh:mm:ss"
    void StartList();
    // The program folder's file of that name, matched ignoring case; the
    // folder is listed once per run rather than once per file written.
    std::filesystem::path Resolve(const std::string& name);
    std::map<std::string, std::filesystem::path> folderFiles_;
    void FillRecord(FormulaRecord& r, const Combo& c, const Tally& s, double p, double u) const;

    int untilProgress_ = 20;
    bool hasPercent_ = false;
    int64_t percentScaled_ = 0;
    double sameBelow_ = 0, sameAbove_ = 0;  // fractions between round to percentScaled_
    // The counts whose fractions of percentTotal_ lie between; none until
    // the first text.
    int64_t sameFrom_ = 1, sameTo_ = 0, percentTotal_ = 0;
    std::string percent_;
    bool hasBest_ = false, hasWorst_ = false;
    double bestP_ = 0, bestU_ = 0, worstP_ = 0, worstU_ = 0;
    int goodCount_ = 0, badCount_ = 0;
    std::string list_;
    // The files the run could not write, each with the system's error number.
    std::vector<std::pair<std::string, int>> failedFiles_;
    // Status text: rendered when a Progress shows it.
    bool statusPending_ = false;
    Combo statusCombo_{};
    std::vector<Tally> statusWeeks_;
    bool statusHasWeeks_ = false;
    std::string status_;
};

// Computes the records of a batch of combinations that share one rolling
// value, for the quick search and the straight full search.
class BatchEvaluator {
public:
    virtual ~BatchEvaluator() = default;
    virtual void Prepare(float rolling) = 0;
    // perWeek is filled when given.
    virtual void Evaluate(const std::vector<Combo>& combos, std::vector<Tally>& out,
                          std::vector<std::vector<Tally>>* perWeek) = 0;
};

// Sweeps the quick search: each batch is one sweep, committed in order.
void RunQuick(RunState& rs, BatchEvaluator& ev);

// The power-rating points of a team: its total rating in ordinary text read
// back, less 100, as currency; below -50 counts nothing.
float PowerPoints(float rating);

// Base points of both teams for an offense and a rushing percentage.
inline void BasePoints(const SlotStats& g, int offPct, int rushPct, float& hb, float& ab) {
    const double off = offPct, def = 100 - offPct, rush = rushPct, pass = 100 - rushPct;
    const float hy = Store((rush * (static_cast<double>(g[1]) + g[2]) + pass * (static_cast<double>(g[3]) + g[4])) / 100.0);
    const float ay = Store((rush * (static_cast<double>(g[5]) + g[6]) + pass * (static_cast<double>(g[7]) + g[8])) / 100.0);
    const float hypp = Store((off * g[9] + def * g[10]) / 100.0);
    const float aypp = Store((off * g[11] + def * g[12]) / 100.0);
    hb = hypp == 0 ? 0.0f : Store(hy / static_cast<double>(hypp));
    ab = aypp == 0 ? 0.0f : Store(ay / static_cast<double>(aypp));
}

// Predicted points from the base points; negative predictions become 0.
inline void PredictedPoints(float hb, float ab, bool homeField, int other, float g13, float g14, float g15,
                            const Combo& c, float& h, float& a) {
    const double F = other;
    const double turn = static_cast<double>(c.to) * g13 / 10.0;
    double home, away;
    if (homeField) {
        home = c.mult * static_cast<double>(hb) + c.hfa / 2.0 + turn + F / 2.0;
        away = c.mult * static_cast<double>(ab) - c.hfa / 2.0 - turn - F / 2.0;
    } else {
        home = c.mult * static_cast<double>(hb) + turn + F / 2.0;
        away = c.mult * static_cast<double>(ab) - turn - F / 2.0;
    }
    h = Store(static_cast<double>(Store(home)) + g14);
    a = Store(static_cast<double>(Store(away)) + g15);
    if (h < 0) h = 0;
    if (a < 0) a = 0;
}

// Records one block of the fast full search holds: a rolling value, a
// home-field value and as many minimum values as fit. Tests lower it to
// split small searches the way wide ones are split.
size_t& FastBlockLimit();
// Set (the default): a run computes once each side's statistics that its
// power ratings read, however many weeks and rolling values read them;
// tests clear it to compare.
bool& ShareRatingAverages();
// Called as a rolling value's statistics are prepared, on whichever thread
// prepares them; tests make it throw to check that such a failure reaches
// the caller.
std::function<void(float rolling)>& PrepareProbe();

// The fast search's per-game kernel, one build per instruction set: the
// widest the machine runs, up to the cap (tests lower it to compare them
// on one machine).
enum class FastKernel { Baseline, Avx2, Avx512 };
FastKernel& FastKernelCap();
FastKernel FastKernelInUse();
// The grid keys the kernel in use gives games with these predicted points
// and spreads (the edge is home - away + spread), on the grid of whole
// thresholds from gridLo to gridHi; a NaN edge takes nanKey. Tests hold
// every build to one key for every edge.
std::vector<int32_t> FastGridKeys(const std::vector<float>& home, const std::vector<float>& away,
                                  const std::vector<float>& spread, double gridLo, double gridHi, int32_t nanKey);

// The two evaluators.
void RunStraight(RunState& rs);
void RunFast(RunState& rs, int threads);

}  // namespace kvx::engine
