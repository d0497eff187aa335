/*
 * Checks the consensus, all-formulas and range reports from formula file to finished page or
 * printout, on a small made-up season. A typical test fills the tables, writes formula files into
 * a temporary folder, runs them into FormulaResults and hands those with a ReportContext to a
 * writer or printer. It then compares the cells of the page read back, or the texts kept by a
 * RecordingSurface. Expected picks and limits come from a plain engine run of the same formula,
 * not from fixed values. Games, week and totals must be set before the runs and before the context
 * is built, since both read them at that moment.
 */
#include "windows/predictions/core/reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <fstream>
#include <unistd.h>

#include "engine/fixture_test.h"
#include "engine/formula_file.h"
#include "platform/values.h"
#include "season/teams.h"

namespace kvx::predict {
namespace {

namespace fs = std::filesystem;

// Week 2 holds `games` games, pair k home 10 + 2k against away 11 + 2k, with
// a week-1 history for each team; the set folder is the program folder.
struct ReportFixture : ::testing::Test {
    SharedTables t;
    fs::path dir;
    // Shared by the runs and by Context(), so a change to the week or totals here reaches the
    // figures and the titles alike.
    ReportInputs in;

    void SetUp() override {
        test::MakeSeasons(t, {4});
        // Process id plus test name keeps tests that run at the same time in separate processes
        // out of each other's folder.
        dir = fs::temp_directory_path() /
              ("kvx_reports_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an aborted run whose process id came round again would otherwise supply
        // files that a test expects to be missing.
        fs::remove_all(dir);
        fs::create_directories(dir);
        in.programFolder = dir;
        // The week is 1-based while the tables count from 0, so week 2 is index 1 in AddGame,
        // Spread and Total.
        in.week = 2;
        in.limits = {0, 100, 0, 100, 1};
    }
    void TearDown() override { fs::remove_all(dir); }

    // Each pair takes one slot in week 2 but two in week 1, where its teams meet 250 and 251
    // instead of each other. Pair 3, for example, is teams 16 and 17: slots 6 and 7 of week 1,
    // then slot 3 of week 2.
    void Games(int games) {
        for (int k = 0; k < games; ++k) {
            test::Box h, a, x;
            // The home team's rushing grows by ten yards a pair against a steady 170 for the away
            // team, so the pairs do not all have the same history.
            h.rushYds = static_cast<int16_t>(200 + 10 * k);
            a.rushYds = 170;
            x.rushYds = 0;
            test::AddGame(t, 0, 2 * k, 250, 10 + 2 * k, 7, 20 + k, h, x);
            test::AddGame(t, 0, 2 * k + 1, 251, 11 + 2 * k, 7, 17, a, x);
            test::AddGame(t, 1, k, 11 + 2 * k, 10 + 2 * k, 17, 24 + (k % 3) * 3);
            // Lines run 0, -1, -2, -3, -4 and start again, while the totals on the next line climb
            // by one from 40.5 and so differ for each game.
            t.Spread(1, k) = -static_cast<float>(k % 5);
            t.Total(1, k) = 40.5f + k;
        }
    }
    // `games` pairs in weeks 2 and 3, the current week; `turned`: week 3's
    // home teams are week 2's away teams.
    void WeekThree(int games, bool turned) {
        // Lays down weeks 1 and 2 first, then adds the same pairs at index 2 and moves the current
        // week on, so a context built afterwards is labelled for week 3.
        Games(games);
        in.week = 3;
        for (int k = 0; k < games; ++k) {
            const int home = 10 + 2 * k, away = 11 + 2 * k;
            // The away team is passed first. With `turned` set, pair 0 becomes team 10 playing at
            // team 11.
            test::AddGame(t, 2, k, turned ? home : away, turned ? away : home, 17, 30);
            t.Spread(2, k) = -3;
        }
    }
    void Formula(const std::string& name, const std::string& line) {
        // Binary mode keeps the line end as exactly one CR LF on any platform.
        std::ofstream(dir / name, std::ios::binary) << line << "\r\n";
    }
    // Runs the entries one by one on the calling thread with no stop flag, so results[i] belongs
    // to entries[i] and a file that fails still takes its place.
    std::vector<FormulaResult> Run(ReportKind kind, const std::vector<std::string>& entries) {
        std::vector<FormulaResult> out;
        for (const auto& e : entries) out.push_back(RunReportFormula(t, in, kind, e, nullptr));
        return out;
    }
    // Leaves conference empty and allConferences true. The printout tests fill in the chooser's
    // text themselves because it appears in the title.
    ReportContext Context() {
        ReportContext c;
        c.tables = &t;
        c.week = in.week;
        c.weekLabel = t.WeekLabels[static_cast<size_t>(in.week - 1)];
        c.date = "06-15-2001";
        c.totals = in.totals;
        return c;
    }
    // What a plain engine run of the formula, set as the shared formula,
    // gives: the reference the report's own runs must match.
    WeeklyTable Direct(const FormulaVector& f) {
        DEZarirar e(t);
        WeeklyTable seen{};
        // Each weekly report overwrites the one before it, so the last one sent is what gets
        // returned.
        e.Weekly = [&](const WeeklyTable& r) { seen = r; };
        const FormulaVector saved = t.FormulaSettings;
        t.FormulaSettings = f;
        // A non-fatal check is needed here: a fatal one cannot be used in a function that returns
        // a value, and the shared formula still has to be put back when the run refuses.
        EXPECT_TRUE(e.TestFormulas(false, 0, 0, f, f, false, in.limits, false, false));
        t.FormulaSettings = saved;
        return seen;
    }
    // Reads the raw bytes, because Cells splits at CR LF. A file that cannot be opened gives an
    // empty string and therefore no cells.
    std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

// The cell texts of a page in order, markup of the writer left out.
std::vector<std::string> Cells(const std::string& page) {
    // Works line by line: a line beginning with <FONT opens a cell and a line that is exactly
    // </FONT> closes it. Bold and italic tags are dropped only when alone on their line, so markup
    // inside a text line, such as <Big> in a title, stays in the cell. Several text lines in one
    // cell are joined without a separator.
    std::vector<std::string> cells;
    std::string text;
    bool in = false;
    size_t at = 0;
    while (at < page.size()) {
        size_t end = page.find("\r\n", at);
        if (end == std::string::npos) end = page.size();
        const std::string line = page.substr(at, end - at);
        // Steps over the CR LF. After a last line without one this lands past the end of the page,
        // which ends the loop.
        at = end + 2;
        if (line.rfind("<FONT", 0) == 0) {
            in = true;
            text.clear();
        } else if (line == "</FONT>") {
            in = false;
            // An empty cell is kept as an empty string, so the counts and positions the tests rely
            // on still hold.
            cells.push_back(text);
        } else if (in && line != "<B>" && line != "</B>" && line != "<I>" && line != "</I>" && !line.empty()) {
            text += line;
        }
    }
    return cells;
}

// Twenty numbers, as many as the pages read; the printout tests use the same line. The second and
// third, 3 and 10, are the ones the range test passes to RangeTable.
constexpr const char* kGood = "0,3,10,1,100,0,1,100,0,0,0,0,0,0,0,0,0,0,0,0";

TEST_F(ReportFixture, ConsensusPageShowsEachFormulasOwnPicksAndLeavesTheSharedFormulaAlone) {
    Games(2);
    Formula("a.b.fla", kGood);
    // Has a twenty-first number, 1, which only the printouts take into slot 25. A page run has to
    // leave that slot at 0.
    Formula("wide.fla", "2,1,20,1,60,40,1,60,40,0,0,0,0,0,0,0,0,0,0,0,1");
    Formula("bad.fla", "x,y");
    // Read as the run's options, this would make every run refuse.
    t.FormulaSettings[24] = 99;
    const FormulaVector before = t.FormulaSettings;
    // Covers the outcomes side by side: two files that run, one that was never written and one
    // whose text is not numbers. "a.b.fla" also shows that the name is cut at the first dot, not
    // the last.
    const auto results = Run(ReportKind::ConsensusPage, {"a.b.fla", "gone.fla", "wide.fla", "bad.fla"});
    EXPECT_EQ(t.FormulaSettings, before);
    ASSERT_EQ(results[0].state, FormulaState::Ran);
    EXPECT_EQ(results[1].state, FormulaState::Missing);
    EXPECT_EQ(results[3].state, FormulaState::Unreadable);
    EXPECT_EQ(results[2].formula[25], 0);  // the page reads 20 numbers

    clsHTML h;
    const fs::path file = dir / ConsensusPageFile(false);
    WriteConsensusPage(h, Context(), results, file.string());
    // The cells follow the page row by row: title, blank corner and one heading per game, then for
    // each formula its name and one pick per game.
    std::vector<std::string> expected = {"<Big>Korvex Sides Consensus Report for Wk 2 of 2001 - 06-15-2001</Big>", " "};
    for (int g = 0; g < 2; ++g)
        expected.push_back(TeamShortName(11 + 2 * g) + " @ " + TeamShortName(10 + 2 * g) + "&nbsp; " +
                           FloatText(t.Spread(1, g)));
    const std::string names[] = {"a", "gone (formula file not found)", "wide", "bad (formula file could not be read)"};
    for (size_t i = 0; i < results.size(); ++i) {
        expected.push_back(names[i]);
        // A formula that did not run still gets a full row of blank picks, so the columns stay
        // under their games.
        const WeeklyTable direct = results[i].state == FormulaState::Ran ? Direct(results[i].formula) : WeeklyTable{};
        for (int g = 0; g < 2; ++g) {
            const std::string code = direct[g].Empty ? "   " : TeamShortName(direct[g].Pick);
            // Three plain spaces would collapse in a browser, so a missing pick is expected as two
            // non-breaking spaces and a normal one.
            expected.push_back(HtmlEscape(code) == "   " ? "&nbsp;&nbsp; " : HtmlEscape(code));
        }
    }
    EXPECT_EQ(Cells(Read(file)), expected);
    EXPECT_EQ(h.BackgroundColour(), "#FFFFDD");
}

TEST_F(ReportFixture, AllConsensusPageHoldsEachFormulasNumbersOptionsAndWeeklyRecords) {
    // Week 3 repeats week 2, so the season's weeks 1-3 give two graded weeks.
    WeekThree(2, false);
    Formula("f.fla", "1.5,3,10,1,100,0,0,100,0,1,0,0,0,1,0,0,2,0,0,0");
    const auto results = Run(ReportKind::AllConsensus, {"f.fla"});
    ASSERT_EQ(results[0].state, FormulaState::Ran);
    clsHTML h;
    const fs::path file = dir / AllConsensusPageFile(false);
    WriteAllConsensusPage(h, Context(), results, file.string());
    const auto cells = Cells(Read(file));
    std::vector<std::string> expected = {"Korvex All Consensus Report (Sides) for Wk 3 of 2001 - 06-15-2001", "f",
                                         "HFA", "Min.", "Max.", "Off.", "Def.", "Rush.", "Pass.", "T/O", "Mult.",
                                         "Roll.", "1.5", "3", "10", "100", "0", "100", "0", "0", "1", "STD",
                                         "Options: Separate Home/Away&nbsp; Power Ratings&nbsp; ",
                                         "Optimized for: ",
                                         "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; ",
                                         "Weekly Record", "Season Record", "Week", "W-L-T", "Win %", "W-L-T", "Win %"};
    // The record rows are the final weekly report's, one per week run.
    const auto rows = RecordRows(results[0].status);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "1 of 2001");
    // Appends the rows flat, five cells for each of the three weeks, in the order the page writes
    // them.
    for (const auto& r : rows)
        for (const auto& c : r) expected.push_back(c);
    EXPECT_EQ(cells, expected);
}

// A home/away switch stored as -1 is shown as off and its records are
// those of the switch off, not on.
TEST_F(ReportFixture, AllConsensusRunsAMinusOneHomeAwaySwitchAsOff) {
    // Week 3 turns the pairs round, so each team's home and away games differ.
    WeekThree(4, true);
    // Nine numbers stand before the switch and ten after it, twenty in all. The switch is
    // therefore the file's tenth number and lands in slot 10 of the vector.
    const std::string head = "1.5,1,30,1,100,0,0,100,0,", tail = ",0,0,0,0,0,0,0,0,0,0";
    Formula("minus.fla", head + "-1" + tail);
    Formula("off.fla", head + "0" + tail);
    Formula("on.fla", head + "1" + tail);
    const auto r = Run(ReportKind::AllConsensus, {"minus.fla", "off.fla", "on.fla"});
    for (const auto& x : r) ASSERT_EQ(x.state, FormulaState::Ran) << x.entry;
    EXPECT_EQ(r[0].formula[10], 0);
    // Equal status and range show that the run itself used the switch as off, not just that the
    // stored slot reads 0.
    EXPECT_EQ(r[0].status, r[1].status);
    EXPECT_EQ(r[0].range.entry, r[1].range.entry);
    EXPECT_EQ(r[0].range.filled, r[1].range.filled);
    // The fixture tells the two apart.
    EXPECT_TRUE(r[1].status != r[2].status || r[1].range.entry != r[2].range.entry ||
                r[1].range.filled != r[2].range.filled);
}

TEST_F(ReportFixture, RunsSideBySideGiveWhatOneAfterAnotherGives) {
    Games(6);
    std::vector<std::string> entries;
    for (int i = 0; i < 9; ++i) {
        entries.push_back("f" + std::to_string(i) + ".fla");
        // The third number runs from 6 to 14, so no two files are alike and a result stored under
        // the wrong entry can show up in the comparison.
        Formula(entries.back(), std::to_string(i % 4) + ",1," + std::to_string(6 + i) + ",1,50,50,1,60,40");
    }
    for (ReportKind kind : {ReportKind::ConsensusPage, ReportKind::AllConsensus, ReportKind::RangePrint}) {
        // Atomic because the callback may come from any worker, possibly from several at once.
        std::atomic<int> calls{0};
        const auto one = RunReportSet(t, in, kind, entries, nullptr, 1, nullptr);
        const auto four = RunReportSet(t, in, kind, entries, nullptr, 4, [&](int) { ++calls; });
        EXPECT_EQ(calls.load(), 9);
        ASSERT_EQ(one.size(), four.size());
        for (size_t i = 0; i < one.size(); ++i) {
            EXPECT_EQ(one[i].entry, four[i].entry);
            EXPECT_EQ(one[i].picks, four[i].picks);
            EXPECT_EQ(one[i].range.entry, four[i].range.entry);
            EXPECT_EQ(one[i].status, four[i].status);
        }
    }
    std::atomic<bool> stop{true};
    // With the stop already set no entry is started, and entries not started are left out, so the
    // list is empty and does not hold nine blank results.
    EXPECT_TRUE(RunReportSet(t, in, ReportKind::ConsensusPage, entries, &stop, 4, nullptr).empty());
}

TEST_F(ReportFixture, AFailureOnAnyThreadEndsTheSetAndReachesTheCaller) {
    Games(6);
    std::vector<std::string> entries;
    for (int i = 0; i < 8; ++i) {
        entries.push_back("f" + std::to_string(i) + ".fla");
        // Eight entries on four threads leave work both running and waiting when the third one
        // finishes, so the failure has to end the set early as well as reach the caller.
        Formula(entries.back(), "1,1,9,1,50,50,1,60,40");
    }
    // Whichever thread finishes the third formula throws.
    EXPECT_THROW(RunReportSet(t, in, ReportKind::ConsensusPage, entries, nullptr, 4,
                              [](int finished) {
                                  if (finished == 3) throw std::runtime_error("no room");
                              }),
                 std::runtime_error);
}

TEST(RecordRows, CutTheEnginesReportLinesAtTheirColumns) {
    // The columns start at characters 0, 12, 20, 31 and 42. The second record has wider values in
    // two of them ("10 of 2001" and "12-10-1"), which cutting at fixed columns handles and the
    // padding after them absorbs. The headings and the blank line have no leading number and give
    // no row.
    const std::string status =
        "            Weekly            Season\r\nWeek        W-L-T   Win%       W-L-T      Win%\r\n\r\n"
        "2 of 2001   2-1-1   66.67%     2-1-1      66.67%\r\n"
        "10 of 2001  0-0-0   0.00%      12-10-1    54.55%\r\n";
    const auto rows = RecordRows(status);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::array<std::string, 5>{"2 of 2001", "2-1-1", "66.67%", "2-1-1", "66.67%"}));
    EXPECT_EQ(rows[1], (std::array<std::string, 5>{"10 of 2001", "0-0-0", "0.00%", "12-10-1", "54.55%"}));
}

TEST_F(ReportFixture, RangePageGivesTwoAdviceRowsPerGameForSidesAndTotals) {
    Games(2);
    Formula("best.fla", kGood);
    for (bool totals : {false, true}) {
        SCOPED_TRACE(totals);
        // Must come before Run and Context: the formula vector and the page title both take totals
        // from here.
        in.totals = totals;
        const auto results = Run(ReportKind::RangePage, {"best.fla", "gone.fla"});
        clsHTML h;
        // Gives the writer another background first, so the check for white shows that the page
        // sets its own colour and does not inherit the window's.
        h.BColor("#123456");
        const fs::path file = dir / RangePageFile(totals);
        WriteRangePage(h, Context(), results, file.string());
        const std::string page = Read(file);
        EXPECT_NE(page.find("BGCOLOR=#FFFFFF TEXT"), std::string::npos);
        const auto& r = results[0].range;
        std::vector<std::string> expected = {"Korvex Range Report for Wk 2 of 2001 - 06-15-2001", "best.fla", "Game",
                                             "Line Between", "Play"};
        // Row k of the range table for game g, as page text. Rows 1 and 2 bound the first advice
        // line, rows 4 and 5 the second.
        auto l = [&](int k, int g) { return FloatText(r(k, g)); };
        for (int g = 0; g < 2; ++g) {
            ASSERT_TRUE(r.filled[g]);
            const std::string a = TeamName(11 + 2 * g), hm = TeamName(10 + 2 * g);
            expected.insert(expected.end(), {a + "@" + hm, l(1, g) + " to " + l(2, g), totals ? "UNDER" : a});
            // For totals the second pair is written the other way round, 5 to 4, while sides keep
            // 4 to 5.
            expected.insert(expected.end(), {" ", totals ? l(5, g) + " to " + l(4, g) : l(4, g) + " to " + l(5, g),
                                             totals ? "OVER" : hm});
        }
        // A formula without a file still gets its name with the reason and the header row, but no
        // game rows.
        expected.insert(expected.end(), {"gone.fla (formula file not found)", "Game", "Line Between", "Play"});
        EXPECT_EQ(Cells(page), expected);
        // The limits are those of the formula's own prediction.
        const WeeklyTable direct = Direct(results[0].formula);
        // 3 and 10 are the second and third numbers of kGood; change them here if that line
        // changes.
        const RangeLimits ref = RangeTable(direct, 3, 10, totals);
        EXPECT_EQ(r.entry, ref.entry);
    }
}

TEST_F(ReportFixture, EmptySetSaysSoUnderTheTitleOnEveryPageAndPrintout) {
    Games(2);
    clsHTML h;
    ReportContext c = Context();
    c.setName = "OUBig Ten";
    const std::string note = "No formulas in the set OUBig Ten: drag formulas into it under Consensus, Set Up Consensus.";
    EXPECT_EQ(NoFormulasText(c.setName), note);
    // The title (with the header row of the games on the consensus page),
    // then the note.
    WriteConsensusPage(h, c, {}, (dir / "c.htm").string());
    WriteAllConsensusPage(h, c, {}, (dir / "a.htm").string());
    WriteRangePage(h, c, {}, (dir / "r.htm").string());
    // The consensus page has five cells because its title, corner and two game headings come
    // before the note. The other two pages have just title and note.
    for (const auto& [page, cells] : {std::pair{"c.htm", 5u}, {"a.htm", 2u}, {"r.htm", 2u}}) {
        const std::vector<std::string> got = Cells(Read(dir / page));
        ASSERT_EQ(got.size(), cells) << page;
        EXPECT_EQ(got.back(), note) << page;
    }
    RecordingSurface p;
    PrintSidesConsensus(p, c, {});
    // Unlike the page, the printout of an empty set has no game headings: title and note are its
    // only texts.
    EXPECT_EQ(p.Texts().size(), 2u);
    EXPECT_EQ(p.Texts().back(), note);
    RecordingSurface r;
    PrintRangeReport(r, c, {});
    EXPECT_EQ(r.Texts().size(), 2u);
    EXPECT_EQ(r.Texts().back(), note);
}

TEST_F(ReportFixture, ConsensusPrintoutGroupsElevenColumnsAndFiltersByConference) {
    // One game more than the eleven a group holds, so the twelfth, team 33 at team 32, has to open
    // a second group.
    Games(12);
    Formula("f.fla", kGood);
    const auto results = Run(ReportKind::ConsensusPrint, {"f.fla"});
    ReportContext c = Context();
    c.conference = "All Conferences";
    RecordingSurface p;
    PrintSidesConsensus(p, c, results);
    std::vector<double> awayRowX;
    int awayRows = 0;
    double lastY = -1;
    for (const auto& r : p.records) {
        if (r.op == RecordingSurface::Op::Text && r.text == TeamShortName(11)) {
            ++awayRows;
            lastY = r.y;
        }
        if (r.op == RecordingSurface::Op::Text && r.text == TeamShortName(33)) awayRowX.push_back(r.x);
    }
    EXPECT_EQ(awayRows, 1);
    // Game 11 opens the second group in the first column, four empty lines
    // below the first group's last row.
    ASSERT_EQ(awayRowX.size(), 1u);
    EXPECT_DOUBLE_EQ(awayRowX[0], 2.5 * 670);
    // The formula's picks of the first group sit in the games' columns.
    using Op = RecordingSurface::Op;
    const auto name = std::find_if(p.records.begin(), p.records.end(), [&](const RecordingSurface::Record& r) {
        return r.op == Op::Text && r.text == ReportName(results[0], false);
    });
    ASSERT_NE(name, p.records.end());
    std::vector<double> pickX;
    // The picks follow the name on the same line. The walk stops at the first record that is not
    // text, is empty or sits at another height.
    for (auto r = name + 1; r != p.records.end() && r->op == Op::Text && r->y == name->y && !r->text.empty(); ++r)
        pickX.push_back(r->x);
    ASSERT_EQ(pickX.size(), 11u);
    // Columns are 670 units wide and the first pick is at 2.5 of them: 1675 for game 0, 8375 for
    // game 10.
    for (size_t k = 0; k < pickX.size(); ++k) EXPECT_DOUBLE_EQ(pickX[k], (static_cast<double>(k) + 2.5) * 670) << k;
    const auto titles = p.Texts();
    EXPECT_EQ(titles[0], "Korvex Sides Consensus Report (All Conferences) for Wk 2 of 2001 - Printed 06-15-2001");

    // One conference: only the games one of whose teams is in it.
    t.TeamConference[14] = "SEC";
    // Team 14 is the home side of pair 2 (away 15) and team 21 the away side of pair 5, so one
    // game qualifies through each side.
    t.TeamConference[21] = "SEC";
    c.conference = "SEC";
    c.allConferences = false;
    RecordingSurface q;
    // Prints the same results again: the conference filter works at print time, so no new run is
    // needed.
    PrintSidesConsensus(q, c, results);
    std::vector<std::string> away;
    // Picks out the away heading row: bold, not underlined, right of the left edge, and without
    // the @ that opens the home team's text.
    for (const auto& r : q.records)
        if (r.op == RecordingSurface::Op::Text && r.font.Bold && !r.font.Underline && r.x > 0 && r.text[0] != '@')
            away.push_back(r.text);
    EXPECT_EQ(away, (std::vector<std::string>{TeamShortName(15), TeamShortName(21)}));
    (void)lastY;
}

TEST_F(ReportFixture, ConsensusGroupSplitAcrossPagesRepeatsItsHeadingRows) {
    Games(2);
    Formula("f.fla", kGood);
    // Twelve formula rows cannot fit on a ten-line page, so the group has to be split at least
    // once.
    std::vector<std::string> entries(12, "f.fla");
    const auto results = Run(ReportKind::ConsensusPrint, entries);
    ReportContext c = Context();
    c.conference = "All Conferences";
    RecordingSurface p(11520, 2000);  // ten lines a page
    PrintSidesConsensus(p, c, results);
    ASSERT_GE(p.page, 2);
    for (int page = 2; page <= p.page; ++page) {
        const auto texts = p.Texts(page);
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[0], TeamShortName(11));
        // Two games take texts 0 and 1 for the away row, so the home row begins at text 2.
        EXPECT_EQ(texts[2], "@" + TeamShortName(10));
    }
    // A line is 200 units high, so its top must be at least that far above the bottom edge.
    for (const auto& r : p.records)
        if (r.op == RecordingSurface::Op::Text) { EXPECT_LE(r.y + 200, 2000); }
}

