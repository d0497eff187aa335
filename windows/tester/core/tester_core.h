#pragma once
// The rules of the Test Formula window that need no display: what a run asks
// of the engine, the states a run goes through, the hand-over of progress from
// the search's thread to the window, and the texts the window shows.
#include <array>
#include <atomic>
#include <cstdint>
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
    bool Put(const FormulaRecord& best, const FormulaRecord& worst, const std::string& percent,
             const std::string& result);
    // The latest values, or nothing when no event came since the last take.
    std::optional<Delivery> Take();
    void Reset();

private:
    std::mutex mutex_;
    Delivery latest_;
    bool fresh_ = false;
    bool requested_ = false;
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
