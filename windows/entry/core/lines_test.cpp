#include "windows/entry/core/lines.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "season/temp_folder_test.h"
#include "season/teams.h"
#include "platform/gone_process_test.h"
#include "platform/replace_file.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

GameRecord Game(int week, int home, int away, double line = 0, double total = 0) {
    GameRecord g;
    g.Year = 2001;
    g.Week = static_cast<uint8_t>(week);
    g.HomeTeam = static_cast<int16_t>(home);
    g.AwayTeam = static_cast<int16_t>(away);
    g.Line = Currency::FromDouble(line);
    g.OU = Currency::FromDouble(total);
    g.Comment = "note";
    return g;
}

// One season (2001) loaded at blocks 0..18; the file as each test writes it.
class LinesCore : public ::testing::Test {
protected:
    void SetUp() override { Load(t); }
    static void Load(SharedTables& t) {
        t.SeasonYear = 2001;
        t.SeasonStart = {0};
        t.WeekCount = kWeeksPerSeason;
        t.GameLines.assign(static_cast<size_t>(t.WeekCount + 1) * kLineStride, -99.0f);
        for (int team = 0; team < kTeamCount; ++team) {
            t.TeamNames[static_cast<size_t>(team)] = "T" + std::to_string(team);
            t.TeamConference[static_cast<size_t>(team)] = team % 2 ? "SEC" : "1AA";
        }
    }
    fs::path File() const { return dir / "2001.kvx"; }
    void Write(const std::vector<GameRecord>& games) { ASSERT_TRUE(WriteAllRecords(File(), games)); }
    WeekRecords Locate(int week) {
        WeekRecords w;
        EXPECT_TRUE(LocateWeek(t, dir.path(), week, w));
        return w;
    }
    std::string Bytes() const {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Fill(GridModel& g, const WeekRecords& w) {
        g.SetWidth(9000);
        AddLinesColumns(g, 15);
        FillLinesRows(g, t, w, 20, false);
    }

    TempFolder dir;
    SharedTables t;
};

TEST_F(LinesCore, LocateWeekFindsTheRangeOfEachKindOfWeek) {
    Write({Game(1, 1, 2), Game(1, 3, 4), Game(2, 5, 6), Game(4, 7, 8), Game(4, 9, 10)});
    struct Case {
        int week, first, end;
    };
    for (Case c : {Case{1, 1, 3},     // first week
                   Case{2, 3, 4},     // a week in the middle
                   Case{3, 4, 4},     // absent, a later week stored: empty
                   Case{4, 4, 6},     // runs to the end of the file: count + 1
                   Case{5, 0, 0}}) {  // beyond every record
        WeekRecords w = Locate(c.week);
        EXPECT_EQ(w.first, c.first) << c.week;
        EXPECT_EQ(w.end, c.end) << c.week;
        EXPECT_EQ(w.Count(), c.end - c.first) << c.week;
        EXPECT_EQ(w.block, c.week - 1);
    }
    EXPECT_EQ(Locate(4).games[1].HomeTeam, 9);
}

TEST_F(LinesCore, LocateWeekOnAnEmptyOrMissingFileOrNoSeason) {
    Write({});
    WeekRecords w = Locate(2);
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.end, 0);
    EXPECT_EQ(w.file, File());

    fs::remove(File());
    const FileStatus st = LocateWeek(t, dir.path(), 2, w);
    EXPECT_EQ(st.code, FileStatus::Missing);
    EXPECT_NE(st.message.find(File().string()), std::string::npos);
    EXPECT_EQ(w.Count(), 0);
    EXPECT_FALSE(fs::exists(File()));

    t.SeasonStart.clear();
    EXPECT_TRUE(LocateWeek(t, dir.path(), 2, w));
    EXPECT_TRUE(w.file.empty());
}

TEST_F(LinesCore, LocateWeekTakesWholeRecordsOnly) {
    Write({Game(1, 1, 2), Game(1, 3, 4)});
    std::ofstream(File(), std::ios::app | std::ios::binary) << "partial";
    WeekRecords w = Locate(1);
    EXPECT_EQ(w.first, 1);
    EXPECT_EQ(w.end, 3);
}