TEST_F(ReportFixture, RangePrintoutBreaksPagesWithItsNumberedTitle) {
    Games(60);
    Formula("a.fla", kGood);
    Formula("b.fla", kGood);
    const auto results = Run(ReportKind::RangePrint, {"a.fla", "b.fla"});
    ReportContext c = Context();
    c.conference = "All Conferences";
    RecordingSurface p;
    PrintRangeReport(p, c, results);
    const std::string title = "Korvex Range Report for Wk 2 of 2001 - Printed 06-15-2001 - Page ";
    int lastPage = 0;
    for (int page = 1; page <= p.page; ++page) {
        const auto texts = p.Texts(page);
        ASSERT_FALSE(texts.empty());
        // Here a new page opens with the title and its own number, where a split consensus group
        // repeats only its game headings.
        EXPECT_EQ(texts[0], title + std::to_string(page));
        lastPage = page;
    }
    EXPECT_GE(lastPage, 2);
    // No line was drawn below the page.
    for (const auto& r : p.records)
        if (r.op == RecordingSurface::Op::Text) { EXPECT_LE(r.y + 200, 15120); }
    int advice = 0;
    for (const auto& s : p.Texts()) advice += s.rfind("If the line is ", 0) == 0;
    // Sixty games under two formulas make 120, one text with this opening for each game and
    // formula, so none is lost or repeated at a page break.
    EXPECT_EQ(advice, 120);
}

