/*
 * Supplies the figures and layouts for the statistics windows: menus, headings, sizes, rankings,
 * matchup tables, box scores and team sheets. The request functions read the current week from
 * FormulaSettings and ask the engine for figures; RouteStats then tells from the statistic code
 * which view they belong to. Layout functions return a GridView, which PlaceView writes to a grid.
 * A ranking passes through one work table: rows are added, ApplyRankingStats fills the newest
 * ones, SortWorkGrid orders them and LayoutRanking arranges them. Weeks are one-based in most
 * calls, while the blocks in SharedTables are zero-based.
 */
#include "windows/statistics/core/statistics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/dezarirar.h"
#include "platform/run_step.h"
#include "platform/values.h"
#include "season/teams.h"
#include "toolkit/core/raised_error.h"

namespace kvx {

// ---- Commands ---------------------------------------------------------------

const std::vector<StatCommand>& StatCommands() {
    using M = StatMenu;
    // The number in each entry is also an array position: codes 1 to 18 read StatTotals at code -
    // 1, codes from 100 read StatAverages at code - 100. So "RA" with code 5 shows totals[4], and
    // "FD" with code 126 shows averages[26]. Changing a code therefore changes the figure shown,
    // and the direction chosen by RankingAscending.
    static const std::vector<StatCommand> commands = {
        {"PTS", "&Points", "TOTAL POINTS SCORED", 1, M::TotalsOffensive},
        {"RY", "&Rushing Yards", "TOTAL RUSHING YARDS", 2, M::TotalsOffensive},
        {"PY", "&Passing Yards", "TOTAL PASSING YARDS", 3, M::TotalsOffensive},
        {"RA", "R&ushing Attempts", "TOTAL RUSHING ATTEMPTS", 5, M::TotalsOffensive},
        {"Pa", "P&assing Attempts", "TOTAL PASSING ATTEMPTS", 4, M::TotalsOffensive},
        {"pC", "Pass &Completions", "TOTAL PASS COMPLETIONS", 6, M::TotalsOffensive},
        {"I", "&Interceptions", "TOTAL INTERCEPTIONS THROWN", 7, M::TotalsOffensive},
        {"F", "&Fumbles", "TOTAL FUMBLES", 8, M::TotalsOffensive},
        {"s", "&First Downs", "TOTAL FIRST DOWNS FOR", 9, M::TotalsOffensive},
        {"DPTS", "&Points", "TOTAL POINTS SCORED AGAINST", 10, M::TotalsDefensive},
        {"DRY", "&Rushing Yards", "TOTAL RUSHING YARDS AGAINST", 11, M::TotalsDefensive},
        {"DPY", "&Passing Yards", "TOTAL PASSING YARDS AGAINST", 12, M::TotalsDefensive},
        {"DRA", "R&ushing Attempts", "TOTAL RUSHING ATTEMPTS AGAINST", 14, M::TotalsDefensive},
        {"DPA", "P&assing Attempts", "TOTAL PASSING ATTEMPTS AGAINST", 13, M::TotalsDefensive},
        {"DPC", "Pass &Completions", "TOTAL PASS COMPLETIONS AGAINST", 15, M::TotalsDefensive},
        {"DI", "&Interceptions", "TOTAL INTERCEPTIONS FOR", 16, M::TotalsDefensive},
        {"DF", "&Fumbles (Recovered)", "TOTAL FUMBLES RECOVERED", 17, M::TotalsDefensive},
        {"DS", "&First Downs", "TOTAL FIRST DOWNS AGAINST", 18, M::TotalsDefensive},
        {"AVPTS", "&Points", "AVERAGE POINTS SCORED", 100, M::AveragesOffensive},
        {"FD", "First Downs", "AVERAGE FIRST DOWNS", 126, M::AveragesOffensive},
        {"mnuATOP", "&Time of Possession", "AVERAGE OFFENSIVE TIME OF POSSESSION", 132, M::AveragesOffensive},
        {"ARY", "&Rushing Yards", "AVERAGE RUSHING YARDS", 102, M::AveragesOffensive},
        {"AVPY", "&Passing Yards", "AVERAGE PASSING YARDS", 104, M::AveragesOffensive},
        {"YPR", "Yards Per Rush", "AVERAGE YARDS PER RUSH", 108, M::AveragesOffensive},
        {"YPP", "Yards Per Pass Attempt", "AVERAGE YARDS PER PASS ATTEMPT", 112, M::AveragesOffensive},
        {"YPC", "Yards Per Pass (Comp)", "AVERAGE YARDS PER PASS COMPLETED", 110, M::AveragesOffensive},
        {"YPPOINT", "Yards Per Point", "AVERAGE YARDS PER POINT", 106, M::AveragesOffensive},
        {"PP100", "Points Per 100 Yards", "AVERAGE POINTS PER 100 YARDS", 128, M::AveragesOffensive},
        {"AVPA", "&Points", "AVERAGE POINTS AGAINST", 101, M::AveragesDefensive},
        {"DFD", "First Downs", "AVERAGE FIRST DOWNS AGAINST", 127, M::AveragesDefensive},
        {"mnuADTOP", "&Time of Possession", "TIME OF POSSESSION ALLOWED", 133, M::AveragesDefensive},
        {"ARYA", "&Rushing Yards", "AVERAGE RUSHING YARDS AGAINST", 103, M::AveragesDefensive},
        {"APYA", "&Passing Yards", "AVERAGE PASSING YARDS AGAINST", 105, M::AveragesDefensive},
        {"AYPR", "Yards Per Rush", "AVERAGE YARDS PER RUSH AGAINST", 109, M::AveragesDefensive},
        {"AYPP", "Yards Per Pass Attempt", "AVERAGE YARDS PER PASS AGAINST", 113, M::AveragesDefensive},
        {"DYPC", "Yards Per Pass (Comp.)", "AVE. YARDS/PASS COMPLETED AGAINST", 111, M::AveragesDefensive},
        {"AYPPA", "Yards Per Point", "AVERAGE YARDS PER POINT AGAINST", 107, M::AveragesDefensive},
        {"PP100A", "Points Per 100 Yards", "AVERAGE POINTS/100 YARDS AGAINST", 129, M::AveragesDefensive},
    };
    return commands;
}

// The match is exact and case-sensitive. The returned pointer refers into the static table, so it
// stays valid and must not be freed; an unknown control gives nullptr.
const StatCommand* FindStatCommand(std::string_view control) {
    for (const StatCommand& c : StatCommands())
        if (control == c.control) return &c;
    return nullptr;
}

// Maps a clicked matchup column to the ranking it opens. Columns 8 to 12 lead to totals commands,
// the other mapped columns to averages. A column outside 2 to 15 returns the default action.
MatchupHeaderAction MatchupHeaderFor(int column) {
    static constexpr const char* kControls[] = {nullptr, nullptr, "AVPTS", "FD",   "ARY", "AVPY",
                                                "YPR",   "YPC",   "RA",    "Pa",   "pC",  "I",
                                                "F",     nullptr, "YPP",   "PP100"};
    MatchupHeaderAction a;
    // Column 13 must be caught before the lookup: its entry in kControls is null, and a
    // string_view cannot be built from a null pointer.
    if (column == 13) a.passPercent = true;
    else if (column >= 2 && column <= 15) a.command = FindStatCommand(kControls[column]);
    return a;
}

// ---- Heading and week menu ------------------------------------------------

namespace {
// Strips spaces only, so tabs and line breaks stay. Text that is empty or all spaces gives an
// empty string.
std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}
}  // namespace

