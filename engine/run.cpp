// The formula run: snapshot, game slots, prediction and grading, the record
// step, and the straight evaluator that every faster one must match.
#include "engine/run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "engine/float_model.h"
#include "engine/formula_file.h"
#include "engine/number_text.h"
#include "engine/tables_access.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/values.h"

namespace kvx::engine {

namespace {

const std::string kCrLf(kLineEnd);

// An error number of 0 is told as EIO, so a failure that left no number still reads as an error
// and not as success.
std::string Reason(int number) { return std::strerror(number ? number : EIO); }

// Values of a float loop: add the step to the running value and stop when it
// passes the bound taken at the start. A step that no longer moves the value
// ends the loop instead of spinning.
std::vector<float> FloatLoop(float from, float bound, double step) {
    std::vector<float> v;
    // The bound itself is included: 1 to 3 by 1 gives 1, 2, 3. A start beyond the bound gives an
    // empty list.
    for (float x = from; x <= bound;) {
        v.push_back(x);
        const float next = StepUp(x, step);
        // Written as a negated comparison so that a NaN, which compares false with everything,
        // ends the loop as well.
        if (!(next > x)) break;
        x = next;
    }
    return v;
}

// Whole-number counterpart of FloatLoop: 40 to 52 by 5 gives 40, 45, 50, and a start above the end
// gives an empty list. The step must be positive, because nothing here stops a loop that does not
// advance.
std::vector<int> IntLoop(int from, int to, int step) {
    std::vector<int> v;
    for (int x = from; x <= to; x += step) v.push_back(x);
    return v;
}

// Grades as 1 for a win, 0 for a tie and -1 for a loss; the tie is looked at first.
int Outcome(bool win, bool tie) { return tie ? 0 : (win ? 1 : -1); }

// Rounds by writing the number with one decimal and reading the text back, so the result is
// exactly what the formatted number shows, narrowed to float.
float RoundToTenth(float v) { return Store(LeadingNumber(FormatNumber(v, "0.0"))); }

}  // namespace

// Turns a rating around 100 into points: 103.5 gives 3.5. Anything below -50 counts as no rating
// and gives 0, which covers the zero that a cleared power table holds (0 - 100 = -100). A rating
// of exactly 50 still gives -50.
float PowerPoints(float rating) {
    const double v = CurrencyRound(LeadingNumber(FloatText(rating)) - 100.0);
    return Store(v < -50 ? 0.0 : v);
}

// Sets the run's inputs and the flag that can stop it: the engine's own StopFlag when there is
// one, otherwise the flag in the shared tables. The run keeps a pointer to that flag, so the flag
// has to outlive the run.
RunState::RunState(DEZarirar& engine, bool sortByWin_, int homeTeam_, int awayTeam_, const FormulaVector& from_,
                   const FormulaVector& to_, bool saveFiles_, const LimitsArray& limits_, bool weeklyReport_,
                   bool quickMode_, bool singleGame_)
    : e(engine),
      sortByWin(sortByWin_),
      saveFiles(saveFiles_),
      weeklyReport(weeklyReport_),
      quickMode(quickMode_),
      singleGame(singleGame_),
      homeTeam(homeTeam_),
      awayTeam(awayTeam_),
      from(from_),
      to(to_),
      limits(limits_),
      stop_(engine.StopFlag ? engine.StopFlag : &engine.tables_.StopRequested) {
    // The engine's Options, when set, replace the shared formula settings as a whole; the two are
    // not merged. PrepareStatsWeeks later overwrites entries 9 to 12 of the run's fs.
    fs = e.Options ? *e.Options : e.tables_.FormulaSettings;
    weekLabels = e.tables_.WeekLabels;
    codes = e.tables_.ConferenceCodes;
    firstWeek = RoundToInt(from[13]);
    lastWeek = RoundToInt(to[13]);
    totalsMode = from[14] == 1;
    otherFactors = from[15] != 0;
    powerRatings = from[16] == 1;
}

// Returns an empty string when the run may start, otherwise the message for the first check that
// fails. BuildSlots and BuildLoops rely on these checks and do not repeat them.
std::string RunState::Validate() const {
    for (int k : kSearchedFormulaSlots) {
        if (!SearchableFormulaValue(from[static_cast<size_t>(k)]) || !SearchableFormulaValue(to[static_cast<size_t>(k)]))
            return "The formula range holds a value that cannot be searched.";
    }
    // Quick mode adds its sweeps together where the full search multiplies its ranges, so this
    // limit is checked for the full search alone.
    if (!quickMode) {
        // The full search counts its combinations in 64 bits; a request
        // beyond that could never finish anyway.
        auto trips = [&](int k, double step) {
            // Counts the values in one range: 40 to 52 by 5 is floor(12 / 5) + 1 = 3. A reversed
            // range counts 0 and makes the whole product 0, as its empty list does in BuildLoops.
            const double span = static_cast<double>(to[k]) - from[k];
            return span < 0 ? 0.0 : std::floor(span / step) + 1;
        };
        // Multiplied as doubles, which cannot wrap around the way the 64-bit product in BuildLoops
        // could. The limit of 2^62 is half the range of a signed 64-bit count.
        const double combinations = trips(9, 1) * trips(0, 1) * trips(1, 1) * trips(2, 1) * trips(3, 5) *
                                    trips(6, 5) * trips(7, 1) * trips(8, 0.1);
        if (combinations > 0x1p62)
            return "The formula ranges hold more combinations than a search can count; narrow them.";
    }
    const int loaded = LoadedWeeks(e.tables_);
    // A reversed week range is let through: the week loop in BuildSlots then runs zero times and
    // the run has no slots.
    if (firstWeek <= lastWeek && (firstWeek < 1 || lastWeek > loaded)) {
        return "Weeks " + std::to_string(firstWeek) + " to " + std::to_string(lastWeek) +
               " are outside the loaded weeks (1 to " + std::to_string(loaded) + ").";
    }
    // BuildSlots indexes codes with ConferenceItem() without a check of its own, so an item
    // outside the list has to be refused here.
    if (fs[24] > 0 && (ConferenceItem() < 0 || ConferenceItem() >= static_cast<int>(codes.size())))
        return "The conference filter names no conference of the season.";
    if (singleGame &&
        (homeTeam < 0 || homeTeam >= kTeamCount || awayTeam < 0 || awayTeam >= kTeamCount || homeTeam == awayTeam))
        return "You must select a team for both home and away.";
    return {};
}

// Flattens the chosen weeks into one list of slots, with everything that does not depend on the
// formula worked out beforehand. weekBegin holds where each week starts in that list, plus one
// closing entry: weeks with 14, 0 and 12 slots give 0, 14, 14, 26. Later loops take week i as
// weekBegin[i] up to weekBegin[i + 1], so an empty week needs no special case.
void RunState::BuildSlots() {
    const SharedTables& t = e.tables_;
    // Over several weeks, games without points are left out; a run of one week keeps them, so
    // games not yet played still get a prediction.
    const bool multiWeek = from[13] != to[13];
    // Both team numbers at 0 mean no team filter.
    const bool filter = !(homeTeam == 0 && awayTeam == 0);
    const bool noLine = fs[17] == 1;
    std::string confCode;
    if (fs[24] > 0) confCode = codes[ConferenceItem()];
    const bool fav = fs[20] == 1, dog = fs[21] == 1, anySide = fs[20] == 0 && fs[21] == 0;
    for (int w = firstWeek; w <= lastWeek; ++w) {
        weekBegin.push_back(static_cast<int>(slots.size()));
        if (singleGame) {
            // The two chosen teams, once per week into row 0, whoever plays
            // that week: no line, no score, no filter.
            ActiveSlot a;
            a.week = w;
            a.row = 0;
            a.home = homeTeam;
            a.away = awayTeam;
            a.stats = (w - 1) * kWeekStride;
            slots.push_back(a);
            continue;
        }
        for (int s = 0; s < kSlotsPerWeek; ++s) {
            const int16_t* r = &t.Games[static_cast<size_t>(w - 1) * kWeekStride + s * kFieldsPerSlot];
            const int away = r[kAwayTeam], home = r[kHomeTeam];
            if (away == home) continue;  // no game in this slot
            const int points = r[kAwayPoints] + r[kHomePoints];
            if (multiWeek && !(points > 0)) continue;
            // With from[10] at 1 a team matches only in its own role, home or away; otherwise
            // either team matches in either role. One match is enough, so games against other
            // opponents are kept.
            if (filter) {
                bool pass = from[10] == 1 ? (away == awayTeam || home == homeTeam)
                                          : (away == homeTeam || away == awayTeam || home == homeTeam ||
                                             home == awayTeam);
                if (!pass) continue;
            }
            // fs[25] keeps games whose two teams share a code, while fs[24] keeps games where at
            // least one team has the chosen code. With both set a game has to pass both.
            if (fs[25] == 1 && TeamCode(t, away) != TeamCode(t, home)) continue;
            if (fs[24] > 0 && TeamCode(t, away) != confCode && TeamCode(t, home) != confCode) continue;
            ActiveSlot a;
            a.week = w;
            a.row = s;
            a.home = home;
            a.away = away;
            const float spread = t.Spread(w - 1, s);
            a.total = t.Total(w - 1, s);
            // With the line switched off the spread is 0, so the side outcomes below are graded on
            // the plain score.
            a.spread = noLine ? 0.0f : spread;
            // Unless fs[17] is set, a game whose spread and total add up to 0 is taken as having
            // no line, and Complete makes no side pick for it.
            a.lineOk = fs[17] != 0 || static_cast<double>(spread) + a.total != 0;
            a.other = otherFactors ? r[kInjuries] + r[kWeather] + r[kPsychological] + r[kSituation] : 0;
            a.homeField = r[kHomeField] != 0;
            a.graded = points >= 1;
            a.homePts = r[kHomePoints];
            a.awayPts = r[kAwayPoints];
            const double sp = a.spread;
            // A negative spread makes the home team the favorite. A spread of 0 is neither
            // favorite nor underdog, so once fs[20] or fs[21] is 1 such a game allows neither
            // side.
            a.homeAllowed = fs[19] == 0 && (anySide || (fav && sp < 0) || (dog && sp > 0));
            a.awayAllowed = fs[18] == 0 && (anySide || (fav && sp > 0) || (dog && sp < 0));
            const double H = a.homePts, A = a.awayPts;
            // The spread is added to the home score. Home 24, away 20, spread -3: 20 < 21 is a
            // home win, and for the away side 24 < 23 fails, a loss. At spread -4 both sides tie.
            a.homeOutcome = Outcome(A < H + sp, A == H + sp);
            a.awayOutcome = Outcome(H < A - sp, H == A - sp);
            const float actual = Store(A + H);
            a.overOutcome = Outcome(actual > a.total, actual == a.total);
            a.underOutcome = Outcome(actual < a.total, actual == a.total);
            // The offset follows the layout of the Games table, so a slot's statistics in
            // GameStats sit at the same place as its game.
            a.stats = (w - 1) * kWeekStride + s * kFieldsPerSlot;
            slots.push_back(a);
        }
    }
    // The closing entry gives the last week its end; without it every loop over wi + 1 <
    // weekBegin.size() would miss that week.
    weekBegin.push_back(static_cast<int>(slots.size()));
}

// Lists the values each factor takes and sets CombinationTotal, which Run uses to choose the
// evaluator and the progress percentage uses as its divisor.
void RunState::BuildLoops() {
    rollingValues = FloatLoop(from[9], to[9], 1.0);
    hfaValues = FloatLoop(from[0], to[0], 1.0);
    minValues = FloatLoop(from[1], to[1], 1.0);
    maxValues = FloatLoop(from[2], to[2], 1.0);
    offValues = IntLoop(RoundToInt(from[3]), RoundToInt(to[3]), 5);
    rushValues = IntLoop(RoundToInt(from[6]), RoundToInt(to[6]), 5);
    toValues = FloatLoop(from[7], to[7], 1.0);
    // The bound is raised by half a step because 0.1 has no exact float form: the running value
    // may land just above the intended end, and the last multiplier would otherwise be lost.
    multValues = FloatLoop(from[8], Store(to[8] + 0.05), 0.1);

    quickRolling = IntLoop(RoundToInt(from[9]), RoundToInt(to[9]), 1);
    // The quick lists stay empty for factors whose range is a single value, and RunQuick skips an
    // empty list. Home field moves by 0.5 here, finer than the full search's 1.0.
    if (from[8] != to[8]) qMult = multValues;
    if (from[0] != to[0]) qHfa = FloatLoop(from[0], to[0], 0.5);
    if (from[6] != to[6]) qRush = rushValues;
    if (from[3] != to[3]) qOff = offValues;
    if (from[7] != to[7]) qTo = toValues;
    if (from[1] != to[1]) qMin = minValues;
    if (from[2] != to[2]) qMax = maxValues;

    if (!quickMode) {
        int64_t n = 1;
        for (size_t k : {rollingValues.size(), hfaValues.size(), minValues.size(), maxValues.size(),
                         offValues.size(), rushValues.size(), toValues.size(), multValues.size()})
            n *= static_cast<int64_t>(k);
        e.CombinationTotal = n;
    } else {
        // Each rolling value costs one starting formula plus two passes over all sweeps. With 10
        // sweep values and 3 rolling values that is 3 * (2 * 10 + 1) = 63. The loops in RunQuick
        // have to keep to this count or the percentage will not end at 100.
        const int64_t sweeps = static_cast<int64_t>(qMult.size() + qHfa.size() + qRush.size() + qOff.size() +
                                                    qTo.size() + qMin.size() + qMax.size());
        e.CombinationTotal = static_cast<int64_t>(quickRolling.size()) * (2 * sweeps + 1);
    }
}

// Gives a caller a separate engine to prepare statistics on, with its own fs and conf, so that its
// work does not overwrite the run's. The inner engine points into the PrepEngine that holds it, so
// that object must stay at its address; it is handed out by unique_ptr and should not be copied or
// moved.
std::unique_ptr<RunState::PrepEngine> RunState::NewPrepEngine() {
    auto p = std::make_unique<PrepEngine>(e.tables_);
    p->fs = fs;
    p->conf = conf;
    DEZarirar& x = p->engine;
    x.fs_ = p->fs.data();
    x.conf_ = &p->conf;
    x.codes_ = codes;
    x.inRun_ = true;
    return p;
}

std::vector<SlotStats> RunState::PrepareStats(float rolling, PrepEngine* on) {
    std::vector<SlotStats> out(slots.size());
    PrepareStatsWeeks(rolling, on, 0, WeekCount(), out);
    return out;
}

// Prepares the statistics for weeks wb up to but not including we, counted from the first week of
// the run. out must already have one entry per slot. Calls for separate week ranges fill separate
// entries of out.
void RunState::PrepareStatsWeeks(float rolling, PrepEngine* on, size_t wb, size_t we, std::vector<SlotStats>& out) {
    // These three names hide the members on purpose: everything below then works on the given
    // engine's scratch data, or on the run's own when on is null.
    DEZarirar& e = on ? on->engine : this->e;
    FormulaVector& fs = on ? on->fs : this->fs;
    auto& conf = on ? on->conf : this->conf;
    if (PrepareProbe()) PrepareProbe()(rolling);
    // The run's rolling value decides the statistics, season to date at 0.
    fs[9] = rolling;
    // The separate home/away choice and the two entries after it also come from the requested
    // range, in place of whatever the settings held.
    fs[10] = from[10];
    fs[11] = from[11];
    fs[12] = from[12];
    const int games = RoundToInt(rolling);
    for (size_t wi = wb; wi < we && wi + 1 < weekBegin.size(); ++wi) {
        const int w = firstWeek + static_cast<int>(wi);
        if (powerRatings) {
            // Ratings belong to one week. Clearing them first keeps a team's rating from an
            // earlier week out of this one.
            for (auto& row : conf) row.fill(0);
            for (auto& row : e.PowerTable) row.fill(0);
            e.rated_.assign(kPowerRows, 0);
            std::vector<int> teams;
            for (int i = weekBegin[wi]; i < weekBegin[wi + 1]; ++i) {
                teams.push_back(slots[i].home);
                teams.push_back(slots[i].away);
            }
            // std::unique drops only neighbours that are equal, so the sort has to come first.
            // Each team is then rated once however many slots name it.
            std::sort(teams.begin(), teams.end());
            teams.erase(std::unique(teams.begin(), teams.end()), teams.end());
            // A week beyond the loaded blocks rates nobody; the cleared table then gives every
            // team 0 power points.
            if (w <= WeekBlocks(e.tables_))
                for (int team : teams)
                    if (team >= 0 && team < kTeamCount) e.RateTeam(w, team, true, false);
        }
        for (int i = weekBegin[wi]; i < weekBegin[wi + 1]; ++i) {
            const ActiveSlot& s = slots[i];
            e.ComputeSide(true, s.away, w, games);
            e.ComputeSide(false, s.home, w, games);
            const auto& T = e.TeamAverages;
            const auto& O = e.OpponentAverages;
            // Entry 30 becomes the difference between the two sides. T refers to the engine's own
            // table, so g[13] below reads this difference; the line has to stay between the two
            // ComputeSide calls and the filling of g.
            e.TeamAverages[30] = Store(static_cast<double>(T[30]) - O[30]);
            SlotStats& g = out[i];
            // Entry 0 is a filler that is not copied to GameStats. Entries 14 and 15 stay 0 unless
            // power ratings are on, and then hold the home and the away points.
            g = {0, T[2], O[3], T[4], O[5], O[2], T[3], O[4], T[5], T[6], O[7], O[6], T[7], T[30], 0, 0};
            if (powerRatings) {
                // A number outside the team table has no rating.
                g[14] = s.home >= 0 && s.home < kTeamCount ? PowerPoints(e.PowerTable[s.home][3]) : 0.0f;
                g[15] = s.away >= 0 && s.away < kTeamCount ? PowerPoints(e.PowerTable[s.away][3]) : 0.0f;
            }
            // Copies only if the slot's whole row of 16 fits. An engine whose GameStats was not
            // sized for these weeks is left alone, and out still gets the values.
            if (static_cast<size_t>(s.stats) + 16 <= e.GameStats.size())
                for (int k = 1; k <= 15; ++k) e.GameStats[s.stats + k] = g[k];
        }
    }
}

// Copies finished statistics into the run's own GameStats. Preparation on a separate PrepEngine
// writes to that engine's table, so the run's table needs this step to show the same numbers.
void RunState::StoreGameStats(size_t wb, size_t we, const std::vector<SlotStats>& stats) {
    for (size_t wi = wb; wi < we && wi + 1 < weekBegin.size(); ++wi)
        for (int i = weekBegin[wi]; i < weekBegin[wi + 1]; ++i) {
            const ActiveSlot& s = slots[i];
            if (static_cast<size_t>(s.stats) + 16 <= e.GameStats.size())
                for (int k = 1; k <= 15; ++k) e.GameStats[s.stats + k] = stats[i][k];
        }
}

// Splits the work in two: BasePoints needs only the statistics and the offense and rushing shares,
// while Complete applies the rest of the formula. Base points can therefore be reused across
// combinations that differ only in the other factors.
SlotResult RunState::Predict(const ActiveSlot& s, const SlotStats& g, const Combo& c) const {
    float hb, ab;
    BasePoints(g, c.off, c.rush, hb, ab);
    return Complete(s, g, c, hb, ab);
}

// Turns base points into final predicted points, then a pick and its grade. Each early return
// leaves the predicted points filled in but makes no pick.
SlotResult RunState::Complete(const ActiveSlot& s, const SlotStats& g, const Combo& c, float hb, float ab) const {
    SlotResult r;
    PredictedPoints(hb, ab, s.homeField, s.other, g[13], g[14], g[15], c, r.home, r.away);
    if (singleGame || WeekOneRule(s, c)) return r;
    int outcome = 2;
    if (totalsMode) {
        const double ou = s.total;
        if (ou == 0) return r;
        const float predicted = Store(static_cast<double>(r.home) + r.away);
        // Both bounds are exclusive. With a total of 40, min 3 and max 10, a prediction of 46 lies
        // between 43 and 50 and picks over; 35 lies between 30 and 37 and picks under. A negative
        // min can make the two ranges overlap, and the under test, coming second, then decides.
        if (ou + c.min < predicted && predicted < ou + c.max && fs[23] == 0) {
            r.pick = kOverTeam;
            outcome = s.overOutcome;
        }
        if (ou - c.max < predicted && predicted < ou - c.min && fs[22] == 0) {
            r.pick = kUnderTeam;
            outcome = s.underOutcome;
        }
    } else {
        if (!s.lineOk) return r;
        // The home edge is the predicted margin plus the spread: 27 to 20 with spread -3 gives 4,
        // a home pick when min is 3 and max is 10.
        const double he = (static_cast<double>(r.home) - r.away) + s.spread;
        if (c.min < he && he < c.max) {
            if (s.homeAllowed) {
                r.pick = s.home;
                outcome = s.homeOutcome;
            }
        } else {
            // The away side is tried only when the home edge is outside the range. A home edge
            // inside it with the home side barred ends in no pick.
            const double ae = (static_cast<double>(r.away) - r.home) - s.spread;
            if (c.min < ae && ae < c.max && s.awayAllowed) {
                r.pick = s.away;
                outcome = s.awayOutcome;
            }
        }
    }
    // A game without a final score keeps its pick but gets no grade, so it adds nothing to the
    // tallies.
    if (r.pick != -1 && s.graded) r.outcome = outcome;
    return r;
}

// Predicts every slot with one formula and adds up wins, losses and ties per week and in all.
// stats must come from the same slot list, since both are read with the same index. With
// oneCombination it also reports progress for each week and fills the engine's weekly rows.
Tally RunState::Evaluate(const Combo& c, const std::vector<SlotStats>& stats, std::vector<Tally>* perWeek,
                         bool oneCombination) {
    Tally season;
    if (perWeek) perWeek->clear();
    for (size_t wi = 0; wi + 1 < weekBegin.size(); ++wi) {
        const int w = firstWeek + static_cast<int>(wi);
        if (oneCombination) {
            // A run of one week would divide by 0, so its span is taken as 1. For weeks 3 to 7,
            // week 5 reports (5 - 3) / 4, or 50 percent.
            const double span = to[13] == from[13] ? 1.0 : static_cast<double>(to[13]) - from[13];
            RaiseProgress(PercentText((w - static_cast<double>(from[13])) / span));
            // The rows are cleared for each week, so after the loop they hold the last week's
            // games, and Finish passes those on.
            for (auto& row : e.WeeklyResults) row = WeeklyRow{};
        }
        Tally week;
        for (int i = weekBegin[wi]; i < weekBegin[wi + 1]; ++i) {
            const SlotResult r = Predict(slots[i], stats[i], c);
            if (oneCombination) {
                WeeklyRow& row = e.WeeklyResults[slots[i].row];
                row.Empty = false;
                row.Pick = r.pick;
                row.Home = r.home;
                row.Away = r.away;
                row.Result = r.outcome == 1 ? "Win" : r.outcome == 0 ? "Tie" : r.outcome == -1 ? "Loss" : "";
            }
            if (r.outcome == 1) ++week.w;
            else if (r.outcome == 0) ++week.t;
            else if (r.outcome == -1) ++week.l;
        }
        season.w += week.w;
        season.l += week.l;
        season.t += week.t;
        if (perWeek) perWeek->push_back(week);
    }
    return season;
}

// ---------------------------------------------------------------- records

void RunState::ProgressAt(int64_t count, bool clearStatus) {
    if (e.Progress) {
        // The text changes once per hundredth of a percent, far less often
        // than the events: formatted again only then. Counts whose fraction
        // lies well inside the last one's rounding interval round as it did,
        // and are told by the count alone, without dividing.
        if (count < sameFrom_ || count > sameTo_ || e.CombinationTotal != percentTotal_) UpdatePercent(count);
        const std::string& status = StatusText();
        e.Progress(e.BestFormula, e.WorstFormula, percent_, status);
    }
    // Drops both the finished text and the one still waiting to be rendered, so the report goes
    // out with one event and is not repeated by later ones.
    if (clearStatus) {
        statusPending_ = false;
        status_.clear();
    }
}

// Brings the percentage text up to date for a count outside the remembered stretch. Fractions are
// rounded to ten-thousandths: 1234 of 10000 is scaled 1234, or 12.34 percent.
void RunState::UpdatePercent(int64_t count) {
    const double fraction = static_cast<double>(count) / static_cast<double>(e.CombinationTotal);
    // The rounding itself is only needed near the interval's ends.
    if (hasPercent_ && fraction > sameBelow_ && fraction < sameAbove_) {
        SetSameCounts();  // a new total
        return;
    }
    const int64_t scaled = Currency::FromDouble(fraction).scaled;
    if (!hasPercent_ || scaled != percentScaled_) {
        percent_ = ScaledPercentText(scaled);
        percentScaled_ = scaled;
        hasPercent_ = true;
        // The margins are 0.49 and not 0.5, so fractions close to a rounding boundary fall outside
        // and go through the real rounding instead of being assumed equal.
        sameBelow_ = (static_cast<double>(scaled) - 0.49) / 10000.0;
        sameAbove_ = (static_cast<double>(scaled) + 0.49) / 10000.0;
        SetSameCounts();
    } else if (e.CombinationTotal != percentTotal_) {
        SetSameCounts();
    }
}

void RunState::SetSameCounts() {
    percentTotal_ = e.CombinationTotal;
    // From 1 to 0 is an empty stretch that no count falls into, so with a total of 0 or less
    // ProgressAt calls UpdatePercent each time.
    sameFrom_ = 1, sameTo_ = 0;
    if (percentTotal_ <= 0) return;
    const double total = static_cast<double>(percentTotal_);
    auto fraction = [total](int64_t c) { return static_cast<double>(c) / total; };
    // The quotient never falls as the count grows, so the counts inside are
    // one stretch: its ends are found near the bounds times the total and
    // moved to the exact quotients the events compute.
    auto from = static_cast<int64_t>(sameBelow_ * total);
    while (fraction(from) > sameBelow_) --from;
    while (!(fraction(from) > sameBelow_)) ++from;
    // The cast is only a first guess. The two loops move it to the largest count strictly below
    // the bound: with a total of 100000 and scaled 1234 the stretch runs from 12336 to 12344.
    auto to = static_cast<int64_t>(sameAbove_ * total);
    while (fraction(to) < sameAbove_) ++to;
    while (!(fraction(to) < sameAbove_)) --to;
    sameFrom_ = from, sameTo_ = to;
}

// Remembers which formula the weekly report is about but leaves the text for later, since a newer
// best often replaces it before anyone reads it.
void RunState::SetStatus(const Combo& c, const std::vector<Tally>* perWeek) {
    if (!weeklyReport || weekBegin.size() < 2) {
        statusPending_ = false;
        status_.clear();
        return;
    }
    statusPending_ = true;
    statusCombo_ = c;
    // When the caller has no weekly tallies, RenderStatus gets them from perWeekSource, which
    // therefore has to be set before such a report is rendered.
    statusHasWeeks_ = perWeek != nullptr;
    if (perWeek) statusWeeks_ = *perWeek;
}

void RunState::RenderStatus() {
    if (!statusHasWeeks_) perWeekSource(statusCombo_, statusWeeks_);
    status_ = WeeklyReportText(statusWeeks_);
    statusPending_ = false;
}

void RunState::RaiseProgress(const std::string& percent) {
    const std::string& status = StatusText();
    if (e.Progress) e.Progress(e.BestFormula, e.WorstFormula, percent, status);
}

std::string RunState::WeeklyReportText(const std::vector<Tally>& perWeek) const {
    if (perWeek.empty()) return {};
    auto wlt = [](const Tally& t) {
        return std::to_string(t.w) + "-" + std::to_string(t.l) + "-" + std::to_string(t.t);
    };
    // Ties are left out: 6-2-1 gives 75.00. The early return for no wins also covers 0-0, where
    // the division would be 0 by 0.
    auto pct = [](const Tally& t) {
        if (t.w == 0) return std::string("0.00");
        return FormatNumber(static_cast<double>(t.w) / (t.w + t.l) * 100.0, "0.00");
    };
    std::string text = std::string(12, ' ') + "Weekly" + std::string(12, ' ') + "Season" + kCrLf + "Week" +
                       std::string(8, ' ') + "W-L-T" + std::string(3, ' ') + "Win%" + std::string(7, ' ') + "W-L-T" +
                       std::string(6, ' ') + "Win%" + kCrLf + kCrLf;
    Tally season;
    for (size_t i = 0; i < perWeek.size(); ++i) {
        const int w = firstWeek + static_cast<int>(i);
        const Tally& wk = perWeek[i];
        season.w += wk.w;
        season.l += wk.l;
        season.t += wk.t;
        std::string label;
        // Drops the first three characters of the week label; a label of three characters or
        // fewer, or a week without one, leaves the column blank.
        if (w >= 1 && w <= static_cast<int>(weekLabels.size()) && weekLabels[w - 1].size() > 3)
            label = weekLabels[w - 1].substr(3);
        const std::string wp = pct(wk);
        // The padding is guarded because the sizes are unsigned: a text longer than 10 would
        // otherwise wrap around to a huge count.
        text += PadRight(label, 12) + PadRight(wlt(wk), 8) + wp + "%" +
                std::string(wp.size() < 10 ? 10 - wp.size() : 0, ' ') + PadRight(wlt(season), 11) + pct(season) +
                "%" + kCrLf;
    }
    return text;
}

// Records hold rushing in 5 and passing in 6, the reverse of the formula vector that WriteFile
// fills. The multiplier is rounded to a tenth here, while the file keeps the running value.
void RunState::FillRecord(FormulaRecord& r, const Combo& c, const Tally& s, double p, double u) const {
    r[0] = c.hfa;
    r[1] = c.min;
    r[2] = c.max;
    r[3] = static_cast<float>(c.off);
    r[4] = static_cast<float>(100 - c.off);
    r[5] = static_cast<float>(c.rush);
    r[6] = static_cast<float>(100 - c.rush);
    r[7] = c.to;
    r[8] = RoundToTenth(c.mult);
    r[9] = static_cast<float>(s.w);
    r[10] = static_cast<float>(s.l);
    r[11] = static_cast<float>(s.t);
    r[12] = Store(p * 100.0);
    r[13] = Store(u);
    r[14] = c.rolling;
}

std::string RunState::Stamp() const {
    const auto now = e.Clock ? e.Clock() : std::chrono::system_clock::now();
    const std::time_t tt = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%m-%d-%Y at %H:%M:%S", &tm);
    return buf;
}

// Opens the list text in memory with the ranges, the options that are on and the win limits.
// WriteFile adds a line per formula, and Finish writes the whole text to disk.
void RunState::StartList() {
    const std::string sep(52, '=');
    auto range = [&](const char* label, int k) {
        return std::string(label) + FloatText(from[k]) + " - " + FloatText(to[k]) + kCrLf;
    };
    list_ = sep + kCrLf + "The following formula list was started on " + Stamp() + kCrLf + sep + kCrLf;
    list_ += std::string(totalsMode ? "These Formulas were generated for Over/Unders"
                                    : "These Formulas were generated for Sides") + kCrLf;
    list_ += sep + kCrLf + "Formula Ranges used were as follows:" + kCrLf;
    list_ += range("Run for weeks:", 13) + range("Rolling Average:", 9) + range("Min. Point Diff.:", 1) +
             range("Max. Point Diff.:", 2) + range("Home Field Adv.:", 0) + range("% Offense:", 3) +
             range("% Defense:", 4) + range("% Rushing:", 6) + range("% Passing:", 5) + range("Turnovers:", 7) +
             range("Multiplier:", 8);
    if (from[16] == 1) list_ += std::string("Power Ratings were ON") + kCrLf;
    if (from[10] == 1) list_ += std::string("Separate Home/Away was ON") + kCrLf;
    if (from[17] == 1) list_ += std::string("No Line option was ON") + kCrLf;
    list_ += kCrLf;
    list_ += "Unit win rate between " + FloatText(limits[0]) + " - " + FloatText(limits[1]) + kCrLf;
    list_ += "Win percentage between " + FloatText(limits[2]) + " - " + FloatText(limits[3]) + kCrLf;
    list_ += kCrLf;
    list_ += "Formula" + std::string(8, ' ') + "W-L-T" + std::string(5, ' ') + "Winning%" + std::string(2, ' ') +
             "Unit Win" + kCrLf;
}

namespace {
std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast to unsigned char.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}
}  // namespace

