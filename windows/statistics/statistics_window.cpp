/*
 * Fills one grid with the week's matchup table, a ranking by one statistic, a team sheet or box
 * scores. Except for box scores, which come from the tables, a handler first sets the state that
 * picks the view (StatCode, AvgSheet, the two check marks) and then sends the engine a request;
 * the engine calls DEZarirar1_Stats during that request, which routes the figures to the visible
 * grid or the rankings' work table. The grid's column count tells which view is showing, and
 * resizing and header clicks go by it. Grid sizes are in twips; column setups take pixels.
 */
#include "windows/statistics/statistics_window.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <filesystem>

#include "engine/windows/formula_editor_controls.h"
#include "output/core/grid_to_html.h"
#include "output/grid_printing.h"
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "season/teams.h"
#include "shell/addresses.h"
#include "shell/main_frame.h"
#include "shell/shell_rules.h"
#include "toolkit/mouse.h"
#include "platform/qt/plain_text.h"

namespace kvx {

namespace {
// The grid's design top; the heading's two lines sit above it.
constexpr double kGridTop = 480;
}  // namespace

// Builds in dependency order: the grid and label, the engine, the menus, the seams, the
// connections, and Form_Load last, because Form_Load already uses the grid, the label and the Help
// menu.
FORM6::FORM6(Main& main, QWidget* parent) : QWidget(parent), main_(main), messages_(main, this) {
    setObjectName("FORM6");
    setWindowTitle("Statistics");
    setProperty("HelpContextID", kHelpStatistics);

    grdStats = new Grid(this);
    grdStats->setObjectName("grdStats");
    lblHeading = PlainLabel(new QLabel(this));  // names teams and formulas
    lblHeading->setObjectName("lblHeading");
    lblHeading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Command2 = new QPushButton("Command2", this);
    Command2->setObjectName("Command2");
    Command2->hide();
    DEZarirar1 = std::make_unique<DEZarirar>(*main_.Services().tables);
    DEZarirar1->Messages = &Messages();
    DEZarirar1->ProgramFolder = main_.Services().programFolder;
    // The callback holds the bare this pointer. The window owns the engine, so the engine does not
    // outlive the object it calls.
    DEZarirar1->Stats = [this](const TotalsArray& hs, const TotalsArray& as, const AveragesArray& ha,
                               const AveragesArray& aa) { DEZarirar1_Stats(hs, as, ha, aa); };

    auto action = [](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    auto menu = [this](const char* name, const char* caption) {
        auto* m = new QMenu(caption, this);
        m->setObjectName(name);
        return m;
    };
    file = menu("file", "&File");
    Print = action(file, "Print", "&Print");
    HTML = action(file, "HTML", "Export to &HTML");
    exit = action(file, "exit", "E&xit");
    view = menu("view", "&View");
    mnuStats = action(view, "mnuStats", "&Stats");
    SIMS = view->addMenu("S&implified Stats");
    SIMS->setObjectName("SIMS");
    LETTS = action(SIMS, "LETTS", "&Letters");
    NUMS = action(SIMS, "NUMS", "&Numbers");
    LETTS->setCheckable(true);
    NUMS->setCheckable(true);
    totals = menu("totals", "&Totals");
    TTS = action(totals, "TTS", "&Team");
    totalsOffensive = totals->addMenu("&Offensive");
    totalsDefensive = totals->addMenu("&Defensive");
    averages = menu("averages", "&Averages");
    TAS = action(averages, "TAS", "&Team");
    OFF = averages->addMenu("&Offensive");
    OFF->setObjectName("OFF");
    AVDEF = averages->addMenu("&Defensive");
    AVDEF->setObjectName("AVDEF");
    for (const StatCommand& c : StatCommands()) {
        // Three menu kinds are tested and whatever is left goes to AVDEF, so a new StatMenu value
        // needs a branch of its own here or its commands land among the defensive averages.
        QMenu* sub = c.menu == StatMenu::TotalsOffensive   ? totalsOffensive
                     : c.menu == StatMenu::TotalsDefensive ? totalsDefensive
                     : c.menu == StatMenu::AveragesOffensive ? OFF
                                                             : AVDEF;
        QAction* a = action(sub, c.control, c.caption);
        // The lambda keeps a reference to the entry, not a copy, so the list StatCommands() gives
        // must outlive the window.
        connect(a, &QAction::triggered, this, [this, &c] { Guarded([&] { RunStatCommand(c); }); });
    }
    // Listed for completeness of the menus; they carry no command.
    mnuOTOP = action(totalsOffensive, "mnuOTOP", "&Time of Possession");
    mnuDTOP = action(totalsDefensive, "mnuDTOP", "&Time of Possession");
    boxscores = menu("boxscores", "&Boxscores");
    BXST = action(boxscores, "BXST", "&Team");
    BXSW = action(boxscores, "BXSW", "&Week");
    WEEKNUM = menu("WEEKNUM", "");
    // Captions and numbers are placeholders until RefreshStatistics gives each used item its week.
    // Item 0 starts as "Week 01" with number 0, since arg pads to two digits with '0'.
    for (int i = 0; i < kWeekMenuItems; ++i) {
        const QString caption = QString("Week %1").arg(i + 1, 2, 10, QChar('0'));
        WK02[static_cast<size_t>(i)] = WEEKNUM->addAction(caption);
        WK02[static_cast<size_t>(i)]->setObjectName("WK02");
        WK02[static_cast<size_t>(i)]->setData(i);
    }
    Help = menu("Help", "&Help");
    Teams = menu("Teams", "");
    TeamList = new QMenu("Team List", this);
    TeamList->setObjectName("TeamList");

    // exec blocks until the menu closes. An action without data counts as a dismissed menu, so an
    // item must be given its number with setData before it can be chosen.
    showPopup = [](QMenu& m, const QPoint& at) -> std::optional<int> {
        QAction* chosen = m.exec(at);
        if (!chosen || !chosen->data().isValid()) return std::nullopt;
        return chosen->data().toInt();
    };
    // A live editor's own box wins even when it disagrees with the setting. Without one, a 0 in
    // FormulaSettings[9] means season to date and a 4 does not.
    seasonToDate = [this] {
        const FormulaEditorControls& editor = EditorOrNone(main_.EditorControls());
        if (editor.Live()) return editor.STD();
        // Without the editor its box follows the rolling games, as a load of
        // the editor would set it.
        return Tables().FormulaSettings[9] == 0;
    };
    printDialog = [this] { return ShowPrintDialog(this); };

    connect(Command2, &QPushButton::clicked, this, &FORM6::Command2_Click);
    connect(mnuStats, &QAction::triggered, this, &FORM6::mnuStats_Click);
    connect(exit, &QAction::triggered, this, &FORM6::exit_Click);
    connect(HTML, &QAction::triggered, this, &FORM6::HTML_Click);
    connect(Print, &QAction::triggered, this, &FORM6::Print_Click);
    connect(TAS, &QAction::triggered, this, &FORM6::TAS_Click);
    connect(TTS, &QAction::triggered, this, &FORM6::TTS_Click);
    // The handlers decide the check marks from the state before the click, so
    // the toggle the action made on its own is undone first.
    connect(NUMS, &QAction::triggered, this, [this](bool checked) {
        // setChecked does not emit triggered, so putting the mark back cannot call this handler
        // again. After a click on an unchecked item, checked is true, the mark returns to false,
        // and NUMS_Click sees the unchecked state.
        NUMS->setChecked(!checked);
        NUMS_Click();
    });
    connect(LETTS, &QAction::triggered, this, [this](bool checked) {
        LETTS->setChecked(!checked);
        LETTS_Click();
    });
    connect(BXST, &QAction::triggered, this, &FORM6::BXST_Click);
    connect(BXSW, &QAction::triggered, this, &FORM6::BXSW_Click);
    // The menu is a command of its own: opening it asks for help.
    connect(Help, &QMenu::aboutToShow, this, [this] {
        // Both calls are queued because aboutToShow comes before the menu is on screen: a close
        // made directly here would come too early, with nothing yet to close.
        QMetaObject::invokeMethod(Help, &QMenu::close, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &FORM6::Help_Click, Qt::QueuedConnection);
    });
    // Both rebuild the grid's columns, which the header must not see while it
    // is still handling the click that raised them.
    connect(grdStats, &Grid::ColumnClick, this, &FORM6::grdStats_ColumnClick, Qt::QueuedConnection);
    connect(grdStats, &Grid::DblClick, this, &FORM6::grdStats_DblClick, Qt::QueuedConnection);

    Form_Load();
}

FORM6::~FORM6() = default;

const SharedTables& FORM6::Tables() const { return *main_.Services().tables; }

double FORM6::ScaleHeight() const { return PixelsToTwips(height(), this); }
// Views are centred on the frame's width, while ScaleHeight measures this window.
double FORM6::FrameWidth() const { return main_.Width(); }
// Read this after SetWidth: the column setups are given this figure, and an earlier call would
// hand them the previous view's width.
double FORM6::GridPixels() const { return grdStats->Width() / TwipsPerPixel(this); }

// Falls back to the primary screen when the widget has none, and to a height of 0 when there is no
// screen at all.
double FORM6::ScreenHeightTwips() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return PixelsToTwips(s ? s->geometry().height() : 0, this);
}

// Rows scale with the screen and not with the window, so resizing the window leaves their height
// alone.
int FORM6::RowHeight() const { return RowHeightFor(ScreenHeightTwips()); }

// Catches exceptions derived from std::exception only. A return inside f leaves just the lambda,
// so the grid's redraw comes back on after a success, an early return or a shown failure; a
// handler may therefore switch it off and throw halfway.
template <class F>
void FORM6::Guarded(F&& f) {
    CMouse mouse;
    mouse.SetPointer(11);
    try {
        f();
    } catch (const std::exception& e) {
        Messages().Show(e.what(), "", MsgButtons::OK, MsgIcon::None);
    }
    grdStats->SetRedraw(true);
}

// ---------------------------------------------------------------- load

void FORM6::Form_Load() {
    // The frame's menu bar shows Help at its right end.
    Help->setTitle(QString(QChar(8)) + Help->title());
    grdInvisible.SetRedraw(false);
    grdInvisible.SetFont(GridFont{"Arial", 8.25});
    grdStats->SetFont(GridFont{"Tahoma", 8.25});
    // At 15 twips to the pixel, 9600 by 5400 becomes 640 by 360 pixels.
    resize(TwipsToPixels(9600, this), TwipsToPixels(5400, this));
    grdStats->SetTop(kGridTop);
    ApplyThemeColours(main_.Theme(), !main_.Theme().ThemeOn.empty());
}

void FORM6::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and must not replace the view on screen. A show made by the program rebuilds the
    // matchup table.
    if (!event->spontaneous()) Form_Activate();
}