// The rolling count is used only when seasonToDate is false, and the two flags held as floats
// count as set only at exactly 1. With " Week 5 ", season to date, separate 1 and discard 0 the
// first line is "Stats for Week 5 using The season to date" and the second " and separate home and
// away games".
std::string StatisticsHeading(std::string_view weekText, bool seasonToDate, float rolling, float separate,
                              float discard) {
    const bool dropHighLow = discard == 1;
    std::string method;
    if (seasonToDate) {
        method = dropHighLow ? "The season to date (Discard High / Low)" : "The season to date";
    } else {
        method = "A rolling average of " + FloatTextBlank(rolling) +
                 (dropHighLow ? "  games (Discard High / Low)" : " games");
    }
    const char* homeAway =
        separate == 1 ? " and separate home and away games" : " and no separate home and away games";
    return "Stats for " + Trim(weekText) + " using " + method + "\r\n" + homeAway;
}

// A zero, negative or NaN rolling count fails the test and gives the season wording.
std::string SheetHeading(std::string_view teamName, float rolling) {
    if (rolling > 0) return "Stats for " + std::string(teamName) + " over the last " + FloatText(rolling) + " games";
    return "Stats for " + std::string(teamName) + " for the season.";
}

// Picks a window of menu positions around the week. With count 30, week 15 starts at 5, while
// weeks from 19 on start at 9, so the window stops sliding near the end. An early week starts at
// 0.
std::vector<int> WeekMenuPositions(int count, double week) {
    if (!std::isfinite(week)) week = 0;
    double first = 0;
    if (week >= 10 && week <= count - 11) first = week - 10;
    else if (week >= count - 11) first = count - 21;
    // A fractional start goes to the even neighbour, so week 12.5 in a long list starts at 2.
    const long start = std::lround(RoundHalfEven(first));
    std::vector<int> positions;
    // The start is negative when count is below 21 and the second branch applies: count 15 and
    // week 5 give -6. The range test drops such positions, so the list can be shorter than
    // kWeekMenuItems.
    for (long p = start; p < start + kWeekMenuItems; ++p)
        if (p >= 0 && p < count) positions.push_back(static_cast<int>(p));
    return positions;
}

// ---- Numbers as shown -----------------------------------------------------

std::string TimeOfPossessionText(double seconds) {
    // Infinity and NaN have no clock form and give an empty string, which callers pass on as the
    // cell's text.
    if (!std::isfinite(seconds)) return {};
    // Rounding comes before the split into minutes and seconds, so 59.6 becomes 60 and reads
    // "1:00" and not "0:60". The sign is set aside and put in front: -75 reads "-1:15".
    const double whole = RoundHalfEven(seconds);
    const double magnitude = std::fabs(whole);
    const auto minutes = static_cast<long long>(magnitude / 60);
    const auto rest = static_cast<int>(std::fmod(magnitude, 60.0));
    std::string text = (whole < 0 ? "-" : "") + std::to_string(minutes) + ":";
    if (rest < 10) text += '0';
    return text + std::to_string(rest);
}

// ---- Sizes --------------------------------------------------------------------

int RowHeightFor(double screenHeightTwips) {
    // One row takes 1/450 of the screen height, rounded half to even: 10800 gives 24. A negative
    // height counts as zero.
    return static_cast<int>(RoundHalfEven(std::max(0.0, screenHeightTwips) / 450));
}

// Ten rows with k = 24 need 10 * 24 * 15 + 400 = 4000. The optional limit can only lower that
// figure, and the result never goes below zero.
double RowsHeight(int rows, int k, std::optional<double> limit) {
    double h = static_cast<double>(rows) * k * 15 + 400;
    if (limit && *limit < h) h = *limit;
    return std::max(0.0, h);
}

// Shrinks the current height when the rows or the window need less, and never enlarges it. Ten
// rows at k = 24 need 4000; from a current height of 5000 in a window of 4500 the result falls to
// 4000, then to 3500.
double RefreshGridHeight(int rows, int k, double current, double windowHeight) {
    const double h = static_cast<double>(rows) * k * 15 + 400;
    if (h < current) current = h;
    if (windowHeight - 1000 < current) current = windowHeight - 1000;
    return std::max(0.0, current);
}

// Each width is rounded by itself, so the columns of a grid may differ by a few pixels from the
// exact sum of their shares. 800 pixels at 0.22 give 176.
int ShareWidth(double gridWidthPixels, double share) {
    return static_cast<int>(RoundHalfEven(std::max(0.0, gridWidthPixels) * share));
}