// Finds the path for a name without regard to case, so a folder holding good1.fla has that file
// overwritten instead of gaining a Good1.fla beside it. An unknown name is remembered under the
// program folder. Run fills the map before the first call.
std::filesystem::path RunState::Resolve(const std::string& name) {
    auto [it, fresh] = folderFiles_.try_emplace(Lower(name), e.ProgramFolder / name);
    return it->second;
}

void RunState::WriteFile(bool good, const Combo& c, const Tally& s, double p, double u) {
    // The number is used up even if the write fails, so the files on disk may skip numbers.
    const int n = good ? goodCount_++ : badCount_++;
    const std::string name = (good ? "Good" : "Bad") + std::to_string(n) + ".fla";
    FormulaVector v{};
    v[0] = c.hfa;
    v[1] = c.min;
    v[2] = c.max;
    v[8] = c.mult;  // the running value, not rounded
    v[3] = static_cast<float>(c.off);
    v[4] = static_cast<float>(100 - c.off);
    v[9] = c.rolling;
    v[6] = static_cast<float>(c.rush);
    v[5] = static_cast<float>(100 - c.rush);
    v[7] = c.to;
    for (int k : {10, 11, 17, 16, 18, 19, 20, 21, 22, 23}) v[k] = from[k];
    // A failed write does not end the search. The name and error number are kept for the report in
    // Finish, and the list gets no line for a file that does not exist.
    if (FileFailure failure; !WriteFormulaFile(Resolve(name), v, 20, &failure)) {
        failedFiles_.emplace_back(name, failure.number);
        return;
    }
    const std::string record = std::to_string(s.w) + "-" + std::to_string(s.l) + "-" + std::to_string(s.t);
    list_ += PadRight(name, 15) + PadRight(record, 10) + PadRight(FormatNumber(p * 100.0, "#.0") + " %", 10) +
             FormatNumber(u, "#.00") + kCrLf;
}