TEST_F(LinesCore, RowsShowTeamsNumbersCountAndColours) {
    Write({Game(3, 1, 2, -7.5, 45), Game(3, 4, 3, 3, 0), Game(3, 5, 6, 0, 38.5)});
    WeekRecords w = Locate(3);
    GridModel g;
    Fill(g, w);
    ASSERT_EQ(g.Columns(), 5);
    EXPECT_EQ(g.ColumnWidth(1), 180);  // 9000 twips / 15 = 600 px
    EXPECT_EQ(g.ColumnWidth(2), 96);
    EXPECT_EQ(g.ColumnWidth(3), 102);
    EXPECT_EQ(g.ColumnWidth(4), 180);
    EXPECT_EQ(g.ColumnAlignment(2), 2);
    EXPECT_FALSE(g.ColumnVisible(5));
    EXPECT_EQ(g.ColumnKey(5), "Count");
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.RowHeight(1), 20);
    EXPECT_EQ(g.CellText(1, 1), "T1 (SEC)");
    EXPECT_EQ(g.CellForeColor(1, 1), ConferenceColour("SEC"));
    EXPECT_EQ(g.CellText(1, 4), "T2 (1AA)");
    EXPECT_EQ(g.CellTextFlags(1, 1), 0x40020);
    EXPECT_EQ(g.CellText(1, 2), "-7.5");
    EXPECT_TRUE(g.CellValue(1, 2).IsNumber());
    EXPECT_EQ(g.CellTextFlags(1, 2), 1);
    EXPECT_EQ(g.CellText(1, 3), "45");
    EXPECT_EQ(g.CellText(2, 3), "0");
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(g.CellText(r, 5), std::to_string(r));
    EXPECT_EQ(g.CellBackColor(1, 2), kLinesOddRow);
    EXPECT_EQ(g.CellBackColor(2, 2), kLinesEvenRow);
    EXPECT_EQ(g.CellBackColor(3, 4), kLinesOddRow);
    EXPECT_EQ(g.CellBackColor(1, 5), -1);

    FillLinesRows(g, t, w, 20, true);  // over the theme picture
    ASSERT_EQ(g.Rows(), 3);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(g.CellBackColor(2, c), -1);
}

TEST_F(LinesCore, SortsTeamsAsTextAndNumbersByValue) {
    Write({Game(1, 3, 2, -10, 7), Game(1, 1, 4, 3, 45), Game(1, 5, 6, -3, 52.5)});
    GridModel g;
    Fill(g, Locate(1));
    SortLinesByColumn(g, kLinesLine);
    EXPECT_EQ(g.CellText(1, 2) + " " + g.CellText(2, 2) + " " + g.CellText(3, 2), "-10 -3 3");
    SortLinesByColumn(g, kLinesTotal);
    EXPECT_EQ(g.CellText(1, 3) + " " + g.CellText(2, 3) + " " + g.CellText(3, 3), "7 45 52.5");
    SortLinesByColumn(g, kLinesHome);
    EXPECT_EQ(g.CellText(1, 1), "T1 (SEC)");
    EXPECT_EQ(g.CellText(1, 5), "2");  // the Count goes with its row
}

TEST(LinesEntry, OneNumberWithEitherSeparatorWithinTheLinePoints) {
    struct Case {
        const char* text;
        const char* separator;
        std::optional<double> value;
    };
    for (Case c : {Case{"7.5", ".", 7.5}, Case{"-3.5", ".", -3.5}, Case{" 45 ", ".", 45}, Case{"+3", ".", 3},
                   Case{".5", ".", 0.5}, Case{"1e2", ".", 100}, Case{"7,5", ".", {}}, Case{"1,000", ".", {}},
                   Case{"7.5", ",", 7.5}, Case{"7,5", ",", 7.5}, Case{"1,000", ",", 1}, Case{"-0,25", ",", -0.25},
                   Case{"", ".", {}}, Case{"  ", ",", {}}, Case{"abc", ".", {}}, Case{"12abc", ".", {}},
                   Case{"1 2", ".", {}}, Case{"-", ".", {}}, Case{".", ".", {}}, Case{"1e", ".", {}},
                   Case{"1e300", ".", {}}, Case{"1e300", ",", {}}, Case{"inf", ".", {}}, Case{"nan", ".", {}},
                   Case{"0x10", ".", {}}, Case{"7.5.1", ".", {}}, Case{"1000", ".", 1000},
                   Case{"-1000", ".", -1000}, Case{"1000.5", ".", {}}, Case{"1000,5", ",", {}},
                   Case{"1e10", ".", {}}, Case{"99999999999", ".", {}}, Case{"922337203685477", ".", {}},
                   Case{"-1e3", ".", -1000}}) {
        const std::optional<Currency> got = ParseLineEntry(c.text, c.separator);
        ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text << " with " << c.separator;
        if (got) {
            EXPECT_EQ(*got, Currency::FromDouble(*c.value)) << c.text;
        }
    }
}

