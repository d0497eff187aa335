#include "season/game_rewrite.h"

#include <fstream>

#include <gtest/gtest.h>

#include "season/temp_folder_test.h"

using namespace kvx;
using kvx::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

GameRecord Game(int week, int home, int away) {
    GameRecord r;
    r.Year = 2001;
    r.Week = static_cast<uint8_t>(week);
    r.Date = 37135 + 7 * (week - 1);
    r.HomeTeam = static_cast<int16_t>(home);
    r.AwayTeam = static_cast<int16_t>(away);
    r.HScore = 10;
    r.Comment = "note";
    return r;
}

std::vector<int> Homes(const fs::path& file) {
    std::vector<GameRecord> all;
    EXPECT_TRUE(ReadAllRecords(file, all));
    std::vector<int> out;
    for (auto& g : all) out.push_back(g.HomeTeam);
    return out;
}

class Rewrite : public ::testing::Test {
protected:
    TempFolder dir;
    ScriptedMessages messages;
    fs::path file;
    void SetUp() override {
        file = dir / "2001.kvx";
        ASSERT_TRUE(WriteAllRecords(file, {Game(1, 1, 2), Game(1, 3, 4), Game(2, 5, 6)}));
    }
};

}  // namespace

TEST_F(Rewrite, InsertsBlankAfterARecordAndKeepsTheOldFile) {
    ASSERT_TRUE(InsertOrDeleteGame(file, 2, true, messages, dir.path()));
    EXPECT_EQ(Homes(file), (std::vector<int>{1, 3, 0, 5}));
    GameRecord blank;
    ASSERT_TRUE(ReadRecord(file, 3, blank));
    GameRecord expected;
    expected.Year = 2001, expected.Week = 1, expected.Date = 37135;
    expected.Comment = std::string(kCommentLength, '\0');
    EXPECT_EQ(blank, expected);
    EXPECT_EQ(Homes(dir / "2001.kvx.old"), (std::vector<int>{1, 3, 5}));
    EXPECT_FALSE(fs::exists(dir / kRewriteTempName));

    // Insert after the last record; then the backup holds only the state before.
    ASSERT_TRUE(InsertOrDeleteGame(file, 4, true, messages, dir.path()));
    EXPECT_EQ(Homes(file), (std::vector<int>{1, 3, 0, 5, 0}));
    EXPECT_EQ(Homes(dir / "2001.kvx.old"), (std::vector<int>{1, 3, 0, 5}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Rewrite, DeletesDownToAnEmptyFile) {
    ASSERT_TRUE(InsertOrDeleteGame(file, 1, false, messages, dir.path()));
    EXPECT_EQ(Homes(file), (std::vector<int>{3, 5}));
    ASSERT_TRUE(InsertOrDeleteGame(file, 2, false, messages, dir.path()));
    ASSERT_TRUE(InsertOrDeleteGame(file, 1, false, messages, dir.path()));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(Rewrite, BadRecordNumbersAndMissingFilesAreErrors) {
    for (int bad : {0, 4, -1}) {
        FileStatus st = InsertOrDeleteGame(file, bad, true, messages, dir.path());
        EXPECT_EQ(st.code, FileStatus::BadRecordNumber) << bad;
    }
    EXPECT_EQ(Homes(file), (std::vector<int>{1, 3, 5}));
    EXPECT_FALSE(fs::exists(dir / "2001.kvx.old"));

    FileStatus st = InsertOrDeleteGame(dir / "1999.kvx", 1, true, messages, dir.path());
    EXPECT_EQ(st.code, FileStatus::Missing);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, (dir / "1999.kvx").string() + " not found");
    EXPECT_FALSE(fs::exists(dir / "1999.kvx"));
}

TEST_F(Rewrite, LeftoverTempFileIsReplaced) {
    std::ofstream(dir / kRewriteTempName) << "left over from a crash";
    ASSERT_TRUE(InsertOrDeleteGame(file, 3, false, messages, dir.path()));
    EXPECT_EQ(Homes(file), (std::vector<int>{1, 3}));
}

TEST_F(Rewrite, InterruptedReplaceLeavesAWholeSeasonFile) {
    for (ReplaceStep failAt : {ReplaceStep::WriteTemp, ReplaceStep::Backup, ReplaceStep::Replace}) {
        ReplaceHook hook = [failAt](ReplaceStep s) { return s != failAt; };
        FileStatus st = InsertOrDeleteGame(file, 1, true, messages, dir.path(), hook);
        EXPECT_EQ(st.code, FileStatus::WriteError);
        EXPECT_EQ(Homes(file), (std::vector<int>{1, 3, 5})) << static_cast<int>(failAt);
        if (fs::exists(dir / kRewriteTempName)) {
            EXPECT_EQ(fs::file_size(dir / kRewriteTempName), 4u * kRecordSize);
        }
    }
}

TEST_F(Rewrite, DamagedTailStaysAtTheEnd) {
    std::ofstream(file, std::ios::app | std::ios::binary) << "xyz";
    ASSERT_TRUE(InsertRecordAt(file, 1, Game(1, 9, 8), dir.path()));
    EXPECT_EQ(fs::file_size(file), 4u * kRecordSize + 3);
    EXPECT_EQ(Homes(file), (std::vector<int>{9, 1, 3, 5}));
    EXPECT_EQ(InsertRecordAt(file, 6, Game(1, 9, 8), dir.path()).code, FileStatus::BadRecordNumber);
}

namespace kvx {
namespace {

// The blank record of a plain insertion is on a neutral site; the game Add
// Game adds is played where the shown one is. Neither happens once the record
// no longer holds the game on screen.
TEST_F(Rewrite, AddedGameKeepsTheShownGamesHomeFlagOnlyWhileItIsShown) {
    std::vector<GameRecord> records;
    ASSERT_TRUE(ReadAllRecords(file, records));
    records[1].HasHomeTeam = -1;
    ASSERT_TRUE(WriteAllRecords(file, records));
    const ShownCheck shown = [](const GameRecord& r) {
        return r.HomeTeam == 3 ? FileStatus{} : FileStatus::Fail(FileStatus::Changed, "changed");
    };
    ASSERT_TRUE(InsertOrDeleteGame(file, 2, true, messages, dir.path()));
    ASSERT_TRUE(AddOrDeleteShownGame(file, 2, true, shown, messages, dir.path()));
    std::vector<GameRecord> now;
    ASSERT_TRUE(ReadAllRecords(file, now));
    ASSERT_EQ(Homes(file), (std::vector<int>{1, 3, 0, 0, 5}));
    EXPECT_EQ(now[2].HasHomeTeam, -1);
    EXPECT_EQ(now[3].HasHomeTeam, 0);

    for (bool insert : {true, false}) {
        const FileStatus st = AddOrDeleteShownGame(file, 1, insert, shown, messages, dir.path());
        EXPECT_EQ(st.code, FileStatus::Changed);
        EXPECT_EQ(Homes(file), (std::vector<int>{1, 3, 0, 0, 5})) << insert;
    }
}

}  // namespace
}  // namespace kvx
