#pragma once
// The Statistics window: the week's matchup table, single-statistic rankings
// and team sheets in one grid, all from the window's own engine, and the box
// scores straight from the game table. It places what windows/statistics/core
// computes.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/dezarirar.h"
#include "platform/qt/messages.h"
#include "shell/frame_messages.h"
#include "shell/child_window.h"
#include "toolkit/grid.h"
#include "windows/statistics/core/statistics.h"

namespace kvx {

class Main;

class FORM6 : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    explicit FORM6(Main& main, QWidget* parent = nullptr);
    ~FORM6() override;

    // Controls.
    Grid* grdStats;
    GridModel grdInvisible;  // the rankings' work table; never shown
    QLabel* lblHeading;
    QPushButton* Command2;
    std::unique_ptr<DEZarirar> DEZarirar1;

    // Menus.
    QMenu* file;
    QAction* Print;
    QAction* HTML;
    QAction* exit;
    QMenu* view;
    QAction* mnuStats;
    QMenu* SIMS;
    QAction* LETTS;
    QAction* NUMS;
    QMenu* totals;
    QAction* TTS;
    QMenu* totalsOffensive;
    QMenu* totalsDefensive;
    QAction* mnuOTOP;
    QAction* mnuDTOP;
    QMenu* averages;
    QAction* TAS;
    QMenu* OFF;
    QMenu* AVDEF;
    QMenu* boxscores;
    QAction* BXST;
    QAction* BXSW;
    QMenu* WEEKNUM;
    std::array<QAction*, kWeekMenuItems> WK02{};
    QMenu* Help;
    QMenu* Teams;
    QMenu* TeamList;  // the "Team List" popup
    // The statistic command of a control name ("PTS" ...); null for none.
    QAction* StatAction(const std::string& control) const;

    // Window state.
    int StatCode = 0;
    int GameSlot = 0;
    bool AvgSheet = false;
    int ChosenTeam = -1;  // the team of the last sheet or box scores; -1 before the first
    int64_t TeamColour = 0;
    bool BoxByWeek = false;  // the week menu is up for box scores

    // Seams. A popup shown at a screen point answers the chosen item's number
    // (a team or a week position), or nothing when dismissed.
    std::function<std::optional<int>(QMenu& menu, const QPoint& globalPos)> showPopup;
    // The formula editor's "season to date" box.
    std::function<bool()> seasonToDate;
    std::function<bool()> printDialog;

    // ChildWindow.
    QAbstractButton* RefreshButton() override { return Command2; }
    void SetBackgroundPicture(const std::string& path) override;
    void ApplyThemeColours(const ThemeState& theme, bool themed) override;
    std::vector<QMenu*> ChildMenus() override { return {file, view, totals, averages, boxscores, Help, Teams}; }

    // Procedures.
    void RefreshStatistics();
    void SetupStatsColumns();
    void RequestWeekGames();
    void BuildRanking();
    void SortWorkGrid(int column);
    void ShowRanking();
    void RequestTeamSheet(int team);
    void FillAverageSheet(const AveragesArray& averages);
    void FillTotalSheet(const TotalsArray& totals);
    void BuildTeamPopup();
    // The matchup table's rows, one game per Stats event.
    void FillMatchupValues(const AveragesArray& home, const AveragesArray& away);
    void FillMatchupNumbers(const AveragesArray& home, const AveragesArray& away);
    void FillMatchupGrades(const AveragesArray& home, const AveragesArray& away);
    // The "Team List" at Main.Picture1's left + offset (twips), its top: the
    // chosen team, -1 for an item that names no team, nothing when dismissed.
    std::optional<int> ChooseTeam(double offsetTwips);
    // Box scores of week position week - 1 of the frame's week chooser when
    // week > 0, else of every earlier week's game of `team`.
    void BuildBoxScores(int week, int team);
    // Runs one statistic command: heading, StatCode, ranking.
    void RunStatCommand(const StatCommand& command);

    // Handlers.
    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Command2_Click();
    void mnuStats_Click();
    void exit_Click();
    void Help_Click();
    void HTML_Click();
    void Print_Click();
    void TAS_Click();
    void TTS_Click();
    void NUMS_Click();
    void LETTS_Click();
    void BXST_Click();
    void BXSW_Click();
    // index: the item of the week menu, from 1.
    void WK02_Click(int index);
    void grdStats_ColumnClick(int column);
    void grdStats_DblClick(int row, int column);
    void DEZarirar1_Stats(const TotalsArray& homeStat, const TotalsArray& awayStat, const AveragesArray& homeAve,
                          const AveragesArray& awayAve);

protected:
    void Form_Unload() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    MessageService& Messages() { return messages_.Get(); }
    const SharedTables& Tables() const;
    // Runs a handler: a failure is shown, and the grid draws again.
    template <class F>
    void Guarded(F&& f);
    void TeamSheet(bool averages);
    void FitGridHeight();
    // Appends a game's or a list's rows; TeamColour keeps the last team's colour.
    void AppendRows(const GridView& rows);
    // Checks a view toggle or unchecks it, unchecks the other, and rebuilds.
    void ToggleView(QAction& clicked, QAction& other);
    void LoadThemePicture();
    double ScaleHeight() const;
    double ScreenHeightTwips() const;
    double FrameWidth() const;
    double GridPixels() const;
    int RowHeight() const;

    Main& main_;
    FrameMessages messages_;
    bool statsArrived_ = false;
};

}  // namespace kvx
