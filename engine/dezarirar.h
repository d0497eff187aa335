#pragma once
// The calculation component: team statistics, power ratings, game predictions
// and formula searches over the shared tables. It has no surface; hosts call
// its methods and subscribe to its events, which are raised synchronously
// inside the call that causes them. It never touches a window: messages go
// through the MessageService the host gives it.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "season/tables.h"

namespace kvx {

class MessageService;

using FormulaVector = std::array<float, kFormulaSlots>;
using FormulaRecord = std::array<float, 16>;   // best/worst layout
using TotalsArray = std::array<float, 21>;
using AveragesArray = std::array<float, 34>;
using LimitsArray = std::array<float, kSaveLimits>;

inline constexpr int kPowerRows = 301;         // team numbers or conference rows
using PowerRowValues = std::array<float, 7>;
using PowerTableArray = std::array<PowerRowValues, kPowerRows>;

// Week rows (global week numbers from 0) by 301 team or conference columns,
// sized from the loaded weeks.
template <class T>
class WeekTable {
public:
    void Reset(int weeks, T fill) {
        weeks_ = weeks;
        values_.assign(static_cast<size_t>(weeks) * kPowerRows, fill);
    }
    int Weeks() const { return weeks_; }
    T& operator()(int week, int column) { return values_[static_cast<size_t>(week) * kPowerRows + column]; }
    T operator()(int week, int column) const { return values_[static_cast<size_t>(week) * kPowerRows + column]; }

private:
    int weeks_ = 0;
    std::vector<T> values_;
};

// One row of the per-game results of a week. An empty row is a slot that was
// not predicted. Pick: the picked team, 1000 under, 1001 over, -1 none.
struct WeeklyRow {
    bool Empty = true;
    int Pick = -1;
    std::string Result;      // "Win", "Tie", "Loss" or empty
    float Home = 0, Away = 0;  // predicted points
};
using WeeklyTable = std::array<WeeklyRow, kSlotsPerWeek>;

// Which evaluator a search uses. Automatic: the fast one whenever more than
// one combination runs; the straight one is the reference it must match.
enum class SearchEvaluator { Automatic, Straight, Fast };

namespace engine {
class RunState;
}

class DEZarirar {
public:
    explicit DEZarirar(SharedTables& tables);
    ~DEZarirar();
    DEZarirar(const DEZarirar&) = delete;
    DEZarirar& operator=(const DEZarirar&) = delete;

    // ---- events, in declaration order ----
    std::function<void(const TotalsArray& teamTotals, const TotalsArray& opponentTotals,
                       const AveragesArray& teamAverages, const AveragesArray& opponentAverages)>
        Stats;
    std::function<void(const PowerTableArray& ratings, const WeekTable<float>& offenseMargins,
                       const WeekTable<float>& defenseMargins, const WeekTable<int>& opponents,
                       int oneTeam)>
        PowerRating;
    std::function<void(const WeeklyTable& results)> Weekly;
    std::function<void(const FormulaRecord& best, const FormulaRecord& worst, const std::string& percent,
                       const std::string& status)>
        Progress;
    std::function<void()> Finished;

    // ---- methods, in member order ----

    // Evaluates the formulas between from and to over the weeks from[13] to
    // to[13]. Every caller passes the shared game table, so it is read from the
    // tables directly. Returns false, with a message and no event, when the
    // request cannot run (weeks outside the loaded ones, an impossible option);
    // otherwise the run ends with the final Progress and Finished. from, to,
    // the options of FormulaSettings, the limits, week labels and conference
    // codes are copied when the run starts; nothing shared is written, so a
    // host may run it on a worker thread as long as nobody changes the game
    // tables meanwhile. Events are raised on the calling thread; the stop
    // request (StopFlag, else the shared StopRequested) is read once per
    // combination.
    bool TestFormulas(bool sortByWin, int homeTeam, int awayTeam, const FormulaVector& fromFormula,
                      const FormulaVector& toFormula, bool saveFiles, const LimitsArray& limits,
                      bool weeklyReport, bool quickMode, bool singleGame = false);
    void ClearBest();
    // Team mode (oneTeam 0): team >= 0 rates that team, team < 0 every team
    // with a game in the week; conference mode (oneTeam -1): team is a
    // conference row. Raises PowerRating; false (reported) when the request is
    // outside the tables.
    bool CalcCollegePR(int week, int team, int oneTeam = 0);
    // Team mode over the given teams in one pass: each row of PowerTable as a
    // one-team request for that team gives it, whether or not the team plays
    // in the week; one PowerRating at the end (LoopIndex the last team). False
    // (reported, no event) for a week outside the loaded ones or a team
    // outside the team table.
    bool CalcCollegePRTeams(int week, const std::vector<int>& teams);
    // Rates conference row team (confMode != 0), one team (team >= 0) or every
    // team (team < 0) without conference scaling; no event.
    bool CalcPowerRating(int week, int team, int confMode);
    void lastgame_opponent(int team, int week, const int& games);
    void lastgame_team(int team, int week, const int& games);
    void highlowopp(const std::string& team, const int& highWeek, const int& highSlot, const int& lowWeek,
                    const int& lowSlot);
    void highlowtem(const std::string& team, const int& highWeek, const int& highSlot, const int& lowWeek,
                    const int& lowSlot);