// ---- Requests ---------------------------------------------------------------

namespace {
// A slot of a number the 16-bit conversion cannot hold names no loaded week.
int SmallInt(float value) {
    // The finite test is needed because NaN passes both range comparisons. The 0 returned here is
    // refused by WeekLoaded, so the request functions then ask the engine for nothing.
    if (!std::isfinite(value) || value < -32768.5f || value > 32767.5f) return 0;
    return ToInt16(value);
}
}  // namespace

int CurrentWeek(const SharedTables& t) { return SmallInt(t.FormulaSettings[13]); }
int RollingGames(const SharedTables& t) { return SmallInt(t.FormulaSettings[9]); }

// Accepts a one-based week, up to one past WeekCount. Block w - 1 ends at w * kWeekStride, so that
// many entries must exist before t.Game may be read. The test w >= 1 stands first so that a
// negative week is never cast to an unsigned size.
bool WeekLoaded(const SharedTables& t, int w) {
    return w >= 1 && w <= t.WeekCount + 1 && static_cast<size_t>(w) * kWeekStride <= t.Games.size() &&
           !t.SeasonStart.empty();
}

std::vector<GamePair> WeekGames(const SharedTables& t, int w) {
    std::vector<GamePair> games;
    if (!WeekLoaded(t, w)) return games;
    for (int g = 0; g < kSlotsPerWeek; ++g) {
        const int away = t.Game(w - 1, g, kAwayTeam), home = t.Game(w - 1, g, kHomeTeam);
        // Reading ends at the first empty slot, so a week's games must be packed from slot 0. The
        // sum is tested, not each team, because team number 0 is valid: 0 against 5 is a game, 0
        // against 0 is an empty slot.
        if (away + home < 1) break;
        games.push_back({g, home, away});
    }
    return games;
}

// Unlike WeekGames this passes over empty slots and goes on, and it also leaves out games whose
// points add up to zero. Use the slot in each pair, since it can differ from the position in the
// list.
std::vector<GamePair> RankingGames(const SharedTables& t, int w) {
    std::vector<GamePair> games;
    if (!WeekLoaded(t, w)) return games;
    for (int g = 0; g < kSlotsPerWeek; ++g) {
        const int away = t.Game(w - 1, g, kAwayTeam), home = t.Game(w - 1, g, kHomeTeam);
        if (away + home < 1) continue;
        if (t.Game(w - 1, g, kAwayPoints) + t.Game(w - 1, g, kHomePoints) == 0) continue;
        games.push_back({g, home, away});
    }
    return games;
}

std::vector<int> RankingTeams(const SharedTables& t) {
    std::vector<int> teams;
    for (int team = 0; team < kTeamCount; ++team)
        if (t.TeamConference[static_cast<size_t>(team)] != "1AA") teams.push_back(team);
    return teams;
}

// False means either that the team is the visitor or that it has no game in the week, or that the
// week is not loaded.
bool PlaysAtHome(const SharedTables& t, int w, int team) {
    for (const GamePair& g : WeekGames(t, w)) {
        if (g.away == team) return false;
        if (g.home == team) return true;
    }
    return false;
}

void RequestWeekGames(DEZarirar& engine, const SharedTables& t, int& gameSlot) {
    const int w = CurrentWeek(t), rolling = RollingGames(t);
    const std::vector<GamePair> games = WeekGames(t, w);
    for (const GamePair& g : games) {
        // The slot is written before the two engine calls, so whatever reads it while they run
        // sees this game.
        gameSlot = g.slot;
        engine.lastgame_team(g.home, w, rolling);
        engine.lastgame_opponent(g.away, w, rolling);
    }
    // Slots are packed, so the count is the slot just past the last game; with no games it is 0.
    gameSlot = static_cast<int>(games.size());
}

// Rows are added before the engine is asked, because ApplyRankingStats writes to the newest rows
// and has no other way to tell which team the figures are for.
void RequestRanking(DEZarirar& engine, const SharedTables& t, GridModel& work) {
    const int w = CurrentWeek(t), rolling = RollingGames(t);
    if (!WeekLoaded(t, w)) return;
    // Without separation every ranked team gets one row and one request through lastgame_opponent,
    // so its figures are expected in the away arrays.
    if (t.FormulaSettings[10] == 0) {
        for (int team : RankingTeams(t)) {
            AddWorkRow(work, TeamName(team));
            engine.lastgame_opponent(team, w, rolling);
        }
        return;
    }
    // With separation a game adds two rows, home then away. ApplyRankingStats relies on that
    // order: home is the last row but one, away is the last.
    for (const GamePair& g : RankingGames(t, w)) {
        AddWorkRow(work, TeamName(g.home));
        AddWorkRow(work, TeamName(g.away));
        engine.lastgame_team(g.home, w, rolling);
        engine.lastgame_opponent(g.away, w, rolling);
    }
}

void RequestTeamSheet(DEZarirar& engine, const SharedTables& t, int team, int& statCode) {
    // The destructor puts the code back to 0 on every way out, including the early return and an
    // exception from the engine. Otherwise later figures would still be routed to a sheet.
    struct Reset {
        int& code;
        ~Reset() { code = 0; }
    } reset{statCode};
    const int w = CurrentWeek(t), rolling = RollingGames(t);
    if (!WeekLoaded(t, w)) return;
    // The code must be set before the engine calls, since RouteStats uses it to choose the sheet
    // and its arrays. A home team gets the home code for both calls; any other team gets the away
    // code and only the second call.
    statCode = kSheetAwayCode;
    if (PlaysAtHome(t, w, team)) {
        statCode = kSheetHomeCode;
        engine.lastgame_team(team, w, rolling);
    }
    engine.lastgame_opponent(team, w, rolling);
}

// ---- Routing --------------------------------------------------------------------

