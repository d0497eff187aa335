#pragma once
// The Power Ratings window's rules without a window: its chooser, which teams a
// choice lists, one engine request per refresh, the rows and colours taken from
// the engine's power table, the basis text, the sort keys, the grid's height
// and the output titles.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dezarirar.h"
#include "season/tables.h"
#include "toolkit/core/grid_model.h"
#include "windows/standings/core/standings.h"  // kAllConferences

namespace kvx {

inline constexpr const char* kConferencePR = "Conference P.R.";
inline constexpr int kPowerColumns = 7;
inline constexpr int kPowerSortColumn = 4;  // TPR

// The chooser's entries: the frame's codes but "1AA", then "All Conferences"
// and "Conference P.R.".
std::vector<std::string> PowerChoices(const std::vector<std::string>& frameCodes);
// The chooser position from the stored "Conf" text: the stored whole number
// when it is inside the list, else 0.
int PowerChoiceIndex(std::string_view stored, int count);
// Whether a choice is stored as the next start's choice ("Conference P.R." is not).
inline bool StoresPowerChoice(std::string_view chosen) { return chosen != kConferencePR; }

// What one refresh asks of the engine: the teams of the choice in number order
// (one team-list request), or every conference row of the frame's chooser
// (one conference request each).
struct PowerRequest {
    int week = 0;  // 1-based, across the loaded seasons
    bool conferences = false;
    std::vector<int> items;  // team numbers, or conference rows
};
// Nothing when no season is loaded or slot 13 lies outside the loaded weeks.
std::optional<PowerRequest> PlanPowerRequest(const SharedTables& t, std::string_view chosen, int frameCodeCount);

// Clears rows and columns and adds the seven columns; gridWidthTwips gives the
// widths (fifteen twips to a pixel).
void SetupPowerColumns(GridModel& grid, double gridWidthTwips);

// Adds the grid rows of one refresh as the engine's events report them. The
// engine raises one event per request; the lister knows which rows of the
// table belong to it, since the engine's last index names only one.
class PowerLister {
public:
    PowerLister(DEZarirar& engine, GridModel& grid, const SharedTables& tables, std::vector<std::string> frameCodes);

    // Asks the engine for the rows of the request and sorts them by TPR.
    // False when the engine refused: it has reported why once, and the grid is
    // left without rows rather than with part of a table.
    bool List(const PowerRequest& request);
    // The row step of the engine's PowerRating event.
    void OnPowerRating(const PowerTableArray& table, bool conferenceMode);

private:
    DEZarirar& engine_;
    GridModel& grid_;
    const SharedTables& tables_;
    std::vector<std::string> codes_;
    std::vector<int> pending_;  // rows of the table the next event reports
};

// One grid row from row `row` of the power table: the team (team mode) or the
// conference code `label` (conference mode), then the six values.
void AddPowerRow(GridModel& grid, const SharedTables& t, const PowerTableArray& table, int row, bool conferenceMode,
                 const std::string& label);

// "Based on " and the basis of the statistics: the season to date or the
// rolling average of rollingGames games (FormulaSettings slot 9), with or
// without the high/low discard (slot 11 = 1).
std::string PowerBasisText(bool seasonToDate, float rollingGames, float discard);

// The sort keys of a column header click, then the sort: "Teams" A to Z,
// numbers highest first with ties by name.
void SetPowerSortKeys(GridModel& grid, int column);
void SortPowerByColumn(GridModel& grid, int column);

// The grid's height in twips: its rows at rowHeightPx pixels plus 380 twips,
// capped at the window's height less 1000 twips and never below 0.
double PowerGridHeight(int rows, int rowHeightPx, double windowHeightTwips);

// Output titles for the chooser's text.
std::string PowerPrintTitle(std::string_view chosen);
std::string PowerPageTitle(std::string_view chosen);

}  // namespace kvx