// Takes one graded combination into the results: formula files, best and worst, and the pending
// weekly report. Combinations have to arrive in search order, because that order numbers the files
// and settles equal results.
void RunState::Record(const Combo& c, const Tally& s, const std::vector<Tally>* perWeek) {
    const int decided = s.w + s.l;
    if (decided == 0) {
        SetStatus(c, perWeek);
        return;
    }
    const double p = static_cast<double>(s.w) / decided;
    // A win earns 1 unit and a loss costs 1.1. A record of 12-8 gives p = 0.6 and u = 12 - 8.8 =
    // 3.2.
    const double u = s.w - 1.1 * s.l;
    const bool enough = decided >= limits[4];
    if (saveFiles && enough) {
        // Judges the formula as if every pick were reversed: 5-10 gives pBad = 0.667 and uBad = 10
        // - 5.5 = 4.5, so a steady loser can qualify too.
        const double pBad = 1 - p, uBad = s.l - 1.1 * s.w;
        const double lo = limits[2] / 100.0, hi = limits[3] / 100.0;
        // Lower limits are exclusive and upper ones inclusive. The file and list line still get
        // the formula's own p and u, not the reversed ones.
        if (lo < pBad && pBad <= hi && limits[0] < uBad && uBad <= limits[1]) WriteFile(false, c, s, p, u);
        if (lo < p && p <= hi && limits[0] < u && u <= limits[1]) WriteFile(true, c, s, p, u);
    }
    // Formulas with fewer decided games than limits[4] cannot become best or worst, which keeps a
    // lucky 1-0 from leading.
    if (!enough) return;
    bool best, worst;
    if (sortByWin) {
        // The other measure breaks a tie, and all comparisons are strict, so of two equal formulas
        // the earlier one stays. The first that qualifies becomes both best and worst.
        best = !hasBest_ || p > bestP_ || (p == bestP_ && u > bestU_);
        worst = !hasWorst_ || p < worstP_ || (p == worstP_ && u < worstU_);
    } else {
        best = !hasBest_ || u > bestU_ || (u == bestU_ && p > bestP_);
        worst = !hasWorst_ || u < worstU_ || (u == worstU_ && p < worstP_);
    }
    if (best) {
        SetStatus(c, perWeek);
        hasBest_ = true;
        bestP_ = p;
        bestU_ = u;
        FillRecord(e.BestFormula, c, s, p, u);
    }
    if (worst) {
        hasWorst_ = true;
        worstP_ = p;
        worstU_ = u;
        FillRecord(e.WorstFormula, c, s, p, u);
    }
}

