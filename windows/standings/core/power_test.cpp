/*
 * Checks the power ratings chooser, basis text, grid layout, sorting and refresh against a real
 * engine fed with generated seasons. The first three tests call free functions on plain values and
 * a bare grid. The others share a fixture in which a chosen entry becomes a request, the lister
 * runs it through the engine, and the engine's rating event comes back through a callback that
 * counts it and lets the lister write grid rows. The columns must be set up before a listing, and
 * slot 13 of the formula settings must name a loaded week, or no request is made.
 */
#include "windows/standings/core/power.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/sample_season_test.h"
#include "platform/services.h"
#include "season/teams.h"
#include "windows/standings/core/standings.h"

namespace kvx {
namespace {

// The lower division code "1AA" is dropped from the chooser, and the two views follow the
// remaining codes, so positions in this list differ from positions in the code list.
TEST(PowerChooser, ListsTheFrameCodesButTheLowerDivisionThenTheTwoViews) {
    const std::vector<std::string> codes = {"ACC", "SEC", "1AA"};
    EXPECT_EQ(PowerChoices(codes), (std::vector<std::string>{"ACC", "SEC", "All Conferences", "Conference P.R."}));
    struct Case {
        const char* stored;
        int index;
    };
    // With four entries the valid positions are 0 to 3. Surrounding spaces are ignored, while "4",
    // "-1", a code, an empty text and "1.5" all fall back to entry 0.
    for (const Case& c : {Case{"2", 2}, Case{" 3 ", 3}, Case{"0", 0}, Case{"4", 0}, Case{"-1", 0}, Case{"SEC", 0},
                          Case{"", 0}, Case{"1.5", 0}})
        EXPECT_EQ(PowerChoiceIndex(c.stored, 4), c.index) << c.stored;
    EXPECT_TRUE(StoresPowerChoice("SEC"));
    EXPECT_TRUE(StoresPowerChoice("All Conferences"));
    // The conference view is the one entry tried here that must not be stored as the user's
    // choice.
    EXPECT_FALSE(StoresPowerChoice("Conference P.R."));
}

TEST(PowerBasis, NamesTheSeasonToDateOrTheRollingAverage) {
    struct Case {
        bool seasonToDate;
        float rolling, discard;
        const char* text;
    };
    for (const Case& c : {
             Case{true, 4, 0, "Based on The season to date"},
             Case{true, 4, 1, "Based on The season to date (Discard High / Low)"},
             Case{false, 4, 0, "Based on A rolling average of 4 games"},
             Case{false, 4, 1, "Based on A rolling average of 4  games (Discard High / Low)"},
             Case{false, 2.5f, 0, "Based on A rolling average of 2.5 games"},
             Case{false, 6, 2, "Based on A rolling average of 6 games"},  // only 1 is on
         })
        EXPECT_EQ(PowerBasisText(c.seasonToDate, c.rolling, c.discard), c.text);
}

TEST(PowerGrid, ColumnsHeightsSortsAndTitles) {
    // The grid starts with a stray column and row, so the checks below also prove that the setup
    // discards what was there before.
    GridModel g;
    g.AddColumn("x");
    g.AddRow();
    SetupPowerColumns(g, 9600);
    EXPECT_EQ(g.Rows(), 0);
    ASSERT_EQ(g.Columns(), kPowerColumns);
    EXPECT_EQ(g.ColumnHeader(1), "Teams");
    EXPECT_EQ(g.ColumnWidth(1), 256);  // 0.40 * 9600 / 15
    EXPECT_EQ(g.ColumnFormat(1), "");
    // The array starts at 0 and the rating columns at 2, hence c - 2. Each rating column takes
    // 0.09 of the width: 0.09 * 9600 / 15 = 57.6, rounded up to 58.
    const char* headers[] = {"OPR", "DPR", "TPR", "OSS", "DSS", "TSS"};
    for (int c = 2; c <= 7; ++c) {
        EXPECT_EQ(g.ColumnHeader(c), headers[c - 2]);
        EXPECT_EQ(g.ColumnKey(c), std::to_string(c));
        EXPECT_EQ(g.ColumnWidth(c), 58);  // 57.6
        EXPECT_EQ(g.ColumnFormat(c), "0.0");
        EXPECT_TRUE(g.ColumnVisible(c));
        EXPECT_FALSE(g.ColumnFixedWidth(c));
        EXPECT_TRUE(g.ColumnIncludeInSelect(c));
    }

    // Three teams; Beta and Alpha share a TPR.
    auto row = [&](const char* name, float opr, float tpr) {
        const int r = g.Rows() + 1;
        g.CellDetails(r, 1, name);
        g.CellDetails(r, 2, opr);
        g.CellDetails(r, 4, tpr);
    };
    // The rows go in out of order, and the two equal ratings of 101.5 come in reverse name order,
    // so a sort without a name tie-break would be caught.
    row("Beta", 90, 101.5f);
    row("gamma", 120, 99);
    row("Alpha", 100, 101.5f);
    auto names = [&] {
        std::vector<std::string> out;
        for (int r = 1; r <= g.Rows(); ++r) out.push_back(g.CellText(r, 1));
        return out;
    };
    // Column 4 sorts highest first and breaks the tie by name, which puts Alpha before Beta.
    // Column 2 then orders 120, 100, 90, and column 1 sorts by name ascending.
    SortPowerByColumn(g, 4);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "gamma"}));
    SortPowerByColumn(g, 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"gamma", "Alpha", "Beta"}));
    SortPowerByColumn(g, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta", "gamma"}));
    // After the name sort row 1 is Alpha, so this reads its 101.5 through the "0.0" column format.
    EXPECT_EQ(g.CellFormattedText(1, 4), "101.5");

    struct Height {
        int rows, rowPx;
        double window, twips;
    };
    // The height is rows * rowPx * 15 + 380 twips, so 10 rows of 20 pixels give 3380. It is capped
    // at the window height less 1000: 100 rows would need 30380 but get 7000, and a window of 600
    // gives 0 instead of a negative height.
    for (const Height& h : {Height{0, 20, 8000, 380}, Height{10, 20, 8000, 3380}, Height{100, 20, 8000, 7000},
                            Height{5, 20, 600, 0}, Height{0, 20, 1200, 200}})
        EXPECT_EQ(PowerGridHeight(h.rows, h.rowPx, h.window), h.twips) << h.rows << " rows in " << h.window;

    EXPECT_EQ(PowerPrintTitle("All Conferences"), "Korvex Power Ratings for the All Conferences");
    EXPECT_EQ(PowerPageTitle("SEC"), "Korvex 99 Power Ratings for the SEC");
}

