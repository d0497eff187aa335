/*
 * Shows power ratings for a chosen conference in a grid, with a caption telling what they are
 * based on, and prints or exports that grid. A choice in cboConf runs cboConf_Click, which plans a
 * request and gives it to a PowerLister; the results come back through the PowerRating callback of
 * DEZarirar1, which hands them to the lister in lister_ and updates the caption. Form_Load sets
 * everything up, computes the first table and can run again as a refresh. The grid and the layout
 * sums work in twips, while the Qt widgets are placed in pixels, so values are converted between
 * the two.
 */
#include "windows/standings/power_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>

#include "engine/windows/formula_editor_controls.h"
#include "output/core/grid_to_html.h"
#include "output/grid_printing.h"
#include "platform/files.h"
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "platform/run_step.h"
#include "season/procedures.h"
#include "shell/main_frame.h"
#include "shell/shell_rules.h"
#include "toolkit/mouse.h"
#include "platform/qt/plain_text.h"

namespace kvx {

namespace {

constexpr int64_t kThemePairColour1 = 0xFF0000;
constexpr int64_t kThemePairColour2 = 0xFF;

// Design positions in twips.
constexpr double kChooserTop = 120;
// The chooser starts at 120 and is 315 high, so it ends at 435. The caption at 540 and the grid at
// 900 follow from that: a taller chooser needs both moved down.
constexpr double kBasisTop = 540;
constexpr double kGridTop = 900;

// The grid repaints again however a refresh ends.
struct RedrawOn {
    // Borrowed, not owned: the grid must outlive the guard.
    Grid* grid;
    ~RedrawOn() { grid->SetRedraw(true); }
};

}  // namespace

// Child widgets and menus get this window as parent, and Qt deletes them with it. The order
// matters: controls, engine, callbacks and connections must all exist before Form_Load at the end,
// since that already computes a table and reads the sizes of the labels.
Power::Power(Main& main, QWidget* parent) : QWidget(parent), main_(main), messages_(main, this) {
    setObjectName("Power");
    setWindowTitle("Power Ratings / Strength of Schedule");
    setProperty("HelpContextID", kHelpPower);

    grid1 = new Grid(this);
    grid1->setObjectName("grid1");
    cboConf = new QComboBox(this);
    cboConf->setObjectName("cboConf");
    cboConf->setToolTip("Select a Conference");
    lblConf = new QLabel("Select Conference:", this);
    lblConf->setObjectName("lblConf");
    lblDatabase = PlainLabel(new QLabel(this));  // names the formula
    lblDatabase->setObjectName("lblDatabase");
    Command1 = new QPushButton("Command1", this);
    Command1->setObjectName("Command1");
    Command1->hide();
    DEZarirar1 = std::make_unique<DEZarirar>(*main_.Services().tables);
    DEZarirar1->Messages = &Messages();
    // The three week tables are ignored; the window uses the rating table and the flag alone,
    // which becomes conferenceMode when it is not 0.
    DEZarirar1->PowerRating = [this](const PowerTableArray& table, const WeekTable<float>&, const WeekTable<float>&,
                                      const WeekTable<int>&, int oneTeam) {
        DEZarirar1_PowerRating(table, oneTeam != 0);
    };
    // Print_Click and HTMLP_Click both ask through this member, so replacing it changes the dialog
    // for both.
    printDialog = [this] { return ShowPrintDialog(this); };
    // Evaluated each time a table arrives, so the caption follows the setting as it stands then,
    // not as it was when the window opened.
    seasonToDate = [this] {
        // The editor's box is the master copy; without an editor, the slot it
        // copies the box into.
        const FormulaEditorControls& editor = EditorOrNone(main_.EditorControls());
        if (editor.Live()) return editor.STD();
        return main_.Services().tables->FormulaSettings[12] != 0;
    };

    cboConf->setGeometry(0, TwipsToPixels(kChooserTop, this), TwipsToPixels(2200, this), TwipsToPixels(315, this));
    // The label must have its final size first, because its height is used to centre it on the
    // chooser.
    lblConf->adjustSize();
    lblConf->move(0, TwipsToPixels(kChooserTop, this) + (cboConf->height() - lblConf->height()) / 2);
    lblDatabase->move(0, TwipsToPixels(kBasisTop, this));
    // The grid takes twips directly, so this value is not converted as those of the widgets above
    // are.
    grid1->SetTop(kGridTop);

    file = new QMenu("&File", this);
    file->setObjectName("file");
    print = file->addAction("&Print");
    HTML = file->addAction("&Export to HTML");
    HTMLP = file->addAction("&HTML Print");
    exit = file->addAction("E&xit");
    Hlp = new QMenu("Help", this);
    Hlp->setObjectName("Hlp");

    // The index is dropped because the handler reads the chooser itself. The signal also fires
    // when code changes the index, which is why Form_Load blocks it while filling the list.
    connect(cboConf, &QComboBox::currentIndexChanged, this, [this](int) { cboConf_Click(); });
    connect(Command1, &QPushButton::clicked, this, &Power::Command1_Click);
    connect(grid1, &Grid::ColumnClick, this, &Power::grid1_ColumnClick);
    connect(print, &QAction::triggered, this, &Power::Print_Click);
    connect(HTML, &QAction::triggered, this, &Power::HTML_Click);
    connect(HTMLP, &QAction::triggered, this, &Power::HTMLP_Click);
    connect(exit, &QAction::triggered, this, &Power::exit_Click);
    // A menu without items: opening it is its click. The empty menu closes
    // first, and only then does Help open: opened under the menu, it went
    // behind the frame as the menu closed and the frame took the keyboard back.
    connect(Hlp, &QMenu::aboutToShow, this, [this] {
        QMetaObject::invokeMethod(Hlp, &QMenu::close, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &Power::Hlp_Click, Qt::QueuedConnection);
    });

    Form_Load();
}

Power::~Power() = default;

// Can be null: Form_Load then starts from "0", and a new choice is not stored.
SettingsStore* Power::Settings() const { return main_.Services().settings; }

// Read afresh from the frame's own chooser on each call, so the list and the lister follow the
// conferences the frame shows at that moment.
std::vector<std::string> Power::FrameCodes() const {
    std::vector<std::string> codes;
    for (int i = 0; i < main_.cboConf->count(); ++i) codes.push_back(main_.cboConf->itemText(i).toStdString());
    return codes;
}

double Power::ScaleWidth() const { return PixelsToTwips(width(), this); }
double Power::ScaleHeight() const { return PixelsToTwips(height(), this); }

// ---------------------------------------------------------------- set-up

void Power::Form_Load() {
    RunStep([&] {
        // A window lower than 5600 twips gets both its width and height reset; a taller one keeps
        // its size, also on a refresh.
        if (ScaleHeight() < 5600) resize(TwipsToPixels(9600, this), TwipsToPixels(5600, this));
    });
    RunStep([&] {
        main_.SetThemeColourPair(kThemePairColour1, kThemePairColour2);
        DEZarirar1->LoopIndex = 0;
    });
    RunStep([&] {
        // Once: a refresh runs the set-up again, and the frame has already
        // moved the menu to the right end by then.
        if (!Hlp->property("kvxRightEnd").toBool() && !Hlp->title().startsWith(QChar(8)))
            Hlp->setTitle(QString(QChar(8)) + Hlp->title());
    });
    RunStep([&] {
        // Clearing and filling the chooser changes its index. Without the blocker that would run
        // cboConf_Click, and so a whole calculation, in the middle of the set-up.
        const QSignalBlocker block(cboConf);
        cboConf->clear();
        for (const std::string& c : PowerChoices(FrameCodes())) cboConf->addItem(QString::fromStdString(c));
        cboConf->setCurrentIndex(0);
    });
    RunStep([&] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ColorFromWin(main_.Theme().ThemeForeColour));
        setPalette(pal);
        setAutoFillBackground(true);
    });
    RunStep([&] {
        // Width before columns: SetupPowerColumns in the next step divides up the width set here.
        // The left edge is provisional, measured on the frame; Form_Resize centres the grid in
        // this window.
        grid1->SetRedraw(false);
        grid1->SetWidth(main_.Width() * 0.75);
        grid1->SetLeft(main_.Width() / 2 - grid1->Width() / 2);
    });
    RunStep([&] { SetupPowerColumns(*grid1, grid1->Width()); });
    RunStep([&] {
        // The setting is a position in the list, saved as text by cboConf_Click. PowerChoiceIndex
        // gets the current count along with it, since the list may have changed length since it
        // was saved.
        const std::string stored =
            Settings() ? Settings()->GetSetting("Korvex", "Preference", "Conf", "0") : std::string("0");
        {
            const QSignalBlocker block(cboConf);
            cboConf->setCurrentIndex(PowerChoiceIndex(stored, cboConf->count()));
        }
        // The table is computed even when the stored choice is the one in place.
        cboConf_Click();
    });
    grid1->SetRedraw(true);
    // Comes last, because the positions depend on the final widths of grid, chooser and caption.
    Form_Resize();
}

