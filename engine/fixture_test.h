/*
 * Builds small seasons in memory for tests, with no data files. MakeSeasons sizes and clears the
 * tables and must come first, because AddGame writes straight into the game table it allocates.
 * AddGame then fills one slot of one week with the teams, the score and a Box of statistics for
 * either side.
 */
#pragma once
// Small hand-made seasons for the engine tests.
#include <string>
#include <vector>

#include "season/tables.h"

namespace kvx::test {

// The defaults keep rushes, pass attempts and completions above zero, so a ratio over them has a
// divisor.
struct Box {
    int rushYds = 100, passYds = 0, rushAtt = 10, passAtt = 1, comp = 1, ints = 0, fumLost = 0, firstDowns = 0,
        top = 0;
};

// The conference chooser of a season from 2001 on.
inline const std::vector<std::string> kCodes = {"ACC", "BE",  "B10", "B12", "USA", "MAC", "MW",
                                                "P10", "SEC", "SUN", "WAC", "IND", "1AA"};

// seasons of the given lengths, oldest first; every team of 0..277 "ACC".
inline void MakeSeasons(SharedTables& t, const std::vector<int>& weeks, int lastYear = 2001) {
    const int n = static_cast<int>(weeks.size());
    // The table size follows the number of seasons, not their lengths; a short season adds fewer
    // labels but takes no less room.
    t.WeekCount = n * kWeeksPerSeason;
    t.Games.assign(static_cast<size_t>(t.WeekCount + 1) * kWeekStride, 0);
    t.GameLines.assign(static_cast<size_t>(t.WeekCount) * kLineStride + 1952, 0.0f);
    t.SeasonStart.assign(n + 1, 0);
    t.WeekLabels.clear();
    int w = 0;
    // SeasonStart counts back from the newest season while weeks starts with the oldest. With
    // weeks {2, 3} and lastYear 2001, k = 1 gives 2000 start 0 and two labels, then k = 0 gives
    // 2001 start 2 and three labels.
    for (int k = n - 1; k >= 0; --k) {  // oldest season first
        const int year = lastYear - k;
        t.SeasonStart[k] = w;
        for (int i = 1; i <= weeks[n - 1 - k]; ++i, ++w) t.WeekLabels.push_back("Wk " + std::to_string(i) + " of " + std::to_string(year));
    }
    t.ConferenceCodes = kCodes;
    for (auto& c : t.TeamConference) c = "ACC";
    t.FormulaSettings.fill(0);
    t.SaveLimits.fill(0);
}

// A played game in week index w (from 0), slot s.
inline void AddGame(SharedTables& t, int w, int s, int away, int home, int awayPts, int homePts,
                    const Box& hb = {}, const Box& ab = {}, bool homeField = true) {
    auto f = [&](int field) -> int16_t& { return t.Game(w, s, field); };
    f(kWeek) = 1;
    f(kAwayTeam) = static_cast<int16_t>(away);
    f(kHomeTeam) = static_cast<int16_t>(home);
    f(kAwayPoints) = static_cast<int16_t>(awayPts);
    f(kHomePoints) = static_cast<int16_t>(homePts);
    f(kHomeTop) = static_cast<int16_t>(hb.top);
    f(kAwayTop) = static_cast<int16_t>(ab.top);
    // The order here must match the order of the fields from kHomeRushYds and kAwayRushYds on, as
    // the loop below adds i to both.
    const int16_t hv[] = {int16_t(hb.rushYds), int16_t(hb.passYds), int16_t(hb.rushAtt), int16_t(hb.passAtt),
                          int16_t(hb.comp),    int16_t(hb.ints),    int16_t(hb.fumLost), int16_t(hb.firstDowns)};
    const int16_t av[] = {int16_t(ab.rushYds), int16_t(ab.passYds), int16_t(ab.rushAtt), int16_t(ab.passAtt),
                          int16_t(ab.comp),    int16_t(ab.ints),    int16_t(ab.fumLost), int16_t(ab.firstDowns)};
    for (int i = 0; i < 8; ++i) {
        f(kHomeRushYds + i) = hv[i];
        f(kAwayRushYds + i) = av[i];
    }
    f(kHomeField) = homeField ? 1 : 0;
}

}  // namespace kvx::test
