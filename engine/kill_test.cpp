// A kill at any moment of a rewrite leaves every file whole: the old bytes or
// the new ones, never a mix, never empty. A child process runs one operation
// and is killed with SIGKILL after a random (seeded) delay; the parent then
// looks at what is on disk. Every writer of the program is driven so: the
// season file's insert, delete, import and week of lines, a game's stats and
// other factors, formula, template, INI, report page, update page, page text,
// formula-set and settings-store saves. Also: the temporary file a kill left
// is removed by the next write of the same file and by the next start; and a
// write that fails for want of space is reported and leaves the old file as it
// was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "engine/formula_file.h"
#include "engine/ini_file.h"
#include "output/core/clshtml.h"
#include "output/core/html2text.h"
#include "output/core/replace_file.h"
#include "platform/replace_file.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "season/game_rewrite.h"
#include "season/import.h"
#include "season/season_file.h"
#include "season/temp_folder_test.h"
#include "toolkit/core/grid_model.h"
#include "toolkit/core/registry_store.h"
#include "tools/season_gen.h"
#include "windows/entry/core/lines.h"
#include "windows/entry/core/other_factors.h"
#include "windows/predictions/core/formula_sets.h"
#include "windows/standings/core/standings.h"
#include "windows/tester/core/tester_files.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;  // relative name -> bytes, of every file below the folder

Files Snapshot(const fs::path& folder) {
    Files files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        files[e.path().lexically_relative(folder).generic_string()] = s.str();
    }
    return files;
}