// ---------------------------------------------------------------- ratings

void Power::cboConf_Click() {
    // The steps have a fixed order: empty the grid, make sure of its columns, list the ratings,
    // fit the height to the new rows, and only then store the choice. A choice whose calculation
    // throws is therefore not saved.
    CMouse mouse;
    mouse.SetPointer(11);
    grid1->Clear();
    grid1->SetRedraw(false);
    // Declared outside the try block, so it outlives the catch: clearing a half-filled grid after
    // an error also happens with redraw off.
    RedrawOn redrawOn{grid1};
    try {
        const std::string& picture = main_.Theme().BackgroundPicture;
        if (!picture.empty() && FileExists(picture)) grid1->LoadBackgroundPicture(QString::fromStdString(picture));
        // Columns that are already there are kept; they are set up again when their number is
        // wrong.
        if (grid1->Columns() != kPowerColumns) SetupPowerColumns(*grid1, grid1->Width());
        const std::string chosen = cboConf->currentText().toStdString();
        const std::vector<std::string> codes = FrameCodes();
        // No loaded week: an empty table, and nothing to tell.
        if (const auto request = PlanPowerRequest(*main_.Services().tables, chosen, static_cast<int>(codes.size()))) {
            // Held in a member, not a local variable, so that DEZarirar1_PowerRating can reach it
            // during List. It is dropped straight afterwards, so a callback at any other time
            // leaves the grid alone.
            lister_ = std::make_unique<PowerLister>(*DEZarirar1, *grid1, *main_.Services().tables, codes);
            lister_->List(*request);
            lister_.reset();
        }
        SizeGrid();
        // StoresPowerChoice decides which choices are remembered. What is saved is the position,
        // not the name, which is what Form_Load reads back.
        if (StoresPowerChoice(chosen) && Settings())
            Settings()->SaveSetting("Korvex", "Preference", "Conf", std::to_string(cboConf->currentIndex()));
    } catch (const std::exception& e) {
        // An exception skips the normal reset, so the lister is dropped here as well. Rows listed
        // before the failure are removed, so no partial table stays on show.
        lister_.reset();
        grid1->Clear();
        Messages().Show(e.what(), "", MsgButtons::OK, MsgIcon::None);
    }
}

