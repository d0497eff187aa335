/*
 * Runs the formulas of a set through worker engines and lays the results out as web pages or
 * printouts. RunReportSet spreads the entries over threads, and RunReportFormula reads one formula
 * file, runs it and gathers its picks, ranges and record text in a FormulaResult. The writers and
 * printers then take the finished results with a ReportContext and never call the engine. A
 * formula that did not run stays in the results with its state, so that a report can still list
 * it.
 */
#include "windows/predictions/core/reports.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/formula_file.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "season/teams.h"
#include "windows/predictions/core/worker_engine.h"

namespace kvx::predict {

namespace fs = std::filesystem;

namespace {

// Strips blanks only; tabs and line ends stay.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Splits at the first blank: the part before it and the rest, trimmed.
std::pair<std::string, std::string> SplitAtBlank(const std::string& s) {
    const size_t blank = s.find(' ');
    if (blank == std::string::npos) return {s, {}};
    return {s.substr(0, blank), Trim(std::string_view(s).substr(blank + 1))};
}

// Counts from 1. A start past the end gives an empty string, where substr would throw, so short
// status lines need no length check.
std::string Mid(const std::string& s, size_t from1, size_t count = std::string::npos) {
    if (from1 - 1 >= s.size()) return {};
    return s.substr(from1 - 1, count);
}

// Weeks count from 1, and a week is loaded only when its whole block lies inside both the games
// and the lines. Week 3, for example, needs 3 * kWeekStride entries in Games.
bool WeekLoaded(const SharedTables& t, int w) {
    return w >= 1 && static_cast<size_t>(w) * kWeekStride <= t.Games.size() &&
           static_cast<size_t>(w) * kLineStride <= t.GameLines.size();
}

// The context's week counts from 1 and the tables' from 0, hence the 1 taken off here and in the
// line lookups below.
int Away(const ReportContext& c, int g) { return c.tables->Game(c.week - 1, g, kAwayTeam); }
int Home(const ReportContext& c, int g) { return c.tables->Game(c.week - 1, g, kHomeTeam); }

// The slots of the week up to the first one without a game: team 0 is a
// real team, so a slot is empty only when its two teams add up to less than 1.
int GameCount(const ReportContext& c) {
    // A week that is not loaded has no games, so callers that loop up to this count never index
    // past the tables.
    if (!WeekLoaded(*c.tables, c.week)) return 0;
    int g = 0;
    while (g < kSlotsPerWeek && Away(c, g) + Home(c, g) >= 1) ++g;
    return g;
}

// One team of the chosen conference is enough, so a game between two conferences appears in the
// reports of both. The range check keeps a team number outside the table from being used as an
// index.
bool Shown(const ReportContext& c, int g) {
    if (c.allConferences) return true;
    const auto& conf = c.tables->TeamConference;
    auto in = [&](int team) { return team >= 0 && team < kTeamCount && conf[static_cast<size_t>(team)] == c.conference; };
    return in(Home(c, g)) || in(Away(c, g));
}

std::string Limit(const FormulaResult& r, int k, int g) { return FloatText(r.range(k, g)); }

void OpenPage(clsHTML& h, const ReportContext& c, const std::string& file) {
    if (!c.backgroundPicture.empty() && FileExists(c.backgroundPicture)) h.BPic(c.backgroundPicture);
    h.OpenFile(file);
}

}  // namespace

// Builds the vector for one formula file: the report's own choices go in first, then the file is
// read into the same vector. Season to date is set for the pages only; for the two printouts slot
// 12 is still 0 when the file is read. The caller learns through the last argument whether the
// vector can be run.
FormulaVector ReportFormula(const ReportInputs& in, ReportKind kind, const fs::path& file, FormulaState& read) {
    FormulaVector f{};
    f[13] = static_cast<float>(in.week);
    f[14] = in.totals ? 1.f : 0.f;
    f[15] = in.otherFactors ? 1.f : 0.f;
    const bool page = kind != ReportKind::ConsensusPrint && kind != ReportKind::RangePrint;
    if (page) f[12] = in.seasonToDate ? 1.f : 0.f;
    // Missing is told apart from unreadable because ReportName prints a different note for each.
    if (!FileExists(file)) {
        read = FormulaState::Missing;
        return f;
    }
    read = ReadFormulaFile(file, f, page ? 20 : 21) == FormulaReadResult::Ok ? FormulaState::Ran
                                                                              : FormulaState::Unreadable;
    // Older files store the home/away switch as -1; the season records count
    // it as off, as the page shows it.
    if (kind == ReportKind::AllConsensus && f[10] == -1) f[10] = 0;
    return f;
}

// Runs one entry from file to finished result. The state starts as what reading the file gave and
// becomes Refused if the engine turns the request down, with the engine's message kept in the
// error text.
FormulaResult RunReportFormula(SharedTables& t, const ReportInputs& in, ReportKind kind, const std::string& entry,
                               std::atomic<bool>* stop) {
    FormulaResult r;
    r.entry = entry;
    // Blank picks for every slot let the consensus reports print a row for a formula that never
    // ran.
    r.picks.assign(kSlotsPerWeek, "   ");
    FormulaState read;
    r.formula = ReportFormula(in, kind, ResolveNoCase(in.programFolder, entry), read);
    r.state = read;
    if (read != FormulaState::Ran) return r;

    // The worker belongs to this call, so formulas on different threads do not share an engine or
    // its event handlers.
    WorkerEngine worker(t, in.programFolder, stop, &r.formula);
    DEZarirar& engine = worker.engine;
    FormulaVector from = r.formula, to = r.formula;
    if (kind == ReportKind::AllConsensus) {
        // The weeks from the first of the season that holds w up to w; the
        // To formula carries slots 0-22 only.
        for (size_t k = 23; k < to.size(); ++k) to[k] = 0;
        to[13] = static_cast<float>(in.week);
        // The search stops at the first start below the week, so it relies on the newest season
        // coming first. With starts 12 and 0, week 9 skips 12 and takes 0, giving weeks 1 to 9;
        // week 14 stops at 12 and gives 13 to 14. Week 12 is not above 12 and so still belongs to
        // the older season.
        size_t s = 0;
        while (s < t.SeasonStart.size() && !(t.SeasonStart[s] < in.week)) ++s;
        // When no season starts before the week, the last one in the list is used, which keeps the
        // index valid.
        if (s == t.SeasonStart.size() && s > 0) s = t.SeasonStart.size() - 1;
        from[13] = t.SeasonStart.empty() ? 1.f : static_cast<float>(t.SeasonStart[s] + 1);
    }
    const bool totals = r.formula[14] != 0;
    // Both handlers write into the local result by reference, so they may be called only while
    // this function is running.
    engine.Weekly = [&](const WeeklyTable& results) {
        r.picks = PickCodes(results);
        r.range = RangeTable(results, r.formula[1], r.formula[2], totals);
    };
    engine.Progress = [&](const FormulaRecord&, const FormulaRecord&, const std::string& percent,
                          const std::string& status) {
        // Progress text arrives during the run as well; only the status that comes with 100
        // percent is kept, and RecordRows later splits it into the record table.
        if (LeadingNumber(percent) >= 100) r.status = status;
    };
    // Outside the all consensus report the two vectors are equal, so the run covers the single
    // week in slot 13.
    if (!engine.TestFormulas(false, 0, 0, from, to, false, in.limits, kind == ReportKind::AllConsensus, false)) {
        r.state = FormulaState::Refused;
        r.error = worker.Message();
    }
    return r;
}

// Threads draw entry numbers from one counter and store each result at its entry's position, so
// the reports keep the set's order whichever formula finishes first. After a stop only the entries
// that were run come back.
std::vector<FormulaResult> RunReportSet(SharedTables& t, const ReportInputs& in, ReportKind kind,
                                        const std::vector<std::string>& entries, std::atomic<bool>* stop,
                                        int threads, const std::function<void(int)>& finished) {
    const int n = static_cast<int>(entries.size());
    std::vector<FormulaResult> results(entries.size());
    // Chars and not vector<bool>, which packs its flags into shared words: two threads setting
    // neighbouring flags would then be a data race.
    std::vector<char> ran(entries.size(), 0);
    std::atomic<int> next{0}, done{0};
    // The first failure of any thread ends the set and goes to the caller, as
    // it would with one thread; a thread's exception must never end the program.
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        // The atomic increment hands each index to exactly one thread, and a slow formula does not
        // hold up the remaining entries.
        for (int i = next++; i < n; i = next++) {
            // Looked at before each entry; an index drawn here and not run keeps its flag at 0 and
            // is left out of the result.
            if ((stop && stop->load()) || failed.load()) return;
            results[static_cast<size_t>(i)] = RunReportFormula(t, in, kind, entries[static_cast<size_t>(i)], stop);
            ran[static_cast<size_t>(i)] = 1;
            const int d = ++done;
            // Called on whichever thread finished the entry, so the callback must cope with
            // several threads at once, and the counts may arrive out of order.
            if (finished) finished(d);
        }
    };
    auto guarded = [&] {
        try {
            work();
        } catch (...) {
            // Several threads can fail at nearly the same time; the lock lets the first one store
            // its exception and the others leave it alone.
            std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> pool;
    try {
        // Counting starts at 1 because the calling thread works too. With 4 threads and 3 entries
        // two are started; with 0 or 1 asked for, none.
        for (int k = 1; k < std::min(std::max(threads, 1), n); ++k) pool.emplace_back(guarded);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones there share the set.
    }
    // Must be the guarded version: an exception leaving here would destroy joinable threads, which
    // ends the program.
    guarded();
    // Joining comes before anything is read, so the results, the flags and the failure need no
    // lock from here on.
    for (auto& th : pool) th.join();
    if (failure) std::rethrow_exception(failure);
    std::vector<FormulaResult> out;
    for (size_t i = 0; i < results.size(); ++i)
        if (ran[i]) out.push_back(std::move(results[i]));
    return out;
}

// Without the extension the name ends at the first dot, so "best.v2.fla" is shown as "best". A
// refused formula gets no note.
std::string ReportName(const FormulaResult& r, bool keepExtension) {
    std::string name = keepExtension ? r.entry : r.entry.substr(0, r.entry.find('.'));
    if (r.state == FormulaState::Missing) name += " (formula file not found)";
    else if (r.state == FormulaState::Unreadable) name += " (formula file could not be read)";
    return name;
}

// Cuts the status text into the five columns of the record table by fixed positions: the week in
// characters 1 to 11, the weekly record in 12 to 26 and the season record from 28. Each record is
// then split at its first blank into W-L-T and percentage, so "7-3-0  70" gives "7-3-0" and "70".
std::vector<std::array<std::string, 5>> RecordRows(const std::string& status) {
    std::vector<std::array<std::string, 5>> rows;
    size_t at = 0;
    while (at < status.size()) {
        size_t end = status.find("\r\n", at);
        if (end == std::string::npos) end = status.size();
        const std::string line = status.substr(at, end - at);
        // Steps over the two line end characters; after a last line without them this lies past
        // the end and stops the loop.
        at = end + 2;
        // Lines that do not begin with a number other than 0, such as headings and blank lines,
        // are not records.
        if (LeadingNumber(line) == 0) continue;
        std::array<std::string, 5> cells;
        cells[0] = Trim(Mid(line, 1, 11));
        std::tie(cells[1], cells[2]) = SplitAtBlank(Trim(Mid(line, 12, 15)));
        std::tie(cells[3], cells[4]) = SplitAtBlank(Trim(Mid(line, 28)));
        rows.push_back(std::move(cells));
    }
    return rows;
}

const char* ConsensusPageFile(bool totals) { return totals ? "OUConsensus.htm" : "Consensus.htm"; }
const char* AllConsensusPageFile(bool totals) { return totals ? "AllOUConsensus.htm" : "AllConsensus.htm"; }
const char* RangePageFile(bool totals) { return totals ? "OURangeReport.htm" : "RangeReport.htm"; }

std::string NoFormulasText(std::string_view setName) {
    return "No formulas in the set " + std::string(setName) +
           ": drag formulas into it under Consensus, Set Up Consensus.";
}

std::string PageMissingMessage(const std::string& file) {
    return "File " + file + " doesn't exist, or is currently open.";
}

// ---------------------------------------------------------------- pages

namespace {

// An empty page would leave the user guessing what went wrong.
void NoFormulasRow(clsHTML& h, const ReportContext& c, const std::vector<FormulaResult>& results) {
    if (!results.empty()) return;
    h.BColor("#FFFFDD");
    h.OpenGrid(false, 0);
    h.CellString(1, 1, 1, 1, 0, NoFormulasText(c.setName));
    h.CloseGrid();
}

}  // namespace

// Writes a single grid with the games across and the formulas down. Column 1 holds the formula
// names, so game g stands in column g + 2 in the heading and in every row.
void WriteConsensusPage(clsHTML& h, const ReportContext& c, const std::vector<FormulaResult>& results,
                        const std::string& file) {
    const std::string title = std::string(c.totals ? "Korvex Totals" : "Korvex Sides") + " Consensus Report for " +
                              c.weekLabel + " - " + c.date;
    OpenPage(h, c, file);
    h.OpenGrid(false, 0);
    h.BColor("#99FFFF");
    // The cell takes markup for the large type, so the title has to be escaped here.
    h.CellMarkup(1, 1, 1, 1, 0, "<Big>" + HtmlEscape(title) + "</Big>");
    h.CloseGrid();
    h.AddBreak();

    h.BColor("#DDDDDD");
    h.OpenGrid(false, 0);
    h.CellString(1, 1, 1, 1, 30, " ");
    const int games = GameCount(c);
    for (int g = 0; g < games; ++g) {
        const float line = c.totals ? c.tables->Total(c.week - 1, g) : c.tables->Spread(c.week - 1, g);
        h.CellString(1, static_cast<uint8_t>(g + 2), 1, 1, 30,
                     TeamShortName(Away(c, g)) + " @ " + TeamShortName(Home(c, g)) + "  " + FloatText(line));
    }
    h.CloseRow();

    h.BColor("#FFFFDD");
    for (const FormulaResult& r : results) {
        h.CellString(1, 1, 1, 1, 30, ReportName(r, false));
        for (int g = 0; g < games; ++g) {
            // One branch makes a temporary, so the whole expression is a temporary string, and the
            // const reference keeps it alive to the end of the loop body.
            const std::string& pick = r.picks.size() > static_cast<size_t>(g) ? r.picks[g] : std::string();
            h.CellString(1, static_cast<uint8_t>(g + 2), 0, 1, 30, pick.empty() ? "   " : pick);
        }
        h.CloseRow();
    }
    h.CloseGrid();
    // Comes after the grid is closed because the notice opens a grid of its own.
    NoFormulasRow(h, c, results);
    h.CloseFile();
}

// Writes a block for each formula: its name, its settings, the options that are on, and its record
// week by week. No games are listed, so the week's slots are not read.
void WriteAllConsensusPage(clsHTML& h, const ReportContext& c, const std::vector<FormulaResult>& results,
                           const std::string& file) {
    const std::string title = std::string("Korvex All Consensus Report (") + (c.totals ? "Totals" : "Sides") +
                              ") for " + c.weekLabel + " - " + c.date;
    OpenPage(h, c, file);
    h.OpenGrid(false, 400);
    h.BColor("#99FFFF");
    h.CellString(1, 1, 1, 1, 400, title);
    h.CloseGrid();
    h.AddBreak();

    NoFormulasRow(h, c, results);
    static const char* const kLabels[] = {"HFA", "Min.", "Max.", "Off.", "Def.", "Rush.", "Pass.", "T/O", "Mult.", "Roll."};
    // Gives the slot for each of the first nine labels. Slots 5 and 6 trade places: "Rush." shows
    // slot 6 and "Pass." slot 5. The tenth label is handled apart, because a 0 in slot 9 is shown
    // as "STD".
    static const int kShown[] = {0, 1, 2, 3, 4, 6, 5, 7, 8};
    for (const FormulaResult& r : results) {
        FormulaVector f = r.formula;
        h.OpenGrid(false, 400);
        h.BColor("#DDDDDD");
        h.CellString(1, 1, 1, 1, 0, ReportName(r, false));
        h.CloseGrid();

        h.OpenGrid(false, 400);
        for (int k = 0; k < 10; ++k) h.CellString(1, static_cast<uint8_t>(k + 1), 1, 2, 0, kLabels[k]);
        for (int k = 0; k < 9; ++k) h.CellString(1, static_cast<uint8_t>(k + 1), 1, 2, 0, FloatText(f[kShown[k]]));
        h.CellString(1, 10, 1, 2, 0, f[9] == 0 ? std::string("STD") : FloatText(f[9]));
        h.CloseGrid();

        h.OpenGrid(false, 400);
        if (f[10] == -1) f[10] = 0;
        // Rounds to the nearest whole number, halves to the even one, so 0.5 counts as off and 1.5
        // as on.
        auto on = [&](int k) { return RoundHalfEven(f[static_cast<size_t>(k)]) != 0; };
        if (on(10) || on(11) || on(15) || on(16) || on(17)) {
            std::string text = "Options: ";
            const std::pair<int, const char*> options[] = {{10, "Separate Home/Away  "}, {11, "Discard High/Low  "},
                                                           {15, "Include Other Factors  "}, {16, "Power Ratings  "},
                                                           {17, "No Line  "}};
            for (const auto& [k, text1] : options)
                if (f[static_cast<size_t>(k)] == 1) text += text1;
            h.CellString(1, 1, 1, 2, -1, text);
        }
        bool optimized = false;
        // Slots 18 to 23 match the six texts below in order, so slot 20 stands for "Favorites".
        for (int k = 18; k <= 23; ++k) optimized = optimized || f[static_cast<size_t>(k)] != 0;
        if (optimized) {
            std::string text = "Optimized for: ";
            static const char* const kFor[] = {"Home Games  ", "Away Games  ", "Favorites  ",
                                               "Underdogs  ", "Overs  ",      "Unders  "};
            for (int k = 18; k <= 23; ++k)
                if (f[static_cast<size_t>(k)] == 1) text += kFor[k - 18];
            h.CellString(1, 1, 1, 2, -1, text);
        }
        h.CloseGrid();

        h.OpenGrid(false, 400);
        h.CellString(1, 1, 1, 1, 0, std::string(14, ' '));
        h.CellString(1, 2, 1, 1, 0, "Weekly Record");
        h.CellString(1, 3, 1, 1, 0, "Season Record");
        h.CloseGrid();

        h.OpenGrid(false, 400);
        h.BColor("#FFFFDD");
        h.CellString(1, 1, 1, 2, 0, "Week");
        h.CellString(1, 2, 1, 1, 0, "W-L-T");
        h.CellString(1, 3, 1, 1, 0, "Win %");
        h.CellString(1, 4, 1, 1, 0, "W-L-T");
        h.CellString(1, 5, 1, 1, 0, "Win %");
        // Row 1 is the heading just written.
        int row = 2;
        for (const auto& cells : RecordRows(r.status)) {
            const uint8_t n = static_cast<uint8_t>(row);
            h.CellString(n, 1, 0, 2, 0, cells[0]);
            for (int k = 1; k < 5; ++k) h.CellString(n, 0, 0, 1, 0, cells[static_cast<size_t>(k)]);
            ++row;
        }
        h.CloseGrid();
        h.AddBreak();
        h.AddBreak();
    }
    h.CloseFile();
}

// Writes a grid for each formula with two rows for a game that has a range, one for each side of
// the play.
void WriteRangePage(clsHTML& h, const ReportContext& c, const std::vector<FormulaResult>& results,
                    const std::string& file) {
    if (!c.backgroundPicture.empty() && FileExists(c.backgroundPicture)) h.BPic(c.backgroundPicture);
    // This page sets its colour between the picture and the opening of the file, so it does not go
    // through OpenPage.
    h.BColor("#FFFFFF");
    h.OpenFile(file);
    h.BColor("#99FFFF");
    h.OpenGrid(false, 0);
    h.CellString(1, 1, 1, 1, 0, "Korvex Range Report for " + c.weekLabel + " - " + c.date);
    h.CloseGrid();
    h.AddBreak();
    NoFormulasRow(h, c, results);
    const int games = GameCount(c);
    for (const FormulaResult& r : results) {
        h.BColor("#DDDDDD");
        h.OpenGrid(false, 400);
        h.CellString(1, 1, 1, 1, 0, ReportName(r, true));
        h.CloseGrid();
        h.OpenGrid(false, 400);
        h.CellString(1, 1, 1, 1, 0, "Game");
        h.CellString(1, 2, 1, 1, 0, "Line Between");
        h.CellString(1, 3, 1, 1, 0, "Play");
        h.BColor("#FFFFDD");
        const bool totals = r.formula[14] == 1;
        // A formula that did not run keeps its heading, where the name says if its file was
        // missing or unreadable, but gets no game rows.
        if (r.state == FormulaState::Ran) {
            for (int g = 0; g < games; ++g) {
                const std::string a = TeamName(Away(c, g)), hm = TeamName(Home(c, g));
                auto row = [&](const std::string& x, const std::string& y, const std::string& z) {
                    h.CellString(1, 1, 0, 1, 0, x);
                    h.CellString(1, 2, 0, 1, 0, y);
                    h.CellString(1, 3, 0, 1, 0, z);
                };
                // A game without a range still gets a row with blank cells, so the page lists the
                // whole week.
                if (!r.range.filled[static_cast<size_t>(g)]) {
                    row(a + "@" + hm, "   ", "   ");
                    continue;
                }
                // Limits 1 and 2 bound the play on the away team, or UNDER for totals. The second
                // row has the home team from 4 to 5, but OVER from 5 to 4, so the two must not be
                // merged.
                row(a + "@" + hm, Limit(r, 1, g) + " to " + Limit(r, 2, g), totals ? "UNDER" : a);
                if (totals) row(" ", Limit(r, 5, g) + " to " + Limit(r, 4, g), "OVER");
                else row(" ", Limit(r, 4, g) + " to " + Limit(r, 5, g), hm);
            }
        }
        h.CloseGrid();
        h.AddBreak();
    }
    h.CloseFile();
}

// ---------------------------------------------------------------- printouts

namespace {

void PrintCentred(PrintSurface& p, const std::string& title) {
    p.SetFontBold(true);
    p.SetFontUnderline(true);
    // The width is measured after bold is switched on, since the font in force decides it.
    p.SetCurrentX((p.ScaleWidth() - p.TextWidth(title)) / 2);
    p.Print(title, true);
    p.SetFontUnderline(false);
    p.SetFontBold(false);
}

bool NoRoom(PrintSurface& p) { return p.CurrentY() + p.LineHeight() > p.ScaleHeight(); }

}  // namespace

// Prints the games in groups of up to 11 columns, with all formulas below each group before the
// next one starts. Games outside the chosen conference take no column.
void PrintSidesConsensus(PrintSurface& p, const ReportContext& c, const std::vector<FormulaResult>& results) {
    p.SetFontSize(10);
    PrintCentred(p, "Korvex Sides Consensus Report (" + c.conference + ") for " + c.weekLabel + " - Printed " +
                        c.date);
    p.Print("", true);
    if (results.empty()) {
        p.Print(NoFormulasText(c.setName), true);
        return;
    }
    const int games = GameCount(c);
    int first = 0;
    while (first < games) {
        std::vector<int> columns;
        int s = first;
        // The scan passes over games that are not shown and stops after the eleventh column, and
        // the next group begins where it stopped. With 15 shown games the first group has 11
        // columns and the second 4.
        for (; s < games && columns.size() < 11; ++s)
            if (Shown(c, s)) columns.push_back(s);
        // The three heading rows, repeated on a new page when a group splits.
        auto heading = [&] {
            p.SetFontBold(true);
            for (int row = 0; row < 3; ++row) {
                if (row == 2) p.SetFontUnderline(true);
                for (size_t k = 0; k < columns.size(); ++k) {
                    const int g = columns[k];
                    // The first column starts at 2.5 * 670 = 1675 and the eleventh at 12.5 * 670 =
                    // 8375; the space to the left is for the formula name. The pick rows use the
                    // same positions.
                    p.SetCurrentX((static_cast<double>(k) + 2.5) * 670);
                    std::string text;
                    if (row == 0) text = TeamShortName(Away(c, g));
                    else if (row == 1) text = "@" + TeamShortName(Home(c, g));
                    else text = FloatText(c.totals ? c.tables->Total(c.week - 1, g) : c.tables->Spread(c.week - 1, g));
                    p.Print(text, false);
                }
                p.Print("", true);
            }
        };
        // Three heading rows and one formula must fit, or a heading could end a page with nothing
        // below it.
        if (p.CurrentY() + 4 * p.LineHeight() > p.ScaleHeight()) p.NewPage();
        heading();
        for (const FormulaResult& r : results) {
            if (NoRoom(p)) {
                p.NewPage();
                heading();
            }
            p.SetCurrentX(0);
            // The heading leaves underlining on after its third row, so it is switched off before
            // the name is printed.
            p.SetFontUnderline(false);
            p.SetFontBold(true);
            p.Print(ReportName(r, false), false);
            p.SetFontBold(false);
            for (size_t k = 0; k < columns.size(); ++k) {
                p.SetCurrentX((static_cast<double>(k) + 2.5) * 670);
                p.Print(r.picks.size() > static_cast<size_t>(columns[k]) ? r.picks[columns[k]] : "   ", false);
            }
            p.Print("", true);
        }
        // Leaves before the spacing lines, so the last group is not followed by blank ones.
        if (s >= games) break;
        for (int i = 0; i < 4; ++i) p.Print("", true);
        first = s;
    }
}

// Prints the plays of each formula as sentences. Pages end in two ways: when the next line would
// not fit, and between formulas once enough play lines have been printed.
void PrintRangeReport(PrintSurface& p, const ReportContext& c, const std::vector<FormulaResult>& results) {
    p.SetFontSize(10);
    int page = 1;
    // Reads the page number when it is called, so the number has to be raised before the title is
    // printed.
    auto title = [&] {
        PrintCentred(p, "Korvex Range Report for " + c.weekLabel + " - Printed " + c.date + " - Page " +
                            std::to_string(page));
        p.Print("", true);
        p.Print("", true);
    };
    title();
    if (results.empty()) p.Print(NoFormulasText(c.setName), true);
    // Counts the play lines since the last page break; titles, blank lines and "Using" lines are
    // not included.
    int n = 0;
    // A line that would not fit starts the next numbered page itself.
    auto room = [&] {
        if (!NoRoom(p)) return;
        p.NewPage();
        ++page;
        n = 0;
        title();
    };
    auto line = [&](const std::string& text) {
        room();
        p.Print(text, true);
    };
    const int games = GameCount(c);
    for (size_t i = 0; i < results.size(); ++i) {
        const FormulaResult& r = results[i];
        line("");
        // The "Using" line is printed in three pieces, so the room for it is checked once before
        // the first.
        room();
        p.Print("Using ", false);
        p.SetFontBold(true);
        p.Print(ReportName(r, true), false);
        p.SetFontBold(false);
        p.Print(", the following will result in a play:", true);
        const bool totals = r.formula[14] == 1;
        for (int g = 0; g < games && r.state == FormulaState::Ran; ++g) {
            // Unlike the range page, the printout leaves out games of other conferences and games
            // without a range.
            if (!Shown(c, g) || !r.range.filled[static_cast<size_t>(g)]) continue;
            const std::string a = TeamName(Away(c, g)), h = TeamName(Home(c, g));
            if (totals) {
                line("In " + a + "/" + h + " play UNDER between " + Limit(r, 1, g) + " and " + Limit(r, 2, g) +
                     " and play OVER between " + Limit(r, 5, g) + " and " + Limit(r, 4, g));
                n += 1;
            } else {
                line("If the line is " + Limit(r, 1, g) + " to " + Limit(r, 2, g) + " then play " + a);
                line(" if it's " + Limit(r, 4, g) + " to " + Limit(r, 5, g) + " then play " + h);
                n += 2;
            }
        }
        // With 38 play lines another two still make 40 and the page goes on; with 39 a new one
        // starts. After the last formula there is no break, which would print a page with only a
        // title.
        if (n + 2 > 40 && i + 1 < results.size()) {
            n = 0;
            p.NewPage();
            ++page;
            title();
        }
    }
}

}  // namespace kvx::predict
