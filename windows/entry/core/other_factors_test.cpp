#include "windows/entry/core/other_factors.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "season/loader.h"
#include "season/temp_folder_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using S = FactorSide;

TEST(OtherFactorsSelection, NetEffectOfClicksAndStoredValues) {
    struct Click {
        S side;
        int box;
    };
    const struct {
        const char* name;
        int16_t stored;
        std::vector<Click> clicks;
        FactorBoxes expected;
    } cases[] = {
        {"home box 3", 0, {{S::Home, 2}}, {3, 2, -1}},
        {"the selected box again clears", 0, {{S::Home, 2}, {S::Home, 2}}, {0, -1, -1}},
        {"away 5 then home 3", 0, {{S::Away, 4}, {S::Home, 2}}, {3, 2, -1}},
        {"another box of the same row", 0, {{S::Away, 4}, {S::Away, 0}}, {-1, -1, 0}},
        {"home 7", 0, {{S::Home, 6}}, {7, 6, -1}},
        {"stored -2 selects away 2", -2, {}, {-2, -1, 1}},
        {"stored 7", 7, {}, {7, 6, -1}},
        {"stored -7", -7, {}, {-7, -1, 6}},
        {"stored 0", 0, {}, {0, -1, -1}},
        {"a clicked stored box clears", -2, {{S::Away, 1}}, {0, -1, -1}},
        {"damaged value kept, no box", 9, {}, {9, -1, -1}},
        {"damaged value kept, no box (negative)", -300, {}, {-300, -1, -1}},
        {"a box replaces a damaged value", 9, {{S::Home, 0}}, {1, 0, -1}},
        {"no box 8", 4, {{S::Home, 7}}, {4, 3, -1}},
    };
    for (const auto& c : cases) {
        FactorBoxes f = BoxesOfStored(c.stored);
        for (const Click& k : c.clicks) SelectBox(f, k.side, k.box);
        EXPECT_EQ(f.value, c.expected.value) << c.name;
        EXPECT_EQ(f.home, c.expected.home) << c.name;
        EXPECT_EQ(f.away, c.expected.away) << c.name;
    }
}

TEST(OtherFactorsTable, FieldsAreWhereAReloadPutsThem) {
    GameRecord rec;
    rec.Week = 1;
    rec.HomeTeam = 1;
    rec.AwayTeam = 2;
    rec.Injuries = 1;
    rec.Weather = 2;
    rec.Situation = 3;
    rec.Psychological = 4;
    SharedTables t;
    t.Games.assign(kWeekStride, 0);
    FillGameSlot(t, 0, 0, rec);
    for (const OtherFactor& f : OtherFactors())
        EXPECT_EQ(t.Game(0, 0, f.gamesField), rec.*f.field) << f.name;
    EXPECT_STREQ(OtherFactors()[2].name, "Situation");
    EXPECT_STREQ(OtherFactors()[3].label, "lblPsycological");
}

