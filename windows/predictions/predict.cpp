/*
 * Runs the Predictions window: it turns the user's choices into an engine run and shows the week's
 * games in a grid. A change of conference or check box leads to RunPrediction, which gathers the
 * choices and calls RunWeek; the engine then hands its table to DEZarirar1_Weekly, which fills the
 * grid or, in consensus and range modes, only stores codes or limits. The formula slots in the
 * shared tables link the window and the engine, so a slot must be set before the run that reads
 * it. Beside this, two drag-and-drop lists manage the formula files of a consensus set, and a
 * fetcher downloads web predictions asynchronously.
 */
#include "windows/predictions/predict.h"

#include <QApplication>
#include <QStyle>
#include <cmath>
#include <vector>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>

#include "engine/formula_file.h"
#include "output/core/grid_to_html.h"
#include "output/core/html_page.h"
#include "output/core/replace_file.h"
#include "output/grid_printing.h"
#include "output/viewer.h"
#include "platform/files.h"
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "shell/named_control.h"
#include "toolkit/mouse.h"
#include "toolkit/resizer.h"
#include "windows/predictions/core/formula_sets.h"
#include "windows/predictions/core/picks_texts.h"
#include "platform/qt/plain_text.h"
#include "toolkit/picture_face.h"

namespace kvx {

namespace fs = std::filesystem;
using namespace predict;

namespace {

// A format of the program's own, so the lists refuse text or files dragged in from elsewhere.
constexpr const char* kListMime = "application/x-korvex-formula-list";
// This is the least width; GridWidthPixels may return more for a wide font.
constexpr int kGridWidthPixels = 610;

}  // namespace

// ---------------------------------------------------------------- file lists

FormulaFileList::FormulaFileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragEnabled(false);  // the drag is started by hand, carrying the list's name
}

std::vector<std::string> FormulaFileList::SelectedNames() const {
    std::vector<std::string> names;
    // Walking the rows gives the names in list order, whatever order the user selected them in.
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected()) names.push_back(item(i)->text().toStdString());
    return names;
}

// Refilling drops the selection, so a caller that needs the selected names must read them first.
void FormulaFileList::Show(const std::vector<std::string>& names) {
    clear();
    for (const std::string& n : names) addItem(QString::fromStdString(n));
}

void FormulaFileList::mousePressEvent(QMouseEvent* event) {
    // The base class goes first so that the selection is already up to date when MouseDown is
    // emitted.
    QListWidget::mousePressEvent(event);
    pressAt_ = event->position().toPoint();
    pressed_ = true;
    emit MouseDown();
}

void FormulaFileList::mouseMoveEvent(QMouseEvent* event) {
    // Until the pointer has travelled the platform's drag distance with a button held, moves go to
    // the base class, so an unsteady click does not start a drag.
    if (!pressed_ || !(event->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) ||
        (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // Cleared before the drag starts, so one press can start one drag at most.
    pressed_ = false;
    auto* data = new QMimeData;
    // Only the list's object name travels. The receiving side reads the selected files from the
    // source list itself, so the selection must last until the drop is handled.
    data->setData(kListMime, objectName().toUtf8());
    auto* drag = new QDrag(this);
    // The drag object takes ownership of the data, and exec returns only when the drag is over.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

void FormulaFileList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kListMime)) event->acceptProposedAction();
    else event->ignore();
}

// Qt asks again on each move, and the base class would refuse this format because the list's model
// does not know it. Both handlers must therefore accept it.
void FormulaFileList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(kListMime)) event->acceptProposedAction();
    else event->ignore();
}

// The base class is not called, so Qt inserts no items. The window copies or deletes the files and
// refills the lists from disk.
void FormulaFileList::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(kListMime)) return;
    event->acceptProposedAction();
    emit DroppedFrom(QString::fromUtf8(event->mimeData()->data(kListMime)));
}

// ---------------------------------------------------------------- window