// Records a batch evaluated beforehand one combination at a time, in the order a straight run
// would take. The stop flag is read before each, so a stop drops the rest of the batch and returns
// false. tallies needs one entry per combination.
bool RunState::Commit(const std::vector<Combo>& combos, const std::vector<Tally>& tallies,
                      const std::vector<std::vector<Tally>>* perWeek) {
    for (size_t i = 0; i < combos.size(); ++i) {
        if (StopRequested()) {
            stopped = true;
            return false;
        }
        BeginCombination();
        Record(combos[i], tallies[i], perWeek ? &(*perWeek)[i] : nullptr);
    }
    return true;
}

// Closes the run in a fixed order: the list file, the report of failed writes, the weekly rows,
// the last progress event, and Finished at the very end, when everything else is in place.
void RunState::Finish() {
    if (saveFiles) {
        const std::string sep(52, '=');
        list_ += std::string(kCrLf) + sep + kCrLf + "Formula list was completed on " + Stamp() + kCrLf + sep + kCrLf;
        // Replaced whole: a run killed while writing keeps the previous list.
        if (FileFailure failure; !ReplaceFileAtomically(Resolve("FormulaList.txt"), list_ + kCrLf, &failure)) {
            failedFiles_.emplace_back("FormulaList.txt", failure.number);
            e.listNotWritten_ = Reason(failure.number);
        } else {
            e.listNotWritten_.clear();
        }
    }
    if (!failedFiles_.empty()) {
        // A full disk refuses every file for one reason, told once; files
        // refused for different reasons each say their own.
        const size_t shown = std::min<size_t>(failedFiles_.size(), 5);
        // Compares error numbers, not texts. With one shared reason it is added once after the
        // names; otherwise each of the names shown, at most five, carries its own.
        const bool oneReason = std::all_of(failedFiles_.begin(), failedFiles_.end(),
                                           [&](const auto& f) { return f.second == failedFiles_[0].second; });
        std::string names;
        for (size_t i = 0; i < shown; ++i) {
            names += (i ? ", " : "") + failedFiles_[i].first;
            if (!oneReason) names += " (" + Reason(failedFiles_[i].second) + ")";
        }
        if (failedFiles_.size() > shown) names += ", ...";
        if (oneReason) names += " (" + Reason(failedFiles_[0].second) + ")";
        e.Report("Could not write " + std::to_string(failedFiles_.size()) + " file(s) in " +
                 e.ProgramFolder.string() + ": " + names);
    }
    // The weekly rows are sent only if the run's single combination was really counted, so a run
    // stopped before it sends none.
    if (e.CombinationTotal == 1 && e.CombinationCount == 1 && e.Weekly) e.Weekly(e.WeeklyResults);
    // With no combinations there is nothing to divide by, so no last event is raised. After a stop
    // the percentage shows how far the search came.
    if (e.CombinationTotal != 0)
        RaiseProgress(PercentText(static_cast<double>(e.CombinationCount) / static_cast<double>(e.CombinationTotal)));
    statusPending_ = false;
    status_.clear();
    if (e.Finished) e.Finished();
}