// Both steps share one guard, so when the refresh throws, the team popup is not rebuilt and keeps
// its former entries.
void FORM6::Form_Activate() {
    Guarded([&] {
        RefreshStatistics();
        BuildTeamPopup();
    });
}

void FORM6::Form_Unload() { TeamList->clear(); }

void FORM6::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Code that changes the heading calls this afterwards, because the label must take the new text's
// size before it can be centred. In a frame 18000 twips wide, a 3000 twip label starts at 9000 -
// 1500 = 7500.
void FORM6::Form_Resize() {
    lblHeading->adjustSize();
    const double labelWidth = PixelsToTwips(lblHeading->width(), this);
    lblHeading->move(TwipsToPixels(FrameWidth() / 2 - labelWidth / 2, this), 0);
    // A view is built when the window shows, before the frame has given it its
    // final size: the grid follows the window as its view's rules place it.
    grdStats->SetLeft(FrameWidth() / 2 - grdStats->Width() / 2);
    FitGridHeight();
}

void FORM6::FitGridHeight() {
    const int k = RowHeight();
    const int rows = grdStats->Rows();
    // Each case repeats the height its view's builder uses, so a change to a builder's height must
    // be made here too, or the next resize undoes it. The default covers the team sheets.
    switch (grdStats->Columns()) {
        case kMatchupColumns: grdStats->SetHeight(RefreshGridHeight(rows, k, ScaleHeight() - 540, ScaleHeight())); break;
        case kRankingColumns: grdStats->SetHeight(RowsHeight(rows, k, ScaleHeight() - 1000)); break;
        case kBoxScoreColumns: grdStats->SetHeight(BoxScoreGridHeight(rows, ScreenHeightTwips())); break;
        default: grdStats->SetHeight(RowsHeight(rows, k)); break;
    }
}