TEST_F(LinesCore, SaveWritesEachRowToItsOwnGameAfterASort) {
    // The week lies in the middle of the file, so record and slot differ.
    Write({Game(1, 1, 2), Game(2, 3, 4, 1, 60), Game(2, 5, 6, 2, 40), Game(2, 7, 8, 3, 50), Game(3, 9, 10)});
    // Bytes the codec might not carry through: every high code, NULs.
    {
        std::fstream io(File(), std::ios::in | std::ios::out | std::ios::binary);
        for (int r = 0; r < 5; ++r) {
            io.seekp(r * kRecordSize + 86);
            for (int i = 0; i < kCommentLength; ++i) io.put(static_cast<char>(i % 3 ? 0x80 + i : 0));
        }
    }
    const std::string before = Bytes();
    WeekRecords w = Locate(2);
    GridModel g;
    Fill(g, w);
    SortLinesByColumn(g, kLinesTotal);
    ASSERT_EQ(g.CellText(1, 5), "2");  // 40 first: the week's second game, record 3
    g.SetCellText(1, kLinesLine, 7.5);
    g.SetCellText(2, kLinesTotal, GridValue());  // an empty cell saves 0

    ASSERT_TRUE(SaveLines(g, t, w));
    const std::string after = Bytes();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        const size_t record = i / kRecordSize + 1, offset = i % kRecordSize;
        if ((record == 3 || record == 4) && offset >= 18 && offset < 34) continue;
        ASSERT_EQ(after[i], before[i]) << "record " << record << " offset " << offset;
    }
    GameRecord rec;
    ASSERT_TRUE(ReadRecord(File(), 3, rec));
    EXPECT_EQ(rec.Line, Currency::FromDouble(7.5));
    EXPECT_EQ(rec.OU, Currency::FromDouble(40));
    ASSERT_TRUE(ReadRecord(File(), 4, rec));
    EXPECT_EQ(rec.Line, Currency::FromDouble(3));
    EXPECT_TRUE(rec.OU.IsZero());
    // Block 1 (week 2), slots by Count - 1; the row left alone and nothing
    // else in the table moves.
    EXPECT_EQ(t.Spread(1, 1), 7.5f);
    EXPECT_EQ(t.Total(1, 1), 40.0f);
    EXPECT_EQ(t.Spread(1, 0), -99.0f);
    EXPECT_EQ(t.Total(1, 2), 0.0f);
    EXPECT_EQ(t.Spread(1, 3), -99.0f);
    EXPECT_EQ(t.Spread(0, 0), -99.0f);
    EXPECT_EQ(t.Spread(2, 0), -99.0f);
}

TEST_F(LinesCore, SaveNeverWritesToAGameTheFileMovedUnderTheRows) {
    Write({Game(1, 1, 2), Game(2, 3, 4, 1, 60), Game(2, 5, 6, 2, 40), Game(3, 9, 10)});
    WeekRecords w = Locate(2);
    GridModel g;
    Fill(g, w);
    g.SetCellText(2, kLinesLine, 7.5);
    // A game inserted before the week after the rows were read.
    Write({Game(1, 1, 2), Game(1, 11, 12), Game(2, 3, 4, 1, 60), Game(2, 5, 6, 2, 40), Game(3, 9, 10)});
    const std::string before = Bytes();
    const FileStatus st = SaveLines(g, t, w);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find("2001.kvx"), std::string::npos) << st.message;
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(t.Spread(1, 1), -99.0f);
}

