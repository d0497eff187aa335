#pragma once
// Small lookups over the shared tables that the engine needs.
#include <algorithm>
#include <string>

#include "season/tables.h"

namespace kvx::engine {

// Week blocks present in Games.
inline int WeekBlocks(const SharedTables& t) { return static_cast<int>(t.Games.size() / kWeekStride); }

// Weeks loaded: the week chooser's entries, or every block but the spare one
// when no labels were given.
inline int LoadedWeeks(const SharedTables& t) {
    if (!t.WeekLabels.empty()) return std::min<int>(static_cast<int>(t.WeekLabels.size()), WeekBlocks(t));
    return std::max(0, std::min(t.WeekCount, WeekBlocks(t) - 1) );
}

// A team's conference code; a number outside the team table has none.
inline const std::string& TeamCode(const SharedTables& t, int team) {
    static const std::string none;
    return team >= 0 && team < kTeamCount ? t.TeamConference[team] : none;
}

}  // namespace kvx::engine