// Two generated seasons, the current week mid-way through the newest.
class PowerListing : public ::testing::Test {
protected:
    // The tables are filled first because slot 13 is derived from SeasonStart and the lister takes
    // the conference codes. The engine must exist before the lister, which is built on it, and
    // before its callback is set.
    void SetUp() override {
        test::GenerateSeasons(t, 2);
        t.FormulaSettings[13] = static_cast<float>(t.SeasonStart[0] + 9);
        engine = std::make_unique<DEZarirar>(t);
        engine->Messages = &messages;
        lister = std::make_unique<PowerLister>(*engine, grid, t, t.ConferenceCodes);
        // Counts every rating event, then hands the table on to the lister. The tests use the
        // count to tell how many times the engine answered in one refresh.
        engine->PowerRating = [this](const PowerTableArray& table, auto&, auto&, auto&, int oneTeam) {
            ++events;
            lister->OnPowerRating(table, oneTeam != 0);
        };
        SetupPowerColumns(grid, 9600);
    }
    // False means either that no request could be planned or that the engine refused it; tests
    // that need to tell the two apart call PlanPowerRequest themselves.
    bool List(const std::string& chosen) {
        const auto request = PlanPowerRequest(t, chosen, static_cast<int>(t.ConferenceCodes.size()));
        return request && lister->List(*request);
    }
    // Grid rows count from 1, so 0 can stand for a name that is not listed.
    int RowOf(const std::string& name) const {
        for (int r = 1; r <= grid.Rows(); ++r)
            if (grid.CellText(r, 1) == name) return r;
        return 0;
    }