// The week is saved all or nothing: a row whose game moved after the rows were
// read stops the save before anything is written, even when the rows before
// it were fine; a save that goes through leaves no temporary file, and clears
// one an interrupted earlier save left.
TEST_F(LinesCore, TheWeekIsSavedWholeOrNotAtAll) {
    Write({Game(1, 1, 2), Game(2, 3, 4, 1, 60), Game(2, 5, 6, 2, 40), Game(2, 7, 8, 3, 50), Game(3, 9, 10)});
    WeekRecords w = Locate(2);
    GridModel g;
    Fill(g, w);
    for (int row = 1; row <= 3; ++row) g.SetCellText(row, kLinesLine, 10.5 + row);
    // The week's last game replaced by another after the rows were read.
    Write({Game(1, 1, 2), Game(2, 3, 4, 1, 60), Game(2, 5, 6, 2, 40), Game(2, 17, 18, 3, 50), Game(3, 9, 10)});
    const std::string before = Bytes();
    EXPECT_FALSE(SaveLines(g, t, w));
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(t.Spread(1, 0), -99.0f);

    Write({Game(1, 1, 2), Game(2, 3, 4, 1, 60), Game(2, 5, 6, 2, 40), Game(2, 7, 8, 3, 50), Game(3, 9, 10)});
    const long killed = testing::GonePid();
    std::ofstream(TemporaryFileFor(File(), killed), std::ios::binary) << "half of an earlier save";
    ASSERT_TRUE(SaveLines(g, t, w));
    for (int record = 2; record <= 4; ++record) {
        GameRecord rec;
        ASSERT_TRUE(ReadRecord(File(), record, rec));
        EXPECT_EQ(rec.Line, Currency::FromDouble(10.5 + record - 1)) << record;
    }
    EXPECT_FALSE(fs::exists(TemporaryFileFor(File(), killed)));
    EXPECT_FALSE(fs::exists(TemporaryFileFor(File())));
}

// Two Korvex on one folder: each its own tables, each read the week before
// the other saved. A save writes only what was typed in its own window, and
// never over a line the other stored since.
TEST_F(LinesCore, TwoLoadsOfOneFolderNeverPutBackTheOthersLine) {
    Write({Game(1, 1, 2), Game(2, 3, 4, 1, 60), Game(2, 5, 6, 2, 40), Game(3, 9, 10)});
    SharedTables other;
    Load(other);
    WeekRecords mine = Locate(2), theirs = Locate(2);
    GridModel g, h;
    Fill(g, mine);
    Fill(h, theirs);
    h.SetCellText(1, kLinesLine, -6.5);
    ASSERT_TRUE(SaveLines(h, other, theirs));
    g.SetCellText(2, kLinesTotal, 44);
    ASSERT_TRUE(SaveLines(g, t, mine));
    GameRecord rec;
    ASSERT_TRUE(ReadRecord(File(), 2, rec));
    EXPECT_EQ(rec.Line, Currency::FromDouble(-6.5));
    EXPECT_EQ(rec.OU, Currency::FromDouble(60));
    ASSERT_TRUE(ReadRecord(File(), 3, rec));
    EXPECT_EQ(rec.OU, Currency::FromDouble(44));
    EXPECT_EQ(t.Spread(1, 0), -99.0f);  // this Korvex's table keeps its own row alone

    // This window then types over the line the other stored: the week is
    // refused whole, the game named, and nothing of the file changes.
    g.SetCellText(1, kLinesLine, 3);
    g.SetCellText(2, kLinesTotal, 45);
    const std::string before = Bytes();
    const FileStatus st = SaveLines(g, t, mine);
    EXPECT_EQ(st.code, FileStatus::Changed);
    EXPECT_EQ(st.message.rfind("T4@T3 has changed in " + File().string(), 0), 0u) << st.message;
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(t.Total(1, 1), 44.0f);
    EXPECT_EQ(mine.games[1].OU, Currency::FromDouble(44));
}

