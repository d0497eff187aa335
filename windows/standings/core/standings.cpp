/*
 * Turns the shared season tables into won-lost rows, schedule rows, a points chart and output
 * texts, and writes the first two into a grid. The table readers CountStandings, BuildSchedule and
 * BuildPointsChart begin with CurrentBlock and return nothing when it finds no loaded current
 * week. For the standings, SetupStandingsColumns must run before FillStandings, which ends by
 * sorting on hidden ranking columns. FillSchedule rebuilds the same grid with its own columns, and
 * the next standings setup notices this by the column count. Nothing is kept here between calls:
 * all state is in the tables and grid passed in.
 */
#include "windows/standings/core/standings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/replace_file.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "season/teams.h"

namespace kvx {

namespace {

// Red sits in the low byte and blue in the high one, the order Windows uses for colour values.
constexpr int64_t kGreen = 0x8000;
constexpr int64_t kRed = 0xFF;
constexpr int64_t kBlue = 0xFF0000;

bool ValidTeam(int team) { return team >= 0 && team < kTeamCount; }

// The week blocks the tables hold whole.
int LoadedBlocks(const SharedTables& t) {
    const size_t byGames = t.Games.size() / kWeekStride;
    const size_t byLines = t.GameLines.size() / kLineStride;
    // The smaller count wins so that one block index is good for both arrays: 12 whole weeks of
    // games with 10 of lines give 10. Integer division has already dropped a partial last week.
    return static_cast<int>(std::min(byGames, byLines));
}

// The current week as a block index; nothing when no season is loaded or the
// week lies outside the loaded ones.
std::optional<int> CurrentBlock(const SharedTables& t) {
    if (t.SeasonStart.empty()) return std::nullopt;
    // Slot 13 counts weeks from 1, so week 7 becomes block 6.
    const double d = RoundHalfEven(static_cast<double>(t.FormulaSettings[13]) - 1.0);
    // The negated test also rejects a NaN, and the range is checked while the value is still a
    // double, so a huge number never reaches the cast to int.
    if (!(d >= 0) || d >= LoadedBlocks(t)) return std::nullopt;
    return static_cast<int>(d);
}

// Indexes without a range check, so a team number read from the games must pass ValidTeam first.
const std::string& Conf(const SharedTables& t, int team) { return t.TeamConference[static_cast<size_t>(team)]; }

}  // namespace

StandingsFilters FiltersFromBoxes(int allgames, int home, int away, int fav, int adog) {
    StandingsFilters f;
    if (allgames == 1) {
        f.HomeFlag = f.AwayFlag = f.FavFlag = f.DogFlag = 1;
        return f;
    }
    f.HomeFlag = home;
    f.AwayFlag = away;
    // Leaving both places unticked would count no game at all, so it is read as both. The
    // favourite and underdog flags may both stay 0, because CountStandings takes that as no
    // restriction.
    if (f.HomeFlag == 0 && f.AwayFlag == 0) f.HomeFlag = f.AwayFlag = 1;
    f.FavFlag = fav;
    f.DogFlag = adog;
    return f;
}

std::vector<std::string> ConferenceChoices(const std::vector<std::string>& frameCodes) {
    std::vector<std::string> out;
    out.reserve(frameCodes.size() + 1);
    // This entry takes position 0, so frame code i stands at position i + 1.
    out.emplace_back(kAllConferences);
    out.insert(out.end(), frameCodes.begin(), frameCodes.end());
    return out;
}

int InitialConferenceIndex(std::string_view stored, int count) {
    return StoredChoiceIndex(stored, count, count > 1 ? 1 : 0);
}

int StoredChoiceIndex(std::string_view stored, int count, int fallback) {
    while (!stored.empty() && stored.front() == ' ') stored.remove_prefix(1);
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    int value = 0;
    // The whole text must be a number: "1.5" stops at the point and "12x" at the x, and both give
    // the fallback, as does a number too large for an int. "-1" parses but fails the range test
    // below.
    const auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
    if (stored.empty() || ec != std::errc() || end != stored.data() + stored.size()) return fallback;
    return value >= 0 && value < count ? value : fallback;
}

bool IsListedUnder(std::string_view code, std::string_view chosen) {
    // The exact match comes first, so choosing "1AA" lists that division even though "All
    // Conferences" leaves it out. Codes of fewer than two characters are left out of the full list
    // as well.
    if (code == chosen) return true;
    return chosen == kAllConferences && code != "1AA" && code.size() >= 2;
}

std::vector<StandingsRow> CountStandings(const SharedTables& t, const StandingsFilters& f) {
    std::vector<StandingsRow> rows;
    const std::optional<int> current = CurrentBlock(t);
    if (!current) return rows;
    const int last = *current;
    int first = -1;
    // Takes the first start not after the current week, which is the current season only because
    // SeasonStart runs from newest to oldest. With starts 20 and 0, block 25 gives 20 and block 12
    // gives 0.
    for (int start : t.SeasonStart)
        if (start <= last) {
            first = start;
            break;
        }
    if (first < 0) return rows;

    // One pass over the games counts every team at once; the listed ones are
    // taken afterwards.
    std::vector<StandingsRow> all(kTeamCount);
    // With neither role flag set a game counts whatever side of the line the team was on.
    const bool anyRole = f.FavFlag == 0 && f.DogFlag == 0;
    auto counts = [&](bool favourite) {
        return anyRole || (favourite && f.FavFlag == 1) || (!favourite && f.DogFlag == 1);
    };
    for (int w = first; w <= last; ++w) {
        const int16_t* g = t.Games.data() + static_cast<size_t>(w) * kWeekStride;
        const float* lines = t.GameLines.data() + static_cast<size_t>(w) * kLineStride;
        for (int s = 0; s < kSlotsPerWeek; ++s, g += kFieldsPerSlot) {
            const int away = g[kAwayTeam], home = g[kHomeTeam];
            const int as = g[kAwayPoints], hs = g[kHomePoints];
            // Points that add up to less than 1 mean the game is passed over, which covers -1 to
            // -1 as well as 0 to 0.
            if (as + hs < 1) continue;
            // Equal team numbers mark a slot without a game. The range checks must come before
            // Conf and the indexing of the tally below.
            if (away == home || !ValidTeam(away) || !ValidTeam(home)) continue;
            if (f.inConf && Conf(t, away) != Conf(t, home)) continue;
            // The line is seen from the away team: above 0 the away team is favoured by that many
            // points. At exactly 0 the home team is treated as the favourite.
            const double L = lines[s * 2];
            // The two halves are independent, so one game can count for both teams, for one of
            // them or for neither, depending on the flags.
            if (f.AwayFlag == 1 && counts(L > 0)) {
                StandingsRow& r = all[static_cast<size_t>(away)];
                // The away team must win by more than the line. With a line of 3 and a score of 24
                // to 20, cover is 21; the home team's 20 is below it, so this is a win against the
                // spread.
                const double cover = as - L;
                if (hs == cover) ++r.AP;
                else if (hs < cover) ++r.AW;
                else ++r.AL;
                if (as > hs) ++r.W;
                else if (as < hs) ++r.L;
                else ++r.T;
                r.PF += as;
                r.PA += hs;
            }
            if (f.HomeFlag == 1 && counts(L <= 0)) {
                StandingsRow& r = all[static_cast<size_t>(home)];
                // The mirror of the away test: for the same game cover is 20 + 3 = 23, and the
                // away team's 24 is above it, a loss for the home team. A line of -7 takes 7
                // points off the home score.
                const double cover = hs + L;
                if (as == cover) ++r.AP;
                else if (as < cover) ++r.AW;
                else ++r.AL;
                if (hs > as) ++r.W;
                else if (hs == as) ++r.T;
                else ++r.L;
                r.PF += hs;
                r.PA += as;
            }
        }
    }
    for (int team = 0; team < kTeamCount; ++team) {
        if (!IsListedUnder(Conf(t, team), f.conference)) continue;
        // The tally entries still carry team -1, so the number is set on the copy. A listed team
        // without a counted game still gets a row, with all zeros.
        StandingsRow r = all[static_cast<size_t>(team)];
        r.team = team;
        rows.push_back(r);
    }
    return rows;
}

GridValue RankingValue(int wins, int losses, int ties) {
    if (wins + losses + ties < 1) return GridValue("0");
    const double w = wins, l = losses;
    // Ties enter only the divisor. A 7-3-0 record gives 0.7 + 0.007 - 0.003 = 0.704, and the small
    // terms put 10-0 (1.010) above 1-0 (1.001), which the fraction alone would leave equal.
    return GridValue(w / (w + l + ties) + 0.001 * w - 0.001 * l);
}

std::string StandingsTeamName(const SharedTables& t, int team) {
    if (!ValidTeam(team)) return TeamName(team);
    const std::string& own = t.TeamNames[static_cast<size_t>(team)];
    // A stored name of one character or none counts as missing and gives way to the built-in name.
    return own.size() > 1 ? own : TeamName(team);
}

int StandingsTeamIndex(const SharedTables& t, std::string_view name) {
    // Matches the length rule of StandingsTeamName: so short a text is never taken from the tables
    // as a name. The stored names are searched before the built-in ones because they are what the
    // grid shows, and the lowest team number wins if two are the same.
    if (name.size() <= 1) return -1;
    for (int team = 0; team < kTeamCount; ++team)
        if (t.TeamNames[static_cast<size_t>(team)] == name) return team;
    return TeamIndex(name);
}

void SetupStandingsColumns(GridModel& grid, int px) {
    // A different count means the grid is new or still holds the schedule, so the columns are
    // rebuilt. Otherwise only the rows go, and px has no effect on the existing columns.
    if (grid.Columns() != kStandingsColumns) {
        grid.Clear(true);
        auto width = [px](double fraction) { return static_cast<int>(RoundHalfEven(px * fraction)); };
        grid.AddColumn("1", "Team", 0, -1, width(0.3));
        grid.AddColumn("2", "W-L-T", 0, -1, width(0.2));
        grid.AddColumn("3", "W-L(ATS)", 0, -1, width(0.2));
        grid.AddColumn("4", "PF", 0, -1, width(0.11));
        grid.AddColumn("5", "PA", 0, -1, width(0.11));
        // Columns 6 and 7 are hidden and hold the ranking values that SetStandingsSortKeys uses in
        // place of the record texts in columns 2 and 3.
        grid.AddColumn("6", "", 0, -1, -1, false);
        grid.AddColumn("7", "", 0, -1, -1, false);
    } else {
        grid.Clear();
    }
}

// Writes the visible texts and the hidden ranking values together, so each row carries its own
// sort keys. The cells are addressed by position and rely on the order in which
// SetupStandingsColumns added the columns.
void FillStandings(GridModel& grid, const SharedTables& t, const std::vector<StandingsRow>& rows,
                   int64_t back) {
    constexpr int64_t flags = kGridSingleLineEllipsis;
    int r = 0;
    for (const StandingsRow& s : rows) {
        ++r;
        auto text = [](int a, int b, int c) {
            return std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(c);
        };
        grid.CellDetails(r, 1, StandingsTeamName(t, s.team), flags, -1, back, ConferenceColour(Conf(t, s.team)));
        grid.CellDetails(r, 2, text(s.W, s.L, s.T), flags, -1, back);
        grid.CellDetails(r, 3, text(s.AW, s.AL, s.AP), flags, -1, back);
        grid.CellDetails(r, 4, static_cast<int16_t>(s.PF), flags, -1, back, kGreen);
        grid.CellDetails(r, 5, static_cast<int16_t>(s.PA), flags, -1, back, kRed);
        grid.CellDetails(r, 6, RankingValue(s.W, s.L, s.T), flags, -1, back);
        grid.CellDetails(r, 7, RankingValue(s.AW, s.AL, s.AP), flags, -1, back);
    }
    // Sorting comes last because it needs the ranking values of all rows; the rows arrive in team
    // number order.
    SortByColumn(grid, 2);
}

void SetStandingsSortKeys(GridModel& grid, int column) {
    GridSortObject& keys = grid.SortObject();
    keys.Clear();
    const std::string key = grid.ColumnKey(column);
    if (key == "1") {
        keys.Add(column, kSortAscending, kSortText);
        return;
    }
    // As text "10-1-0" would come before "9-2-0", so columns 2 and 3 sort by the numbers in
    // columns 6 and 7 (column + 4). The points columns sort by their own values.
    keys.Add(key == "2" || key == "3" ? column + 4 : column, kSortDescending, kSortNumeric);
    // Teams with equal values are then ordered by name.
    keys.Add(1, kSortAscending, kSortText);
}

void SortByColumn(GridModel& grid, int column) {
    SetStandingsSortKeys(grid, column);
    // The previous redraw state is put back rather than simply switched on, so a caller that has
    // already turned drawing off keeps it off.
    const bool redraw = grid.Redraw();
    grid.SetRedraw(false);
    grid.Sort();
    grid.SetRedraw(redraw);
}

double GridHeightFor(int rows, double room) {
    // Each row takes 300 twips and 380 are added once: 10 rows want 3380. With room for 2000 the
    // result is 2000, and a negative room gives 0.
    const double want = rows * 300.0 + 380.0;
    return std::max(0.0, std::min(want, room));
}

// ---------------------------------------------------------------- schedule

std::vector<ScheduleRow> BuildSchedule(const SharedTables& t, int team, bool inConf) {
    std::vector<ScheduleRow> rows;
    const std::optional<int> current = CurrentBlock(t);
    if (!current || !ValidTeam(team)) return rows;
    // The season may end after the last loaded week, so the end is clamped to a block that can be
    // read.
    const int end = std::min(SeasonEndOf(t, *current), LoadedBlocks(t) - 1);
    for (int w = 0; w <= end; ++w) {
        for (int s = 0; s < kSlotsPerWeek; ++s) {
            const int away = t.Game(w, s, kAwayTeam), home = t.Game(w, s, kHomeTeam);
            if (away != team && home != team) continue;
            if (away == home) continue;
            // The opponent's number comes from the tables, so both numbers are checked before Conf
            // uses them as indexes.
            if (inConf && (!ValidTeam(away) || !ValidTeam(home) || Conf(t, away) != Conf(t, home))) continue;
            ScheduleRow r;
            r.week = w;
            r.slot = s;
            r.away = away;
            r.home = home;
            r.awayScore = t.Game(w, s, kAwayPoints);
            r.homeScore = t.Game(w, s, kHomePoints);
            const float line = t.Spread(w, s), ou = t.Total(w, s);
            // A total of 0 means none is known, and the line stays a number. Otherwise the cell
            // becomes text that joins the two, such as "-3/44.5".
            r.line = ou == 0 ? GridValue(line) : GridValue(FloatText(line) + "/" + FloatText(ou));
            // For a game still at -1 to -1 the sum is negative, and both results stay empty.
            // Unlike in CountStandings, 0 to 0 passes here and gives a straight "PUSH".
            if (r.awayScore + r.homeScore >= 0) {
                const double as = r.awayScore, hs = r.homeScore, L = line;
                auto result = [](double mine, double theirs) {
                    return mine > theirs ? "WIN" : mine == theirs ? "PUSH" : "LOSS";
                };
                if (away == team) {
                    // The same spread test as in CountStandings with the line moved to the
                    // opponent's side. At 24 to 20 with a line of 3 the away team compares 24 with
                    // 23 and wins, the home team 20 with 21 and loses; a line of 4 makes both a
                    // push.
                    r.ats = result(as, hs + L);
                    r.straight = result(as, hs);
                } else {
                    r.ats = result(hs, as - L);
                    r.straight = result(hs, as);
                }
            }
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

// Only the start of the text is compared, so anything after the result word does not change the
// colour. An empty text, as an unplayed game has, gives -1.
int64_t ResultColour(std::string_view text) {
    if (text.substr(0, 3) == "WIN") return kGreen;
    if (text.substr(0, 4) == "PUSH") return kBlue;
    if (text.substr(0, 4) == "LOSS") return kRed;
    return -1;
}

void FillSchedule(GridModel& grid, const SharedTables& t, int team, const std::vector<ScheduleRow>& rows,
                  const std::vector<std::string>& weekLabels, int W, int64_t nameColour) {
    grid.Clear(true);
    // Widths are cut down to whole pixels here, whereas SetupStandingsColumns rounds them.
    auto width = [W](double fraction) { return static_cast<int>(W * fraction); };
    grid.AddColumn("1", "Week", 2, -1, width(0.16));
    grid.AddColumn("3", "Away Team", 2, -1, width(0.2));
    grid.AddColumn("4", "Score", 2, -1, width(0.065));
    grid.AddColumn("5", "Home Team", 2, -1, width(0.2));
    // This hidden column takes position 5, so the home score goes to cell 6. Cells are written by
    // position, which differs from the key texts: key "3" is at position 2.
    grid.AddColumn("6", "", 0, -1, -1, false);
    grid.AddColumn("7", "Score", 2, -1, width(0.065));
    grid.AddColumn("8", "Line", 2, -1, width(0.09));
    grid.AddColumn("9", "ATS", 2, -1, width(0.09));
    grid.AddColumn("10", "Straight", 2, -1, width(0.09));
    constexpr int64_t centre = kGridAlignCentre;
    int r = 0;
    for (const ScheduleRow& g : rows) {
        r = grid.AddRow();
        // A week beyond the chooser's entries gets an empty label instead of reading past the end
        // of the list.
        const bool labelled = g.week >= 0 && g.week < static_cast<int>(weekLabels.size());
        grid.SetCellText(r, 1, labelled ? weekLabels[static_cast<size_t>(g.week)] : std::string());
        grid.CellDetails(r, 2, StandingsTeamName(t, g.away), -1, -1, -1, g.away == team ? nameColour : -1);
        // A score below 0 leaves its cell blank, so an unplayed game shows no -1.
        if (g.awayScore >= 0) grid.CellDetails(r, 3, g.awayScore, centre);
        grid.CellDetails(r, 4, StandingsTeamName(t, g.home), -1, -1, -1, g.home == team ? nameColour : -1);
        if (g.homeScore >= 0) grid.CellDetails(r, 6, g.homeScore, centre);
        grid.CellDetails(r, 7, g.line, centre);
        grid.CellDetails(r, 8, g.ats, centre, -1, -1, ResultColour(g.ats));
        grid.CellDetails(r, 9, g.straight, centre, -1, -1, ResultColour(g.straight));
    }
}

// ---------------------------------------------------------------- chart

std::optional<PointsChart> BuildPointsChart(const SharedTables& t, int team) {
    const std::optional<int> current = CurrentBlock(t);
    if (!current || !ValidTeam(team)) return std::nullopt;
    const int last = *current;
    // Unlike the schedule, which goes back to the oldest loaded week, the chart begins with the
    // current season.
    const int first = SeasonStartOf(t, last);
    PointsChart chart;
    chart.title = "Points Scored For / Against - " + StandingsTeamName(t, team);
    chart.data.assign(3, {});
    double forSum = 0, againstSum = 0;
    int played = 0;
    for (int w = first; w <= last; ++w) {
        for (int s = 0; s < kSlotsPerWeek; ++s) {
            const int away = t.Game(w, s, kAwayTeam), home = t.Game(w, s, kHomeTeam);
            if ((away != team && home != team) || away == home) continue;
            const bool isAway = away == team;
            const int opponent = isAway ? home : away;
            const int mine = t.Game(w, s, isAway ? kAwayPoints : kHomePoints);
            const int theirs = t.Game(w, s, isAway ? kHomePoints : kAwayPoints);
            chart.data[0].emplace_back(TeamShortName(opponent));
            // An unplayed game keeps its opponent's name and gets empty values, so the three data
            // rows stay equally long and each column still belongs to one game. It is left out of
            // the sums and the divisor.
            if (mine < 0 || theirs < 0) {
                chart.data[1].emplace_back(std::monostate{});
                chart.data[2].emplace_back(std::monostate{});
            } else {
                chart.data[1].emplace_back(static_cast<double>(mine));
                chart.data[2].emplace_back(static_cast<double>(theirs));
                forSum += mine;
                againstSum += theirs;
                ++played;
            }
            break;  // the first game of the week only
        }
    }
    // Counts games, not results: two scheduled games are enough even if neither has been played.
    if (chart.data[0].size() < 2) return std::nullopt;
    auto average = [played](double sum) {
        if (played == 0) return std::string("0");
        // The average is cut to one decimal as text, then read back as a number and written again:
        // 73 points in 3 games show as 24.3.
        return DoubleText(LeadingNumber(FormatNumber(sum / played, "0.0")));
    };
    chart.forLabel = "Points For (" + average(forSum) + ")";
    chart.againstLabel = "Points Against (" + average(againstSum) + ")";
    return chart;
}

// ---------------------------------------------------------------- output

std::string HtmlPrintTitle(float week) { return "Korvex Standings for Week " + FloatText(week); }

PrintHeadings StandingsPrintHeadings(std::string_view weekText, std::string_view today) {
    // The first heading is nothing but line breaks; the wording is all in the second.
    return {"\r\n\r\n", "Standings by Korvex for " + std::string(weekText) + " - Printed " + std::string(today)};
}

PrintHeadings SchedulePrintHeadings(std::string_view teamName, std::string_view today) {
    return {std::string(teamName) + "'s Schedule\r\n", "\r\nBy Korvex - " + std::string(today)};
}

// ---------------------------------------------------------------- update notice

std::string UpToDatePage(std::string_view customData, std::string_view otherData, std::string_view version) {
    std::string out;
    // Every call ends its line with CR LF, while the "\par" in the texts is what starts a new
    // paragraph in RTF. No RTF header or closing brace is added here, so these must come from
    // customData and otherData.
    auto line = [&out](std::string_view a, std::string_view b = {}) {
        out.append(a);
        out.append(b);
        out.append("\r\n");
    };
    line(customData);
    line("Your version - ", std::string(version) + "\\par");
    line("Is the current version.\\par");
    line(otherData, "\\par");
    return out;
}

std::string UpdateAvailablePage(std::string_view version, std::string_view downloadUrl, std::string_view customData,
                                std::string_view otherData, std::string_view runningVersion) {
    std::string out;
    auto line = [&out](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
        out.append(a);
        out.append(b);
        out.append(c);
        out.append("\r\n");
    };
    line(customData);
    line("New Version available - ", version, "\\par");
    line("Your version - ", runningVersion, "\\par");
    line("Click to download now ", downloadUrl, "\\par\\par");
    // In RTF "\fs18" sets the size in half points, so the note is in 9 point, and so is what
    // follows until another size is set.
    line("\\fs18 NOTE: To avoid having to reboot your computer after installation,\\par");
    line("you should exit Korvex before running the downloaded file.\\par");
    // Written without the "\par" that UpToDatePage adds after the same text.
    line(otherData);
    return out;
}

std::string ReplaceFileContents(const std::string& path, std::string_view contents) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // Earlier versions wrote through "~<name>.tmp"; one a kill left goes now.
    std::error_code ec;
    // For "update.rtf" this is "~update.rtf.tmp" in the same folder. The error code form does not
    // throw, and its result is ignored because usually there is no such file and a failure here
    // must not stop the write.
    fs::remove(target.parent_path() / ("~" + target.filename().string() + ".tmp"), ec);
    FileFailure failure;
    // An empty result stands for success, so callers test the returned text itself; on failure it
    // is the system's message for the recorded error number.
    if (!ReplaceFileAtomically(target, contents, &failure)) return std::strerror(failure.number);
    return {};
}

}  // namespace kvx