// Starts the quick search at the middle of each range and puts those values into BestFormula too.
// RunQuick goes back to BestFormula after each sweep, so it needs usable values there even before
// any formula qualifies.
bool RunState::ApplyStart() {
    Combo c;
    c.hfa = Store((static_cast<double>(from[0]) + to[0]) / 2.0);
    c.min = Store((static_cast<double>(from[1]) + to[1]) / 2.0);
    c.max = Store((static_cast<double>(from[2]) + to[2]) / 2.0);
    c.mult = RoundToTenth(Store((static_cast<double>(from[8]) + to[8]) / 2.0));
    c.to = Store((static_cast<double>(from[7]) + to[7]) / 2.0);
    // Rushing is derived from the passing range in slot 5, rounded down: 40 to 45 gives passing 42
    // and rushing 58.
    const int pass = static_cast<int>(std::floor((static_cast<double>(from[5]) + to[5]) / 2.0));
    c.rush = 100 - pass;
    c.off = static_cast<int>(std::floor((static_cast<double>(from[3]) + to[3]) / 2.0));
    c.rolling = Store((static_cast<double>(from[9]) + to[9]) / 2.0);
    auto& b = e.BestFormula;
    b[0] = c.hfa;
    b[1] = c.min;
    b[2] = c.max;
    b[3] = static_cast<float>(c.off);
    b[4] = static_cast<float>(100 - c.off);
    b[5] = static_cast<float>(c.rush);
    b[6] = static_cast<float>(pass);
    b[7] = c.to;
    b[8] = c.mult;
    b[14] = c.rolling;
    current = c;
    return true;
}

