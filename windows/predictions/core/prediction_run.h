#pragma once
// The week's prediction run without a window: the formula vector made ready
// from the editor's and the window's choices, one engine call for the current
// week, and the pool setting taken back out of the formula afterwards. The
// engine raises Weekly inside the call; whoever set engine.Weekly places the
// rows.
#include <array>
#include <optional>
#include <string>

#include "engine/dezarirar.h"
#include "platform/services.h"
#include "season/tables.h"

namespace kvx::predict {

// Slots 0-8 and 13 of the formula at the start of every run; the other
// entries keep what they held.
using SavedFormulaArray = std::array<float, 23>;

// What the run reads of the formula editor and the window.
struct RunChoices {
    bool pool = false;             // chkPool
    float powerRatings = 0;        // editor ChkPowerRating (0/1)
    float seasonToDate = 0;        // editor STD (0/1)
    std::string minText, maxText;  // editor txtFla items 1 and 2
    // The chosen conference chooser entry: nothing chosen, "All Conferences",
    // or a conference code looked up in the frame's list.
    enum class Conference { None, All, Code } conference = Conference::All;
    std::string code;
};

enum class RunOutcome {
    Ran,                // the engine ran and raised Weekly
    NoWeek,             // no season loaded, or slot 13 names no loaded week
    UnknownConference,  // the frame's list lacks the chosen code
    Refused,            // the engine refused the request (it reported why)
};

// Slot 24 for a chosen code: 1 + its position in the frame's conference list
// (looked up, never added); nothing when the list lacks it.
std::optional<int> ConferenceSlot(const ChooserList& frameConferences, const std::string& code);

// Runs the prediction of the current week in the order the window's run
// keeps: saved formula, power ratings, cleared limits, point differences (0 and
// 99 for pool picks), conference, season to date, the engine call, and the
// point differences read back from the editor after a pool run.
RunOutcome RunWeek(DEZarirar& engine, SharedTables& t, const ChooserList& frameConferences,
                   const RunChoices& choices, SavedFormulaArray& saved);

}  // namespace kvx::predict