// With no picture set, or its file gone, the grid keeps the background it has;
// SetBackgroundPicture with an empty path is what removes one.
void FORM6::LoadThemePicture() {
    const std::string& picture = main_.Theme().BackgroundPicture;
    if (!picture.empty() && FileExists(picture)) grdStats->LoadBackgroundPicture(QString::fromStdString(picture));
}

// ---------------------------------------------------------------- refresh

void FORM6::RefreshStatistics() {
    CMouse mouse;
    mouse.SetPointer(11);
    // DEZarirar1_Stats routes by this code, so a ranking's code must go before the request, or the
    // games would be taken for ranking figures.
    StatCode = 0;
    const SharedTables& t = Tables();

    const std::vector<int> positions = WeekMenuPositions(main_.cboWeek->count(), t.FormulaSettings[13]);
    for (size_t i = 0; i < WK02.size(); ++i) {
        // Items past the last position are only hidden and keep their old number, which is why
        // BXSW_Click also checks visibility.
        const bool used = i < positions.size();
        WK02[i]->setVisible(used);
        if (!used) continue;
        WK02[i]->setText(main_.cboWeek->itemText(positions[i]));
        WK02[i]->setData(positions[i]);
    }

    // Worked out before the grid is cleared or resized for the new view: if seasonToDate throws,
    // the rows on show survive.
    lblHeading->setText(QString::fromStdString(StatisticsHeading(main_.cboWeek->currentText().toStdString(),
                                                                 seasonToDate && seasonToDate(), t.FormulaSettings[9],
                                                                 t.FormulaSettings[10], t.FormulaSettings[11])));
    Form_Resize();

    grdStats->SetRedraw(false);
    const double W = FrameWidth(), H = ScaleHeight();
    // The width comes before the columns because GridPixels reads it. The clamp keeps a tiny frame
    // from giving a negative size: 40 twips give 0, not -20.
    grdStats->SetWidth(std::max(0.0, W - 60));
    grdStats->SetLeft(W / 2 - grdStats->Width() / 2);
    // Takes back the top that the values view moves to kMatchupValuesTop, so the numbers and
    // grades views start at 480.
    grdStats->SetTop(kGridTop);
    grdStats->SetHeight(std::max(0.0, H - 540));
    SetupStatsColumns();
    RequestWeekGames();
    grdStats->SetHeight(RefreshGridHeight(grdStats->Rows(), RowHeight(), grdStats->Height(), H));
    LoadThemePicture();
    grdStats->SetRedraw(true);
}

