#include "windows/tester/core/tester_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <thread>

#include "season/teams.h"

// Allocations on a thread can be made to fail from the n-th on, to see what
// a search's event that runs out of memory leaves behind.
namespace {
thread_local int g_allocationsUntilFailure = -1;
}  // namespace

void* operator new(std::size_t size) {
    if (g_allocationsUntilFailure == 0) throw std::bad_alloc();
    if (g_allocationsUntilFailure > 0) --g_allocationsUntilFailure;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// The compiler sees free() meet memory from operator new once both are
// inlined, not knowing that this operator new is malloc's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace kvx::tester {
namespace {

RunInputs Inputs() {
    RunInputs in;
    for (int r = 1; r <= 9; ++r) {
        in.from[static_cast<size_t>(r)] = std::to_string(r);
        in.to[static_cast<size_t>(r)] = std::to_string(10 * r);
    }
    in.rolling = {"2", "10"};
    in.beginWeek = 4;
    in.endWeek = 11;
    in.limits = {"5", "50", "55", "90"};
    return in;
}

TEST(TesterRequest, RowsWeeksAndUntouchedSlots) {
    RunInputs in = Inputs();
    in.from[4] = "  40abc";  // leading number
    in.to[8] = "letters";    // none: 0
    FormulaVector fs{}, to{};
    fs.fill(7);
    to.fill(3);
    LimitsArray limits{1, 2, 3, 4, 5};
    const RunRequest r = BuildRequest(in, fs, to, limits);
    // Row n goes to the slot of the row table; rows 6 and 7 cross.
    const std::vector<std::pair<int, float>> fromSlots = {{1, 1}, {2, 2}, {0, 3}, {3, 40}, {4, 5}, {6, 6}, {5, 7}, {7, 8}, {8, 9}};
    for (auto [slot, v] : fromSlots) EXPECT_EQ(fs[static_cast<size_t>(slot)], v) << "slot " << slot;
    const std::vector<std::pair<int, float>> toSlots = {{1, 10}, {2, 20}, {0, 30}, {3, 40}, {4, 50}, {6, 60}, {5, 70}, {7, 0}, {8, 90}};
    for (auto [slot, v] : toSlots) EXPECT_EQ(to[static_cast<size_t>(slot)], v) << "slot " << slot;
    EXPECT_EQ(fs[9], 2);
    EXPECT_EQ(to[9], 10);
    EXPECT_EQ(fs[13], 5);  // list position + 1
    EXPECT_EQ(to[13], 12);
    for (int s : {10, 11, 12, 16, 17, 26}) EXPECT_EQ(fs[static_cast<size_t>(s)], 7) << "slot " << s;
    for (int s : {10, 11, 12, 14, 20, 22}) EXPECT_EQ(to[static_cast<size_t>(s)], 3) << "slot " << s;
    EXPECT_EQ(fs[24], -1);
    // Saving off: the limits keep their values.
    EXPECT_FALSE(r.saveFormulas);
    EXPECT_EQ(limits, (LimitsArray{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.from, fs);
    EXPECT_EQ(r.to, to);
}

TEST(TesterRequest, OptionsConferenceSavingAndFlags) {
    struct Case {
        bool fav, dog, singleConf;
        int position;
        float s20, s21, s22, s23, s24;
    };
    for (const Case& c : {Case{true, false, false, 3, 1, 0, 1, 0, -1}, Case{false, true, true, 0, 0, 1, 0, 1, 1},
                          Case{false, false, true, 11, 0, 0, 0, 0, 12}}) {
        RunInputs in = Inputs();
        in.favorites = c.fav;
        in.underdogs = c.dog;
        in.singleConference = c.singleConf;
        in.conferencePosition = c.position;
        in.home = true;
        in.totals = in.otherFactors = in.inConference = true;
        in.saveFormulas = true;
        in.sortByWin = in.weekly = true;
        FormulaVector fs{}, to{};
        LimitsArray limits{0, 0, 0, 0, 9};
        const RunRequest r = BuildRequest(in, fs, to, limits);
        EXPECT_EQ(fs[20], c.s20);
        EXPECT_EQ(fs[21], c.s21);
        EXPECT_EQ(fs[22], c.s22);
        EXPECT_EQ(fs[23], c.s23);
        EXPECT_EQ(fs[24], c.s24);
        EXPECT_EQ(fs[18], 1);
        EXPECT_EQ(fs[19], 0);
        EXPECT_EQ(fs[14] + fs[15] + fs[25], 3);
        EXPECT_EQ(limits, (LimitsArray{5, 50, 55, 90, 9}));
        EXPECT_TRUE(r.saveFormulas && r.sortByWin && r.weekly && !r.quick);
    }
}

TEST(TesterRequest, RangesWithoutANumberOrTurnedAroundAreRefused) {
    struct Case {
        void (*change)(RunInputs&);
        int row;
        bool to;
        const char* message;  // nothing refused when empty
    };
    const Case cases[] = {
        // Digits followed by letters are the digits' value; equal sides are one value.
        {[](RunInputs& in) { in.from[1] = "3abc"; in.to[1] = "3"; }, 0, false, ""},
        // The rows that follow rows 4 and 6 run the other way by design.
        {[](RunInputs& in) { in.from[5] = "60"; in.to[5] = "40"; in.from[7] = "x"; }, 0, false, ""},
        {[](RunInputs& in) { in.from[1] = "abc"; }, 1, false, "Min. Point Diff. (from): a number"},
        {[](RunInputs& in) { in.to[8] = ""; }, 8, true, "Turnover Value (to): a number"},
        {[](RunInputs& in) { in.to[9] = " - . "; }, 9, true, "Score Multiplier (to): a number"},
        {[](RunInputs& in) { in.rolling[0] = "weeks"; }, kRollingRow, false, "Rolling Average (from): a number"},
        {[](RunInputs& in) { in.from[3] = "5"; in.to[3] = "-2.5"; }, 3, false,
         "Home Field Adv.: the from value 5 is above the to value -2.5; a search runs from the lower value to the "
         "higher."},
        {[](RunInputs& in) { in.from[6] = "60"; in.to[6] = "40"; }, 6, false, "% Rushing: the from value 60 is above"},
        // Turned around by less than a step still loops over nothing.
        {[](RunInputs& in) { in.from[1] = "3"; in.to[1] = "2.5"; }, 1, false, "Min. Point Diff.: the from value 3 is above"},
        {[](RunInputs& in) { in.from[9] = "1.1"; in.to[9] = "1.0"; }, 9, false, "Score Multiplier: the from value 1.1"},
        {[](RunInputs& in) { in.rolling = {"10", "2"}; }, kRollingRow, false, "Rolling Average: the from value 10"},
        // Bounds as the full search loops over them: 50.4 and 50.2 both test
        // 50, a multiplier runs up to its to value + 0.05.
        {[](RunInputs& in) { in.from[4] = "50.4"; in.to[4] = "50.2"; in.from[9] = "1.04"; in.to[9] = "1"; }, 0,
         false, ""},
        {[](RunInputs& in) { in.from[4] = "52.6"; in.to[4] = "52.4"; }, 4, false, "% Offense: the from value 52.6"},
        // The quick search skips a turned-around row's sweep and tests its
        // middle; only its rolling values (rounded) can leave it empty.
        {[](RunInputs& in) {
             in.quick = true;
             in.from[3] = "5"; in.to[3] = "-2.5"; in.from[6] = "60"; in.to[6] = "40"; in.from[9] = "1.1"; in.to[9] = "1";
             in.rolling = {"2.4", "2.1"};
         },
         0, false, ""},
        {[](RunInputs& in) { in.quick = true; in.rolling = {"2.6", "2.4"}; }, kRollingRow, false,
         "Rolling Average: the from value 2.6"},
        {[](RunInputs& in) { in.quick = true; in.beginWeek = 12; }, kWeeksRow, false, "Begin Week:"},
        {[](RunInputs& in) { in.quick = true; in.to[2] = "x"; }, 2, true, "Max. Point Diff. (to): a number"},
        {[](RunInputs& in) { in.beginWeek = 12; }, kWeeksRow, false,
         "Begin Week: 2001 Week 13 comes after the end week 2001 Week 12; a test runs from its begin week to its end "
         "week."},
        // No week chosen is the engine's to tell.
        {[](RunInputs& in) { in.beginWeek = -1; }, 0, false, ""},
        // The weeks come first, then the boxes from the top.
        {[](RunInputs& in) { in.beginWeek = 12; in.from[1] = "x"; }, kWeeksRow, false, "Begin Week:"},
        {[](RunInputs& in) { in.from[9] = "x"; in.to[2] = "0"; }, 2, false, "Max. Point Diff.: the from value 2"},
    };
    for (const Case& c : cases) {
        RunInputs in = Inputs();
        c.change(in);
        const std::optional<RangeRefusal> r = CheckRanges(in, "2001 Week 13", "2001 Week 12");
        if (std::string(c.message).empty()) {
            EXPECT_FALSE(r) << r->message;
            continue;
        }
        ASSERT_TRUE(r) << c.message;
        EXPECT_EQ(r->row, c.row) << c.message;
        EXPECT_EQ(r->to, c.to) << c.message;
        EXPECT_EQ(r->message.rfind(c.message, 0), 0u) << r->message;
    }
}

TEST(TesterRequest, TeamFilterTreatsNoneAsNoTeam) {
    const std::string a = TeamName(0), b = TeamName(5);
    ASSERT_EQ(TeamIndex(a), 0);
    EXPECT_EQ(TeamFilter(false, a, b), std::make_pair(0, 0));
    EXPECT_EQ(TeamFilter(true, a, b), std::make_pair(0, 5));
    EXPECT_EQ(TeamFilter(true, "None", b), std::make_pair(-1, 5));
    EXPECT_EQ(TeamFilter(true, a, "None"), std::make_pair(0, -1));
    EXPECT_EQ(TeamFilter(true, "None", "None"), std::make_pair(0, 0));
}

TEST(TesterStates, StartStopAndFinished) {
    RunStates s;
    EXPECT_TRUE(s.StartEnabled());
    EXPECT_FALSE(s.Begin());  // a tick without Start
    EXPECT_TRUE(s.Arm());
    EXPECT_FALSE(s.Arm());    // a second click does not start a second search
    EXPECT_TRUE(s.Begin());
    EXPECT_FALSE(s.Begin());
    EXPECT_FALSE(s.StartEnabled());
    EXPECT_TRUE(s.StopEnabled());
    EXPECT_FALSE(s.InputsEnabled());
    EXPECT_TRUE(s.Stop());
    // Stopping: Start stays off until Finished.
    EXPECT_FALSE(s.StartEnabled() || s.StopEnabled() || s.InputsEnabled());
    EXPECT_FALSE(s.Stop());
    s.DeferRefresh();
    s.End();
    EXPECT_TRUE(s.StartEnabled() && s.InputsEnabled() && !s.Busy());
    EXPECT_TRUE(s.TakeDeferredRefresh());
    EXPECT_FALSE(s.TakeDeferredRefresh());
}

TEST(TesterTexts, BoxesAndSummary) {
    FormulaRecord best{}, worst{};
    best = {3, -2, 14.5f, 60, 40, 55, 45, 1.5f, 1.2f, 7, 3, 1, 62.5f, 9.87f, 4, 0};
    worst = {1, 0, 10, 50, 50, 50, 50, 1, 1, 2, 8, 0, 6.25f, -3.14f, 0, 0};
    const FormulaBoxes b = BoxTexts(best), w = BoxTexts(worst);
    EXPECT_EQ(b, (FormulaBoxes{"-2", "14.5", "3", "60", "40", "55", "45", "1.5", "1.2", "7-3-1", "62.5%", "9.9", "4"}));
    EXPECT_EQ(w[10], "6.3%");
    EXPECT_EQ(w[11], "-3.1");  // worst units as given, no sign change
    EXPECT_EQ(SummaryTexts(b, w), (std::array<std::string, 3>{"7-3-1", "62.5%", "9.9 units"}));
    const FormulaBoxes none = BoxTexts(FormulaRecord{});
    EXPECT_EQ(none[9], "0-0-0");
    EXPECT_EQ(SummaryTexts(none, w), (std::array<std::string, 3>{"2-8-0", "6.3%", "-3.1 units"}));
}

TEST(TesterTexts, BarCaptions) {
    BarUpdate u = ProgressBarUpdate("37.5", false, 0);
    EXPECT_TRUE(u.setValue);
    EXPECT_EQ(u.value, 38);
    EXPECT_EQ(u.caption, "37.5% Complete");
    EXPECT_EQ(ProgressBarUpdate("12.5", false, 2).value, 12);  // halves to even
    EXPECT_EQ(ProgressBarUpdate("12.5", false, 2).caption, "12.5% Complete");
    EXPECT_EQ(ProgressBarUpdate("50", false, 1).caption, "50% Complete ...Please be patient with Power Ratings ON.");
    u = ProgressBarUpdate("50", true, 1);
    EXPECT_FALSE(u.setValue);
    EXPECT_EQ(u.caption, "Please wait while I stop the test");
}

TEST(TesterTexts, BreakdownSplitIsTheSameTwice) {
    const std::string text = "Formula 1\r\nWeek  W  L\r\n1  3  2\r\n2  4  1\r\n";
    const std::string copy = text;
    for (int i = 0; i < 2; ++i) {
        const BreakdownParts p = SplitBreakdown(text);
        EXPECT_EQ(p.line1, "Formula 1");
        EXPECT_EQ(p.line2, "\nWeek  W  L");
        EXPECT_EQ(p.rest, "\n1  3  2\n2  4  1\n");
    }
    EXPECT_EQ(text, copy);
    EXPECT_EQ(SplitBreakdown("only").line1, "only");
    EXPECT_EQ(SplitBreakdown("a\r\nb").line2, "\nb");
}

TEST(TesterTexts, PercentRows) {
    struct Case {
        const char* typed;
        const char* shown;
        const char* partner;
    };
    for (const Case& c : {Case{"150", "50", "50"}, Case{"-1", "50", "50"}, Case{"0", "0", "100"},
                          Case{"100", "100", "0"}, Case{"37.5", "37.5", "62.5"}, Case{"abc", "abc", "100"}}) {
        const auto [shown, partner] = FromPercentRow(c.typed);
        EXPECT_EQ(shown, c.shown) << c.typed;
        EXPECT_EQ(partner, c.partner) << c.typed;
    }
    EXPECT_EQ(ToPercentPartner("150"), "-50");
}

TEST(TesterTexts, Preferences) {
    EXPECT_EQ(PreferenceInt("", 0), 0);
    EXPECT_EQ(PreferenceInt("1", 0), 1);
    EXPECT_EQ(PreferenceInt("yes", 1), 1);
    EXPECT_TRUE(PreferenceBool("True", false));
    EXPECT_FALSE(PreferenceBool("false", true));
    EXPECT_TRUE(PreferenceBool("-1", false));
    EXPECT_TRUE(PreferenceBool("garbage", true));
}

TEST(TesterMailbox, MillionEventsDeliverFinalValuesAndEveryLatestResult) {
    ProgressMailbox box;
    constexpr int kEvents = 1000000;
    std::atomic<bool> done{false};
    std::atomic<int> requests{0};
    std::vector<std::string> written;  // result texts, by the producer
    written.reserve(1000);
    std::thread producer([&] {
        FormulaRecord best{}, worst{};
        std::string result;
        for (int i = 1; i <= kEvents; ++i) {
            best[13] = static_cast<float>(i);
            worst[13] = static_cast<float>(-i);
            // A new best every thousand events carries its breakdown; the
            // others carry none.
            result = i % 1000 == 0 ? "best " + std::to_string(i) : std::string();
            if (box.Put(best, worst, std::to_string(i), result)) ++requests;
        }
        done = true;
    });
    std::vector<ProgressMailbox::Delivery> got;
    while (!done) {
        if (auto d = box.Take()) got.push_back(std::move(*d));
        std::this_thread::yield();
    }
    producer.join();
    if (auto d = box.Take()) got.push_back(std::move(*d));
    ASSERT_FALSE(got.empty());
    const auto& last = got.back();
    EXPECT_EQ(last.best[13], kEvents);
    EXPECT_EQ(last.worst[13], -kEvents);
    EXPECT_EQ(last.percent, std::to_string(kEvents));
    EXPECT_EQ(last.events, kEvents);
    // Requests are asked only while none is pending: far fewer than events.
    EXPECT_LE(requests.load(), static_cast<int>(got.size()) + 1);
    // Each delivery's result is the latest non-empty one put before it, and
    // the final breakdown always arrives.
    std::string lastResult;
    for (const auto& d : got) {
        const int64_t latestBest = d.events / 1000 * 1000;
        if (d.resultNew) {
            EXPECT_EQ(d.result, "best " + std::to_string(latestBest));
            lastResult = d.result;
        } else if (latestBest > 0) {
            EXPECT_EQ(lastResult, "best " + std::to_string(latestBest));
        }
    }
    EXPECT_EQ(lastResult, "best " + std::to_string(kEvents));
    EXPECT_FALSE(box.Take().has_value());
}

// The values of event i in the tests below: the records change every third
// event and the percent text every other one, and now and then it is too
// long for the mailbox's words.
FormulaRecord BestAt(int64_t i) {
    FormulaRecord r{};
    r.fill(static_cast<float>(i - i % 3));
    return r;
}
std::string PercentAt(int64_t i) {
    const int64_t step = i / 2;
    return step % 5 == 0 ? "a text beyond sixteen bytes " + std::to_string(step) : std::to_string(step);
}

// Each delivery must be one event's values, never records of one event with
// the count or text of another.
TEST(TesterMailbox, EveryDeliveryIsOneEventsValues) {
    ProgressMailbox box;
    constexpr int64_t kEvents = 300000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int64_t i = 1; i <= kEvents; ++i) {
            FormulaRecord worst = BestAt(i);
            for (float& v : worst) v = -v;
            box.Put(BestAt(i), worst, PercentAt(i), std::string());
        }
        done = true;
    });
    int64_t deliveries = 0, torn = 0, last = 0;
    auto check = [&](const ProgressMailbox::Delivery& d) {
        ++deliveries;
        FormulaRecord worst = BestAt(d.events);
        for (float& v : worst) v = -v;
        if (d.best != BestAt(d.events) || d.worst != worst || d.percent != PercentAt(d.events) || d.events <= last)
            ++torn;
        last = d.events;
    };
    while (!done) {
        if (auto d = box.Take()) check(*d);
    }
    producer.join();
    if (auto d = box.Take()) check(*d);
    EXPECT_EQ(torn, 0) << "of " << deliveries;
    EXPECT_EQ(last, kEvents);
}

// The window takes only when asked. However a take meets an event half
// written, a search that goes on asking keeps being delivered: once the
// events with changing values and breakdowns are put, events that only count
// go on until a delivery the window was asked for reaches the last of those.
TEST(TesterMailbox, RequestsKeepComingWhileEventsDo) {
    ProgressMailbox box;
    constexpr int64_t kChanging = 200000;
    std::atomic<int64_t> requests{0}, reached{0};
    std::atomic<bool> done{false};
    bool caughtUp = false;
    std::thread producer([&] {
        FormulaRecord worst{};
        int64_t i = 1;
        for (; i <= kChanging; ++i) {
            worst[0] = static_cast<float>(-i);
            if (box.Put(BestAt(i), worst, PercentAt(i), i % 997 == 0 ? "best " + std::to_string(i) : ""))
                ++requests;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (reached.load() < kChanging && std::chrono::steady_clock::now() < deadline) {
            if (box.Put(BestAt(kChanging), worst, PercentAt(kChanging), "")) ++requests;
            std::this_thread::yield();
        }
        caughtUp = reached.load() >= kChanging;
        done = true;
    });
    int64_t answered = 0, wrong = 0;
    unsigned pause = 0;
    while (!done) {
        if (requests.load() == answered) {
            std::this_thread::yield();
            continue;
        }
        ++answered;
        // Takes at varying distances from the request, so that some meet a
        // Put in the middle of its values.
        pause = pause * 1103515245u + 12345u;
        for (unsigned k = pause >> 22; k > 0; --k) std::atomic_signal_fence(std::memory_order_seq_cst);
        if (auto d = box.Take()) {
            if (d->events <= kChanging && (d->best != BestAt(d->events) || d->percent != PercentAt(d->events)))
                ++wrong;
            reached = std::max(reached.load(), d->events);
        }
    }
    producer.join();
    EXPECT_TRUE(caughtUp) << "deliveries stopped at event " << reached.load() << " of " << kChanging << " after "
                          << answered << " requests";
    EXPECT_EQ(wrong, 0);
}

// An event that runs out of memory part way fails the search, and the window
// then takes what was put before it: the take must come back, whichever of
// the event's allocations failed, and the mailbox go on working.
TEST(TesterMailbox, AnEventThatRunsOutOfMemoryLeavesTheMailboxReadable) {
    for (int failAt = 0; failAt < 4; ++failAt) {
        SCOPED_TRACE(failAt);
        // Kept when a take never comes back: its thread still spins on it.
        auto* box = new ProgressMailbox;
        box->Put(BestAt(3), BestAt(3), "1", "");
        const std::string percent(40, '7'), result(40, 'b');
        bool threw = false;
        g_allocationsUntilFailure = failAt;
        try {
            box->Put(BestAt(6), BestAt(6), percent, result);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        g_allocationsUntilFailure = -1;
        std::atomic<bool> taken{false};
        std::optional<ProgressMailbox::Delivery> d;
        std::thread window([&] {
            d = box->Take();
            taken = true;
        });
        for (int ms = 0; ms < 5000 && !taken; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!taken) {
            window.detach();
            ADD_FAILURE() << "the take after a failed event never came back";
            continue;
        }
        window.join();
        ASSERT_TRUE(d.has_value());
        if (!threw) {
            EXPECT_EQ(d->percent, percent);
            EXPECT_EQ(d->result, result);
        }
        box->Put(BestAt(9), BestAt(9), "2", "");
        d = box->Take();
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->percent, "2");
        EXPECT_EQ(d->best, BestAt(9));
        delete box;
    }
}

// A run after Reset starts afresh: a new request, its own count and texts,
// and no breakdown left from the run before.
TEST(TesterMailbox, ResetStartsANewRun) {
    ProgressMailbox box;
    const std::string longPercent = "a text beyond sixteen bytes";
    EXPECT_TRUE(box.Put(BestAt(3), BestAt(6), longPercent, "the first run's best"));
    EXPECT_FALSE(box.Put(BestAt(3), BestAt(6), longPercent, ""));  // one request pending
    auto first = box.Take();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->percent, longPercent);
    EXPECT_TRUE(first->resultNew);
    EXPECT_EQ(first->result, "the first run's best");
    EXPECT_EQ(first->events, 2);
    EXPECT_FALSE(box.Take().has_value());

    box.Put(BestAt(9), BestAt(9), "50", "left over");
    box.Reset();
    EXPECT_FALSE(box.Take().has_value());
    EXPECT_TRUE(box.Put(FormulaRecord{}, FormulaRecord{}, "", ""));
    auto second = box.Take();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->events, 1);
    EXPECT_EQ(second->best, FormulaRecord{});
    EXPECT_EQ(second->percent, "");
    EXPECT_FALSE(second->resultNew);
    // A delivery taken answers the request: the next event asks again.
    EXPECT_TRUE(box.Put(BestAt(3), FormulaRecord{}, "1", ""));
}

}  // namespace
}  // namespace kvx::tester