PREDICT::PREDICT(PredictServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), t_(*services_.tables) {
    setObjectName("PREDICT");
    setWindowTitle("Predictions");
    setProperty("HelpContextID", kHelpContext);
    // The engine works on the same tables as the window, so a slot written by a click handler is
    // what the next run sees.
    engine_ = std::make_unique<DEZarirar>(t_);
    engine_->ProgramFolder = services_.programFolder;
    engine_->Messages = services_.messages;
    engine_->Weekly = [this](const WeeklyTable& results) { DEZarirar1_Weekly(results); };
    backgroundPicture_ = services_.backgroundPicture;
    // Whatever the caller left empty gets a default here; a service that was supplied is kept.
    if (!services_.fetcher) services_.fetcher = MakeTSGetFetch(services_.settings);
    if (!services_.printViaHtml) {
        services_.printViaHtml = [this](const GridReader& g, const std::string& title) {
            // The print routine takes the message service by reference, so without one nothing is
            // printed.
            if (services_.messages) PrintGridViaHtml(g, title, {}, {}, backgroundPicture_, *services_.messages);
        };
    }
    if (!services_.printGrid) {
        services_.printGrid = [this](const GridReader& g, const std::string& title, const std::string& subtitle) {
            std::optional<GridFont> noFont;
            if (services_.messages) PrintGrid(g, title, subtitle, noFont, true, true, 0.99f, 0, *services_.messages);
        };
    }
    if (!services_.showViewer) {
        services_.showViewer = [](const std::string& path) {
            ViewerFile = path;
            ShowViewer();
        };
    }
    if (services_.fetcher) {
        // These callbacks hold the window's address, which is why the destructor takes them out
        // again.
        services_.fetcher->DocReceived = [this](const std::string& d) { fetcher1_DocReceived(d); };
        services_.fetcher->Error = [this](const std::string& e) { fetcher1_Error(e); };
    }
    // The order matters: Form_Load sets the check mark of a menu action and fills the grid and
    // lists, so controls and menus must exist by then.
    BuildControls();
    BuildMenus();
    Form_Load();
}

PREDICT::~PREDICT() {
    // A run still working ends with its current formula or game; nothing of
    // it reaches the window any more.
    if (stop_) stop_->store(true);
    // The stop flag is raised first, otherwise this wait would last for the whole run. Waiting
    // here keeps the window's members alive until the worker has finished with them.
    job_.Wait();
    if (services_.fetcher) {
        services_.fetcher->DocReceived = nullptr;
        services_.fetcher->Error = nullptr;
    }
}

