// Power ratings and schedule strength of teams and conferences.
#include <cstring>
#include <string>

#include "engine/dezarirar.h"
#include "engine/float_model.h"
#include "engine/run.h"
#include "engine/tables_access.h"
#include "platform/files.h"

namespace kvx {

using engine::RoundToInt;
using engine::Store;

namespace {
constexpr const char* kLowerDivision = "1AA";
}

// Index of code in codes_, ignoring case, or -1 when it is blank or not listed.
int DEZarirar::ConferenceRow(const std::string& code) const {
    if (code.find_first_not_of(' ') == std::string::npos) return -1;  // no conference
    for (size_t i = 0; i < codes_.size() && i < static_cast<size_t>(kConfRows); ++i)
        if (EqualsNoCase(codes_[i], code)) return static_cast<int>(i);
    // Not in the chooser: no scaling. Reported once per call.
    const_cast<DEZarirar*>(this)->Report("Unknown conference code \"" + code + "\": its teams are not scaled.");
    return -1;
}

std::string DEZarirar::RowCode(int row) const {
    return row >= 0 && row < static_cast<int>(codes_.size()) ? codes_[row] : std::string();
}

// Number of weeks before week that a rating covers. With SeasonStart[0] at 14, week 20 gives 5, so
// the loops visit weeks 19 down to 15. Week 15 would leave none and falls back to 14, all the
// earlier weeks. The result is at least 1, so the callers also test j >= 1.
int DEZarirar::LookBack(int week) const {
    const int newest = tables_.SeasonStart.empty() ? 0 : tables_.SeasonStart[0];
    int b = week - (newest + 1);
    if (b <= 0) b = week - 1;
    if (b <= 0) b = 1;
    return b;
}

bool DEZarirar::ValidRatingWeek(int week) {
    if (week >= 1 && week <= engine::WeekBlocks(tables_)) return true;
    Report("Week " + std::to_string(week) + " is outside the loaded weeks.");
    return false;
}

// Sizes the per-week tables, which must happen before a recording FirstPass writes into them.
// Opponents start at -1 because 0 is a real team number. conf_ is not cleared here.
void DEZarirar::ResetPowerTables() {
    for (auto& row : PowerTable) row.fill(0);
    const int blocks = engine::WeekBlocks(tables_);
    WeekOpponents.Reset(blocks, -1);
    OffenseMargins.Reset(blocks, 0);
    DefenseMargins.Reset(blocks, 0);
    rated_.assign(kPowerRows, 0);
}

// Rates one side from its games before week, as 100 plus the average margin per game. t is a team
// number, or a conference row with confMode. With record it also fills t's column of the week
// tables, which ScheduleStrength reads afterwards.
void DEZarirar::FirstPass(int week, int t, bool confMode, bool record, float* offense, float* defense) {
    const int back = LookBack(week);
    const float rolling = fs_[9];
    const int rollingGames = RoundToInt(rolling);
    const std::string ownCode = confMode ? RowCode(t) : engine::TeamCode(tables_, t);
    // A cap of 0 flattens every margin, so a lower-division side rates 100 whatever its scores.
    const int cap = ownCode == kLowerDivision ? 0 : 21;
    if (record) {
        // The row is this call's alone: nothing of an earlier rating stays.
        WeekOpponents(0, t) = t;
        for (int j = week - 1; j >= week - back && j >= 1; --j) {
            WeekOpponents(j, t) = -1;
            OffenseMargins(j, t) = 0;
            DefenseMargins(j, t) = 0;
        }
    }
    int games = 0, sumOff = 0, sumDef = 0;
    bool counted = false;  // the rolling games are in; later weeks only name opponents
    const int16_t* g = tables_.Games.data();
    for (int j = week - 1; j >= week - back && j >= 1; --j) {
        // A rolling setting of 3 stops the margins after the three latest games, yet a recording
        // call goes on naming older opponents, so schedule strength still covers the whole
        // look-back.
        if (rolling > 0 && games >= rolling) counted = true;
        if (counted && !record) break;
        const int16_t* block = g + static_cast<size_t>(j - 1) * kWeekStride;
        for (int s = 0; s < kSlotsPerWeek; ++s) {
            const int16_t* r = block + s * kFieldsPerSlot;
            if (r[kAwayPoints] + r[kHomePoints] < 1) break;  // an unplayed slot ends the week
            int awaySide = r[kAwayTeam], homeSide = r[kHomeTeam];
            if (confMode) {
                awaySide = ConferenceRow(engine::TeamCode(tables_, r[kAwayTeam]));
                homeSide = ConferenceRow(engine::TeamCode(tables_, r[kHomeTeam]));
                // Games within one conference are left out; two sides without a row are both -1
                // and drop out too.
                if (awaySide == homeSide) continue;
            }
            bool atHome;
            if (homeSide == t) atHome = true;
            else if (awaySide == t) atHome = false;
            else continue;
            const int oppSide = atHome ? awaySide : homeSide;
            const int oppTeam = atHome ? r[kAwayTeam] : r[kHomeTeam];
            if (record) WeekOpponents(j, t) = oppSide;
            if (counted) break;
            const int S = atHome ? r[kHomePoints] : r[kAwayPoints];
            const int R = atHome ? r[kAwayPoints] : r[kHomePoints];
            float v0, v1;
            // j + 1 makes the averages include the game of week j itself. If A wins 17-10 at C,
            // which then averages 20 scored and 8.5 allowed, O is 17 - 8.5 + 10 = 18.5 and D is 20
            // - 10 + 10 = 20.
            SideAverages(atHome, oppTeam, j + 1, rollingGames, v0, v1);
            double O = S - static_cast<double>(v1);
            double D = static_cast<double>(v0) - R;
            const std::string oppCode = confMode ? RowCode(oppSide) : engine::TeamCode(tables_, oppTeam);
            if (S > R) {
                if (!(atHome && oppCode == kLowerDivision)) O += 10.0;
                D += 10.0;
            } else if (S < R) {
                O -= 10.0;
                D -= 10.0;
            }
            if (O > cap) O = cap;
            if (O < -cap) O = -cap;
            if (D > cap) D = cap;
            if (D < -cap) D = -cap;
            const float of = Store(O), df = Store(D);
            if (record) {
                OffenseMargins(j, t) = of;
                DefenseMargins(j, t) = df;
            }
            ++games;
            // The running sum is rounded after each game, so the order of games can matter: 18.5
            // becomes 18, another 10 makes 28, and two games give 114.
            sumOff = RoundToInt(sumOff + static_cast<double>(of));
            sumDef = RoundToInt(sumDef + static_cast<double>(df));
            break;  // one game per week
        }
    }
    // A side without games divides 0 by 1 and rates 100.
    if (games == 0) games = 1;
    *offense = Store(static_cast<double>(sumOff) / games + 100.0);
    *defense = Store(static_cast<double>(sumDef) / games + 100.0);
}

// Fetches the average points scored (v0) and allowed (v1), reusing earlier results within a run. A
// reuse does not refresh the averages arrays, so callers must read v0 and v1 instead.
void DEZarirar::SideAverages(bool opponent, int team, int week, int games, float& v0, float& v1) {
    const AveragesArray& avg = opponent ? OpponentAverages : TeamAverages;
    if (!inRun_ || !engine::ShareRatingAverages()) {
        ComputeSide(opponent, team, week, games);
        v0 = avg[0];
        v1 = avg[1];
        return;
    }
    // Within a run nothing else reads what a rating's statistics leave in
    // the arrays: every slot computes both of its sides afresh.
    auto bits = [](float f) {
        int i;
        std::memcpy(&i, &f, sizeof i);
        return i;
    };
    // Whatever can change ComputeSide's two results while the cache lives has to be in this key,
    // or a hit returns figures for other settings. The zero test of fs_[9] stands apart from games
    // because 0.4 also rounds to 0.
    const std::array<int, 9> key{opponent ? 1 : 0, team,          week,          games,          fs_[9] == 0 ? 1 : 0,
                                 bits(fs_[10]),   bits(fs_[11]), bits(fs_[25]), bits(fs_[13])};
    auto [it, fresh] = sideAverages_.try_emplace(key);
    if (fresh) {
        ComputeSide(opponent, team, week, games);
        it->second = {avg[0], avg[1]};
    }
    v0 = it->second.first;
    v1 = it->second.second;
}

void DEZarirar::RateConference(int week, int row) {
    float off, def;
    // Not recorded, because the week tables are indexed by team and by conference row alike:
    // recording row 8 would overwrite team 8.
    FirstPass(week, row, true, false, &off, &def);
    auto& c = (*conf_)[row];
    c[1] = off;
    c[2] = def;
    c[3] = Store((static_cast<double>(off) + def) / 2.0);
}

// Fills columns 0 to 3 of the team's row. With scale, its conference is rated on first need, a
// zero in column 3 of conf_ meaning not yet done; a team without a conference row stays unscaled.
void DEZarirar::RateTeam(int week, int team, bool scale, bool record) {
    float off, def;
    FirstPass(week, team, false, record, &off, &def);
    auto& p = PowerTable[team];
    p[0] = static_cast<float>(team);
    p[1] = off;
    p[2] = def;
    p[3] = Store((static_cast<double>(off) + def) / 2.0);
    rated_[team] = 1;
    if (!scale) return;
    const int r = ConferenceRow(engine::TeamCode(tables_, team));
    if (r < 0) return;
    if ((*conf_)[r][3] == 0) RateConference(week, r);
    // Column 3 is scaled by the conference's own mean, not averaged anew: 114.5 * 119 / 100 is
    // 136.255, while the mean of 134.52 and 138 would be 136.26.
    for (int c = 1; c <= 3; ++c) p[c] = Store(static_cast<double>(p[c]) * (*conf_)[r][c] / 100.0);
}

// Averages the ratings of t's opponents into columns 4 and 5 and their mean into 6. A recording
// FirstPass for t must come first to fill WeekOpponents. An opponent met twice counts twice; with
// none, all three are 0.
void DEZarirar::ScheduleStrength(int week, int t, bool confMode, bool scale) {
    const int back = LookBack(week);
    auto& p = PowerTable[t];
    p[4] = 0;
    p[5] = 0;
    int n = 0;
    for (int j = week - 1; j >= week - back && j >= 1; --j) {
        const int o = WeekOpponents(j, t);
        if (o < 0) continue;  // no game that week
        ++n;
        float o1, o2;
        if (confMode) {
            if (o >= kConfRows) continue;
            if ((*conf_)[o][3] == 0) RateConference(week, o);
            o1 = (*conf_)[o][1];
            o2 = (*conf_)[o][2];
        } else {
            if (o >= kTeamCount) continue;
            // RateTeam does not go on to the opponent's own schedule, so the chain ends after one
            // step. Recording here writes o's column, not the one being read.
            if (!rated_[o]) RateTeam(week, o, scale, true);
            o1 = PowerTable[o][1];
            o2 = PowerTable[o][2];
        }
        p[4] = Store(static_cast<double>(p[4]) + o1);
        p[5] = Store(static_cast<double>(p[5]) + o2);
    }
    if (n < 1) n = 1;
    p[4] = Store(static_cast<double>(p[4]) / n);
    p[5] = Store(static_cast<double>(p[5]) / n);
    p[6] = Store((static_cast<double>(p[4]) + p[5]) / 2.0);
}

// A nonzero oneTeam makes team a conference row; otherwise team is one team, or if negative every
// team playing in week. The tables are cleared before team is checked, so a refused number leaves
// them empty.
bool DEZarirar::CalcCollegePR(int week, int team, int oneTeam) {
    BeginCall();
    if (!ValidRatingWeek(week)) return false;
    ResetPowerTables();
    if (oneTeam != 0) {
        if (team < 0 || team >= kConfRows) {
            Report("Conference row " + std::to_string(team) + " is outside the conference table.");
            return false;
        }
        LoopIndex = team;
        float off, def;
        FirstPass(week, team, true, true, &off, &def);
        auto& c = (*conf_)[team];
        // An existing conference rating is kept; FirstPass was still needed for the opponents it
        // recorded.
        if (c[3] == 0) {
            c[1] = off;
            c[2] = def;
            c[3] = Store((static_cast<double>(off) + def) / 2.0);
        }
        ScheduleStrength(week, team, true, true);
        // The lower division is shown at four fifths of its strength, on
        // every request alike.
        const double factor = RowCode(team) == kLowerDivision ? 0.8 : 1.0;
        PowerTable[team][0] = static_cast<float>(team);
        // The factor goes into PowerTable alone and c keeps the full value, so 100 shows as 80
        // however often it is asked for.
        for (int k = 1; k <= 3; ++k) PowerTable[team][k] = Store(c[k] * factor);
    } else if (team >= 0) {
        if (team >= kTeamCount) {
            Report("Team " + std::to_string(team) + " is outside the team table.");
            return false;
        }
        LoopIndex = team;
        RateTeam(week, team, true, true);
        ScheduleStrength(week, team, false, true);
    } else {
        std::vector<int> playing;
        const int16_t* block = tables_.Games.data() + static_cast<size_t>(week - 1) * kWeekStride;
        std::array<char, kTeamCount> plays{};
        for (int s = 0; s < kSlotsPerWeek; ++s) {
            const int16_t* r = block + s * kFieldsPerSlot;
            if (r[kAwayTeam] == r[kHomeTeam]) continue;  // an empty slot
            for (int side : {r[kAwayTeam], r[kHomeTeam]})
                if (side >= 0 && side < kTeamCount) plays[side] = 1;
        }
        for (int t = 0; t < kTeamCount; ++t)
            if (plays[t]) playing.push_back(t);
        RateTeams(week, playing);
    }
    if (PowerRating) PowerRating(PowerTable, OffenseMargins, DefenseMargins, WeekOpponents, oneTeam);
    return true;
}

void DEZarirar::RateTeams(int week, const std::vector<int>& teams) {
    // Every listed team is rated first, so that each schedule strength sees
    // its opponents' finished ratings; opponents outside the list are rated
    // when first met, as a one-team request rates them.
    LoopIndex = -1;
    for (int t : teams) {
        LoopIndex = t;
        if (!rated_[t]) RateTeam(week, t, true, true);
    }
    for (int t : teams) ScheduleStrength(week, t, false, true);
}

// The whole list is checked before the reset, so one bad number refuses the request and leaves the
// earlier tables as they were.
bool DEZarirar::CalcCollegePRTeams(int week, const std::vector<int>& teams) {
    BeginCall();
    if (!ValidRatingWeek(week)) return false;
    for (int t : teams)
        if (t < 0 || t >= kTeamCount) {
            Report("Team " + std::to_string(t) + " is outside the team table.");
            return false;
        }
    ResetPowerTables();
    RateTeams(week, teams);
    if (PowerRating) PowerRating(PowerTable, OffenseMargins, DefenseMargins, WeekOpponents, 0);
    return true;
}

// Gives unscaled ratings and does not raise PowerRating. The tables are rebuilt only when the
// number of loaded weeks has changed, so rows this call does not rate keep older figures; clearing
// rated_ makes team opponents be rated anew.
bool DEZarirar::CalcPowerRating(int week, int team, int confMode) {
    BeginCall();
    if (!ValidRatingWeek(week)) return false;
    if (WeekOpponents.Weeks() != engine::WeekBlocks(tables_)) ResetPowerTables();
    rated_.assign(kPowerRows, 0);
    if (confMode != 0) {
        if (team < 0 || team >= kConfRows) {
            Report("Conference row " + std::to_string(team) + " is outside the conference table.");
            return false;
        }
        float off, def;
        FirstPass(week, team, true, true, &off, &def);
        auto& c = (*conf_)[team];
        c[1] = off;
        c[2] = def;
        c[3] = Store((static_cast<double>(off) + def) / 2.0);
        ScheduleStrength(week, team, true, false);
    } else if (team >= 0) {
        if (team >= kTeamCount) {
            Report("Team " + std::to_string(team) + " is outside the team table.");
            return false;
        }
        RateTeam(week, team, false, true);
        ScheduleStrength(week, team, false, false);
    } else {
        for (int t = 0; t < kTeamCount; ++t) RateTeam(week, t, false, true);
        for (int t = 0; t < kTeamCount; ++t) ScheduleStrength(week, t, false, false);
    }
    return true;
}

}  // namespace kvx
