/*
 * Tests the entry rules without a window, on one sample game whose texts are edited box by box.
 * Most entry tests build the texts an untouched window would hold, change one of them, apply the
 * entry and compare the whole record, so a stray write to another field shows up too. The table
 * tests fill the shared tables with a marker value to see which slots were written. Printing goes
 * to a recording surface, whose texts, positions and fonts are then read back.
 */
#include "windows/entry/core/input_stats.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/values.h"
#include "season/loader.h"
#include "season/teams.h"
#include "season/temp_folder_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

EntryLocale Dot() { return EntryLocale{}; }
// Leaves the date functions empty, so dates are written and read in the fixed form here too. The
// date separator matters to the key filter only.
EntryLocale Comma() {
    EntryLocale l;
    l.decimalSeparator = U',';
    l.dateSeparator = U'.';
    return l;
}

// The values are picked for their edge cases: one-digit possession times, a negative yardage and a
// line with a fraction. Byte16, the injuries and the comment are set so that a save can be seen to
// clear the first and keep the others.
GameRecord Sample() {
    GameRecord g;
    g.Year = 2001;
    g.Week = 3;
    g.Date = OleDateFromParts(2001, 9, 15);
    g.Byte16 = 7;
    g.HasHomeTeam = -1;
    g.HomeTeam = 12;
    g.AwayTeam = 40;
    g.Line = Currency::FromDouble(-3.5);
    g.OU = Currency::FromDouble(48);
    g.AScore = 21;
    g.HScore = 24;
    g.ATOPM = 7;
    g.ATOPS = 5;
    g.HTOPM = 31;
    g.HTOPS = 4;
    g.HRY = 180;
    g.ARY = -12;
    g.Injuries = 3;
    g.Comment = "kept";
    return g;
}

// Gives the entry of a window in which nobody has typed, written in the same locale that
// ApplyEntry must then read it with.
GameEntry EntryOf(const GameRecord& g, const EntryLocale& l = Dot()) {
    GameEntry e;
    e.awayTeam = TeamName(g.AwayTeam);
    e.homeTeam = TeamName(g.HomeTeam);
    e.noHomeTeam = g.HasHomeTeam == 0;
    e.boxes = BoxTexts(g, l);
    return e;
}

// Looks boxes up by tag, so most cases do not depend on box numbers. An unknown tag fails the test
// and still returns a valid index, so the caller does not read outside the array.
int BoxOf(std::string_view tag) {
    for (int i = 0; i < kStatBoxCount; ++i)
        if (StatBoxes()[static_cast<size_t>(i)].tag == tag) return i;
    ADD_FAILURE() << tag;
    return 0;
}

TEST(InputStatsBoxes, ShowTheRecordAndReadItBackUnchangedButForByte16) {
    const GameRecord g = Sample();
    const auto texts = BoxTexts(g, Dot());
    EXPECT_EQ(texts[0], "09-15-2001");
    EXPECT_EQ(texts[1], "-3.5");
    EXPECT_EQ(texts[static_cast<size_t>(BoxOf("ATOPM"))], "07");
    EXPECT_EQ(texts[static_cast<size_t>(BoxOf("ATOPS"))], "05");
    EXPECT_EQ(texts[static_cast<size_t>(BoxOf("ARY"))], "-12");
    EXPECT_EQ(BoxTexts(g, Comma())[1], "-3,5");

    // The round trip must work with both separators, since "-3,5" can be read back only if writing
    // and reading use the same one.
    for (const EntryLocale& l : {Dot(), Comma()}) {
        GameRecord back = g;
        ASSERT_FALSE(ApplyEntry(EntryOf(g, l), l, back));
        GameRecord want = g;
        want.Byte16 = 0;
        EXPECT_EQ(back, want);
    }
}