void FORM6::SetupStatsColumns() {
    LoadThemePicture();
    // The kvx:: prefix is needed, since the member of the same name hides the free function inside
    // the class. The same holds for the other kvx:: calls here.
    kvx::SetupStatsColumns(*grdStats, GridPixels());
}

void FORM6::RequestWeekGames() {
    Main::BusyScope busy(main_);
    // GameSlot goes with the request and is handed to the matchup row builders during the Stats
    // events that the request raises.
    kvx::RequestWeekGames(*DEZarirar1, Tables(), GameSlot);
}

// Noting the arrival lets TeamSheet tell an answered request from one that raised no event. A
// ranking event writes the work table only, so the visible grid changes later, in ShowRanking; the
// other routes write the grid at once.
void FORM6::DEZarirar1_Stats(const TotalsArray& homeStat, const TotalsArray& awayStat, const AveragesArray& homeAve,
                             const AveragesArray& awayAve) {
    statsArrived_ = true;
    const StatsTarget target = RouteStats(StatCode, AvgSheet, LETTS->isChecked(), NUMS->isChecked());
    switch (target.route) {
        case StatsRoute::Ranking:
            ApplyRankingStats(grdInvisible, StatCode, Tables().FormulaSettings[10] != 0, homeStat, awayStat, homeAve,
                              awayAve);
            break;
        case StatsRoute::MatchupValues: FillMatchupValues(homeAve, awayAve); break;
        case StatsRoute::MatchupNumbers: FillMatchupNumbers(homeAve, awayAve); break;
        case StatsRoute::MatchupGrades: FillMatchupGrades(homeAve, awayAve); break;
        case StatsRoute::AverageSheet: FillAverageSheet(target.homeArrays ? homeAve : awayAve); break;
        case StatsRoute::TotalSheet: FillTotalSheet(target.homeArrays ? homeStat : awayStat); break;
    }
}

