/*
 * Runs the weekly import end to end against season files in a temporary folder, and its line
 * parser and slot shifting on their own. The Importing fixture writes two small seasons, loads
 * them into the shared tables and hands the import scripted messages, a scripted shell and a
 * reload callback that counts its calls. A test writes an import file, calls Import, then compares
 * three things: the returned result, the records read back from disk and the slots of the loaded
 * tables. The messages shown tell which questions came up and how the import ended. Tests that
 * rewrite a season file must call LoadAll before importing, or the tables would no longer agree
 * with the file.
 */
#include "season/import.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/peak_memory_test.h"
#include "season/loader.h"
#include "season/procedures.h"
#include "season/teams.h"
#include "season/temp_folder_test.h"
#include "tools/season_gen.h"

using namespace kvx;
using kvx::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

// Builds a game as the season file stores it. Weeks are seven days apart from 1 September, so week
// 4 falls on 22 September. HasHomeTeam -1 and the comment "kept" are values an import line does
// not carry; a merge that overwrote the whole record would lose them.
GameRecord Game(int year, int week, int home, int away, int hs = 0, int as = 0) {
    GameRecord r;
    r.Year = static_cast<int16_t>(year);
    r.Week = static_cast<uint8_t>(week);
    r.Date = OleDateFromParts(year, 9, 1) + 7 * (week - 1);
    r.HomeTeam = static_cast<int16_t>(home);
    r.AwayTeam = static_cast<int16_t>(away);
    r.HScore = static_cast<uint8_t>(hs);
    r.AScore = static_cast<uint8_t>(as);
    r.HasHomeTeam = -1;
    r.Comment = "kept";
    return r;
}

// A full result for the game as a weekly file would carry it.
GameRecord Result(int year, int week, int home, int away, int hs, int as) {
    GameRecord r = Game(year, week, home, away, hs, as);
    // One day later than the stored game, so a test can tell whether the date was taken from the
    // line or left alone.
    r.Date += 1;
    r.HRY = 180, r.HPY = 220, r.HRA = 40, r.HPA = 30, r.HPC = 18, r.HFD = 21, r.HTOPM = 31;
    r.ARY = 90, r.APY = 250, r.ARA = 25, r.APA = 41, r.APC = 22, r.AFD = 17, r.ATOPM = 29;
    // The line -6.5 and total 51 differ from the values SetUp stores, which shows for each game
    // which side won.
    r.Line = Currency::FromDouble(-6.5);
    r.OU = Currency::FromDouble(51);
    return r;
}

// Fixture with the seasons 2000 and 2001 on disk and in the tables. Stored 2001 records have the
// indexes 0 to 2 for week 1, 3 and 4 for week 2, and 5 for week 4; the tests rely on these
// positions.
class Importing : public ::testing::Test {
protected:
    TempFolder dir;
    SharedTables t;
    ScriptedMessages messages;
    MemoryChooserList weeks;
    ScriptedSplash splash;
    ScriptedShell shell;
    // Members are initialised in the order they are declared, so loader and services must stay
    // below the tables, messages, chooser, splash and shell they are built from.
    SeasonLoader loader{t, LoadServices{messages, weeks, splash, shell}};
    int reloads = 0;
    // The callback really reloads besides counting, so a test can check both that a reload was
    // asked for and what the tables hold afterwards.
    ImportServices services{messages, weeks, shell, [this] { ++reloads; LoadAll(); }};

    void SetUp() override {
        // 2001: week 1 three games, week 2 two games, week 4 one game (no week 3).
        std::vector<GameRecord> s2001 = {Game(2001, 1, 1, 2, 28, 10), Game(2001, 1, 3, 4), Game(2001, 1, 5, 6),
                                         Game(2001, 2, 7, 8), Game(2001, 2, 9, 10), Game(2001, 4, 11, 12)};
        s2001[1].Line = Currency::FromDouble(-3.5);  // total 0, line set
        s2001[2].OU = Currency::FromDouble(47);      // total set
        s2001[2].Line = Currency::FromDouble(-1);
        // Injuries is not among the values an import changes; the merge test looks for this 3 in
        // the file and in the tables.
        s2001[1].Injuries = 3;
        ASSERT_TRUE(WriteAllRecords(dir / "2001.kvx", s2001));
        ASSERT_TRUE(WriteAllRecords(dir / "2000.kvx", {Game(2000, 1, 20, 21), Game(2000, 2, 22, 23)}));
        LoadAll();
        // Drops whatever the load may have shown, so the message counts in the tests cover the
        // import alone.
        messages.shown.clear();
    }
    // Loads the tables from the files as they are now. SetUp, the tests that rewrite a season file
    // and the reload callback share it, so a reload during an import goes the same way as the
    // first load.
    void LoadAll() {
        t.SeasonYear = 2001;
        int16_t n = 2;
        // The date handed to the loader is a constant, so this input does not change with the day
        // the tests run.
        loader.LOAD_ARRAY(n, LoadRequest{dir.path(), "2001", [] { return OleDateFromParts(2026, 1, 1); }});
        // The setting counts the loaded week blocks from 1, with 2000 first: its two weeks are 1
        // and 2, so 3 is week 1 of 2001 and 4 is week 2. LoadAll sets it back to 3, so a test that
        // wants another week must set it after its last load.
        t.FormulaSettings[13] = 3;  // "Wk 1 of 2001"
    }
    // Writes an import file and returns its path. Binary mode keeps the CR LF line ends as written
    // on every platform, and no lines give a file of zero bytes. A second call with the same name
    // replaces the earlier file.
    std::string File(const std::vector<std::string>& lines, const std::string& name = "week.C01") {
        std::ofstream out(dir / name, std::ios::binary);
        for (const auto& l : lines) out << l << "\r\n";
        return (dir / name).string();
    }
    // Reads the records back from disk, not from the tables, so a test can catch one being changed
    // without the other. EXPECT is used because a gtest ASSERT cannot return from a function that
    // has a value.
    std::vector<GameRecord> Stored(int year = 2001) {
        std::vector<GameRecord> all;
        EXPECT_TRUE(ReadAllRecords(dir / (std::to_string(year) + ".kvx"), all));
        return all;
    }
    // Finds a week's block in the tables by its label, or -1 when that week is not loaded. A
    // reload can renumber the blocks (adding week 3 moves week 4 up by one), so an index taken
    // before such an import must not be used after it.
    int Block(int week, int year = 2001) {
        for (size_t i = 0; i < t.WeekLabels.size(); ++i)
            if (t.WeekLabels[i] == WeekLabel(week, year)) return static_cast<int>(i);
        return -1;
    }
    // The text of the last message, or an empty string when none was shown. For a stopped import
    // that is the question, not a closing report.
    std::string FinalText() const { return messages.shown.empty() ? "" : messages.shown.back().text; }
};

}  // namespace