    // ---- members the hosts read ----
    FormulaRecord BestFormula{};
    FormulaRecord WorstFormula{};
    TotalsArray TeamTotals{};
    TotalsArray OpponentTotals{};
    AveragesArray TeamAverages{};
    AveragesArray OpponentAverages{};
    PowerTableArray PowerTable{};
    WeekTable<int> WeekOpponents;       // -1: no game that week
    WeekTable<float> OffenseMargins;
    WeekTable<float> DefenseMargins;
    int LoopIndex = -1;                 // last team or conference row rated; -1 none
    WeeklyTable WeeklyResults{};
    std::vector<float> GameStats;
    int64_t CombinationTotal = 0;
    int64_t CombinationCount = 0;
    float CurrentRolling = 0;

    // ---- what the host provides ----
    std::filesystem::path ProgramFolder;          // where Good/Bad files and FormulaList.txt go
    MessageService* Messages = nullptr;           // errors are reported here (once per call)
    std::function<std::chrono::system_clock::time_point()> Clock;  // for FormulaList.txt stamps
    SearchEvaluator Evaluator = SearchEvaluator::Automatic;
    int Threads = 0;                              // fast evaluator workers; 0 = one per core
    std::atomic<bool>* StopFlag = nullptr;        // null: the shared StopRequested
    // The options a run reads (slots 10-25), copied at its start in place of
    // the shared FormulaSettings; a worker run gets its own so it never
    // depends on what the windows hold meanwhile. Null: the shared table.
    const FormulaVector* Options = nullptr;

    // The last error reported, empty when the last call had none.
    const std::string& LastError() const { return lastError_; }
    // Why the last search that saved formulas did not write FormulaList.txt
    // ("No space left on device"), so the list in the folder is an earlier
    // search's; empty when it wrote it. Searches that save nothing leave it.
    const std::string& ListNotWritten() const { return listNotWritten_; }

private:
    friend class engine::RunState;

    struct Tracker {
        int highMargin = -100, lowMargin = 100;
        int highWeek = -1, highSlot = -1, lowWeek = -1, lowSlot = -1;
    };

    // Statistics of one side; returns whether the opponent side would raise
    // Stats (false when a division failed with a non-zero dividend).
    bool ComputeSide(bool opponent, int team, int week, int games);
    void Subtract(bool opponent, int team, int week, int slot);
    void Discard(bool opponent, int team, const Tracker& t);

    // Power ratings.
    int ConferenceRow(const std::string& code) const;
    std::string RowCode(int row) const;
    bool ValidRatingWeek(int week);
    void ResetPowerTables();
    void FirstPass(int week, int t, bool confMode, bool record, float* off, float* def);
    // The averages [0] and [1] of a side's statistics, as ComputeSide
    // leaves them.
    void SideAverages(bool opponent, int team, int week, int games, float& v0, float& v1);
    void RateTeam(int week, int team, bool scale, bool record);
    void RateConference(int week, int row);
    void ScheduleStrength(int week, int t, bool confMode, bool scale);
    void RateTeams(int week, const std::vector<int>& teams);
    int LookBack(int week) const;

    void Report(const std::string& text);
    void BeginCall();

    SharedTables& tables_;
    float* fs_;                                           // the settings being read
    std::array<std::array<float, kConfCols>, kConfRows>* conf_;  // the conference ratings in use
    std::vector<std::string> codes_;                      // conference chooser codes in use
    std::vector<char> rated_;                             // PowerTable rows rated this call
    bool inRun_ = false;
    // During a run, the two averages a rating reads of each side's
    // statistics, by side, team, week, games and the options they read: the
    // ratings of every week and rolling value meet the same ones again.
    std::map<std::array<int, 9>, std::pair<float, float>> sideAverages_;
    std::string lastError_;
    std::vector<std::string> reported_;
    std::string listNotWritten_;
};

// Readies the memory the fast search keeps from one search to the next, its
// pages touched once, on a thread of its own, so that the first search of the
// program costs what later ones do. A window that searches calls it as it
// opens; it returns at once, or once an earlier call's readying (a few
// milliseconds) has ended.
void PrepareSearches();

}  // namespace kvx