void FORM6::FillMatchupValues(const AveragesArray& home, const AveragesArray& away) {
    grdStats->SetTop(kMatchupValuesTop);
    // The builder is told how many rows are already there because games are appended one by one:
    // at five rows a game, the third is built with 10 rows present.
    AppendRows(MatchupValueRows(Tables(), GameSlot, home, away, grdStats->Rows(),
                                !main_.Theme().BackgroundPicture.empty()));
}

void FORM6::FillMatchupNumbers(const AveragesArray& home, const AveragesArray& away) {
    AppendRows(MatchupNumberRows(Tables(), GameSlot, home, away));
}

void FORM6::FillMatchupGrades(const AveragesArray& home, const AveragesArray& away) {
    AppendRows(MatchupGradeRows(Tables(), GameSlot, home, away));
}

void FORM6::AppendRows(const GridView& rows) {
    PlaceView(*grdStats, rows, RowHeight());
    TeamColour = LastTeamColour(rows, TeamColour);
}

void FORM6::NUMS_Click() { Guarded([&] { ToggleView(*NUMS, *LETTS); }); }
void FORM6::LETTS_Click() { Guarded([&] { ToggleView(*LETTS, *NUMS); }); }

// At most one of the two items is checked. With NUMS on, clicking LETTS clears NUMS and checks
// LETTS, giving the grades; clicking LETTS again leaves both clear, giving the values.
void FORM6::ToggleView(QAction& clicked, QAction& other) {
    if (clicked.isChecked()) {
        clicked.setChecked(false);
    } else {
        other.setChecked(false);
        clicked.setChecked(true);
    }
    RefreshStatistics();
}

// ---------------------------------------------------------------- rankings

void FORM6::RunStatCommand(const StatCommand& command) {
    lblHeading->setText(command.heading);
    Form_Resize();
    StatCode = command.code;
    BuildRanking();
}

// Gathers the figures in the work table, sorts them there, and lays the result out in the visible
// grid. Redraw stays off until ShowRanking ends; if a step throws, Guarded turns it on again.
void FORM6::BuildRanking() {
    CMouse mouse;
    mouse.SetPointer(11);
    grdStats->SetRedraw(false);
    SetupWorkTable(grdInvisible, lblHeading->text().toStdString());
    {
        // The inner block ends the busy scope once the engine has answered, before the sorting and
        // layout.
        Main::BusyScope busy(main_);
        RequestRanking(*DEZarirar1, Tables(), grdInvisible);
    }
    // A new ranking opens sorted by column 3, the order that a click on header 3 or 7 brings back.
    SortWorkGrid(3);
    ShowRanking();
}

// Sorts the work table only; nothing changes on screen until ShowRanking lays it out again.
void FORM6::SortWorkGrid(int column) { kvx::SortWorkGrid(grdInvisible, column, StatCode); }

void FORM6::ShowRanking() {
    const SharedTables& t = Tables();
    const int k = RowHeight();
    // Computed whole before the grid changes, so a failure leaves the last view.
    const GridView rows = LayoutRanking(grdInvisible, t, StatCode, t.FormulaSettings[10] != 0);
    grdStats->SetRedraw(false);
    grdStats->Clear(true);
    LoadThemePicture();
    const double W = FrameWidth();
    // The width is set before SetupRankingColumns is given GridPixels. A frame of 18000 twips
    // gives a grid 13500 wide that starts at 2250.
    grdStats->SetWidth(W * 0.75);
    grdStats->SetTop(400);
    grdStats->SetLeft(W / 2 - grdStats->Width() / 2);
    SetupRankingColumns(*grdStats, GridPixels(), StatCode);
    PlaceView(*grdStats, rows, k);
    // An empty ranking has no first cell to read, so the colour falls back to 0.
    TeamColour = rows.cells.empty() ? 0 : rows.cells.front().foreColor;
    grdStats->SetHeight(RowsHeight(rows.rows, k, ScaleHeight() - 1000));
    grdStats->SetRedraw(true);
}