TEST(ImportLine, ValuesAndChecks) {
    // Five values come out: the bare 1 loses its blanks, the quoted comma stays inside its value,
    // the doubled quote becomes one, and both the gap between two commas and the blanks after the
    // last comma count as empty values.
    EXPECT_EQ(SplitImportValues(R"( 1 , "a, b" ,"x""y",,  )"),
              (std::vector<std::string>{"1", "a, b", "x\"y", "", ""}));
    GameRecord g = Result(2001, 2, 7, 8, 24, 20);
    StatsImportLine line;
    std::string why;
    ASSERT_TRUE(ParseStatsImportLine(tools::ImportLineOf(g, 0), line, why)) << why;
    GameRecord expected = g;
    // The parser fills the comment with NUL characters up to its full length; an empty string here
    // would not compare equal.
    expected.HasHomeTeam = 0, expected.Comment = std::string(kCommentLength, '\0');
    EXPECT_EQ(line.record, expected);
    // A comma after the last value adds one more empty value, and the line must still be accepted.
    ASSERT_TRUE(ParseStatsImportLine(tools::ImportLineOf(g, -1) + ",", line, why));
    EXPECT_EQ(line.flag, -1);

    // Rebuilds a good line with one value exchanged, so a failure can come from that value alone.
    // The values are joined without quotes, so a replacement must not contain a comma.
    auto with = [&](size_t pos, const std::string& value) {
        std::vector<std::string> v = SplitImportValues(tools::ImportLineOf(g, 0));
        v[pos] = value;
        std::string s;
        for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v[i];
        return s;
    };
    ASSERT_TRUE(ParseStatsImportLine(with(10, ""), line, why));  // empty number is 0
    EXPECT_EQ(line.record.ARY, 0);
    struct Bad { size_t pos; const char* value; const char* why; };
    // Positions count from 0: 0 is the season year, 1 the week, 2 the date, 8 the away points. 256
    // is one more than a byte holds, 2/30 has the shape of a date but is no day, and an empty date
    // fails although an empty number reads as 0.
    for (auto c : {Bad{8, "256", "away points \"256\" does not fit"}, {8, "-1", "does not fit"},
                   {10, "40000", "does not fit"}, {2, "2/30/2001", "is not a date"}, {2, "", "is not a date"},
                   {4, "300", "team number 300"}, {1, "0", "week must be"}, {9, "12x", "is not a number"},
                   {0, "0", "season year 0"}}) {
        EXPECT_FALSE(ParseStatsImportLine(with(c.pos, c.value), line, why)) << c.value;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    EXPECT_FALSE(ParseStatsImportLine("2001,1,\"9/1/2001\"", line, why));
    EXPECT_EQ(why, "it has 3 values instead of 43");
}

// The bound of 1000 points holds for the line and the total alike, in both directions, and
// includes the bound itself: -1000.5 is refused, -1000 is accepted.
TEST(ImportLine, LineOrTotalBeyondABookIsRefused) {
    // Each of these fits a Currency alone; two of them stored overflowed every later load.
    const GameRecord g = Result(2001, 2, 7, 8, 24, 20);  // line -6.5, total 51
    const std::vector<std::string> values = SplitImportValues(tools::ImportLineOf(g, 0));
    // The two positions are looked up by their text, which works because no other value of this
    // game is -6.5 or 51. Changing the numbers in Result means changing these searches too.
    const size_t linePos = std::find(values.begin(), values.end(), "-6.5") - values.begin();
    const size_t totalPos = std::find(values.begin(), values.end(), "51") - values.begin();
    ASSERT_LT(totalPos, values.size());
    StatsImportLine line;
    std::string why;
    for (size_t pos : {linePos, totalPos}) {
        for (const char* value : {"900000000000000", "-1000.5", "1e300"}) {
            std::vector<std::string> v = values;
            v[pos] = value;
            std::string s;
            for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v[i];
            EXPECT_FALSE(ParseStatsImportLine(s, line, why)) << value;
            EXPECT_NE(why.find("is beyond 1000 points"), std::string::npos) << why;
            v[pos] = "-1000";
            s.clear();
            for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + v[i];
            EXPECT_TRUE(ParseStatsImportLine(s, line, why)) << why;
        }
    }
}

// Calls the shift with a width that is not a slot's. The tables are filled with 7 beforehand, so a
// slot that moved or was cleared by mistake would show.
TEST(GameSlots, ShiftGamesDownClosesTheLastSlotWhateverTheWidth) {
    SharedTables t;
    t.Games.assign(2 * kWeekStride, 7);
    t.GameLines.assign(kLineStride + 1952, 7.f);
    // The end of block 0 stands for its last slot, number 65, as a week has 66 slots counted from
    // 0.
    const int32_t last = WeekBlockEnd(0);
    EXPECT_TRUE(ShiftGamesDown(t, 0, last, 29));
    EXPECT_EQ(t.Game(0, 0, kHomeTeam), 7);  // nothing moved
    EXPECT_EQ(t.Game(0, 65, kWeek), 0);
    EXPECT_EQ(t.Game(0, 65, kAwayTeam), -1);
    EXPECT_EQ(t.Game(0, 65, kHomeTeam), -1);
    EXPECT_EQ(t.Game(0, 65, kRecordByte), 0);
    EXPECT_EQ(t.Game(0, 65, 29), 7);        // field 29 is never touched
    // The tables hold two weeks here, so a last slot five weeks on lies outside them and the call
    // must report false.
    EXPECT_FALSE(ShiftGamesDown(t, 0, 5 * kWeekStride, kFieldsPerSlot));
}

// A refused name must bring exactly one message and no refresh of the window.
TEST_F(Importing, FileChecksComeFirst) {
    struct Case { std::string name; const char* text; const char* title; MsgIcon icon; };
    // The file really exists, so it is the small letters in the extension as typed that get it
    // refused. The next test shows the other side: the name on disk may be in small letters when
    // the typed one ends in .C01.
    std::string lower = File({}, "week.c01");
    for (const auto& c : {Case{"", "No File Selected!", "", MsgIcon::None},
                          Case{(dir / "none.C01").string(), nullptr, "File not found", MsgIcon::Critical},
                          Case{lower, "This is not a valid data file", "Invalid Format", MsgIcon::Exclamation}}) {
        messages.shown.clear();
        ImportResult r = Import(t, c.name, dir.path(), services);
        EXPECT_EQ(r.outcome, ImportResult::Refused);
        ASSERT_EQ(messages.shown.size(), 1u);
        // For the missing file only title and icon are compared; its entry has a null text.
        if (c.text) {
            EXPECT_EQ(messages.shown[0].text, c.text);
        }
        EXPECT_EQ(messages.shown[0].title, c.title);
        EXPECT_EQ(messages.shown[0].icon, c.icon);
    }
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(shell.refreshes, 0);
}

TEST_F(Importing, FileNameIsMatchedIgnoringCase) {
    // On disk in small letters, typed in capitals: the name passes the ".C01"
    // test and the file is read.
    File({tools::ImportLineOf(Result(2001, 2, 7, 8, 24, 20))}, "wk3.c01");
    ImportResult r = Import(t, (dir / "WK3.C01").string(), dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Completed);
    EXPECT_EQ(r.merged, 1);
    EXPECT_EQ(Stored()[3].HScore, 24);
}

TEST_F(Importing, EmptyFileReportsWeekOne) {
    ImportResult r = Import(t, File({}), dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Completed);
    // The lines of the message end in CR LF, so cutting at the first CR leaves its headline. With
    // no line to name a week, the report keeps the default week 1.
    EXPECT_EQ(FinalText().substr(0, FinalText().find('\r')), "Import of Week 1 Completed");
    EXPECT_EQ(messages.shown.back().title, "Import Complete!");
    EXPECT_EQ(shell.refreshes, 1);
}

TEST_F(Importing, MergesResultsAndLinesIntoFileAndTables) {
    std::vector<GameRecord> before = Stored();
    // Game 2: total 0, line -3.5 -> takes only the total. Game 3: total 47 keeps both.
    // Game 1 has a score: the data-present question comes once, Yes lets the rest through.
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 1, 3, 4, 17, 14)),
                                     tools::ImportLineOf(Result(2001, 1, 1, 2, 31, 10)),
                                     tools::ImportLineOf(Result(2001, 1, 5, 6, 0, 0))}),
                            dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Completed);
    EXPECT_EQ(r.merged, 3);
    // One question and the final message. The first line raises no question because its stored
    // game has no score; the second meets the stored 28 to 10; the third follows without being
    // asked about again.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "This data appears to be present,\nShould I import anyway?");
    EXPECT_EQ(messages.shown[0].title, "Data present");
    EXPECT_EQ(FinalText(), "Import of Week 1 Completed\r\n\r\nGames updated: 3\r\nGames added: 0\r\nGames removed: 0");

    std::vector<GameRecord> after = Stored();
    EXPECT_EQ(after[1].OU.ToDouble(), 51);
    EXPECT_EQ(after[1].Line.ToDouble(), -3.5);
    EXPECT_EQ(after[1].HScore, 17);
    EXPECT_EQ(after[1].HRY, 180);
    EXPECT_EQ(after[1].Injuries, 3);       // the stored factors and comment stay
    EXPECT_EQ(after[1].Comment.substr(0, 4), "kept");
    EXPECT_EQ(after[1].HasHomeTeam, -1);
    EXPECT_EQ(after[1].Date, before[1].Date + 1);
    EXPECT_EQ(after[2].OU.ToDouble(), 47);
    EXPECT_EQ(after[2].Line.ToDouble(), -1);
    EXPECT_EQ(after[2].HScore, 0);         // no score in the line: the box score stays
    EXPECT_EQ(after[2].HRY, 0);
    // The line's date is a day later here too, but a line without a score leaves the stored date
    // as it was.
    EXPECT_EQ(after[2].Date, before[2].Date);
    EXPECT_EQ(after[0].HScore, 31);

    const int w = Block(1);
    EXPECT_EQ(t.Game(w, 1, kHomePoints), 17);
    EXPECT_EQ(t.Game(w, 1, kHomeRushYds), 180);
    EXPECT_EQ(t.Game(w, 1, kInjuries), 3);
    EXPECT_EQ(t.Total(w, 1), 51.f);
    EXPECT_EQ(t.Spread(w, 1), -3.5f);
    // A game without a score has 0 points in the file but -1 in the tables, so the two must not be
    // compared directly.
    EXPECT_EQ(t.Game(w, 2, kHomePoints), -1);
    // The file as it was before the import is kept once.
    std::vector<GameRecord> backup;
    ASSERT_TRUE(ReadAllRecords(r.backup, backup));
    EXPECT_EQ(backup, before);
    // The merged games already had their slots, so the tables were updated in place and no reload
    // was needed.
    EXPECT_EQ(reloads, 0);
}

