#include "season/season_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "season/temp_folder_test.h"
#include "platform/gone_process_test.h"
#include "platform/replace_file.h"

using namespace kvx;
using kvx::testing::TempFolder;

namespace {

GameRecord Fixture() {
    GameRecord r;
    r.Year = 2001;
    r.HasHomeTeam = -1;
    r.Week = 3;
    r.Date = OleDateFromParts(2001, 9, 15);
    r.Byte16 = 9;
    r.HomeTeam = 1;
    r.AwayTeam = 12;
    r.Line = Currency::FromDouble(-7.5);
    r.OU = Currency::FromDouble(47.5);
    r.HScore = 27;
    r.AScore = 17;
    r.HRY = 201, r.HPY = 188, r.HRA = 41, r.HPA = 25, r.HPC = 15, r.HInt = 1, r.HFum = 2, r.HFumL = 1;
    r.HSk = 3, r.HSkY = -21, r.HFD = 22, r.Hpen = 6, r.HPenY = 45, r.HTOPM = 32, r.HTOPS = 10, r.HRetY = 77;
    r.ARY = 95, r.APY = 260, r.ARA = 28, r.APA = 38, r.APC = 21, r.AInt = 2, r.AFum = 1, r.AFumL = 0;
    r.AFD = 18, r.APen = 8, r.APenY = 70, r.ASk = 2, r.ASkY = -12, r.ATOPM = 27, r.ATOPS = 50, r.ARetY = 55;
    r.Injuries = -2, r.Psychological = 3, r.Situation = 1, r.Weather = -7;
    r.Comment = "Test";
    return r;
}

GameRecord Game(int week, int home, int away) {
    GameRecord r;
    r.Year = 2001;
    r.Week = static_cast<uint8_t>(week);
    r.HomeTeam = static_cast<int16_t>(home);
    r.AwayTeam = static_cast<int16_t>(away);
    return r;
}

int16_t I16At(const std::array<uint8_t, kRecordSize>& b, size_t at) {
    return static_cast<int16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

TEST(GameRecordCodec, FixtureLaysOutFieldsByOffset) {
    std::array<uint8_t, kRecordSize> b{};
    EncodeGameRecord(Fixture(), b);
    EXPECT_EQ(I16At(b, 0), 2001);
    EXPECT_EQ(I16At(b, 2), -1);
    EXPECT_EQ(b[4], 3);
    double date;
    std::memcpy(&date, &b[5], 8);
    EXPECT_EQ(date, 37149.0);
    EXPECT_EQ(b[13], 9);
    EXPECT_EQ(I16At(b, 14), 1);
    EXPECT_EQ(I16At(b, 16), 12);
    int64_t line, ou;
    std::memcpy(&line, &b[18], 8);
    std::memcpy(&ou, &b[26], 8);
    EXPECT_EQ(line, -75000);
    EXPECT_EQ(ou, 475000);
    EXPECT_EQ(b[34], 27);
    EXPECT_EQ(b[35], 17);
    EXPECT_EQ(I16At(b, 36), 201);
    EXPECT_EQ(b[46], 3);                 // home sacks after fumbles lost
    EXPECT_EQ(I16At(b, 47), -21);
    EXPECT_EQ(b[53], 32);
    EXPECT_EQ(I16At(b, 55), 77);
    EXPECT_EQ(I16At(b, 57), 95);
    EXPECT_EQ(b[68], 8);                 // away penalties, then their yards, then sacks
    EXPECT_EQ(I16At(b, 69), 70);
    EXPECT_EQ(b[71], 2);
    EXPECT_EQ(I16At(b, 72), -12);
    EXPECT_EQ(I16At(b, 76), 55);
    EXPECT_EQ(I16At(b, 78), -2);
    EXPECT_EQ(I16At(b, 80), 3);
    EXPECT_EQ(I16At(b, 82), 1);
    EXPECT_EQ(I16At(b, 84), -7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[86]), 75), "Test" + std::string(71, ' '));
}

