#pragma once
// The Enter Lines window's rules without a window: its columns and rows, the
// number a user may type as a line or total, the save of every row to its game
// and the sizes and titles the window uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/values.h"
#include "season/season_file.h"
#include "season/tables.h"
#include "toolkit/core/grid_model.h"
#include "windows/entry/core/week_records.h"

namespace kvx {

inline constexpr int kLinesHome = 1, kLinesLine = 2, kLinesTotal = 3, kLinesAway = 4, kLinesCount = 5;
inline constexpr int64_t kLinesOddRow = 0xFFFFC0;
inline constexpr int64_t kLinesEvenRow = 0xFFFFFF;
inline constexpr int kLinesWeekItems = 22;  // "Week 01" .. "Week 22"
inline constexpr const char* kNotANumberText = "Entered line doesn't appear to be a number";
inline constexpr const char* kNotANumberTitle = "Not a number";

// The five columns; widths are fractions of the grid's width in twips over the
// screen's twips per pixel.
void AddLinesColumns(GridModel& grid, double twipsPerPixel);

// Row height in pixels for a screen `screenHeight` twips high.
int LinesRowHeight(double screenHeight);

// Clears the rows and writes one row per game of the week: the teams with
// their conference, the line and the total as numbers, and the game's
// position in the week in the hidden "Count" column. Rows alternate colours,
// or have none over a background picture.
void FillLinesRows(GridModel& grid, const SharedTables& t, const WeekRecords& week, int rowHeight,
                   bool overPicture);

// The grid's height in twips: its rows and header, no taller than the window
// allows (never below 0).
double LinesGridHeight(int rows, int rowHeight, double twipsPerPixel, double windowHeight);

// A header click: the team columns sort by name, "Line" and "Total" by value.
void SortLinesByColumn(GridModel& grid, int column);

// What a user may type as a line or a total: one number, blanks around it
// aside, with "." or the user's decimal separator, and an optional exponent,
// that lies within the points a line or total may have (as the import and
// the loader hold them). Empty for anything else (group separators, a
// trailing word, an empty text, 1000.5).
std::optional<Currency> ParseLineEntry(std::string_view text, std::string_view decimalSeparator);

// Writes the line and total of every row the user changed (its cells no
// longer what the week shows) to its own game: the record of the shown week's
// file that its Count names, and the shown week's GameLines slot while that
// slot exists; `week` then shows what was written. A changed game whose record
// no longer holds what the window showed (its week, teams, line and total:
// another Korvex, an import or an added game changed the file meanwhile) is not
// written over: the failure names it. The week is saved all or nothing: every
// change is checked first, then the season file is replaced once through the
// shared synced write and rename. A failure leaves the file, the tables and
// `week` as they were.
FileStatus SaveLines(const GridModel& grid, SharedTables& t, WeekRecords& week);

// "Korvex Lines for " and the week chooser's label of the shown week.
std::string LinesTitle(std::string_view weekLabel);

}  // namespace kvx