// Team 0 is a real team: a game it plays away in the first slot is listed
// like any other by every page and printout.
TEST_F(ReportFixture, TeamZeroAwayInTheFirstSlotIsAGame) {
    Games(2);
    // Only the away side becomes 0. An empty slot has both teams 0, so a check of the away team
    // alone would take this game for the end of the week.
    t.Game(1, 0, kAwayTeam) = 0;
    Formula("f.fla", kGood);
    const auto consensus = Run(ReportKind::ConsensusPage, {"f.fla"});
    clsHTML h;
    WriteConsensusPage(h, Context(), consensus, (dir / "c.htm").string());
    const auto cells = Cells(Read(dir / "c.htm"));
    ASSERT_EQ(cells.size(), 7u);  // title, corner, two games, name, two picks
    // Compares just the start of the heading, since the line of the game follows the two names.
    EXPECT_EQ(cells[2].rfind(TeamShortName(0) + " @ " + TeamShortName(10), 0), 0u);

    const auto range = Run(ReportKind::RangePage, {"f.fla"});
    ASSERT_TRUE(range[0].range.filled[0]);
    WriteRangePage(h, Context(), range, (dir / "r.htm").string());
    const auto rows = Cells(Read(dir / "r.htm"));
    ASSERT_EQ(rows.size(), 5u + 12u);  // title, name, header, two rows of three per game
    EXPECT_EQ(rows[5], TeamName(0) + "@" + TeamName(10));

    ReportContext c = Context();
    c.conference = "All Conferences";
    RecordingSurface p;
    PrintSidesConsensus(p, c, Run(ReportKind::ConsensusPrint, {"f.fla"}));
    const auto texts = p.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], TeamShortName(0));
}