void Restore(const fs::path& folder, const Files& files) {
    for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
    for (const auto& [name, bytes] : files) {
        fs::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
}

// A temporary file of one of the writers: the names the start-up sweep knows,
// the season file's insert and delete "~temp.tmp" (which the next one clears),
// and the settings store's "<root>.reg.<pid>.tmp".
bool IsTemporary(const std::string& relative) {
    const std::string name = fs::path(relative).filename().string();
    return IsStaleTemporaryName(name) || name == "~temp.tmp" ||
           (name.find(".reg.") != std::string::npos && name.ends_with(".tmp"));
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
    // The files that must each be whole: the bytes before or after (a
    // backup's "after" is the file before the change).
    std::vector<std::string> watched;
    // Run again on its own result, it gives that result again (a save of
    // given contents); an insert or an import would change the file again.
    bool repeatable = true;
};

// What the kills of one writer gave, for the report line.
struct KillCount {
    int kills = 0, interrupted = 0, leftTemporary = 0, violations = 0;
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
        // The old states of the other writers' files.
        std::ofstream(dir / "Best.fla", std::ios::binary) << "an old best formula\r\n";
        std::ofstream(dir / "Default.ftp", std::ios::binary) << "an old template\r\n";
        std::ofstream(dir / "Consensus.htm", std::ios::binary) << "<HTML>an old report page</HTML>\r\n";
        std::ofstream(dir / "update.rtf", std::ios::binary) << "an old update page\r\n";
        std::ofstream(dir / "page.txt", std::ios::binary) << "an old page text\r\n";
        fs::create_directories(dir / "All");
        for (int i = 0; i < 6; ++i) std::ofstream(dir / "All" / ("f" + std::to_string(i) + ".fla"), std::ios::binary) << "old " << i;
        for (int i = 0; i < 6; ++i) {
            std::array<float, kFormulaSlots> f{};
            for (size_t s = 0; s < f.size(); ++s) f[s] = static_cast<float>(i * 100 + static_cast<int>(s));
            ASSERT_TRUE(WriteFormulaFile(dir / ("f" + std::to_string(i) + ".fla"), f, 21));
        }
        RegistryStore settings((dir / "registry").string());
        ASSERT_EQ(settings.CreateKey(reg::HKEY_CURRENT_USER, "Software\\Korvex\\Preference"), reg::OK);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(settings.SetValue(reg::HKEY_CURRENT_USER, "Software\\Korvex\\Preference",
                                        {"Value " + std::to_string(i), reg::REG_SZ, std::vector<uint8_t>(40, 'a')}),
                      reg::OK);
        before = Snapshot(dir.path());
    }

    // Kills the operation at random moments (seeded, at most `kills` times or
    // about two seconds, but at least 25 times; KVX_KILLS=<n> in the
    // environment asks for exactly n kills of each writer, however long). After each kill every watched
    // file is whole, every other file is as it was, and anything new is a
    // temporary file of a writer. Then, in turn: the next start's sweep
    // removes exactly the temporary files; or the operation run again gives
    // what one uninterrupted run gives, temporary files gone (a repeatable
    // operation always, the others when the kill came before the new file took
    // its name: after it, an insert run again would insert again).
    KillCount KillRepeatedly(const Operation& op, int kills = 300) {
        SCOPED_TRACE(op.name);
        KillCount count;
        // The shortest of three uninterrupted runs: the first one pays for
        // cold caches, and kills timed by it would mostly come too late.
        auto once = std::chrono::microseconds::max();
        for (int run = 0; run < 3; ++run) {
            Restore(dir.path(), before);
            const auto start = Clock::now();
            EXPECT_TRUE(RunChild([&] { return op.run(dir.path()); }, {}));
            once = std::min(once, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
        }
        const Files after = Snapshot(dir.path());
        for (const std::string& name : op.watched) {
            EXPECT_TRUE(after.count(name)) << name << " missing after one run";
            if (!after.count(name)) return count;
        }
        EXPECT_NE(after.at(op.watched.front()), before.count(op.watched.front()) ? before.at(op.watched.front()) : "")
            << "the operation changed nothing";
        std::mt19937 random(20011);
        std::uniform_int_distribution<long> delay(1, std::max<long>(2, once.count() * 3 / 2));
        auto deadline = Clock::now() + std::chrono::seconds(2);
        if (const char* exact = std::getenv("KVX_KILLS"); exact && std::atoi(exact) > 0) {
            kills = std::atoi(exact);
            deadline = Clock::time_point::max();
        }
        // The deadline bounds the time on a fast machine; a slow or loaded one
        // (sanitizer builds, two cores) still gets enough kills to mean something.
        constexpr int kAtLeast = 25;
        auto violation = [&](const std::string& what) {
            ++count.violations;
            ADD_FAILURE() << what << " after kill " << count.kills;
        };
        for (; count.kills < kills && (count.kills < kAtLeast || Clock::now() < deadline); ++count.kills) {
            Restore(dir.path(), before);
            if (!RunChild([&] { return op.run(dir.path()); }, std::chrono::microseconds(delay(random))))
                ++count.interrupted;
            const Files now = Snapshot(dir.path());
            bool torn = false;
            for (const std::string& name : op.watched) {
                const auto it = now.find(name);
                const std::string* bytes = it == now.end() ? nullptr : &it->second;
                const bool whole = (!bytes && !before.count(name)) ||
                                   (bytes && ((before.count(name) && *bytes == before.at(name)) ||
                                              (after.count(name) && *bytes == after.at(name))));
                if (!whole) violation(name + " torn or missing"), torn = true;
            }
            bool temporary = false;
            for (const auto& [name, bytes] : now) {
                if (std::find(op.watched.begin(), op.watched.end(), name) != op.watched.end()) continue;
                if (IsTemporary(name)) {
                    temporary = true;
                    continue;
                }
                if (!before.count(name) || before.at(name) != bytes) violation(name + " changed, not being written");
            }
            for (const auto& [name, bytes] : before)
                if (!now.count(name) && std::find(op.watched.begin(), op.watched.end(), name) == op.watched.end())
                    violation(name + " vanished");
            count.leftTemporary += temporary;
            std::vector<GameRecord> records;
            if (!ReadAllRecords(dir / "2001.kvx", records) || fs::file_size(dir / "2001.kvx") % kRecordSize != 0)
                violation("the season file unreadable");
            if (torn) continue;

            const std::string& main = op.watched.front();
            const bool unchanged = now.count(main) && before.count(main) && now.at(main) == before.at(main);
            if (count.kills % 2 == 0) {
                // The next start: the sweep takes the temporary files and nothing else.
                RemoveStaleTemporaryFiles(dir.path());
                Files swept = Snapshot(dir.path()), expected;
                for (const auto& [name, bytes] : now)
                    if (!IsStaleTemporaryName(fs::path(name).filename().string())) expected[name] = bytes;
                if (swept != expected) violation("the start-up sweep left a temporary file or took another");
            } else if (op.repeatable || unchanged) {
                // The next write of the same file.
                if (!RunChild([&] { return op.run(dir.path()); }, {})) violation("the run after a kill failed");
                const Files again = Snapshot(dir.path());
                for (const auto& [name, bytes] : again) {
                    if (IsTemporary(name)) violation(name + " left by the run after a kill");
                    else if (name.find(".old") == std::string::npos && name.find(".bak") == std::string::npos &&
                             (!after.count(name) || after.at(name) != bytes))
                        violation(name + " differs after a second run");
                }
            }
        }
        std::cout << op.name << ": " << count.kills << " kills, " << count.interrupted << " mid-operation, "
                  << count.leftTemporary << " left a temporary file, " << count.violations << " violations\n";
        EXPECT_GT(count.kills, 20);
        EXPECT_EQ(count.violations, 0);
        return count;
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
            }, {"2001.kvx", "2001.kvx.old"}, false};
}
Operation Delete() {
    return {"delete", [](const fs::path& folder) {
                ScriptedMessages m;
                return static_cast<bool>(InsertOrDeleteGame(folder / "2001.kvx", 3, false, m, folder));
            }, {"2001.kvx", "2001.kvx.old"}, false};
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
    return {"import", [](const fs::path& folder) { return ImportErrors(folder) == 0; }, {"2001.kvx", "2001.kvx.bak"},
            false};
}