TEST(OtherFactorsComment, ShownEnteredAndStored) {
    const std::string blanks(kCommentLength, ' ');
    EXPECT_EQ(CommentShown(blanks), blanks);
    EXPECT_EQ(CommentShown(std::string(kCommentLength, '\0')), "");
    EXPECT_EQ(CommentShown(std::string("rain") + std::string(71, '\0')), "rain");
    // Control bytes an older build stored hide nothing after them.
    EXPECT_EQ(CommentShown(std::string("QB\0out\r\nwind\x07 ", 14)), "QBout wind ");
    EXPECT_TRUE(CommentEmptiesOnEntry(blanks));
    EXPECT_FALSE(CommentEmptiesOnEntry(blanks.substr(1)));
    EXPECT_FALSE(CommentEmptiesOnEntry(("x" + blanks).substr(0, kCommentLength)));
    EXPECT_FALSE(CommentEmptiesOnEntry(""));

    EXPECT_EQ(PaddedComment(""), blanks);
    EXPECT_EQ(PaddedComment("QB out"), "QB out" + blanks.substr(6));
    const std::string long100(100, 'a');
    EXPECT_EQ(PaddedComment(long100), long100.substr(0, kCommentLength));
    // Characters, not bytes: 80 two-byte letters keep 75 of them.
    std::string accents;
    for (int i = 0; i < 80; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(PaddedComment(accents), accents.substr(0, 150));
}

TEST(OtherFactorsComment, EntryKeepsOneLineOfTheCodePage) {
    struct Case {
        std::string typed, taken;
        std::u32string unstorable;
    };
    const Case cases[] = {
        {"QB out", "QB out", U""},
        {"line one\r\nline two\n\n\tend", "line one line two end", U""},
        {std::string("a\0b\x1B\x7F" "c", 6), "abc", U""},
        {"C1 \xC2\x85next \xC2\x81x", "C1  next x", U""},          // NEL breaks, other C1 controls go
        {"\xE2\x80\xA8" "para", " para", U""},                      // line separator
        {"Caf\xC3\xA9 \xE2\x80\x94 \xE2\x82\xAC" "5", "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x82\xAC" "5", U""},  // all Windows-1252
        {"\xC5\x82\xC3\xB3" "d\xC5\xBA \xC5\x82", "\xC5\x82\xC3\xB3" "d\xC5\xBA \xC5\x82", U"\u0142\u017A"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", U"\U0001F600"},
    };
    for (const Case& c : cases) {
        const CommentInput in = CommentEntry(c.typed);
        EXPECT_EQ(in.text, c.taken) << c.typed;
        EXPECT_EQ(in.unstorable, c.unstorable) << c.typed;
    }

    // Named by glyph and number, the invisible ones by number only; a long
    // list is cut.
    const std::string one = UnstorableMessage(U"\u2603", "It was not added.");
    EXPECT_EQ(one, "The comment cannot hold \"\xE2\x98\x83\" (U+2603): a season file keeps only the characters of "
                   "the Western European code page (Windows-1252). It was not added.");
    const std::string hidden = UnstorableMessage(U"\u202E\u200B", "");
    EXPECT_NE(hidden.find("hold U+202E, U+200B:"), std::string::npos) << hidden;
    const std::string many = UnstorableMessage(U"\u0100\u0101\u0102\u0103\u0104\u0105\u0106", "");
    EXPECT_NE(many.find("(U+0104) and 2 more:"), std::string::npos) << many;
}

TEST(OtherFactorsOffset, ClampedIntoTheWeek) {
    EXPECT_EQ(ClampedOffset(0, 10), 0);
    EXPECT_EQ(ClampedOffset(9, 10), 9);
    EXPECT_EQ(ClampedOffset(12, 10), 9);
    EXPECT_EQ(ClampedOffset(-1, 10), 0);
    EXPECT_EQ(ClampedOffset(5, 0), 0);
}

class OtherFactorsStore : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            GameRecord r;
            r.Year = 2001;
            r.Week = static_cast<uint8_t>(i < 2 ? 3 : 4);
            r.HomeTeam = static_cast<int16_t>(10 + i);
            r.AwayTeam = static_cast<int16_t>(20 + i);
            r.Comment = PaddedComment("game " + std::to_string(i));
            records.push_back(r);
        }
        ASSERT_TRUE(WriteAllRecords(file, records));
        // Weeks 3 and 4 loaded into blocks 1 and 2, as the loader fills them.
        t.Games.assign(3 * kWeekStride, 0);
        for (int i = 0; i < 4; ++i) FillGameSlot(t, i < 2 ? 1 : 2, i % 2, records[static_cast<size_t>(i)]);
    }
    std::vector<GameRecord> Read() {
        std::vector<GameRecord> r;
        EXPECT_TRUE(ReadAllRecords(file, r));
        return r;
    }

    TempFolder dir;
    fs::path file = dir / "2001.kvx";
    std::vector<GameRecord> records;
    SharedTables t;
};

TEST_F(OtherFactorsStore, ChangesOneFieldOfTheShownRecordAndItsSlot) {
    const ShownGame g{file, 2, 1, 1, 3, 11, 21};
    std::vector<int16_t> games = t.Games;
    for (const OtherFactor& f : OtherFactors()) {
        ASSERT_TRUE(StoreFactor(t, g, f, -5)) << f.name;
        records[1].*f.field = -5;
        games[kWeekStride + kFieldsPerSlot + static_cast<size_t>(f.gamesField)] = -5;
    }
    ASSERT_TRUE(StoreComment(g, std::string("Snow\r\nice\x1B[2J\0!", 15)));
    records[1].Comment = PaddedComment("Snow ice[2J!");
    EXPECT_EQ(Read(), records);
    EXPECT_EQ(t.Games, games) << "only the shown slot's four fields";
}

