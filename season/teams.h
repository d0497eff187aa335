#pragma once
// The built-in team tables: names, short codes, aliases, conference membership
// by season and conference colours. Pure lookups; every input has a result.
#include <cstdint>
#include <string>
#include <string_view>

namespace kvx {

// Display name; "Under"/"Over" for 1000/1001; empty for a number without a team.
std::string TeamName(int team);
// Short code for narrow columns; three blanks for -1, "UNDR"/"OVER" for the
// pseudo-teams, "???" for any other number without a team.
std::string TeamShortName(int team);
// Number of a display name or alias, exact text (case and blanks count); -1
// when none.
int TeamIndex(std::string_view name);
// Conference code in the season `seasonYear` (the table from 2001 on, or the one
// before); "1AA" for any team outside the conferences and any other number.
std::string TeamConferenceCode(int team, int seasonYear);
// Windows colour value (0x00BBGGRR) of a conference code, exact comparison; 0
// (black) for "1AA" and unknown codes.
uint32_t ConferenceColour(std::string_view code);

}  // namespace kvx
