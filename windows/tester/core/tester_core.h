#pragma once
// The rules of the Test Formula window that need no display: what a run asks
// of the engine, the states a run goes through, the hand-over of progress from
// the search's thread to the window, and the texts the window shows.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dezarirar.h"
#include "platform/services.h"

namespace kvx::tester {

// The controls a run reads, taken on the window's thread when the tick starts.
// Range rows are numbered as on the window, 1 to 9; entry 0 is unused.
struct RunInputs {
    std::array<std::string, 10> from{}, to{};
    std::array<std::string, 2> rolling{};
    int beginWeek = -1, endWeek = -1;  // list positions, -1 when none
    bool totals = false, otherFactors = false;
    bool home = false, away = false, favorites = false, underdogs = false, inConference = false;
    bool singleConference = false;
    int conferencePosition = 0;  // 0-based, in the frame's conference chooser
    bool singleGame = false;
    std::string homeTeam, awayTeam;
    bool saveFormulas = false;
    std::array<std::string, 4> limits{};  // unit low, unit high, percent low, percent high
    bool sortByWin = false, weekly = false, quick = false;
};

// The engine call's arguments; the vectors are copies, so the search never
// reads what the window or the frame change while it runs.
struct RunRequest {
    bool sortByWin = false;
    int homeTeam = 0, awayTeam = 0;
    FormulaVector from{}, to{};
    bool saveFormulas = false;
    LimitsArray limits{};
    bool weekly = false, quick = false;
};

// The range row whose from box feeds each formula slot: rows 6 and 7 cross
// (rushing % is slot 6, passing % slot 5).
inline constexpr std::array<int, 10> kRowSlot = {-1, 1, 2, 0, 3, 4, 6, 5, 7, 8};

// The conference option as the engine reads it: 1 + the position, -1 for all.
inline float ConferenceSlot(bool single, int position) {
    return single ? static_cast<float>(position + 1) : -1.0f;
}

// The engine's team filter. Team 0 is a real team, so a chooser on "None" (or
// on any text that names no team) gives -1; unticked, or both choosers on
// "None", is the engine's no-filter pair 0 and 0.
std::pair<int, int> TeamFilter(bool singleGame, std::string_view home, std::string_view away);

// Writes the inputs into the shared formula vector, the window's upper
// bounds and the save limits as the run does, and returns the call's
// arguments. Slots 10 to 12, 16, 17 and 26 and the untouched FormulaTo slots
// keep their values; the limits change only with saving on.
RunRequest BuildRequest(const RunInputs& in, FormulaVector& formulaSettings, FormulaVector& formulaTo,
                        LimitsArray& saveLimits);

// What the run refuses before it starts: a range box whose text holds no
// number (the run would search 0), or a from side so far above its to side
// that the search would test nothing and show a record of no games: the
// weeks, the rolling average, and in the full search a range row, its bounds
// taken as the run loops over them (the percentages rounded to whole numbers,
// the multiplier up to the to value + 0.05). The quick search only skips a
// turned-around row's sweep and still tests the middle of it, so there a row
// is never refused. Rows 5 and 7 follow rows 4 and 6 and are never refused
// themselves. `row` names the box to mend: 1 to 9 a range row, kRollingRow
// the rolling average, kWeeksRow the week choosers.
inline constexpr int kRollingRow = 0, kWeeksRow = 10;
struct RangeRefusal {
    int row = 0;
    bool to = false;  // the to box (the end week) rather than the from box
    std::string message;
};
std::optional<RangeRefusal> CheckRanges(const RunInputs& in, std::string_view beginWeek, std::string_view endWeek);
// The weeks alone, which the all-formulas report runs over too. Positions
// in the week lists; -1 (none chosen) is the engine's to tell.
std::optional<RangeRefusal> CheckWeeks(int beginWeek, int endWeek, std::string_view beginText,
                                       std::string_view endText);

// ---- run states ----

// Idle until Start; armed until the tick; running until Finished, or
// stopping once Stop was pressed. Start is offered only when idle, so a second
// search can never start inside the first.
enum class RunState { Idle, Armed, Running, Stopping };

class RunStates {
public:
    RunState State() const { return state_; }
    bool StartEnabled() const { return state_ == RunState::Idle; }
    bool StopEnabled() const { return state_ == RunState::Running; }
    // Inputs stay locked from the tick to Finished: their handlers would
    // clear the lists the search is filling.
    bool InputsEnabled() const { return state_ == RunState::Idle || state_ == RunState::Armed; }
    bool Busy() const { return state_ == RunState::Running || state_ == RunState::Stopping; }

    bool Arm();    // Start click; false when not idle
    bool Begin();  // the tick; false unless armed
    bool Stop();   // false unless running
    void End();    // Finished, or a run that never started

    // A refresh that arrived during a search runs once after it.
    void DeferRefresh() { refreshPending_ = true; }
    bool TakeDeferredRefresh() { return std::exchange(refreshPending_, false); }

private:
    RunState state_ = RunState::Idle;
    bool refreshPending_ = false;
};

// ---- progress hand-over ----

// The engine raises Progress far more often than a window can paint. The
// search's thread leaves only the latest values here and asks for one
// delivery while none is pending; the window takes them when it can. A result
// text is kept until taken, so the breakdown of a new best is never replaced
// by an empty one.
//
// Put is called by one thread at a time (the search's), Take and Reset by the
// window's; Reset only while no search puts. An event costs the search a few
// nanoseconds: in the common one only the count changes, and it takes no lock.
class ProgressMailbox {
public:
    struct Delivery {
        FormulaRecord best{}, worst{};
        std::string percent;
        std::string result;  // the latest non-empty result text
        bool resultNew = false;
        int64_t events = 0;  // Progress events put since the run began
    };