// ---------------------------------------------------------------- sheets

std::optional<int> FORM6::ChooseTeam(double offsetTwips) {
    const QPoint at = main_.Picture1->mapToGlobal(QPoint(TwipsToPixels(RoundHalfEven(offsetTwips), this), 0));
    const std::optional<int> chosen = showPopup ? showPopup(*TeamList, at) : std::nullopt;
    if (!chosen) return std::nullopt;
    if (*chosen < 0 || *chosen >= kTeamCount) return -1;
    return *chosen;
}

void FORM6::TAS_Click() { Guarded([&] { TeamSheet(true); }); }
void FORM6::TTS_Click() { Guarded([&] { TeamSheet(false); }); }

void FORM6::TeamSheet(bool averages) {
    // Set before the request, because DEZarirar1_Stats chooses between the average and total
    // sheets by it.
    AvgSheet = averages;
    // value_or folds a dismissed popup into -1, so both cases show the message here, unlike in
    // BXST_Click.
    const int team = ChooseTeam(averages ? 1800 : 1200).value_or(-1);
    if (team < 0) {
        Messages().Show("No Stats Available", "", MsgButtons::OK, MsgIcon::None);
        return;
    }
    ChosenTeam = team;
    // The heading changes ahead of the request, so the old text is kept: when no Stats event
    // comes, the grid still holds the former view and needs its own heading back.
    const std::string before = lblHeading->text().toStdString();
    lblHeading->setText(QString::fromStdString(SheetHeading(TeamName(team), Tables().FormulaSettings[9])));
    RequestTeamSheet(team);
    if (!statsArrived_) {
        lblHeading->setText(QString::fromStdString(before));
        Messages().Show("No Stats Available", "", MsgButtons::OK, MsgIcon::None);
    }
    Form_Resize();
}

// Relies on the engine calling back before kvx::RequestTeamSheet returns: the flag is cleared, the
// request made, and the flag read straight after. The grid is cleared in the fill methods, so a
// request without an event leaves rows and height as they were.
void FORM6::RequestTeamSheet(int team) {
    grdStats->SetRedraw(false);
    statsArrived_ = false;
    kvx::RequestTeamSheet(*DEZarirar1, Tables(), team, StatCode);
    if (statsArrived_) grdStats->SetHeight(RowsHeight(grdStats->Rows(), RowHeight()));
    grdStats->SetRedraw(true);
}

void FORM6::FillAverageSheet(const AveragesArray& a) {
    // The rows are computed before Clear, so a throw here keeps the old view.
    const std::vector<SheetRow> rows = AverageSheetRows(a);
    grdStats->Clear(true);
    grdStats->SetWidth(FrameWidth() * 0.5);
    grdStats->SetLeft(FrameWidth() / 2 - grdStats->Width() / 2);
    FillSheet(*grdStats, true, rows, GridPixels());
}

void FORM6::FillTotalSheet(const TotalsArray& s) {
    const std::vector<SheetRow> rows = TotalSheetRows(s);
    grdStats->Clear(true);
    grdStats->SetWidth(FrameWidth() * 0.5);
    grdStats->SetLeft(FrameWidth() / 2 - grdStats->Width() / 2);
    FillSheet(*grdStats, false, rows, GridPixels());
}

void FORM6::BuildTeamPopup() {
    // This runs at each activation, so the old entries go first, or every conference would be
    // listed again.
    TeamList->clear();
    std::vector<std::string> list;
    for (int i = 0; i < main_.cboConf->count(); ++i) list.push_back(main_.cboConf->itemText(i).toStdString());
    const SharedTables& t = Tables();
    for (const PopupConference& c : TeamPopup(list, t)) {
        QMenu* sub = TeamList->addMenu(QString::fromStdString(c.code));
        for (int team : c.teams) {
            const std::string& name = t.TeamNames[static_cast<size_t>(team)];
            // A team whose name is empty in the tables is listed under the name TeamName gives.
            // Its number travels as the action's data, which is what showPopup answers.
            QAction* a = sub->addAction(QString::fromStdString(name.empty() ? TeamName(team) : name));
            a->setData(team);
        }
    }
}