// Carries out the whole run. BuildLoops must come before the evaluator is chosen, since it sets
// CombinationTotal, and the folder must be listed before the first formula file is written.
void RunState::Run() {
    // Until the list is written, what the folder holds is an earlier search's
    // list, however the run ends.
    if (saveFiles) e.listNotWritten_ = "the search ended before its list was written";
    BuildSlots();
    BuildLoops();
    e.CombinationCount = 0;
    e.GameStats.assign(static_cast<size_t>(WeekBlocks(e.tables_)) * kWeekStride, 0.0f);
    for (auto& row : e.WeeklyResults) row = WeeklyRow{};
    if (saveFiles) {
        // When two files differ only in case, try_emplace keeps the first one listed.
        for (const auto& f : ListFilesNoCase(e.ProgramFolder, "*"))
            folderFiles_.try_emplace(Lower(f.filename().string()), f);
        StartList();
    }
    // A run of one combination goes to the straight evaluator whatever the setting, because that
    // is the one that reports week by week.
    const bool fast = e.Evaluator == SearchEvaluator::Fast ||
                      (e.Evaluator == SearchEvaluator::Automatic && e.CombinationTotal > 1);
    if (fast && e.CombinationTotal > 1) RunFast(*this, e.Threads);
    else RunStraight(*this);
    SettleStatus();
    Finish();
}