// The other Korvex stored one of a game's two numbers, this window types the
// other one: the game is refused, or the save would put back the number the
// other replaced.
TEST_F(LinesCore, OneNumberTypedNeverPutsBackTheOthersOtherNumber) {
    const struct {
        int theirs, mine;
    } cases[] = {{kLinesLine, kLinesTotal}, {kLinesTotal, kLinesLine}};
    for (const auto& c : cases) {
        Write({Game(1, 1, 2), Game(2, 3, 4, 1, 60), Game(3, 9, 10)});
        SharedTables other;
        Load(other);
        WeekRecords mine = Locate(2), theirs = Locate(2);
        GridModel g, h;
        Fill(g, mine);
        Fill(h, theirs);
        h.SetCellText(1, c.theirs, 12.5);
        ASSERT_TRUE(SaveLines(h, other, theirs));
        const std::string before = Bytes();
        g.SetCellText(1, c.mine, 13.5);
        EXPECT_EQ(SaveLines(g, t, mine).code, FileStatus::Changed) << c.mine;
        EXPECT_EQ(Bytes(), before) << c.mine;
    }
}

TEST_F(LinesCore, LongWeekIsWrittenToTheFileButNotPastTheTablesSlots) {
    std::vector<GameRecord> games(67, Game(19, 1, 2));
    Write(games);
    WeekRecords w = Locate(19);  // the last block of the season
    ASSERT_EQ(w.Count(), 67);
    GridModel g;
    Fill(g, w);
    g.SetCellText(66, kLinesLine, 6.5);
    g.SetCellText(67, kLinesLine, 7.5);
    g.SetCellText(67, kLinesTotal, 51);
    ASSERT_TRUE(SaveLines(g, t, w));
    GameRecord rec;
    ASSERT_TRUE(ReadRecord(File(), 67, rec));
    EXPECT_EQ(rec.Line, Currency::FromDouble(7.5));
    EXPECT_EQ(rec.OU, Currency::FromDouble(51));
    EXPECT_EQ(t.Spread(18, 65), 6.5f);
    EXPECT_EQ(t.Spread(19, 0), -99.0f);  // where a 67th slot would fall
    EXPECT_EQ(t.GameLines.size(), static_cast<size_t>(20 * kLineStride));

    // A week past the loaded tables writes the file alone.
    WeekRecords outside = w;
    outside.block = 40;
    EXPECT_TRUE(SaveLines(g, t, outside));
}

TEST_F(LinesCore, SaveStopsAtAFileItCannotUseAndNeverCreatesOne) {
    Write({Game(1, 1, 2), Game(1, 3, 4)});
    WeekRecords w = Locate(1);
    GridModel g;
    Fill(g, w);
    g.SetCellText(1, kLinesLine, 4);
    fs::remove(File());
    FileStatus st = SaveLines(g, t, w);
    EXPECT_EQ(st.code, FileStatus::Missing);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(t.Spread(0, 0), -99.0f);
    // A week without games has nothing to save and asks nothing of the file.
    EXPECT_TRUE(SaveLines(GridModel(), t, w));
    EXPECT_FALSE(fs::exists(File()));

    // A file made read-only is refused, whoever runs the program.
    Write({Game(1, 1, 2), Game(1, 3, 4)});
    ::chmod(File().c_str(), 0444);
    st = SaveLines(g, t, w);
    EXPECT_EQ(st.code, FileStatus::WriteError);
    EXPECT_NE(st.message.find(File().string() + ": Permission denied"), std::string::npos) << st.message;
    EXPECT_EQ(t.Spread(0, 0), -99.0f);
}

TEST(LinesSizes, RowHeightGridHeightAndTitle) {
    EXPECT_EQ(LinesRowHeight(16200), 36);  // 1080 px at 15 twips a pixel
    EXPECT_EQ(LinesRowHeight(9000), 20);
    EXPECT_EQ(LinesGridHeight(0, 20, 15, 9000), 380);
    EXPECT_EQ(LinesGridHeight(3, 20, 15, 9000), 3 * 300 + 380);
    EXPECT_EQ(LinesGridHeight(60, 20, 15, 9000), 9000 - 750);
    EXPECT_EQ(LinesGridHeight(3, 20, 15, 500), 0);
    EXPECT_EQ(LinesTitle("Wk 5 of 2001"), "Korvex Lines for Wk 5 of 2001");
}

}  // namespace
}  // namespace kvx