// A No to this question ends the whole import: the question stays the one message shown, the
// window is not refreshed and the stored score remains 28.
TEST_F(Importing, NoToDataPresentStopsWithoutMessageOrRefresh) {
    messages.answers = {MsgAnswer::No};
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 1, 1, 2, 31, 10))}), dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Stopped);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(shell.refreshes, 0);
    EXPECT_EQ(Stored()[0].HScore, 28);
}

// A placeholder is a game with team 0 on both sides. The import must look through the week for the
// game with both teams first; taking the placeholder it meets earlier would raise the bowl
// question and fill the wrong record.
TEST_F(Importing, ExactMatchWinsOverAnEarlierPlaceholder) {
    std::vector<GameRecord> s = Stored();
    s.insert(s.begin() + 3, Game(2001, 2, 0, 0));  // placeholder first in week 2
    ASSERT_TRUE(WriteAllRecords(dir / "2001.kvx", s));
    LoadAll();
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 2, 9, 10, 20, 13))}), dir.path(), services);
    EXPECT_EQ(r.merged, 1);
    EXPECT_EQ(messages.shown.size(), 1u);  // no bowl question, only the final message
    // With the placeholder at index 3, 7 v 8 moves to 4 and 9 v 10 to 5. In the tables the same
    // game is slot 2 of its week.
    EXPECT_EQ(Stored()[5].HScore, 20);
    EXPECT_EQ(Stored()[3].HScore, 0);
    EXPECT_EQ(t.Game(Block(2), 2, kHomePoints), 20);
}