StatsTarget RouteStats(int code, bool avgSheet, bool letters, bool numbers) {
    StatsTarget target;
    // Ranking codes are tested first, then sheet codes, and only what is left depends on the
    // display flags. When both flags are set, numbers wins over letters. The sheet codes must stay
    // outside 1 to 18 and 100 to 499, or they would be taken for rankings.
    if ((code >= 1 && code <= 18) || (code >= 100 && code <= 499)) {
        target.route = StatsRoute::Ranking;
    } else if (code >= kSheetAwayCode) {
        target.route = avgSheet ? StatsRoute::AverageSheet : StatsRoute::TotalSheet;
        target.homeArrays = code != kSheetAwayCode;
    } else if (numbers) {
        target.route = StatsRoute::MatchupNumbers;
    } else if (letters) {
        target.route = StatsRoute::MatchupGrades;
    } else {
        target.route = StatsRoute::MatchupValues;
    }
    return target;
}

// ---- Ranking work table -----------------------------------------------------

void SetupWorkTable(GridModel& work, const std::string& heading) {
    // The column order is fixed: ApplyRankingStats, SortWorkGrid and LayoutRanking address name,
    // games and statistic as 1, 2 and 3.
    work.Clear(true);
    work.AddColumn("1", "Team Name");
    work.AddColumn("2", "Games");
    work.AddColumn("3", heading);
}

// Only the name is set. Games and statistic stay unset until ApplyRankingStats fills the row,
// which must happen before further rows are added.
int AddWorkRow(GridModel& work, const std::string& teamName) {
    const int row = work.AddRow();
    work.CellDetails(row, 1, teamName);
    return row;
}

namespace {
// The statistic of one side; none for a code outside the arrays.
std::optional<float> StatisticOf(int code, const StatTotals& totals, const StatAverages& averages) {
    // Code 17 reads totals[16] and code 132 reads averages[32]. Codes 19 to 99 give a negative
    // index and so no value.
    if (code >= 1 && code <= 18) return totals[static_cast<size_t>(code - 1)];
    const int index = code - 100;
    if (index >= 0 && index < static_cast<int>(averages.size())) return averages[static_cast<size_t>(index)];
    return std::nullopt;
}

void FillWorkRow(GridModel& work, int row, float games, std::optional<float> value) {
    work.CellDetails(row, 2, games);
    // A ratio the engine could not form (0/0) ranks as a row without a value.
    if (value && !std::isnan(*value)) work.CellDetails(row, 3, *value);
}
}  // namespace

// Element 18 of the totals holds the number of games. The target is found by counting back from
// the end of the table, so this must run once per request, before the next rows go in.
void ApplyRankingStats(GridModel& work, int code, bool separate, const StatTotals& homeStat,
                       const StatTotals& awayStat, const StatAverages& homeAve, const StatAverages& awayAve) {
    const int last = work.Rows();
    if (!separate) {
        if (last < 1) return;
        // A team without games loses the row that was added for it in advance. This happens only
        // in the unseparated ranking; separated rows stay, even with zero games.
        if (awayStat[18] == 0) {
            work.RemoveRow(last);
            return;
        }
        FillWorkRow(work, last, awayStat[18], StatisticOf(code, awayStat, awayAve));
        return;
    }
    if (last < 2) return;
    FillWorkRow(work, last - 1, homeStat[18], StatisticOf(code, homeStat, homeAve));
    FillWorkRow(work, last, awayStat[18], StatisticOf(code, awayStat, awayAve));
}

// Decides which end of the list comes first: the listed codes run from the smallest value up, such
// as 101 for average points against, and all others from the largest down.
bool RankingAscending(int code) {
    switch (code) {
        case 6: case 8: case 10: case 11: case 13: case 14: case 15: case 18:
        case 101: case 103: case 105: case 106: case 111: case 113: case 127: case 129:
            return true;
        default:
            return false;
    }
}

void SortWorkGrid(GridModel& work, int column, int code) {
    GridSortObject& keys = work.SortObject();
    // Old keys must go first, or the previous sort would still take precedence over the keys added
    // below.
    RunStep([&] { keys.Clear(); });
    if (column == 1 || column == 4) {
        RunStep([&] { keys.Add(column, kSortAscending, kSortText); });
    } else if (column == 2) {
        RunStep([&] { keys.Add(2, kSortDescending, kSortNumeric); });
        // The name is the second key, so teams with equal games come out in alphabetical order.
        // The statistic sort below does the same.
        RunStep([&] { keys.Add(1, kSortAscending, kSortText); });
    } else {
        RunStep([&] { keys.Add(column, RankingAscending(code) ? kSortAscending : kSortDescending, kSortNumeric); });
        RunStep([&] { keys.Add(1, kSortAscending, kSortText); });
    }
    RunStep([&] { work.Sort(); });
}

// ---- Ranking view -----------------------------------------------------------

int64_t TeamColourOf(const SharedTables& t, int team) {
    // A number outside the table gets colour 0 and never reaches the array.
    if (team < 0 || team >= kTeamCount) return 0;
    return ConferenceColour(t.TeamConference[static_cast<size_t>(team)]);
}

int64_t TeamNameColour(const SharedTables& t, const std::string& name) { return TeamColourOf(t, TeamIndex(name)); }

