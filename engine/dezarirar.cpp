/*
 * Runs a formula search for a host and looks after the component's state around it. TestFormulas
 * has a RunState check the request, points fs_ and conf_ at that run's copies while it works, and
 * points them back at the shared tables whether the run returns or throws. BeginCall and Report
 * keep the error state of a call.
 */
#include "engine/dezarirar.h"

#include <algorithm>

#include "engine/run.h"
#include "platform/files.h"
#include "platform/services.h"

namespace kvx {


DEZarirar::DEZarirar(SharedTables& tables)
    : ProgramFolder(kvx::ProgramFolder()),
      tables_(tables),
      fs_(tables.FormulaSettings.data()),
      conf_(&tables.ConfRatings) {}

DEZarirar::~DEZarirar() = default;

// A call made while inRun_ is set changes nothing here, so it keeps the run's copies and the
// errors already reported.
void DEZarirar::BeginCall() {
    if (inRun_) return;
    fs_ = tables_.FormulaSettings.data();
    conf_ = &tables_.ConfRatings;
    codes_ = tables_.ConferenceCodes;
    lastError_.clear();
    reported_.clear();
}

// A repeated text is dropped before it reaches lastError_: after A, B, A, LastError() is still B.
void DEZarirar::Report(const std::string& text) {
    if (std::find(reported_.begin(), reported_.end(), text) != reported_.end()) return;
    reported_.push_back(text);
    lastError_ = text;
    // The program's errors show their description in a plain message box.
    if (Messages) Messages->Show(text, {}, MsgButtons::OK, MsgIcon::None);
}

void DEZarirar::ClearBest() {
    BestFormula.fill(0);
    WorstFormula.fill(0);
}

bool DEZarirar::TestFormulas(bool sortByWin, int homeTeam, int awayTeam, const FormulaVector& fromFormula,
                             const FormulaVector& toFormula, bool saveFiles, const LimitsArray& limits,
                             bool weeklyReport, bool quickMode, bool singleGame) {
    BeginCall();
    engine::RunState rs(*this, sortByWin, homeTeam, awayTeam, fromFormula, toFormula, saveFiles, limits,
                        weeklyReport, quickMode, singleGame);
    if (std::string problem = rs.Validate(); !problem.empty()) {
        Report(problem);
        return false;
    }
    // The run reads its own copies of the settings and conference ratings, so
    // the windows' tables are never written from under them.
    inRun_ = true;
    // The keys hold no game data, so averages kept from an earlier run could be stale once the
    // tables change.
    sideAverages_.clear();
    fs_ = rs.fs.data();
    conf_ = &rs.conf;
    codes_ = rs.codes;
    try {
        rs.Run();
    } catch (...) {
        // rs is destroyed as the exception leaves, so fs_ and conf_ must stop pointing into it
        // first.
        inRun_ = false;
        sideAverages_.clear();
        fs_ = tables_.FormulaSettings.data();
        conf_ = &tables_.ConfRatings;
        throw;
    }
    inRun_ = false;
    sideAverages_.clear();
    fs_ = tables_.FormulaSettings.data();
    conf_ = &tables_.ConfRatings;
    return true;
}

}  // namespace kvx