// On a page tall enough never to run out of room, only the line count
// breaks pages: two per sides game, one per totals game, a new page once a
// formula's block brings the count past 38.
TEST_F(ReportFixture, RangePrintoutCountsLinesPerGameKind) {
    // Traced for the first of the two formulas: 39 totals games count 39, past 38, so the second
    // starts page 2, while 38 do not. Twenty sides games count 40 and break; 19 count 38 and do
    // not. No page is opened after the last formula.
    struct Case {
        int games;
        bool totals;
        int pages;
    };
    Games(39);
    // Fewest games last: each case ends the week after its own games.
    for (const Case k : {Case{39, true, 2}, Case{38, true, 1}, Case{20, false, 2}, Case{19, false, 1}}) {
        SCOPED_TRACE(std::to_string(k.games) + (k.totals ? " totals" : " sides"));
        // Both teams 0 mark the end of the week, so games in later slots are not reached. Nothing
        // puts the cleared slots back, which is why the cases have to go downwards.
        t.Game(1, k.games, kAwayTeam) = 0;
        t.Game(1, k.games, kHomeTeam) = 0;
        in.totals = k.totals;
        Formula("a.fla", kGood);
        Formula("b.fla", kGood);
        const auto results = Run(ReportKind::RangePrint, {"a.fla", "b.fla"});
        ReportContext c = Context();
        c.conference = "All Conferences";
        RecordingSurface p(11520, 1000000);
        PrintRangeReport(p, c, results);
        EXPECT_EQ(p.page, k.pages);
        const auto last = p.Texts(p.page);
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(last[0], "Korvex Range Report for Wk 2 of 2001 - Printed 06-15-2001 - Page " + std::to_string(k.pages));
    }
}

}  // namespace
}  // namespace kvx::predict