// ---------------------------------------------------------------- quick search

void RunQuick(RunState& rs, BatchEvaluator& ev) {
    DEZarirar& e = rs.e;
    rs.ApplyStart();
    std::vector<Combo> batch;
    std::vector<Tally> tallies;
    std::vector<std::vector<Tally>> weeks;
    const bool wantWeeks = rs.weeklyReport;
    auto run = [&]() {
        tallies.resize(batch.size());
        ev.Evaluate(batch, tallies, wantWeeks ? &weeks : nullptr);
        // Weekly tallies are passed on only if the evaluator filled one set per combination;
        // otherwise Commit gets none and the report fetches them when it is needed.
        const bool have = wantWeeks && weeks.size() == batch.size();
        return rs.Commit(batch, tallies, have ? &weeks : nullptr);
    };
    auto& b = e.BestFormula;
    for (int r : rs.quickRolling) {
        rs.current.rolling = static_cast<float>(r);
        e.CurrentRolling = rs.current.rolling;
        ev.Prepare(rs.current.rolling);
        batch.assign(1, rs.current);
        if (!run()) break;
        bool go = true;
        // The second pass sweeps the early factors again, now with the values the later ones
        // settled on in the first.
        for (int pass = 0; pass < 2 && go; ++pass) {
            auto sweep = [&](const auto& values, auto set, auto restore) {
                if (!go || values.empty()) return;
                batch.clear();
                for (auto v : values) {
                    Combo c = rs.current;
                    set(c, v);
                    batch.push_back(c);
                }
                if (!run()) go = false;
                // BestFormula covers the whole run, not just this sweep. If nothing here beat it,
                // the factor returns to the earlier best's value.
                restore(rs.current);
            };
            sweep(rs.qMult, [](Combo& c, float v) { c.mult = v; }, [&](Combo& c) { c.mult = b[8]; });
            sweep(rs.qHfa, [](Combo& c, float v) { c.hfa = v; }, [&](Combo& c) { c.hfa = b[0]; });
            sweep(rs.qRush, [](Combo& c, int v) { c.rush = v; }, [&](Combo& c) { c.rush = RoundToInt(b[5]); });
            sweep(rs.qOff, [](Combo& c, int v) { c.off = v; }, [&](Combo& c) { c.off = RoundToInt(b[3]); });
            sweep(rs.qTo, [](Combo& c, float v) { c.to = v; }, [&](Combo& c) { c.to = b[7]; });
            sweep(rs.qMin, [](Combo& c, float v) { c.min = v; }, [&](Combo& c) { c.min = b[1]; });
            sweep(rs.qMax, [](Combo& c, float v) { c.max = v; }, [&](Combo& c) { c.max = b[2]; });
        }
        if (!go) break;
    }
    // Leaves the engine showing the rolling value of the best formula instead of the last one
    // tried.
    e.CurrentRolling = b[14];
}

