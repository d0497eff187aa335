#include "season/game_rewrite.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/replace_file.h"
#include "season/temp_folder_test.h"

using namespace kvx;
using kvx::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

GameRecord Game(int week, int home, int away, int year = 2001) {
    GameRecord r;
    r.Year = static_cast<int16_t>(year);
    r.Week = static_cast<uint8_t>(week);
    r.Date = 37135 + 7 * (week - 1);
    r.HomeTeam = static_cast<int16_t>(home);
    r.AwayTeam = static_cast<int16_t>(away);
    r.HScore = 10;
    r.Comment = "note";
    return r;
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<int> Years(const fs::path& file) {
    std::vector<GameRecord> all;
    EXPECT_TRUE(ReadAllRecords(file, all));
    std::vector<int> out;
    for (auto& g : all) out.push_back(g.Year);
    return out;
}

// One byte through a pipe, so that a child process goes on only when another
// has reached a given point.
void Signal(int fd) {
    const char c = 1;
    (void)!::write(fd, &c, 1);
}
void AwaitSignal(int fd) {
    char c = 0;
    (void)!::read(fd, &c, 1);
}

// A child still running after a minute is ended and fails the test: a writer
// stuck in a wait must not hold the test run up for ever.
int ExitCodeOf(pid_t child) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "process " << child << " still ran after a minute";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every advisory lock refused in this process and those it forks, while it
// lives; with `machineTurnsToo` the machine's turns as well.
struct FileLocksRefused {
    explicit FileLocksRefused(bool machineTurnsToo = false) {
        RefuseFileLocksForTests(true);
        RefuseMachineTurnsForTests(machineTurnsToo);
    }
    ~FileLocksRefused() {
        RefuseFileLocksForTests(false);
        RefuseMachineTurnsForTests(false);
    }
};

// The marked names in `folder` whose writer is `pid`.
std::vector<std::string> MarkedNamesOf(const fs::path& folder, pid_t pid) {
    std::vector<std::string> names;
    const std::string mark = ".~kvx-" + std::to_string(pid) + ".tmp";
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().ends_with(mark)) names.push_back(entry.path().filename().string());
    return names;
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
    for (ReplaceStep failAt : {ReplaceStep::WriteTemp, ReplaceStep::Backup, ReplaceStep::Replace, ReplaceStep::Claim,
                               ReplaceStep::Rename}) {
        ReplaceHook hook = [failAt](ReplaceStep s) { return s != failAt; };
        FileStatus st = InsertOrDeleteGame(file, 1, true, messages, dir.path(), hook);
        EXPECT_EQ(st.code, FileStatus::WriteError);
        EXPECT_EQ(Homes(file), (std::vector<int>{1, 3, 5})) << static_cast<int>(failAt);
        if (fs::exists(dir / kRewriteTempName)) {
            EXPECT_EQ(fs::file_size(dir / kRewriteTempName), 4u * kRecordSize);
        }
        EXPECT_EQ(MarkedNamesOf(dir.path(), ::getpid()), std::vector<std::string>{}) << static_cast<int>(failAt);
    }
    // A backup that cannot be written, and a season file's name taken by a
    // folder just before the rename: each failure names the file it concerns
    // and the system's reason, and leaves no temporary file.
    const fs::path backup = dir / "2001.kvx.old";
    fs::remove(backup);
    fs::create_directories(backup / "in the way");
    FileStatus st = InsertOrDeleteGame(file, 1, true, messages, dir.path());
    EXPECT_EQ(st.message, "Cannot write " + backup.string() + ": " + std::strerror(EISDIR));
    EXPECT_EQ(Homes(file), (std::vector<int>{1, 3, 5}));
    EXPECT_FALSE(fs::exists(dir / kRewriteTempName));
    fs::remove_all(backup);
    const ReplaceHook folderInTheWay = [&](ReplaceStep s) {
        if (s == ReplaceStep::Replace) {
            fs::rename(file, dir / "kept.kvx");
            fs::create_directories(file / "in the way");
        }
        return true;
    };
    st = InsertOrDeleteGame(file, 1, true, messages, dir.path(), folderInTheWay);
    EXPECT_EQ(st.message, "Cannot replace " + file.string() + ": " + std::strerror(EISDIR));
    EXPECT_FALSE(fs::exists(dir / kRewriteTempName));
    fs::remove_all(file);
    fs::rename(dir / "kept.kvx", file);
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

namespace {

// Two Korvex add a game each, to two seasons, at the same moment; each pauses
// inside its rewrite as a slower process would. The second starts once the
// first has written the folder's temporary file and pauses the longer, so
// that without turns the first would rename the second's file over 2001.kvx.
// So it goes where the folder refuses locks too.
TEST_F(Rewrite, TwoProgramsAddingToTwoSeasonsAtOnceKeepEachSeasonsGames) {
    const fs::path older = dir / "2000.kvx";
    for (bool locks : {true, false}) {
        std::optional<FileLocksRefused> noLocks;
        if (!locks) noLocks.emplace();
        ASSERT_TRUE(WriteAllRecords(file, {Game(1, 1, 2), Game(1, 3, 4), Game(2, 5, 6)}));
        ASSERT_TRUE(WriteAllRecords(older, {Game(1, 10, 11, 2000), Game(1, 12, 13, 2000), Game(2, 14, 15, 2000),
                                            Game(2, 16, 17, 2000), Game(3, 18, 19, 2000)}));
        int written[2];
        ASSERT_EQ(::pipe(written), 0);
        const pid_t first = ::fork();
        if (first == 0) {
            ::close(written[0]);
            ScriptedMessages quiet;
            const ReplaceHook slow = [&](ReplaceStep s) {
                if (s == ReplaceStep::Replace) {
                    Signal(written[1]);
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                }
                return true;
            };
            ::_exit(InsertOrDeleteGame(file, 1, true, quiet, dir.path(), slow) ? 0 : 1);
        }
        const pid_t second = ::fork();
        if (second == 0) {
            ::close(written[1]);
            AwaitSignal(written[0]);
            ScriptedMessages quiet;
            const ReplaceHook slow = [](ReplaceStep s) {
                if (s == ReplaceStep::Replace) std::this_thread::sleep_for(std::chrono::milliseconds(800));
                return true;
            };
            ::_exit(InsertOrDeleteGame(older, 5, true, quiet, dir.path(), slow) ? 0 : 1);
        }
        ::close(written[0]);
        ::close(written[1]);
        EXPECT_EQ(ExitCodeOf(first), 0) << locks;
        EXPECT_EQ(ExitCodeOf(second), 0) << locks;
        EXPECT_EQ(Homes(file), (std::vector<int>{1, 0, 3, 5})) << locks;
        EXPECT_EQ(Years(file), (std::vector<int>(4, 2001))) << locks;
        EXPECT_EQ(Homes(older), (std::vector<int>{10, 12, 14, 16, 18, 0})) << locks;
        EXPECT_EQ(Years(older), (std::vector<int>(6, 2000))) << locks;
        EXPECT_FALSE(fs::exists(dir / kRewriteTempName)) << locks;
    }
}

// A program that takes no turn may put its own file under the temporary name
// while this rewrite is at work, or write into the one there: the season file
// keeps its games, and the other program's file stays where it put it. A file
// of the same bytes is no less another program's; into this rewrite's own
// file, the same number of other bytes and bytes added after its own are each
// another program's too. It may come before the rewrite looks at the name, or
// between that look and the rename.
TEST_F(Rewrite, ATemporaryFileAnotherProgramWroteIsNeverRenamed) {
    const fs::path temp = dir / kRewriteTempName;
    enum Intrusion {
        ItsOwnFile,
        ItsOwnFileOfTheSameBytes,
        WritingIntoOurs,
        SameNumberOfBytesIntoOurs,
        AppendingToOurs,
        TakingOurs
    };
    for (ReplaceStep when : {ReplaceStep::Replace, ReplaceStep::Claim}) {
        for (Intrusion how :
             {ItsOwnFile, ItsOwnFileOfTheSameBytes, WritingIntoOurs, SameNumberOfBytesIntoOurs, AppendingToOurs,
              TakingOurs}) {
            ASSERT_TRUE(WriteAllRecords(file, {Game(1, 1, 2), Game(1, 3, 4), Game(2, 5, 6)}));
            std::string theirs = "another season's games";
            const ReplaceHook intruder = [&](ReplaceStep s) {
                if (s != when) return true;
                const std::string ours = Bytes(temp);
                switch (how) {
                    case ItsOwnFile:
                    case ItsOwnFileOfTheSameBytes:
                        if (how == ItsOwnFileOfTheSameBytes) theirs = ours;
                        fs::remove(temp);
                        std::ofstream(temp, std::ios::binary) << theirs;
                        break;
                    case WritingIntoOurs:
                        std::ofstream(temp, std::ios::binary | std::ios::trunc) << theirs;
                        break;
                    case SameNumberOfBytesIntoOurs:
                        theirs = ours;
                        theirs[2 * kRecordSize + 10] ^= 0x55;
                        std::ofstream(temp, std::ios::binary | std::ios::in | std::ios::out) << theirs;
                        break;
                    case AppendingToOurs:
                        theirs = ours + "more";
                        std::ofstream(temp, std::ios::binary | std::ios::app) << "more";
                        break;
                    case TakingOurs:  // as another machine's Korvex claiming it would
                        theirs = "";
                        fs::rename(temp, dir / "taken");
                        break;
                }
                return true;
            };
            const auto row = ::testing::Message() << "step " << static_cast<int>(when) << ", intrusion " << how;
            const FileStatus st = InsertOrDeleteGame(file, 1, true, messages, dir.path(), intruder);
            EXPECT_EQ(st.code, FileStatus::WriteError) << row;
            EXPECT_EQ(st.message,
                      "Cannot replace " + file.string() + ": another program wrote over its temporary copy")
                << row;
            EXPECT_EQ(Homes(file), (std::vector<int>{1, 3, 5})) << row;
            EXPECT_EQ(Bytes(temp), theirs) << row;
            // Nothing of this rewrite's is left beside it.
            for (const auto& entry : fs::directory_iterator(dir.path()))
                EXPECT_EQ(entry.path().filename().string().find(".~kvx-"), std::string::npos)
                    << row << ": " << entry.path();
            fs::remove(dir / "taken");
        }
    }
    // Nor is it cleared away when this rewrite fails for a reason of its own.
    const fs::path backup = dir / "2001.kvx.old";
    fs::remove(backup);
    fs::create_directories(backup / "in the way");
    const ReplaceHook early = [&](ReplaceStep s) {
        if (s == ReplaceStep::Backup) {
            fs::remove(temp);
            std::ofstream(temp, std::ios::binary) << "another season's games";
        }
        return true;
    };
    EXPECT_EQ(InsertOrDeleteGame(file, 1, true, messages, dir.path(), early).message,
              "Cannot write " + backup.string() + ": " + std::strerror(EISDIR));
    EXPECT_EQ(Bytes(temp), "another season's games");
}

// A rewrite waiting for its own season file's turn does not hold the folder's
// temporary name meanwhile: a rewrite of another season goes on at once, and
// the waiting one follows when its turn comes.
TEST_F(Rewrite, ARewriteWaitingForItsSeasonHoldsUpNoOtherSeason) {
    const fs::path older = dir / "2000.kvx";
    ASSERT_TRUE(WriteAllRecords(older, {Game(1, 10, 11, 2000)}));
    std::optional<SeasonFileTurn> saving(std::in_place, file);
    ASSERT_TRUE(saving->Taken());
    auto waiting = std::async(std::launch::async, [&] {
        ScriptedMessages quiet;
        return InsertOrDeleteGame(file, 1, true, quiet, dir.path());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(InsertOrDeleteGame(older, 1, true, messages, dir.path()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    saving.reset();
    EXPECT_TRUE(waiting.get());
    EXPECT_EQ(Homes(older), (std::vector<int>{10, 0}));
    EXPECT_EQ(Homes(file), (std::vector<int>{1, 0, 3, 5}));
}

// A folder or a pipe under a season file's name is there, only no file: Add
// and Delete Game say so, as every reader of the file does, and leave the
// message to their caller; "not found" stays for a name that holds nothing.
TEST_F(Rewrite, AFolderOrPipeUnderTheNameIsNoFileNotAMissingOne) {
    const fs::path folder = dir / "2002.kvx", pipe = dir / "2003.kvx";
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& name : {folder, pipe}) {
        for (bool insert : {true, false}) {
            const FileStatus st = InsertOrDeleteGame(name, 1, insert, messages, dir.path());
            EXPECT_EQ(st.code, FileStatus::ReadError) << name;
            EXPECT_EQ(st.message, "File " + name.string() + " is not a file");
        }
        EXPECT_EQ(InsertRecordAt(name, 1, Game(1, 9, 8), dir.path()).message, "File " + name.string() + " is not a file");
    }
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(dir / kRewriteTempName));
}

// A writer waits its turn for five seconds, then gives up, at the season file
// (held by another Korvex's save or rewrite) and at the folder's temporary
// name (held by another Korvex's rewrite of any season); the files stay as
// they were. Both waits run at once.
TEST_F(Rewrite, ATurnHeldByAnotherProgramIsRefusedAfterFiveSeconds) {
    const fs::path older = dir / "2000.kvx";
    ASSERT_TRUE(WriteAllRecords(older, {Game(1, 10, 11, 2000)}));
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    // The other Korvex holds both turns from inside its own rewrite of 2000.
    const pid_t other = ::fork();
    if (other == 0) {
        ::close(held[0]);
        ::close(release[1]);
        ScriptedMessages quiet;
        const ReplaceHook stuck = [&](ReplaceStep s) {
            if (s == ReplaceStep::WriteTemp) {
                Signal(held[1]);
                AwaitSignal(release[0]);
            }
            return true;
        };
        ::_exit(InsertOrDeleteGame(older, 1, true, quiet, dir.path(), stuck) ? 0 : 1);
    }
    ::close(held[1]);
    ::close(release[0]);
    AwaitSignal(held[0]);
    const std::string olderBefore = Bytes(older), fileBefore = Bytes(file);

    using Clock = std::chrono::steady_clock;
    struct Outcome {
        FileStatus status;
        Clock::duration waited;
    };
    auto timed = [](auto write) {
        return std::async(std::launch::async, [write] {
            const auto start = Clock::now();
            FileStatus st = write();
            return Outcome{st, Clock::now() - start};
        });
    };
    auto save = timed([&] { return WriteRecord(older, 1, Game(1, 20, 21, 2000)); });
    auto add = timed([&] {
        ScriptedMessages quiet;
        return InsertOrDeleteGame(file, 1, true, quiet, dir.path());
    });
    const bool bounded = save.wait_for(std::chrono::seconds(10)) == std::future_status::ready &&
                         add.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    const std::string olderAfter = Bytes(older), fileAfter = Bytes(file);
    ::close(release[1]);  // lets the other go on, and a wait that did not end with it
    ASSERT_TRUE(bounded) << "a writer waited on beyond its bound";
    const Outcome saved = save.get(), added = add.get();

    EXPECT_EQ(saved.status.code, FileStatus::WriteError);
    EXPECT_EQ(saved.status.message, "Cannot write " + older.string() + ": another program keeps writing it");
    EXPECT_EQ(added.status.code, FileStatus::WriteError);
    EXPECT_EQ(added.status.message,
              "Cannot write " + file.string() + ": another program keeps adding or deleting games");
    for (const Outcome& o : {saved, added}) {
        EXPECT_GE(o.waited, std::chrono::seconds(5));
        EXPECT_LT(o.waited, std::chrono::seconds(8));
    }
    EXPECT_EQ(olderAfter, olderBefore);
    EXPECT_EQ(fileAfter, fileBefore);
    EXPECT_EQ(ExitCodeOf(other), 0);
    EXPECT_EQ(Homes(older), (std::vector<int>{10, 0}));
}

}  // namespace

namespace {

// Where the folder's file system refuses advisory locks, two Korvex adding
// games back to back, to two seasons or both to one, still keep each season's
// games, and every add told saved is in its season: none is put over another
// season's file, and none undone by the other's rename.
TEST_F(Rewrite, WhereTheFolderRefusesLocksAddsKeepTheirSeasonsAndNoneIsLost) {
    const FileLocksRefused noLocks;
    const fs::path older = dir / "2000.kvx";
    constexpr int kAdds = 50;
    struct Row {
        const char* what;
        fs::path first, second;
    };
    for (const Row& row : {Row{"two seasons", file, older}, Row{"one season", file, file}}) {
        ASSERT_TRUE(WriteAllRecords(file, {Game(1, 1, 2), Game(1, 3, 4), Game(2, 5, 6)}));
        ASSERT_TRUE(WriteAllRecords(older, {Game(1, 10, 11, 2000), Game(1, 12, 13, 2000)}));
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        auto adder = [&](const fs::path& season) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(start[1]);
                AwaitSignal(start[0]);
                ScriptedMessages quiet;
                int saved = 0;
                // The first refusal fails the test already: the adds stop
                // there rather than wait out a turn at each.
                for (int i = 0; i < kAdds; ++i, ++saved) {
                    const FileStatus st = InsertOrDeleteGame(season, 1, true, quiet, dir.path());
                    if (!st) {
                        std::fprintf(stderr, "add refused: %s\n", st.message.c_str());
                        break;
                    }
                }
                ::_exit(saved);
            }
            return child;
        };
        const pid_t first = adder(row.first), second = adder(row.second);
        ::close(start[0]);
        ::close(start[1]);  // both go at once
        const int savedFirst = ExitCodeOf(first), savedSecond = ExitCodeOf(second);
        // Each program has its turn at the machine, so every add is saved (a
        // refused one says why, above); what was told saved is there, and
        // nothing else.
        EXPECT_EQ(savedFirst, kAdds) << row.what;
        EXPECT_EQ(savedSecond, kAdds) << row.what;
        const auto savedTo = [&](const fs::path& season) {
            return (row.first == season ? savedFirst : 0) + (row.second == season ? savedSecond : 0);
        };
        EXPECT_EQ(Years(file), std::vector<int>(static_cast<size_t>(3 + savedTo(file)), 2001)) << row.what;
        EXPECT_EQ(Years(older), std::vector<int>(static_cast<size_t>(2 + savedTo(older)), 2000)) << row.what;
        EXPECT_FALSE(fs::exists(dir / kRewriteTempName)) << row.what;
    }
}

// Where the folder refuses locks, a rewrite gives the machine's turns back
// however it ends (saved, refused for a record it does not have, failed at any
// step, ended by an exception), so that the next writer goes on at once.
TEST_F(Rewrite, WhereTheFolderRefusesLocksEveryRewriteGivesItsTurnsBack) {
    const FileLocksRefused noLocks;
    const auto turnsFree = [&] {
        for (const fs::path& name : {file, dir / kRewriteTempName}) {
            int holder = -1;
            if (TryMachineTurn(name, holder) != TurnTry::Taken) return false;
            ::close(holder);
        }
        return true;
    };
    EXPECT_TRUE(InsertOrDeleteGame(file, 1, true, messages, dir.path()));
    EXPECT_TRUE(turnsFree()) << "saved";
    EXPECT_EQ(InsertOrDeleteGame(file, 9, true, messages, dir.path()).code, FileStatus::BadRecordNumber);
    EXPECT_TRUE(turnsFree()) << "no such record";
    for (ReplaceStep at : {ReplaceStep::WriteTemp, ReplaceStep::Backup, ReplaceStep::Replace, ReplaceStep::Claim,
                           ReplaceStep::Rename}) {
        EXPECT_FALSE(InsertOrDeleteGame(file, 1, true, messages, dir.path(), [at](ReplaceStep s) { return s != at; }));
        EXPECT_TRUE(turnsFree()) << "failed at " << static_cast<int>(at);
        const ReplaceHook throws = [at](ReplaceStep s) {
            if (s == at) throw std::runtime_error("out of memory");
            return true;
        };
        EXPECT_THROW(InsertOrDeleteGame(file, 1, true, messages, dir.path(), throws), std::runtime_error);
        EXPECT_TRUE(turnsFree()) << "thrown at " << static_cast<int>(at);
    }
    EXPECT_EQ(Homes(file), (std::vector<int>{1, 0, 3, 5}));
}

// Where neither locks nor the machine's turns can be had, a season file is not
// written at all, since another writer's replace could undo a change after it
// was told saved: the user is told why, and the file stays as it was.
TEST_F(Rewrite, WhereNoTurnCanBeHadSeasonWritesAreRefusedSayingWhy) {
    const std::string before = Bytes(file);
    {
        const FileLocksRefused noTurns(true);
        for (const FileStatus& st :
             {InsertOrDeleteGame(file, 1, true, messages, dir.path()), WriteRecord(file, 1, Game(1, 7, 8))}) {
            EXPECT_EQ(st.code, FileStatus::WriteError);
            EXPECT_EQ(st.message, "Cannot write " + file.string() +
                                      ": its folder allows no file locks, so another program could undo the change");
        }
    }
    EXPECT_EQ(Bytes(file), before);
    EXPECT_FALSE(fs::exists(dir / "2001.kvx.old"));
    EXPECT_FALSE(fs::exists(dir / kRewriteTempName));
}

// A Korvex ended between its claim and its rename leaves the season file as it
// was and the claimed file under its marked name: no sweep takes that file
// while its writer runs, the start-up sweep takes it once the writer is gone,
// and the writer's turns went with it, with locks or without.
TEST_F(Rewrite, AWriterEndedAfterItsClaimLeavesTheSeasonWholeAndItsFileToTheSweep) {
    for (bool locks : {true, false}) {
        std::optional<FileLocksRefused> noLocks;
        if (!locks) noLocks.emplace();
        ASSERT_TRUE(WriteAllRecords(file, {Game(1, 1, 2), Game(1, 3, 4), Game(2, 5, 6)}));
        const std::string before = Bytes(file);
        int claimed[2], end[2];
        ASSERT_EQ(::pipe(claimed), 0);
        ASSERT_EQ(::pipe(end), 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(claimed[0]);
            ::close(end[1]);
            ScriptedMessages quiet;
            const ReplaceHook ended = [&](ReplaceStep s) {
                if (s == ReplaceStep::Rename) {
                    Signal(claimed[1]);
                    AwaitSignal(end[0]);
                    ::_exit(9);  // as a kill would, without a rename
                }
                return true;
            };
            ::_exit(InsertOrDeleteGame(file, 1, true, quiet, dir.path(), ended) ? 0 : 1);
        }
        ::close(claimed[1]);
        ::close(end[0]);
        AwaitSignal(claimed[0]);
        ::close(claimed[0]);
        const std::vector<std::string> left = MarkedNamesOf(dir.path(), writer);
        const int sweptWhileRunning = RemoveStaleTemporaryFiles(dir.path());
        ::close(end[1]);
        EXPECT_EQ(ExitCodeOf(writer), 9) << locks;
        ASSERT_EQ(left.size(), 1u) << locks;
        EXPECT_TRUE(left[0].starts_with(std::string(kRewriteTempName) + ".")) << left[0];
        EXPECT_EQ(sweptWhileRunning, 0) << locks;
        EXPECT_EQ(Bytes(file), before) << locks;
        EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), 1) << locks;
        EXPECT_EQ(MarkedNamesOf(dir.path(), writer), std::vector<std::string>{}) << locks;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(InsertOrDeleteGame(file, 1, true, messages, dir.path())) << locks;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << locks;
        EXPECT_EQ(Homes(file), (std::vector<int>{1, 0, 3, 5})) << locks;
    }
}