// Walks through texts at the edges of each field type, those that only begin with a number and
// those that hold none. Every case starts from a fresh sample, so one result cannot influence the
// next.
TEST(InputStatsBoxes, ConvertTheLeadingNumberWithinTheFieldsRange) {
    struct Case {
        const char* tag;
        const char* text;
        bool comma;
        double stored;  // NaN: refused
    };
    const double no = std::nan("");
    const Case cases[] = {
        {"AScore", "255", false, 255},   {"AScore", "256", false, no},  {"HScore", "300", false, no},
        {"AFD", "2.5", false, 2},        {"AFD", "3.5", false, 4},      {"AFD", "-0.4", false, 0},
        {"ARA", "-1", false, no},        {"ARY", "-32768", false, -32768}, {"HRY", "32768", false, no},
        {"APY", "40000", false, no},     {"HPY", "1e9", false, no},     {"AScore", "12abc", false, 12},
        {"AScore", "abc", false, no},    {"AScore", "", false, no},     {"Line", "7,5", true, 7.5},
        {"Line", "7,5", false, 7},       {"OU", " 44.25", false, 44.25}, {"HPenY", "-45", false, -45},
        // No number at all: refused, whatever the field.
        {"AFD", "-", false, no},         {"HRY", "\u00bd", false, no},  {"Line", "nan", false, no},
        {"OU", "inf", false, no},        {"APY", "--3", false, no},     {"HScore", " ", false, no},
        {"AScore", "0x10", false, 0},    {"Line", ".", false, no},
        // A line or total as the loader takes it.
        {"Line", "-1000", false, -1000}, {"OU", "1000", false, 1000},   {"OU", "1000.5", false, no},
        {"Line", "1e10", false, no},     {"OU", "99999999999", false, no}, {"Line", "-922337203685477", false, no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " <- \"" + c.text + "\"");
        const EntryLocale l = c.comma ? Comma() : Dot();
        const GameRecord g = Sample();
        GameEntry e = EntryOf(g, l);
        const int box = BoxOf(c.tag);
        e.boxes[static_cast<size_t>(box)] = c.text;
        GameRecord rec = g;
        const auto error = ApplyEntry(e, l, rec);
        if (std::isnan(c.stored)) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->box, box);
            // Byte16 is part of this comparison. It is 7 in the sample and set to 0 early in a
            // save, so a record changed before the refusal would be caught.
            EXPECT_EQ(rec, g) << "a refused entry writes no field";
            continue;
        }
        ASSERT_FALSE(error) << error->message;
        // Reading the stored field back through its box text lets one comparison serve bytes,
        // yards and lines alike. The point locale is used whatever locale the case was entered in.
        const std::string shown = BoxTexts(rec, Dot())[static_cast<size_t>(box)];
        EXPECT_EQ(LeadingNumber(shown), c.stored);
    }
}

TEST(InputStatsBoxes, RefusalsNameTheBoxAndItsRange) {
    const GameRecord g = Sample();
    // Applies one edit and returns the refusal. 99 is no box number, so an entry accepted by
    // mistake fails the comparisons that follow with a readable message.
    auto refuse = [&](const std::function<void(GameEntry&)>& edit) {
        GameEntry e = EntryOf(g);
        edit(e);
        GameRecord rec = g;
        auto error = ApplyEntry(e, Dot(), rec);
        EXPECT_EQ(rec, g);
        return error.value_or(EntryError{99, "accepted"});
    };
    EntryError e = refuse([](GameEntry& x) { x.boxes[3] = "300"; });
    EXPECT_EQ(e.message, "Away Score: a whole number from 0 to 255");
    e = refuse([](GameEntry& x) { x.boxes[static_cast<size_t>(BoxOf("HRY"))] = "40000"; });
    EXPECT_EQ(e.message, "Home Rushing Yards: a whole number from -32768 to 32767");
    e = refuse([](GameEntry& x) { x.boxes[1] = "1000.5"; });
    EXPECT_EQ(e.box, 1);
    EXPECT_EQ(e.message, "Line: a number from -1000 to 1000");
    e = refuse([](GameEntry& x) { x.boxes[static_cast<size_t>(BoxOf("APen"))] = "abc"; });
    EXPECT_EQ(e.message, "Away Penalties: a whole number from 0 to 255");
    // There is no month 13, so the date is refused, with the format message instead of a range.
    e = refuse([](GameEntry& x) { x.boxes[0] = "13/45/2001"; });
    EXPECT_EQ(e.box, 0);
    EXPECT_EQ(e.message, kDateFormatMessage);
    e = refuse([](GameEntry& x) { x.homeTeam = "Nowhere State"; });
    EXPECT_EQ(e.box, kHomeTeamBox);
    EXPECT_EQ(e.message, "Home Team: no team is named \"Nowhere State\"");
}