// ---------------------------------------------------------------- straight evaluator

namespace {

// Adapts RunState::Evaluate to the batch interface, one combination after another. Prepare must
// run before Evaluate, which reads the statistics of the latest rolling value, and out must
// already be as long as the batch.
class StraightBatch : public BatchEvaluator {
public:
    // one: the run has a single combination, which reports its weeks.
    StraightBatch(RunState& rs, bool one) : rs_(rs), one_(one) {}
    void Prepare(float rolling) override { stats_ = rs_.PrepareStats(rolling); }
    void Evaluate(const std::vector<Combo>& combos, std::vector<Tally>& out,
                  std::vector<std::vector<Tally>>* perWeek) override {
        if (perWeek) perWeek->resize(combos.size());
        for (size_t i = 0; i < combos.size(); ++i)
            out[i] = rs_.Evaluate(combos[i], stats_, perWeek ? &(*perWeek)[i] : nullptr, one_);
    }
    const std::vector<SlotStats>& Stats() const { return stats_; }

private:
    RunState& rs_;
    bool one_;
    std::vector<SlotStats> stats_;
};

}  // namespace

// One switch for the whole process, on by default. The reference lets a caller change it, and the
// change lasts for later runs too.
bool& ShareRatingAverages() {
    static bool share = true;
    return share;
}

// An optional hook, empty by default. When set, PrepareStatsWeeks calls it with the rolling value
// at the start of each call, so preparations can be observed.
std::function<void(float)>& PrepareProbe() {
    static std::function<void(float)> probe;
    return probe;
}

// Grades each combination in turn, with rolling as the outermost loop and the multiplier as the
// innermost. Among equal results the first one wins, so changing the nesting could change which
// formula is reported as best.
void RunStraight(RunState& rs) {
    DEZarirar& e = rs.e;
    const bool one = e.CombinationTotal < 2;
    StraightBatch ev(rs, one);
    if (rs.quickMode) {
        // Evaluates with the single-combination flag off, so fetching the weeks for a report
        // neither raises progress nor overwrites the weekly rows.
        rs.perWeekSource = [&](const Combo& c, std::vector<Tally>& out) { rs.Evaluate(c, ev.Stats(), &out, false); };
        RunQuick(rs, ev);
        return;
    }
    std::vector<Tally> perWeek;
    for (float r : rs.rollingValues) {
        bool statsReady = false;
        e.CurrentRolling = r;
        for (float hfa : rs.hfaValues)
            for (float mn : rs.minValues)
                for (float mx : rs.maxValues)
                    for (int off : rs.offValues)
                        for (int rush : rs.rushValues)
                            for (float to : rs.toValues)
                                for (float mult : rs.multValues) {
                                    if (rs.StopRequested()) {
                                        rs.stopped = true;
                                        return;
                                    }
                                    rs.BeginCombination();
                                    // The statistics depend on the rolling value alone, so they
                                    // are prepared once per value. Doing it here, after the stop
                                    // check, spares the work when the run is stopped or an inner
                                    // list is empty.
                                    if (!statsReady) {
                                        ev.Prepare(r);
                                        statsReady = true;
                                    }
                                    const Combo c{r, hfa, mn, mx, off, rush, to, mult};
                                    const Tally t = rs.Evaluate(c, ev.Stats(), &perWeek, one);
                                    rs.Record(c, t, &perWeek);
                                }
    }
}

}  // namespace kvx::engine
