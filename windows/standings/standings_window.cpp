/*
 * Shows a win and loss table filtered by conference and check boxes, and lets the same grid turn
 * into one team's schedule or lie under a chart of its points. A change of choice runs
 * ApplyFilters, which turns the boxes into flags and calls wl to count the rows, fill the grid and
 * size it. A click on a cell picks SelectedTeam and opens the schedule or the chart. The grid's
 * column count is the mark of which table it holds, and the click, resize and print code all read
 * it. Printing and export work from the grid as it stands, while the update check writes a page
 * for the viewer.
 */
#include "windows/standings/standings_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <filesystem>

#include "output/core/grid_to_html.h"
#include "output/core/rtf.h"
#include "output/grid_printing.h"
#include "output/update_checker.h"
#include "output/viewer.h"
#include "platform/files.h"
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "platform/run_step.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "shell/addresses.h"
#include "shell/main_frame.h"
#include "shell/named_control.h"
#include "shell/shell_rules.h"
#include "shell/version.h"
#include "toolkit/mouse.h"
#include "toolkit/picture_face.h"

namespace kvx {

namespace {
constexpr int64_t kWhite = 0xFFFFFF;
constexpr int64_t kRed = 0xFF;

int CheckValue(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

std::string Today() { return FormatMmDdYyyy(TodayOleDate()); }
}  // namespace

Form1::Form1(Main& main, QWidget* parent) : QWidget(parent), main_(main), messages_(main, this) {
    setObjectName("Form1");
    setWindowTitle("Standings");
    // Hlp_Click relies on this topic number when it sends F1 to the window.
    setProperty("HelpContextID", kHelpStandings);

    auto box = [this](const char* name, const char* caption) { return NamedControl<QCheckBox>(this, name, caption); };
    cboConf = new QComboBox(this);
    cboConf->setObjectName("cboConf");
    allgames = box("allgames", "All Games");
    Home = box("Home", "Home");
    Away = box("Away", "Away");
    Fav = box("Fav", "Favorite");
    adog = box("adog", "Underdog");
    chkInConf = box("chkInConf", "Intra- Conference");
    cmdUpdate = new QPushButton("Update", this);
    cmdUpdate->setObjectName("cmdUpdate");
    // Hidden, but still wired to ApplyFilters, so a click made in code rebuilds the table.
    cmdUpdate->hide();
    grdTeam = new Grid(this);
    grdTeam->setObjectName("grdTeam");
    Graph1 = new ZozorAzodPro(this);
    Graph1->setObjectName("Graph1");
    Graph1->hide();
    Graph1->SetMessageService(&Messages());
    // Kept in a member and handed to the print calls, so another answer can be put in its place.
    printDialog = [this] { return ShowPrintDialog(this); };
    Update1 = new UpdateChecker(main_.Services().settings, this);
    Update1->setObjectName("Update1");
    Update1->SetCurrentVersion(QString::fromStdString(RunningVersion()));

    // Design positions, in twips; the top row is laid out by the resizer.
    for (QWidget* w : std::initializer_list<QWidget*>{cboConf, chkInConf, Home, Away, Fav, adog})
        w->setGeometry(0, TwipsToPixels(60, this), TwipsToPixels(1200, this), TwipsToPixels(315, this));
    // In the margin left of the grid, above it where a narrow frame leaves
    // too little room.
    allgames->move(TwipsToPixels(60, this), TwipsToPixels(560, this));
    // chkInConf is left out because ApplyThemeColours dresses it with a style sheet.
    for (QCheckBox* b : {allgames, Home, Away, Fav, adog}) StyleFilterBox(b);
    chkInConf->setAutoFillBackground(true);
    allgames->resize(allgames->sizeHint());
    // The grid was made after this box and would otherwise lie over it where the two meet.
    allgames->raise();

    file = new QMenu("&File", this);
    file->setObjectName("file");
    Print = file->addAction("&Print");
    HTMLPrintx = file->addAction("&HTML Print");
    Export = file->addAction("&Export to HTML");
    ToolBarText = file->addAction("Toolbar Text Off");
    ToolBarText->setCheckable(true);
    exit = file->addAction("E&xit");
    help = new QMenu("&Help", this);
    help->setObjectName("help");
    Hlp = help->addAction("&Help");
    statspage = help->addAction("Go to the &stats page");
    web = help->addAction("&Go to our web page");
    email = help->addAction("&Send us E-Mail");
    About = help->addAction("&About");
    Update = help->addAction("Check for &Update");

    // This signal also fires when code changes the index, which is why the combo is filled and
    // preset under a QSignalBlocker. The boxes use clicked, which setChecked does not emit.
    connect(cboConf, &QComboBox::currentIndexChanged, this, [this](int) { cboConf_Click(); });
    connect(allgames, &QCheckBox::clicked, this, &Form1::allgames_Click);
    connect(Home, &QCheckBox::clicked, this, &Form1::Home_Click);
    connect(Away, &QCheckBox::clicked, this, &Form1::Away_Click);
    connect(Fav, &QCheckBox::clicked, this, &Form1::Fav_Click);
    connect(adog, &QCheckBox::clicked, this, &Form1::adog_Click);
    connect(chkInConf, &QCheckBox::clicked, this, &Form1::chkInConf_Click);
    connect(cmdUpdate, &QPushButton::clicked, this, &Form1::cmdUpdate_Click);
    connect(grdTeam, &Grid::ColumnClick, this, &Form1::grdTeam_ColumnClick);
    connect(grdTeam, &Grid::CellClick, this, &Form1::grdTeam_CellClick);
    connect(Graph1, &ZozorAzodPro::Click, this, &Form1::Graph1_Click);
    connect(Print, &QAction::triggered, this, &Form1::Print_Click);
    connect(HTMLPrintx, &QAction::triggered, this, &Form1::HTMLPrintx_Click);
    connect(Export, &QAction::triggered, this, &Form1::Export_Click);
    connect(ToolBarText, &QAction::triggered, this, &Form1::ToolBarText_Click);
    connect(exit, &QAction::triggered, this, &Form1::exit_Click);
    connect(Hlp, &QAction::triggered, this, &Form1::Hlp_Click);
    connect(statspage, &QAction::triggered, this, &Form1::statspage_Click);
    connect(web, &QAction::triggered, this, &Form1::web_Click);
    connect(email, &QAction::triggered, this, &Form1::email_Click);
    connect(About, &QAction::triggered, this, &Form1::About_Click);
    connect(Update, &QAction::triggered, this, &Form1::Update_Click);
    connect(Update1, &UpdateChecker::NoConnection, this, &Form1::Update1_NoConnection);
    connect(Update1, &UpdateChecker::UpToDate, this, &Form1::Update1_UpToDate);
    connect(Update1, &UpdateChecker::UpdateAvailable, this, &Form1::Update1_UpdateAvailable);

    // Comes last because loading uses the combo, boxes, grid and menus made above.
    Form_Load();
}

Form1::~Form1() = default;

// May be null, so the code that reads or saves a setting tests it first.
SettingsStore* Form1::Settings() const { return main_.Services().settings; }

// Dereferenced without a test: the services must carry tables for as long as the window lives.
const SharedTables& Form1::Tables() const { return *main_.Services().tables; }

// These give the window's own size in twips, the unit of the grid's setters; main_.Width() is the
// frame's and can differ.
double Form1::ScaleHeight() const { return PixelsToTwips(height(), this); }
double Form1::ScaleWidth() const { return PixelsToTwips(width(), this); }

void Form1::StyleFilterBox(QCheckBox* b) {
    // The check boxes wear the frame's picture when there is one, else sit on
    // the button face, so their red and black captions stay readable on any
    // theme.
    if (!main_.Picture().isNull()) {
        WearPicture(b, main_.Picture());
        // "All Games" stays out of the red and black marking, here as in wl.
        if (b != allgames) ColourFilterCaption(b);
        return;
    }
    QPalette pal = b->palette();
    pal.setColor(QPalette::Window, ColorFromWin(kButtonFace));
    b->setPalette(pal);
    b->setAutoFillBackground(true);
}

void Form1::ColourFilterCaption(QCheckBox* b) {
    // Red for a ticked filter, black for the others; on the picture only as
    // much lighter as it takes to be read there.
    QPalette pal = b->palette();
    // The colour depends on the tick at this moment, so it has to be set again after each change;
    // wl does so on every rebuild.
    pal.setColor(QPalette::WindowText, ReadableCaption(*b, ColorFromWin(b->isChecked() ? kRed : 0)));
    b->setPalette(pal);
}

// ---------------------------------------------------------------- load

void Form1::Form_Load() {
    // At 15 twips to the pixel this is 640 by 360 pixels. The steps below depend on their order:
    // the combo is filled before the stored choice is set, and the choice is set before the table
    // is built.
    RunStep([&] { resize(TwipsToPixels(9600, this), TwipsToPixels(5400, this)); });
    RunStep([&] {
        resizer_ = std::make_unique<cResizer>();
        resizer_->AddRule(10, this, 50, {cboConf, chkInConf, Home, Away, Fav, adog});
        resizer_->TargetForm(this);
    });
    RunStep([&] { FillConferenceCombo(); });
    RunStep([&] {
        // The choice is stored as a list index in text, not as a conference name, and "1" stands
        // in when there is no store or no entry. The Power Ratings window uses the same key, so
        // its last choice can turn up here.
        const std::string stored =
            Settings() ? Settings()->GetSetting("Korvex", "Preference", "Conf", "1") : std::string("1");
        {
            // Without the block a changed index would run cboConf_Click here and again below,
            // building the table twice. That call also saves the index in use, so a stored value
            // that could not be used is replaced at load.
            const QSignalBlocker block(cboConf);
            cboConf->setCurrentIndex(InitialConferenceIndex(stored, cboConf->count()));
        }
        // The table is built even when the stored choice is the one in place.
        cboConf_Click();
    });
    RunStep([&] {
        const bool on = Settings() && Settings()->GetSetting("Korvex", "Preference", "Toolbar Text", "False") == "True";
        // setChecked does not emit triggered, so ToolBarText_Click does not run and nothing is
        // saved back.
        ToolBarText->setChecked(on);
    });
    RunStep([&] {
        const std::string& picture = main_.Theme().BackgroundPicture;
        if (!picture.empty() && FileExists(picture)) grdTeam->LoadBackgroundPicture(QString::fromStdString(picture));
    });
    RunStep([&] { ApplyThemeColours(main_.Theme(), !main_.Theme().ThemeOn.empty()); });
    RunStep([&] {
        // The same share of the frame's width as in wl. Form_Resize settles the final top and
        // height once the window gets its size.
        grdTeam->SetWidth(0.8 * main_.Width());
        grdTeam->SetTop(500);
    });
    // The frame's menu bar shows the Help menu at its right end.
    help->setTitle(QString(QChar(8)) + help->title());
}

void Form1::FillConferenceCombo() {
    // Clearing and adding items moves the current index; unblocked, that would build the table
    // from a half-filled list and overwrite the stored choice.
    const QSignalBlocker block(cboConf);
    cboConf->clear();
    std::vector<std::string> codes;
    // The codes are copied from the frame's own combo, which must therefore be filled before this
    // window is made.
    for (int i = 0; i < main_.cboConf->count(); ++i) codes.push_back(main_.cboConf->itemText(i).toStdString());
    for (const std::string& c : ConferenceChoices(codes)) cboConf->addItem(QString::fromStdString(c));
    // The second entry is the default, matching the "1" used for an absent setting; a list of one
    // falls back to its first.
    cboConf->setCurrentIndex(cboConf->count() > 1 ? 1 : 0);
}

void Form1::ApplyFilters() {
    CMouse mouse;
    mouse.SetPointer(11);
    const StandingsFilters f =
        FiltersFromBoxes(CheckValue(allgames), CheckValue(Home), CheckValue(Away), CheckValue(Fav), CheckValue(adog));
    // wl takes its filters from these members and not from the boxes, so they must be set before
    // it runs. A click that leaves the schedule calls wl directly and gets the flags last set
    // here.
    HomeFlag = f.HomeFlag;
    AwayFlag = f.AwayFlag;
    FavFlag = f.FavFlag;
    DogFlag = f.DogFlag;
    wl();
}

// ---------------------------------------------------------------- table

void Form1::wl() {
    grdTeam->SetRedraw(false);
    // The destructor turns drawing back on however wl ends, even if an exception leaves it;
    // otherwise the grid would stay frozen.
    struct RedrawOn {
        Grid* g;
        ~RedrawOn() {
            g->EndEdit();
            g->SetRedraw(true);
        }
    } redrawOn{grdTeam};
    const double frameWidth = main_.Width();
    grdTeam->SetWidth(0.8 * frameWidth);
    // Centred on the frame: a frame 12000 twips wide gives a grid of 9600 with its left edge at
    // 1200.
    grdTeam->SetLeft(frameWidth / 2 - grdTeam->Width() / 2);
    // Needs the width and left edge set above, since it tests whether the grid reaches the box.
    // The result is how far the grid moved down, which the height below must give up.
    const double below = PlaceGridClearOfAllGames();
    const std::string& picture = main_.Theme().BackgroundPicture;
    if (!picture.empty() && FileExists(picture)) grdTeam->LoadBackgroundPicture(QString::fromStdString(picture));
    grdTeam->SetForeColor(0);
    const int px = TwipsToPixels(grdTeam->Width(), this);
    // The columns are laid out anew each time, which also turns a grid that held a schedule back
    // into the standings.
    SetupStandingsColumns(*grdTeam, px);
    for (QCheckBox* b : {Home, Away, Fav, adog}) ColourFilterCaption(b);
    try {
        // The conference and the intra-conference tick are read straight from their controls; the
        // other four filters come from the flags.
        StandingsFilters f;
        f.conference = cboConf->currentText().toStdString();
        f.inConf = chkInConf->isChecked();
        f.HomeFlag = HomeFlag;
        f.AwayFlag = AwayFlag;
        f.FavFlag = FavFlag;
        f.DogFlag = DogFlag;
        const std::vector<StandingsRow> rows = CountStandings(Tables(), f);
        FillStandings(*grdTeam, Tables(), rows, picture.empty() ? kWhite : -1);
        // The 500 is the grid's usual top. A window 7000 twips high with the grid pushed down by
        // 400 leaves room for 6100.
        grdTeam->SetHeight(GridHeightFor(static_cast<int>(rows.size()), ScaleHeight() - 500 - below));
    } catch (const std::exception& e) {
        // A failed count or fill is reported instead of leaving the handler, and redrawOn still
        // restores drawing.
        Messages().Show(e.what(), "", MsgButtons::OK, MsgIcon::None);
    }
}

void Form1::SortByColumn(int column) {
    CMouse mouse;
    mouse.SetPointer(11);
    // The qualifier is needed: inside the class the bare name finds this member, which takes one
    // argument, and hides the free function.
    kvx::SortByColumn(*grdTeam, column);
}

// ---------------------------------------------------------------- handlers

void Form1::cboConf_Click() {
    ApplyFilters();
    // Saved by position, so the number keeps its meaning only while the list keeps its order.
    if (Settings()) Settings()->SaveSetting("Korvex", "Preference", "Conf", std::to_string(cboConf->currentIndex()));
}
// The filter handlers store nothing; of the table's choices only the conference is saved.
void Form1::allgames_Click() { ApplyFilters(); }
void Form1::Home_Click() { ApplyFilters(); }
void Form1::Away_Click() { ApplyFilters(); }
void Form1::Fav_Click() { ApplyFilters(); }
void Form1::adog_Click() { ApplyFilters(); }
void Form1::chkInConf_Click() { ApplyFilters(); }
void Form1::cmdUpdate_Click() { ApplyFilters(); }

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Form1::Form_Resize() {
    if (!grdTeam) return;
    // A resize moves the grid and changes its height but leaves its width, which is set when a
    // table is built.
    grdTeam->SetLeft(main_.Width() / 2 - grdTeam->Width() / 2);
    const double below = PlaceGridClearOfAllGames();
    // The table is built at load, before the frame shows the window maximized:
    // its height follows the window, as a refresh would set it.
    const double room = ScaleHeight() - (grdTeam->Columns() == kScheduleColumns ? 1000 : 500) - below;
    // The schedule gives up 1000 twips and the standings 500, the same figures as in ShowSchedule
    // and wl, so a resize and a rebuild agree on the height.
    grdTeam->SetHeight(GridHeightFor(grdTeam->Rows(), room));
}

double Form1::PlaceGridClearOfAllGames() {
    // "All Games" keeps its place in the margin left of the grid; where the
    // grid is too wide to leave it that margin, the grid starts below it.
    constexpr double kTop = 500;
    // Works in twips for the grid and pixels for the box. Take a box that starts at pixel 37 and
    // is 20 high: it ends at 56, the gap of 4 makes 60, and at 15 twips to the pixel the grid's
    // top is 900 and 400 is returned. A grid clear of the box stays at 500 and 0 is returned.
    double top = kTop;
    const QRect box = allgames->geometry();
    // isHidden is false for a box that merely waits for its window to be shown, so the test also
    // works while the table is built at load, where isVisible would not.
    if (!allgames->isHidden() && TwipsToPixels(grdTeam->Left(), this) <= box.right())
        top = std::max(kTop, PixelsToTwips(box.bottom() + 4, this));
    grdTeam->SetTop(top);
    return top - kTop;
}

void Form1::grdTeam_ColumnClick(int column) { SortByColumn(column); }

void Form1::grdTeam_CellClick(int row, int column) {
    // While the schedule is up, a click on any cell leads back to the standings. This holds only
    // as long as the standings layout has a different number of columns.
    if (grdTeam->Columns() == kScheduleColumns) {
        wl();
        return;
    }
    // Rows count from 1, so this drops clicks on the header or past the last team.
    if (row < 1 || row > grdTeam->Rows()) return;
    // Sorting moves the rows, so the team is looked up by the name in column 1 and not by row
    // number. A name that is not found gives a negative index and the click does nothing.
    SelectedTeam = StandingsTeamIndex(Tables(), grdTeam->CellText(row, 1));
    if (SelectedTeam < 0) return;
    // The first three columns open the schedule and those after them the chart.
    if (column >= 1 && column <= 3) ShowSchedule();
    else ShowChart();
}

void Form1::ShowSchedule() {
    grdTeam->SetRedraw(false);
    grdTeam->SetForeColor(0);
    const double frameWidth = main_.Width();
    // Wider than the standings: 90% of the frame against 80%.
    grdTeam->SetWidth(0.9 * frameWidth);
    grdTeam->SetTop(500);
    grdTeam->SetLeft(frameWidth / 2 - grdTeam->Width() / 2);
    // Called after the width and left edge are set, as in wl; the wider grid is more likely to
    // reach the "All Games" box and be moved down.
    const double below = PlaceGridClearOfAllGames();
    // The width in whole pixels: 10800 twips at 15 to the pixel give 720. The lower bound of 1
    // rules out a division by zero.
    const int W = static_cast<int>(grdTeam->Width()) / std::max(1, static_cast<int>(RoundHalfEven(TwipsPerPixel(this))));
    std::vector<std::string> labels;
    // The week names come from the frame's combo, in its order.
    for (int i = 0; i < main_.cboWeek->count(); ++i) labels.push_back(main_.cboWeek->itemText(i).toStdString());
    // Only the intra-conference tick limits the schedule; the home, away, favourite and underdog
    // flags are not passed.
    const std::vector<ScheduleRow> rows = BuildSchedule(Tables(), SelectedTeam, chkInConf->isChecked());
    FillSchedule(*grdTeam, Tables(), SelectedTeam, rows, labels, W, main_.Theme().ThemeForeColour);
    grdTeam->SetHeight(GridHeightFor(grdTeam->Rows(), ScaleHeight() - 1000 - below));
    grdTeam->SetRedraw(true);
}

void Form1::ShowChart() {
    const std::optional<PointsChart> chart = BuildPointsChart(Tables(), SelectedTeam);
    // With nothing to plot the table stays in view.
    if (!chart) return;
    Graph1->SetTitle(QString::fromStdString(chart->title));
    // The chart keeps its own colour pair; the program's theme stays as it is.
    Graph1->SetForeColor(kChartForColour);
    // The chart spans the window from the grid's top down. The lower bound keeps the height from
    // going negative in a window under 1000 twips high.
    Graph1->setGeometry(0, TwipsToPixels(grdTeam->Top(), this), width(),
                        std::max(0, TwipsToPixels(ScaleHeight() - 1000, this)));
    Graph1->SetSeriesOptions(0, kChartForColour, QString::fromStdString(chart->forLabel));
    Graph1->SetSeriesOptions(1, kChartAgainstColour, QString::fromStdString(chart->againstLabel));
    Graph1->SetVerticalTickInterval(5);
    Graph1->SetHorizontalTickFrequency(1);
    Graph1->SetDisplayLegend(true);
    Graph1->RegisterData(chart->data);
    Graph1->Refresh();
    Graph1->show();
    // "All Games" was raised above the grid at construction, so the chart has to be raised above
    // both. Graph1_Click hides it again, and the table beneath is unchanged.
    Graph1->raise();
}

void Form1::Graph1_Click() { Graph1->hide(); }

// ---------------------------------------------------------------- output

void Form1::Print_Click() {
    // The chart lies over the grid, so printing now would put out a table the user is not looking
    // at.
    if (Graph1->isVisible()) {
        Messages().Show("Sorry, the graphs aren't printable.", "No graph printing", MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    if (grdTeam->Columns() == kScheduleColumns) {
        // SelectedTeam is still the team of this schedule: a click in the schedule returns to the
        // standings before it could pick another.
        const PrintHeadings h = SchedulePrintHeadings(StandingsTeamName(Tables(), SelectedTeam), Today());
        std::optional<GridFont> font;
        PrintGrid(*grdTeam, h.first, h.second, font, true, true, 0, 0, Messages(), printDialog);
    } else {
        const PrintHeadings h = StandingsPrintHeadings(main_.cboWeek->currentText().toStdString(), Today());
        std::optional<GridFont> font = GridFont{"Arial", 14, true};
        PrintGrid(*grdTeam, h.first, h.second, font, true, true, 0, 10, Messages(), printDialog);
    }
}

void Form1::HTMLPrintx_Click() {
    PrintGridViaHtml(*grdTeam, HtmlPrintTitle(Tables().FormulaSettings[13]), "", "", main_.Theme().BackgroundPicture,
                     Messages(), printDialog);
}

void Form1::Export_Click() {
    const std::filesystem::path path = std::filesystem::path(main_.Services().programFolder) / kStandingsPage;
    // The browser opens only if the page was written; the export gets the message service so that
    // it can report a failure.
    if (ExportGridPage(Messages(), *grdTeam, path, kExportTitle, "", CreditLine(kStatisticsCredit),
                       main_.Theme().BackgroundPicture))
        OpenInBrowser(path.string(), false);
}

void Form1::ToolBarText_Click() {
    // The action has already inverted its check mark.
    const bool on = ToolBarText->isChecked();
    // A ticked item means the text is off, so "True" is stored for toolbars that show icons alone.
    if (Settings()) Settings()->SaveSetting("Korvex", "Preference", "Toolbar Text", on ? "True" : "False");
    for (QToolBar* tb : {main_.cToolbar2, main_.cToolbar1}) {
        tb->setToolButtonStyle(on ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        // The buttons change width with their style, so each bar is fitted to them again.
        tb->adjustSize();
    }
}

void Form1::exit_Click() { ExitProgram(); }

void Form1::Hlp_Click() {
    // As a press of F1 in the window: the frame opens the window's topic.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent handles the key before it returns, so an event on the stack is enough. A key press
    // the window does not take passes on to its parent.
    QApplication::sendEvent(this, &press);
}

void Form1::statspage_Click() { OpenInBrowser(kStatsAddress, false); }
void Form1::web_Click() { OpenInBrowser(kWebAddress, false); }
void Form1::email_Click() { OpenInBrowser(kMailAddress, false); }
void Form1::About_Click() { main_.About_Click(); }

// ---------------------------------------------------------------- update check

std::string Form1::RunningVersion() {
    // The parts are joined without padding, so 1, 2 and 3 give "1.2.3". The checker and the update
    // pages both get this text and so name the same version.
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
}

void Form1::Update_Click() {
    // Without an address the check could only fail, and its message would
    // blame the connection.
    if (!Update1->AddressSetUp()) {
        Messages().Show("No update address is set up, so there is nothing to check.", "", MsgButtons::OK,
                        MsgIcon::None);
        return;
    }
    // The outcome comes back through one of the three Update1 signals connected in the
    // constructor.
    Update1->Check();
}

void Form1::Update1_NoConnection() {
    Messages().Show("Couldn't connect to the internet, please check your connection", "", MsgButtons::OK,
                    MsgIcon::None);
}

void Form1::Update1_UpToDate(const QString& customData, const QString& otherData) {
    // Both outcomes that bring a notice end in WriteUpdatePage, so they share one file and the
    // later replaces the earlier.
    WriteUpdatePage(UpToDatePage(customData.toStdString(), otherData.toStdString(), RunningVersion()));
}

void Form1::Update1_UpdateAvailable(const QString& version, const QString& downloadURL, const QString& customData,
                                    const QString& otherData) {
    WriteUpdatePage(UpdateAvailablePage(version.toStdString(), downloadURL.toStdString(), customData.toStdString(),
                                        otherData.toStdString(), RunningVersion()));
}

void Form1::WriteUpdatePage(const std::string& contents) {
    const std::string path = (std::filesystem::path(main_.Services().programFolder) / kUpdateFileName).string();
    // The notice arrives as UTF-8; the page is read in code page 1252.
    const std::string failure = ReplaceFileContents(path, rich::MarkupInCodePage(contents));
    // The result is the reason for failure, and empty means written. On failure the viewer is not
    // opened, so it cannot show an older page as the answer.
    if (!failure.empty()) {
        Messages().Show("Could not write " + path + ": " + failure, "", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // ShowViewer takes no path, so the file has to be named here first.
    ViewerFile = path;
    ShowViewer();
}

// ---------------------------------------------------------------- theme

void Form1::ApplyThemeColours(const ThemeState& theme, bool /*themed*/) {
    // The intra-conference box takes the window's colour; its caption the
    // theme's light colour, so it reads on the dark one.
    // A style sheet, as the frame's gradient styles the window with one; the
    // box is drawn plainly so it shows on the dark colour, filled when ticked.
    chkInConf->setStyleSheet(
        QString("QCheckBox#chkInConf { background-color: %1; color: %2; }"
                "QCheckBox#chkInConf::indicator { width: 11px; height: 11px; background-color: white;"
                " border: 1px solid gray; }"
                "QCheckBox#chkInConf::indicator:checked { background-color: %1; border: 3px solid white; }")
            .arg(ColorFromWin(theme.ThemeForeColour).name(), ColorFromWin(theme.ThemeBackColour).name()));
    // StyleFilterBox chooses between the frame's picture and the button face, so the boxes are
    // dressed again in case the theme changed which applies.
    for (QCheckBox* b : {allgames, Home, Away, Fav, adog}) StyleFilterBox(b);
}

void Form1::SetBackgroundPicture(const std::string& path) {
    // An empty path clears the picture by setting a null pixmap.
    if (path.empty()) grdTeam->SetBackgroundPicture(QPixmap());
    else grdTeam->LoadBackgroundPicture(QString::fromStdString(path));
}

}  // namespace kvx
