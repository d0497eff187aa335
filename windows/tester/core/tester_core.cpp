#include "windows/tester/core/tester_core.h"

#include <cctype>

#include "engine/number_text.h"
#include "platform/settings.h"
#include "platform/values.h"
#include "season/teams.h"

namespace kvx::tester {

namespace {

float Number(std::string_view text) { return static_cast<float>(LeadingNumber(text)); }
float Check(bool on) { return on ? 1.0f : 0.0f; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

std::pair<int, int> TeamFilter(bool singleGame, std::string_view home, std::string_view away) {
    if (!singleGame) return {0, 0};
    const int h = TeamIndex(home), a = TeamIndex(away);
    if (h < 0 && a < 0) return {0, 0};
    return {h, a};
}

RunRequest BuildRequest(const RunInputs& in, FormulaVector& fs, FormulaVector& to, LimitsArray& limits) {
    RunRequest r;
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
    r.from = fs;
    r.to = to;
    r.limits = limits;
    return r;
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

bool RunStates::Stop() {
    if (state_ != RunState::Running) return false;
    state_ = RunState::Stopping;
    return true;
}

void RunStates::End() { state_ = RunState::Idle; }

// ---------------------------------------------------------------- mailbox

bool ProgressMailbox::Put(const FormulaRecord& best, const FormulaRecord& worst, const std::string& percent,
                          const std::string& result) {
    std::lock_guard lock(mutex_);
    latest_.best = best;
    latest_.worst = worst;
    latest_.percent.assign(percent);
    if (!result.empty()) {
        latest_.result.assign(result);
        latest_.resultNew = true;
    }
    ++latest_.events;
    fresh_ = true;
    return !std::exchange(requested_, true);
}

std::optional<ProgressMailbox::Delivery> ProgressMailbox::Take() {
    std::lock_guard lock(mutex_);
    requested_ = false;
    if (!fresh_) return std::nullopt;
    fresh_ = false;
    Delivery d;
    d.best = latest_.best;
    d.worst = latest_.worst;
    d.percent = latest_.percent;
    d.events = latest_.events;
    d.resultNew = std::exchange(latest_.resultNew, false);
    if (d.resultNew) d.result = latest_.result;
    return d;
}

void ProgressMailbox::Reset() {
    std::lock_guard lock(mutex_);
    latest_ = Delivery{};
    fresh_ = requested_ = false;
}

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
    if (best[9] == "0-0-0") return {worst[9], worst[10], worst[11] + " units"};
    return {best[9], best[10], best[11] + " units"};
}

BarUpdate ProgressBarUpdate(std::string_view percent, bool stopRequested, float powerRatings) {
    BarUpdate u;
    if (stopRequested) {
        u.caption = "Please wait while I stop the test";
        return u;
    }
    u.setValue = true;
    u.value = static_cast<int>(RoundHalfEven(LeadingNumber(percent)));
    u.caption = std::string(percent) + (powerRatings == 1.0f ? "% Complete ...Please be patient with Power Ratings ON."
                                                             : "% Complete");
    return u;
}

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

std::pair<std::string, std::string> FromPercentRow(std::string_view text) {
    const double v = LeadingNumber(text);
    std::string shown(text);
    if (v < 0 || v > 100) shown = "50";
    return {shown, DoubleText(100 - LeadingNumber(shown))};
}

std::string ToPercentPartner(std::string_view text) { return DoubleText(100 - LeadingNumber(text)); }

int PreferenceInt(std::string_view stored, int def) {
    double v = 0;
    if (!engine::ParseNumber(Trim(stored), v)) return def;
    return static_cast<int>(RoundHalfEven(v));
}

bool PreferenceBool(std::string_view stored, bool def) {
    const std::string_view s = Trim(stored);
    if (SameNameIgnoringCase(s, "True")) return true;
    if (SameNameIgnoringCase(s, "False")) return false;
    double v = 0;
    if (engine::ParseNumber(s, v)) return v != 0;
    return def;
}

}  // namespace kvx::tester