TEST_F(Importing, MismatchQuestionsAndTheTeamUpdateSwitch) {
    t.FormulaSettings[13] = 4;  // the current week's label titles the questions
    messages.answers = {MsgAnswer::Yes};
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 2, 7, 30, 14, 7)),
                                     tools::ImportLineOf(Result(2001, 2, 9, 10, 21, 3))}),
                            dir.path(), services);
    EXPECT_EQ(r.merged, 2);
    ASSERT_EQ(messages.shown.size(), 2u);
    // This title begins with a blank, unlike those of the other three mismatch questions tested
    // further down. The comparison is exact, so the blank counts.
    EXPECT_EQ(messages.shown[0].title, " Team Name Mismatch - Wk 2 of 2001");
    EXPECT_EQ(messages.shown[0].text, "Away team names do not match!\nThe import file has " + TeamName(30) +
                                          " for game 1\nand the stats file has " + TeamName(8) + "\nShould I overwrite?");
    std::vector<GameRecord> s = Stored();
    EXPECT_EQ(s[3].AwayTeam, 30);
    EXPECT_EQ(t.Game(Block(2), 0, kAwayTeam), 30);
    // Team 30 played in none of the loaded games, so overwriting the away team must also bring its
    // name and conference into the tables.
    EXPECT_EQ(t.TeamNames[30], TeamName(30));
    EXPECT_EQ(t.TeamConference[30], "SEC");
    EXPECT_EQ(s[4].Date, Result(2001, 2, 9, 10, 0, 0).Date);  // switch on: the date follows the file
}

// Two added games go behind the three of week 1 in the order of their lines, at indexes 3 and 4.
// Week 2 therefore begins at index 5 in the file, while in the tables it keeps its own block and
// slots.
TEST_F(Importing, InsertionsGoToTheEndOfTheirOwnWeek) {
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 1, 40, 41, 10, 7), 1),
                                     tools::ImportLineOf(Result(2001, 1, 42, 43, 3, 0), 1)}),
                            dir.path(), services);
    EXPECT_EQ(r.inserted, 2);
    std::vector<GameRecord> s = Stored();
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[3].HomeTeam, 40);
    EXPECT_EQ(s[4].HomeTeam, 42);
    // An added game is built from the line alone, and the line has no such field, so it is 0 here
    // and not the -1 of the fixture's games.
    EXPECT_EQ(s[4].HasHomeTeam, 0);
    EXPECT_EQ(s[5].HomeTeam, 7);
    const int w = Block(1);
    EXPECT_EQ(t.Game(w, 3, kHomeTeam), 40);
    EXPECT_EQ(t.Game(w, 4, kHomeTeam), 42);
    EXPECT_EQ(t.Total(w, 4), 51.f);
    EXPECT_EQ(t.Game(w + 1, 0, kHomeTeam), 7);  // the next week untouched
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(t.TeamNames[42], TeamName(42));   // new to the tables: named as a load would
    EXPECT_EQ(t.TeamConference[43], "B12");
}