// ---------------------------------------------------------------- box scores

void FORM6::BXST_Click() {
    Guarded([&] {
        const std::optional<int> team = ChooseTeam(2800);
        // Dismissing the popup is silent here; only an item that names no team brings the message.
        if (!team) return;
        if (*team < 0) {
            Messages().Show("No Stats Available", "", MsgButtons::OK, MsgIcon::None);
            return;
        }
        ChosenTeam = *team;
        BuildBoxScores(0, *team);
    });
}

void FORM6::BXSW_Click() {
    // Lowers the flag on every way out of the function. It must still be up when WK02_Click runs
    // below, since that method refreshes the matchup table when it is down.
    struct Flag {
        bool& on;
        explicit Flag(bool& f) : on(f) { on = true; }
        ~Flag() { on = false; }
    } up(BoxByWeek);
    const std::optional<int> chosen = showPopup ? showPopup(*WEEKNUM, QCursor::pos()) : std::nullopt;
    if (!chosen) return;
    // The popup answers the week position its item was captioned from.
    for (size_t i = 0; i < WK02.size(); ++i) {
        if (!WK02[i]->isVisible() || WK02[i]->data().toInt() != *chosen) continue;
        WK02_Click(static_cast<int>(i) + 1);
        return;
    }
}

void FORM6::WK02_Click(int index) {
    if (!BoxByWeek) {
        Guarded([&] { RefreshStatistics(); });
        return;
    }
    if (index < 1 || index > kWeekMenuItems) return;
    const QAction* item = WK02[static_cast<size_t>(index - 1)];
    bool ok = false;
    const int position = item->data().toInt(&ok);
    // Positions count from 0 and weeks from 1, hence the + 1. WeekLoaded comes last, so it is
    // asked only about a position that the chooser holds.
    if (!item->isVisible() || !ok || position < 0 || position >= main_.cboWeek->count() ||
        !WeekLoaded(Tables(), position + 1))
        return;
    BuildBoxScores(position + 1, 0);
}

// Catches everything itself, because the path from BXSW_Click does not pass through Guarded; the
// redraw is switched on after the catch for the same reason.
void FORM6::BuildBoxScores(int week, int team) {
    CMouse mouse;
    mouse.SetPointer(11);
    const double screenHeight = ScreenHeightTwips();
    grdStats->SetRedraw(false);
    try {
        const double W = FrameWidth();
        grdStats->SetWidth(static_cast<float>(0.75 * W));
        grdStats->SetLeft(static_cast<float>(W / 2 - grdStats->Width() / 2));
        SetupBoxScoreColumns(*grdStats, GridPixels());
        const bool picture = !main_.Theme().BackgroundPicture.empty();
        GridView rows;
        if (week > 0) {
            LoadThemePicture();
            lblHeading->setText(QString::fromStdString(
                BoxScoreWeekHeading(main_.cboWeek->itemText(week - 1).toStdString())));
            rows = BoxScoresByWeek(Tables(), week, picture);
        } else {
            // No picture belongs to a team.
            grdStats->SetBackgroundPicture(QPixmap());
            lblHeading->setText(QString::fromStdString(BoxScoreTeamHeading(team)));
            std::vector<std::string> weekTexts;
            // The texts go in chooser order, so the entry at index i belongs to week i + 1.
            for (int i = 0; i < main_.cboWeek->count(); ++i) weekTexts.push_back(main_.cboWeek->itemText(i).toStdString());
            rows = BoxScoresByTeam(Tables(), team, weekTexts, picture);
        }
        AppendRows(rows);
        Form_Resize();
        grdStats->SetHeight(BoxScoreGridHeight(grdStats->Rows(), screenHeight));
    } catch (...) {
        Messages().Show(BoxScoreFailureText(std::current_exception()), "", MsgButtons::OK, MsgIcon::None);
    }
    grdStats->SetRedraw(true);
}

