/*
 * Pins the exact texts and slot positions of saving, the report and the templates. The run tests
 * use a real engine over generated seasons: the suite builds them once, each test copies them into
 * its own tables, Write adds files to the job and Run tests the list. Expected records come from
 * Direct, which tests one file with a fresh engine and fresh tables, so the report is compared
 * with the engine's own output. Template tests start from one sample line and change single fields
 * of it.
 */
#include "windows/tester/core/tester_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/formula_file.h"
#include "engine/sample_season_test.h"
#include "platform/values.h"

namespace kvx::tester {
namespace {

namespace fs = std::filesystem;

// The process id and the name keep parallel runs and different tests apart. An old folder of the
// same name is emptied first, since a leftover file would upset the directory count in the save
// test. The caller removes the folder.
fs::path TempFolder(const std::string& name) {
    const fs::path p = fs::temp_directory_path() / ("kvx_tfiles_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// ---------------------------------------------------------------- saving

TEST(SaveFormula, NameRule) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Best13", "Best13.fla"}, {"Best13.fla", "Best13.fla"}, {"Best13.FLA", "Best13.FLA.fla"}, {"", std::nullopt}};
    for (const auto& [answer, name] : cases) EXPECT_EQ(SaveFormulaName(answer), name) << answer;
}

// Every box holds a different value, so a slot fed from the wrong box shows up. The record,
// percentage and "3.5" in boxes 9 to 11 must reach no slot.
TEST(SaveFormula, ColumnIntoSlotsAndFile) {
    FormulaBoxes column = {"3", "12", "1.5", "55", "45", "60", "40", "2", "1.1", "7-3-0", "70.00%", "3.5", "4"};
    FormulaVector f{};
    f.fill(9);  // slots the column does not hold keep what they had
    TakeColumn(column, false, true, true, f);
    // Slot 0 takes "1.5" from box 2, slots 5 and 6 take boxes 6 and 5, and slot 9 takes box 12.
    // Slots 10 and 17 still hold the 9 from the fill.
    const std::vector<std::pair<int, float>> slots = {{0, 1.5f}, {1, 3}, {2, 12}, {3, 55}, {4, 45}, {5, 40},
                                                      {6, 60},   {7, 2}, {8, 1.1f}, {9, 4}, {10, 9}, {11, 1},
                                                      {12, 0},   {16, 1}, {17, 9}};
    for (auto [slot, v] : slots) EXPECT_EQ(f[static_cast<size_t>(slot)], v) << "slot " << slot;

    // Season to date: no rolling weeks whatever box 12 shows; empty boxes 0.
    // The texts follow the slots the boxes go to, for a message to quote.
    FormulaBoxes empty{};
    empty[12] = "6";
    // Box 5 belongs to slot 6, so the trimmed "1e7" must turn up there and nowhere else.
    empty[5] = " 1e7 ";
    FormulaFileTexts texts;
    // No box feeds this slot, so its text goes away only if the whole array is cleared.
    texts[25] = "stale";
    TakeColumn(empty, true, false, false, f, &texts);
    EXPECT_EQ(f[9], 0);
    EXPECT_EQ(f[12], 1);
    EXPECT_EQ(f[0], 0);
    for (size_t slot = 0; slot < texts.size(); ++slot) EXPECT_EQ(texts[slot], slot == 6 ? "1e7" : "") << slot;

    const fs::path dir = TempFolder("save");
    // Takes the full column again, because the season-to-date call above left mostly zeros that
    // would prove little about the file.
    TakeColumn(column, false, false, false, f);
    ASSERT_TRUE(SaveFormulaFile(dir / "Best13.fla", f));
    FormulaVector back{};
    ASSERT_EQ(ReadFormulaFile(dir / "Best13.fla", back, 21), FormulaReadResult::Ok);
    // Compares only the slots a formula file holds, and exactly: 1.1 must come back from its text
    // as the same float.
    for (int slot : kFormulaFilePositions) EXPECT_EQ(back[static_cast<size_t>(slot)], f[static_cast<size_t>(slot)]);
    // The parent folder does not exist, so the write has to fail and report it.
    EXPECT_FALSE(SaveFormulaFile(dir / "missing" / "x.fla", f));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left
    fs::remove_all(dir);
}

// ---------------------------------------------------------------- report lines

FormulaVector Formula(std::initializer_list<std::pair<int, float>> slots) {
    // Names just the slots a case is about; all others are 0.
    FormulaVector f{};
    for (auto [slot, v] : slots) f[static_cast<size_t>(slot)] = v;
    return f;
}

// The column for slot 6 stands before that for slot 5. In the second case 0.5 is measured as "
// .5", 3 of 6 characters, so three blanks follow it; in the third, " 123456" overruns its cell of
// 5 by 2 and gets the single blank.
TEST(AllFormulasReport, ValuesLines) {
    const std::vector<std::pair<FormulaVector, std::string>> cases = {
        {Formula({{0, 3}, {1, 1}, {2, 20}, {3, 50}, {4, 50}, {6, 60}, {5, 40}, {7, 4}, {8, 1}, {9, 4}}),
         "3   1    20   50   50   60    40   4    1      4"},
        {Formula({{0, -2}, {1, 0.5f}, {2, 21}, {3, 45}, {4, 55}, {6, 65}, {5, 35}, {7, 2.5f}, {8, 1.1f}, {9, 0}}),
         "-2   0.5   21   45   55   65    35   2.5  1.1   STD"},
        // Wider than its cell: one blank still parts it from the next value.
        {Formula({{0, 123456}, {9, 3}}), "123456 0    0    0    0    0     0    0    0      3"},
        {Formula({{0, -0.5f}, {9, -1}}), "-0.5  0    0    0    0    0     0    0    0     -1"},
    };
    for (const auto& [f, line] : cases) EXPECT_EQ(ValuesLine(f), line);
    // Pins the header lengths, since the cell widths in ValuesLine are fixed numbers that do not
    // follow a changed header.
    EXPECT_EQ(std::string(kReportHeader).size(), 51u);
    EXPECT_EQ(std::string(kReportWeekHeader).size(), 44u);
}

TEST(AllFormulasReport, OptionAndFilterLines) {
    EXPECT_EQ(OptionsLine(Formula({})), std::nullopt);
    EXPECT_EQ(OptionsLine(Formula({{15, 1}})), "Options: Include Other Factors  ");
    EXPECT_EQ(OptionsLine(Formula({{10, 1}, {11, 1}, {15, 1}, {16, 1}, {17, 1}})),
              "Options: Separate Home/Away  Discard High/Low  Include Other Factors  Power Ratings  No Line  ");
    EXPECT_EQ(OptionsLine(Formula({{16, 3}})), "Options: ");  // set, but to no known value
    EXPECT_EQ(OptionsLine(Formula({{11, 0.5f}})), std::nullopt);  // rounds to 0, halves to even
    EXPECT_EQ(PickFilterLine(Formula({})), std::nullopt);
    EXPECT_EQ(PickFilterLine(Formula({{18, 1}, {21, 1}, {23, 1}})), "Optimized for: Home Games  Underdogs  Unders  ");
    EXPECT_EQ(PickFilterLine(Formula({{19, 1}, {20, 1}, {22, 1}})), "Optimized for: Away Games  Favorites  Overs  ");
    EXPECT_EQ(ReportName("Best13.fla"), "Best13");
    // The cut is at the first dot, not at the extension.
    EXPECT_EQ(ReportName("a.b.fla"), "a");
    EXPECT_EQ(ReportName("NoDot"), "NoDot");
    EXPECT_EQ(ReportTitle("Wk 3 of 2001", OleDateFromParts(2026, 12, 5)),
              "Korvex All Formula Report for Wk 3 of 2001 - Printed:12-05-2026");
}

// 1 of 3 is 33.33: one decimal in the caption, a whole number in the value. At 3 of 3 both go back
// to their resting state.
TEST(AllFormulasReport, Bar) {
    const BarUpdate a = AllFormulasBar(1, 3);
    EXPECT_EQ(a.caption, "Progress 33.3% Completed");
    EXPECT_EQ(a.value, 33);
    const BarUpdate b = AllFormulasBar(3, 3);
    EXPECT_EQ(b.caption, "Progress");
    EXPECT_EQ(b.value, 0);
}

// ---------------------------------------------------------------- the run

class AllFormulasRunTest : public ::testing::Test {
protected:
    // The generated seasons are shared by all tests of the suite and only read through CopyTables,
    // so no test sees another's changes.
    static void SetUpTestSuite() {
        seasons = new SharedTables;
        test::GenerateSeasons(*seasons, 2, 12);
    }
    static void TearDownTestSuite() { delete seasons; }
    void SetUp() override {
        // The folder takes the running test's name, so the tests of this fixture do not share
        // files.
        dir = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        CopyTables(*seasons, tables);
        job.folder = dir;
        job.title = "Title";
        // Week positions count from the start of the first loaded season, giving a stretch from
        // its position 2 to 8.
        job.beginWeek = tables.SeasonStart[0] + 2;
        job.endWeek = tables.SeasonStart[0] + 8;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Also appends the name to the job, so the order of the calls is the order of the run. Binary
    // mode keeps CR LF as written, and the temporary stream is closed at the end of its statement,
    // before the file is read.
    void Write(const std::string& name, const std::string& line) {
        std::ofstream(dir / name, std::ios::binary) << line;
        job.names.push_back(name);
    }
    // The engine's weekly text for a formula run on its own, as stored.
    std::string Direct(const std::string& name) {
        // Repeats the preparation in AllFormulasRun::Run and must change along with it: cleared
        // slots, slot 24, the -1 in slot 10 and the weeks plus 1. It does not set the
        // season-to-date and Other Factors options, so it suits jobs where both are 0.
        SharedTables t;
        CopyTables(*seasons, t);
        t.FormulaSettings.fill(0);
        t.FormulaSettings[24] = -1;
        EXPECT_EQ(ReadFormulaFile(dir / name, t.FormulaSettings, 21), FormulaReadResult::Ok);
        if (t.FormulaSettings[10] == -1) t.FormulaSettings[10] = 0;
        FormulaVector to = t.FormulaSettings;
        t.FormulaSettings[13] = static_cast<float>(job.beginWeek + 1);
        to[13] = static_cast<float>(job.endWeek + 1);
        DEZarirar e(t);
        e.Threads = 1;
        std::string text;
        e.Progress = [&](const FormulaRecord&, const FormulaRecord&, const std::string& p, const std::string& r) {
            // Keeps the finished record only, as Progress of the run does; interim calls are
            // passed over.
            if (p == "100" && !r.empty()) text = r;
        };
        const FormulaVector from = t.FormulaSettings;
        EXPECT_TRUE(e.TestFormulas(false, 0, 0, from, to, false, t.SaveLimits, true, false));
        return text;
    }
    // Builds a new run object each time over the fixture's tables and stop flag. Without a vector
    // the bar updates are dropped.
    std::string Run(DEZarirar& e, std::vector<BarUpdate>* bars = nullptr) {
        AllFormulasRun run(e, tables, stop);
        return run.Run(job, [&](const BarUpdate& b) {
            if (bars) bars->push_back(b);
        });
    }

    static SharedTables* seasons;
    SharedTables tables;
    fs::path dir;
    AllFormulasJob job;
    std::atomic<bool> stop{false};
};
SharedTables* AllFormulasRunTest::seasons = nullptr;

TEST_F(AllFormulasRunTest, ReportOfEveryFormulaAsTheEngineRecordsIt) {
    // The tenth field is slot 10. Its -1 is turned into 0 before the lines are made, so Alpha gets
    // no "Options" line, while the 1 in the same place in Beta prints "Separate Home/Away".
    Write("Alpha.fla", "3,1,20,1,50,50,4,60,40,-1,4,0,0,0,0,0,0,0,0,0,0\r\n");
    Write("Beta.fla", "-2,0.5,21,1.1,45,55,0,65,35,1,2.5,1,0,0,0,0,1,0,0,0,0\r\n");
    Write("Letters.fla", "abc,def\r\n");
    // Nine fields make a valid file. The slots it does not give must be 0, not the values Beta
    // left in the shared vector.
    Write("NoDot", "0,0,20,1,50,50,3,50,50\r\n");
    job.otherFactors = 0;
    DEZarirar e(tables);
    e.Threads = 1;
    std::vector<BarUpdate> bars;
    const std::string report = Run(e, &bars);
    // Each call has its own tables and engine, so running them after the report cannot disturb it.
    const std::string alpha = Direct("Alpha.fla"), beta = Direct("Beta.fla"), nodot = Direct("NoDot");
    ASSERT_FALSE(alpha.empty());
    const std::string head = std::string(kReportHeader) + "\r\n";
    const std::string week = std::string(kReportWeekHeader) + "\r\n";
    // Letters has its message right under the name, with neither header, and the run goes on to
    // the next file. Beta's rolling value of 0 prints as "STD".
    const std::string expected =
        "Title\r\n\r\n"
        "Alpha\r\n" + head + "3   1    20   50   50   60    40   4    1      4\r\n" + week + alpha + "\r\n" +
        "Beta\r\n" + head + "-2   0.5   21   45   55   65    35   2.5  1.1   STD\r\n" +
        "Options: Separate Home/Away  Discard High/Low  \r\n" + "Optimized for: Favorites  \r\n" + week + beta +
        "\r\n" + "Letters\r\nInvalid Format\r\n" + "NoDot\r\n" + head +
        "0   0    20   50   50   50    50   0    1      3\r\n" + week + nodot + "\r\n";
    EXPECT_EQ(report, expected);
    // Three formulas tested: a third, two thirds, then back to "Progress".
    ASSERT_EQ(bars.size(), 3u);
    // The share is taken of all four names, but Letters never reaches the engine and adds no step,
    // so the bar goes 25, 50, 75.
    EXPECT_EQ(bars[0].caption, "Progress 25.0% Completed");
    EXPECT_EQ(bars[2].caption, "Progress 75.0% Completed");
}

TEST_F(AllFormulasRunTest, OtherFactorsAndRefusalsAndAnEmptyList) {
    DEZarirar e(tables);
    e.Threads = 1;
    // With no names the loop does not run, leaving the title and the blank line after it.
    EXPECT_EQ(Run(e), "Title\r\n\r\n");

    Write("Plain.fla", "0,0,20,1,50,50,3,50,50,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
    // The file holds only zeros from its tenth field on, so the "Include Other Factors" line
    // proves that the job's option survives the read.
    job.otherFactors = 1;
    job.endWeek = static_cast<int>(tables.WeekLabels.size()) + 5;  // beyond the loaded weeks
    const std::string report = Run(e);
    EXPECT_NE(report.find("Options: Include Other Factors  \r\n" + std::string(kReportWeekHeader) + "\r\n"),
              std::string::npos);
    // The engine's refusal stands for the formula's record.
    EXPECT_TRUE(report.ends_with(std::string(kReportWeekHeader) + "\r\n" + e.LastError() + "\r\n")) << report;
    // Without this the check above would also pass on an empty message.
    EXPECT_FALSE(e.LastError().empty());
}

// The flag goes up inside the engine's callback while B is being tested. The run looks at it again
// before C, so the name of B is in the report and that of C is not.
TEST_F(AllFormulasRunTest, StopDuringTheSecondFormulaEndsTheRunAfterIt) {
    for (const char* name : {"A.fla", "B.fla", "C.fla"}) Write(name, "0,0,20,1,50,50,3,50,50\r\n");
    DEZarirar e(tables);
    e.Threads = 1;
    int tested = 0;
    e.Weekly = [&](const WeeklyTable&) {
        if (++tested == 2) stop = true;
    };
    e.StopFlag = &stop;
    std::vector<BarUpdate> bars;
    const std::string report = Run(e, &bars);
    EXPECT_NE(report.find("A\r\n"), std::string::npos);
    EXPECT_NE(report.find("B\r\n"), std::string::npos);
    EXPECT_EQ(report.find("C\r\n"), std::string::npos);
    // Holds only if the callback comes once for each formula and C is never tested.
    EXPECT_EQ(tested, 2);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.back().caption, "Stopped");
}

// ---------------------------------------------------------------- templates

TemplateFields SampleTemplate() {
    // From and to rows get different values (n and 10 times n), so mixed-up rows or swapped bounds
    // change the line. The sort flags are the reverse of their defaults, so a flag that is not
    // carried over shows.
    TemplateFields t;
    t.rolling = {"2", "10"};
    for (size_t n = 1; n <= 9; ++n) {
        t.from[n] = std::to_string(n);
        t.to[n] = std::to_string(10 * n);
    }
    t.home = 1, t.away = 0, t.favorites = 2, t.underdogs = 0, t.weekly = 1, t.quick = 0;
    t.singleGame = 1, t.homeTeam = 3, t.awayTeam = -1, t.saveFormulas = 1;
    t.limits = {"5", "50", "55", "90"};
    t.sortByUnit = false, t.sortByWin = true;
    t.beginWeek = 4, t.endWeek = 11;
    return t;
}

TEST(Templates, LineAndRoundTrip) {
    const std::string line = TemplateLine(SampleTemplate());
    EXPECT_EQ(line,
              "              2,10,1,2,3,4,5,6,7,8,9,10,20,30,40,50,60,70,80,90,,,,,1,0,2,0,1,0,,,,1,3,-1,1,5,50,55,90,"
              "False,True,4,11,\r\n");
    // 45 commas part 46 fields; the last field is empty, which is why the line ends in a comma.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 45);
    const TemplateParse p = ParseTemplate(line, 10, 10);
    ASSERT_TRUE(p.fields) << p.problem;
    // Writing the parsed fields out again and comparing the lines checks all of them at once.
    EXPECT_EQ(TemplateLine(*p.fields), line);
    // LF alone ends the line as well; trailing lines are not read.
    std::string lf = line;
    // Swaps the closing CR LF for a bare LF and a second line, which must not be read.
    lf.replace(lf.size() - 2, 2, "\nrubbish\n");
    EXPECT_TRUE(ParseTemplate(lf, 10, 10).fields);
}

TEST(Templates, BadFieldsNameTheField) {
    const std::string good = TemplateLine(SampleTemplate());
    // Cuts off the 14 leading blanks and the CR LF (16 characters in all), splits the rest,
    // replaces one field and joins it again, so each case differs from a good line in just that
    // field.
    auto with = [&](int field, const std::string& text) {
        std::vector<std::string> f;
        std::string body = good.substr(14, good.size() - 16);
        for (size_t s = 0;;) {
            const size_t c = body.find(',', s);
            f.push_back(body.substr(s, c == std::string::npos ? c : c - s));
            if (c == std::string::npos) break;
            s = c + 1;
        }
        f[static_cast<size_t>(field)] = text;
        std::string out;
        for (size_t k = 0; k < f.size(); ++k) out += (k ? "," : "") + f[k];
        return out + "\r\n";
    };
    // The values sit just outside the limits: 3 for a check of 0 to 2, 10 in a list of ten teams,
    // -2 below the -1 for none. The line of three fields reports 3, the index of the first one
    // missing.
    const std::vector<std::pair<std::string, int>> cases = {
        {with(24, "3"), 24},  {with(29, "x"), 29},   {with(33, ""), 33},   {with(34, "10"), 34},
        {with(35, "-2"), 35}, {with(41, "Yes"), 41}, {with(43, "a"), 43},  {"1,2,3\r\n", 3},
    };
    for (const auto& [line, field] : cases) {
        const TemplateParse p = ParseTemplate(line, 10, 10);
        EXPECT_FALSE(p.fields) << line;
        EXPECT_EQ(p.badField, field) << line;
        EXPECT_FALSE(p.problem.empty());
    }
    // A team list shorter than when the template was saved stops at field 34.
    EXPECT_EQ(ParseTemplate(good, 3, 10).badField, 34);
}

TEST(Templates, NamesAndWeeks) {
    // Only the last three characters count, so "xftp" is kept without a dot and "x.txt" gets a
    // second extension.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"x", "x.ftp"}, {"x.FTP", "x.FTP"}, {"xftp", "xftp"}, {"x.ftp", "x.ftp"}, {"x.txt", "x.txt.ftp"}, {"", ".ftp"}};
    for (const auto& [chosen, name] : names) EXPECT_EQ(TemplateFileName(chosen), name) << chosen;
    EXPECT_EQ(TemplateWeek(0, 37, 19), 0);
    EXPECT_EQ(TemplateWeek(37, 37, 19), 37);  // the last index is a week like any other
    EXPECT_EQ(TemplateWeek(38, 37, 19), 19);
    EXPECT_EQ(TemplateWeek(-1, 37, 19), 19);
}

}  // namespace
}  // namespace kvx::tester
