/*
 * Turns a week's prediction results and the loaded season tables into what the predictions grid
 * shows. BuildWeeklyRows finds the week's block through WeekBlockOf and makes one row per game,
 * with cells, colours and the betting line. The other functions work on finished cells or results:
 * sort keys, pool values, grid height, pick codes and range limits. Results and table games are
 * matched by slot number, so both must describe the same week.
 */
#include "windows/predictions/core/weekly_rows.h"

#include <cmath>

#include "engine/float_model.h"
#include "engine/tables_access.h"
#include "platform/values.h"
#include "season/teams.h"

namespace kvx::predict {

// The match is exact, so an empty or differently written result gets the fallback colour.
int64_t ResultColour(const std::string& result) {
    if (result == "Win") return kWinColour;
    if (result == "Loss") return kLossColour;
    if (result == "Tie") return kTieColour;
    return kOtherResultColour;
}

// Returns the week's index counted from 0, or -1 when no usable week is selected. Callers must
// test for -1 before using it as an index.
int WeekBlockOf(const SharedTables& t) {
    const double slot = t.FormulaSettings[13];
    // Tested before rounding, because infinity and NaN have no integer value.
    if (!std::isfinite(slot)) return -1;
    const int week = engine::RoundToInt(slot);
    if (week < 1 || week > engine::LoadedWeeks(t)) return -1;
    const int w = week - 1;
    // Both tables must hold the whole block, whatever loaded them.
    if (static_cast<size_t>(w + 1) * kWeekStride > t.Games.size()) return -1;
    if (static_cast<size_t>(w + 1) * kLineStride > t.GameLines.size()) return -1;
    return w;
}

// Without a total the cell stays a number; with one it becomes text, so spread -3 and total 44
// show as "-3/44". PoolValue has to handle both forms.
GridValue LineCell(float spread, float total) {
    if (total == 0) return GridValue(spread);
    return GridValue(FloatText(spread) + "/" + FloatText(total));
}

namespace {

GridValue TeamCell(const SharedTables& t, int team, int64_t& colour) {
    const std::string& code = engine::TeamCode(t, team);
    colour = static_cast<int64_t>(ConferenceColour(code));
    return GridValue(TeamName(team) + "(" + code + ")");
}

}  // namespace

std::vector<GameRow> BuildWeeklyRows(const WeeklyTable& results, const SharedTables& t, int first,
                                     int existingRows, bool picture, bool everyGameOfRun) {
    std::vector<GameRow> rows;
    const int w = WeekBlockOf(t);
    if (w < 0) return rows;
    const bool everyGame = everyGameOfRun || t.FormulaSettings[24] < 0;
    int count = existingRows;
    for (int g = std::max(first, 0); g < kSlotsPerWeek; ++g) {
        const int away = t.Game(w, g, kAwayTeam), home = t.Game(w, g, kHomeTeam);
        // The first slot without teams ends the week; later slots are not looked at.
        if (away + home < 1) break;
        const WeeklyRow& res = results[static_cast<size_t>(g)];
        if (res.Empty && !everyGame) continue;
        // Skipped games use no row number. Starting from 0 existing rows, with games 0 and 2
        // shown, the rows are 1 and 2 while the slots stay 0 and 2.
        if (count < g + 1) ++count;
        GameRow r;
        r.row = count;
        r.slot = g;
        r.back = picture ? -1 : (count % 2 == 1 ? kOddRowColour : kEvenRowColour);
        // Comes after the stripe colour so that a neutral site overrides it, in picture mode too.
        if (t.Game(w, g, kHomeField) == 0) r.back = kNeutralSiteColour;
        r.fore.fill(-1);
        // The column constants count from 1 and the arrays from 0; these two helpers make the
        // shift in one place.
        auto cell = [&r](int column) -> GridValue& { return r.cells[static_cast<size_t>(column - 1)]; };
        auto fore = [&r](int column) -> int64_t& { return r.fore[static_cast<size_t>(column - 1)]; };
        cell(kColPick) = GridValue(TeamName(res.Pick));
        fore(kColPick) = kPickColour;
        cell(kColAway) = TeamCell(t, away, fore(kColAway));
        cell(kColHome) = TeamCell(t, home, fore(kColHome));
        // An unpredicted game shown during a search has no points yet.
        if (!res.Empty) {
            cell(kColHomePoints) = GridValue(res.Home);
            cell(kColAwayPoints) = GridValue(res.Away);
        }
        const int awayPts = t.Game(w, g, kAwayPoints), homePts = t.Game(w, g, kHomePoints);
        // At 0 - 0 the result and score cells stay empty.
        if (awayPts + homePts >= 1) {
            cell(kColWinLoss) = GridValue(res.Result);
            fore(kColWinLoss) = ResultColour(res.Result);
            cell(kColScore) = GridValue(std::to_string(awayPts) + " - " + std::to_string(homePts));
        }
        cell(kColLine) = LineCell(t.Spread(w, g), t.Total(w, g));
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string NoGamesHeader(const std::string& conference, const std::string& week) {
    return "No Games scheduled in the " + conference + " on " + week;
}

// A pixel is 15 twips at 96 dots per inch. Ten rows of 20 pixels give 20 * 15 * 10 + 380 = 3380;
// in a window 4000 high that is cut to 3000. A window under 1000 gives 0 rather than a negative
// height.
double GridHeightTwips(int firstRowHeightPixels, int rows, double windowHeightTwips) {
    double h = rows > 0 ? static_cast<double>(firstRowHeightPixels) * 15 * rows + 380 : 410;
    if (h > windowHeightTwips - 1000) h = windowHeightTwips - 1000;
    return std::max(0.0, h);
}

double PoolValue(const GridValue& home, const GridValue& away, const GridValue& line) {
    // The spread of a "spread/total" text goes back to the stored single
    // value, so the sum is the one the tables give.
    const double spread = line.IsText() ? static_cast<double>(static_cast<float>(line.SortNumber())) : line.SortNumber();
    // Halves go to the even number: 24 against 20 with a spread of -6.5 gives 2.5, which becomes
    // 2.
    return RoundHalfEven(std::fabs(home.SortNumber() - away.SortNumber() + spread));
}

GridSortKey SortKeyFor(int column) {
    switch (column) {
        case kColAwayPoints:
        case kColHomePoints:
        case kColLine: return {column, kSortDescending, kSortNumeric};
        case kColPick:
        // Descending text order puts "Win" first, then "Tie", then "Loss".
        case kColWinLoss: return {column, kSortDescending, kSortText};
        default: return {column, kSortAscending, kSortText};
    }
}

std::vector<std::string> PickCodes(const WeeklyTable& results) {
    std::vector<std::string> codes(results.size());
    // A game without a prediction gets three blanks, so each code keeps the index of its slot.
    for (size_t g = 0; g < results.size(); ++g)
        codes[g] = results[g].Empty ? std::string("   ") : TeamShortName(results[g].Pick);
    return codes;
}

// Rounds by writing the number with one decimal and reading it back, so 3.14 becomes 3.1.
double RoundTenth(double value) { return LeadingNumber(FormatNumber(value, "0.0")); }
double RoundTenth(float value) { return LeadingNumber(FormatNumber(value, "0.0")); }

RangeLimits RangeTable(const WeeklyTable& results, float min, float max, bool totals) {
    RangeLimits out;
    const double lo = RoundTenth(min), hi = RoundTenth(max);
    for (size_t g = 0; g < results.size(); ++g) {
        const WeeklyRow& r = results[g];
        // Skipped games keep filled unset, which tells them apart from games with limits.
        if (r.Empty) continue;
        const double h = RoundTenth(r.Home), a = RoundTenth(r.Away);
        auto set = [&](int k, double v) { out.entry[static_cast<size_t>(k)][g] = static_cast<float>(RoundTenth(v)); };
        if (!totals) {
            // The shifts of 0.05 narrow the range at both ends. With home 24, away 20 and a range
            // of 3 to 5, m is -4: entries 1 and 2 are -7.05 and -8.95, entries 4 and 5 are -0.95
            // and 0.95, before rounding to tenths.
            const double m = a - h;
            set(1, m - lo - 0.05);
            set(2, m - hi + 0.05);
            set(4, m + lo + 0.05);
            set(5, m + hi - 0.05);
        } else {
            // For totals the signs swap, so entries 1 and 2 lie above the sum. With the same
            // numbers s is 44, giving 47.05 and 48.95 above and 40.95 and 39.05 below, before
            // rounding.
            const double s = h + a;
            set(1, s + lo + 0.05);
            set(2, s + hi - 0.05);
            set(4, s - lo - 0.05);
            set(5, s - hi + 0.05);
        }
        out.filled[g] = true;
    }
    return out;
}

}  // namespace kvx::predict