    SharedTables t;
    ScriptedMessages messages;
    std::unique_ptr<DEZarirar> engine;
    std::unique_ptr<PowerLister> lister;
    GridModel grid;
    int events = 0;
};

TEST_F(PowerListing, AllConferencesShowsEachTeamsOwnOneTeamRequestWithRealScheduleStrength) {
    ASSERT_TRUE(List("All Conferences"));
    EXPECT_EQ(events, 1);
    // Slot 13 counts weeks from 1 while the tables count blocks from 0, which is why the current
    // week's games are read at week - 1.
    const int week = static_cast<int>(t.FormulaSettings[13]);
    std::set<int> plays;
    // Collects the teams with a game this week, so that the listed teams on a bye can be counted
    // below. A slot whose two team numbers are equal holds no game.
    for (int s = 0; s < kSlotsPerWeek; ++s)
        if (t.Game(week - 1, s, kAwayTeam) != t.Game(week - 1, s, kHomeTeam)) {
            plays.insert(t.Game(week - 1, s, kAwayTeam));
            plays.insert(t.Game(week - 1, s, kHomeTeam));
        }

    // The callback is removed before the engine is called directly. Otherwise each CalcCollegePR
    // call below would reach the lister and change the grid under test.
    engine->PowerRating = nullptr;
    int listed = 0, byes = 0;
    // Seven entries so that the table's columns 1 to 6 can be used as indexes; entry 0 is not
    // looked at.
    std::array<bool, 7> allZero{};
    allZero.fill(true);
    for (int team = 0; team < kTeamCount; ++team) {
        const std::string& code = t.TeamConference[team];
        const int r = RowOf(StandingsTeamName(t, team));
        // The same rule as IsListedUnder applies for "All Conferences": codes shorter than two
        // characters and "1AA" must have no row.
        if (code.size() < 2 || code == "1AA") {
            EXPECT_EQ(r, 0) << team;
            continue;
        }
        ++listed;
        if (!plays.count(team)) ++byes;
        ASSERT_GT(r, 0) << "team " << team << " " << code;
        EXPECT_EQ(grid.CellForeColor(r, 1), ConferenceColour(code));
        // Recomputes this team alone and compares exactly, table column c against grid column c +
        // 1, because grid column 1 holds the name.
        ASSERT_TRUE(engine->CalcCollegePR(week, team, 0));
        for (int c = 1; c <= 6; ++c) {
            EXPECT_EQ(grid.CellValue(r, c + 1).Number(), engine->PowerTable[team][c]) << team << " column " << c;
            if (grid.CellValue(r, c + 1).Number() != 0) allZero[c] = false;
        }
    }
    EXPECT_EQ(grid.Rows(), listed);
    // Makes sure the comparison above also covered a listed team without a game this week.
    EXPECT_GT(byes, 0);
    ASSERT_EQ(t.TeamConference[0], "MW");  // team 0 is a team like the others
    EXPECT_GT(RowOf(StandingsTeamName(t, 0)), 0);
    // A column of zeros would match the engine's zeros and still pass the comparison, so each
    // column must hold a nonzero value for some team.
    for (int c = 1; c <= 6; ++c) EXPECT_FALSE(allZero[c]) << "column " << c;
    // Highest TPR first.
    for (int r = 2; r <= grid.Rows(); ++r) EXPECT_GE(grid.CellValue(r - 1, 4).Number(), grid.CellValue(r, 4).Number());
    // The colours of the number columns.
    const int64_t colours[] = {0x800000, 0x80, 0x8000, 0x800000, 0x80, 0x8000};
    for (int c = 2; c <= 7; ++c) EXPECT_EQ(grid.CellForeColor(1, c), colours[c - 2]);
    EXPECT_EQ(grid.CellTextFlags(1, 1), 0x40020);
    EXPECT_EQ(grid.CellBackColor(1, 2), -1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PowerListing, AConferenceListsItsTeamsOnly) {
    ASSERT_TRUE(List("SEC"));
    // Without this bound an empty grid would pass the loop below.
    ASSERT_GT(grid.Rows(), 5);
    for (int r = 1; r <= grid.Rows(); ++r)
        EXPECT_EQ(t.TeamConference[StandingsTeamIndex(t, grid.CellText(r, 1))], "SEC") << grid.CellText(r, 1);
}

TEST_F(PowerListing, ConferenceViewListsEveryCodeAndTheLowerDivisionRowAlikeEachTime) {
    ASSERT_TRUE(List("Conference P.R."));
    // One engine event per row: the view sends a separate request for each conference.
    EXPECT_EQ(events, 13);
    ASSERT_EQ(grid.Rows(), 13);
    const int lower = RowOf("1AA");
    ASSERT_GT(lower, 0);
    for (const std::string& code : t.ConferenceCodes) EXPECT_GT(RowOf(code), 0) << code;
    EXPECT_EQ(grid.CellForeColor(lower, 1), ConferenceColour("1AA"));
    std::vector<double> first;
    for (int c = 2; c <= 4; ++c) first.push_back(grid.CellValue(lower, c).Number());
    // Guards the repeat check below from merely comparing zero with zero.
    EXPECT_NE(first[0], 0);

    // A second refresh on the same tables must replace the rows, not add to them, and give the
    // lower division the same first three ratings.
    ASSERT_TRUE(List("Conference P.R."));
    ASSERT_EQ(grid.Rows(), 13);
    for (int c = 2; c <= 4; ++c) EXPECT_EQ(grid.CellValue(RowOf("1AA"), c).Number(), first[c - 2]);
}

// A team whose code the frame does not know is met by every one of the
// conference requests of one refresh: the user hears of it once, not once a row.
TEST_F(PowerListing, AnUnknownCodeIsReportedOncePerRefresh) {
    const int week = static_cast<int>(t.FormulaSettings[13]);
    // Block week - 2 is the week before the current one, so the renamed team has a game in the
    // weeks leading up to the current one.
    const int team = t.Game(week - 2, 0, kHomeTeam);
    t.TeamConference[static_cast<size_t>(team)] = "XYZ";
    for (const char* chosen : {"Conference P.R.", "All Conferences"}) {
        messages.shown.clear();
        ASSERT_TRUE(List(chosen)) << chosen;
        ASSERT_EQ(messages.shown.size(), 1u) << chosen;
        EXPECT_NE(messages.shown[0].text.find("XYZ"), std::string::npos);
    }
    // The messages are not cleared here, so the one left by the loop's last refresh plus one new
    // one makes 2.
    ASSERT_TRUE(List("Conference P.R."));  // and again on the next refresh
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(grid.Rows(), 13);
}

TEST_F(PowerListing, NoLoadedWeekAsksNothingAndARefusalLeavesNoRows) {
    // Week 0 lies before the first block and 500 past the loaded ones; neither yields a request.
    // Empty tables, checked next, have no season at all.
    for (float week : {0.0f, 500.0f}) {
        t.FormulaSettings[13] = week;
        EXPECT_FALSE(PlanPowerRequest(t, "All Conferences", 13)) << week;
    }
    SharedTables empty;
    EXPECT_FALSE(PlanPowerRequest(empty, "All Conferences", 13));

    // More codes than the conference table holds: the engine refuses row 21
    // once, and the rows listed before it go too.
    t.FormulaSettings[13] = static_cast<float>(t.SeasonStart[0] + 9);
    const auto request = PlanPowerRequest(t, "Conference P.R.", 23);
    ASSERT_TRUE(request);
    EXPECT_FALSE(lister->List(*request));
    // The events show that 21 answers came before the run ended, yet the grid ends empty and the
    // user gets a single message.
    EXPECT_EQ(events, 21);
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_EQ(messages.shown.size(), 1u);
}

}  // namespace
}  // namespace kvx
