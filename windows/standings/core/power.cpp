/*
 * Turns the chooser's text into a week and a list of power table rows, has the engine calculate
 * them, and fills and sorts a grid with the results. PlanPowerRequest builds the request and
 * PowerLister::List runs it; the engine's event must reach OnPowerRating while List is still
 * inside the engine call, because pending_ names the rows only for that time. SetupPowerColumns
 * has to come first, since List clears rows and relies on the columns being there.
 */
#include "windows/standings/core/power.h"

#include <algorithm>
#include <exception>

#include "engine/tables_access.h"
#include "platform/services.h"
#include "platform/values.h"
#include "season/teams.h"
#include "windows/standings/core/standings.h"

namespace kvx {

namespace {

constexpr const char* kLowerDivision = "1AA";
constexpr int64_t kOffenceColour = 0x800000;
constexpr int64_t kDefenceColour = 0x80;
constexpr int64_t kTotalColour = 0x8000;
constexpr double kTwipsPerPixel = 15;

// The engine tells each of its requests' problems once; a refresh of the
// conference view makes one request per row, so the same complaint would come
// back for every row. This passes each text on once per refresh.
class OncePerRefresh : public MessageService {
public:
    // inner_ takes the engine's current service before the body replaces it, and the destructor
    // puts it back, so the object must not outlive the engine.
    explicit OncePerRefresh(DEZarirar& engine) : engine_(engine), inner_(engine.Messages) { engine_.Messages = this; }
    ~OncePerRefresh() override { engine_.Messages = inner_; }
    MsgAnswer Show(std::string_view text, std::string_view title, MsgButtons buttons, MsgIcon icon) override {
        // Only the text is compared, so the same text under another title also counts as a repeat.
        // A repeat, or a missing inner service, is answered with OK without showing anything.
        if (!inner_ || std::find(shown_.begin(), shown_.end(), text) != shown_.end()) return MsgAnswer::OK;
        shown_.emplace_back(text);
        return inner_->Show(text, title, buttons, icon);
    }

private:
    DEZarirar& engine_;
    MessageService* inner_;
    std::vector<std::string> shown_;
};

}  // namespace

std::vector<std::string> PowerChoices(const std::vector<std::string>& frameCodes) {
    std::vector<std::string> out;
    for (const std::string& code : frameCodes)
        if (code != kLowerDivision) out.push_back(code);
    out.emplace_back(kAllConferences);
    out.emplace_back(kConferencePR);
    return out;
}

int PowerChoiceIndex(std::string_view stored, int count) { return StoredChoiceIndex(stored, count, 0); }

std::optional<PowerRequest> PlanPowerRequest(const SharedTables& t, std::string_view chosen, int frameCodeCount) {
    if (t.SeasonStart.empty()) return std::nullopt;
    const double week = RoundHalfEven(t.FormulaSettings[13]);
    // Written as a negated comparison so that NaN is refused too. Rounding comes first: 0.5
    // becomes 0 and is refused, 1.5 becomes week 2.
    if (!(week >= 1) || week > engine::LoadedWeeks(t)) return std::nullopt;
    PowerRequest r;
    r.week = static_cast<int>(week);
    if (chosen == kConferencePR) {
        r.conferences = true;
        // These are positions in the frame's own code list, which OnPowerRating uses to look up
        // labels, not positions in PowerChoices, where dropping "1AA" shifts the later entries.
        for (int i = 0; i < frameCodeCount; ++i) r.items.push_back(i);
        return r;
    }
    // A choice that matches no team still gives a request, with an empty list; only a missing
    // season or a bad week gives none.
    for (int team = 0; team < kTeamCount; ++team)
        if (IsListedUnder(t.TeamConference[static_cast<size_t>(team)], chosen)) r.items.push_back(team);
    return r;
}

void SetupPowerColumns(GridModel& grid, double gridWidthTwips) {
    grid.Clear(true);
    auto width = [gridWidthTwips](double fraction) {
        // A grid 9000 twips wide gives 0.40 * 9000 / 15 = 240 pixels for the names and 54 for each
        // number column, using 94% of the width in all.
        return static_cast<int>(RoundHalfEven(fraction * gridWidthTwips / kTwipsPerPixel));
    };
    grid.AddColumn("1", "Teams", 0, -1, width(0.40));
    const char* headers[] = {"OPR", "DPR", "TPR", "OSS", "DSS", "TSS"};
    for (int i = 0; i < 6; ++i)
        grid.AddColumn(std::to_string(i + 2), headers[i], 0, -1, width(0.09), true, "0.0", false, true);
}

PowerLister::PowerLister(DEZarirar& engine, GridModel& grid, const SharedTables& tables,
                         std::vector<std::string> frameCodes)
    : engine_(engine), grid_(grid), tables_(tables), codes_(std::move(frameCodes)) {}

bool PowerLister::List(const PowerRequest& request) {
    grid_.Clear();
    // Lives until List returns, so the texts already shown are remembered across all the
    // conference requests of one refresh.
    const OncePerRefresh once(engine_);
    bool ok = true;
    if (request.conferences) {
        for (int row : request.items) {
            // Set before the call because the engine's event reads it; each conference request
            // reports just this one row.
            pending_ = {row};
            if (!engine_.CalcCollegePR(request.week, row, -1)) {
                ok = false;
                break;
            }
        }
    } else {
        pending_ = request.items;
        ok = engine_.CalcCollegePRTeams(request.week, request.items);
    }
    // An event raised outside a request then finds no rows to add.
    pending_.clear();
    if (!ok) {
        // Earlier conference requests may already have added rows before a later one failed.
        grid_.Clear();
        return false;
    }
    SortPowerByColumn(grid_, kPowerSortColumn);
    return true;
}

void PowerLister::OnPowerRating(const PowerTableArray& table, bool conferenceMode) {
    for (int row : pending_) {
        // Guards the index into the table, which AddPowerRow uses unchecked.
        if (row < 0 || row >= kPowerRows) continue;
        const std::string label =
            conferenceMode && row < static_cast<int>(codes_.size()) ? codes_[static_cast<size_t>(row)] : std::string();
        // A row that cannot be written leaves the others standing.
        try {
            AddPowerRow(grid_, tables_, table, row, conferenceMode, label);
        } catch (const std::exception&) {
        }
    }
}

void AddPowerRow(GridModel& grid, const SharedTables& t, const PowerTableArray& table, int row, bool conferenceMode,
                 const std::string& label) {
    constexpr int64_t flags = kGridSingleLineEllipsis;
    // Read once, before any cell is written, so that all seven cells go to the same new row even
    // as the grid grows.
    const int r = grid.Rows() + 1;
    const PowerRowValues& v = table[static_cast<size_t>(row)];
    if (conferenceMode) {
        grid.CellDetails(r, 1, label, flags, -1, -1, ConferenceColour(label));
    } else {
        // The table holds the team number as a floating value in slot 0. A number outside the team
        // range gets an empty conference code for its colour.
        const int team = static_cast<int>(RoundHalfEven(v[0]));
        const std::string code =
            team >= 0 && team < kTeamCount ? t.TeamConference[static_cast<size_t>(team)] : std::string();
        grid.CellDetails(r, 1, StandingsTeamName(t, team), flags, -1, -1, ConferenceColour(code));
    }
    constexpr int64_t colours[] = {kOffenceColour, kDefenceColour, kTotalColour};
    // Value c goes to column c + 1, after the name. The colours repeat every three: 1 and 4
    // offence, 2 and 5 defence, 3 and 6 total.
    for (int c = 1; c <= 6; ++c) grid.CellDetails(r, c + 1, v[static_cast<size_t>(c)], flags, -1, -1, colours[(c - 1) % 3]);
}

std::string PowerBasisText(bool seasonToDate, float rollingGames, float discard) {
    const bool dropHighLow = discard == 1;
    std::string basis;
    if (seasonToDate) basis = dropHighLow ? "The season to date (Discard High / Low)" : "The season to date";
    else
        basis = "A rolling average of " + FloatText(rollingGames) +
                (dropHighLow ? "  games (Discard High / Low)" : " games");
    return "Based on " + basis;
}

void SetPowerSortKeys(GridModel& grid, int column) {
    GridSortObject& keys = grid.SortObject();
    keys.Clear();
    // Tests the column's key, not its position; the keys are the texts given in SetupPowerColumns.
    if (grid.ColumnKey(column) == "1") {
        keys.Add(column, kSortAscending, kSortText);
        return;
    }
    keys.Add(column, kSortDescending, kSortNumeric);
    keys.Add(1, kSortAscending, kSortText);
}

void SortPowerByColumn(GridModel& grid, int column) {
    SetPowerSortKeys(grid, column);
    grid.Sort();
}

double PowerGridHeight(int rows, int rowHeightPx, double windowHeightTwips) {
    double height = 380;
    if (rows >= 1) height = static_cast<double>(rowHeightPx) * rows * kTwipsPerPixel + 380;
    // Ten rows of 17 pixels need 17 * 10 * 15 + 380 = 2930 twips; a window 3000 high caps that at
    // 2000. A window under 1000 makes the cap negative, so the floor of 0 is applied last.
    height = std::min(height, windowHeightTwips - 1000);
    return std::max(0.0, height);
}

std::string PowerPrintTitle(std::string_view chosen) { return "Korvex Power Ratings for the " + std::string(chosen); }

std::string PowerPageTitle(std::string_view chosen) {
    return "Korvex 99 Power Ratings for the " + std::string(chosen);
}

}  // namespace kvx