TEST_F(OtherFactorsStore, FailuresChangeNeitherFileNorTables) {
    // The record now holds another week's game (the file was replaced).
    const ShownGame moved{file, 3, 1, 2, 3};
    FileStatus st = StoreFactor(t, moved, OtherFactors()[0], 4);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find(file.string()), std::string::npos) << st.message;
    EXPECT_FALSE(StoreComment(moved, "x"));

    // The same week at that number, but another game (an import reordered it).
    const ShownGame reordered{file, 1, 1, 0, 3, 11, 21};
    EXPECT_FALSE(StoreFactor(t, reordered, OtherFactors()[0], 4));
    EXPECT_FALSE(StoreComment(reordered, "x"));

    // A character the code page lacks would be stored as "?".
    const ShownGame shown{file, 2, 1, 1, 3, 11, 21};
    st = StoreComment(shown, "Snow \xE2\x98\x83");
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find("\"\xE2\x98\x83\" (U+2603)"), std::string::npos) << st.message;
    EXPECT_NE(st.message.find("It was not saved."), std::string::npos) << st.message;

    const ShownGame missing{dir / "1990.kvx", 1, 1, 0, 3};
    st = StoreFactor(t, missing, OtherFactors()[0], 4);
    EXPECT_EQ(st.code, FileStatus::Missing);
    EXPECT_NE(st.message.find("1990.kvx"), std::string::npos);
    EXPECT_FALSE(fs::exists(missing.file));

    const std::vector<int16_t> games = t.Games;
    EXPECT_FALSE(StoreFactor(t, missing, OtherFactors()[0], 4));
    EXPECT_EQ(Read(), records);
    EXPECT_EQ(t.Games, games);
}

// The window keeps the record a store gives back as the game it shows; the
// next store checks the file against it. That record is what the file holds,
// a comment the code page changed included: a comment and then a factor never
// find the game "changed" when nobody else wrote.
TEST_F(OtherFactorsStore, AStoreGivesBackTheRecordAsTheFileHoldsIt) {
    ShownGame g{file, 2, 1, 1, 3, 11, 21, records[1]};
    for (const char* comment : {"Rain", "Snow \xE2\x98\x83", "caf\xC3\xA9 \xFF"}) {
        GameRecord written;
        if (StoreComment(g, comment, &written)) {
            EXPECT_EQ(written, Read()[1]) << comment;
            g.held = written;
        }
        ASSERT_TRUE(StoreFactor(t, g, OtherFactors()[2], 4, &written)) << comment;
        EXPECT_EQ(written, Read()[1]) << comment;
        g.held = written;
        ASSERT_TRUE(StoreFactor(t, g, OtherFactors()[2], 0, &written)) << comment;
        g.held = written;
    }
}

// Another Korvex stored a factor or the comment after this window read the
// game: a store of anything else of that game is refused, the other's value
// left as it stored it.
TEST_F(OtherFactorsStore, NothingAnotherKorvexStoredSinceTheReadIsPutBack) {
    const ShownGame shown{file, 2, 1, 1, 3, 11, 21, records[1]};
    std::vector<std::function<void(GameRecord&)>> theirs;
    for (const OtherFactor& f : OtherFactors()) theirs.push_back([&f](GameRecord& r) { r.*f.field = 6; });
    theirs.push_back([](GameRecord& r) { r.Comment = PaddedComment("their note"); });
    for (size_t i = 0; i < theirs.size(); ++i) {
        ASSERT_TRUE(WriteAllRecords(file, records));
        GameRecord rec = records[1];
        theirs[i](rec);
        ASSERT_TRUE(WriteRecord(file, 2, rec));
        // The factor stored here is never the one the other changed.
        const OtherFactor& mine = OtherFactors()[(i + 1) % kFactorCount];
        FileStatus st = StoreFactor(t, shown, mine, -3);
        EXPECT_EQ(st.code, FileStatus::Changed) << i;
        EXPECT_FALSE(StoreComment(shown, "mine")) << i;
        EXPECT_EQ(Read()[1], rec) << i;
    }
}

TEST_F(OtherFactorsStore, SlotsThatDoNotHoldTheGameTouchOnlyTheFile) {
    const std::vector<int16_t> games = t.Games;
    const ShownGame cases[] = {
        {file, 1, 1, kSlotsPerWeek, 3},  // a week of more than 66 games
        {file, 1, 3, 0, 3},              // a week block the tables do not hold
        {file, 1, 2, 0, 3},              // seasons reloaded since: block 2 holds week 4 now
        {file, 1, 1, 1, 3},              // the slot holds the week's other game
    };
    for (const ShownGame& g : cases) {
        ASSERT_TRUE(StoreFactor(t, g, OtherFactors()[1], 6));
        EXPECT_EQ(Read()[0].Weather, 6);
        EXPECT_EQ(t.Games, games) << g.block << "/" << g.slot;
    }
}

}  // namespace
}  // namespace kvx
