#pragma once
// The shared tables of the program: one instance, owned by the program and
// passed by reference to whoever reads or writes them. A test builds its own.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace kvx {

inline constexpr int kTeamCount = 278;          // team numbers 0..277
inline constexpr int kUnderTeam = 1000;         // pseudo-teams of totals picks
inline constexpr int kOverTeam = 1001;
inline constexpr int kWeeksPerSeason = 19;      // week slots reserved per season
inline constexpr int kSlotsPerWeek = 66;        // game slots per week
inline constexpr int kFieldsPerSlot = 30;       // 16-bit fields per game slot
inline constexpr int kWeekStride = kSlotsPerWeek * kFieldsPerSlot;  // 1980
inline constexpr int kLineStride = kSlotsPerWeek * 2;               // 132
inline constexpr int kFormulaSlots = 27;
inline constexpr int kConfRows = 21;
inline constexpr int kConfCols = 4;
inline constexpr int kSaveLimits = 5;

// Field numbers of a game slot in Games.
enum GameField : int {
    kWeek = 0, kAwayTeam = 1, kHomeTeam = 2, kAwayPoints = 3, kHomePoints = 4,
    kHomeTop = 5, kAwayTop = 6,
    kHomeRushYds = 7, kHomePassYds = 8, kHomeRushAtt = 9, kHomePassAtt = 10,
    kHomeComp = 11, kHomeInt = 12, kHomeFumLost = 13, kHomeFirstDowns = 14,
    kAwayRushYds = 15, kAwayPassYds = 16, kAwayRushAtt = 17, kAwayPassAtt = 18,
    kAwayComp = 19, kAwayInt = 20, kAwayFumLost = 21, kAwayFirstDowns = 22,
    kInjuries = 23, kWeather = 24, kPsychological = 25, kSituation = 26,
    kHomeField = 27, kRecordByte = 28,
};

struct SharedTables {
    // Index w * 1980 + slot * 30 + field; WeekCount + 1 week blocks.
    std::vector<int16_t> Games;
    // Index w * 132 + slot * 2 (+0 spread, +1 total).
    std::vector<float> GameLines;
    // First week index of each loaded season, latest season first.
    std::vector<int> SeasonStart;
    int WeekCount = 0;  // seasons loaded x 19; sizes the tables only
    std::array<std::string, kTeamCount> TeamNames{};
    std::array<std::string, kTeamCount> TeamConference{};
    std::array<float, kFormulaSlots> FormulaSettings{};
    std::array<std::array<float, kConfCols>, kConfRows> ConfRatings{};
    std::array<float, kSaveLimits> SaveLimits{};

    // The season chosen in the main frame, and the current week's record range
    // in its season file.
    int16_t SeasonYear = 0;
    int16_t WeekFirstRecord = 0;
    int16_t WeekEndRecord = 0;
    int16_t CurrentGameOffset = 0;

    // Labels of the loaded weeks ("Wk w of yyyy"), week index order, as the week
    // chooser shows them; and the chosen season's conference codes in the
    // conference chooser's order (13 codes, the last "1AA").
    std::vector<std::string> WeekLabels;
    std::vector<std::string> ConferenceCodes;

    std::string CurrentFormulaName;
    bool SuppressRefresh = false;
    std::atomic<bool> StopRequested{false};

    int16_t& Game(int week, int slot, int field) {
        return Games[static_cast<size_t>(week) * kWeekStride + slot * kFieldsPerSlot + field];
    }
    int16_t Game(int week, int slot, int field) const {
        return Games[static_cast<size_t>(week) * kWeekStride + slot * kFieldsPerSlot + field];
    }
    float& Spread(int week, int slot) { return GameLines[static_cast<size_t>(week) * kLineStride + slot * 2]; }
    float Spread(int week, int slot) const { return GameLines[static_cast<size_t>(week) * kLineStride + slot * 2]; }
    float& Total(int week, int slot) { return GameLines[static_cast<size_t>(week) * kLineStride + slot * 2 + 1]; }
    float Total(int week, int slot) const { return GameLines[static_cast<size_t>(week) * kLineStride + slot * 2 + 1]; }
};

}  // namespace kvx
