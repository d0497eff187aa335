/*
 * Turns team numbers, names and conference codes into one another from tables compiled into the
 * program. Lookups by number go through arrays that are built from the rows on first use and only
 * read afterwards. Lookups by name or conference code scan the rows in order, and the first exact
 * match wins. None of it reads or writes SharedTables; only the team count and the two pseudo-team
 * numbers come from there. The functions need no set-up call and may be called in any order.
 */
#include "season/teams.h"

#include <array>

#include "season/tables.h"

namespace kvx {

namespace {

// One team. The number is used unchecked as an array index when Lookup is built, so it must lie in
// 0..277. The numbers have gaps (143 and 146, for instance), so a row's position in kTeams is not
// its team number.
struct TeamRow {
    int number;
    // Must be unique among the rows: TeamIndex returns the first match, so a second team with the
    // same name could not be found by it.
    const char* name;
    // Not unique: 71 and 182 both carry "TCU". A short code therefore can't be turned back into a
    // team number.
    const char* code;
};

// The spellings are the stored data's own ("Sothern Utah", "Geogia Southern"):
// reports and import files match them as written.
constexpr TeamRow kTeams[] = {
    {0, "Air Force", "AF"},
    {1, "Alabama", "AL"},
    {2, "Arizona", "AZ"},
    {3, "Arizona State", "AZST"},
    {4, "Arkansas", "AR"},
    {5, "Army", "ARMY"},
    {6, "Auburn", "AUB"},
    {7, "Baylor", "BAY"},
    {8, "Boston College", "BC"},
    {9, "Brigham Young", "BYU"},
    {10, "California", "CA"},
    {11, "Cincinnati", "CIN"},
    {12, "Clemson", "CLEM"},
    {13, "Colorado", "CO"},
    {14, "Colorado State", "COST"},
    {15, "Duke", "DUKE"},
    {16, "East Carolina", "ECA"},
    {17, "Florida", "FL"},
    {18, "Florida State", "FLST"},
    {19, "Fresno State", "FRE"},
    {20, "Georgia", "GA"},
    {21, "Georgia Tech", "GATECH"},
    {22, "Hawaii", "HI"},
    {23, "Houston", "HOU"},
    {24, "Illinois", "IL"},
    {25, "Indiana", "IN"},
    {26, "Iowa", "IA"},
    {27, "Iowa State", "IAST"},
    {28, "Kansas", "KS"},
    {29, "Kansas State", "KSST"},
    {30, "Kentucky", "KY"},
    {31, "Louisiana State", "LSU"},
    {32, "Louisville", "LOU"},
    {33, "Maryland", "MD"},
    {34, "Memphis", "MEM"},
    {35, "Miami", "MIA"},
    {36, "Michigan", "MI"},
    {37, "Michigan State", "MIST"},
    {38, "Minnesota", "MN"},
    {39, "Mississippi", "MS"},
    {40, "Mississippi St", "MSST"},
    {41, "Missouri", "MO"},
    {42, "Navy", "NAVY"},
    {43, "Nebraska", "NE"},
    {44, "New Mexico", "NM"},
    {45, "North Carolina", "NC"},
    {46, "North Car St", "NCST"},
    {47, "Northwestern", "NW"},
    {48, "Notre Dame", "ND"},
    {49, "Ohio State", "OHST"},
    {50, "Oklahoma", "OK"},
    {51, "Oklahoma State", "OKST"},
    {52, "Oregon", "OR"},
    {53, "Oregon State", "ORST"},
    {54, "Penn State", "PAST"},
    {55, "Pittsburgh", "PITT"},
    {56, "Purdue", "PUR"},
    {57, "Rice", "RICE"},
    {58, "Rutgers", "RUT"},
    {59, "San Diego State", "SDGST"},
    {60, "San Jose State", "SJST"},
    {61, "South Carolina", "SC"},
    {62, "USC", "USC"},
    {63, "Southern Method", "SMU"},
    {64, "Southern Miss", "SMS"},
    {65, "Stanford", "STAN"},
    {66, "Syracuse", "SYR"},
    {67, "Temple", "TEMP"},
    {68, "Tennessee", "TN"},
    {69, "Texas", "TX"},
    {70, "Texas A&M", "TXAM"},
    {71, "Texas Christian", "TCU"},
    {72, "UTEP", "TXEP"},
    {73, "Texas Tech", "TXTECH"},
    {74, "Tulane", "TLN"},
    {75, "Tulsa", "TLS"},
    {76, "UCLA", "UCLA"},
    {77, "UNLV", "UNLV"},
    {78, "Utah", "UT"},
    {79, "Vanderbilt", "VANDY"},
    {80, "Virginia", "VA"},
    {81, "Virginia Tech", "VATECH"},
    {82, "Wake Forest", "WF"},
    {83, "Washington", "WA"},
    {84, "Washington State", "WAST"},
    {85, "West Virginia", "WV"},
    {86, "Wisconsin", "WI"},
    {87, "Wyoming", "WY"},
    {88, "Akron", "AKR"},
    {89, "Alabama-Birm", "ALBRM"},
    {90, "Appalachian St", "APLST"},
    {91, "Arkansas State", "ARST"},
    {92, "Ball State", "BALLST"},
    {93, "Boise State", "BST"},
    {94, "Bowling Green", "BG"},
    {95, "Brown", "BROWN"},
    {96, "Bucknell", "BUCK"},
    {97, "Cal Poly SLO", "POLY"},
    {98, "Cal-Northridge", "CSNTH"},
    {99, "Central Florida", "CFL"},
    {100, "Central Michigan", "CMI"},
    {101, "Citadel", "CIT"},
    {102, "Colgate", "COLG"},
    {103, "Columbia", "COLU"},
    {104, "Connecticut", "CT"},
    {105, "Cornell", "CORN"},
    {106, "Dartmouth", "DART"},
    {107, "Eastern Michigan", "EMI"},
    {108, "East Washington", "EWA"},
    {109, "Fordham", "FRDHM"},
    {110, "Harvard", "HARV"},
    {111, "Holy Cross", "Holy Cross"},
    {112, "Idaho", "ID"},
    {113, "Kent State", "KENTST"},
    {114, "NW Louisiana", "NWST"},
    {115, "Lehigh", "Lehigh"},
    {116, "Louisiana Tech", "LATECH"},
    {117, "Marshall", "MRSHL"},
    {118, "Miami (OH)", "MIAOH"},
    {119, "Montana", "MT"},
    {120, "Nevada - Reno", "NV"},
    {121, "New Mexico State", "NMST"},
    {122, "Northern Arizona", "NAZ"},
    {123, "N Illinois", "NIL"},
    {124, "Northern Iowa", "NIA"},
    {125, "NE Louisiana", "NELA"},
    {126, "North Texas", "NTX"},
    {127, "Ohio", "OH"},
    {128, "Pennsylvania", "Pennsylvania"},
    {129, "Portland State", "PORTST"},
    {130, "Princeton", "Princeton"},
    {131, "Rhode Island", "Rhode Island"},
    {132, "Richmond", "Richmond"},
    {133, "Sam Houston St", "SAMST"},
    {134, "SW Louisiana", "SWLA"},
    {135, "Toledo", "TOL"},
    {136, "Towson State", "Towson State"},
    {137, "Utah State", "UTST"},
    {138, "Valparaiso", "Valparaiso"},
    {139, "VMI", "VMI"},
    {140, "Weber State", "WBRST"},
    {141, "Western Michigan", "WMI"},
    {142, "Yale", "Yale"},
    {144, "Dayton", "Dayton"},
    {145, "Montana State", "Montana State"},
    {147, "East Illinois", "EIL"},
    {148, "Fulerton", "Fulerton"},
    {149, "Long Beach", "Long Beach"},
    {151, "Pacific", "Pacific"},
    {152, "SE Louisiana", "SE Louisiana"},
    {153, "Other", "Other"},
    {154, "William & Mary", "WMMARY"},
    {155, "Boston University", "Boston University"},
    {156, "Delaware", "Delaware"},
    {157, "West Carolina", "WCAR"},
    {159, "Murray", "MURYST"},
    {160, "James Madison", "JMAD"},
    {161, "South Dakota", "SDK"},
    {165, "Furman", "FUR"},
    {166, "Indiana State", "INST"},
    {167, "Grambling", "GRAM"},
    {168, "Morgan State", "MORST"},
    {170, "Lamar", "LAM"},
    {172, "Texas-Arlington", "Texas-Arlington"},
    {173, "East Tennessee State", "ETNST"},
    {174, "North Michigan", "North Michigan"},
    {175, "Youngstown", "YST"},
    {176, "West Texas", "WTX"},
    {177, "SW Missouri", "SWMOST"},
    {178, "Drake", "Drake"},
    {179, "South Illinois", "SIL"},
    {180, "SW Texas", "SW Texas"},
    {182, "Tennessee Chattanooga", "TCU"},
    {186, "Illinois St", "ILST"},
    {187, "North Colorado", "North Colorado"},
    {188, "Maine", "Maine"},
    {189, "Idaho State", "Idaho State"},
    {191, "West Kentucky", "West Kentucky"},
    {193, "Tennessee Tech", "Tennessee Tech"},
    {194, "Morehead", "Morehead"},
    {199, "West Illinois", "WIL"},
    {201, "East Kentucky", "East Kentucky"},
    {205, "Geogia Southern", "GAS"},
    {207, "Mcneese", "Mcneese"},
    {210, "SE Missouri", "SE Missouri"},
    {211, "Mid Tennessee", "MITNST"},
    {216, "Tennessee State", "Tennessee State"},
    {219, "Austin Peay", "Austin Peay"},
    {224, "Howard", "Howard"},
    {242, "Stephen Austin", "SFA"},
    {247, "Southern", "SOUTN"},
    {248, "Florida A&M", "FAMU"},
    {249, "Mankato", "Mankato"},
    {250, "Samford", "Samford"},
    {251, "Memphis State", "MEMST"},
    {252, "Texas Southern", "TXSO"},
    {253, "Villanova", "NOVA"},
    {254, "Buffalo", "BUFF"},
    {255, "Liberty", "LBRTY"},
    {256, "Massachusetts", "MA"},
    {257, "Wofford", "WOFF"},
    {258, "N Alabama", "NAL"},
    {259, "Northridge State", "Northridge State"},
    {260, "Saint Marys Cal", "STMARY"},
    {261, "South Florida", "SFL"},
    {262, "Sothern Utah", "SUT"},
    {263, "N M Highlands", "NMHI"},
    {264, "Jaxonville St", "Jaxonville St"},
    {265, "Nicholls St", "NICHST"},
    {266, "Alabama A&M", "ALAM"},
    {267, "Tenn Martin", "TNMART"},
    {268, "Troy State", "TROYST"},
    {269, "UC Davis", "UCD"},
    {270, "Lafayette", "LAF"},
    {271, "Hofstra", "HOF"},
    {273, "Northeastern", "NEAST"},
    {274, "Portland", "PORT"},
    {275, "Central Arkansas", "CAK"},
    {276, "Mississippi Valley State", "MVST"},
    {277, "Charlston South", "Charlston South"},
};

// Another spelling accepted for a team. Aliases work in one direction only: TeamIndex reads them,
// while TeamName gives the spelling in kTeams. "Southern Utah" finds 262, and 262 is shown as
// "Sothern Utah".
struct Alias {
    int number;
    const char* name;
};

// A number may appear more than once, as 72 and 177 do. An alias that equals a display name in
// kTeams would have no effect, because TeamIndex searches the display names first.
constexpr Alias kAliases[] = {
    {35, "Miami (FL)"},
    {40, "Mississippi State"},
    {46, "North Carolina State"},
    {47, "Northwestern State"},
    {62, "Southern California"},
    {63, "Southern Methodist"},
    {64, "Southern Mississippi"},
    {72, "Texas El Paso"},
    {72, "Texas-El Paso"},
    {89, "Alabama-Birmingham"},
    {90, "Appalachian State"},
    {98, "Cal State-Northridge"},
    {101, "The Citadel"},
    {108, "Eastern Washington"},
    {113, "Kent"},
    {114, "Louisiana-Monroe"},
    {120, "Nevada"},
    {123, "Northern Illinois"},
    {125, "Louisiana-Lafayette"},
    {133, "Sam Houston State"},
    {147, "Eastern Illinois"},
    {157, "Western Carolina"},
    {159, "Murray State"},
    {175, "Youngstown State"},
    {176, "Western Texas"},
    {177, "South West Missouri State"},
    {177, "Southwest Missouri State"},
    {179, "Southern Illinois"},
    {180, "Southwest Texas State"},
    {182, "Chattanooga"},
    {186, "Illinois State"},
    {191, "Western Kentucky"},
    {199, "Western Illinois"},
    {201, "Eastern Kentucky"},
    {205, "Georgia Southern"},
    {207, "McNeese State"},
    {210, "Southeast Missouri State"},
    {211, "Middle Tennessee State"},
    {242, "Stephen F. Austin"},
    {262, "Southern Utah"},
    {265, "Nicholls State"},
};

// Index from team number to row, so that a lookup by number needs no scan. The entries point into
// kTeams, which lives as long as the program, and stay null for numbers without a team.
struct Lookup {
    std::array<const TeamRow*, kTeamCount> byNumber{};
    Lookup() {
        // If two rows had the same number, the later one would silently replace the earlier one
        // here, though TeamIndex would still find both names.
        for (const TeamRow& row : kTeams) byNumber[static_cast<size_t>(row.number)] = &row;
    }
};

const Lookup& Teams() {
    // Built during the first call and shared by all later ones; the language guarantees that
    // simultaneous first calls build it once.
    static const Lookup lookup;
    return lookup;
}

// Gives null both for a number outside 0..277 and for a gap inside it, so callers have a single
// case to test. The pseudo-teams 1000 and 1001 also end up as null, which is why callers deal with
// them beforehand.
const TeamRow* Row(int team) {
    if (team < 0 || team >= kTeamCount) return nullptr;
    return Teams().byNumber[static_cast<size_t>(team)];
}

// Members of one conference in each of the two periods; an empty list means that it has no teams
// in that period. An initializer_list only refers to its elements. They last here because
// kConferences is initialised in place at namespace scope.
struct Conference {
    const char* code;
    std::initializer_list<int> from2001;
    std::initializer_list<int> before2001;
};

// Each number must lie in 0..277 and should appear once per period, since a later row overwrites
// an earlier one when the tables are filled. Moving a team means editing two rows of the same
// period: 71 is under WAC before 2001 and under USA from 2001 on. Each period has twelve
// conferences with members, as SUN is empty before 2001 and BW after; with "1AA" that makes 13
// codes.
const Conference kConferences[] = {
    {"ACC", {12, 15, 18, 21, 33, 45, 46, 80, 82}, {12, 15, 18, 21, 33, 45, 46, 80, 82}},
    {"BE", {8, 35, 55, 58, 66, 67, 81, 85}, {8, 35, 55, 58, 66, 67, 81, 85}},
    {"B10", {24, 25, 26, 36, 37, 38, 47, 49, 54, 56, 86}, {24, 25, 26, 36, 37, 38, 47, 49, 54, 56, 86}},
    {"B12", {7, 13, 27, 28, 29, 41, 43, 50, 51, 69, 70, 73}, {7, 13, 27, 28, 29, 41, 43, 50, 51, 69, 70, 73}},
    {"MAC", {88, 92, 94, 100, 107, 113, 117, 118, 123, 127, 135, 141, 254},
     {88, 92, 94, 100, 107, 113, 117, 118, 123, 127, 135, 141, 254}},
    {"MW", {0, 9, 14, 44, 59, 77, 78, 87}, {0, 9, 14, 44, 59, 77, 78, 87}},
    {"P10", {2, 3, 10, 52, 53, 62, 65, 76, 83, 84}, {2, 3, 10, 52, 53, 62, 65, 76, 83, 84}},
    {"SEC", {1, 4, 6, 17, 20, 30, 31, 39, 40, 61, 68, 79}, {1, 4, 6, 17, 20, 30, 31, 39, 40, 61, 68, 79}},
    {"USA", {5, 11, 16, 23, 32, 34, 64, 71, 74, 89}, {5, 11, 16, 23, 32, 34, 64, 74, 89}},
    {"WAC", {19, 22, 57, 60, 63, 72, 75, 93, 116, 120}, {19, 22, 57, 60, 63, 71, 72, 75, 120}},
    {"IND", {42, 48, 99, 104, 137, 152, 261, 268}, {42, 48, 99, 104, 116, 125, 134, 152, 211}},
    {"SUN", {91, 112, 114, 121, 125, 126, 211}, {}},
    {"BW", {}, {91, 93, 112, 121, 126, 137}},
};

// The conference lists turned round, from team number to code, one array per period. Team 71 gets
// "USA" in from2001 and "WAC" in before2001.
struct ConferenceTables {
    std::array<const char*, kTeamCount> from2001{};
    std::array<const char*, kTeamCount> before2001{};
    ConferenceTables() {
        // The fill has to come before the loop, which then overwrites only the listed teams.
        // Without it the other entries would be null pointers, and TeamConferenceCode would build
        // a string from null.
        from2001.fill("1AA");
        before2001.fill("1AA");
        for (const Conference& c : kConferences) {
            for (int t : c.from2001) from2001[static_cast<size_t>(t)] = c.code;
            for (int t : c.before2001) before2001[static_cast<size_t>(t)] = c.code;
        }
    }
};

// The lowest byte is red and the highest used byte is blue, the reverse of the RRGGBB order of web
// colours. 0x0080FF is thus red 255, green 128, blue 0: an orange.
struct Colour {
    const char* code;
    uint32_t colour;
};

// SUN and BW share a colour but never have members in the same period. "1AA" has no row and gets
// its black from the fallback in ConferenceColour.
constexpr Colour kColours[] = {
    {"ACC", 0x0000FF}, {"B10", 0xFF0000}, {"B12", 0x800000}, {"BE", 0x0080FF}, {"BW", 0x008000},
    {"SUN", 0x008000}, {"IND", 0x000080}, {"MAC", 0xC000B0}, {"P10", 0x808080}, {"SEC", 0xC0C000},
    {"USA", 0x808000}, {"WAC", 0xFF8080}, {"MW", 0x800070},
};

}  // namespace

// The pseudo-teams are tested first because Row knows only 0..277 and would make them empty. An
// empty result is thus the sign that a number has no team, and callers can test for it.
std::string TeamName(int team) {
    if (team == kUnderTeam) return "Under";
    if (team == kOverTeam) return "Over";
    const TeamRow* row = Row(team);
    return row ? row->name : "";
}

std::string TeamShortName(int team) {
    if (team == -1) return "   ";
    if (team == kUnderTeam) return "UNDR";
    if (team == kOverTeam) return "OVER";
    const TeamRow* row = Row(team);
    return row ? row->code : "???";
}

// Compares the text with the display names, then with the aliases: "Kent State" is found among the
// rows and "Kent" among the aliases, both giving 113. Short codes are not searched, so "TCU" gives
// -1.
int TeamIndex(std::string_view name) {
    for (const TeamRow& row : kTeams)
        if (name == row.name) return row.number;
    for (const Alias& a : kAliases)
        if (name == a.name) return a.number;
    // Also reached for "Under" and "Over", which are in neither table; TeamIndex does not reverse
    // TeamName for the pseudo-teams.
    return -1;
}

// Only the side of 2001 on which the year falls matters: 1990 and 2000 read the same table, and so
// do 2001 and 2010.
std::string TeamConferenceCode(int team, int seasonYear) {
    static const ConferenceTables tables;
    // Keeps the array access below within bounds; -1 and the pseudo-teams leave here.
    if (team < 0 || team >= kTeamCount) return "1AA";
    return seasonYear >= 2001 ? tables.from2001[static_cast<size_t>(team)] : tables.before2001[static_cast<size_t>(team)];
}

// A short scan in table order. Codes returned by TeamConferenceCode can be passed straight in,
// "1AA" included.
uint32_t ConferenceColour(std::string_view code) {
    for (const Colour& c : kColours)
        if (code == c.code) return c.colour;
    return 0;
}

}  // namespace kvx