TEST(GameRecordCodec, RoundTripsThroughAFileAndPadsOrCutsTheComment) {
    TempFolder dir;
    auto file = dir / "2001.kvx";
    GameRecord a = Fixture();
    GameRecord b = Game(4, 5, 6);
    b.Comment = std::string(80, 'x');
    b.Comment.replace(0, 2, "\u00E9\u201C");  // two 8-bit characters at the start
    ASSERT_TRUE(WriteAllRecords(file, {a, b}));
    EXPECT_EQ(std::filesystem::file_size(file), 2u * kRecordSize);

    GameRecord back;
    ASSERT_TRUE(ReadRecord(file, 1, back));
    GameRecord expected = a;
    expected.Comment = "Test" + std::string(71, ' ');
    EXPECT_EQ(back, expected);
    ASSERT_TRUE(ReadRecord(file, 2, back));
    EXPECT_EQ(back.Comment, "\u00E9\u201C" + std::string(73, 'x'));

    // Rewriting in place and appending one record; anything further is refused.
    a.HScore = 30;
    ASSERT_TRUE(WriteRecord(file, 1, a));
    ASSERT_TRUE(WriteRecord(file, 3, b));
    EXPECT_EQ(WriteRecord(file, 5, b).code, FileStatus::BadRecordNumber);
    EXPECT_EQ(ReadRecord(file, 0, back).code, FileStatus::BadRecordNumber);
    ASSERT_TRUE(ReadRecord(file, 1, back));
    EXPECT_EQ(back.HScore, 30);
    int count = 0;
    ASSERT_TRUE(CountRecords(file, count));
    EXPECT_EQ(count, 3);

    EXPECT_EQ(WriteRecord(dir / "1999.kvx", 1, a).code, FileStatus::Missing);
    EXPECT_FALSE(std::filesystem::exists(dir / "1999.kvx"));
}

// Several records in one replace of the whole file: all or none, a damaged
// tail kept, and the temporary file of an interrupted earlier write gone.
TEST(SeasonFile, SeveralRecordsAreWrittenInOneReplace) {
    TempFolder dir;
    const auto file = dir / "2000.kvx";
    ASSERT_TRUE(WriteAllRecords(file, {Game(1, 1, 2), Game(1, 3, 4), Game(2, 5, 6)}));
    std::ofstream(file, std::ios::app | std::ios::binary) << "tail";
    const long killed = kvx::testing::GonePid();
    std::ofstream(TemporaryFileFor(file, killed), std::ios::binary) << "half of an earlier write";
    const auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string before = bytes();
    GameRecord a = Game(1, 1, 2), c = Game(2, 5, 6);
    a.HScore = 44, c.AScore = 9;
    EXPECT_EQ(WriteRecords(file, {{1, a}, {4, c}}).code, FileStatus::BadRecordNumber);  // no appending here
    EXPECT_EQ(bytes(), before);
    ASSERT_TRUE(WriteRecords(file, {{1, a}, {3, c}}));
    std::vector<GameRecord> back;
    bool partial = false;
    ASSERT_TRUE(ReadAllRecords(file, back, &partial));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(partial);
    EXPECT_EQ(back[0].HScore, 44);
    EXPECT_EQ(back[2].AScore, 9);
    EXPECT_EQ(bytes().substr(3 * kRecordSize), "tail");
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(file, killed)));
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(file)));
}

// A season file the user made read-only is never replaced, though the rename
// alone would not ask, and whoever runs the program: a game's save and a
// week's save are refused with the reason, and the file and its backups stay
// as they were.
TEST(SeasonFile, AReadOnlyFileIsRefusedAndKeptWithItsBackups) {
    TempFolder dir;
    const auto file = dir / "2000.kvx";
    ASSERT_TRUE(WriteAllRecords(file, {Game(1, 1, 2), Game(1, 3, 4)}));
    std::ofstream(file.string() + ".old", std::ios::binary) << "before the last insert";
    std::ofstream(file.string() + ".bak", std::ios::binary) << "before the last import";
    const auto bytes = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string before = bytes(file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    GameRecord changed = Game(1, 1, 2);
    changed.HScore = 30;
    for (const FileStatus& st : {WriteRecord(file, 1, changed), WriteRecord(file, 3, changed),
                                 WriteRecords(file, {{1, changed}, {2, changed}})}) {
        EXPECT_EQ(st.code, FileStatus::WriteError);
        EXPECT_NE(st.message.find(file.string() + ": Permission denied"), std::string::npos) << st.message;
    }
    EXPECT_EQ(bytes(file), before);
    EXPECT_EQ(bytes(file.string() + ".old"), "before the last insert");
    EXPECT_EQ(bytes(file.string() + ".bak"), "before the last import");
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(file)));

    // Writable again, a game's save replaces the file and leaves the backups.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    ASSERT_TRUE(WriteRecord(file, 2, changed));
    EXPECT_EQ(bytes(file.string() + ".old"), "before the last insert");
    EXPECT_EQ(bytes(file.string() + ".bak"), "before the last import");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST(SeasonFile, PartialTailIsNeverReadAsAGame) {
    TempFolder dir;
    auto file = dir / "2000.kvx";
    ASSERT_TRUE(WriteAllRecords(file, {Game(1, 1, 2), Game(1, 3, 4)}));
    for (int tail : {80, 81, 160}) {
        std::filesystem::resize_file(file, 2 * kRecordSize + tail);
        int count = 0;
        bool partial = false;
        ASSERT_TRUE(CountRecords(file, count, &partial));
        EXPECT_EQ(count, 2) << tail;
        EXPECT_TRUE(partial);
        std::vector<GameRecord> all;
        ASSERT_TRUE(ReadAllRecords(file, all, &partial));
        EXPECT_EQ(all.size(), 2u);
        GameRecord r;
        EXPECT_FALSE(ReadRecord(file, 3, r));
    }
}