// The week with the most games, as the Enter Lines window finds it.
WeekRecords LargestWeek(const fs::path& file) {
    WeekRecords w;
    std::vector<GameRecord> all;
    if (!ReadAllRecords(file, all)) return w;
    std::map<int, int> games;
    for (const GameRecord& g : all) ++games[g.Week];
    int week = 0;
    for (const auto& [k, n] : games)
        if (!week || n > games[week]) week = k;
    const WeekRange range = ScanWeekRecords(all, week);
    w.file = file;
    w.first = range.first;
    w.end = range.end;
    w.games.assign(all.begin() + range.first - 1, all.begin() + range.end - 1);
    return w;
}

// Enter Lines: a new line and total for every game of a week of some sixty
// games, saved at once.
Operation EnterLines() {
    return {"Enter Lines week", [](const fs::path& folder) {
                WeekRecords week = LargestWeek(folder / "2001.kvx");
                if (week.Count() < 40) return false;
                GridModel grid;
                for (const char* key : {"Home Team", "Line", "Total", "Away Team", "Count"}) grid.AddColumn(key);
                for (int n = 1; n <= week.Count(); ++n) {
                    grid.CellDetails(n, kLinesLine, -3.5 - n % 7);
                    grid.CellDetails(n, kLinesTotal, 40.5 + n % 11);
                    grid.CellDetails(n, kLinesCount, n);
                }
                SharedTables t;
                return static_cast<bool>(SaveLines(grid, t, week));
            }, {"2001.kvx"}};
}

// The game an entry window shows: record 5 of the season.
ShownGame GameFive(const fs::path& folder) {
    ShownGame g;
    g.file = folder / "2001.kvx";
    g.record = 5;
    GameRecord rec;
    if (ReadRecord(g.file, g.record, rec)) {
        g.week = rec.Week;
        g.home = rec.HomeTeam;
        g.away = rec.AwayTeam;
    }
    return g;
}

// Input Stats: the window reads the game, applies the boxes and writes it.
Operation InputStatsSave() {
    return {"Input Stats save", [](const fs::path& folder) {
                const ShownGame g = GameFive(folder);
                GameRecord rec;
                if (!ReadRecord(g.file, g.record, rec)) return false;
                rec.HScore = 41, rec.AScore = 38, rec.HRY = 212, rec.APY = 305;
                return static_cast<bool>(WriteRecord(g.file, g.record, rec));
            }, {"2001.kvx"}};
}

Operation OtherFactorsSave() {
    return {"Other Factors save", [](const fs::path& folder) {
                SharedTables t;
                return static_cast<bool>(StoreFactor(t, GameFive(folder), OtherFactors()[0], 5));
            }, {"2001.kvx"}};
}

