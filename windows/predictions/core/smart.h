#pragma once
// Smart predictions: each game of the current week predicted with the best
// formula a quick search finds for that game's two teams over the weeks just
// before it. Everything here works on a snapshot of the formula, so a run
// never changes the user's formula.
#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/dezarirar.h"
#include "season/tables.h"

namespace kvx::predict {

// The search ranges of a game: From and To over the formula slots.
struct SmartRanges {
    FormulaVector from{}, to{};
};
// settings: the formula when the run starts (slot 13 the current week, the
// options of slots 10-12 and 15-17 kept); totals: chkOU; pool: chkPool.
SmartRanges SmartSearchRanges(const FormulaVector& settings, bool totals, bool pool);

// "W" + the week (slot 13 as text) + home + away (each cut to three
// characters) + ".FLA".
std::string SmartFileName(float week, int home, int away);
// A name already written in this run gets "_2" (then "_3" ...) before its
// extension; the name taken is added to `written`.
std::string UniqueSmartFileName(const std::string& name, std::set<std::string>& written);

// The formula a game is predicted with: the snapshot with slots 0-9 from the
// search's best and no conference filter. Best holds rushing % in entry 5 and
// passing % in entry 6.
FormulaVector SmartFormula(const FormulaVector& snapshot, const FormulaRecord& best);

struct SmartGame {
    int slot = 0;  // the game slot of the week, counted from 0
    int home = 0, away = 0;
};

// The games of the week of slot 13 as its season file lists them; the file is
// the one whose year ends the week label. Empty `error` when it was read.
std::vector<SmartGame> SmartWeekGames(const SharedTables& t, const std::filesystem::path& folder,
                                      const std::string& weekLabel, float week, std::string& error);

// One game's outcome.
struct SmartResult {
    SmartGame game;
    FormulaVector formula{};  // what the game was predicted with
    WeeklyTable results{};    // the prediction run's Weekly results
    bool predicted = false;
    std::string file;         // the formula file written, empty for none
    std::string note;         // a renamed file or a refusal
};

struct SmartInputs {
    FormulaVector settings{};  // the snapshot
    bool totals = false, pool = false;
    bool saveFormulas = false;  // sFomulas
    std::filesystem::path programFolder;
    LimitsArray limits{};
};

// Searches and predicts the games in order on engines of its own; `done` is
// told each game's result as it finishes. Stops between games (and inside a
// search) when `stop` is set.
void RunSmartWeek(SharedTables& t, const SmartInputs& in, const std::vector<SmartGame>& games,
                  std::atomic<bool>* stop, const std::function<void(const SmartResult&)>& done);

}  // namespace kvx::predict