// ---------------------------------------------------------------- grid events

void FORM6::grdStats_ColumnClick(int column) {
    Guarded([&] {
        grdStats->SetRedraw(false);
        // The column count is read before anything is rebuilt, so it names the view that was
        // clicked. Sheets and box scores reach the default and return to the matchup table.
        switch (grdStats->Columns()) {
            // A header may carry a menu command, the pass percentage or neither; with neither, the
            // click leaves the table as it is.
            case kMatchupColumns: {
                const MatchupHeaderAction a = MatchupHeaderFor(column);
                if (a.command) {
                    RunStatCommand(*a.command);
                } else if (a.passPercent) {
                    // This column brings no StatCommand, so the steps of RunStatCommand are made
                    // by hand, in the same order.
                    lblHeading->setText(kPassPercentHeading);
                    Form_Resize();
                    StatCode = kPassPercentCode;
                    BuildRanking();
                }
                break;
            }
            case kRankingColumns:
                // Headers 5 to 7 act as 1 to 3: a click on 6 sorts by column 2. Header 4 sorts
                // nothing, and the ranking is shown again in its present order.
                if (column == 1 || column == 5) SortWorkGrid(1);
                else if (column == 3 || column == 7) SortWorkGrid(3);
                else if (column == 2 || column == 6) SortWorkGrid(2);
                ShowRanking();
                break;
            default: RefreshStatistics(); break;
        }
    });
}

void FORM6::grdStats_DblClick(int, int) {
    Guarded([&] {
        StatCode = 0;
        RefreshStatistics();
    });
}

// ---------------------------------------------------------------- menus

void FORM6::Command2_Click() { Guarded([&] { RefreshStatistics(); }); }

void FORM6::mnuStats_Click() {
    Guarded([&] {
        // With both marks clear, RefreshStatistics shows the values view.
        NUMS->setChecked(false);
        LETTS->setChecked(false);
        RefreshStatistics();
    });
}

void FORM6::exit_Click() { ExitProgram(); }

void FORM6::Help_Click() {
    // As a press of F1 in the window: the frame opens the window's topic.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent handles the event before it returns, so the event can live on the stack; postEvent
    // would need one on the heap.
    QApplication::sendEvent(this, &press);
}

void FORM6::HTML_Click() {
    Guarded([&] {
        const std::filesystem::path path = std::filesystem::path(main_.Services().programFolder) / kStatsPage;
        // The browser opens only when the export returns true.
        if (ExportGridPage(Messages(), *grdStats, path, kStatsPageTitle, lblHeading->text().toStdString(),
                           CreditLine(kStatisticsCredit), main_.Theme().BackgroundPicture))
            main_.OpenInBrowser(path.string(), false);
    });
}

void FORM6::Print_Click() {
    Guarded([&] {
        std::optional<GridFont> font;
        // printDialog is passed as it stands at this moment, so a replaced seam takes the place of
        // the real dialog.
        PrintGrid(*grdStats, lblHeading->text().toStdString(), FormatMmDdYyyy(TodayOleDate()), font, true, true, 0, 0,
                  Messages(), printDialog);
    });
}

// ---------------------------------------------------------------- theme

void FORM6::ApplyThemeColours(const ThemeState& theme, bool themed) {
    QPalette pal = lblHeading->palette();
    pal.setColor(QPalette::WindowText, ColorFromWin(themed ? theme.ThemeForeColour : theme.ThemeBackColour));
    lblHeading->setPalette(pal);
}

void FORM6::SetBackgroundPicture(const std::string& path) {
    if (path.empty()) grdStats->SetBackgroundPicture(QPixmap());
    else grdStats->LoadBackgroundPicture(QString::fromStdString(path));
}

// Matches object names across the four statistic submenus, so it finds the two inert Time of
// Possession items as well; a name from another menu gives null.
QAction* FORM6::StatAction(const std::string& control) const {
    for (QMenu* m : {totalsOffensive, totalsDefensive, OFF, AVDEF})
        for (QAction* a : m->actions())
            if (a->objectName().toStdString() == control) return a;
    return nullptr;
}

}  // namespace kvx