    // True when the caller is to request a delivery (none is pending).
    // Inline, since most events only count.
    bool Put(const FormulaRecord& best, const FormulaRecord& worst, const std::string& percent,
             const std::string& result) {
        const int64_t events = ++count_;
        if (!result.empty() || !SameBits(best, lastBest_) || !SameBits(worst, lastWorst_) ||
            !SameText(percent, lastPercent_))
            PutChanged(best, worst, percent, result, events);
        else
            events_.store(events, std::memory_order_release);
        // A request is due once a delivery has reached the last one, and only
        // for an event not delivered yet: each request then has a delivery of
        // its own, however the two threads interleave. An event whose values
        // were still on their way while a delivery read them is delivered by
        // the next request, or by the take that ends a run.
        const int64_t delivered = delivered_.load(std::memory_order_relaxed);
        if (delivered < requestedAt_ || delivered >= events) return false;
        requestedAt_ = events;
        return true;
    }
    // The latest values, or nothing when no event came since the last take.
    std::optional<Delivery> Take();
    void Reset();

private:
    // A record's sixteen floats, two to a word.
    static constexpr size_t kRecordWords = sizeof(FormulaRecord) / sizeof(uint64_t);
    using RecordWords = std::array<std::atomic<uint64_t>, kRecordWords>;
    static constexpr size_t kPercentWords = 2;
    static constexpr size_t kShortPercent = kPercentWords * sizeof(uint64_t);
    static constexpr uint32_t kLongPercent = UINT32_MAX;  // percentSize_: the text is longPercent_

    // Bits rather than values, so that a zero's change of sign is passed on
    // too; words in a straight line rather than memcmp, a library call
    // costing more than the rest of an event.
    static bool SameBits(const FormulaRecord& a, const FormulaRecord& b) {
        const auto* x = reinterpret_cast<const unsigned char*>(a.data());
        const auto* y = reinterpret_cast<const unsigned char*>(b.data());
        uint64_t diff = 0;
#pragma GCC unroll 8
        for (size_t i = 0; i < sizeof(FormulaRecord); i += sizeof(uint64_t)) {
            uint64_t u, v;
            std::memcpy(&u, x + i, sizeof u);
            std::memcpy(&v, y + i, sizeof v);
            diff |= u ^ v;
        }
        return diff == 0;
    }
    static bool SameText(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    void PutChanged(const FormulaRecord& best, const FormulaRecord& worst, const std::string& percent,
                    const std::string& result, int64_t events);
    void Publish(const FormulaRecord& best, const FormulaRecord& worst, const std::string& percent,
                 bool recordsChanged, bool percentChanged, int64_t events);

    // The values, published without a lock. version_ is odd while Put
    // changes a record or the percent text; a reader that saw it change
    // reads again. Every field is atomic so that no read races a write.
    std::atomic<uint64_t> version_{0};
    RecordWords best_{}, worst_{};
    std::array<std::atomic<uint64_t>, kPercentWords> percent_{};
    std::atomic<uint32_t> percentSize_{0};
    std::atomic<int64_t> events_{0};
    // The events of the last delivery, written by the taker. A request is
    // pending while it is below the event the last request was made at.
    std::atomic<int64_t> delivered_{0};

    // The rare texts that do not fit in words. An event that carries one
    // publishes all its values holding the lock, so a reader that holds it
    // sees that event or a later one, and these texts match what it read.
    std::mutex mutex_;
    std::string result_, longPercent_;
    bool resultNew_ = false;

    // The putting thread's own copies of what it last published, to tell
    // the rare changes from the common event that only counts.
    FormulaRecord lastBest_{}, lastWorst_{};
    std::string lastPercent_;
    int64_t count_ = 0;
    int64_t requestedAt_ = 0;  // the event of the last request
};

// A message service for the search's thread: it keeps the engine's texts for
// the window to show once the search has ended.
class CollectedMessages : public MessageService {
public:
    MsgAnswer Show(std::string_view text, std::string_view title, MsgButtons buttons, MsgIcon icon) override;
    struct Message {
        std::string text, title;
        MsgIcon icon;
    };
    std::vector<Message> Take();

private:
    std::mutex mutex_;
    std::vector<Message> messages_;
};

// ---- texts ----

// The thirteen boxes of one column of the "Best/Worst" page.
using FormulaBoxes = std::array<std::string, 13>;
FormulaBoxes BoxTexts(const FormulaRecord& v);

// The summary boxes: record, winning percentage and units of the best formula,
// or of the worst when the best has no decided game ("0-0-0").
std::array<std::string, 3> SummaryTexts(const FormulaBoxes& best, const FormulaBoxes& worst);

struct BarUpdate {
    bool setValue = false;
    int value = 0;
    std::string caption;
};
// The bar while a search reports: the stop caption once Stop was pressed
// (the value stays), else the share done.
BarUpdate ProgressBarUpdate(std::string_view percent, bool stopRequested, float powerRatings);

// The breakdown's two heading lines and the rest. The line feed of each of
// the first two CR LF pairs starts the next piece; carriage returns of the
// rest are dropped as well, since the box breaks lines on line feeds.
struct BreakdownParts {
    std::string line1, line2, rest;
};
BreakdownParts SplitBreakdown(std::string_view text);

// Row 4 or 6's from box when it loses the focus: outside 0 to 100 it becomes
// "50". Returns the from text to show and the partner row's text.
std::pair<std::string, std::string> FromPercentRow(std::string_view text);
// The to box has no range check.
std::string ToPercentPartner(std::string_view text);

// A stored check box or Boolean preference, its default when missing or not a
// number.
int PreferenceInt(std::string_view stored, int def);
bool PreferenceBool(std::string_view stored, bool def);

}  // namespace kvx::tester