GridView LayoutRanking(const GridModel& work, const SharedTables& t, int code, bool separate) {
    GridView view;
    const int n = work.Rows();
    const bool time = IsTimeCode(code);
    // Times become text here, while other figures stay numbers so that the grid's "0.0" format can
    // act on them.
    auto statValue = [time](double v) -> GridValue {
        if (time) return TimeOfPossessionText(v);
        return static_cast<float>(v);
    };
    float sum = 0;
    int empty = 0;
    int rightRows = 0;
    for (int i = 1; i <= n; ++i) {
        int row = 0, first = 0;
        // The left half takes rows until it is longer than n / 2, then the right half starts again
        // at row 1. With n = 5, teams 1 to 3 go left and 4 and 5 go right; with n = 4 the split is
        // 3 and 1. The left is always longer, which leaves the right side of the last row free for
        // the average.
        if (view.rows <= n / 2.0) {
            row = ++view.rows;
            first = 1;
        } else {
            row = i - view.rows;
            first = 5;
            ++rightRows;
        }
        const std::string name = work.CellText(i, 1);
        view.cells.push_back({row, first, name, TeamNameColour(t, name)});
        view.cells.push_back({row, first + 1, work.CellValue(i, 2), -1});
        const GridValue& stat = work.CellValue(i, 3);
        if (stat.IsNumber()) {
            view.cells.push_back({row, first + 2, statValue(stat.Number()), -1});
            // The addition is done in double but the running sum is kept in single precision, so
            // long lists round at each step.
            sum = static_cast<float>(static_cast<double>(sum) + stat.Number());
        } else {
            ++empty;
        }
    }
    // Rows without a statistic are shown but do not count in the mean: five teams with one empty
    // divide by 4. If no row has a value, the average is left out and the division by zero with
    // it.
    const int counted = n - empty;
    if (counted != 0) {
        if (rightRows >= view.rows) ++view.rows;
        view.cells.push_back({view.rows, 5, separate ? "Average" : "League Ave.", kMeanColour});
        view.cells.push_back({view.rows, 7, statValue(static_cast<double>(sum) / counted), -1});
    }
    return view;
}

void SetupRankingColumns(GridModel& grid, double px, int code) {
    grid.Clear(true);
    // Time statistics arrive as text from LayoutRanking, so they get no number format.
    const std::string format = IsTimeCode(code) ? "" : "0.0";
    grid.AddColumn("1", "Team Name", 0, -1, ShareWidth(px, 0.22));
    grid.AddColumn("2", "Games", 0, -1, ShareWidth(px, 0.1));
    grid.AddColumn("3", "Stat", 0, -1, ShareWidth(px, 0.1), true, format);
    // Column 4 is the gap between the halves; LayoutRanking writes to columns 1 to 3 and 5 to 7.
    grid.AddColumn("4", "", 0, -1, ShareWidth(px, 0.11));
    grid.AddColumn("5", "Team Name", 0, -1, ShareWidth(px, 0.22));
    grid.AddColumn("6", "Games", 0, -1, ShareWidth(px, 0.1));
    grid.AddColumn("7", "Stat", 0, -1, ShareWidth(px, 0.1), true, format);
}

void PlaceView(GridModel& grid, const GridView& view, int rowHeight) {
    // Cell rows in a view count from 1, so the old row count is the offset: with 5 rows present,
    // view row 1 lands on grid row 6. Views can thus be appended one after another. All rows are
    // added before any cell, since cells address them.
    const int first = grid.Rows();
    for (int r = 0; r < view.rows; ++r) grid.AddRow(true, rowHeight > 0 ? rowHeight : -1);
    for (const ViewCell& c : view.cells)
        grid.CellDetails(first + c.row, c.column, c.value, kGridSingleLineEllipsis, -1, c.backColor, c.foreColor);
}

// Searches backwards, so the last coloured cell decides; -1 means no colour of its own. A view
// without coloured cells leaves the current value in force.
int64_t LastTeamColour(const GridView& view, int64_t current) {
    for (auto c = view.cells.rbegin(); c != view.cells.rend(); ++c)
        if (c->foreColor != -1) return c->foreColor;
    return current;
}

// ---- Matchup table -----------------------------------------------------------

void SetupStatsColumns(GridModel& grid, double px) {
    struct Col {
        const char* header;
        double share;
    };
    static constexpr Col kColumns[kMatchupColumns] = {
        {"Team Name", 0.13}, {"Points", 0.065}, {"FD", 0.045}, {"R Yds", 0.065}, {"P Yds", 0.065},
        {"Y/R", 0.045},      {"Y/P", 0.045},    {"R.Att", 0.059}, {"P.Att", 0.059}, {"P C", 0.05},
        {"INT", 0.045},      {"Fum", 0.05},     {"P%", 0.05},     {"Y/Att", 0.06},  {"P/100", 0.065},
        {"TOP", 0.06}};
    grid.Clear(true);
    for (int c = 1; c <= kMatchupColumns; ++c) {
        const Col& col = kColumns[c - 1];
        // Column 1 and the last column hold text, a name and a time or grade, so only 2 to 15 get
        // a decimal format.
        grid.AddColumn(std::to_string(c), col.header, 0, -1, ShareWidth(px, col.share), true,
                       c >= 2 && c <= 15 ? "0.0" : "");
    }
}

// ---- Matchup rows ---------------------------------------------------------------

std::optional<GamePair> MatchupGame(const SharedTables& t, int gameSlot) {
    // Gives no game for an unloaded week or a slot out of range. An empty slot within the range
    // still gives a pair, with the team numbers stored there.
    const int w = CurrentWeek(t);
    if (!WeekLoaded(t, w) || gameSlot < 0 || gameSlot >= kSlotsPerWeek) return std::nullopt;
    return GamePair{gameSlot, t.Game(w - 1, gameSlot, kHomeTeam), t.Game(w - 1, gameSlot, kAwayTeam)};
}

int MatchupIndex(int column) {
    // Each entry is the position of a team's own figure in StatAverages; the allowed figure stands
    // right after it. Column 4 gives 2 for rushing yards, with 3 for rushing yards against. The
    // first two entries only keep the columns aligned, since those columns throw.
    static constexpr int kIndex[kMatchupColumns + 1] = {-1, -1, 0, 26, 2, 4, 8, 10, 18, 16, 20, 22, 24, 14, 12, 28, 32};
    if (column < 2 || column > kMatchupColumns) throw std::out_of_range("matchup column " + std::to_string(column));
    return kIndex[column];
}

std::string MatchupTimeText(double seconds, bool leadingBlank) {
    std::string text = TimeOfPossessionText(seconds);
    // The blank takes the place of a minus sign, so times with and without a sign line up. An
    // empty text stays empty.
    if (leadingBlank && !text.empty() && text[0] != '-') text.insert(0, 1, ' ');
    return text;
}