// Without a lister just the caption is updated. Its width changes with its text, so it is resized
// first and then centred again; its height in the window stays as it was.
void Power::DEZarirar1_PowerRating(const PowerTableArray& table, bool conferenceMode) {
    if (lister_) lister_->OnPowerRating(table, conferenceMode);
    const std::array<float, kFormulaSlots>& fs = main_.Services().tables->FormulaSettings;
    lblDatabase->setText(QString::fromStdString(PowerBasisText(seasonToDate(), fs[9], fs[11])));
    lblDatabase->adjustSize();
    lblDatabase->move(static_cast<int>(width() / 2 - lblDatabase->width() / 2), lblDatabase->y());
}

// Sorts the rows already in the grid, with no new calculation.
void Power::grid1_ColumnClick(int column) {
    CMouse mouse;
    mouse.SetPointer(11);
    try {
        SortPowerByColumn(*grid1, column);
    } catch (const std::exception& e) {
        Messages().Show(e.what(), "", MsgButtons::OK, MsgIcon::None);
    }
}

// Row 1 gives the height for all rows. An empty grid has no row 1 to ask, so 0 is passed instead.
// Must run after each change in the number of rows or in the window's height.
void Power::SizeGrid() {
    const int rows = grid1->Rows();
    grid1->SetHeight(PowerGridHeight(rows, rows > 0 ? grid1->RowHeight(1) : 0, ScaleHeight()));
}