void PREDICT::BuildControls() {
    QFont small = font();
    small.setPointSizeF(8.25);
    setFont(small);
    resize(840, 600);
    auto button = [this](const char* name, const char* caption) { return NamedControl<QPushButton>(this, name, caption); };
    auto check = [this](const char* name, const char* caption) { return NamedControl<QCheckBox>(this, name, caption); };
    cboConf = new QComboBox(this);
    cboConf->setObjectName("cboConf");
    cmdSmartPred = button("cmdSmartPred", "Smart Predict");
    chkPool = check("chkPool", "Pool Picks");
    chkOU = check("chkOU", "OU");
    otherfac = check("otherfac", "Other Factors");
    CmdWeb = button("CmdWeb", "Web Info.");
    CmdConsensus = button("CmdConsensus", "Consensus");
    // Never shown. The conference box clicks it from code, so those runs pass through the check in
    // cmdpred_Click.
    cmdpred = button("cmdpred", "Command1");
    cmdpred->hide();
    const QList<QWidget*> row = {cboConf, cmdSmartPred, chkPool, chkOU, otherfac, CmdWeb, CmdConsensus};
    int x = 8;
    for (QWidget* w : row) {
        w->setGeometry(x, 8, 86, 24);
        x += 92;
    }

    lblHeader = PlainLabel(new QLabel(this));  // names conferences and formulas
    lblHeader->setObjectName("lblHeader");
    lblHeader->setGeometry(8, 38, 600, 20);

    grid = new Grid(this);
    grid->setObjectName("grid");
    grid->move(8, 64);
    // The grid measures in twips while the layout is in pixels, hence the factor.
    grid->SetWidth(GridWidthPixels() * TwipsPerPixel(this));
    grid->SetHeight(410);

    ProgBar = new kvx::ProgBar(this);
    ProgBar->setObjectName("ProgBar");
    // The 80 pixels left free are the 6 of the gap and the 74 of the Stop button. With a 610-pixel
    // grid the bar is 530 wide and the button ends at 618, level with the grid's right edge.
    ProgBar->setGeometry(8, 38, GridWidthPixels() - 80, 20);
    ProgBar->hide();
    cmdStop = button("cmdStop", "Stop");
    cmdStop->setGeometry(ProgBar->x() + ProgBar->width() + 6, 36, 74, 24);
    cmdStop->hide();

    fraFile = new QGroupBox("Set up Consensus", this);
    fraFile->setObjectName("fraFile");
    fraFile->setGeometry(60, 64, 540, 300);
    fraFile->setAutoFillBackground(true);
    lblAllFormulas = new QLabel("All Formulas", fraFile);
    lblAllFormulas->setObjectName("lblAllFormulas");
    lblAllFormulas->setGeometry(12, 22, 240, 18);
    lblConsensus = new QLabel("Consensus", fraFile);
    lblConsensus->setObjectName("lblConsensus");
    lblConsensus->setGeometry(284, 22, 240, 18);
    File2 = new FormulaFileList(fraFile);
    // The object names of the two lists are also what a drag carries, and the drop handlers
    // compare them literally. Renaming one breaks dropping.
    File2->setObjectName("File2");
    File2->setGeometry(12, 42, 244, 170);
    File1 = new FormulaFileList(fraFile);
    File1->setObjectName("File1");
    File1->setGeometry(284, 42, 244, 170);
    lblInstructions = new QLabel(
        "To add files to your consensus, drag them from the left box and drop them on the right. To remove "
        "them, drag them the other way.",
        fraFile);
    lblInstructions->setObjectName("lblInstructions");
    lblInstructions->setWordWrap(true);
    lblInstructions->setGeometry(12, 216, 410, 48);
    CmdClose = new QPushButton("Close", fraFile);
    CmdClose->setObjectName("CmdClose");
    CmdClose->setGeometry(440, 262, 88, 26);
    fraFile->hide();

    cPop = new QMenu(this);
    cPop->setObjectName("cPop");

    // The activated signal comes only from a user's choice, so filling the box or setting its
    // index in code starts no run.
    connect(cboConf, &QComboBox::activated, this, [this] { cboConf_Click(); });
    // For check boxes, clicked is used for the same reason: setChecked does not emit it.
    connect(chkOU, &QCheckBox::clicked, this, [this] { chkOU_Click(); });
    connect(otherfac, &QCheckBox::clicked, this, [this] { otherfac_Click(); });
    connect(chkPool, &QCheckBox::clicked, this, [this] { chkPool_Click(); });
    connect(cmdpred, &QPushButton::clicked, this, [this] { cmdpred_Click(); });
    connect(CmdWeb, &QPushButton::clicked, this, [this] { CmdWeb_Click(); });
    connect(CmdConsensus, &QPushButton::clicked, this, [this] { CmdConsensus_Click(); });
    connect(cmdSmartPred, &QPushButton::clicked, this, [this] { cmdSmartPred_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(CmdClose, &QPushButton::clicked, this, [this] { CmdClose_Click(); });
    connect(grid, &Grid::ColumnClick, this, [this](int c) { grid_ColumnClick(c); });
    connect(File1, &FormulaFileList::MouseDown, this, [this] { File1_MouseDown(); });
    connect(File2, &FormulaFileList::MouseDown, this, [this] { File2_MouseDown(); });
    connect(File1, &FormulaFileList::DroppedFrom, this, [this](const QString& s) { File1_DragDrop(s.toStdString()); });
    connect(File2, &FormulaFileList::DroppedFrom, this, [this](const QString& s) { File2_DragDrop(s.toStdString()); });
}

void PREDICT::BuildMenus() {
    // The frame's menu bar shows these while the window is active.
    File = new QMenu("&File", this);
    Print = File->addAction("&Print...");
    pHTML = File->addAction("&HTML Print");
    HTML = File->addAction("&Export to HTML");
    exit = File->addAction("E&xit");
    Consen = new QMenu("&Consensus", this);
    SUConsensus = Consen->addAction("&Set Up Consensus");
    sPred = Consen->addAction("&Smart Predict");
    sFomulas = Consen->addAction("Save &Formulas");
    sFomulas->setCheckable(true);
    // The backspace puts the menu at the right end of the bar.
    Help = new QMenu(QString(QChar(8)) + "&Help", this);
    Hlp = Help->addAction("&Help");

    connect(Print, &QAction::triggered, this, [this] { Print_Click(); });
    connect(pHTML, &QAction::triggered, this, [this] { pHTML_Click(); });
    connect(HTML, &QAction::triggered, this, [this] { HTML_Click(); });
    connect(exit, &QAction::triggered, this, [this] { exit_Click(); });
    connect(SUConsensus, &QAction::triggered, this, [this] { SUConsensus_Click(); });
    connect(sPred, &QAction::triggered, this, [this] { cmdSmartPred_Click(); });
    // The check mark is toggled by the action itself; the handler keeps what
    // it shows.
    connect(sFomulas, &QAction::triggered, this, [this] { sFomulas_Click(); });
    connect(Hlp, &QAction::triggered, this, [this] { Help_Click(); });
}

int PREDICT::GridWidthPixels() const {
    // The column shares were laid out for a narrow font; with a wider one the
    // grid grows until the "Line" column holds a spread and a total.
    const QFontMetrics m(grid ? grid->font() : font());
    // A sample text 50 pixels wide needs (50 + 8) / 0.08 = 725 pixels of grid. At 40 pixels it
    // needs only 600, and the minimum of 610 stands.
    const double needed = (m.horizontalAdvance("-18.5/56.5") + 8) / kColumns[kColLine - 1].share;
    return std::max(kGridWidthPixels, static_cast<int>(std::ceil(needed)));
}

void PREDICT::AddColumns() {
    grid->Clear(true);
    const int width = static_cast<int>(grid->Width() / TwipsPerPixel(this));
    for (const ColumnSpec& c : kColumns) {
        // In a grid of 610 pixels the share 0.24 gives 146.4, so 146, and 0.08 gives 48.8, so 49.
        // A share of 0 passes -1 for the default width.
        const int w = c.share > 0 ? static_cast<int>(RoundHalfEven(width * c.share)) : -1;
        grid->AddColumn(c.key, c.caption, 0, -1, w, c.visible, c.format);
    }
}

void PREDICT::Form_Load() {
    html_ = std::make_unique<clsHTML>();
    if (services_.settings) {
        // A setting never saved reads as "False", so the mark starts off.
        const std::string v = services_.settings->GetSetting("Korvex", "Preference", "PredSaveFormulas", "False");
        sFomulas->setChecked(EqualsNoCase(v, "True"));
    }
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{chkPool, otherfac, chkOU, CmdWeb, CmdConsensus, cmdSmartPred})
        WearPicture(b, services_.picture);
    if (!backgroundPicture_.empty()) grid->LoadBackgroundPicture(QString::fromStdString(backgroundPicture_));

    // A zero upper limit is taken as a sign that no formula is in force yet. One already loaded is
    // left alone when the window opens.
    if (t_.FormulaSettings[2] == 0) {
        t_.CurrentFormulaName = "default.fla";
        t_.FormulaSettings[16] = 0;
        // A missing, short or unreadable file leaves the other slots as they
        // were. A folder, pipe or device under the name is no formula the
        // user can have meant to be skipped without a word: said once, as a
        // file too large is.
        const std::filesystem::path file = ResolveNoCase(services_.programFolder, "default.fla");
        if (WhatNameHolds(file) == NameHolds::Other) {
            if (FirstRefusalOf(file)) Message(FormulaNotAFileText(file.filename().string()));
        } else if (ReadFormulaFile(file, t_.FormulaSettings, 14) == FormulaReadResult::TooLarge && FirstRefusalOf(file))
            Message(FormulaFileTooLargeText(file.filename().string()));
    }

    AddColumns();
    // Until the first activation picks a conference, the set list shows the program folder, the
    // same as the full list.
    PointFile1(services_.programFolder);
    RefreshFileLists();
}

void PREDICT::Form_Activate() {
    auto* resizer = new cResizer(this);
    resizer->AddRule(10, this, 20, {cboConf, cmdSmartPred, chkPool, chkOU, otherfac, CmdWeb, CmdConsensus});
    resizer->TargetForm(this);
    resizer->Resize();
    // Each activation lays out afresh: the previous layout object goes.
    for (cResizer* old : findChildren<cResizer*>(Qt::FindDirectChildrenOnly))
        if (old != resizer) old->deleteLater();

    FillConferenceCombo();
    // Inserting the first entry shifts the current one along, so the index is set back to 0, All
    // Conferences. This emits no activated signal, so the handler is called directly below.
    cboConf->setCurrentIndex(0);
    cboConf_Click();

    // Without this, each activation would append the same five entries again.
    cPop->clear();
    BuildConsensusMenu();

    // Centring comes last because it relies on the sizes left by the layout and the run above.
    CentreGrid();
}

void PREDICT::CentreGrid() {
    grid->move((width() - grid->width()) / 2, grid->y());
    // The bar, the gap of 6 and the Stop button are centred as one block.
    const int barLeft = (width() - ProgBar->width() - cmdStop->width() - 6) / 2;
    ProgBar->move(barLeft, ProgBar->y());
    cmdStop->move(barLeft + ProgBar->width() + 6, cmdStop->y());
}

void PREDICT::resizeEvent(QResizeEvent* event) {
    // The constructor sizes the window before the grid exists, but Qt holds that event back until
    // the window is shown, so the controls used below are there.
    QWidget::resizeEvent(event);
    // The frame maximizes its children after they were activated, so the
    // run that filled the grid capped it by the window's size before that:
    // the grid stays in the middle of whatever width the window gets, and
    // its cap follows the height the window gets.
    SizeGrid();
    CentreGrid();
}

void PREDICT::FillConferenceCombo() {
    cboConf->clear();
    if (services_.frameConferences) {
        for (int i = 0; i < services_.frameConferences->Count(); ++i) {
            const std::string code = services_.frameConferences->Text(i);
            if (code != "1AA") cboConf->addItem(QString::fromStdString(code));
        }
    }
    // Added last but placed first, so index 0 means all conferences even when the frame supplies
    // no list.
    cboConf->insertItem(0, kAllConferences);
}

void PREDICT::BuildConsensusMenu() {
    struct Item {
        const char* caption;
        int image;  // the frame's toolbar image
    };
    const Item items[] = {{"View Consensus", 15}, {"Print Consensus", 14}, {"View All Consensus", 15},
                          {"View Range", 15}, {"Print Range", 14}};
    int n = 1;
    for (const Item& i : items) {
        const QIcon icon(QStringLiteral(":/icons/%1.svg").arg(i.image));
        // The actions are numbered from 1 in display order, so View Consensus carries 1 and Print
        // Range carries 5.
        cPop->addAction(icon, i.caption)->setData(n++);
    }
}

// The folder depends on both the conference and the OU box, so a change of either must be followed
// by PointFile1 and a refresh.
fs::path PREDICT::CurrentSetFolder() const {
    return services_.programFolder / SetFolderName(cboConf->currentText().toStdString(), chkOU->isChecked());
}

void PREDICT::PointFile1(const fs::path& folder) {
    // The folder is made before it is remembered, because RefreshFileLists lists whatever
    // setFolder_ names.
    MakeSetFolder(folder);
    setFolder_ = folder;
}

void PREDICT::RefreshFileLists() {
    File1->Show(FormulaFiles(setFolder_));
    File2->Show(FormulaFiles(services_.programFolder));
}

void PREDICT::cboConf_Click() {
    const std::string text = cboConf->currentText().toStdString();
    if (text == kAllConferences) {
        // Choosing all conferences runs again every time, even when it was already chosen.
        cmdpred->click();
    } else if (services_.frameConferences) {
        // Looked up, never added: the frame's list stays the season's.
        const auto slot = ConferenceSlot(*services_.frameConferences, text);
        // A conference already in force in slot 24 is not run again. A code missing from the
        // frame's list has no slot to compare and does start a run.
        if (!slot || static_cast<float>(*slot) != t_.FormulaSettings[24]) cmdpred->click();
    }
    PointFile1(CurrentSetFolder());
    RefreshFileLists();
}

void PREDICT::chkOU_Click() {
    // Set before the run, since the range limits read slot 14 to choose between spread and total.
    t_.FormulaSettings[14] = chkOU->isChecked() ? 1.f : 0.f;
    RunPrediction();
    PointFile1(CurrentSetFolder());
    RefreshFileLists();
}

void PREDICT::otherfac_Click() {
    t_.FormulaSettings[15] = otherfac->isChecked() ? 1.f : 0.f;
    RunPrediction();
}

// No formula slot changes here: RunPrediction reads the box itself, both for the run's choices and
// for the pool sort.
void PREDICT::chkPool_Click() { RunPrediction(); }

void PREDICT::cmdpred_Click() {
    // The grid belongs to the run until it ends.
    if (running_) return;
    grid->Clear();
    RunPrediction();
}

void PREDICT::RunPrediction() {
    CMouse pointer;
    pointer.SetPointer(11);
    rowsUnknown_ = false;
    try {
        // Rows are built from this slot on, so a full week must start at 0.
        CurrentGame = 0;
        RunChoices c;
        c.pool = chkPool->isChecked();
        // An open editor wins over the stored formula, so values typed there count even before
        // they are saved.
        if (EditorLive()) {
            c.powerRatings = services_.editor->ChkPowerRating() ? 1.0f : 0.0f;
            c.seasonToDate = services_.editor->STD() ? 1.0f : 0.0f;
            c.minText = services_.editor->txtFla(1);
            c.maxText = services_.editor->txtFla(2);
        } else {
            // The formula in force stands in for the editor's boxes.
            c.powerRatings = t_.FormulaSettings[16] == 1 ? 1.0f : 0.0f;
            c.seasonToDate = t_.FormulaSettings[12] == 1 ? 1.0f : 0.0f;
            // The limits are passed as text in both branches, because the editor's boxes deliver
            // text.
            c.minText = FloatText(t_.FormulaSettings[1]);
            c.maxText = FloatText(t_.FormulaSettings[2]);
        }
        if (cboConf->currentIndex() < 0) {
            c.conference = RunChoices::Conference::None;
        } else if (cboConf->currentText() == kAllConferences) {
            c.conference = RunChoices::Conference::All;
        } else {
            c.conference = RunChoices::Conference::Code;
            c.code = cboConf->currentText().toStdString();
        }
        // Painting stays off while the rows are rebuilt. Both the normal path and the exception
        // path must turn it on again, or the grid would stay frozen.
        grid->SetRedraw(false);
        grid->SetHeight(410);
        grid->Clear();
        // Static, so the reference bound below stays valid when the frame supplies no list.
        static const MemoryChooserList noConferences;
        const ChooserList& frameConfs = services_.frameConferences ? *services_.frameConferences : noConferences;
        const RunOutcome outcome = RunWeek(*engine_, t_, frameConfs, c, SavedFormula);
        // A refused formula leaves the grid empty with no word on the week's
        // games: the engine has said why, and the week may well have games.
        rowsUnknown_ = outcome == RunOutcome::Refused;
        // After a completed run the weekly handler has already placed the header; the other
        // outcomes need it done here.
        if (outcome != RunOutcome::Ran) PlaceHeader();
        // The pool values are computed from cells, so this can only follow the run that fills
        // them.
        if (chkPool->isChecked()) ComputePoolColumn();
        grid->SetRedraw(true);
    } catch (const std::exception& e) {
        // After an exception nobody knows which games the week has, so the header must not claim
        // there are none.
        rowsUnknown_ = true;
        PlaceHeader();
        grid->SetRedraw(true);
        Message(e.what());
    }
}

void PREDICT::DEZarirar1_Weekly(const WeeklyTable& results) {
    // Consensus mode is tested first and takes precedence over range mode. Both return before the
    // grid is touched.
    if (ConsensusMode) {
        PickCodes = predict::PickCodes(results);
        return;
    }
    // One empty string per slot replaces the codes of an earlier consensus run.
    PickCodes.assign(results.size(), std::string());
    if (RangeMode) {
        RangeTable = predict::RangeTable(results, t_.FormulaSettings[1], t_.FormulaSettings[2],
                                         t_.FormulaSettings[14] != 0);
        return;
    }
    // Passing the present row count makes new games append below the rows already there, which
    // lets a run deliver its games one at a time.
    const auto rows = BuildWeeklyRows(results, t_, CurrentGame, grid->Rows(), !backgroundPicture_.empty());
    for (const GameRow& r : rows) {
        while (grid->Rows() < r.row) grid->AddRow();
        // Columns count from 1 and the arrays from 0. Column 9, the hidden pool value, is written
        // by ComputePoolColumn.
        for (int c = 1; c <= 8; ++c) {
            grid->CellDetails(r.row, c, r.cells[static_cast<size_t>(c - 1)], kGridSingleLineEllipsis, -1, r.back,
                              r.fore[static_cast<size_t>(c - 1)]);
        }
    }
    PlaceHeader();
}

void PREDICT::PlaceHeader() {
    const int rows = grid->Rows();
    if (rows >= 1 || rowsUnknown_) {
        lblHeader->clear();
    } else {
        lblHeader->setText(QString::fromStdString(NoGamesHeader(cboConf->currentText().toStdString(), WeekText())));
        // The label must take the size of its new text first, since the centring on the next line
        // uses its width.
        lblHeader->adjustSize();
        lblHeader->move(width() / 2 - lblHeader->width() / 2, lblHeader->y());
    }
    SizeGrid();
}

void PREDICT::SizeGrid() {
    const int rows = grid->Rows();
    // The height of the first row stands for all rows, and it is asked for only when there is one.
    grid->SetHeight(GridHeightTwips(rows >= 1 ? grid->RowHeight(1) : 0, rows, height() * TwipsPerPixel(this)));
}

void PREDICT::ComputePoolColumn() {
    grid->SetRedraw(false);
    if (chkPool->isChecked()) {
        for (int r = 1; r <= grid->Rows(); ++r) {
            // The values come from the grid's cells, so the line may be a number or a
            // "spread/total" text.
            const double pool = PoolValue(grid->CellValue(r, kColHomePoints), grid->CellValue(r, kColAwayPoints),
                                          grid->CellValue(r, kColLine));
            grid->CellDetails(r, kColPool, GridValue(pool), kGridSingleLineEllipsis, -1, -1, -1);
        }
    }
    // Keys left by an earlier column click would otherwise still take part in the sort.
    grid->SortObject().Clear();
    // The largest gap between the prediction and the line comes first: a game with 12 stands above
    // one with 2.
    grid->SortObject().Add(kColPool, kSortDescending, kSortNumeric);
    grid->Sort();
    grid->SetRedraw(true);
}

void PREDICT::grid_ColumnClick(int column) {
    const GridSortKey k = SortKeyFor(column);
    grid->SortObject().Clear();
    grid->SortObject().Add(k.Column, k.Order, k.Type);
    grid->Sort();
}

void PREDICT::CmdClose_Click() { fraFile->hide(); }

void PREDICT::exit_Click() {
    if (services_.exitProgram) services_.exitProgram();
}

void PREDICT::Help_Click() {
    if (services_.showHelp) services_.showHelp(kHelpContext);
}

// The action alone holds this choice; Form_Unload reads it from there and saves it.
void PREDICT::sFomulas_Click() {
    // The action has toggled its own check mark already.
}

void PREDICT::SUConsensus_Click() {
    // Formulas saved in the editor since the lists were last filled belong in
    // them: the editor's window coming back does not refill them.
    RefreshFileLists();
    // The panel opens centred over the grid and is then raised, or the grid could cover it.
    fraFile->move(width() / 2 - fraFile->width() / 2, grid->y());
    fraFile->show();
    fraFile->raise();
}

void PREDICT::File1_MouseDown() {}
void PREDICT::File2_MouseDown() {}

void PREDICT::File1_DragDrop(const std::string& source) {
    // A drop that started in the same list changes nothing.
    if (source != "File2") return;
    const fs::path set = CurrentSetFolder();
    // The set's folder is made before copying, because a conference may not have one yet.
    MakeSetFolder(set);
    const auto failed = CopyToSet(services_.programFolder, set, File2->SelectedNames());
    PointFile1(set);
    RefreshFileLists();
    // The lists are refilled before the message, so they already show what is on disk, including a
    // partly successful copy.
    if (!failed.empty()) Message(DropFailureMessage(failed, true));
}

void PREDICT::File2_DragDrop(const std::string& source) {
    if (source != "File1") return;
    const fs::path set = CurrentSetFolder();
    // The selection is read before RefreshFileLists refills the list and loses it.
    const auto failed = DeleteFromSet(set, File1->SelectedNames());
    PointFile1(set);
    RefreshFileLists();
    if (!failed.empty()) Message(DropFailureMessage(failed, false));
}

// This is the week selected in the frame, while CurrentWeekText gives the week named by the
// formula in force. The two can differ.
std::string PREDICT::WeekText() const {
    if (!services_.frameWeeks) return {};
    return services_.frameWeeks->Text(services_.frameWeeks->ListIndex());
}

std::string PREDICT::CurrentWeekText() const {
    if (!services_.frameWeeks) return {};
    const double slot = t_.FormulaSettings[13];
    // Slot 13 counts from 1 and the list from 0, so 3 becomes entry 2. A value that is not finite
    // becomes -1, because converting it to an integer would be undefined.
    const int i = std::isfinite(slot) ? static_cast<int>(RoundHalfEven(slot)) - 1 : -1;
    return services_.frameWeeks->Text(i);
}

std::string PREDICT::FormulaText() const {
    return EditorLive() ? services_.editor->Combo2() : t_.CurrentFormulaName;
}

void PREDICT::HTML_Click() {
    if (!services_.messages) return;
    const fs::path file = services_.programFolder / kPicksPage;
    const bool written = ExportGridPage(*services_.messages, *grid, file, PicksTitle(CurrentWeekText()),
                                        PicksSubtitle(FormulaText()), CreditLine(kPicksCredit), backgroundPicture_);
    // An unwritten page was reported by the writer; last time's is not opened.
    if (written && services_.openInBrowser) services_.openInBrowser(file.string(), false);
}

void PREDICT::pHTML_Click() {
    if (services_.printViaHtml) services_.printViaHtml(*grid, PrintTitle(CurrentWeekText(), FormulaText()));
}

void PREDICT::Print_Click() {
    if (services_.printGrid)
        services_.printGrid(*grid, PrintTitle(CurrentWeekText(), FormulaText()), FormatMmDdYyyy(TodayOleDate()));
}

void PREDICT::CmdWeb_Click() {
    if (!services_.fetcher || fetching_) return;
    const WebSource source = services_.settings ? ReadWebSource(*services_.settings) : WebSource{};
    if (source.server.empty()) {
        Message("No predictions server is set up, so there is nothing to download.");
        return;
    }
    // Set before the request goes out, so a reply that arrives during the call finds the state in
    // place. Both the document and the error callback clear it.
    fetching_ = true;
    // A second click while the read runs would reuse its key.
    CmdWeb->setEnabled(false);
    services_.fetcher->GetURL(PredictionsUrl(source.server), kFetchKey, source.user, source.password);
}

void PREDICT::fetcher1_DocReceived(const std::string& document) {
    fetching_ = false;
    CmdWeb->setEnabled(true);
    const fs::path path = services_.programFolder / kWebPredictionsFile;
    bool written;
    {
        // The inner block ends the pointer object's life before the viewer or a message opens.
        CMouse pointer;
        pointer.SetPointer(11);
        rich::FileError error;
        written = rich::ReplaceFile(path.string(), document + std::string(kLineEnd), error);
    }
    // A failed write must not open a file left from an earlier download, so both conditions are
    // needed.
    if (written && FileExists(path)) {
        if (services_.showViewer) services_.showViewer(path.string());
    } else {
        Message(MissingFileMessage(path.string()));
    }
}

void PREDICT::fetcher1_Error(const std::string& error) {
    fetching_ = false;
    CmdWeb->setEnabled(true);
    if (services_.messages) services_.messages->Show(error, {}, MsgButtons::OK, MsgIcon::None);
}

void PREDICT::Message(const std::string& text, const std::string& title) {
    // Without a message service the text is dropped silently, so callers need no check of their
    // own.
    if (services_.messages) services_.messages->Show(text, title, MsgButtons::OK, MsgIcon::None);
}

void PREDICT::Form_Unload() {
    if (services_.settings)
        services_.settings->SaveSetting("Korvex", "Preference", "PredSaveFormulas",
                                        sFomulas->isChecked() ? "True" : "False");
}

void PREDICT::SetBackgroundPicture(const std::string& path) {
    // The path is also read when rows are built and pages are printed. Rows already in the grid
    // are not rebuilt here; the next run applies the matching shades.
    backgroundPicture_ = path;
    if (path.empty()) grid->SetBackgroundPicture(QPixmap());
    else grid->LoadBackgroundPicture(QString::fromStdString(path));
}

void PREDICT::ApplyThemeColours(const ThemeState& theme, bool) {
    // Taken over before the colour is checked, so a theme without a valid colour still changes the
    // picture path.
    backgroundPicture_ = theme.BackgroundPicture;
    const QColor back = ColorFromWin(theme.ThemeForeColour);
    if (!back.isValid()) return;
    // The window takes the theme colour; what is written on it goes white on
    // its own ground of that colour, so it stays readable on any theme and
    // over whatever the window paints behind it.
    std::vector<QWidget*> onTheme{lblHeader, fraFile, lblAllFormulas, lblConsensus, lblInstructions};
    // The boxes that wear the frame's picture keep it, with the caption it
    // gave them.
    if (services_.picture.isNull()) onTheme.insert(onTheme.end(), {chkPool, chkOU, otherfac});
    for (QWidget* w : onTheme) {
        // Starting from the widget's own palette keeps the roles that are not set below.
        QPalette p = w->palette();
        // Check boxes paint with the button roles.
        p.setColor(QPalette::Window, back);
        p.setColor(QPalette::Button, back);
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::ButtonText, Qt::white);
        w->setPalette(p);
        // Labels do not paint their background by default, so without this the colour would not
        // show behind the white text.
        w->setAutoFillBackground(true);
    }
}

}  // namespace kvx