namespace {
constexpr const char* kDefenseName = "   DEFENSE";

size_t At(int index) { return static_cast<size_t>(index); }

// Own and allowed figures meet in double and are stored as singles.
float Mean(float own, float allowed) {
    return static_cast<float>((static_cast<double>(own) + static_cast<double>(allowed)) / 2);
}
float Sum(float own, float allowed) { return static_cast<float>(static_cast<double>(own) + static_cast<double>(allowed)); }

// A team of the game with its own arrays and its opponent's, away first.
struct Side {
    // The pointers refer to the caller's arrays, so a Side is valid only while those live, here
    // within one layout call.
    int team;
    const StatAverages* own;
    const StatAverages* other;
};
std::array<Side, 2> Sides(const GamePair& g, const StatAverages& home, const StatAverages& away) {
    return {Side{g.away, &away, &home}, Side{g.home, &home, &away}};
}

// One team row of a matchup view: the name, then a cell per statistic column.
template <class Cell>
void AddTeamRow(GridView& view, const std::string& name, int64_t fore, int64_t back, Cell&& cell) {
    // The row count is raised first because view rows are one-based. The callback gets only
    // columns from 2 to kMatchupColumns, the range MatchupIndex accepts.
    const int row = ++view.rows;
    view.cells.push_back({row, 1, name, fore, back});
    for (int c = 2; c <= kMatchupColumns; ++c) view.cells.push_back({row, c, cell(c), fore, back});
}
}  // namespace

GridView MatchupValueRows(const SharedTables& t, int gameSlot, const StatAverages& home, const StatAverages& away,
                          int rowCount, bool picture) {
    GridView view;
    const std::optional<GamePair> game = MatchupGame(t, gameSlot);
    if (!game) return view;
    // One game takes five rows, an odd number, so passing in the grid's row count alternates the
    // shade by itself: 0 is white, 5 cyan, 10 white. Over a picture -1 leaves the background
    // unset.
    const int64_t shade = picture ? -1 : (rowCount % 2 != 0 ? kShadeCyan : kShadeWhite);
    for (const Side& s : Sides(*game, home, away)) {
        const StatAverages& a = *s.own;
        const int64_t colour = TeamColourOf(t, s.team);
        // Two passes per team: 0 reads its own figures under its name, 1 the allowed figures under
        // the defense label. Both come from the same array, one position apart.
        for (int allowed : {0, 1}) {
            AddTeamRow(view, allowed ? kDefenseName : TeamName(s.team), colour, shade, [&](int c) -> GridValue {
                const float v = a[At(MatchupIndex(c) + allowed)];
                if (c == kMatchupColumns) return MatchupTimeText(v, true);
                return v;
            });
        }
    }
    ++view.rows;  // the separator
    return view;
}

namespace {
// The averaged and graded views: a row per team, each cell from the team's
// own figure and the figure its opponent allows.
template <class Cell>
GridView OpponentRows(const SharedTables& t, int gameSlot, const StatAverages& home, const StatAverages& away,
                      Cell&& cell) {
    // Pairs what a team gains with what its opponent gives up: for points, the away row uses
    // away[0] and home[1], the home row home[0] and away[1]. Without a game the view stays empty,
    // with no separator either.
    GridView view;
    const std::optional<GamePair> game = MatchupGame(t, gameSlot);
    if (!game) return view;
    for (const Side& s : Sides(*game, home, away)) {
        AddTeamRow(view, TeamName(s.team), TeamColourOf(t, s.team), -1, [&](int c) -> GridValue {
            const int i = MatchupIndex(c);
            return cell(c, (*s.own)[At(i)], (*s.other)[At(i + 1)]);
        });
    }
    ++view.rows;
    return view;
}
}  // namespace

// Each cell is the midpoint of the two figures: 24 points scored and 30 allowed by the opponent
// show 27.
GridView MatchupNumberRows(const SharedTables& t, int gameSlot, const StatAverages& home, const StatAverages& away) {
    return OpponentRows(t, gameSlot, home, away, [](int c, float own, float allowed) -> GridValue {
        const float v = Mean(own, allowed);
        if (c == kMatchupColumns) return MatchupTimeText(v, false);
        return v;
    });
}

GridView MatchupGradeRows(const SharedTables& t, int gameSlot, const StatAverages& home, const StatAverages& away) {
    return OpponentRows(t, gameSlot, home, away, [](int c, float own, float allowed) -> GridValue {
        // Time is graded on the mean because TopGrade works in minutes per game. The other scales
        // are set for the sum of both figures, so 45 points for the top grade means 22.5 on
        // average.
        if (c == kMatchupColumns) return TopGrade(Mean(own, allowed));
        return MatchupGrade(c, Sum(own, allowed));
    });
}

// Grades by the first limit that x reaches, so each scale must run from high to low. Points of 38
// miss 45 and 41 but reach 37, a C. Where smaller is better the same search runs through the
// letters from F: 1.7 interceptions reach only the fourth limit, 1.6, for a B. Below all four
// limits the fifth letter applies.
std::string MatchupGrade(int column, float x) {
    struct Scale {
        int column;
        bool smallerIsBetter;
        float limits[4];  // best grade's first; single precision, as x is held
    };
    static constexpr Scale kScales[] = {
        {2, false, {45, 41, 37, 35}},      {4, false, {220, 200, 180, 160}}, {5, false, {460, 430, 400, 370}},
        {6, false, {8, 7.66f, 7.33f, 7}},  {7, false, {22.5f, 22, 21.5f, 21}}, {8, false, {60, 54, 47, 40}},
        {9, false, {70, 66, 63, 60}},      {10, false, {47, 42, 37, 32}},    {13, false, {130, 120, 110, 100}},
        {14, false, {14, 13, 12, 11}},     {15, false, {14, 13.2f, 12.6f, 12}},
        {3, true, {6, 5, 4, 3}},           {11, true, {2.5f, 2.2f, 1.9f, 1.6f}}, {12, true, {2.1f, 1.8f, 1.5f, 1.1f}},
    };
    static constexpr const char* kBetterFirst[] = {" A", " B", " C", " D", " F"};
    static constexpr const char* kWorseFirst[] = {" F", " D", " C", " B", " A"};
    for (const Scale& s : kScales) {
        if (s.column != column) continue;
        const char* const* grades = s.smallerIsBetter ? kWorseFirst : kBetterFirst;
        for (int k = 0; k < 4; ++k)
            if (x >= s.limits[k]) return grades[k];
        return grades[4];
    }
    // Reached for a column without a scale, such as 1 or the time column, which MatchupGradeRows
    // sends to TopGrade instead.
    throw std::out_of_range("no grade scale for column " + std::to_string(column));
}