TEST(SeasonFile, NameIsMatchedIgnoringCase) {
    TempFolder dir;
    std::ofstream(dir / "2001.KVX").put('x');
    EXPECT_EQ(SeasonFilePath(dir.path(), 2001).filename(), "2001.KVX");
    EXPECT_EQ(SeasonFilePath(dir.path(), 2002).filename(), "2002.kvx");
}

class FindWeek : public ::testing::Test {
protected:
    TempFolder dir;
    SharedTables t;
    void SetUp() override {
        t.SeasonYear = 2001;
        // 2000 loaded first (weeks 1..4 at indices 0..3), then 2001 from index 4.
        t.SeasonStart = {4, 0, 0};
        ASSERT_TRUE(WriteAllRecords(dir / "2001.kvx", {Game(1, 1, 2), Game(1, 3, 4), Game(2, 5, 6),
                                                       Game(4, 7, 8), Game(4, 9, 10)}));
        ASSERT_TRUE(WriteAllRecords(dir / "2000.kvx", {Game(1, 1, 2), Game(3, 3, 4), Game(3, 5, 6),
                                                       Game(4, 7, 8)}));
    }
    void Find(float slot13) {
        t.FormulaSettings[13] = slot13;
        t.CurrentGameOffset = 9;
        ASSERT_TRUE(FindWeekRecords(t, dir.path()));
        EXPECT_EQ(t.CurrentGameOffset, 0);
    }
};

TEST_F(FindWeek, BoundsOfPresentAbsentAndLastWeeks) {
    struct Case { float slot13; int first, end; };
    for (auto c : {Case{5, 1, 3},     // week 1 of 2001
                   Case{6, 3, 4},     // week 2
                   Case{7, 4, 4},     // week 3 absent, week 4 follows
                   Case{8, 4, 6},     // week 4 runs to the end: count + 1
                   Case{9, 0, 0},     // beyond every stored week
                   Case{3, 2, 4}}) {  // third week of 2000, the older season
        Find(c.slot13);
        EXPECT_EQ(t.WeekFirstRecord, c.first) << c.slot13;
        EXPECT_EQ(t.WeekEndRecord, c.end) << c.slot13;
    }
}

TEST_F(FindWeek, MissingFileIsReportedAndNotCreated) {
    t.SeasonYear = 2003;
    t.FormulaSettings[13] = 5;
    t.WeekFirstRecord = 7;
    FileStatus st = FindWeekRecords(t, dir.path());
    EXPECT_EQ(st.code, FileStatus::Missing);
    EXPECT_EQ(t.WeekFirstRecord, 0);
    EXPECT_EQ(t.WeekEndRecord, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "2003.kvx"));
}