Operation TesterFormulaSave() {
    return {"tester formula save", [](const fs::path& folder) { return tester::SaveFormulaFile(folder / "Best.fla", NewFormula()); },
            {"Best.fla"}};
}

Operation TesterTemplateSave() {
    return {"tester template save", [](const fs::path& folder) {
                tester::TemplateFields f;
                f.rolling = {"3", "4"};
                for (size_t i = 0; i < f.from.size(); ++i) f.from[i] = std::to_string(i), f.to[i] = std::to_string(i * 2);
                f.home = 1, f.beginWeek = 2, f.endWeek = 9;
                rich::FileError error;
                return rich::ReplaceFile((folder / "Default.ftp").string(), Utf8ToCp1252(tester::TemplateLine(f)), error);
            }, {"Default.ftp"}};
}

// A report page of a few hundred rows, written as the reports write theirs.
Operation ReportPage() {
    return {"report page", [](const fs::path& folder) {
                clsHTML h;
                try {
                    h.OpenFile((folder / "Consensus.htm").string());
                    h.OpenGrid(true, 600);
                    for (int row = 0; row < 400; ++row)
                        for (int col = 0; col < 5; ++col)
                            h.CellString(1, col == 0, 0, 1, 80, "row " + std::to_string(row) + " cell " + std::to_string(col));
                    h.CloseGrid();
                    h.CloseFile();
                } catch (const std::exception&) {
                    return false;
                }
                return true;
            }, {"Consensus.htm"}};
}

Operation UpdatePage() {
    return {"update.rtf", [](const fs::path& folder) {
                return ReplaceFileContents((folder / "update.rtf").string(),
                                           UpdateAvailablePage("2.0.0", "https://dl/k.exe", "{\\rtf1 news", "}", "1.0.0"))
                    .empty();
            }, {"update.rtf"}};
}

Operation PageText() {
    return {"HTML-to-text file", [](const fs::path& folder) {
                std::string html = "<html><body>";
                for (int i = 0; i < 500; ++i) html += "<p>Paragraph " + std::to_string(i) + " of the page &amp; more</p>";
                return HTML2Text(html + "</body></html>", folder / "page.txt").size() > 1000 &&
                       fs::file_size(folder / "page.txt") > 1000;
            }, {"page.txt"}};
}

// Six formula files copied into a set at once; each copy is whole.
Operation FormulaSetCopies() {
    std::vector<std::string> watched;
    for (int i = 0; i < 6; ++i) watched.push_back("All/f" + std::to_string(i) + ".fla");
    return {"formula-set copies", [](const fs::path& folder) {
                return predict::CopyToSet(folder, folder / "All", {"f0.fla", "f1.fla", "f2.fla", "f3.fla", "f4.fla", "f5.fla"})
                    .empty();
            }, watched};
}

Operation SettingsStoreSave() {
    return {"settings store", [](const fs::path& folder) {
                RegistryStore settings((folder / "registry").string());
                const std::string text = "a changed value";
                return settings.SetValue(reg::HKEY_CURRENT_USER, "Software\\Korvex\\Preference",
                                         {"Value 7", reg::REG_SZ, std::vector<uint8_t>(text.begin(), text.end())}) == reg::OK;
            }, {"registry/HKEY_CURRENT_USER.reg"}};
}

TEST_F(KillTest, EveryRewriteLeavesWholeFiles) {
    const Operation operations[] = {Insert(),        Delete(),           FormulaSave(),        IniSave(),
                                    ImportWeek(),    EnterLines(),       InputStatsSave(),     OtherFactorsSave(),
                                    TesterFormulaSave(), TesterTemplateSave(), ReportPage(),  UpdatePage(),
                                    PageText(),      FormulaSetCopies(), SettingsStoreSave()};
    int kills = 0, violations = 0;
    for (const Operation& op : operations) {
        const KillCount c = KillRepeatedly(op);
        kills += c.kills;
        violations += c.violations;
    }
    std::cout << "all writers: " << kills << " kills, " << violations << " violations\n";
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
    for (const Operation& op : {Insert(), Delete(), IniSave(), EnterLines(), InputStatsSave(), OtherFactorsSave(),
                                ReportPage(), PageText(), SettingsStoreSave()}) {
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