// An added or deleted game leaves the season file with the rights it had, as
// a copy over it would.
TEST_F(Rewrite, TheSeasonFileKeepsItsRights) {
    using fs::perms;
    for (perms rights : {perms::owner_read | perms::owner_write | perms::others_read,
                         perms::owner_read | perms::owner_write | perms::group_read | perms::group_write}) {
        fs::permissions(file, rights);
        ASSERT_TRUE(InsertOrDeleteGame(file, 1, true, messages, dir.path()));
        EXPECT_EQ(fs::status(file).permissions() & perms::all, rights);
        ASSERT_TRUE(InsertOrDeleteGame(file, 1, false, messages, dir.path()));
        EXPECT_EQ(fs::status(file).permissions() & perms::all, rights);
    }
}

// On a full disk a save and an added game both name the season file the user
// changed, never the temporary file the write went through.
TEST_F(Rewrite, AFullDiskNamesTheSeasonFile) {
    const std::string before = Bytes(file);
    using Write = std::function<FileStatus()>;
    ScriptedMessages quiet;
    for (const Write& write : {Write([&] { return WriteRecord(file, 1, Game(1, 7, 8)); }),
                               Write([&] { return InsertOrDeleteGame(file, 1, true, quiet, dir.path()); })}) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{100, 100};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const std::string message = write().message;
            (void)!::write(report[1], message.data(), message.size());
            ::_exit(0);
        }
        ::close(report[1]);
        std::string message;
        char buf[256];
        for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<size_t>(n));
        ::close(report[0]);
        EXPECT_EQ(ExitCodeOf(child), 0);
        EXPECT_EQ(message, "Cannot write " + file.string() + ": " + std::strerror(EFBIG));
        EXPECT_EQ(Bytes(file), before);
    }
}

}  // namespace