// The tables have no block for week 3, so there is no slot to put the game in and the import must
// ask for a reload. In the file the record goes between weeks 2 and 4, not at the end.
TEST_F(Importing, InsertionIntoAnAbsentWeekKeepsTheFileSortedAndReloads) {
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 3, 44, 45, 10, 7), 1)}), dir.path(), services);
    EXPECT_EQ(r.inserted, 1);
    std::vector<GameRecord> s = Stored();
    std::vector<int> weeksInFile;
    for (auto& g : s) weeksInFile.push_back(g.Week);
    EXPECT_EQ(weeksInFile, (std::vector<int>{1, 1, 1, 2, 2, 3, 4}));
    EXPECT_EQ(s[0].HomeTeam, 1);  // record 1 untouched
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(r.reloaded);
    // Block is called after the import on purpose: week 3 has no block until the reload.
    EXPECT_EQ(t.Game(Block(3), 0, kHomeTeam), 44);
}

TEST_F(Importing, StoppedImportStillReloadsTablesItCouldNotFollow) {
    // The insertion lands in a week the tables do not hold; the No that follows
    // ends the import, but the tables must not go on without the new game.
    messages.answers = {MsgAnswer::No};
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 3, 44, 45, 10, 7), 1),
                                     tools::ImportLineOf(Result(2001, 1, 1, 2, 31, 10))}),
                            dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Stopped);
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(r.reloaded);
    ASSERT_GE(Block(3), 0);
    EXPECT_EQ(t.Game(Block(3), 0, kHomeTeam), 44);
    // A plain No leaves the window alone, as tested above; here the refresh is due to the reload.
    EXPECT_EQ(shell.refreshes, 1);  // the reloaded tables reach the window; no final message
    EXPECT_EQ(messages.shown.size(), 1u);
}

// The first line removes 1 v 2 without a question although that game has a score. The second
// shares only the home team with 9 v 10, which is not enough for a removal, so it is skipped and
// that game stays.
TEST_F(Importing, RemovalNeedsBothTeamsAndAsksNothing) {
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 1, 1, 2, 0, 0), -1),
                                     tools::ImportLineOf(Result(2001, 2, 9, 55, 0, 0), -1)}),
                            dir.path(), services);
    EXPECT_EQ(r.removed, 1);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_NE(r.skipped[0].find("Line 2: no game"), std::string::npos);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(FinalText().substr(0, FinalText().find('\r')), "Import of Week 1 Completed");
    EXPECT_EQ(Stored().size(), 5u);
    const int w = Block(1);
    EXPECT_EQ(t.Game(w, 0, kHomeTeam), 3);
    EXPECT_EQ(t.Game(w, 1, kHomeTeam), 5);
    // The total moved down with its game: 47 belonged to 5 v 6, which went from slot 2 to slot 1.
    // The freed last slot is left empty, with team -1.
    EXPECT_EQ(t.Total(w, 1), 47.f);
    EXPECT_EQ(t.Game(w, 65, kHomeTeam), -1);
}

TEST_F(Importing, BadLineInTheMiddleIsSkippedWhole) {
    std::string bad = tools::ImportLineOf(Result(2001, 1, 3, 4, 17, 14));
    // The away points come before the home points in a line. The text must be found, since
    // std::string::replace throws for a position past the end.
    bad.replace(bad.find(",14,17,"), 7, ",300,17,");
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 2, 7, 8, 24, 20)), bad,
                                     tools::ImportLineOf(Result(2001, 2, 9, 10, 21, 3))}),
                            dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Completed);
    EXPECT_EQ(r.merged, 2);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_NE(r.skipped[0].find("Line 2: the away points \"300\""), std::string::npos);
    std::vector<GameRecord> s = Stored();
    // The other values of the line were good, yet none of them was stored: a line is applied whole
    // or not at all.
    EXPECT_EQ(s[1].HScore, 0);
    EXPECT_EQ(s[1].HRY, 0);
    EXPECT_NE(FinalText().find("Line 2: the away points"), std::string::npos);
}

// A file beyond the size bound (here 2 GB, sparse) is refused before a byte
// of it is read: at once, without memory, the season file as it was.
TEST_F(Importing, AFileBeyondTheSizeBoundIsRefusedUnread) {
    const std::vector<GameRecord> before = Stored();
    const fs::path file = dir / "huge.C01";
    { std::ofstream(file, std::ios::binary) << tools::ImportLineOf(Result(2001, 1, 3, 4, 17, 14)) << "\r\n"; }
    // Growing the file adds zero bytes without writing them, which keeps the test quick where the
    // file system supports sparse files. The real first line stays in front, so an import that
    // read the file would find something to merge.
    fs::resize_file(file, 2ull * 1024 * 1024 * 1024);
    kvx::testing::PeakGrowth peak;
    const auto start = std::chrono::steady_clock::now();
    ImportResult r = Import(t, file.string(), dir.path(), services);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    std::cout << "peak memory growth: " << peak.Kb() << " KB\n";
    // Less than 1 MB of growth rules out that the 2 GB file was loaded into memory.
    EXPECT_LT(peak.Kb(), 1024);
    EXPECT_EQ(r.outcome, ImportResult::Refused);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The file " + file.string() +
                                          " is larger than 16 MB, more than any statistics file holds. Nothing was "
                                          "imported.");
    EXPECT_EQ(Stored(), before);
    EXPECT_FALSE(fs::exists(dir / "2001.kvx.bak"));
    // Just at the bound the file is read.
    fs::resize_file(file, kMaxImportFileBytes);
    messages.shown.clear();
    EXPECT_EQ(Import(t, file.string(), dir.path(), services).outcome, ImportResult::Completed);
}