// Runs the whole set-up again, including the calculation, and returns the chooser to the stored
// choice.
void Power::Command1_Click() { Form_Load(); }

// ---------------------------------------------------------------- layout

void Power::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Power::Form_Resize() {
    // A resize can be handled only once the grid exists.
    if (!grid1) return;
    const double W = ScaleWidth();
    // Centred, but never pushed out at the left: the team names come first.
    grid1->SetLeft(std::max(0.0, W / 2 - grid1->Width() / 2));
    const double chooserWidth = PixelsToTwips(cboConf->width(), this);
    const double labelWidth = PixelsToTwips(lblConf->width(), this);
    // Centres label and chooser as one block. With a window of 9600, a chooser of 2200 and a label
    // of 1400, the chooser starts at 4800 - 1100 + 700 = 4400 and the label at 3000; together they
    // span 3000 to 6600, with the middle at 4800.
    const double chooserLeft = W / 2 - chooserWidth / 2 + labelWidth / 2;
    cboConf->move(TwipsToPixels(chooserLeft, this), cboConf->y());
    lblConf->move(TwipsToPixels(chooserLeft - labelWidth, this), lblConf->y());
    lblDatabase->move(width() / 2 - lblDatabase->width() / 2, lblDatabase->y());
    // The table is built before the frame shows the window maximized.
    SizeGrid();
}

// ---------------------------------------------------------------- output

void Power::Print_Click() {
    std::optional<GridFont> font;
    PrintGrid(*grid1, PowerPrintTitle(cboConf->currentText().toStdString()), "", font, true, true, 0, 0, Messages(),
              printDialog);
}

void Power::HTML_Click() {
    // The page has a fixed name in the program folder, so each export goes to the same path. The
    // browser is opened only if the export reports success.
    const std::filesystem::path path = std::filesystem::path(main_.Services().programFolder) / kPowerPage;
    if (ExportGridPage(Messages(), *grid1, path, PowerPageTitle(cboConf->currentText().toStdString()), "", "",
                       main_.Theme().BackgroundPicture))
        OpenInBrowser(path.string(), false);
}

// Uses the same title and background picture as the HTML export, but goes to the printer through
// printDialog and opens no browser here.
void Power::HTMLP_Click() {
    PrintGridViaHtml(*grid1, PowerPageTitle(cboConf->currentText().toStdString()), "", "",
                     main_.Theme().BackgroundPicture, Messages(), printDialog);
}

void Power::Hlp_Click() {
    // As a press of F1 in the window: the frame opens the window's topic.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent delivers the event before it returns and does not take ownership, so an event on
    // the stack is right here; postEvent would need one on the heap. If this window does not
    // accept the key, Qt passes it on to the parent.
    QApplication::sendEvent(this, &press);
}

void Power::exit_Click() { ExitProgram(); }

// ---------------------------------------------------------------- theme

void Power::ApplyThemeColours(const ThemeState& theme, bool /*themed*/) {
    // The captions are in the theme's light colour, and a theme's gradient is
    // light at the top where they sit: each carries the dark colour behind it.
    for (QLabel* l : {lblConf, lblDatabase}) {
        // Starts from a copy of the label's palette, so its other colours stay. The Window colour
        // is the one Form_Load gives the whole window, and it is painted behind the text only
        // because autoFillBackground is turned on.
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, ColorFromWin(theme.ThemeBackColour));
        pal.setColor(QPalette::Window, ColorFromWin(theme.ThemeForeColour));
        l->setPalette(pal);
        l->setAutoFillBackground(true);
    }
}

void Power::SetBackgroundPicture(const std::string& path) {
    // An empty path sets a null pixmap, which takes the place of the earlier picture.
    if (path.empty()) grid1->SetBackgroundPicture(QPixmap());
    else grid1->LoadBackgroundPicture(QString::fromStdString(path));
}

}  // namespace kvx
