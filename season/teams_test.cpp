/*
 * Checks the team lookups and the shared season procedures against literal values. The team cases
 * centre on the edges: gaps in the numbering, the first number past the end, the pseudo-teams and
 * the change of conferences in 2001. The later tests cover the chooser list, the file check and
 * the week arithmetic, each with its own local data, so the tests can run in any order.
 */
#include "season/teams.h"

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "season/procedures.h"
#include "season/temp_folder_test.h"

using namespace kvx;

TEST(Teams, NamesAndShortCodes) {
    struct Case { int team; const char* name; const char* code; };
    for (auto c : {Case{0, "Air Force", "AF"}, {224, "Howard", "Howard"}, {277, "Charlston South", "Charlston South"},
                   {220, "", "???"}, {143, "", "???"}, {262, "Sothern Utah", "SUT"}, {205, "Geogia Southern", "GAS"},
                   {120, "Nevada - Reno", "NV"}, {71, "Texas Christian", "TCU"}, {182, "Tennessee Chattanooga", "TCU"},
                   {1000, "Under", "UNDR"}, {1001, "Over", "OVER"}, {-1, "", "   "}, {278, "", "???"},
                   {-5, "", "???"}})
        EXPECT_EQ(TeamName(c.team) + "|" + TeamShortName(c.team), std::string(c.name) + "|" + c.code) << c.team;
    // Counts the numbers that have a name. A dropped row, or a new row that reuses a number,
    // changes the total; adding a team means raising it.
    int named = 0;
    for (int t = 0; t < 278; ++t) named += !TeamName(t).empty();
    EXPECT_EQ(named, 220);
}

TEST(Teams, IndexByNameOrAliasIsExact) {
    struct Case { const char* name; int team; };
    for (auto c : {Case{"UTEP", 72}, {"Texas-El Paso", 72}, {"Texas El Paso", 72}, {"texas el paso", -1},
                   {"Under", -1}, {"Air Force", 0}, {"Miami (FL)", 35}, {"Southwest Missouri State", 177},
                   {"South West Missouri State", 177}, {"Nicholls State", 265}, {" UTEP", -1}, {"", -1}})
        EXPECT_EQ(TeamIndex(c.name), c.team) << c.name;
    // The round trip proves that no two teams share a display name, since the later one would come
    // back with the earlier one's number.
    for (int t = 0; t < 278; ++t) {
        if (!TeamName(t).empty()) {
            EXPECT_EQ(TeamIndex(TeamName(t)), t) << t;
        }
    }
}

TEST(Teams, ConferencesFollowTheSeasonAndHaveColours) {
    struct Case { int team, year; const char* code; };
    for (auto c : {Case{71, 2001, "USA"}, {71, 2000, "WAC"}, {91, 2001, "SUN"}, {91, 2000, "BW"},
                   {116, 2002, "WAC"}, {116, 1999, "IND"}, {12, 1990, "ACC"}, {224, 2001, "1AA"},
                   {1000, 2001, "1AA"}, {-1, 2001, "1AA"}, {93, 2001, "WAC"}, {93, 2000, "BW"}})
        EXPECT_EQ(TeamConferenceCode(c.team, c.year), c.code) << c.team << " " << c.year;
    // Twelve conferences with members plus "1AA" in each period; SUN counts only in 2001 and BW
    // only in 2000.
    std::set<std::string> codes2001, codes2000;
    for (int t = 0; t < 278; ++t) {
        codes2001.insert(TeamConferenceCode(t, 2001));
        codes2000.insert(TeamConferenceCode(t, 2000));
    }
    EXPECT_EQ(codes2001.size(), 13u);
    EXPECT_EQ(codes2000.size(), 13u);
    EXPECT_EQ(ConferenceColour("1AA"), 0u);
    EXPECT_EQ(ConferenceColour("ACC"), 0x0000FFu);
    EXPECT_EQ(ConferenceColour("SUN"), ConferenceColour("BW"));
    EXPECT_EQ(ConferenceColour("acc"), 0u);
}

TEST(SharedProcedures, ComboFindOrAddKeepsOrderAndIgnoresCase) {
    MemoryChooserList list;
    EXPECT_EQ(ComboFindOrAdd(list, "Wk 1 of 2001"), 0);
    EXPECT_EQ(ComboFindOrAdd(list, "Wk 2 of 2001"), 1);
    EXPECT_EQ(ComboFindOrAdd(list, "wk 1 OF 2001"), 0);
    // Blank text is expected to give 0 without adding an entry, so the next new text gets index 2.
    EXPECT_EQ(ComboFindOrAdd(list, "  "), 0);
    EXPECT_EQ(ComboFindOrAdd(list, "Wk 10 of 2001"), 2);
    EXPECT_EQ(list.Count(), 3);
}

TEST(SharedProcedures, FileExists) {
    kvx::testing::TempFolder dir;
    // The temporary stream closes at the end of this statement, so the file exists before the
    // checks begin.
    std::ofstream(dir / "2001.kvx").put('x');
    EXPECT_TRUE(FileExists(dir / "2001.kvx"));
    EXPECT_TRUE(FileExists(dir / "2001.KVX"));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir / "2001.*"));
    EXPECT_FALSE(FileExists(dir / "200?.kvx"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(dir / "1999.kvx"));
    EXPECT_FALSE(FileExists(dir / "none" / "1999.kvx"));
}

TEST(SharedProcedures, SeasonBoundsOfAWeekIndex) {
    SharedTables t;
    // 1999, 2000, 2001 of 15, 16 and 14 weeks.
    t.SeasonStart = {31, 15, 0, 0};
    // Three seasons of 19 reserved weeks, more than the 45 weeks in use. The latest season's end
    // is taken from this value, hence 57 for week 40, while an earlier season ends one before the
    // next start: 31 - 1 = 30 for week 20.
    t.WeekCount = 57;
    struct Case { int w, start, end; };
    for (auto c : {Case{20, 15, 30}, {40, 31, 57}, {3, 0, 14}, {31, 31, 57}, {15, 15, 30}, {0, 0, 14}})
        EXPECT_EQ(std::pair(SeasonStartOf(t, c.w), SeasonEndOf(t, c.w)), std::pair(c.start, c.end)) << c.w;
    EXPECT_THROW(SeasonStartOf(t, -1), std::out_of_range);
    // The start of the last slot in the week: 65 * 30 = 1950, and 2 * 1980 + 1950 = 5910 for week
    // 2.
    EXPECT_EQ(WeekBlockEnd(0), 1950);
    EXPECT_EQ(WeekBlockEnd(2), 5910);
}