// A line beyond the line bound is passed over without being kept: one of 16 MB
// (no line break at all) costs no memory of its size; around such a line the
// others are imported; a file of nothing but bad lines keeps the reasons of the
// first thousand and counts the rest.
TEST_F(Importing, LinesBeyondTheLineBoundAreSkippedWithoutBeingKept) {
    const std::vector<GameRecord> before = Stored();
    {
        std::ofstream out(dir / "one.C01", std::ios::binary);
        const std::string block(1024 * 1024, 'x');
        for (int i = 0; i < 16; ++i) out << block;
        out << "xyz";  // just beyond 16 MB: refused unread
    }
    ImportResult r = Import(t, (dir / "one.C01").string(), dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Refused);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(" is larger than 16 MB, "), std::string::npos) << messages.shown[0].text;
    EXPECT_EQ(Stored(), before);
    // Cuts off the three extra bytes, which leaves exactly 16 MB in a single line: the file now
    // passes the size check and the line bound has to deal with it.
    fs::resize_file(dir / "one.C01", kMaxImportFileBytes);
    kvx::testing::PeakGrowth peak;
    messages.shown.clear();
    r = Import(t, (dir / "one.C01").string(), dir.path(), services);
    std::cout << "peak memory growth: " << peak.Kb() << " KB\n";
    // A quarter of the line's length, so the line cannot have been held whole while it was
    // skipped.
    EXPECT_LT(peak.Kb(), 4 * 1024);
    EXPECT_EQ(r.outcome, ImportResult::Completed);
    EXPECT_EQ(r.skippedLines, 1);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0], "Line 1: it is longer than 4096 characters, which no line of a statistics file is");
    EXPECT_EQ(Stored(), before);
    // No line was applied, so there was no change to the season file and no backup was made.
    EXPECT_FALSE(fs::exists(dir / "2001.kvx.bak"));

    // Commas alone would split into 100,001 empty values; the line is passed over for its length
    // while its two neighbours are merged.
    const std::string longLine(100000, ',');
    r = Import(t, File({tools::ImportLineOf(Result(2001, 2, 7, 8, 24, 20)), longLine,
                        tools::ImportLineOf(Result(2001, 2, 9, 10, 21, 3))}),
               dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Completed);
    EXPECT_EQ(r.merged, 2);
    EXPECT_EQ(r.skippedLines, 1);
    EXPECT_EQ(Stored()[3].HScore, 24);

    // 300,000 bad lines.
    {
        std::ofstream out(dir / "bad.C01", std::ios::binary);
        for (int i = 0; i < 300000; ++i) out << "x\r\n";
    }
    messages.shown.clear();
    r = Import(t, (dir / "bad.C01").string(), dir.path(), services);
    EXPECT_EQ(r.skippedLines, 300000);
    // Two limits apply. The result keeps the first 1000 reasons, while the message lists 15 and
    // counts the rest: 300,000 less 15 gives the 299,985 below.
    EXPECT_EQ(r.skipped.size(), kMaxSkippedKept);
    EXPECT_NE(FinalText().find("Lines skipped: 300000"), std::string::npos);
    EXPECT_NE(FinalText().find("... and 299985 more"), std::string::npos);
}

// The first line settles the season of the file. The second names a game that does exist in
// 2000.kvx, but it is refused and that file stays untouched.
TEST_F(Importing, OneSeasonPerFile) {
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 2, 7, 8, 24, 20)),
                                     tools::ImportLineOf(Result(2000, 1, 20, 21, 7, 3))}),
                            dir.path(), services);
    EXPECT_EQ(r.merged, 1);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_NE(r.skipped[0].find("season 2000 is not the file's season 2001"), std::string::npos);
    EXPECT_EQ(Stored(2000)[0].HScore, 0);
    // The refused line's week is not the week reported.
    r = Import(t, File({tools::ImportLineOf(Result(2001, 5, 7, 8, 24, 20)),
                        tools::ImportLineOf(Result(2000, 1, 20, 21, 7, 3))}),
               dir.path(), services);
    EXPECT_EQ(FinalText().substr(0, FinalText().find('\r')), "Import of Week 5 Completed");
}

// Both loaded seasons have a week 2, so a block found by week number alone could be the wrong
// year's. The score must land in the block of 2000, and the same slot of 2001 must still read -1.
TEST_F(Importing, OlderLoadedSeasonUpdatesItsOwnWeeks) {
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2000, 2, 22, 23, 35, 0))}), dir.path(), services);
    EXPECT_EQ(r.merged, 1);
    EXPECT_EQ(Stored(2000)[1].HScore, 35);
    EXPECT_EQ(t.Game(Block(2, 2000), 0, kHomePoints), 35);
    EXPECT_EQ(t.Game(Block(2), 0, kHomePoints), -1);  // 2001 week 2 untouched
}

TEST_F(Importing, MissingSeasonFileRefusesTheImport) {
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(1995, 1, 1, 2, 7, 3))}), dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Refused);
    // Looking for the missing season file must not create one.
    EXPECT_FALSE(fs::exists(dir / "1995.kvx"));
    EXPECT_EQ(shell.refreshes, 0);
}