// An empty text and "None" both lead to team 0. The second half sets a team and the home flag
// again on the same record, so both directions are covered.
TEST(InputStatsBoxes, TeamsAndTheNeutralSite) {
    GameRecord rec = Sample();
    GameEntry e = EntryOf(rec);
    e.awayTeam = "";
    e.homeTeam = kNoTeamText;
    e.noHomeTeam = true;
    ASSERT_FALSE(ApplyEntry(e, Dot(), rec));
    EXPECT_EQ(rec.AwayTeam, 0);
    EXPECT_EQ(rec.HomeTeam, 0);
    EXPECT_EQ(rec.HasHomeTeam, 0);
    // 277 does not fit a byte, which shows that the team number is kept at its full width.
    e.homeTeam = TeamName(277);
    e.noHomeTeam = false;
    ASSERT_FALSE(ApplyEntry(e, Dot(), rec));
    EXPECT_EQ(rec.HomeTeam, 277);
    EXPECT_EQ(rec.HasHomeTeam, -1);
}

TEST(InputStatsKeys, FilterByBox) {
    const EntryLocale dot = Dot(), comma = Comma();
    struct Case {
        int box;
        char32_t key;
        const EntryLocale* l;
        KeyAction want;
    };
    // The same key is tried under different boxes and locales, because "." may be a decimal
    // separator, a date separator or nothing. 0x7F and 0x80 lie on either side of the edge between
    // editing keys and dropped characters.
    const Case cases[] = {
        {3, U'7', &dot, KeyAction::Pass},   {3, U'a', &dot, KeyAction::Drop},  {3, U'-', &dot, KeyAction::Pass},
        {3, U'.', &dot, KeyAction::Pass},   {3, U'.', &comma, KeyAction::Drop}, {3, U',', &comma, KeyAction::Pass},
        {3, U'/', &dot, KeyAction::Drop},   {0, U'/', &dot, KeyAction::Pass},  {0, U'.', &comma, KeyAction::Pass},
        {0, U'x', &dot, KeyAction::Drop},   {5, 8, &dot, KeyAction::Pass},     {5, 13, &dot, KeyAction::NextBox},
        {1, U' ', &dot, KeyAction::Drop},   {7, 0x7F, &dot, KeyAction::Pass},  {7, 0x80, &dot, KeyAction::Drop},
    };
    for (const Case& c : cases) EXPECT_EQ(FilterKey(c.box, c.key, *c.l), c.want) << c.box << " " << int(c.key);
}

// Starts each test with tables filled with 99, so a slot left alone can be told from one that was
// written.
class InputStatsMirror : public ::testing::Test {
protected:
    void SetUp() override {
        t.WeekCount = kWeeksPerSeason;
        // One block more than there are weeks, so blocks 0 to WeekCount exist and WeekCount + 1 is
        // the first outside.
        t.Games.assign(static_cast<size_t>(t.WeekCount + 1) * kWeekStride, 99);
        t.GameLines.assign(static_cast<size_t>(t.WeekCount + 1) * kLineStride, 99.0f);
    }
    SharedTables t;
};

TEST_F(InputStatsMirror, SlotEqualsWhatAReloadGives) {
    GameRecord g = Sample();
    MirrorGame(t, 2, 5, g);
    // The comparison tables are filled by the loader's own function, so the mirrored slot must
    // agree with it field by field.
    SharedTables reload;
    reload.Games.assign(t.Games.size(), 0);
    FillGameSlot(reload, 2, 5, g);
    for (int f = 0; f <= kRecordByte; ++f) EXPECT_EQ(t.Game(2, 5, f), reload.Game(2, 5, f)) << f;
    EXPECT_EQ(t.Game(2, 5, kAwayFumLost), g.AFumL);
    // 31:04 is kept as seconds: 1864.
    EXPECT_EQ(t.Game(2, 5, kHomeTop), 31 * 60 + 4);
    EXPECT_EQ(t.Game(2, 5, kHomeField), -1);
    EXPECT_EQ(t.Spread(2, 5), -3.5f);
    EXPECT_EQ(t.Total(2, 5), 48.0f);
    EXPECT_EQ(t.Game(2, 4, kAwayTeam), 99) << "only the slot changes";

    // 200 is more than a signed byte can hold, so a score narrowed on the way would turn up here.
    g.AScore = 200;
    g.HScore = 100;
    MirrorGame(t, 2, 5, g);
    EXPECT_EQ(t.Game(2, 5, kAwayPoints), 200);
    EXPECT_EQ(t.Game(2, 5, kHomePoints), 100);
    // A 0-0 game is stored with -1 as both scores. Reusing the slot also shows that the earlier
    // 200 and 100 do not linger.
    g.AScore = g.HScore = 0;
    g.HasHomeTeam = 0;
    MirrorGame(t, 2, 5, g);
    EXPECT_EQ(t.Game(2, 5, kAwayPoints), -1);
    EXPECT_EQ(t.Game(2, 5, kHomePoints), -1);
    EXPECT_EQ(t.Game(2, 5, kHomeField), 0);
}

