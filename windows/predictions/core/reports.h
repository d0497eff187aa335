#pragma once
// The consensus, all-formulas and range reports: each formula of a set is run
// on its own formula vector (never through the shared FormulaSettings), and
// the pages and printouts are written afterwards from what the runs gave, in
// list order. The runs touch no window, so a worker thread can do them.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dezarirar.h"
#include "output/core/clshtml.h"
#include "output/core/print_surface.h"
#include "season/tables.h"
#include "windows/predictions/core/weekly_rows.h"

namespace kvx::predict {

enum class ReportKind {
    ConsensusPage,   // 20 numbers, slot 12 from the editor
    ConsensusPrint,  // 21 numbers (slot 25 from the file)
    AllConsensus,    // 20 numbers, every week of the season up to the current one
    RangePage,       // 20 numbers, slot 12 from the editor
    RangePrint,      // 21 numbers
};

// What a report takes from the window and the editor when it starts.
struct ReportInputs {
    std::filesystem::path programFolder;  // where the formula files are read
    int week = 0;                         // w: the current week, 1-based
    bool totals = false;                  // chkOU
    bool otherFactors = false;            // otherfac
    bool seasonToDate = false;            // the editor's STD
    LimitsArray limits{};
};

enum class FormulaState { Ran, Missing, Unreadable, Refused };

// What one formula of a set gave.
struct FormulaResult {
    std::string entry;  // as the set lists it
    FormulaState state = FormulaState::Missing;
    FormulaVector formula{};          // the vector that ran
    std::vector<std::string> picks;   // per game slot; "   " for none
    RangeLimits range;
    std::string status;               // the final weekly report (all-formulas report)
    std::string error;                // the engine's refusal
};

// The formula a report runs for one set entry: every slot 0, then the week,
// totals, other factors (and season to date for the pages), then the file's
// numbers. `read` says how the file was read.
FormulaVector ReportFormula(const ReportInputs& in, ReportKind kind, const std::filesystem::path& file,
                            FormulaState& read);

// Runs one set entry on its own engine (one evaluator thread, the given stop
// flag). The shared tables are only read.
FormulaResult RunReportFormula(SharedTables& t, const ReportInputs& in, ReportKind kind, const std::string& entry,
                               std::atomic<bool>* stop);

// Runs every entry, on up to `threads` workers at once (each run has its own
// engine, so the results are those of one run after another); they come back
// in list order. `finished` is told how many are done, from any worker. A
// stop leaves the entries not yet started out.
std::vector<FormulaResult> RunReportSet(SharedTables& t, const ReportInputs& in, ReportKind kind,
                                        const std::vector<std::string>& entries, std::atomic<bool>* stop,
                                        int threads, const std::function<void(int finished)>& finished);

// The name a report shows: up to the first "." (keepExtension: as listed),
// with what went wrong with its file.
std::string ReportName(const FormulaResult& r, bool keepExtension);

// The five cells of each record row of a weekly report: lines whose leading
// number is not 0.
std::vector<std::array<std::string, 5>> RecordRows(const std::string& status);

// What the pages and printouts need besides the results.
struct ReportContext {
    const SharedTables* tables = nullptr;
    int week = 0;              // w
    std::string weekLabel;     // entry w - 1 of the week chooser; empty beyond it
    std::string date;          // mm-dd-yyyy
    bool totals = false;
    std::string conference;    // the chooser's text (printouts)
    bool allConferences = true;
    std::string backgroundPicture;  // the theme's; used when the file exists
    std::string setName;       // the folder the formulas were listed from
};

// Page file names.
const char* ConsensusPageFile(bool totals);
const char* AllConsensusPageFile(bool totals);
const char* RangePageFile(bool totals);

// The pages, written through the window's writer into `file`. Throw
// PageWriteError when the page cannot be written.
void WriteConsensusPage(clsHTML& h, const ReportContext& c, const std::vector<FormulaResult>& results,
                        const std::string& file);
void WriteAllConsensusPage(clsHTML& h, const ReportContext& c, const std::vector<FormulaResult>& results,
                           const std::string& file);
void WriteRangePage(clsHTML& h, const ReportContext& c, const std::vector<FormulaResult>& results,
                    const std::string& file);

// The printouts, on a surface whose job the caller ends.
void PrintSidesConsensus(PrintSurface& p, const ReportContext& c, const std::vector<FormulaResult>& results);
void PrintRangeReport(PrintSurface& p, const ReportContext& c, const std::vector<FormulaResult>& results);

// What a page or printout of a set without formulas (an empty set, or none
// chosen) says under its title, where the formulas' rows would be. The set is
// named because the range reports read other folders than the one the set-up
// frame shows.
std::string NoFormulasText(std::string_view setName);

// The message for a page that was not written whole.
std::string PageMissingMessage(const std::string& file);

}  // namespace kvx::predict