std::string TopGrade(float t) {
    // Dividing by slightly less than 60 keeps whole minutes from being cut to the minute below by
    // rounding error: 1920 seconds give 32.005, so 32 and an A. 1800 seconds give 30, a C.
    const double minutes = std::trunc(static_cast<double>(t) / 59.99);
    if (std::isnan(minutes)) return " F";
    if (minutes >= 32) return " A";
    if (minutes >= 31) return " B";
    if (minutes >= 29) return " C";
    if (minutes >= 28) return " D";
    return " F";
}

// ---- Box scores -------------------------------------------------------------

void SetupBoxScoreColumns(GridModel& grid, double px) {
    // When the columns are already in place only the contents are cleared, so the widths from the
    // first setup stay and px has no effect.
    if (grid.Columns() == kBoxScoreColumns) {
        grid.Clear(false);
        return;
    }
    struct Col {
        const char* caption;
        double share;
    };
    static constexpr Col kColumns[kBoxScoreColumns] = {{"Team", 0.2}, {"PL", 0.105}, {"Score", 0.1}, {"FD", 0.09},
                                                       {"RY", 0.06},   {"RA", 0.06},   {"PY", 0.06},    {"PA", 0.06},
                                                       {"PC", 0.06},   {"INT", 0.07},  {"FUMB", 0.09}};
    grid.Clear(true);
    for (int c = 1; c <= kBoxScoreColumns; ++c)
        grid.AddColumn(std::to_string(c), kColumns[c - 1].caption, 0, -1, ShareWidth(px, kColumns[c - 1].share));
}

std::string BoxScoreWeekHeading(std::string_view weekText) { return "BOXSCORES FOR " + Trim(weekText); }
std::string BoxScoreTeamHeading(int team) { return Trim(TeamName(team)) + " BOXSCORES"; }

namespace {
// Alternates the games' shades, the first cyan; none over a picture.
class GameShade {
public:
    explicit GameShade(bool picture) : picture_(picture) {}
    int64_t Next() {
        colour_ = colour_ == kShadeCyan ? kShadeWhite : kShadeCyan;
        return picture_ ? -1 : colour_;
    }

private:
    bool picture_;
    int64_t colour_ = 0;
};

// The away row, the home row and the separator of slot `slot` in block w.
void AddBoxScore(GridView& view, const SharedTables& t, int w, int slot, int64_t back) {
    // Both lists follow the captions of columns 4 to 11, as the loop below reads fields[c - 4]. A
    // change to the columns must be made in both lists and in SetupBoxScoreColumns.
    static constexpr int kAwayFields[] = {kAwayFirstDowns, kAwayRushYds, kAwayRushAtt, kAwayPassYds,
                                          kAwayPassAtt,    kAwayComp,    kAwayInt,     kAwayFumLost};
    static constexpr int kHomeFields[] = {kHomeFirstDowns, kHomeRushYds, kHomeRushAtt, kHomePassYds,
                                          kHomePassAtt,    kHomeComp,    kHomeInt,     kHomeFumLost};
    for (bool home : {false, true}) {
        const int row = ++view.rows;
        const int team = t.Game(w, slot, home ? kHomeTeam : kAwayTeam);
        const int64_t fore = TeamColourOf(t, team);
        const int points = t.Game(w, slot, home ? kHomePoints : kAwayPoints);
        view.cells.push_back({row, 1, TeamName(team), fore, back});
        // The spread stands only on the home row; the away row gets an empty value so that its
        // cell is still shaded.
        view.cells.push_back({row, 2, home ? GridValue(t.Spread(w, slot)) : GridValue(), fore, back});
        // Negative stored points are shown as 0.
        view.cells.push_back({row, 3, std::max(0, points), fore, back});
        const int* fields = home ? kHomeFields : kAwayFields;
        for (int c = 4; c <= kBoxScoreColumns; ++c)
            view.cells.push_back({row, c, static_cast<int>(t.Game(w, slot, fields[c - 4])), fore, back});
    }
    ++view.rows;
}
}  // namespace

// The week is one-based for WeekGames but AddBoxScore wants the block, hence week - 1. An unloaded
// week gives an empty view.
GridView BoxScoresByWeek(const SharedTables& t, int week, bool picture) {
    GridView view;
    GameShade shade(picture);
    for (const GamePair& g : WeekGames(t, week)) AddBoxScore(view, t, week - 1, g.slot, shade.Next());
    return view;
}

GridView BoxScoresByTeam(const SharedTables& t, int team, const std::vector<std::string>& weekTexts, bool picture) {
    GridView view;
    const int current = CurrentWeek(t);
    if (!WeekLoaded(t, current)) return view;
    GameShade shade(picture);
    // Block current - 1 is the current week, so the list starts with the week before it and goes
    // back to the first. Current week 5 reads blocks 3, 2, 1 and 0; week 1 reads none.
    for (int w = current - 2; w >= 0; --w) {
        for (const GamePair& g : WeekGames(t, w + 1)) {
            if (g.away != team && g.home != team) continue;
            // The shade is taken once per game found, so the title and both team rows share it and
            // weeks without a game do not disturb the alternation.
            const int64_t back = shade.Next();
            const int row = ++view.rows;
            // A week beyond the supplied texts gets an empty title, not an out-of-range read.
            view.cells.push_back({row, 1, w < static_cast<int>(weekTexts.size()) ? weekTexts[At(w)] : "", -1, back});
            AddBoxScore(view, t, w, g.slot, back);
            // At most one game per week is listed, the first in slot order.
            break;
        }
    }
    return view;
}

