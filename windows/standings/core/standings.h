#pragma once
// The Standings window's rules without a window: the won-lost table of a
// conference up to the current week, its sort keys, a team's schedule and
// points chart, the output titles and the update notice page. The window only
// places what these compute.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "season/tables.h"
#include "toolkit/core/chart_plot.h"
#include "toolkit/core/grid_model.h"

namespace kvx {

inline constexpr const char* kAllConferences = "All Conferences";

// ---- Standings ------------------------------------------------------------

// Which games count: the chosen conference (the chooser's text), the
// intra-conference box and the four effective filter flags (0 or 1).
struct StandingsFilters {
    std::string conference = kAllConferences;
    bool inConf = false;
    int HomeFlag = 1, AwayFlag = 1, FavFlag = 0, DogFlag = 0;
};

// The flags the six boxes give (values 0 or 1): "All Games" sets all four;
// neither Home nor Away counts both.
StandingsFilters FiltersFromBoxes(int allgames, int home, int away, int fav, int adog);

// The conference chooser's entries: "All Conferences", then the frame's codes.
std::vector<std::string> ConferenceChoices(const std::vector<std::string>& frameCodes);
// The chooser position to start on from the stored "Conf" text: the stored
// number when it is a whole number inside the list, else entry 1 (entry 0 when
// "All Conferences" is the only one).
int InitialConferenceIndex(std::string_view stored, int count);
// A chooser position stored as text: the whole number when it is inside a list
// of `count` entries, else `fallback`.
int StoredChoiceIndex(std::string_view stored, int count, int fallback);

// True when a team with conference code `code` is listed under `chosen`.
bool IsListedUnder(std::string_view code, std::string_view chosen);

struct StandingsRow {
    int team = -1;
    int W = 0, L = 0, T = 0;     // straight up
    int AW = 0, AL = 0, AP = 0;  // against the spread
    int PF = 0, PA = 0;
};

// One row per listed team, in team number order, counted over the current
// season's weeks through FormulaSettings slot 13. No rows when no season is
// loaded or slot 13 lies outside the loaded weeks.
std::vector<StandingsRow> CountStandings(const SharedTables& t, const StandingsFilters& f);

// The hidden ranking value of a record: the text "0" for no game, else the
// winning fraction with a thousandth per win added and per loss taken off.
GridValue RankingValue(int wins, int losses, int ties);

// The display name of a team as the tables hold it (the built-in name when the
// tables have none), and the team a shown name stands for: -1 for none.
std::string StandingsTeamName(const SharedTables& t, int team);
int StandingsTeamIndex(const SharedTables& t, std::string_view name);

// The grid's two states, told apart by their column counts.
inline constexpr int kStandingsColumns = 7;
inline constexpr int kScheduleColumns = 9;

// Clears the rows and makes sure the seven columns exist (px: the grid's width
// in pixels).
void SetupStandingsColumns(GridModel& grid, int px);
// Writes the rows (after SetupStandingsColumns) with the row background
// (white, or -1 over a background picture) and sorts by the W-L-T column.
void FillStandings(GridModel& grid, const SharedTables& t, const std::vector<StandingsRow>& rows,
                   int64_t rowBackColour);
// The sort keys of a column header click, then the sort.
void SetStandingsSortKeys(GridModel& grid, int column);
void SortByColumn(GridModel& grid, int column);

// A grid's height in twips for its rows, capped at `room` twips and never
// below 0.
double GridHeightFor(int rows, double room);

// ---- Schedule -------------------------------------------------------------

struct ScheduleRow {
    int week = 0;  // week block
    int slot = 0;
    int away = -1, home = -1;
    int awayScore = -1, homeScore = -1;  // below 0: not played
    GridValue line;                       // the line, or the text "line/total"
    std::string ats, straight;            // "WIN", "PUSH", "LOSS" or empty
};

// The team's games, one row each in week and slot order, from the oldest
// loaded week through the end of the season that holds the current week.
std::vector<ScheduleRow> BuildSchedule(const SharedTables& t, int team, bool inConf);
// The text colour of a result text; -1 for none.
int64_t ResultColour(std::string_view text);
// Clears the grid with its columns and writes the nine columns and the rows:
// W is the grid's width in pixels, weekLabels the week chooser's entries and
// nameColour the colour of the team's own name cells.
void FillSchedule(GridModel& grid, const SharedTables& t, int team, const std::vector<ScheduleRow>& rows,
                  const std::vector<std::string>& weekLabels, int W, int64_t nameColour);

// ---- Chart ----------------------------------------------------------------

inline constexpr int64_t kChartForColour = 0x800000;
inline constexpr int64_t kChartAgainstColour = 0xFF;

struct PointsChart {
    std::string title;
    ChartTable data;  // row 0 opponents' short names, 1 the team's points, 2 theirs
    std::string forLabel, againstLabel;
};

// The team's points game by game from its season's first week through the
// current week; nothing when it has fewer than two games.
std::optional<PointsChart> BuildPointsChart(const SharedTables& t, int team);

// ---- Output ---------------------------------------------------------------

inline constexpr const char* kExportTitle = "Korvex Standings";
// "Korvex Standings for Week 7" (slot 13 in its shortest form).
std::string HtmlPrintTitle(float week);
struct PrintHeadings {
    std::string first, second;
};
// today: "mm-dd-yyyy".
PrintHeadings StandingsPrintHeadings(std::string_view weekText, std::string_view today);
PrintHeadings SchedulePrintHeadings(std::string_view teamName, std::string_view today);

// ---- Update notice --------------------------------------------------------

inline constexpr const char* kUpdateFileName = "update.rtf";
std::string UpToDatePage(std::string_view customData, std::string_view otherData, std::string_view version);
std::string UpdateAvailablePage(std::string_view version, std::string_view downloadUrl, std::string_view customData,
                                std::string_view otherData, std::string_view runningVersion);
// Replaces the file through the shared synced write and rename
// ("<file>.~kvx-<pid>.tmp"); the reason on failure, empty on success (the old file is
// then untouched). A temporary file of an earlier write a kill interrupted,
// under either name, is gone afterwards.
std::string ReplaceFileContents(const std::string& path, std::string_view contents);

}  // namespace kvx
