#pragma once
// The season loader: reads the chosen season and the ones before it into the
// shared tables, lists their weeks in the week chooser and sets the default
// current week.
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/shell.h"
#include "platform/values.h"
#include "season/season_file.h"
#include "season/tables.h"

namespace kvx {

// The windows the loader works with.
struct LoadServices {
    MessageService& messages;
    ChooserList& weekChooser;   // the main frame's week chooser
    SplashScreen& splash;       // the splash window and its progress bar
    ShellHost& shell;
};

struct LoadRequest {
    std::filesystem::path folder;     // the program folder
    std::string seasonChooserText;    // the season chooser's text, e.g. "2001"
    std::function<double()> today = TodayOleDate;  // the calendar rule's clock
    // The clock the splash's progress keeps its cadence by. A lambda: the
    // address of a standard library function is not one to rely on.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

struct LoadResult {
    enum Outcome { Loaded, NothingLoaded, Refused };
    Outcome outcome = NothingLoaded;
    int seasonsLoaded = 0;
    int recordsLoaded = 0;
    std::vector<std::string> problems;  // what was skipped, as reported to the user
};

// One loader per main frame; it refuses a second load that a handler starts
// while the progress display lets messages run.
class SeasonLoader {
public:
    SeasonLoader(SharedTables& tables, LoadServices services) : t_(tables), s_(services) {}

    // n: seasons to load counting back from the chosen one; lowered for missing
    // season files and counted down to 0 as seasons load.
    LoadResult LOAD_ARRAY(int16_t& n, const LoadRequest& request);
    bool IsLoading() const { return loading_; }

private:
    class Pass;  // one load, in its named steps
    LoadResult Load(int16_t& n, const LoadRequest& request);
    SharedTables& t_;
    LoadServices s_;
    bool loading_ = false;
    // What is told once a session: each crowded week (its season file, week
    // and the games left out), and each season file with a damaged line.
    std::set<std::string> toldOnce_;
};

// The default current week (FormulaSettings slot 13) on `today` for the loaded
// weeks: the calendar rule of the 2001 season; otherwise, and whenever the rule
// would name a week that is not loaded, the last loaded week.
float DefaultCurrentWeek(double today, int seasonStart0, int loadedWeeks, bool chosenIs2001);

// Fields 0 to 28 of game slot g of week block w from a record, as the loader
// maps them (both points -1 for a game without a score).
void FillGameSlot(SharedTables& t, int w, int g, const GameRecord& rec);

// "Wk 3 of 2001"
std::string WeekLabel(int week, int year);

}  // namespace kvx
