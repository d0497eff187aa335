#pragma once
// What the Test Formula window keeps on disk: a best or worst formula saved as
// a formula file, the report of every saved formula back-tested in turn, and
// the templates that set a search up again.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dezarirar.h"
#include "engine/formula_file.h"
#include "platform/replace_file.h"
#include "windows/tester/core/tester_core.h"

namespace kvx::tester {

// ---- saving a best or worst formula ----

// The file name an answer to "Please enter a filename" stands for: ".fla" is
// added unless the answer already ends so (in lower case); nothing for an
// empty answer.
std::optional<std::string> SaveFormulaName(std::string_view answer);

// Puts a column of the "Best/Worst" page and the editor's options into the
// formula slots a formula file holds. Boxes 5 and 6 cross (box 5 is the
// rushing %, slot 6); season-to-date clears the rolling weeks. `texts`, when
// given, takes each slot's box text as typed, for a message that quotes it.
void TakeColumn(const FormulaBoxes& column, bool seasonToDate, bool discardHighLow, bool powerRatings,
                FormulaVector& formula, FormulaFileTexts* texts = nullptr);

// The formula file through a temporary file renamed over the old one, so a
// failed write never leaves half a formula behind. On failure `failure` (when
// given) holds the system's reason.
bool SaveFormulaFile(const std::filesystem::path& path, const FormulaVector& formula, FileFailure* failure = nullptr);

// ---- the all-formulas report ----

inline constexpr const char* kReportName = "AllConsensus.txt";
inline constexpr const char* kReportHeader = "HFA Min. Max. Off. Def. Rush. Pass. T/O Mult. Roll.";
inline constexpr const char* kReportWeekHeader = "Week          Weekly Record    Season Record";

// "Korvex All Formula Report for " + week + " - Printed:" + mm-dd-yyyy.
std::string ReportTitle(std::string_view weekText, double today);
// The name up to its first "."; a name without one is shown whole.
std::string ReportName(std::string_view fileName);
// A value's ordinary text, and the signed form the cells are measured by: a
// blank for the sign of 0 or more, no zero before the point (" .5", "-.5").
std::string SignedForm(float value);
// The nine values of a formula under the column header, then "STD" or the
// rolling weeks.
std::string ValuesLine(const FormulaVector& formula);
// "Options: ..." and "Optimized for: ...", or nothing when every slot of the
// line rounds to 0.
std::optional<std::string> OptionsLine(const FormulaVector& formula);
std::optional<std::string> PickFilterLine(const FormulaVector& formula);

// The run's bar: "Progress 50.0% Completed" and its value, or back to
// "Progress" and 0 once the share reaches 100.
BarUpdate AllFormulasBar(int done, int count);

// What a run is given, taken on the window's thread before it starts.
struct AllFormulasJob {
    std::filesystem::path folder;     // the editor list's own folder
    std::vector<std::string> names;   // the editor's formula files, in list order
    std::string title;                // ReportTitle
    float seasonToDate = 0;           // the editor's season-to-date box
    float otherFactors = 0;           // the tester's Other Factors box
    int beginWeek = -1, endWeek = -1; // week list positions
    FormulaVector formulaTo{};        // the window's upper-bound formula before the run
};

// One run over every formula file. It lives on the worker thread with its
// own engine over a copy of the tables, so the window's tables are never
// written from under it; the window only hears the bar.
class AllFormulasRun {
public:
    AllFormulasRun(DEZarirar& engine, SharedTables& tables, const std::atomic<bool>& stop);

    // Tests each formula as stored and returns the report text. The bar
    // hears every change of the progress bar ("Stopped" when stopped).
    std::string Run(const AllFormulasJob& job, const std::function<void(const BarUpdate&)>& bar);
    bool Stopped() const { return stopped_; }
    const FormulaVector& FormulaTo() const { return formulaTo_; }

    bool AllFormRunning = false;
    int16_t AllFormCount = 0;
    int16_t AllFormDone = 0;

private:
    void Progress(const std::string& percent, const std::string& result);

    DEZarirar& engine_;
    SharedTables& tables_;
    const std::atomic<bool>& stop_;
    std::string report_;
    std::function<void(const BarUpdate&)> bar_;
    FormulaVector formulaTo_{};
    bool stopped_ = false;
};

// Copies every table a formula test reads (the stop flag excepted).
void CopyTables(const SharedTables& from, SharedTables& to);

// ---- templates ----

// The controls a template holds; range rows 1 to 9 as on the window.
struct TemplateFields {
    std::array<std::string, 2> rolling{};
    std::array<std::string, 10> from{}, to{};
    int home = 0, away = 0, favorites = 0, underdogs = 0, weekly = 0, quick = 0;  // check values 0 to 2
    int singleGame = 0;
    int homeTeam = -1, awayTeam = -1;  // list indexes, -1 none
    int saveFormulas = 0;
    std::array<std::string, 4> limits{};  // unit low, unit high, percent low, percent high
    bool sortByUnit = true, sortByWin = false;
    int beginWeek = 0, endWeek = 0;
};

inline constexpr int kTemplateFields = 46;

// "Default.ftp" kept; "x" and "xftp" ... : ".ftp" added unless the last three
// characters are "ftp" in any case.
std::string TemplateFileName(std::string_view chosen);
// The 46 fields joined by commas after the 14 blanks of the second print
// zone, CR LF at the end.
std::string TemplateLine(const TemplateFields& fields);

struct TemplateParse {
    std::optional<TemplateFields> fields;
    int badField = -1;    // the first field that cannot be applied
    std::string problem;  // what is wrong with it
};
// Reads the first line of a template file whole and checks every field
// against the lists it indexes (entry counts of the two team lists), so a bad
// file changes nothing.
TemplateParse ParseTemplate(std::string_view bytes, int homeTeams, int awayTeams);

// A week field within the list (0 to lastIndex) as it is; anything else the
// fallback.
int TemplateWeek(int field, int lastIndex, int fallback);

}  // namespace kvx::tester
