/*
 * Turns the entries of a test window into a numeric run request, refuses ranges the search could
 * not loop over, and formats results and progress for display. CheckRanges is where unreadable or
 * reversed entries are reported; BuildRequest converts the same text without reporting anything.
 * RunStates guards the order arm, begin, stop, end. While a run works, ProgressMailbox carries its
 * latest state to a polling reader: the short, frequent parts go through atomic words under a
 * version counter, the longer texts under a mutex. A reader gets the newest state, not every
 * event.
 */
#include "windows/tester/core/tester_core.h"

#include <cctype>
#include <cstring>
#include <thread>

#include "engine/float_model.h"
#include "engine/number_text.h"
#include "platform/settings.h"
#include "platform/values.h"
#include "season/teams.h"

namespace kvx::tester {

namespace {

float Number(std::string_view text) { return static_cast<float>(LeadingNumber(text)); }
float Check(bool on) { return on ? 1.0f : 0.0f; }

// Returns a view into the caller's text, so that text must outlive the result. The casts to
// unsigned char are needed because std::isspace is undefined for negative values, which plain char
// can hold. Text of blanks alone comes back empty.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

// The pair {0, 0} stands for no filter, and also results when neither name is known. If just one
// name is known, the other index stays negative and the pair is still passed on.
std::pair<int, int> TeamFilter(bool singleGame, std::string_view home, std::string_view away) {
    if (!singleGame) return {0, 0};
    const int h = TeamIndex(home), a = TeamIndex(away);
    if (h < 0 && a < 0) return {0, 0};
    return {h, a};
}

// The vectors and limits belong to the caller and are updated in place: slots not written here
// keep what they held before, and they travel with the request.
RunRequest BuildRequest(const RunInputs& in, FormulaVector& fs, FormulaVector& to, LimitsArray& limits) {
    RunRequest r;
    // Week positions count from 0 and the slots from 1, so position 0 becomes week 1 and no
    // selection (-1) becomes 0.
    fs[13] = static_cast<float>(in.beginWeek + 1);
    to[13] = static_cast<float>(in.endWeek + 1);
    fs[15] = Check(in.otherFactors);
    for (int row = 1; row <= 9; ++row) {
        fs[static_cast<size_t>(kRowSlot[static_cast<size_t>(row)])] = Number(in.from[static_cast<size_t>(row)]);
        to[static_cast<size_t>(kRowSlot[static_cast<size_t>(row)])] = Number(in.to[static_cast<size_t>(row)]);
    }
    fs[9] = Number(in.rolling[0]);
    to[9] = Number(in.rolling[1]);
    std::tie(r.homeTeam, r.awayTeam) = TeamFilter(in.singleGame, in.homeTeam, in.awayTeam);
    fs[24] = ConferenceSlot(in.singleConference, in.conferencePosition);
    fs[25] = Check(in.inConference);
    fs[14] = Check(in.totals);
    r.quick = in.quick;
    r.weekly = in.weekly;
    r.saveFormulas = in.saveFormulas;
    // Without saving, the limits keep their earlier values, which are still copied into the
    // request below.
    if (in.saveFormulas)
        for (size_t i = 0; i < 4; ++i) limits[i] = Number(in.limits[i]);
    // The window has no over and under boxes: those two slots follow the
    // favourite and underdog boxes.
    fs[18] = Check(in.home);
    fs[19] = Check(in.away);
    fs[20] = Check(in.favorites);
    fs[21] = Check(in.underdogs);
    fs[22] = Check(in.favorites);
    fs[23] = Check(in.underdogs);
    r.sortByWin = in.sortByWin;
    // The request takes its own copies last, after all slots are written; a slot set below this
    // point would not reach the run.
    r.from = fs;
    r.to = to;
    r.limits = limits;
    return r;
}

std::optional<RangeRefusal> CheckWeeks(int beginWeek, int endWeek, std::string_view beginText,
                                       std::string_view endText) {
    // A negative position means no week is chosen, and that passes. Equal weeks pass too, as a
    // test of one week.
    if (beginWeek < 0 || endWeek < 0 || beginWeek <= endWeek) return std::nullopt;
    return RangeRefusal{kWeeksRow, false,
                        "Begin Week: " + std::string(beginText) + " comes after the end week " + std::string(endText) +
                            "; a test runs from its begin week to its end week."};
}

namespace {

// Whether the run's loop over the row takes no value, which leaves the whole
// search without a combination. The quick search passes every rolling value
// (rounded) but sweeps a row only when its bounds differ, starting from their
// middle: a row turned around there is a sweep skipped, not an empty search.
bool LoopsOverNothing(int row, float from, float to, bool quick) {
    using engine::RoundToInt;
    // The negated form !(from <= to) also refuses NaN, which from > to would let through.
    if (row == kRollingRow) return quick ? RoundToInt(from) > RoundToInt(to) : !(from <= to);
    if (quick) return false;
    // These two rows are compared as whole numbers, so bounds that round to the same number, such
    // as 50.4 and 50, still give one pass.
    if (row == 4 || row == 6) return RoundToInt(from) > RoundToInt(to);
    // The upper bound gets 0.05 of slack: with to at 1.0, a from of 1.04 is accepted and 1.1 is
    // refused.
    if (row == 9) return !(from <= engine::Store(static_cast<double>(to) + 0.05));
    return !(from <= to);
}

}  // namespace

// Weeks are checked first, then the rows in order, and the first refusal is returned, so the user
// sees one problem at a time. Rows 5 and 7 are not looked at. The flag in a refusal is true when
// the to box is the one to correct.
std::optional<RangeRefusal> CheckRanges(const RunInputs& in, std::string_view beginWeek, std::string_view endWeek) {
    if (auto weeks = CheckWeeks(in.beginWeek, in.endWeek, beginWeek, endWeek)) return weeks;
    static const char* const names[10] = {"Rolling Average", "Min. Point Diff.", "Max. Point Diff.",
                                          "Home Field Adv.", "% Offense",        "% Defense",
                                          "% Rushing",       "% Passing",        "Turnover Value",
                                          "Score Multiplier"};
    for (int row : {kRollingRow, 1, 2, 3, 4, 6, 8, 9}) {
        const std::string name = names[row];
        const std::string& fromText = row == kRollingRow ? in.rolling[0] : in.from[static_cast<size_t>(row)];
        const std::string& toText = row == kRollingRow ? in.rolling[1] : in.to[static_cast<size_t>(row)];
        const std::optional<double> from = ReadLeadingNumber(fromText), to = ReadLeadingNumber(toText);
        if (!from) return RangeRefusal{row, false, name + " (from): a number"};
        if (!to) return RangeRefusal{row, true, name + " (to): a number"};
        // Compared as the run stores them.
        const float f = static_cast<float>(*from), t = static_cast<float>(*to);
        if (LoopsOverNothing(row, f, t, in.quick))
            return RangeRefusal{row, false,
                                name + ": the from value " + FloatText(f) + " is above the to value " + FloatText(t) +
                                    "; a search runs from the lower value to the higher."};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- states

bool RunStates::Arm() {
    if (state_ != RunState::Idle) return false;
    state_ = RunState::Armed;
    return true;
}

bool RunStates::Begin() {
    if (state_ != RunState::Armed) return false;
    state_ = RunState::Running;
    return true;
}

// Stopping is possible only from Running; a run that is armed but has not begun refuses it.
bool RunStates::Stop() {
    if (state_ != RunState::Running) return false;
    state_ = RunState::Stopping;
    return true;
}

// Accepted from every state, so a run that fails before Begin can also return to Idle and be armed
// again.
void RunStates::End() { state_ = RunState::Idle; }

// ---------------------------------------------------------------- mailbox

namespace {

// Words written with release and read with acquire: a reader that sees any
// word of a change also sees the odd version stored before it.
template <size_t N>
void StoreWords(std::array<std::atomic<uint64_t>, N>& to, const void* from) {
    std::array<uint64_t, N> w;
    std::memcpy(w.data(), from, sizeof w);
    for (size_t i = 0; i < N; ++i) to[i].store(w[i], std::memory_order_release);
}

template <size_t N>
void LoadWords(const std::array<std::atomic<uint64_t>, N>& from, void* to) {
    std::array<uint64_t, N> w;
    for (size_t i = 0; i < N; ++i) w[i] = from[i].load(std::memory_order_acquire);
    std::memcpy(to, w.data(), sizeof w);
}

}  // namespace

// Called by the writer for each event. The last* fields remember what was sent, so unchanged
// records and text are not stored again. The mutex is taken only for a result or a percent text
// too long for the atomic words; ordinary events never wait for a reader.
void ProgressMailbox::PutChanged(const FormulaRecord& best, const FormulaRecord& worst, const std::string& percent,
                                 const std::string& result, int64_t events) {
    const bool recordsChanged = !SameBits(best, lastBest_) || !SameBits(worst, lastWorst_);
    const bool percentChanged = !SameText(percent, lastPercent_);
    const bool longPercent = percentChanged && percent.size() > kShortPercent;
    if (result.empty() && !longPercent) {
        Publish(best, worst, percent, recordsChanged, percentChanged, events);
        return;
    }
    // Held across Publish as well, so Take, which holds the same mutex, cannot see the long marker
    // or the event count without the text that belongs to it.
    std::lock_guard lock(mutex_);
    if (!result.empty()) {
        result_.assign(result);
        resultNew_ = true;
    }
    if (longPercent) longPercent_.assign(percent);
    Publish(best, worst, percent, recordsChanged, percentChanged, events);
}

void ProgressMailbox::Publish(const FormulaRecord& best, const FormulaRecord& worst, const std::string& percent,
                              bool recordsChanged, bool percentChanged, int64_t events) {
    // The one step that may allocate, and so throw, comes before the version
    // turns odd: a take must never wait for an event that failed half way.
    if (percentChanged) lastPercent_.assign(percent);
    // A plain load and store, not an atomic increment: this relies on a single thread publishing
    // at a time. An event moves the version from, say, 6 to 7 while writing and to 8 when done.
    const uint64_t version = version_.load(std::memory_order_relaxed);
    version_.store(version + 1, std::memory_order_relaxed);
    if (recordsChanged) {
        StoreWords(best_, best.data());
        StoreWords(worst_, worst.data());
        lastBest_ = best;
        lastWorst_ = worst;
    }
    if (percentChanged) {
        if (percent.size() <= kShortPercent) {
            // Zero-filled so that the whole buffer can be copied as words; the size stored beside
            // it tells the reader where the text ends.
            char text[kShortPercent] = {};
            std::memcpy(text, percent.data(), percent.size());
            StoreWords(percent_, text);
            percentSize_.store(static_cast<uint32_t>(percent.size()), std::memory_order_release);
        } else {
            // The size doubles as a marker: this value sends the reader to longPercent_ instead of
            // the words.
            percentSize_.store(kLongPercent, std::memory_order_release);
        }
    }
    events_.store(events, std::memory_order_release);
    // The release store makes the words above visible to a reader that loads this even version
    // with acquire.
    version_.store(version + 2, std::memory_order_release);
}

// Returns the newest state once per event count, or nothing when no event has arrived since the
// last take. The wait for an even version cannot deadlock on the mutex held here: a writer that
// needs it takes it before turning the version odd.
std::optional<ProgressMailbox::Delivery> ProgressMailbox::Take() {
    std::lock_guard lock(mutex_);
    Delivery d;
    uint32_t percentSize = 0;
    char text[kShortPercent];
    for (;;) {
        const uint64_t version = version_.load(std::memory_order_acquire);
        if (version % 2 != 0) {
            std::this_thread::yield();
            continue;
        }
        LoadWords(best_, d.best.data());
        LoadWords(worst_, d.worst.data());
        LoadWords(percent_, text);
        percentSize = percentSize_.load(std::memory_order_acquire);
        d.events = events_.load(std::memory_order_acquire);
        // An unchanged version proves that no event was written during the copy. If 6 was read
        // first and 7 or 8 is found now, the copy may be mixed and is read again. The acquire
        // loads above keep this load from moving ahead of them.
        if (version_.load(std::memory_order_relaxed) == version) break;
    }
    if (d.events == delivered_.load(std::memory_order_relaxed)) return std::nullopt;
    delivered_.store(d.events, std::memory_order_relaxed);
    if (percentSize == kLongPercent) d.percent = longPercent_;
    else d.percent.assign(text, percentSize);
    // A result is handed over once. If several arrive between two takes, the last one replaces the
    // others.
    d.resultNew = std::exchange(resultNew_, false);
    if (d.resultNew) d.result = result_;
    return d;
}

// The mutex keeps out Take but not the lock-free path of PutChanged, so no run may be posting
// while this is called.
void ProgressMailbox::Reset() {
    std::lock_guard lock(mutex_);
    version_.store(0);
    for (auto* words : {&best_, &worst_})
        for (auto& w : *words) w.store(0);
    for (auto& w : percent_) w.store(0);
    percentSize_.store(0);
    events_.store(0);
    delivered_.store(0);
    result_.clear();
    longPercent_.clear();
    resultNew_ = false;
    // Must be cleared together with the words: otherwise a new run whose first record equals the
    // old run's last would count as unchanged, and the reader would get zeros.
    lastBest_ = lastWorst_ = FormulaRecord{};
    lastPercent_.clear();
    count_ = requestedAt_ = 0;
}

// Answers OK at once whatever buttons were asked for, so the caller never blocks; the message
// waits for Take, which empties the list.
MsgAnswer CollectedMessages::Show(std::string_view text, std::string_view title, MsgButtons, MsgIcon icon) {
    std::lock_guard lock(mutex_);
    messages_.push_back({std::string(text), std::string(title), icon});
    return MsgAnswer::OK;
}

std::vector<CollectedMessages::Message> CollectedMessages::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
}

// ---------------------------------------------------------------- texts

FormulaBoxes BoxTexts(const FormulaRecord& v) {
    FormulaBoxes b;
    b[0] = FloatText(v[1]);
    b[1] = FloatText(v[2]);
    b[2] = FloatText(v[0]);
    for (size_t i = 3; i <= 8; ++i) b[i] = FloatText(v[i]);
    b[9] = FloatText(v[9]) + "-" + FloatText(v[10]) + "-" + FloatText(v[11]);
    b[10] = FormatNumber(v[12], "0.0") + "%";
    // For the worst column this is the units won betting against it, shown as
    // the engine gives it.
    b[11] = FormatNumber(v[13], "0.0");
    b[12] = FloatText(v[14]);
    return b;
}

std::array<std::string, 3> SummaryTexts(const FormulaBoxes& best, const FormulaBoxes& worst) {
    // A best column without any games gives way to the worst column, for all three texts together.
    if (best[9] == "0-0-0") return {worst[9], worst[10], worst[11] + " units"};
    return {best[9], best[10], best[11] + " units"};
}

BarUpdate ProgressBarUpdate(std::string_view percent, bool stopRequested, float powerRatings) {
    BarUpdate u;
    // While stopping, only the caption changes; the value fields keep their defaults.
    if (stopRequested) {
        u.caption = "Please wait while I stop the test";
        return u;
    }
    u.setValue = true;
    // The bar gets a whole number, with halves going to the even neighbour (12.5 gives 12), while
    // the caption shows the text unrounded.
    u.value = static_cast<int>(RoundHalfEven(LeadingNumber(percent)));
    u.caption = std::string(percent) + (powerRatings == 1.0f ? "% Complete ...Please be patient with Power Ratings ON."
                                                             : "% Complete");
    return u;
}

// Cuts at the first two line breaks. Each cut skips just the carriage return, so line2 and rest
// begin with the line feed: "A\r\nB\r\nC" gives "A", "\nB" and "\nC". Later carriage returns are
// dropped from rest.
BreakdownParts SplitBreakdown(std::string_view text) {
    BreakdownParts p;
    const size_t first = text.find("\r\n");
    if (first == std::string_view::npos) {
        p.line1 = text;
        return p;
    }
    p.line1 = text.substr(0, first);
    const size_t second = text.find("\r\n", first + 2);
    if (second == std::string_view::npos) {
        p.line2 = text.substr(first + 1);
        return p;
    }
    p.line2 = text.substr(first + 1, second - first - 1);
    for (char c : text.substr(second + 1))
        if (c != '\r') p.rest += c;
    return p;
}

// Returns the text to show and its partner, which add up to 100: "60" gives 40. A value outside 0
// to 100 is replaced by "50", and the partner is worked out from that replacement.
std::pair<std::string, std::string> FromPercentRow(std::string_view text) {
    const double v = LeadingNumber(text);
    std::string shown(text);
    if (v < 0 || v > 100) shown = "50";
    return {shown, DoubleText(100 - LeadingNumber(shown))};
}

std::string ToPercentPartner(std::string_view text) { return DoubleText(100 - LeadingNumber(text)); }

// Text that does not parse as a number gives the default; a fraction is rounded half to even, so
// "2.5" gives 2.
int PreferenceInt(std::string_view stored, int def) {
    double v = 0;
    if (!engine::ParseNumber(Trim(stored), v)) return def;
    return static_cast<int>(RoundHalfEven(v));
}

// Accepts the words first, in either case, then numbers, where anything but zero is true, so "-1"
// counts as true. Other text gives the default.
bool PreferenceBool(std::string_view stored, bool def) {
    const std::string_view s = Trim(stored);
    if (SameNameIgnoringCase(s, "True")) return true;
    if (SameNameIgnoringCase(s, "False")) return false;
    double v = 0;
    if (engine::ParseNumber(s, v)) return v != 0;
    return def;
}

}  // namespace kvx::tester
