#pragma once
// The Statistics window's rules without a window: its statistic commands, the
// heading and week-menu rules, which teams and games are asked of the engine,
// where each answer goes, the matchup table's rows in its three views, the
// ranking work table with its order and layout, the team sheets, the box
// scores and the size rules. The window only places what these give.
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "season/tables.h"
#include "toolkit/core/grid_model.h"

namespace kvx {

using StatTotals = std::array<float, 21>;
using StatAverages = std::array<float, 34>;

// ---- Commands ---------------------------------------------------------------

enum class StatMenu { TotalsOffensive, TotalsDefensive, AveragesOffensive, AveragesDefensive };

struct StatCommand {
    const char* control;  // the menu item's name
    const char* caption;
    const char* heading;  // lblHeading while the ranking shows
    int code;             // StatCode
    StatMenu menu;
};

// The 38 statistic commands, each submenu's items in their menu order.
const std::vector<StatCommand>& StatCommands();
const StatCommand* FindStatCommand(std::string_view control);

// The matchup table's "P%" header ranks by a statistic no menu item offers.
inline constexpr const char* kPassPercentHeading = "OFFENSIVE PASSING PERCENTAGE";
inline constexpr int kPassPercentCode = 114;

// What a click on header `column` of the matchup table runs: the command of the
// same meaning, the "P%" ranking, or nothing (Team Name, TOP, anything else).
struct MatchupHeaderAction {
    const StatCommand* command = nullptr;
    bool passPercent = false;
};
MatchupHeaderAction MatchupHeaderFor(int column);

inline constexpr int kMatchupColumns = 16;
inline constexpr int kRankingColumns = 7;
inline constexpr int kSheetColumns = 3;

// StatCode values of a team sheet pass: the arrays of the team given to
// lastgame_opponent (away) or to lastgame_team (home).
inline constexpr int kSheetAwayCode = 1001;
inline constexpr int kSheetHomeCode = 1002;

// ---- Heading and week menu ------------------------------------------------

// The two-line heading of the matchup table. seasonToDate is the formula
// editor's "season to date" box; rolling, separate and discard are
// FormulaSettings slots 9, 10 and 11.
std::string StatisticsHeading(std::string_view weekText, bool seasonToDate, float rolling, float separate,
                              float discard);
// The heading of a team sheet (rolling: slot 9).
std::string SheetHeading(std::string_view teamName, float rolling);

inline constexpr int kWeekMenuItems = 21;
// The week-list positions items 1, 2, ... of the week menu name, for a list
// of `count` weeks and the current week `week` (slot 13, from 1): 21
// consecutive positions chosen around the week, cut to those the list has.
// Items past the result's end are unused.
std::vector<int> WeekMenuPositions(int count, double week);

// ---- Numbers as shown -----------------------------------------------------

// A time of possession in seconds as minutes and seconds ("29:59"): rounded
// to whole seconds first (halves to even), so 59.5 reads "1:00".
std::string TimeOfPossessionText(double seconds);
// Statistics shown as minutes and seconds.
inline bool IsTimeCode(int code) { return code >= 132 && code < 1001; }

// ---- Sizes (twips; row heights k in pixels) --------------------------------

// Row height of rankings and sheets from the screen's height in twips.
int RowHeightFor(double screenHeightTwips);
// A grid of `rows` rows: rows x k x 15 + 400, no more than `limit` (when one
// is given) and never below 0.
double RowsHeight(int rows, int k, std::optional<double> limit = std::nullopt);
// The refresh's rule: the grid shrinks to its rows, then to the window's
// height - 1000.
double RefreshGridHeight(int rows, int k, double current, double windowHeight);
// A column's width in pixels: the grid's width in pixels x its share.
int ShareWidth(double gridWidthPixels, double share);

// ---- Requests ---------------------------------------------------------------

// The current week (slot 13) and the rolling games (slot 9) as the requests
// pass them.
int CurrentWeek(const SharedTables& t);
int RollingGames(const SharedTables& t);
// True when week block w - 1 (w from 1) is loaded, so requests may read it.
bool WeekLoaded(const SharedTables& t, int w);

struct GamePair {
    int slot = 0;
    int home = -1;
    int away = -1;
};
// The matchup table's games: the week's slots up to the first empty one
// (teams adding up to less than 1). Nothing when the week is not loaded.
std::vector<GamePair> WeekGames(const SharedTables& t, int w);
// The games of a ranking by matchups: every slot of the week whose scores do
// not add up to 0 (games not yet played, -1 and -1, are in).
std::vector<GamePair> RankingGames(const SharedTables& t, int w);
// The teams of a league ranking: every team number whose conference is not
// "1AA".
std::vector<int> RankingTeams(const SharedTables& t);
// Where a team plays in the week: true at home, false away or not at all.
// The scan ends at the first empty slot, as empty slots hold team 0.
bool PlaysAtHome(const SharedTables& t, int w, int team);

// The engine's requests. Each lastgame_opponent raises Stats before it
// returns, with the arrays of the last lastgame_team as the home ones.
class DEZarirar;
// One request pair per game of the week; gameSlot names the game while its
// event runs and is left at the slot where the scan stopped.
void RequestWeekGames(DEZarirar& engine, const SharedTables& t, int& gameSlot);
// A work-table row per team (league) or two per game (separate home and away,
// slot 10), each added before its request so the event fills the last rows.
void RequestRanking(DEZarirar& engine, const SharedTables& t, GridModel& work);
// The sheet's requests: statCode says which team's arrays the event shows
// while they run and is 0 again afterwards.
void RequestTeamSheet(DEZarirar& engine, const SharedTables& t, int team, int& statCode);

// ---- Routing of the Stats event -------------------------------------------

enum class StatsRoute { Ranking, MatchupValues, MatchupNumbers, MatchupGrades, AverageSheet, TotalSheet };
struct StatsTarget {
    StatsRoute route = StatsRoute::MatchupValues;
    bool homeArrays = false;  // sheets: the lastgame_team arrays
};
StatsTarget RouteStats(int code, bool avgSheet, bool letters, bool numbers);

// ---- Ranking work table -----------------------------------------------------

// Clears the work table and gives it its three columns.
void SetupWorkTable(GridModel& work, const std::string& heading);
// A row for a team before its request; returns its number.
int AddWorkRow(GridModel& work, const std::string& teamName);
// Fills the last row (and, separate home and away, the one before it) from one
// Stats event; without separate home and away a team with no game counted
// loses its row.
void ApplyRankingStats(GridModel& work, int code, bool separate, const StatTotals& homeStat,
                       const StatTotals& awayStat, const StatAverages& homeAve, const StatAverages& awayAve);
// True when the smallest value of the statistic ranks first.
bool RankingAscending(int code);
// Sorts the work table: column 1 (or 4) by name; 2 by games, most first;
// any other by the statistic in its direction. Ties go by name.
void SortWorkGrid(GridModel& work, int column, int code);

// ---- Ranking view -----------------------------------------------------------

struct ViewCell {
    int row = 0, column = 0;
    GridValue value;
    int64_t foreColor = -1;
    int64_t backColor = -1;
};
// A view computed before the grid is touched; its rows count from 1 below
// whatever the grid already holds.
struct GridView {
    int rows = 0;
    std::vector<ViewCell> cells;
};
inline constexpr int64_t kMeanColour = 255;
// The text colour of a ranked team's name: its conference's colour; 0 for a
// name that is no team.
int64_t TeamNameColour(const SharedTables& t, const std::string& name);
// The two blocks and the mean row of the sorted work table.
GridView LayoutRanking(const GridModel& work, const SharedTables& t, int code, bool separate);
// Clears the grid (rows and columns) and gives it the ranking's seven columns.
void SetupRankingColumns(GridModel& grid, double gridWidthPixels, int code);
// Appends a computed view: one row of height `rowHeight` per view row, its
// cells single-line with ellipsis and no icon.
void PlaceView(GridModel& grid, const GridView& view, int rowHeight);
// The text colour of the last team row of a view; `current` when it has none.
int64_t LastTeamColour(const GridView& view, int64_t current);

// ---- Matchup table -----------------------------------------------------------

// Clears the grid and gives it the 16 columns of the matchup table.
void SetupStatsColumns(GridModel& grid, double gridWidthPixels);

// Game shades of the matchup table and the box scores (0x00BBGGRR).
inline constexpr int64_t kShadeCyan = 0xFFFFC0;
inline constexpr int64_t kShadeWhite = 0xFFFFFF;
// The values view's grid top, below the two-line heading.
inline constexpr double kMatchupValuesTop = 600;

// A team's text colour: its conference's colour; 0 for a number without a team.
int64_t TeamColourOf(const SharedTables& t, int team);
// The game of slot `gameSlot` in the current week; nothing when the week is
// not loaded or the slot does not exist.
std::optional<GamePair> MatchupGame(const SharedTables& t, int gameSlot);
// The averages index of a matchup column's own figure (2 to 16); the figure
// allowed is the next index.
int MatchupIndex(int column);
// The "TOP" cell: the values view puts a blank before the minutes as the
// signed-number text does.
std::string MatchupTimeText(double seconds, bool leadingBlank);

// The rows of one game, away team first. rowCount is the grid's rows before
// the game is appended; picture says a background picture is chosen.
GridView MatchupValueRows(const SharedTables& t, int gameSlot, const StatAverages& home, const StatAverages& away,
                          int rowCount, bool picture);
GridView MatchupNumberRows(const SharedTables& t, int gameSlot, const StatAverages& home, const StatAverages& away);
GridView MatchupGradeRows(const SharedTables& t, int gameSlot, const StatAverages& home, const StatAverages& away);
// The grade text of column 2 to 15 for the sum x of own and allowed.
std::string MatchupGrade(int column, float x);
// The "TOP" grade of t, the mean of own and allowed seconds.
std::string TopGrade(float t);

// ---- Box scores -------------------------------------------------------------

inline constexpr int kBoxScoreColumns = 11;
// Keeps the columns of box scores already shown, else rebuilds the eleven;
// the rows always go.
void SetupBoxScoreColumns(GridModel& grid, double gridWidthPixels);
std::string BoxScoreWeekHeading(std::string_view weekText);
std::string BoxScoreTeamHeading(int team);
// Every game of week `week` (from 1, as the week chooser's position + 1): an
// away row, a home row and a separator each, up to the first empty slot.
GridView BoxScoresByWeek(const SharedTables& t, int week, bool picture);
// The team's latest game in each week before the current one, newest first,
// each under a row of its week's text (weekTexts: the week chooser's entries).
GridView BoxScoresByTeam(const SharedTables& t, int team, const std::vector<std::string>& weekTexts, bool picture);
// The grid's height in twips: 0.6 of the screen, or less for a short list.
double BoxScoreGridHeight(int rows, double screenHeightTwips);
inline constexpr const char* kBoxScoreDateFailure = "Statistics not available for this date!";
inline constexpr const char* kBoxScoreSettingsFailure = "No stats found. Please check your settings";
// What a failed build shows: invalid values, overflows and zero divisors mean
// the date has no statistics; anything else points at the settings.
const char* BoxScoreFailureText(std::exception_ptr error);

// ---- Team sheets ---------------------------------------------------------------

struct SheetRow {
    const char* label;
    float offense;
    float defense;
};
std::vector<SheetRow> AverageSheetRows(const StatAverages& a);
std::vector<SheetRow> TotalSheetRows(const StatTotals& s);
// Clears the grid and writes the sheet's three columns and eight rows.
void FillSheet(GridModel& grid, bool averages, const std::vector<SheetRow>& rows, double gridWidthPixels);

// ---- Team List ---------------------------------------------------------------

inline constexpr int kTeamListPositions = 21;

struct PopupConference {
    std::string code;
    std::vector<int> teams;  // team numbers, in number order
};
// The "Team List": the chooser's conferences in its order (no empty entry, no
// "1AA", 21 positions at most), each with its teams.
std::vector<PopupConference> TeamPopup(const std::vector<std::string>& conferenceList, const SharedTables& t);

// ---- Output -----------------------------------------------------------------

inline constexpr const char* kStatsPageTitle = "Korvex Stats";

}  // namespace kvx