// Tries the first slot past a week, the first block past the tables and a negative block. Both
// tables are compared whole, so a write to a wrong place would be seen as well.
TEST_F(InputStatsMirror, SkipsSlotsAndBlocksTheTablesDoNotHold) {
    const std::vector<int16_t> games = t.Games;
    const std::vector<float> lines = t.GameLines;
    MirrorGame(t, 0, kSlotsPerWeek, Sample());
    MirrorGame(t, t.WeekCount + 1, 0, Sample());
    MirrorGame(t, -1, 0, Sample());
    EXPECT_EQ(t.Games, games);
    EXPECT_EQ(t.GameLines, lines);
}

// Weeks 1 (three games), 2 (one game), 4 (two games, the end of the file);
// week 3 has none.
TEST(InputStatsNavigation, StaysInsideTheWeek) {
    TempFolder dir;
    std::vector<GameRecord> records;
    for (int week : {1, 1, 1, 2, 4, 4}) {
        GameRecord g = Sample();
        g.Week = static_cast<uint8_t>(week);
        records.push_back(g);
    }
    ASSERT_TRUE(WriteAllRecords(dir.path() / "2001.kvx", records));
    SharedTables t;
    t.SeasonYear = 2001;
    t.SeasonStart = {0};
    struct Case {
        int week, first, count;
    };
    // Record numbers count from 1 through the whole file: three games put week 2 at record 4, and
    // week 4 starts at 5. For the empty week the first record is not checked.
    for (const Case c : {Case{1, 1, 3}, Case{2, 4, 1}, Case{3, 5, 0}, Case{4, 5, 2}}) {
        SCOPED_TRACE(c.week);
        WeekRecords w;
        ASSERT_TRUE(LocateWeek(t, dir.path(), c.week, w));
        EXPECT_EQ(w.Count(), c.count);
        if (c.count > 0) { EXPECT_EQ(w.RecordOf(1), c.first); }
        for (const GameRecord& g : w.games) EXPECT_EQ(g.Week, c.week);
        // An empty week has 0 as its last offset too, so the same stepping checks serve all four
        // weeks.
        const int last = std::max(0, c.count - 1);
        EXPECT_EQ(StepOffset(0, Step::Last, w.Count()), last);
        EXPECT_EQ(StepOffset(last, Step::Next, w.Count()), last);
        EXPECT_EQ(StepOffset(0, Step::Previous, w.Count()), 0);
        EXPECT_EQ(StepOffset(last, Step::First, w.Count()), 0);
        if (c.count > 1) { EXPECT_EQ(StepOffset(0, Step::Next, w.Count()), 1); }
    }
}

// Rebuilds printed lines from single texts, with "|" between them, so that a test can compare a
// row at once. A change of page also starts a line, as the same height may come back there.
std::vector<std::string> Lines(const RecordingSurface& s) {
    // Texts joined per printed line (same y, same page).
    std::vector<std::string> out;
    // No text is expected at height -1, so the first one opens a line and `out.back()` has
    // something to append to.
    double y = -1;
    int page = 0;
    for (const auto& r : s.records) {
        if (r.op != RecordingSurface::Op::Text) continue;
        if (r.y != y || r.page != page) out.emplace_back();
        y = r.y;
        page = r.page;
        out.back() += (out.back().empty() ? "" : "|") + r.text;
    }
    return out;
}