TEST_F(Importing, FullWeekRefusesAnInsertion) {
    std::vector<GameRecord> s;
    // Fills all 66 slots of week 1 with pairs from teams 0 to 66. The added game uses 201 and 202,
    // so it matches none of them and the full week is what stops it. The whole season file is
    // replaced, so weeks 2 and 4 are gone in this test.
    for (int g = 0; g < 66; ++g) s.push_back(Game(2001, 1, g % 200, (g + 1) % 200));
    ASSERT_TRUE(WriteAllRecords(dir / "2001.kvx", s));
    LoadAll();
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 1, 201, 202, 7, 3), 1)}), dir.path(), services);
    EXPECT_EQ(r.inserted, 0);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_NE(r.skipped[0].find("already holds 66 games"), std::string::npos);
    EXPECT_EQ(Stored().size(), 66u);
}

TEST_F(Importing, ANoToAMismatchPassesTheGameOverAndTheImportStillCompletes) {
    // Week 2 holds 7 (home) v 8 and 9 v 10; each line meets the first game with
    // a different disagreement, the user says No, and 9 v 10 has no team in common.
    t.FormulaSettings[13] = 4;  // "Wk 2 of 2001" titles the questions
    // The stored game is 7 at home against 8. 30 v 8 differs in the home team, 8 v 7 has the sides
    // exchanged, and 8 v 30 shares one team on the opposite side. The last text names the away
    // team first, as away@home.
    struct Case {
        int home, away;
        std::string title, text;
    } cases[] = {
        {30, 8, "Team Name Mismatch - Wk 2 of 2001",
         "Home team names do not match!\nThe import file has " + TeamName(30) + " home for game 1\nand the stats file has the " +
             TeamName(7) + "\nShould I overwrite?"},
        {8, 7, "Team Name Mismatch - Wk 2 of 2001",
         "Home and Away appear to be swapped!\nThe import file has " + TeamName(8) + " at home for game 1\nand the stats file has " +
             TeamName(7) + "\nShould I overwrite?"},
        {8, 30, "Team Name Mismatch - Wk 2 of 2001",
         "There is a discrepancy in the schedule.\nThe import file has " + TeamName(30) + "@" + TeamName(8) +
             " for game 1\nand the stats file has " + TeamName(8) + "@" + TeamName(7) + "\nShould I overwrite?"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        messages.answers = {MsgAnswer::No};
        ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 2, c.home, c.away, 14, 7))}), dir.path(), services);
        EXPECT_EQ(r.outcome, ImportResult::Completed);
        EXPECT_EQ(r.merged, 0);
        // The question and the final message. A No to a mismatch passes over this one game,
        // whereas a No to the data-present or bowl question ends the import.
        ASSERT_EQ(messages.shown.size(), 2u) << c.text;
        EXPECT_EQ(messages.shown[0].title, c.title);
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Question);
        EXPECT_EQ(FinalText().substr(0, FinalText().find('\r')), "Import of Week 2 Completed");
        EXPECT_NE(FinalText().find("Lines skipped: 1"), std::string::npos);
        EXPECT_EQ(messages.shown.back().icon, MsgIcon::Exclamation);
    }
    // The three rounds share one fixture, which works because a No leaves the stored game as it
    // was for the next round.
    EXPECT_EQ(Stored()[3].HScore, 0);
}

TEST_F(Importing, BowlQuestionAndMissingSeasonTexts) {
    std::vector<GameRecord> s = Stored();
    s.insert(s.begin() + 3, Game(2001, 2, 0, 0));
    ASSERT_TRUE(WriteAllRecords(dir / "2001.kvx", s));
    LoadAll();
    messages.shown.clear();
    messages.answers = {MsgAnswer::No};
    // Teams 50 and 51 match no game of week 2, so the placeholder is offered for them and the bowl
    // question comes up.
    ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 2, 50, 51, 14, 7))}), dir.path(), services);
    EXPECT_EQ(r.outcome, ImportResult::Stopped);
    ASSERT_EQ(messages.shown.size(), 1u);  // No ends it: no final message
    EXPECT_EQ(messages.shown[0].text, "Update Team names for Bowl Games?");
    EXPECT_EQ(messages.shown[0].title, "Korvex");
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);

    // Only a name that holds nothing is "not found"; a pipe is never opened.
    const fs::path season = SeasonFilePath(dir.path(), 1998);
    // Each case puts something different under the season file's name. Opening a pipe for reading
    // waits until someone writes to it, so the import has to look at what the name is before
    // opening it, or the test would hang.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string text, title;
    } cases[] = {
        {"nothing", [] {}, "was not found", "File not found"},
        {"folder", [&] { fs::create_directory(season); }, "is not a file", "Error"},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(season.c_str(), 0600), 0); }, "is not a file", "Error"},
    };
    for (const Case& c : cases) {
        c.make();
        messages.shown.clear();
        r = Import(t, File({tools::ImportLineOf(Result(1998, 1, 1, 2, 14, 7))}), dir.path(), services);
        EXPECT_EQ(r.outcome, ImportResult::Refused) << c.what;
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].text, "The season file " + season.string() + " for the 1998 games of this file " +
                                              c.text + ". Nothing was imported.");
        EXPECT_EQ(messages.shown[0].title, c.title) << c.what;
        // Frees the name for the next case. In the first case there is nothing to remove, which
        // fs::remove reports as false without throwing.
        fs::remove(season);
    }
}