// The row height is not rounded here, unlike in RowHeightFor. On a screen of 9000, ten rows need
// 3400 and fit, while twenty need 6400 and are held to 60 percent, 5400. An empty grid takes the
// full 60 percent.
double BoxScoreGridHeight(int rows, double screen) {
    const double most = 0.6 * screen;
    const double fitted = rows * (screen / 450) * 15 + 400;
    return rows >= 1 && fitted < most ? fitted : most;
}

// Rethrows the stored exception so that its type can be sorted into an error number. Numbers 5, 6
// and 11 give the date message; a null pointer and unknown types leave 0 and give the settings
// message.
const char* BoxScoreFailureText(std::exception_ptr error) {
    long number = 0;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const RaisedError& e) {
        number = e.Number();
    } catch (const ValueError& e) {
        // ValueError carries no number, so the exact text "Overflow" tells 6 from 5. A different
        // wording would count as 5, which leads to the same message.
        number = std::string_view(e.what()) == "Overflow" ? 6 : 5;
    } catch (const std::overflow_error&) {
        number = 6;
    } catch (const std::invalid_argument&) {
        number = 5;
    } catch (const std::domain_error&) {  // a zero divisor
        number = 11;
    } catch (...) {
    }
    return number == 5 || number == 6 || number == 11 ? kBoxScoreDateFailure : kBoxScoreSettingsFailure;
}

// ---- Team sheets ---------------------------------------------------------------

namespace {
// A sheet row: its label and where offense and defense stand in the array.
struct SheetRowDef {
    const char* label;
    int offense, defense;
};

template <size_t N>
std::vector<SheetRow> SheetRowsOf(const std::array<float, N>& values, const SheetRowDef (&defs)[8]) {
    // The positions in defs are not range-checked, so each must be below the array's size. The
    // rows keep the order of defs.
    std::vector<SheetRow> rows;
    for (const SheetRowDef& d : defs)
        rows.push_back({d.label, values[static_cast<size_t>(d.offense)], values[static_cast<size_t>(d.defense)]});
    return rows;
}
}  // namespace

std::vector<SheetRow> AverageSheetRows(const StatAverages& a) {
    // In the averages defense follows offense directly, in even and odd pairs. These positions are
    // the codes less 100: "Points / 100" at 28 is code 128.
    static constexpr SheetRowDef kRows[8] = {
        {"Points", 0, 1},        {"Rushing Yards", 2, 3},  {"Passing Yards", 4, 5},   {"Yards / Rush", 8, 9},
        {"Yards / Pass", 12, 13}, {"Yards / Point", 6, 7}, {"Points / 100", 28, 29}, {"Ints.", 22, 23}};
    return SheetRowsOf(a, kRows);
}

std::vector<SheetRow> TotalSheetRows(const StatTotals& s) {
    // In the totals defense stands nine places after offense: points at 0 and 9, fumbles at 7 and
    // 16. The layout differs from the averages, so the two tables cannot be exchanged.
    static constexpr SheetRowDef kRows[8] = {
        {"Points", 0, 9},        {"Rushing Yards", 1, 10}, {"Rushing Attempts", 4, 13}, {"Passing Yards", 2, 11},
        {"Pass Attempts", 3, 12}, {"Pass Complet.", 5, 14}, {"Ints.", 6, 15},            {"Fumbles", 7, 16}};
    return SheetRowsOf(s, kRows);
}

// The flag sets only the caption and the number format; the caller must pass rows of the same
// kind, from AverageSheetRows or TotalSheetRows.
void FillSheet(GridModel& grid, bool averages, const std::vector<SheetRow>& rows, double px) {
    const std::string format = averages ? "0.0" : "";
    grid.Clear(true);
    grid.AddColumn("1", averages ? "Average Stats" : "Total Stats", 0, -1, ShareWidth(px, 0.5));
    grid.AddColumn("2", "Offense", 0, -1, ShareWidth(px, 0.24), true, format);
    grid.AddColumn("3", "Defense", 0, -1, ShareWidth(px, 0.24), true, format);
    for (const SheetRow& r : rows) {
        const int row = grid.AddRow();
        grid.CellDetails(row, 1, r.label, kGridSingleLineEllipsis);
        grid.CellDetails(row, 2, r.offense, kGridSingleLineEllipsis);
        grid.CellDetails(row, 3, r.defense, kGridSingleLineEllipsis);
    }
}

// ---- Team List ---------------------------------------------------------------

std::vector<PopupConference> TeamPopup(const std::vector<std::string>& list, const SharedTables& t) {
    std::vector<PopupConference> popup;
    // Links a list position to its popup entry, as skipped positions make the two differ: for "A",
    // an empty text and "B" it holds 0, -1 and 1.
    std::vector<int> entryOfPosition(list.size(), -1);
    for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kTeamListPositions); ++i) {
        if (list[i].empty() || list[i] == "1AA") continue;
        // The size is read before the push, when it equals the index of the entry about to be
        // added.
        entryOfPosition[i] = static_cast<int>(popup.size());
        popup.push_back({list[i], {}});
    }
    for (int team = 0; team < kTeamCount; ++team) {
        const std::string& code = t.TeamConference[static_cast<size_t>(team)];
        if (code == "1AA") continue;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] != code) continue;
            if (entryOfPosition[i] >= 0) popup[static_cast<size_t>(entryOfPosition[i])].teams.push_back(team);
            // The first position with the team's code decides, even if it has no entry, so a
            // repeated code gives a second group without teams. A team whose code is not in the
            // list is left out. Within a group teams stand in order of their number.
            break;
        }
    }
    return popup;
}

// ---- Output -----------------------------------------------------------------


}  // namespace kvx