TEST(InputStatsPrinting, ThreeGamesUnderTitlesAndHeadings) {
    std::vector<GameRecord> games(3, Sample());
    games[1].AwayTeam = 3;
    // The table needs 13700 units at 10 points, so 14400 leaves the font as it is and the
    // positions below can be exact.
    RecordingSurface s(14400, 60000);  // wide enough for the table at 10 points
    PrintBoxScores(s, "Wk 3 of 2001", games);
    const auto lines = Lines(s);
    // Two titles, the heading row and two rows for each of three games. The empty lines leave no
    // text and are not counted.
    ASSERT_EQ(lines.size(), 2u + 1 + 3 * 2);
    EXPECT_EQ(lines[0], "Korvex Statistics");
    EXPECT_EQ(lines[1], "Boxscores for Wk 3 of 2001");
    EXPECT_EQ(lines[2],
              "Team|OU/PL|Score|F.D.|RY|RA|PY|PA|PC|INT|RET.Y|FUM|FUM.L|SACK|SK.Y|PEN|PEN.Y|T.O.P.");
    EXPECT_EQ(lines[3], TeamName(40) + "| 48 | 21 | 0 |-12 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |7:05");
    EXPECT_EQ(lines[4], TeamName(12) + "|-3.5 | 24 | 0 | 180 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |31:04");
    EXPECT_EQ(lines[5].substr(0, TeamName(3).size()), TeamName(3));

    // Headings bold and at their columns; the game rows plain; an empty line
    // after each game (three lines down to the next game's first row).
    const double ch = 100;  // 10 pt on the recording surface
    bool sawHeading = false;
    double firstAwayY = 0, secondAwayY = 0;
    for (const auto& r : s.records) {
        if (r.op != RecordingSurface::Op::Text) continue;
        if (r.text == "PEN.Y") {
            sawHeading = true;
            EXPECT_TRUE(r.font.Bold);
            EXPECT_EQ(r.x, 124 * ch);
        }
        // "T.O.P." has no column of its own: it follows the five characters of "PEN.Y" and one
        // blank, at 12400 + 500 + 100 = 13000.
        if (r.text == "T.O.P.") { EXPECT_EQ(r.x, 124 * ch + 5 * ch + ch); }
        // The first and third games have the same away team, so only the first height found is
        // kept.
        if (r.text == TeamName(40) && firstAwayY == 0) firstAwayY = r.y;
        if (r.text == TeamName(3)) secondAwayY = r.y;
        if (r.text == "Korvex Statistics") { EXPECT_EQ(r.font.Size, 14); }
        if (r.text == "31:04") { EXPECT_FALSE(r.font.Bold); }
    }
    EXPECT_TRUE(sawHeading);
    // Two rows and an empty line, each 200 units high at 10 points.
    EXPECT_EQ(secondAwayY - firstAwayY, 3 * 200);
    EXPECT_EQ(s.records.back().op, RecordingSurface::Op::EndDoc);
}

TEST(InputStatsPrinting, ANarrowPageTakesTheWholeTableInASmallerFont) {
    RecordingSurface s;  // 8 inches: 125 characters of 10 points do not fit
    PrintBoxScores(s, "Wk 3 of 2001", std::vector<GameRecord>(2, Sample()));
    double tableSize = 0;
    for (const auto& r : s.records) {
        if (r.op != RecordingSurface::Op::Text) continue;
        // A character is 10 units wide per point of font size, so this is the right edge of the
        // text. It must stay within 11520 units, whichever column the text is in.
        EXPECT_LE(r.x + 10 * r.font.Size * static_cast<double>(r.text.size()), 11520) << r.text;
        if (r.text == "Boxscores for Wk 3 of 2001") { EXPECT_EQ(r.font.Size, 10); }
        if (r.text == "T.O.P.") tableSize = r.font.Size;
        if (r.text == "31:04") { EXPECT_EQ(r.font.Size, tableSize); }
    }
    // At 8.5 points the table would still need 11645 units, at 8 it needs 10960, so 8 is the size
    // to expect. The bounds leave room for half a point less.
    EXPECT_GE(tableSize, 7.5);
    EXPECT_LT(tableSize, 10);
}

TEST(InputStatsPrinting, EmptyWeekPrintsTitlesAndHeadingsOnly) {
    RecordingSurface s;
    PrintBoxScores(s, "Wk 9 of 2001", {});
    EXPECT_EQ(Lines(s).size(), 3u);
    // Even without games the document is ended, so the titles and headings are not left on an
    // unfinished page.
    EXPECT_EQ(s.records.back().op, RecordingSurface::Op::EndDoc);
}

}  // namespace
}  // namespace kvx