TEST_F(Importing, StoredTotalZeroRuleAndTheChosenSeasonsConferences) {
    // Total 0 and line 0 takes both; total 0 and a line takes the total; a total keeps both.
    std::vector<GameRecord> s = Stored();
    // Without its score, game 1 no longer raises the data-present question. The lines have no
    // score either, so this run is about line and total alone.
    s[0].HScore = s[0].AScore = 0;
    s[0].Line = Currency::FromDouble(0);
    s[0].OU = Currency::FromDouble(0);
    ASSERT_TRUE(WriteAllRecords(dir / "2001.kvx", s));
    LoadAll();
    Import(t, File({tools::ImportLineOf(Result(2001, 1, 1, 2, 0, 0)), tools::ImportLineOf(Result(2001, 1, 3, 4, 0, 0)),
                    tools::ImportLineOf(Result(2001, 1, 5, 6, 0, 0))}),
           dir.path(), services);
    s = Stored();
    // Game 1 held 0 and 0 and takes both, -6.5 and 51. Game 2 keeps its -3.5 and takes 51. Game 3
    // has a total of 47 and keeps both its values.
    EXPECT_EQ(s[0].Line.ToDouble(), -6.5);
    EXPECT_EQ(s[0].OU.ToDouble(), 51);
    EXPECT_EQ(s[1].Line.ToDouble(), -3.5);
    EXPECT_EQ(s[1].OU.ToDouble(), 51);
    EXPECT_EQ(s[2].Line.ToDouble(), -1);
    EXPECT_EQ(s[2].OU.ToDouble(), 47);
    EXPECT_EQ(t.Spread(Block(1), 0), -6.5f);

    // A team new to the tables, added to the older loaded season, gets the
    // code of the chosen season's table (2001), as the loader gives it.
    int team = -1;
    // Looks for a team whose conference code differs between the two years; with equal codes the
    // check below could not tell which year's table was used.
    for (int k = 60; k < kTeamCount && team < 0; ++k)
        if (TeamConferenceCode(k, 2000) != TeamConferenceCode(k, 2001)) team = k;
    ASSERT_GE(team, 0);
    // Emptied so that the code found afterwards must have come from the import.
    t.TeamConference[static_cast<size_t>(team)].clear();
    Import(t, File({tools::ImportLineOf(Result(2000, 1, team, 59, 14, 7), 1)}), dir.path(), services);
    EXPECT_EQ(t.TeamConference[static_cast<size_t>(team)], TeamConferenceCode(team, 2001));
}

namespace {

// Messages that let something else happen while a question is up, as another
// Korvex on the same folder may save a game while this one waits for the user.
class MessagesWhile : public ScriptedMessages {
public:
    std::function<void()> meanwhile;
    // Runs the callback before the message is recorded and answered, so whatever it does has
    // happened by the time the import goes on. It runs for the final message as well as for
    // questions.
    MsgAnswer Show(std::string_view text, std::string_view title, MsgButtons buttons, MsgIcon icon) override {
        if (meanwhile) meanwhile();
        return ScriptedMessages::Show(text, title, buttons, icon);
    }
};

// The import reads the season file once and replaces it at the end: a line
// another Korvex stored in between must not be put back, and the import says
// it wrote nothing. No question or message waits while it holds its turn at
// the file.
TEST_F(Importing, AGameStoredElsewhereDuringTheImportIsNeverPutBack) {
    const fs::path file = dir / "2001.kvx";
    MessagesWhile asked;
    // The import gets its own messages object, while a reload still reports to the fixture's, so
    // the count of asked.shown covers the import's messages alone.
    ImportServices with{asked, weeks, shell, [this] { ++reloads; LoadAll(); }};
    bool stored = false;
    asked.meanwhile = [&] {
        // Tries to take the turn at the file while a message is up; this fails if the import still
        // has it. The object is a temporary, gone once the check is done and before the record is
        // written below.
        EXPECT_TRUE(SeasonFileTurn(file).Taken()) << "a message is up while the import holds the file";
        // The callback runs again for the closing message; the other game must be stored just
        // once, during the question.
        if (stored) return;
        stored = true;
        GameRecord theirs = Stored()[4];
        theirs.Line = Currency::FromDouble(-9);
        // Records are numbered from 1 in the file, so number 5 is the game at index 4, 9 v 10 of
        // week 2. No line of the import touches it, so the whole file counts as changed, not just
        // the imported games.
        ASSERT_TRUE(WriteRecord(file, 5, theirs));
    };
    // Game 1 holds a score: the import asks before it merges it.
    const ImportResult r = Import(t, File({tools::ImportLineOf(Result(2001, 1, 1, 2, 31, 10)),
                                           tools::ImportLineOf(Result(2001, 1, 3, 4, 17, 14))}),
                                  dir.path(), with);
    EXPECT_EQ(r.outcome, ImportResult::Refused);
    // Lines were merged while the import ran, but as nothing reached the file the result must
    // count none.
    EXPECT_EQ(r.merged, 0);
    const std::vector<GameRecord> now = Stored();
    EXPECT_EQ(now[4].Line.ToDouble(), -9);
    EXPECT_EQ(now[0].HScore, 28);
    EXPECT_EQ(now[1].HScore, 0);
    ASSERT_EQ(asked.shown.size(), 2u);
    EXPECT_NE(asked.shown[1].text.find(file.string() + " has changed"), std::string::npos) << asked.shown[1].text;
    EXPECT_NE(asked.shown[1].text.find("Nothing was imported"), std::string::npos) << asked.shown[1].text;
    // The tables followed the lines; the file did not.
    EXPECT_EQ(reloads, 1);
    // The reload took the tables back to the file: 28 points, not the 31 of the line.
    EXPECT_EQ(t.Game(Block(1), 0, kHomePoints), 28);
}

}  // namespace