namespace {

// Another Korvex on the folder holds its turn at the file while this one
// writes: the write waits, and then changes the file as the other left it
// (replaced under a new name's file), never the contents it would have read
// before. A save that changes nothing writes nothing, even to a read-only file.
TEST(SeasonFileTurns, AWriteWaitsForTheOthersReplaceAndBuildsOnIt) {
    TempFolder dir;
    const std::filesystem::path file = dir / "2001.kvx";
    ASSERT_TRUE(WriteAllRecords(file, {Game(1, 1, 2), Game(1, 3, 4)}));
    std::thread writer;
    {
        SeasonFileTurn other(file);
        ASSERT_TRUE(other.Taken());
        writer = std::thread([&] { EXPECT_TRUE(WriteRecord(file, 1, Game(1, 7, 8))); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<GameRecord> now;
        ASSERT_TRUE(ReadAllRecords(file, now));
        EXPECT_EQ(now[0].HomeTeam, 1) << "the write went ahead of the other's turn";
        // The other's replace: a new file under the name.
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(file, bytes));
        std::vector<GameRecord> theirs = now;
        theirs[1].HomeTeam = 5;
        ASSERT_TRUE(WriteAllRecords(dir / "new.kvx", theirs));
        std::filesystem::rename(dir / "new.kvx", file);
    }
    writer.join();
    std::vector<GameRecord> now;
    ASSERT_TRUE(ReadAllRecords(file, now));
    EXPECT_EQ(now[0].HomeTeam, 7);
    EXPECT_EQ(now[1].HomeTeam, 5);

    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_TRUE(UpdateRecords(file, [](const std::vector<GameRecord>&, std::vector<NumberedRecord>&) {
        return FileStatus{};
    }));
    const FileStatus st = UpdateRecords(file, [](const std::vector<GameRecord>& stored, std::vector<NumberedRecord>& w) {
        w.push_back({1, stored[0]});
        return FileStatus{};
    });
    EXPECT_EQ(st.code, FileStatus::WriteError);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Where locks are refused, the Korvex of this machine meet at one turn for a
// season file however they spell it (through a link to its folder, with "."
// or "..", the name in other letters' case), and a file of another folder or
// of another name has a turn of its own. The turn is free again once given up.
TEST(SeasonFileTurns, TheMachinesTurnIsOneForEverySpellingOfAFileAndForNoOtherFile) {
    namespace fs = std::filesystem;
    TempFolder dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    fs::create_directory_symlink(dir / "a", dir / "link");
    int held = -1;
    ASSERT_EQ(TryMachineTurn(dir / "a" / "2001.kvx", held), TurnTry::Taken);
    for (const fs::path& same : {dir / "a" / "2001.kvx", dir / "a" / "." / "2001.kvx",
                                 dir / "b" / ".." / "a" / "2001.kvx", dir / "link" / "2001.KVX"}) {
        int other = -1;
        EXPECT_EQ(TryMachineTurn(same, other), TurnTry::Busy) << same;
        EXPECT_EQ(other, -1) << same;
    }
    for (const fs::path& another : {dir / "b" / "2001.kvx", dir / "a" / "2000.kvx", dir / "a" / "2001.kvx.old"}) {
        int other = -1;
        EXPECT_EQ(TryMachineTurn(another, other), TurnTry::Taken) << another;
        ::close(other);
    }
    ::close(held);
    ASSERT_EQ(TryMachineTurn(dir / "link" / "2001.kvx", held), TurnTry::Taken);
    ::close(held);
}

// A season file's name that a pipe or a folder has taken is no file to read
// or write: a save says so at once rather than wait for a writer at the pipe's
// other end, and does not send the user looking for a missing file.
TEST(SeasonFileTurns, APipeOrFolderUnderTheNameIsNoFile) {
    TempFolder dir;
    const std::filesystem::path pipe = dir / "2001.kvx", folder = dir / "2002.kvx";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    auto save = std::async(std::launch::async, [&] { return WriteRecord(pipe, 1, Game(1, 7, 8)); });
    const bool quick = save.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    if (!quick) {
        // Lets the waiting open go on, so that the test itself can end.
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(quick) << "the save waited at the pipe";
    EXPECT_EQ(save.get().code, FileStatus::ReadError);
    for (const std::filesystem::path& name : {pipe, folder}) {
        const std::string text = "File " + name.string() + " is not a file";
        EXPECT_EQ(WriteRecord(name, 1, Game(1, 7, 8)).message, text);
        int count = 0;
        EXPECT_EQ(CountRecords(name, count).message, text);
        std::vector<GameRecord> records;
        const FileStatus read = ReadAllRecords(name, records);
        EXPECT_EQ(read.code, FileStatus::ReadError);
        EXPECT_EQ(read.message, text);
    }
    EXPECT_EQ(WriteRecord(dir / "2003.kvx", 1, Game(1, 7, 8)).message, "File " + (dir / "2003.kvx").string() + " not found");
    // A name the system cannot look at is no missing file either.
    const std::filesystem::path loop = dir / "2004.kvx";
    std::filesystem::create_symlink(loop, loop);
    EXPECT_EQ(WriteRecord(loop, 1, Game(1, 7, 8)).message, "Cannot read " + loop.string() + ": " + std::strerror(ELOOP));
}

}  // namespace
