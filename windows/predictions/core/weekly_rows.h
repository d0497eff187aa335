#pragma once
// What the Predictions window makes of one Weekly event: the grid rows of the
// week's predicted games, the pick codes and line limits the reports read,
// the pool value and the sort key of a clicked column. Everything here works
// on the engine's results as they came, so the window shows exactly what the
// engine computed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dezarirar.h"
#include "season/tables.h"
#include "toolkit/core/grid_model.h"

namespace kvx::predict {

// Grid columns, from 1.
enum Column : int {
    kColAway = 1, kColAwayPoints = 2, kColHome = 3, kColHomePoints = 4, kColLine = 5,
    kColPick = 6, kColScore = 7, kColWinLoss = 8, kColPool = 9,
};
inline constexpr int kColumnCount = 9;

struct ColumnSpec {
    const char* key;
    const char* caption;
    double share;  // of the grid's width in pixels; 0: the default width
    bool visible;
    const char* format;
};
inline constexpr std::array<ColumnSpec, kColumnCount> kColumns = {{
    {"Away Team", "Away Team", 0.24, true, ""},
    {"ATP/S", "P/S", 0.05, true, "0.0"},
    {"Home Team", "Home Team", 0.24, true, ""},
    {"HTP/S", "P/S", 0.05, true, "0.0"},
    {"Line", "Line", 0.08, true, ""},
    {"Pick?", "Pick?", 0.16, true, ""},
    {"Score", "Score", 0.07, true, ""},
    {"W/L", "W/L", 0.06, true, ""},
    {"Pool", "Pool", 0, false, ""},
}};

// Colours, 0x00BBGGRR.
inline constexpr int64_t kOddRowColour = 0xFFFFC0;      // #C0FFFF
inline constexpr int64_t kEvenRowColour = 0xFFFFFF;     // #FFFFFF
inline constexpr int64_t kNeutralSiteColour = 0xE0E0FF; // #FFE0E0
inline constexpr int64_t kPickColour = 0xFF0000;        // #0000FF
inline constexpr int64_t kWinColour = 0x008000;         // #008000
inline constexpr int64_t kLossColour = 0x0000FF;        // #FF0000
inline constexpr int64_t kTieColour = 0xFF0000;         // #0000FF
inline constexpr int64_t kOtherResultColour = 0x000000;

int64_t ResultColour(const std::string& result);

// One grid row: the row it goes to (from 1), the game slot it shows, its back
// colour (-1: none) and the eight visible cells with their text colours.
struct GameRow {
    int row = 0;
    int slot = 0;
    int64_t back = -1;
    std::array<GridValue, 8> cells{};
    std::array<int64_t, 8> fore{};
};

// The week block a formula names (slot 13 less one), or -1 when slot 13 names
// no loaded week: nothing may then index the game tables.
int WeekBlockOf(const SharedTables& t);

// The rows of one Weekly event for the week of FormulaSettings slot 13,
// starting at game slot `first`, on a grid that already holds `existingRows`
// rows. A slot ends the week when its two teams add up to less than 1 (team 0
// is a real team); a game is shown when the engine predicted it or slot 24 is
// negative (or `everyGame`, for a run whose own formula has it so).
// `picture`: a background picture is set, so rows get no shade.
std::vector<GameRow> BuildWeeklyRows(const WeeklyTable& results, const SharedTables& t, int first,
                                        int existingRows, bool picture, bool everyGame = false);

// The "Line" cell: the spread alone when there is no total, else
// "spread/total" in their shortest forms.
GridValue LineCell(float spread, float total);

// The header shown over an empty grid.
std::string NoGamesHeader(const std::string& conference, const std::string& week);

// The grid's height in twips for its rows, capped at the window's height less
// 1000 and never negative.
double GridHeightTwips(int firstRowHeightPixels, int rows, double windowHeightTwips);

// |home - away + line| to a whole number, halves to even. A "spread/total"
// line counts with its spread.
double PoolValue(const GridValue& home, const GridValue& away, const GridValue& line);

// The sort key of a clicked column.
GridSortKey SortKeyFor(int column);

// Per game slot the short code of the picked team; "   " for a slot without a
// pick, also one the engine did not predict.
std::vector<std::string> PickCodes(const WeeklyTable& results);

// Four line limits per game slot (entries 1, 2, 4, 5; 0 and 3 are never
// written). A slot the engine did not predict has none.
struct RangeLimits {
    std::array<std::array<float, kSlotsPerWeek>, 6> entry{};
    std::array<bool, kSlotsPerWeek> filled{};
    float operator()(int k, int g) const { return entry[static_cast<size_t>(k)][static_cast<size_t>(g)]; }
};
// min and max: FormulaSettings slots 1 and 2 of the formula run; totals:
// slot 14 not 0.
RangeLimits RangeTable(const WeeklyTable& results, float min, float max, bool totals);

// A value rounded to one decimal place through the "0.0" format (halves away
// from zero on its decimal digits) and read back.
double RoundTenth(double value);
double RoundTenth(float value);

}  // namespace kvx::predict
