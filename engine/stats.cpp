// Team statistic averages and the high/low game discard.
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/dezarirar.h"
#include "engine/float_model.h"
#include "engine/tables_access.h"
#include "season/procedures.h"

namespace kvx {
namespace {

using engine::Store;

// Games field of each totals element, by the side the given team played on;
// element 18 (games counted) comes from no field. Elements 3 and 4 hold
// rushing/passing attempts in TeamTotals and passing/rushing attempts in
// OpponentTotals.
constexpr std::array<int, 21> kHomeSide = {4, 7, 8, 9, 10, 11, 12, 13, 14, 3, 15, 16, 18, 17, 19, 20, 21, 22, -1, 5, 6};
// Describes the same record with the given team as visitor: element 0 reads field 3 here and field
// 4 in kHomeSide, and element 9 the reverse.
constexpr std::array<int, 21> kAwaySide = {3, 15, 16, 17, 18, 19, 20, 21, 22, 4, 7, 8, 10, 9, 11, 12, 13, 14, -1, 6, 5};

// For the opponent layout, 7 - element turns 3 into 4 and 4 into 3; other elements read the same
// field for both arrays. Element 18 yields -1, so callers must skip it.
int SideField(bool opponent, bool home, int element) {
    int f = home ? kHomeSide[element] : kAwaySide[element];
    if (opponent && (element == 3 || element == 4)) f = home ? kHomeSide[7 - element] : kAwaySide[7 - element];
    return f;
}

// Computes the averages in index order. A division by zero stores its
// quotient first: 0/0 leaves a NaN and goes on, x/0 leaves an infinity and
// ends the computation (false).
bool Averages(const TotalsArray& s, AveragesArray& a, int n, bool opponent) {
    // Undoes the swap of elements 3 and 4, so the ratios below mean the same for both arrays. With
    // 20 rushes and 30 passes, SR is 20 whether it comes from TeamTotals[3] or OpponentTotals[4].
    const double SR = opponent ? s[4] : s[3];
    const double SP = opponent ? s[3] : s[4];
    const double N = n;
    struct Q { double num, den, mul; };
    // Once put returns false, the entries after i keep the zeros ComputeSide filled in, so the
    // order of the calls decides what a failed computation leaves behind.
    auto put = [&](int i, double num, double den, double mul = 1.0) {
        double q = num / den * mul;
        a[i] = Store(q);
        if (den == 0 && num != 0) return false;
        return true;
    };
    // ComputeSide passes n >= 1, so quotients over N cannot fail. Those with another denominator,
    // indexes 8 to 15, 28 and 29, can end the computation.
    if (!put(0, s[0], N)) return false;
    if (!put(1, s[9], N)) return false;
    if (!put(2, s[1], N)) return false;
    if (!put(3, s[10], N)) return false;
    if (!put(4, s[2], N)) return false;
    if (!put(5, s[11], N)) return false;
    // Zero points would otherwise give yards / 0 and end the computation here, so a fixed 100
    // stands in.
    a[6] = s[0] == 0 ? 100.0f : Store((static_cast<double>(s[1]) + s[2]) / s[0]);
    a[7] = s[9] == 0 ? 100.0f : Store((static_cast<double>(s[10]) + s[11]) / s[9]);
    if (!put(8, s[1], SR)) return false;
    if (!put(9, s[10], s[13])) return false;
    if (!put(10, s[2], s[5])) return false;
    if (!put(11, s[11], s[14])) return false;
    if (!put(12, s[2], SP)) return false;
    if (!put(13, s[11], s[12])) return false;
    if (!put(14, s[5], SP, 100.0)) return false;
    if (!put(15, s[14], s[12], 100.0)) return false;
    if (!put(16, SP, N)) return false;
    if (!put(17, s[12], N)) return false;
    if (!put(18, SR, N)) return false;
    if (!put(19, s[13], N)) return false;
    if (!put(20, s[5], N)) return false;
    if (!put(21, s[14], N)) return false;
    if (!put(22, s[6], N)) return false;
    if (!put(23, s[15], N)) return false;
    if (!put(24, s[7], N)) return false;
    if (!put(25, s[16], N)) return false;
    if (!put(26, s[8], N)) return false;
    if (!put(27, s[17], N)) return false;
    if (!put(28, s[0], static_cast<double>(s[1]) + s[2], 100.0)) return false;
    if (!put(29, s[9], static_cast<double>(s[10]) + s[11], 100.0)) return false;
    // Only the opponents' pair is shared over twice the games.
    a[30] = Store((static_cast<double>(s[6]) + s[7]) + (static_cast<double>(s[15]) + s[16]) / (2.0 * N));
    // Stays 0 when an earlier quotient ended the computation, even though totals[18] already holds
    // the game count.
    a[31] = Store(N);
    if (!put(32, s[19], N)) return false;
    if (!put(33, s[20], N)) return false;
    return true;
}

}  // namespace

// Walks back from the week before the target, sums the games that qualify, then averages them.
// Returns false for week < 1 or a nonzero number divided by zero; finding no game still returns
// true, with both arrays zero.
bool DEZarirar::ComputeSide(bool opponent, int team, int week, int games) {
    TotalsArray& totals = opponent ? OpponentTotals : TeamTotals;
    AveragesArray& avg = opponent ? OpponentAverages : TeamAverages;
    // Cleared before any early return or exception, so a failed call cannot leave the previous
    // team's figures behind.
    totals.fill(0);
    avg.fill(0);
    float* fs = fs_;
    const int blocks = engine::WeekBlocks(tables_);
    if (week < 1) return false;  // no week before the first: nothing to find
    // week is one-based: week 12 targets index 11, and the walk starts at index 10.
    const int start = SeasonStartOf(tables_, week - 1);
    fs[12] = fs[9] == 0 ? 1.0f : 0.0f;
    const bool seasonToDate = fs[12] == 1;
    // Season to date asks for as many games as weeks played: week 12 with a season starting at
    // index 10 gives 12 - 1 - 10 = 1. In a season's first week this is 0, so the next line falls
    // back to week - 1, and the boundary check has to stop the walk.
    int wanted = (seasonToDate || games < 1) ? week - 1 - start : games;
    if (wanted < 1) wanted = week - 1;
    if (wanted < 1) wanted = 1;
    const bool separate = fs[10] != 0;
    const bool discard = fs[11] == 1;
    const bool intra = fs[25] == 1;
    const bool boundary = seasonToDate && start <= fs[13];
    const int16_t* g = tables_.Games.data();

    Tracker tracker;
    int count = 0;
    // Counts games, not weeks: k moves back one week per pass, and a week without a qualifying
    // game leaves count alone, so byes reach further back.
    for (int k = 0; count < wanted;) {
        const int w = week - 2 - k;
        if (w < 0) {
            if (count == 0) return true;
            break;
        }
        if (boundary && w < start) break;
        ++k;
        // k has already advanced, so skipping a week beyond the loaded blocks still makes
        // progress.
        if (w >= blocks) continue;
        int found = -1;
        bool home = false;
        // The first match from the highest slot down wins, so a week contributes at most one game.
        for (int s = kSlotsPerWeek - 1; s >= 0; --s) {
            const int16_t* r = g + static_cast<size_t>(w) * kWeekStride + s * kFieldsPerSlot;
            const bool scored = r[kAwayPoints] + r[kHomePoints] > 0;
            if (!opponent) {
                if (r[kHomeTeam] < 0) continue;
                // The team call tries home before away and the opponent call away before home.
                // With separate set, the second test is off, leaving home games for one and away
                // games for the other.
                if (r[kHomeTeam] == team && scored) { found = s; home = true; break; }
                if (!separate && r[kAwayTeam] == team && scored) { found = s; home = false; break; }
            } else {
                if (r[kAwayTeam] < 0) continue;
                if (r[kAwayTeam] == team && scored) { found = s; home = false; break; }
                if (!separate && r[kHomeTeam] == team && scored) { found = s; home = true; break; }
            }
        }
        if (found < 0) continue;
        const int16_t* r = g + static_cast<size_t>(w) * kWeekStride + found * kFieldsPerSlot;
        // Skips the whole week: a lower slot with a same-conference game is not tried, and the
        // skipped game does not use up the wanted count.
        if (intra && engine::TeamCode(tables_, r[kHomeTeam]) != engine::TeamCode(tables_, r[kAwayTeam])) continue;
        ++count;
        if (discard) {
            const int margin = home ? r[kHomePoints] - r[kAwayPoints] : r[kAwayPoints] - r[kHomePoints];
            // The strict comparison keeps the game met first on a tie, which is the most recent
            // one. The low margin below works the same way.
            if (margin > tracker.highMargin) {
                tracker.highMargin = margin;
                tracker.highWeek = w;
                tracker.highSlot = found;
            }
            if (margin < tracker.lowMargin) {
                tracker.lowMargin = margin;
                tracker.lowWeek = w;
                tracker.lowSlot = found;
            }
        }
        for (int e = 0; e < 21; ++e) {
            // Element 18 has no field; its -1 would read outside the record.
            if (e == 18) continue;
            totals[e] = Store(static_cast<double>(totals[e]) + r[SideField(opponent, home, e)]);
        }
    }
    if (discard) {
        // Two games leave only when both were chosen, they differ and enough
        // games remain to average.
        if (count >= 3 && tracker.highWeek >= 0 && tracker.lowWeek >= 0 &&
            (tracker.highWeek != tracker.lowWeek || tracker.highSlot != tracker.lowSlot)) {
            // Must come before Averages, which needs the reduced totals. Five games become three,
            // and the count >= 3 condition leaves at least one to divide by.
            Discard(opponent, team, tracker);
            count -= 2;
        }
    }
    if (count >= 1) {
        totals[18] = Store(count);
        return Averages(totals, avg, count, opponent);
    }
    return true;
}

// Takes one game back out through the same SideField mapping that added it, so the values cancel.
// An index out of range, or a game the team did not play in, changes nothing. Element 18 is left
// to the caller.
void DEZarirar::Subtract(bool opponent, int team, int week, int slot) {
    TotalsArray& totals = opponent ? OpponentTotals : TeamTotals;
    if (week < 0 || week >= engine::WeekBlocks(tables_) || slot < 0 || slot >= kSlotsPerWeek) return;
    const int16_t* r = tables_.Games.data() + static_cast<size_t>(week) * kWeekStride + slot * kFieldsPerSlot;
    for (int side = 0; side < 2; ++side) {
        const bool home = side == 1;
        if ((home ? r[kHomeTeam] : r[kAwayTeam]) != team) continue;
        for (int e = 0; e < 21; ++e) {
            if (e == 18) continue;
            totals[e] = Store(static_cast<double>(totals[e]) - r[SideField(opponent, home, e)]);
        }
    }
}

void DEZarirar::Discard(bool opponent, int team, const Tracker& t) {
    Subtract(opponent, team, t.highWeek, t.highSlot);
    Subtract(opponent, team, t.lowWeek, t.lowSlot);
}

// A request the tables cannot answer (no season loaded, a week before the
// first) ends the call quietly, without Stats: the hosts ask for every game
// of a week and must not be brought down by one of them.
void DEZarirar::lastgame_team(int team, int week, const int& games) {
    // Returns before BeginCall, so the arrays keep the results of the previous call.
    if (team < 0) return;
    BeginCall();
    try {
        ComputeSide(false, team, week, games);
    } catch (const std::exception&) {
    }
}

// Raises Stats with all four arrays, so lastgame_team has to run first for the team arrays to
// belong to the same request.
void DEZarirar::lastgame_opponent(int team, int week, const int& games) {
    if (team < 0) return;
    BeginCall();
    bool raise = false;
    try {
        raise = ComputeSide(true, team, week, games);
    } catch (const std::exception&) {
        return;
    }
    // raise is false after x/0, so partly filled averages are not announced.
    if (raise && Stats) Stats(TeamTotals, OpponentTotals, TeamAverages, OpponentAverages);
}

namespace {
// Text that is not a number becomes the lowest int, which no 16-bit team field can equal, so
// Subtract then finds no match.
int TeamNumber(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (...) {
        return std::numeric_limits<int>::min();
    }
}
}  // namespace

// Changes TeamTotals alone; the averages and the game count in element 18 stay as they were.
void DEZarirar::highlowtem(const std::string& team, const int& highWeek, const int& highSlot, const int& lowWeek,
                           const int& lowSlot) {
    const int t = TeamNumber(team);
    Subtract(false, t, highWeek, highSlot);
    Subtract(false, t, lowWeek, lowSlot);
}

void DEZarirar::highlowopp(const std::string& team, const int& highWeek, const int& highSlot, const int& lowWeek,
                           const int& lowSlot) {
    const int t = TeamNumber(team);
    Subtract(true, t, highWeek, highSlot);
    Subtract(true, t, lowWeek, lowSlot);
}

}  // namespace kvx
