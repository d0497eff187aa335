// A kill at any moment of a rewrite leaves every file whole: the old bytes or
// the new ones, never a mix, never empty. A child process runs one operation
// and is killed with SIGKILL after a random (seeded) delay; the parent then
// looks at what is on disk. Also: a write that fails for want of space is
// reported and leaves the old file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "engine/formula_file.h"
#include "engine/ini_file.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "season/game_rewrite.h"
#include "season/import.h"
#include "season/season_file.h"
#include "season/temp_folder_test.h"
#include "tools/season_gen.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;  // name -> bytes, of every file in the folder

Files Snapshot(const fs::path& folder) {
    Files files;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        files[e.path().filename().string()] = s.str();
    }
    return files;
}

void Restore(const fs::path& folder, const Files& files) {
    for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
    for (const auto& [name, bytes] : files) std::ofstream(folder / name, std::ios::binary) << bytes;
}

// Runs `operation` in a child; a positive delay kills it after that long.
// True when the child ran to the end and said the operation succeeded.
bool RunChild(const std::function<bool()>& operation, std::chrono::microseconds delay,
              const std::function<void()>& childSetup = {}) {
    pid_t child = ::fork();
    if (child == 0) {
        if (childSetup) childSetup();
        ::_exit(operation() ? 0 : 1);
    }
    if (delay.count() > 0) {
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Operation {
    const char* name;
    std::function<bool(const fs::path&)> run;
    // The files that must each be whole: the bytes before, after, or (for a
    // backup) a whole earlier file.
    std::vector<std::string> watched;
};

class KillTest : public ::testing::Test {
protected:
    testing::TempFolder dir;
    Files before;

    void SetUp() override {
        tools::SeasonGenOptions o;
        o.minWeeks = o.maxWeeks = 4;
        ASSERT_TRUE(tools::WriteSampleSeasons(dir.path(), 2001, 1, o));
        std::array<float, kFormulaSlots> slots{};
        for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<float>(i) * 0.5f;
        ASSERT_TRUE(WriteFormulaFile(dir / "Default.fla", slots, 21));
        std::ofstream(dir / "Korvex.ini", std::ios::binary)
            << "[Korvex]\r\nYear to Load=2\r\nLast Import=week.C01\r\n[Preference]\r\nToolbar Text=1\r\n";
        std::ofstream(dir / "2001.kvx.old", std::ios::binary) << "an earlier backup";
        // A weekly file of a few hundred lines: every game gets a new score,
        // and some games are added.
        std::vector<GameRecord> season;
        ASSERT_TRUE(ReadAllRecords(dir / "2001.kvx", season));
        std::ofstream week(dir / "WEEK.C01", std::ios::binary);
        for (GameRecord g : season) {
            g.HScore = static_cast<uint8_t>(g.HScore + 3);
            week << tools::ImportLineOf(g, 0) << "\r\n";
        }
        for (int i = 0; i < 40; ++i) {
            GameRecord g = season.back();
            g.HomeTeam = static_cast<int16_t>(200 + i), g.AwayTeam = static_cast<int16_t>(240 + i);
            week << tools::ImportLineOf(g, 1) << "\r\n";
        }
        ASSERT_GT(season.size() + 40, 200u);
        before = Snapshot(dir.path());
    }

    // Kills the operation at random moments (seeded, at most `kills` times or
    // about three seconds, but at least 25 times), checking the folder after
    // each kill and that the operation run again then gives what one
    // uninterrupted run gives.
    void KillRepeatedly(const Operation& op, int kills = 300) {
        SCOPED_TRACE(op.name);
        Restore(dir.path(), before);
        const auto start = Clock::now();
        ASSERT_TRUE(RunChild([&] { return op.run(dir.path()); }, {}));
        const auto once = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        const Files after = Snapshot(dir.path());
        // A backup may hold the state before, or the one before that.
        std::mt19937 random(20011);
        std::uniform_int_distribution<long> delay(1, std::max<long>(2, once.count() * 3 / 2));
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        int done = 0, interrupted = 0;
        // The deadline bounds the time on a fast machine; a slow or loaded one
        // (sanitizer builds, two cores) still gets enough kills to mean something.
        constexpr int kAtLeast = 25;
        for (; done < kills && (done < kAtLeast || Clock::now() < deadline); ++done) {
            Restore(dir.path(), before);
            if (!RunChild([&] { return op.run(dir.path()); }, std::chrono::microseconds(delay(random)))) ++interrupted;
            const Files now = Snapshot(dir.path());
            for (const std::string& name : op.watched) {
                const auto it = now.find(name);
                const std::string* bytes = it == now.end() ? nullptr : &it->second;
                const bool whole = (!bytes && !before.count(name)) || (bytes && ((before.count(name) && *bytes == before.at(name)) ||
                                             (after.count(name) && *bytes == after.at(name))));
                ASSERT_TRUE(whole) << name << " torn or missing after kill " << done;
            }
            std::vector<GameRecord> records;
            ASSERT_TRUE(ReadAllRecords(dir / "2001.kvx", records));
            ASSERT_EQ(fs::file_size(dir / "2001.kvx") % kRecordSize, 0u);
            // A kill before the new file took its name: running the work again
            // gives the one-run result. (After it, the work was done: running
            // an insert again would insert again.)
            const std::string& main = op.watched.front();
            if (done % 10 == 0 && now.at(main) == before.at(main)) {
                ASSERT_TRUE(RunChild([&] { return op.run(dir.path()); }, {}));
                Files again = Snapshot(dir.path());
                for (const std::string& name : op.watched)
                    if (name.find(".old") == std::string::npos && name.find(".bak") == std::string::npos) {
                        ASSERT_TRUE(again[name] == after.at(name)) << name << " differs after a second run";
                    }
            }
        }
        std::cout << op.name << ": " << done << " kills, " << interrupted << " mid-operation\n";
        EXPECT_GT(done, 20);
    }
};

std::array<float, kFormulaSlots> NewFormula() {
    std::array<float, kFormulaSlots> slots{};
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = 100.25f - static_cast<float>(i);
    return slots;
}

Operation Insert() {
    return {"insert", [](const fs::path& folder) {
                ScriptedMessages m;
                return static_cast<bool>(InsertOrDeleteGame(folder / "2001.kvx", 3, true, m, folder));
            }, {"2001.kvx", "2001.kvx.old"}};
}
Operation Delete() {
    return {"delete", [](const fs::path& folder) {
                ScriptedMessages m;
                return static_cast<bool>(InsertOrDeleteGame(folder / "2001.kvx", 3, false, m, folder));
            }, {"2001.kvx", "2001.kvx.old"}};
}
Operation FormulaSave() {
    return {"formula save", [](const fs::path& folder) { return WriteFormulaFile(folder / "Default.fla", NewFormula(), 21); },
            {"Default.fla"}};
}
Operation IniSave() {
    return {"INI save", [](const fs::path& folder) { return IniWrite(folder / "Korvex.ini", "Korvex", "Year to Load", "5"); },
            {"Korvex.ini"}};
}

// How many "Error" messages an import showed; -1 when it did not stop on one.
int ImportErrors(const fs::path& folder) {
    SharedTables t;
    ScriptedMessages messages;
    MemoryChooserList weeks;
    ScriptedShell shell;
    ImportServices services{messages, weeks, shell, {}};
    const ImportResult r = Import(t, (folder / "WEEK.C01").string(), folder, services);
    int errors = 0;
    for (const auto& m : messages.shown) errors += m.title == "Error";
    return r.outcome == ImportResult::Completed ? 0 : errors;
}

Operation ImportWeek() {
    return {"import", [](const fs::path& folder) { return ImportErrors(folder) == 0; }, {"2001.kvx", "2001.kvx.bak"}};
}

TEST_F(KillTest, EveryRewriteLeavesWholeFiles) {
    for (const Operation& op : {Insert(), Delete(), FormulaSave(), IniSave(), ImportWeek()}) KillRepeatedly(op);
}

// A disk that fills up part-way through a write: the child may write files of
// no more than 1000 bytes. The failure is told once and nothing is half-written.
TEST_F(KillTest, WritesThatRunOutOfSpaceLeaveTheOldFiles) {
    auto limited = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    std::ofstream(dir / "Korvex.ini", std::ios::app | std::ios::binary) << std::string(1200, ';') << "\r\n";
    before = Snapshot(dir.path());
    for (const Operation& op : {Insert(), Delete(), IniSave()}) {
        SCOPED_TRACE(op.name);
        Restore(dir.path(), before);
        EXPECT_FALSE(RunChild([&] { return op.run(dir.path()); }, {}, limited));
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
    // The import tells of the failed write once, not once a line.
    Restore(dir.path(), before);
    EXPECT_TRUE(RunChild([&] { return ImportErrors(dir.path()) == 1; }, {}, limited));
    EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace
}  // namespace kvx
