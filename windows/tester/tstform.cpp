/*
 * Runs the window in which ranges of formula values are searched over past weeks, and shows,
 * prints and saves what was found. The constructor builds the controls, then loads them from the
 * shared tables and the stored preferences. Start and All Formulas read the controls into a
 * request, run it on one worker job with the same stop flag, and come back through a finishing
 * method that restores the shared formula and re-enables the inputs. Progress crosses from worker
 * to window through a mailbox or queued calls. The state object decides what is allowed, so Busy
 * is asked before the engine or the choices are touched.
 */
#include "windows/tester/tstform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <variant>

#include "engine/windows/formula_editor_controls.h"
#include "engine/formula_file.h"
#include "engine/number_box.h"
#include "output/core/replace_file.h"
#include "output/qt_print_surface.h"
#include "platform/files.h"
#include "platform/qt/chooser.h"
#include "season/procedures.h"
#include "toolkit/current_printer.h"
#include "windows/tester/core/tester_files.h"
#include "windows/tester/core/tester_print.h"
#include "output/rich_text_document.h"
#include "output/viewer.h"
#include "platform/qt/colours.h"
#include "platform/qt/messages.h"
#include "platform/qt/twips.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "season/teams.h"
#include "toolkit/core/raised_error.h"
#include "toolkit/mouse.h"
#include "toolkit/picture_face.h"

namespace kvx {

namespace {

constexpr const char* kApp = "Korvex";
constexpr const char* kSection = "Preference";
constexpr int kHelpContext = 70;
// These are Windows colour values with red in the lowest byte, so 0xFF is full red and 0x800000 a
// half-strength blue; ColorFromWin turns them round for Qt.
constexpr int64_t kRed = 0xFF;
constexpr int64_t kDarkBlue = 0x800000;
constexpr int64_t kGrey = 0x808080;

struct Twips {
    int x = 0, y = 0, w = 0, h = 0;
};

// A control of the window with its name, design text and, when given, its
// design place in twips.
template <class T>
T* Make(QWidget* parent, const char* name, const QString& text = {}, Twips at = {}) {
    auto* w = new T(parent);
    w->setObjectName(name);
    // The text goes where each kind of control keeps it. Combo boxes become editable here because
    // their design text need not be an entry of the list; choosers that must not take typing
    // switch that off again after they are made.
    if constexpr (std::is_base_of_v<QComboBox, T>) {
        w->setEditable(true);
        w->setEditText(text);
    } else if constexpr (std::is_base_of_v<QGroupBox, T>) {
        w->setTitle(text);
    } else {
        w->setText(text);
    }
    // A width of zero means no design place was given, and the control is left for the caller to
    // position or hide.
    if (at.w > 0) PlaceInTwips(w, at.x, at.y, at.w, at.h);
    return w;
}

// One control of a page as the window's design gives it: made in the order of
// the rows, which is also the order the focus moves in.
struct ControlRow {
    // The slot is the address of the window's own pointer. Its type selects the class to create,
    // so a row cannot put a check box into a pointer meant for a label.
    std::variant<QPushButton**, QCheckBox**, QRadioButton**, QLineEdit**, QLabel**, QComboBox**, QGroupBox**> slot;
    const char* name;
    const char* text;
    Twips at;
    const char* tag = nullptr;             // the caption shown beside it
    QGroupBox* const* frame = nullptr;     // made inside this frame (made by an earlier row)
};

void MakeRows(QWidget* page, std::initializer_list<ControlRow> rows) {
    for (const ControlRow& r : rows) {
        // The frame is read through a pointer to the member because the whole list is built before
        // its first row runs. At that time the frame does not exist yet; by the time a row inside
        // it is reached, the earlier row has filled the pointer in.
        QWidget* parent = r.frame ? *r.frame : page;
        QWidget* made = std::visit(
            [&]<class T>(T** slot) -> QWidget* { return *slot = Make<T>(parent, r.name, r.text, r.at); }, r.slot);
        // AddCaptions later looks for this property to decide which controls get a label beside
        // them; a control without it gets none.
        if (r.tag) made->setProperty("Tag", r.tag);
    }
}

void SetTextColour(QWidget* w, int64_t colour) {
    // Different kinds of controls draw their text with different palette roles, so all three are
    // set and one helper serves check boxes, edit boxes and combo boxes alike.
    QPalette p = w->palette();
    const QColor c = ColorFromWin(colour);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

std::string Text(const QLineEdit* box) { return box->text().toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// What View Log says in place of the list, by the list's path, when the last
// search of the session did not write FormulaList.txt (it saved nothing, or
// the disk refused the list): the list there is an earlier search's, and
// closing and opening the window again does not make it this one's. Empty
// when the last search wrote it.
std::map<std::string, std::string>& UnwrittenLists() {
    static std::map<std::string, std::string> lists;
    return lists;
}

}  // namespace

TSTFORM::TSTFORM(Main& frame, TesterServices services) : frame_(frame), services_(std::move(services)) {
    setObjectName("TSTFORM");
    setWindowTitle("Test Formula");
    setProperty("HelpContextID", kHelpContext);
    // This engine works directly on the shared tables. That is why ClearBest leaves it alone while
    // a search runs, and why the shared formula has to be put back afterwards.
    DEZarirar1 = std::make_unique<DEZarirar>(Tables());
    DEZarirar1->ProgramFolder = frame_.Services().programFolder;
    DEZarirar1->Messages = &engineMessages_;
    DEZarirar1->StopFlag = &stop_;
    DEZarirar1->Progress = [this](const FormulaRecord& b, const FormulaRecord& w, const std::string& percent,
                                  const std::string& result) {
        // Called while the search runs on the job's thread, so no control is touched here. The
        // records go into the mailbox, and a signal is sent only when Put asks for one.
        if (mailbox_.Put(b, w, percent, result)) emit ProgressPosted();
    };
    // The queued connection makes DeliverProgress run on the window's thread. With a direct
    // connection it would change widgets from the worker.
    connect(this, &TSTFORM::ProgressPosted, this, &TSTFORM::DeliverProgress, Qt::QueuedConnection);
    // A service the caller did not supply gets its ordinary implementation here, before Build and
    // Form_Load, so the later code can call showViewer and writeRtf without a substitute of its
    // own.
    if (!services_.showViewer)
        services_.showViewer = [](const std::string& path) {
            ViewerFile = path;
            kvx::ShowViewer();
        };
    if (!services_.writeRtf)
        services_.writeRtf = [](const QTextDocument& doc, const std::string& path, std::string* why) {
            rich::FileError failure;
            if (rich::ReplaceFile(path, DocumentToRtf(doc), failure)) return true;
            if (why) *why = std::strerror(failure.number ? failure.number : EIO);
            return false;
        };
    Build();
    // Build creates the breakdown box, so the writer can only be handed over after it.
    vbaRE->writeRtf = services_.writeRtf;
    Form_Load();
    // The search's memory is readied while the user sets it up, so that the
    // first Start costs what later ones do.
    PrepareSearches();
}

TSTFORM::~TSTFORM() {
    // The flag has to be raised before the wait, or closing the window would last until the search
    // had finished by itself. The wait has to come before the members go, because the worker still
    // uses the engine, the mailbox and the flag.
    stop_ = true;
    JoinWorker();
}

void TSTFORM::JoinWorker() { job_.Wait(); }

std::string TSTFORM::ProgramFile(const char* name) const {
    return (std::filesystem::path(frame_.Services().programFolder) / name).string();
}

// ---------------------------------------------------------------- controls

void TSTFORM::Build() {
    // The pages are created before their contents, which take them as parents, and ConnectEvents
    // comes last because it reaches into controls made by all the other builders.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form = new QWidget(this);
    form->setObjectName("form");
    form->setAutoFillBackground(true);
    // The layout's positions were made for a small dialog font.
    QFont small = form->font();
    small.setPointSizeF(8);
    form->setFont(small);
    layout->addWidget(form);
    resize(TwipsToPixels(9600, this), TwipsToPixels(5600, this));

    BuildRunControls();
    BuildPages();
    BuildOptionsPage();
    BuildSavingPage();
    BuildBestWorstPage();
    BuildMenus();
    ConnectEvents();
}

// The buttons, week choosers, ranges and sort choice left of the pages.
void TSTFORM::BuildRunControls() {
    MakeRows(form, {
        {&cmdStart, "cmdStart", "Start", {225, 60, 1400, 285}},
        {&cmdStop, "cmdStop", "Stop", {1710, 60, 1400, 285}},
        {&chkOU, "chkOU", "Test Totals", {3510, 60, 1800, 285}},
        {&chkOtherFactors, "chkOtherFactors", "Other Factors", {5625, 60, 1500, 285}},
        {&cmdAllForm, "cmdAllForm", "All Formulas", {7290, 60, 1400, 285}},
        {&cboBeginWeek, "cboBeginWeek", "Begin Week", {450, 405, 1500, 315}},
        {&cboEndWeek, "cboEndWeek", "EndWeek", {2205, 405, 1500, 315}, "to"},
        {&txtrola[0], "txtrola0", "2", {1395, 810, 555, 285}, "Rolling Average"},
        {&txtrola[1], "txtrola1", "10", {2205, 810, 555, 285}, "to"},
    });
    const char* rowTags[10] = {"", "Min. Point Diff.", "Max. Point Diff.", "Home Field Adv.", "% Offense",
                               "% Defense", "% Rushing", "% Passing", "Turnover Value", "Score Multiplier"};
    for (int n = 1; n <= 9; ++n) {
        // Rows lie 360 twips apart: row 1 at 1170, row 9 at 1170 + 360 * 8 = 4050. Elements 0 of
        // Text1 and Text2 are not made here, which is why every loop over them starts at 1.
        const int top = 1170 + 360 * (n - 1);
        // The rows hold plain character pointers, so these strings have to outlive the MakeRows
        // call below.
        const std::string from = "Text1_" + std::to_string(n), to = "Text2_" + std::to_string(n);
        MakeRows(form, {
            {&Text1[static_cast<size_t>(n)], from.c_str(), "", {1395, top, 555, 285}, rowTags[n]},
            {&Text2[static_cast<size_t>(n)], to.c_str(), "", {2205, top, 555, 285}, "to"},
        });
    }
    // The two sort buttons share the form as parent, and Qt lets only one radio button of a parent
    // be on. That is what makes them a choice of one.
    MakeRows(form, {
        {&txtBest[0], "txtBest0", "0-0-0", {270, 4410, 1000, 285}},
        {&txtBest[1], "txtBest1", "100%", {1305, 4410, 1000, 285}},
        {&txtBest[2], "txtBest2", "0", {2385, 4410, 1000, 285}},
        {&SortByW, "SortByW", "Win %", {1350, 4770, 900, 285}, "Sort based on:"},
        {&sortbyu, "sortbyu", "Unit Win", {2340, 4770, 1200, 285}},
    });
}

// The progress bar, the tab strip and its three pages.
void TSTFORM::BuildPages() {
    ProgBar1 = new ProgBar(form);
    ProgBar1->setObjectName("ProgBar");
    PlaceInTwips(ProgBar1, 0, 5175, 9480, 330);
    ProgBar1->SetCaption("Progress");
    ProgBar1->hide();

    Tab1 = new TabStrip(form);
    Tab1->setObjectName("Tab1");
    PlaceInTwips(Tab1, 3960, 450, 5460, 4515);
    vbaRE = new RichTextBox(form);
    // Hidden from the user: a click sent to it runs Command1_Click, which reloads the window from
    // the shared settings.
    Command1 = Make<QPushButton>(form, "Command1", "Command1");
    Command1->hide();

    // Only three of the four tabs have a frame of their own; the fourth shows the breakdown box
    // itself.
    for (size_t i = 0; i < 3; ++i) {
        picTab[i] = new QFrame(form);
        picTab[i]->setObjectName(("picTab" + std::to_string(i)).c_str());
        picTab[i]->setAutoFillBackground(true);
        picTab[i]->setPalette(QApplication::palette());
    }
}

// Page 1: speed, a single game, and the games the test is limited to.
void TSTFORM::BuildOptionsPage() {
    // The names do not tell what two of these boxes do: chkLinear is the quick mode and chkFast
    // the weekly breakdown. ReadInputs and the templates take them in that sense.
    MakeRows(picTab[0], {
        {&fraSpeedOptions, "fraSpeedOptions", "Speed Options", {100, 60, 5200, 700}},
        {&chkLinear, "chkLinear", "Quick Mode", {150, 300, 2000, 285}, nullptr, &fraSpeedOptions},
        {&chkFast, "chkFast", "Show Weekly Breakdown", {2300, 300, 2800, 285}, nullptr, &fraSpeedOptions},
        {&fraSingleGame, "fraSingleGame", "Single Game", {100, 830, 5200, 1350}},
        {&Check3d1, "Check3d1", "Test Formula for a  Single Game", {150, 280, 4000, 285}, nullptr, &fraSingleGame},
        {&Combo1, "Combo1", "None", {2550, 620, 2500, 315}, nullptr, &fraSingleGame},
        {&Combo2, "Combo2", "None", {2550, 960, 2500, 315}, nullptr, &fraSingleGame},
    });
    // The blanks at the end are part of the layout. PlaceCaptions lines up a label by its right
    // edge, so trailing blanks push the words further left of the chooser.
    Combo1->setProperty("Tag", QString("Home Team") + QString(21, ' '));
    Combo2->setProperty("Tag", QString("Away Team") + QString(18, ' '));
    // Make leaves combo boxes editable; teams may only be picked from the list, and only after the
    // single-game box is ticked.
    for (QComboBox* c : {Combo1, Combo2}) {
        c->setEditable(false);
        c->setEnabled(false);
    }
    MakeRows(picTab[0], {
        {&fraLimitGamesTo, "fraLimitGamesTo", "Limit Games To:", {100, 2230, 5200, 1750}},
        {&chkSingConf, "chkSingConf", "Test for a Single Conference", {150, 280, 3000, 285}, nullptr, &fraLimitGamesTo},
        {&lblSelectConference, "lblSelectConference", "Select Conference", {150, 660, 1500, 255}, nullptr,
         &fraLimitGamesTo},
        {&cboConf, "cboConf", "", {1700, 620, 1800, 315}, nullptr, &fraLimitGamesTo},
    });
    lblSelectConference->setEnabled(false);
    cboConf->setEditable(false);
    cboConf->setEnabled(false);
    struct Filter {
        QCheckBox** box;
        QLabel** label;
        const char* boxName;
        const char* labelName;
        const char* caption;
        int left, top;
    };
    const Filter filters[] = {{&chkHome, &lblHome, "chkHome", "lblHome", "Home Teams", 150, 1020},
                              {&chkAway, &lblAway, "chkAway", "lblAway", "Away Teams", 1800, 1020},
                              {&chkFav, &lblFav, "chkFav", "lblFav", "Favorites", 3450, 1020},
                              {&chkDog, &lblDog, "chkDog", "lblDog", "Underdogs", 150, 1360},
                              {&chkInConf, &Label5, "chkInConf", "Label5", "Intra - Conference", 1800, 1360}};
    // A box and its caption are separate controls, the caption starting 280 twips to the right. In
    // the first column it ends at 150 + 280 + 1340 = 1770, just short of the next box at 1800.
    for (const Filter& f : filters) {
        // The caption ends short of the next box on its row.
        MakeRows(fraLimitGamesTo, {
            {f.box, f.boxName, "", {f.left, f.top, 255, 255}},
            {f.label, f.labelName, f.caption, {f.left + 280, f.top, 1340, 255}},
        });
    }
    // Grey is the look of an option that is not ticked. Check3d1_Click and chkSingConf_Click
    // change these colours together with the state of the choosers.
    for (QWidget* w : {static_cast<QWidget*>(Check3d1), static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo2),
                       static_cast<QWidget*>(chkSingConf), static_cast<QWidget*>(cboConf)})
        SetTextColour(w, kGrey);
    // The window recolours these two captions grey, red or dark blue as they
    // are ticked; on the theme's colour, which the pages let through, those
    // would not read, so the boxes keep the ordinary background of a page.
    for (QCheckBox* b : {Check3d1, chkSingConf}) b->setAutoFillBackground(true);
}

// Page 2: saving the formulas a test finds within limits.
void TSTFORM::BuildSavingPage() {
    MakeRows(picTab[1], {
        {&cmdLog, "cmdLog", "View Log", {100, 100, 1400, 350}},
        {&ChkSaveFormulas, "ChkSaveFormulas", "Enable saving formulas to disk", {100, 560, 4000, 285}},
        {&Label1, "Label1", "Save all formulas that meet the following criteria:", {100, 940, 5200, 255}},
        {&lblAUnitWinOfAtLeast, "lblAUnitWinOfAtLeast", "A unit Win of at least", {100, 1330, 2000, 255}},
        {&txtUnitLower, "txtUnitLower", "0", {2150, 1300, 600, 285}},
        {&lblButNotMoreThan[0], "lblButNotMoreThan0", "but not more than", {2850, 1330, 1500, 255}},
        {&txtUnitUpper, "txtUnitUpper", "100", {4400, 1300, 600, 285}},
        {&lblAND, "lblAND", "and", {100, 1720, 600, 255}},
        {&lblAWinningPercentageOfAtLea, "lblAWinningPercentageOfAtLea", "A winning percentage of at least",
         {100, 2130, 2500, 255}},
        {&txtPercentLower, "txtPercentLower", "0", {2650, 2100, 600, 285}},
        {&lblButNotMoreThan[1], "lblButNotMoreThan1", "but not more than", {3300, 2130, 1450, 255}},
        {&txtPercentUpper, "txtPercentUpper", "100", {4750, 2100, 600, 285}},
        {&lblNote, "lblNote",
         "Note: Setting the % or unit win too low can result in the saving of thousands of files to your drive.",
         {100, 2600, 5200, 600}},
    });
    lblNote->setWordWrap(true);
    // The limits count only when saving is on, so they start disabled like the unticked box above
    // them. ChkSaveFormulas_Click and UpdateRunControls open them again.
    for (QLineEdit* box : {txtUnitLower, txtUnitUpper, txtPercentLower, txtPercentUpper}) box->setEnabled(false);
}

// Page 3: the best and the worst formula found, and their save buttons.
void TSTFORM::BuildBestWorstPage() {
    const char* valueTags[13] = {"Min. Point Diff.", "Max. Point Diff.", "H.F.A.", "% Offense", "% Defense",
                                 "% Rushing", "% Passing", "Turnovers", "Score Multiplier", "W-L-T", "Win %",
                                 "Unit Win", "Rolling Ave."};
    for (size_t n = 0; n < 13; ++n) {
        // Thirteen rows 270 twips apart: the last starts at 60 + 270 * 12 = 3300 and ends at 3555,
        // clear of the save buttons at 3650. Only the best column carries tags, so one set of
        // captions serves both columns.
        const int top = 60 + 270 * static_cast<int>(n);
        const std::string bestName = "best" + std::to_string(n), worstName = "Worst" + std::to_string(n);
        MakeRows(picTab[2], {
            {&best[n], bestName.c_str(), "", {1800, top, 1400, 255}, valueTags[n]},
            {&Worst[n], worstName.c_str(), "", {3400, top, 1400, 255}},
        });
    }
    MakeRows(picTab[2], {
        {&cmdSaveBest, "cmdSaveBest", "Save Best", {1800, 3650, 1400, 330}},
        {&cmdSaveWorst, "cmdSaveWorst", "Save Worst", {3400, 3650, 1400, 330}},
    });
}

void TSTFORM::BuildMenus() {
    file = new QMenu("&File", this);
    file->setObjectName("file");
    mnuLTT = file->addAction("Load Test Template");
    mnuSTT = file->addAction("Save Test Template");
    Print = file->addAction("&Print");
    exit = file->addAction("E&xit");
    Help = new QMenu("&Help", this);
    Help->setObjectName("Help");
    HelpItem = Help->addAction("&Help");

    m_Resizer = new cResizer(this);
    // Both timers fire once per start. m_Timer begins a search after the click that asked for it
    // has returned, and deliveryTimer_ paints progress that arrived too soon after the last paint.
    m_Timer = new QTimer(this);
    m_Timer->setSingleShot(true);
    deliveryTimer_ = new QTimer(this);
    deliveryTimer_->setSingleShot(true);
}

// The check boxes are connected by clicked and the choosers by activated, signals that setChecked
// and setCurrentIndex do not send. Code that changes a control itself therefore has to call the
// handler when the consequences are wanted, as Form_Load and mnuLTT_Click do.
void TSTFORM::ConnectEvents() {
    connect(cmdStart, &QPushButton::clicked, this, &TSTFORM::cmdStart_Click);
    connect(cmdStop, &QPushButton::clicked, this, &TSTFORM::cmdStop_Click);
    connect(Command1, &QPushButton::clicked, this, &TSTFORM::Command1_Click);
    connect(m_Timer, &QTimer::timeout, this, &TSTFORM::m_Timer_ThatTime);
    connect(deliveryTimer_, &QTimer::timeout, this, &TSTFORM::DeliverProgress);
    connect(Tab1, &TabStrip::TabSelected, this, &TSTFORM::Tab1_TabSelected);
    connect(cboBeginWeek, &QComboBox::activated, this, &TSTFORM::cboBeginWeek_Change);
    connect(cboEndWeek, &QComboBox::activated, this, &TSTFORM::cboEndWeek_Change);
    connect(cboConf, &QComboBox::activated, this, &TSTFORM::cboConf_Click);
    connect(Check3d1, &QCheckBox::clicked, this, &TSTFORM::Check3d1_Click);
    connect(chkHome, &QCheckBox::clicked, this, &TSTFORM::chkHome_Click);
    connect(chkAway, &QCheckBox::clicked, this, &TSTFORM::chkAway_Click);
    connect(chkFav, &QCheckBox::clicked, this, &TSTFORM::chkFav_Click);
    connect(chkDog, &QCheckBox::clicked, this, &TSTFORM::chkDog_Click);
    connect(chkInConf, &QCheckBox::clicked, this, &TSTFORM::chkInConf_Click);
    connect(chkFast, &QCheckBox::clicked, this, &TSTFORM::chkFast_Click);
    connect(chkLinear, &QCheckBox::clicked, this, &TSTFORM::chkLinear_Click);
    connect(ChkSaveFormulas, &QCheckBox::clicked, this, &TSTFORM::ChkSaveFormulas_Click);
    connect(chkSingConf, &QCheckBox::clicked, this, &TSTFORM::chkSingConf_Click);
    connect(cmdLog, &QPushButton::clicked, this, &TSTFORM::cmdLog_Click);
    connect(SortByW, &QRadioButton::clicked, this, &TSTFORM::SortByW_Changed);
    connect(sortbyu, &QRadioButton::clicked, this, &TSTFORM::SortByW_Changed);
    connect(exit, &QAction::triggered, this, &TSTFORM::exit_Click);
    connect(HelpItem, &QAction::triggered, this, &TSTFORM::Help_Click);
    connect(vbaRE, &RichTextBox::SaveBreakdownRequested, this, &TSTFORM::SaveBreakdown);
    connect(vbaRE, &RichTextBox::PasteRefused, this, &TSTFORM::vbaRE_PasteRefused);
    connect(cmdSaveBest, &QPushButton::clicked, this, &TSTFORM::cmdSaveBest_Click);
    connect(cmdSaveWorst, &QPushButton::clicked, this, &TSTFORM::cmdSaveWorst_Click);
    connect(cmdAllForm, &QPushButton::clicked, this, &TSTFORM::cmdAllForm_Click);
    connect(mnuSTT, &QAction::triggered, this, &TSTFORM::mnuSTT_Click);
    connect(mnuLTT, &QAction::triggered, this, &TSTFORM::mnuLTT_Click);
    connect(Print, &QAction::triggered, this, &TSTFORM::Print_Click);
    // The filter gives these boxes three habits: the text is selected on entry, Enter moves on
    // like Tab, and leaving rows 4 or 6 fills in the partner row.
    for (int n = 1; n <= 9; ++n) {
        Text1[static_cast<size_t>(n)]->installEventFilter(this);
        Text2[static_cast<size_t>(n)]->installEventFilter(this);
    }
    for (QLineEdit* box : {txtrola[0], txtrola[1], txtUnitLower, txtUnitUpper, txtPercentLower, txtPercentUpper})
        box->installEventFilter(this);
}

// ---------------------------------------------------------------- window

void TSTFORM::Form_Load() {
    SharedTables& t = Tables();
    // Each part of the loading stands alone: an exception is shown to the user and the next part
    // still runs, so one bad setting does not leave the rest of the window empty.
    auto step = [this](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            Messages().Show(e.what());
        }
    };
    step([&] { ApplyThemeColours(frame_.Theme(), true); });
    step([&] {
        // Tab order fixes the numbers that Tab1_TabSelected works with: 1 to 3 are the frames, 4
        // is the breakdown.
        for (const char* tab : {"Options", "Save", "Best/Worst", "Breakdown"}) Tab1->Add(tab, tab);
    });
    step([&] {
        chkOU->setChecked(t.FormulaSettings[14] == 1.0f);
        for (QFrame* page : picTab) page->setFrameShape(QFrame::NoFrame);
    });
    step([&] {
        SettingsStore* s = Settings();
        // Without a settings store every preference falls back to the default given with its key.
        auto get = [s](const char* key, const char* def) {
            return s ? s->GetSetting(kApp, kSection, key, def) : std::string(def);
        };
        const bool byWin = tester::PreferenceBool(get("SortbyWin", ""), false);
        (byWin ? SortByW : sortbyu)->setChecked(true);
        // A stored box value that differs from the design value runs the
        // box's handler, so the limit boxes follow the save box.
        auto setCheck = [](QCheckBox* box, int value, auto handler) {
            // Only a stored 1 ticks the box; any other number leaves it unticked.
            const bool on = value == 1;
            if (box->isChecked() != on) {
                box->setChecked(on);
                handler();
            }
        };
        setCheck(ChkSaveFormulas, tester::PreferenceInt(get("SaveFormulas", "0"), 0), [this] { ChkSaveFormulas_Click(); });
        txtUnitLower->setText(Q(get("SaveFormulasUL", "0")));
        txtUnitUpper->setText(Q(get("SaveFormulasUU", "100")));
        txtPercentLower->setText(Q(get("SaveFormulasPL", "0")));
        txtPercentUpper->setText(Q(get("SaveFormulasPU", "100")));
        setCheck(chkLinear, tester::PreferenceInt(get("Quick Mode", "0"), 0), [this] { chkLinear_Click(); });
        setCheck(chkFast, tester::PreferenceInt(get("Show Weekly", "0"), 0), [this] { chkFast_Click(); });
    });
    step([&] {
        const QLineEdit* boxes[4] = {txtUnitLower, txtUnitUpper, txtPercentLower, txtPercentUpper};
        // The order here is lower unit, upper unit, lower percentage, upper percentage. ReadInputs
        // and the templates list the limits in the same order, and a change in one has to be made
        // in the others.
        for (size_t i = 0; i < 4; ++i) t.SaveLimits[i] = static_cast<float>(LeadingNumber(Text(boxes[i])));
    });
    step([&] {
        cboConf->clear();
        // Leaving out 1AA shifts the positions, so an index in this chooser is not one in the
        // frame's. The handlers go back to the frame's list by the conference's text for that
        // reason.
        for (int i = 0; i < frame_.cboConf->count(); ++i)
            if (frame_.cboConf->itemText(i) != "1AA") cboConf->addItem(frame_.cboConf->itemText(i));
        // Adding the first entry makes it current; no conference is chosen until the user ticks
        // the box.
        cboConf->setCurrentIndex(-1);
    });
    step([&] {
        // Rows 5 and 7 are worked out from rows 4 and 6 when those lose the focus, so typing into
        // them would only be overwritten.
        for (int n : {5, 7}) {
            Text1[static_cast<size_t>(n)]->setReadOnly(true);
            Text2[static_cast<size_t>(n)]->setReadOnly(true);
        }
        for (QLineEdit* box : txtBest) box->setReadOnly(true);
        // Boxes 2 and 12, the home field advantage and the rolling average, stay open for typing.
        // SaveColumn reads the boxes, not the engine, so a value typed there ends up in the saved
        // formula.
        for (size_t n = 0; n < 13; ++n)
            if (n != 2 && n != 12) {
                best[n]->setReadOnly(true);
                Worst[n]->setReadOnly(true);
            }
    });
    step([&] { Help->setTitle(QString(QChar(8)) + "&Help"); });
    step([&] {
        chkHome->setChecked(t.FormulaSettings[18] == 1.0f);
        chkAway->setChecked(t.FormulaSettings[19] == 1.0f);
        chkFav->setChecked(t.FormulaSettings[20] == 1.0f);
        chkDog->setChecked(t.FormulaSettings[21] == 1.0f);
        chkInConf->setChecked(t.FormulaSettings[25] == 1.0f);
    });
    step([&] { SetBackgroundPicture(frame_.Theme().BackgroundPicture); });
    step([&] {
        // Both ends start at the rolling average in force, so a range has to be widened by hand
        // before more than one value is tried.
        for (QLineEdit* box : txtrola) box->setText(Q(FloatText(t.FormulaSettings[9])));
    });
    step([&] { FillWeeks(false); });
    step([&] { SetRangesFromFormula(); });
    step([&] { FillTeams(); });
    step([&] { ClearBest(); });
    step([&] {
        resize(sizeHint());
        form->resize(sizeHint());
    });
    step([&] {
        // The rules are given before TargetForm hands the form over. The pages and captions are
        // not covered by these rules, so they are placed again after each pass.
        m_Resizer->AddPropotional(form);
        const QList<QWidget*> top = {cmdStart, cmdStop, chkOU, chkOtherFactors, cmdAllForm};
        m_Resizer->AddRule(10, form, 200, top);
        m_Resizer->AddMaxHeight(300, top);
        m_Resizer->TargetForm(form);
        // The pages follow the tab strip once the rules have placed it.
        connect(m_Resizer, &cResizer::AfterResizing, this, [this] {
            Form_Resize();
            PlaceCaptions();
        });
    });
    // Called directly because the pages have to be shown or hidden even when the strip already
    // stands on tab 1.
    Tab1_TabSelected(1);
    UpdateRunControls();
}

void TSTFORM::Form_Activate() {
    if (captionsMade_) return;  // one set of labels, however often the window is activated
    captionsMade_ = true;
    // The controls are listed in the order their labels should be created. Some of them carry no
    // tag and get no label; AddCaptions skips them when it pairs labels with controls.
    QList<QWidget*> a = {txtrola[0], txtrola[1]};
    for (int n = 1; n <= 9; ++n) a << Text1[static_cast<size_t>(n)];
    for (int n = 1; n <= 9; ++n) a << Text2[static_cast<size_t>(n)];
    a << cboBeginWeek << cboEndWeek << txtBest[0] << SortByW;
    AddCaptions(form, 50, a);
    QList<QWidget*> b;
    for (size_t n = 0; n <= 8; ++n) b << best[n];
    b << best[12];
    AddCaptions(picTab[2], 50, b);
    AddCaptions(fraSingleGame, 40, {Combo1, Combo2});
}

void TSTFORM::AddCaptions(QWidget* container, int gap, const QList<QWidget*>& controls) {
    // The labels are found by comparing the container's children before and after the call, so
    // labels that were there already are not taken for captions.
    const QList<QLabel*> before = container->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    m_Resizer->AddCaptions(form, container, static_cast<int16_t>(gap), 2, controls);
    // The labels come in the order of the tagged controls; the layout rules
    // know nothing of them, so they are placed again after every pass.
    QList<QLabel*> made;
    for (QLabel* l : container->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!before.contains(l)) made << l;
    // The k-th new label belongs to the k-th control that has a tag. A control without one must
    // not use up a label, or every caption after it would be placed beside the wrong box.
    qsizetype k = 0;
    for (QWidget* c : controls)
        if (!c->property("Tag").toString().isEmpty() && k < made.size()) captions_.push_back({made[k++], c, gap});
}

void TSTFORM::PlaceCaptions() {
    for (const Caption& c : captions_) {
        if (!c.label) continue;
        c.label->adjustSize();
        const QRect r = c.control->geometry();
        // The label's right edge ends the gap short of the control and the label is centred on its
        // height: for a control at 100 that is 21 high and a label 13 high, the top is 100 + (21 -
        // 13) / 2 = 104.
        c.label->move(r.left() - TwipsToPixels(c.gap, c.label) - c.label->width(), r.top() + (r.height() - c.label->height()) / 2);
    }
}

void TSTFORM::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The captions are made at the first showing and not in the constructor; Form_Activate
    // remembers that it has run, so later showings add none.
    Form_Activate();
    Form_Resize();
    // The close box of the frame's window around this one is refused during
    // a search, as the frame refuses switching; this filter runs before the
    // frame's, which would run the unload steps.
    if (!filterInstalled_ && parentWidget()) {
        // The surrounding sub-window is known only once the frame has placed this window in it,
        // hence the attempt at each showing until it succeeds. Qt runs the filter installed last
        // first.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            sub->installEventFilter(this);
            filterInstalled_ = true;
        }
    }
}

void TSTFORM::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void TSTFORM::Form_Resize() {
    const QRect area = Tab1->PageArea();
    // A strip too small for a page returns an empty rectangle; the pages then keep their former
    // place.
    if (area.width() <= 0 || area.height() <= 0) return;
    // The frames and the breakdown box all take the same rectangle and lie on top of each other.
    // Tab1_TabSelected decides which one is seen.
    for (QFrame* page : picTab) page->setGeometry(area);
    vbaRE->setGeometry(area);
}

void TSTFORM::Tab1_TabSelected(int p) {
    if (p < 1 || p > 4) return;
    // Exactly one of the four areas is visible afterwards. A number outside 1 to 4 has been turned
    // away above, since it would hide them all.
    for (int i = 0; i < 3; ++i) picTab[static_cast<size_t>(i)]->setVisible(p == i + 1);
    vbaRE->setVisible(p == 4);
    for (QFrame* page : picTab) page->raise();
    vbaRE->raise();
    if (Tab1->Selected() != p) {
        // Reached when the call did not come from the strip. The block keeps the strip from
        // sending TabSelected, which would run this method a second time.
        const QSignalBlocker block(Tab1);
        Tab1->Select(p);
    }
}

void TSTFORM::ApplyThemeColours(const ThemeState& theme, bool) {
    QPalette p = form->palette();
    p.setColor(QPalette::Window, ColorFromWin(theme.ThemeForeColour));
    p.setColor(QPalette::WindowText, ColorFromWin(theme.ThemeBackColour));
    form->setPalette(p);
    // The pages keep the ordinary colours their texts were chosen for.
    for (QFrame* page : picTab) page->setPalette(QApplication::palette());
}

void TSTFORM::SetBackgroundPicture(const std::string&) {
    // The picture comes from the frame, which has it loaded, and the name passed in is not used.
    // With no picture the buttons keep their ordinary look.
    const QPixmap& picture = frame_.Picture();
    if (picture.isNull()) return;
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{cmdStart, cmdStop, chkOU, chkOtherFactors, cmdAllForm})
        WearPicture(b, picture);
}

void TSTFORM::Form_Unload() {
    // The four limits are stored only here, while the check boxes and the sort choice are stored
    // at each click.
    if (SettingsStore* s = Settings()) {
        s->SaveSetting(kApp, kSection, "SaveFormulasUL", Text(txtUnitLower));
        s->SaveSetting(kApp, kSection, "SaveFormulasUU", Text(txtUnitUpper));
        s->SaveSetting(kApp, kSection, "SaveFormulasPL", Text(txtPercentLower));
        s->SaveSetting(kApp, kSection, "SaveFormulasPU", Text(txtPercentUpper));
    }
    // -1 means no single conference. The choice lives in the shared formula, so it is taken back
    // when the window goes, or it would keep limiting other users of that formula.
    Tables().FormulaSettings[24] = -1;
    // A start that is armed but has not fired yet must not begin a search after the unload.
    m_Timer->stop();
}

QSize TSTFORM::sizeHint() const { return {TwipsToPixels(9600, this), TwipsToPixels(5600, this)}; }

void TSTFORM::Help_Click() { frame_.ShowHelp(kHelpContext); }

bool TSTFORM::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == parentWidget()) {
        // During a run the close event is swallowed after the frame has told the user. Otherwise
        // it is passed on with false, and the frame's own unload steps follow.
        if (states_.Busy()) {
            frame_.RefuseIfBusy();
            event->ignore();
            return true;
        }
        return false;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // After the focus change has finished, or the click's own cursor
        // placement would undo the selection.
        QTimer::singleShot(0, box, [box] {
            // The focus can have moved on before this runs; selecting then would mark text in a
            // box the user has left.
            if (box->hasFocus()) box->selectAll();
        });
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is replaced by a Tab key sent to the same box, so the focus moves in the
            // ordinary tab order. Returning true keeps the Enter itself from going any further.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &tab);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        box->deselect();
        // Only the rows a user can type a share into have a partner to update; in the other boxes
        // leaving changes no text.
        for (int n : {4, 6}) {
            if (box == Text1[static_cast<size_t>(n)]) Text1_LostFocus(n);
            if (box == Text2[static_cast<size_t>(n)]) Text2_LostFocus(n);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- filling

void TSTFORM::FillTeams() {
    const SharedTables& t = Tables();
    for (QComboBox* c : {Combo1, Combo2}) {
        c->clear();
        // Teams of conference 1AA and entries whose name has fewer than two characters are left
        // out, so a position in the list is not a team number. A run is given the team's name
        // instead.
        for (int i = 0; i < kTeamCount; ++i)
            if (t.TeamConference[static_cast<size_t>(i)] != "1AA" && t.TeamNames[static_cast<size_t>(i)].size() > 1)
                c->addItem(Q(TeamName(i)));
        // Inserted after the teams so that it stands first. Templates count the teams without it,
        // which TeamPosition and TeamCount allow for.
        c->insertItem(0, "None");
        c->setCurrentIndex(0);
    }
}

void TSTFORM::FillWeeks(bool keepChoice) {
    const SharedTables& t = Tables();
    // The choices are remembered as text before the lists are cleared, because after a change of
    // the season's data the same week may stand at another position.
    const QString beginText = cboBeginWeek->currentText(), endText = cboEndWeek->currentText();
    // Refilling would otherwise send signals for every change of the current entry while the lists
    // are half built.
    const QSignalBlocker b1(cboBeginWeek), b2(cboEndWeek);
    cboBeginWeek->clear();
    cboEndWeek->clear();
    const QComboBox* weeks = frame_.cboWeek;
    for (int i = 0; i < weeks->count(); ++i) {
        const QString text = weeks->itemText(i);
        cboBeginWeek->addItem(text);
        if (keepChoice && text == beginText) cboBeginWeek->setCurrentIndex(i);
        cboEndWeek->addItem(text);
        if (keepChoice && text == endText) cboEndWeek->setCurrentIndex(i);
    }
    if (weeks->count() == 0) return;  // no season loaded: nothing to choose
    // Comparing the text also catches a remembered week that is no longer in the list; the default
    // is then used as for a new window.
    if (!keepChoice || cboBeginWeek->currentText() != beginText) {
        const int w = weeks->currentIndex();
        // The begin week falls back to the start of the season that holds the frame's current
        // week. With no week chosen there, nothing is chosen here either.
        cboBeginWeek->setCurrentIndex(w >= 0 ? SeasonStartOf(t, w) : -1);
    }
    // Slot 13 counts weeks from 1 and the list from 0, so a stored 12 selects entry 11.
    if (!keepChoice || cboEndWeek->currentText() != endText)
        cboEndWeek->setCurrentIndex(static_cast<int>(RoundHalfEven(t.FormulaSettings[13] - 1.0)));
}

void TSTFORM::SetRangesFromFormula() {
    const FormulaVector& fs = Tables().FormulaSettings;
    // The rows follow the window, not the slots: row 3 shows slot 0, and rows 5 and 7 show what
    // rows 4 and 6 leave of 100. With 55 in slot 3, row 4 shows 55 and row 5 shows 45.
    const float values[10] = {0, fs[1], fs[2], fs[0], fs[3], 100 - fs[3], fs[6], 100 - fs[6], fs[7], fs[8]};
    for (size_t n = 1; n <= 9; ++n) {
        // From and To get the same value, so each range begins as a single value and the user
        // widens only those the search should vary.
        Text1[n]->setText(Q(FloatText(values[n])));
        Text2[n]->setText(Q(FloatText(values[n])));
    }
}

// ---------------------------------------------------------------- options

void TSTFORM::ClearBest() {
    // The engine belongs to the search while one runs.
    if (!states_.Busy()) DEZarirar1->ClearBest();
}

void TSTFORM::cboBeginWeek_Change() { ClearBest(); }
void TSTFORM::cboEndWeek_Change() { ClearBest(); }

void TSTFORM::cboConf_Click() {
    // The results shown were found for another choice of games, so they are cleared as soon as the
    // choice changes. The other filter handlers do the same.
    ClearBest();
    Tables().FormulaSettings[24] =
        tester::ConferenceSlot(true, ComboFindOrAdd(frame_.ConfList(), cboConf->currentText().toStdString()));
}

void TSTFORM::PartnerClick(QCheckBox* box, QCheckBox* partner) {
    ClearBest();
    // At most one box of a pair stays ticked, and the one just clicked wins. Both may be off,
    // which means no limit from this pair.
    if (box->isChecked() && partner->isChecked()) {
        partner->setChecked(false);
        ClearBest();  // the partner's own handler, unticked
    }
}

void TSTFORM::chkHome_Click() { PartnerClick(chkHome, chkAway); }
void TSTFORM::chkAway_Click() { PartnerClick(chkAway, chkHome); }
void TSTFORM::chkFav_Click() { PartnerClick(chkFav, chkDog); }
void TSTFORM::chkDog_Click() { PartnerClick(chkDog, chkFav); }
void TSTFORM::chkInConf_Click() { ClearBest(); }

void TSTFORM::Check3d1_Click() {
    if (Check3d1->isChecked()) {
        Combo1->setEnabled(true);
        Combo2->setEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(Check3d1), static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo2)})
            SetTextColour(w, kRed);
        // A single game and a single conference exclude each other. The other box is unticked
        // before its handler runs, so that handler takes its unticked branch, which does not call
        // back; the two cannot go round in a circle.
        if (chkSingConf->isChecked()) {
            chkSingConf->setChecked(false);
            chkSingConf_Click();
        }
    } else {
        Combo1->setEnabled(false);
        Combo2->setEnabled(false);
        // The teams are set back to None as well as disabled, because ReadInputs passes the team
        // names on whether or not the box is ticked.
        Combo1->setCurrentIndex(Combo1->findText("None"));
        Combo2->setCurrentIndex(Combo2->findText("None"));
        for (QWidget* w : {static_cast<QWidget*>(Check3d1), static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo2)})
            SetTextColour(w, kGrey);
    }
}

void TSTFORM::chkSingConf_Click() {
    SharedTables& t = Tables();
    if (chkSingConf->isChecked()) {
        SetTextColour(chkSingConf, kDarkBlue);
        cboConf->setEnabled(true);
        if (Check3d1->isChecked()) {
            Check3d1->setChecked(false);
            Check3d1_Click();
        }
        SetTextColour(cboConf, kRed);
        // The first conference is taken at once, so a ticked box does not stand without a choice.
        // An empty list gives -1.
        cboConf->setCurrentIndex(cboConf->count() > 0 ? 0 : -1);
        // Setting the index in code sends no activated signal, so the handler that clears the
        // results and stores the conference is called by hand.
        cboConf_Click();
        lblSelectConference->setEnabled(true);
        t.FormulaSettings[24] =
            tester::ConferenceSlot(true, ComboFindOrAdd(frame_.ConfList(), cboConf->currentText().toStdString()));
    } else {
        cboConf->setEnabled(false);
        SetTextColour(cboConf, kGrey);
        SetTextColour(chkSingConf, kGrey);
        lblSelectConference->setEnabled(false);
        cboConf->setCurrentIndex(-1);
        // The stored conference is dropped with the tick, or the shared formula would go on naming
        // one the window no longer shows.
        t.FormulaSettings[24] = -1;
    }
}

void TSTFORM::chkFast_Click() {
    if (SettingsStore* s = Settings()) s->SaveSetting(kApp, kSection, "Show Weekly", chkFast->isChecked() ? "1" : "0");
}

void TSTFORM::chkLinear_Click() {
    if (SettingsStore* s = Settings()) s->SaveSetting(kApp, kSection, "Quick Mode", chkLinear->isChecked() ? "1" : "0");
}

void TSTFORM::ChkSaveFormulas_Click() {
    if (SettingsStore* s = Settings())
        s->SaveSetting(kApp, kSection, "SaveFormulas", ChkSaveFormulas->isChecked() ? "1" : "0");
    // The limit boxes follow the tick directly. Form_Load and the template loader call this
    // handler for the same effect after setting the box in code.
    for (QLineEdit* box : {txtUnitLower, txtUnitUpper, txtPercentLower, txtPercentUpper})
        box->setEnabled(ChkSaveFormulas->isChecked());
}

void TSTFORM::SortByW_Changed() {
    // Stored once the click has changed the choice, so the next load shows
    // the choice the user made.
    if (SettingsStore* s = Settings()) s->SaveSetting(kApp, kSection, "SortbyWin", SortByW->isChecked() ? "True" : "False");
}

void TSTFORM::cmdLog_Click() {
    const std::string list = ProgramFile("FormulaList.txt");
    // The entry is kept by the list's full path. None at all, or an empty text, means that nothing
    // speaks against showing the list; a text is shown in its place.
    if (const auto it = UnwrittenLists().find(list); it != UnwrittenLists().end() && !it->second.empty()) {
        Messages().Show(it->second, "View Log", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    ShowViewer(list);
}

void TSTFORM::Text1_LostFocus(int index) {
    if (index != 4 && index != 6) return;
    const auto [shown, partner] = tester::FromPercentRow(Text(Text1[static_cast<size_t>(index)]));
    // The box is written only when the corrected text differs from what was typed. The partner in
    // the next row is always brought into line, so a pair cannot drift apart.
    if (Q(shown) != Text1[static_cast<size_t>(index)]->text()) Text1[static_cast<size_t>(index)]->setText(Q(shown));
    Text1[static_cast<size_t>(index + 1)]->setText(Q(partner));
}

void TSTFORM::Text2_LostFocus(int index) {
    if (index != 4 && index != 6) return;
    // The upper end updates only the partner row; the typed text itself is left as it is, unlike
    // in Text1_LostFocus.
    Text2[static_cast<size_t>(index + 1)]->setText(Q(tester::ToPercentPartner(Text(Text2[static_cast<size_t>(index)]))));
}

// ---------------------------------------------------------------- run

void TSTFORM::UpdateRunControls() {
    // All enabling is worked out from the run state in this one place, so it can be called after
    // any change of state, and calling it again does no harm. View Log and the tab strip are not
    // touched and stay usable during a search.
    const bool idle = states_.InputsEnabled();
    cmdStart->setEnabled(states_.StartEnabled());
    cmdStop->setEnabled(states_.StopEnabled());
    chkOtherFactors->setEnabled(idle);
    cmdAllForm->setEnabled(idle);
    // Group boxes and pages pass their state to their controls and give each
    // control back its own when enabled again.
    QList<QWidget*> inputs = {cboBeginWeek, cboEndWeek, txtrola[0], txtrola[1], chkOU, SortByW, sortbyu,
                              fraSpeedOptions, fraSingleGame, fraLimitGamesTo, ChkSaveFormulas, cmdSaveBest,
                              cmdSaveWorst, best[2], best[12]};
    for (int n = 1; n <= 9; ++n) inputs << Text1[static_cast<size_t>(n)] << Text2[static_cast<size_t>(n)];
    for (QWidget* w : inputs) w->setEnabled(idle);
    // These boxes need two conditions, an idle window and a ticked save box, so they cannot simply
    // be added to the list above.
    for (QLineEdit* box : {txtUnitLower, txtUnitUpper, txtPercentLower, txtPercentUpper})
        box->setEnabled(idle && ChkSaveFormulas->isChecked());
    for (QAction* a : {mnuLTT, mnuSTT, Print}) a->setEnabled(idle);
}

void TSTFORM::DisableDuringTest() { UpdateRunControls(); }

void TSTFORM::RestoreAfterTest() {
    SharedTables& t = Tables();
    // The state has to be ended before this method is called, or the controls would be set once
    // more for a running search.
    UpdateRunControls();
    // The run wrote its from-formula and options into the shared formula;
    // left there, Predictions and the other windows would show a formula
    // nobody chose. The editor's controls give back what they hold, the
    // formula in force before the run the rest (totals, other factors and
    // the conference belong to Predictions).
    FormulaVector& fs = t.FormulaSettings;
    // The copy was taken before the run's request was built, so it holds none of the run's values.
    // Both kinds of run have to fill it before anything can lead here.
    fs = formulaInForce_;
    FormulaEditorControls& editor = Editor();
    if (editor.Live()) {
        // The first nine slots are what the editor shows as text. Reading them back also keeps
        // changes made in the editor since the copy was taken.
        for (size_t k = 0; k < 9; ++k) fs[k] = static_cast<float>(LeadingNumber(editor.txtFla(static_cast<int>(k))));
        editor.LoadOptionSettings();
    }
    // The frame may stand on another week by now, so slot 13 is taken from its chooser, counted
    // from 1.
    fs[13] = static_cast<float>(frame_.cboWeek->currentIndex() + 1);
    if (editor.Live() && ChkSaveFormulas->isChecked()) editor.cmdRefresh();
}

void TSTFORM::cmdStart_Click() {
    // The ranges are checked before the state is armed, so a refused input leaves the window idle
    // with nothing to undo.
    if (!states_.StartEnabled() || !RangesAccepted()) return;
    if (!states_.Arm()) return;
    // Cleared here and not when the timer fires, because a Stop pressed between the two would
    // otherwise be forgotten.
    stop_ = false;
    UpdateRunControls();
    // The search begins from the timer, after this click has returned to the event loop.
    m_Timer->start(1);
}

tester::RunInputs TSTFORM::ReadRanges() const {
    // Holds just what the range check needs; ReadInputs adds the other options for the run itself.
    // Row 0 stays empty, as the rows count from 1.
    tester::RunInputs in;
    for (size_t n = 1; n <= 9; ++n) {
        in.from[n] = Text(Text1[n]);
        in.to[n] = Text(Text2[n]);
    }
    in.rolling = {Text(txtrola[0]), Text(txtrola[1])};
    in.beginWeek = cboBeginWeek->currentIndex();
    in.endWeek = cboEndWeek->currentIndex();
    in.quick = chkLinear->isChecked();
    return in;
}

bool TSTFORM::RangesAccepted() {
    return Accepted(tester::CheckRanges(ReadRanges(), cboBeginWeek->currentText().toStdString(),
                                        cboEndWeek->currentText().toStdString()));
}

bool TSTFORM::Accepted(const std::optional<tester::RangeRefusal>& refusal) {
    if (!refusal) return true;
    Messages().Show(refusal->message, kProgramTitle, MsgButtons::OK, MsgIcon::Exclamation);
    QWidget* box = nullptr;
    // A refusal names its box by row and by end. The weeks and the rolling average have row values
    // of their own, and any other value is a range row: row 4 with the upper end leads to
    // Text2[4].
    if (refusal->row == tester::kWeeksRow) box = refusal->to ? cboEndWeek : cboBeginWeek;
    else if (refusal->row == tester::kRollingRow) box = txtrola[refusal->to ? 1 : 0];
    else box = (refusal->to ? Text2 : Text1)[static_cast<size_t>(refusal->row)];
    // The focus goes to the refused box after the message is closed, so the user can type the
    // correction straight away.
    box->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(box)) line->selectAll();
    return false;
}

tester::RunInputs TSTFORM::ReadInputs() {
    tester::RunInputs in = ReadRanges();
    in.totals = chkOU->isChecked();
    in.otherFactors = chkOtherFactors->isChecked();
    in.home = chkHome->isChecked();
    in.away = chkAway->isChecked();
    in.favorites = chkFav->isChecked();
    in.underdogs = chkDog->isChecked();
    in.inConference = chkInConf->isChecked();
    in.singleConference = chkSingConf->isChecked();
    // The position is looked up only when the option is on, since the chooser has no entry
    // selected otherwise.
    if (in.singleConference)
        in.conferencePosition = ComboFindOrAdd(frame_.ConfList(), cboConf->currentText().toStdString());
    in.singleGame = Check3d1->isChecked();
    in.homeTeam = Combo1->currentText().toStdString();
    in.awayTeam = Combo2->currentText().toStdString();
    in.saveFormulas = ChkSaveFormulas->isChecked();
    in.limits = {Text(txtUnitLower), Text(txtUnitUpper), Text(txtPercentLower), Text(txtPercentUpper)};
    in.sortByWin = SortByW->isChecked();
    in.weekly = chkFast->isChecked();
    in.quick = chkLinear->isChecked();
    return in;
}

bool TSTFORM::TickStep(int step, const std::function<void()>& f) {
    for (;;) {
        long code = 0;
        try {
            // The hook comes inside the try, so an error it raises takes the same way as one of
            // the step itself.
            if (stepHook) stepHook(step);
            f();
            return true;
        } catch (const RaisedError& e) {
            code = e.Number();
        } catch (const std::exception&) {
            code = 5;  // the general "invalid call" of the program's errors
        }
        const std::string text =
            "An error " + std::to_string(code) + " has occered at line " + std::to_string(step);
        // Yes runs the whole step again from its start, so a step has to bear being repeated after
        // it failed halfway. Any other answer returns false, and the caller's chain of steps ends
        // there.
        if (Messages().Show(text, "Try and Continue?", MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
            return false;
    }
}

void TSTFORM::m_Timer_ThatTime() {
    m_Timer->stop();
    // Between the click and the timer the start may have been taken back; Begin then refuses and
    // nothing has been changed yet.
    if (!states_.Begin()) return;
    SharedTables& t = Tables();
    // Has to come before BuildRequest, which is handed the shared formula, so that
    // RestoreAfterTest can give back what was in force before.
    formulaInForce_ = t.FormulaSettings;
    tester::RunRequest request;
    // The steps are joined by &&, so the first one the user gives up on keeps the later ones from
    // running. The numbers are those shown in the error message and do not run without gaps.
    const bool ok =
        TickStep(3,
                 [&] {
                     // Marks the frame as busy for as long as the object lives. Repeating the step
                     // replaces the object, so there is still only one mark to take back.
                     busy_.emplace(frame_);
                     DisableDuringTest();
                 }) &&
        TickStep(4, [&] {
            request = tester::BuildRequest(ReadInputs(), t.FormulaSettings, FormulaTo, t.SaveLimits);
            if (t.FormulaSettings[16] == 1.0f) ProgBar1->SetCaption("Please be VERY patient with power ratings turned on.");
        }) &&
        TickStep(12, [&] { ProgBar1->show(); }) && TickStep(13, [&] {
            // What an earlier run left in the mailbox is thrown away before the worker can post,
            // or old results could be shown as new.
            mailbox_.Reset();
            progressShown_ = 0;
            // SaveColumn needs this later: the boxes show only the formula, while its pick limits
            // are those of this request.
            lastRequest_ = request;
            searched_ = true;
            // An invalid clock lets the first progress through at once instead of holding it back
            // for the interval.
            sinceDelivery_.invalidate();
            searchRan_ = false;
            // The request is captured by value, so the search and its ending each have their own
            // copy after this method has returned. The first lambda searches, the second brings
            // the result to the window, and the last takes back the frame's busy mark.
            job_.Start(
                "The formula test",
                [this, request] {
                    // A search the engine breaks off has run too: true until
                    // the engine says it refused it.
                    searchRan_ = true;
                    searchRan_ = DEZarirar1->TestFormulas(request.sortByWin, request.homeTeam, request.awayTeam,
                                                          request.from, request.to, request.saveFormulas,
                                                          request.limits, request.weekly, request.quick);
                },
                [this, request](bool) {
                    // One refused before it ran leaves the last search's list
                    // as it was; one that ran wrote its list, or did not.
                    if (searchRan_) {
                        const std::string list = ProgramFile("FormulaList.txt");
                        const std::string& why = DEZarirar1->ListNotWritten();
                        // The reference creates the entry if there is none. Each of the three
                        // outcomes below writes it, so the text of an earlier search cannot
                        // survive this one.
                        std::string& told = UnwrittenLists()[list];
                        if (!request.saveFormulas)
                            told = "The last search saved no formulas, so it wrote no list of formulas. Any list in " +
                                   list + " is an earlier search's, so it is not shown.";
                        else if (!why.empty())
                            told = "The last search could not write its list of formulas, " + list + ": " + why +
                                   ". Any list there is an earlier search's, so it is not shown.";
                        else
                            told.clear();
                    }
                    // The last progress may still be waiting for its interval. It is shown before
                    // the window goes idle, so the boxes end on the final result; a delivery that
                    // fires later finds the mailbox empty.
                    if (auto d = mailbox_.Take()) ShowDelivery(*d);
                    DEZarirar1_Finished();
                },
                [this] { busy_.reset(); });
        });
    // Reached when the user gave up on a step. The same things are undone as at the end of a
    // search, because any of the steps may already have taken effect.
    if (!ok) {
        // No search runs: back to idle at once.
        states_.End();
        RestoreAfterTest();
        ProgBar1->SetCaption("Progress");
        ProgBar1->SetValue(0);
        ProgBar1->hide();
        busy_.reset();
    }
}

void TSTFORM::cmdStop_Click() {
    // Without a run to stop, neither the flag nor the controls change.
    if (!states_.Stop()) return;
    // This only asks the search to end. The window becomes idle later, in DEZarirar1_Finished or
    // AllFormFinished, when the worker has really stopped.
    stop_ = true;
    UpdateRunControls();
}

void TSTFORM::DEZarirar1_Finished() {
    // The order matters: the state ends first because RestoreAfterTest enables the controls by it,
    // and the frame is released before the messages, which wait for the user.
    states_.End();
    RestoreAfterTest();
    ProgBar1->SetCaption("Progress");
    ProgBar1->SetValue(0);
    ProgBar1->hide();
    busy_.reset();
    // The engine's messages were collected during the search and are shown now, on the window's
    // own thread.
    for (const auto& m : engineMessages_.Take()) Messages().Show(m.text, m.title, MsgButtons::OK, m.icon);
    // A refresh asked for during the search was put off by Command1_Click. It is made up for last,
    // when the shared formula is its own again.
    if (states_.TakeDeferredRefresh()) Command1_Click();
}

void TSTFORM::exit_Click() { frame_.ExitProgram(); }

void TSTFORM::Command1_Click() {
    // A refresh now would show the run's own values, as the shared formula holds them while a
    // search runs. It is remembered and done afterwards.
    if (states_.Busy()) {
        states_.DeferRefresh();
        return;
    }
    SharedTables& t = Tables();
    for (QLineEdit* box : txtrola) box->setText(Q(FloatText(t.FormulaSettings[9])));
    // The chosen weeks are kept here if they still exist, while the first loading takes the
    // defaults.
    FillWeeks(true);
    SetRangesFromFormula();
    chkHome->setChecked(RoundHalfEven(t.FormulaSettings[18]) == 1);
    chkAway->setChecked(RoundHalfEven(t.FormulaSettings[19]) == 1);
    chkFav->setChecked(RoundHalfEven(t.FormulaSettings[20]) == 1);
    chkDog->setChecked(RoundHalfEven(t.FormulaSettings[21]) == 1);
    chkInConf->setChecked(RoundHalfEven(t.FormulaSettings[25]) == 1);
    FillTeams();
    ClearBest();
}

// ---------------------------------------------------------------- progress

void TSTFORM::DeliverProgress() {
    constexpr qint64 kInterval = 100;  // about ten paints a second
    // When the last paint is less than 100 ms ago, the rest of the time is waited out: after 30 ms
    // the timer is set to 70. A timer already running is left alone, so a stream of signals cannot
    // keep pushing the paint back.
    if (sinceDelivery_.isValid() && sinceDelivery_.elapsed() < kInterval) {
        if (!deliveryTimer_->isActive()) deliveryTimer_->start(static_cast<int>(kInterval - sinceDelivery_.elapsed()));
        return;
    }
    sinceDelivery_.restart();
    // The timer and a queued signal may both arrive for the same progress; the second finds
    // nothing to take and does nothing.
    if (auto d = mailbox_.Take()) ShowDelivery(*d);
}

void TSTFORM::ShowDelivery(const tester::ProgressMailbox::Delivery& d) {
    progressShown_ = d.events;
    // A breakdown that was already delivered is passed on as empty text, so the box is not emptied
    // and filled again for nothing.
    DEZarirar1_Progress(d.best, d.worst, d.percent, d.resultNew ? d.result : std::string());
}

void TSTFORM::SetBoxes(std::array<QLineEdit*, 13>& boxes, const tester::FormulaBoxes& texts) {
    for (size_t n : {2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) boxes[n]->setText(Q(texts[n]));
}

void TSTFORM::DEZarirar1_Progress(const FormulaRecord& bestVector, const FormulaRecord& worstVector,
                                  const std::string& percent, const std::string& result) {
    if (ProgBar1->isHidden()) ProgBar1->show();
    // The stop flag and the power rating option, slot 16, both have a say in the bar's text, so
    // the bar can answer a Stop before the search has ended.
    const tester::BarUpdate bar = tester::ProgressBarUpdate(percent, stop_.load(), Tables().FormulaSettings[16]);
    if (bar.setValue) ProgBar1->SetValue(bar.value);
    ProgBar1->SetCaption(Q(bar.caption));
    const tester::FormulaBoxes b = tester::BoxTexts(bestVector), w = tester::BoxTexts(worstVector);
    SetBoxes(best, b);
    SetBoxes(Worst, w);
    // The three boxes under the ranges are derived from the texts just shown, so they cannot
    // disagree with the Best/Worst page.
    const auto summary = tester::SummaryTexts(b, w);
    for (size_t i = 0; i < 3; ++i) txtBest[i]->setText(Q(summary[i]));
    // No new breakdown: the text on show stays.
    if (result.empty()) return;
    const tester::BreakdownParts parts = tester::SplitBreakdown(result);
    // Painting is held back while the text is replaced, or the emptied box would flicker at each
    // delivery. It has to be switched on again at the end.
    vbaRE->setUpdatesEnabled(false);
    vbaRE->Empty();
    vbaRE->SetTextColour(ColorFromWin(frame_.Theme().ThemeForeColour));
    // The first line is bold, the second bold and underlined, the rest plain. The colour has to be
    // set before, since Insert applies the one last given.
    vbaRE->Insert(Q(parts.line1), true, false);
    vbaRE->Insert(Q(parts.line2), true, true);
    vbaRE->Insert(Q(parts.rest), false, false);
    vbaRE->setUpdatesEnabled(true);
}

void TSTFORM::SaveBreakdown() {
    const std::string path = ProgramFile("Breakdown.rtf");
    // The viewer opens only after the whole text has been written; on failure it could show an
    // older breakdown.
    if (std::string why; vbaRE->SaveFile(path, RichTextBox::Rtf, &why)) {
        ShowViewer(path);
    } else {
        Messages().Show("Error saving or opening the file: " + why, "Error with " + path, MsgButtons::OK,
                        MsgIcon::Critical);
    }
}

void TSTFORM::vbaRE_PasteRefused(const QString& why) {
    Messages().Show(why.toStdString(), {}, MsgButtons::OK, MsgIcon::Exclamation);
}

void TSTFORM::ShowViewer(const std::string& path) {
    if (services_.showViewer) services_.showViewer(path);
}

// ---------------------------------------------------------------- saving formulas

namespace {

constexpr int32_t kHourglass = 11;

tester::FormulaBoxes ColumnTexts(const std::array<QLineEdit*, 13>& boxes) {
    tester::FormulaBoxes texts{};
    // Takes the texts as they stand in the boxes, including what the user typed into the two that
    // are open.
    for (size_t n = 0; n < 13; ++n) texts[n] = boxes[n]->text().toStdString();
    return texts;
}

}  // namespace

void TSTFORM::cmdSaveBest_Click() { SaveColumn(best, "File Saved !"); }
void TSTFORM::cmdSaveWorst_Click() { SaveColumn(Worst, "File saved !"); }

void TSTFORM::SaveColumn(const std::array<QLineEdit*, 13>& boxes, const char* savedText) {
    if (states_.Busy()) return;
    std::optional<std::string> answer;
    // The caller's own question replaces the built-in one when supplied. A cancelled question
    // leaves no answer, which is passed on below as an empty name.
    if (services_.inputBox) {
        answer = services_.inputBox("Please enter a filename", "Filename", "File1");
    } else {
        if (const auto text = AskText(this, "Filename", "Please enter a filename", "File1")) answer = text->toStdString();
    }
    const std::optional<std::string> name = tester::SaveFormulaName(answer.value_or(""));
    if (!name) return;
    const FormulaEditorControls& editor = Editor();
    // Built apart from the shared formula, which stays the editor's: the
    // file takes the pick limits and intra-conference of the search that
    // found the column.
    FormulaVector fs = Tables().FormulaSettings;
    // Before the first search there is no request to take the limits from, and the slots keep the
    // editor's values.
    if (searched_)
        for (size_t k : {18, 19, 20, 21, 22, 23, 25}) fs[k] = lastRequest_.from[k];
    FormulaFileTexts typed;
    tester::TakeColumn(ColumnTexts(boxes), editor.STD(), editor.DHL(), editor.ChkPowerRating(), fs, &typed);
    const std::filesystem::path folder = frame_.Services().programFolder;
    // The editor lists the program folder only, and refuses names with a
    // folder part: a formula saved elsewhere could never be chosen.
    // Two boxes of the column take typing; a value there that a run cannot
    // search would leave Predictions empty at every start. It is quoted as
    // typed: the float it is held in may print as another number.
    if (const std::string refused = UnsearchableFormulaText(fs, &typed); !refused.empty()) {
        Messages().Show("The formula holds " + refused + " The formula was not saved !", {}, MsgButtons::OK,
                        MsgIcon::None);
        return;
    }
    constexpr const char* kBadName = "You entered a bad filename, The formula was not saved !";
    // The name is checked before the path is put together, so a name with a folder part never
    // reaches the disk.
    if (!IsPlainFileName(*name)) {
        Messages().Show(kBadName, {}, MsgButtons::OK, MsgIcon::None);
        return;
    }
    // A name that passed can still fail on the disk (full, read-only): the
    // reason is told, not the name blamed.
    FileFailure failure;
    // ResolveNoCase works out the path in the program folder, with a spelling of the name that
    // differs only in capitals in mind.
    if (!tester::SaveFormulaFile(ResolveNoCase(folder, *name), fs, &failure)) {
        Messages().Show(FormulaNameRefused(failure) ? kBadName
                                                    : FormulaSaveFailure(*name, failure, "The formula was not saved !"),
                        {}, MsgButtons::OK, MsgIcon::None);
        return;
    }
    Messages().Show(savedText, {}, MsgButtons::OK, MsgIcon::None);
    // Only the file list: the editor keeps the formula it shows.
    Editor().ListSavedFormula(folder, *name);
}

// ---------------------------------------------------------------- all formulas

void TSTFORM::cmdAllForm_Click() {
    // Each formula runs over the chosen weeks: turned around, the report
    // would list every formula with no week at all.
    if (!states_.StartEnabled() ||
        !Accepted(tester::CheckWeeks(cboBeginWeek->currentIndex(), cboEndWeek->currentIndex(),
                                     cboBeginWeek->currentText().toStdString(),
                                     cboEndWeek->currentText().toStdString())))
        return;
    // This run needs no timer: it is armed and begun in one go, so a second start is refused from
    // here on.
    if (!states_.Arm()) return;
    states_.Begin();
    stop_ = false;
    // Copied before anything of the run can change the shared formula, for RestoreAfterTest, which
    // also runs if the preparations below fail.
    formulaInForce_ = Tables().FormulaSettings;
    // The inputs are taken here, before the worker starts; a failure while
    // taking them (out of memory copying the tables, say) must not leave the
    // window running and the frame busy with no run to end them.
    try {
        busy_.emplace(frame_);
        DisableDuringTest();
        allMouse_.emplace();
        allMouse_->SetPointer(kHourglass);
        SharedTables& t = Tables();
        const FormulaEditorControls& editor = Editor();
        tester::AllFormulasJob job;
        job.folder = frame_.Services().programFolder;
        // Slot 13 counts from 1, the frame's list from 0. The title names the frame's week, which
        // need not be the end week chosen here.
        const int week = static_cast<int>(RoundHalfEven(t.FormulaSettings[13] - 1.0));
        // The date can be supplied from outside, which makes the report's title repeatable.
        const double today = services_.today ? services_.today() : TodayOleDate();
        job.title = tester::ReportTitle(frame_.cboWeek->itemText(week).toStdString(), today);
        job.names = editor.File1();
        job.seasonToDate = editor.STD() ? 1.0f : 0.0f;
        job.otherFactors = chkOtherFactors->isChecked() ? 1.0f : 0.0f;
        job.beginWeek = cboBeginWeek->currentIndex();
        job.endWeek = cboEndWeek->currentIndex();
        job.formulaTo = FormulaTo;
        ProgBar1->SetCaption("Progress");
        ProgBar1->SetValue(0);
        ProgBar1->show();

        // The worker gets tables and an engine of its own. It can then load one formula after
        // another without changing what the window and the editor read at the same time.
        allTables_ = std::make_unique<SharedTables>();
        tester::CopyTables(t, *allTables_);
        allEngine_ = std::make_unique<DEZarirar>(*allTables_);
        // The second engine takes over the folder, thread count and evaluator of the first. It
        // gets the same stop flag, so the one Stop button ends either kind of run.
        allEngine_->ProgramFolder = DEZarirar1->ProgramFolder;
        allEngine_->Threads = DEZarirar1->Threads;
        allEngine_->Evaluator = DEZarirar1->Evaluator;
        allEngine_->StopFlag = &stop_;
        const std::string path = ProgramFile(tester::kReportName);
        struct Outcome {
            bool written = false;
            std::string whyNot;  // the system's reason when not written
            FormulaVector to{};
        };
        // Shared by the worker, which fills it, and the ending, which reads it; the local variable
        // is gone by then. Its defaults stand for a report that was not written.
        auto outcome = std::make_shared<Outcome>();
        job_.Start(
            "The all-formulas report",
            [this, job, path, outcome] {
                tester::AllFormulasRun run(*allEngine_, *allTables_, stop_);
                const std::string report = run.Run(job, [this](const tester::BarUpdate& bar) {
                    // The bar belongs to the window's thread, so its state is copied into a queued
                    // call instead of being set from the worker.
                    QMetaObject::invokeMethod(this, [this, bar] { ShowAllFormBar(bar); }, Qt::QueuedConnection);
                });
                outcome->to = run.FormulaTo();
                // Replaced whole when the run ends, stopped or not: a reader
                // never sees half a report.
                rich::FileError error;
                outcome->written = rich::ReplaceFile(path, Utf8ToCp1252(report), error);
                if (!outcome->written) outcome->whyNot = std::strerror(error.number ? error.number : EIO);
            },
            [this, path, outcome](bool failed) {
                // A run that broke off has no usable upper formula, so the former one is kept.
                if (!failed) FormulaTo = outcome->to;
                AllFormFinished(outcome->written, path, failed, outcome->whyNot);
            },
            [this] {
                allMouse_.reset();
                busy_.reset();
            });
    } catch (...) {
        const std::string text = WorkerJob::FailureText("The all-formulas report", std::current_exception());
        // The third argument marks the run as failed. AllFormFinished then only tidies up and
        // shows neither viewer nor message, and the cause is told once, below.
        AllFormFinished(false, {}, true);
        Messages().Show(text, {}, MsgButtons::OK, MsgIcon::Exclamation);
    }
}

void TSTFORM::ShowAllFormBar(const tester::BarUpdate& bar) {
    if (ProgBar1->isHidden()) ProgBar1->show();
    ProgBar1->SetCaption(Q(bar.caption));
    // A bar update may change the caption alone; the value then stays where it was.
    if (bar.setValue) ProgBar1->SetValue(bar.value);
}

void TSTFORM::AllFormFinished(bool written, const std::string& path, bool failed, const std::string& whyNot) {
    // The worker uses the engine and tables freed below, so it must have ended first. The engine
    // goes before the tables because it was built on them.
    JoinWorker();
    allEngine_.reset();
    allTables_.reset();
    states_.End();
    RestoreAfterTest();
    // The engine is cleared directly, and only after the state has ended, because the results on
    // show no longer belong to the formula that is back in force.
    DEZarirar1->ClearBest();
    FormulaEditorControls& editor = Editor();
    if (editor.Live()) {
        try {
            editor.LoadFormulaSettings();
        } catch (const FormulaBoxError&) {
            // The editor's own refresh reports a box that holds no number.
        }
        editor.Hide();
    }
    ProgBar1->SetCaption("Progress");
    ProgBar1->SetValue(0);
    ProgBar1->hide();
    // The pointer and the busy mark are released before the viewer or a message opens, so the user
    // does not meet them under an hourglass.
    allMouse_.reset();
    busy_.reset();
    if (!failed) {
        // A report not written leaves the last run's file: the viewer would
        // show that as this run's.
        if (written) ShowViewer(path);
        else
            Messages().Show("The report " + path + " could not be written: " + whyNot + ".", {}, MsgButtons::OK,
                            MsgIcon::Exclamation);
    }
    // A refresh put off during the run is done last, as after a search.
    if (states_.TakeDeferredRefresh()) Command1_Click();
}

// ---------------------------------------------------------------- templates

namespace {

// The team choosers show "None" as their first entry, where the template's
// list of teams has no entry: a template counts the teams alone, and "None"
// is no selection (-1), so files keep naming the same teams.
int TeamPosition(const QComboBox* teams) { return std::max(teams->currentIndex(), 0) - 1; }
// One less than the entries, for None; a chooser not yet filled gives 0 and not -1. With 120
// entries there are 119 teams, at template positions 0 to 118.
int TeamCount(const QComboBox* teams) { return std::max(teams->count() - 1, 0); }

}  // namespace

std::string TSTFORM::CommaBox() const {
    static const char* rows[10] = {"", "Min. Point Diff.", "Max. Point Diff.", "Home Field Adv.", "% Offense",
                                   "% Defense", "% Rushing", "% Passing", "Turnover Value", "Score Multiplier"};
    std::vector<std::pair<const QLineEdit*, std::string>> boxes = {{txtrola[0], "Rolling Average (from)"},
                                                                    {txtrola[1], "Rolling Average (to)"}};
    for (size_t n = 1; n <= 9; ++n) {
        boxes.emplace_back(Text1[n], std::string(rows[n]) + " (from)");
        boxes.emplace_back(Text2[n], std::string(rows[n]) + " (to)");
    }
    boxes.emplace_back(txtUnitLower, "Unit win, at least");
    boxes.emplace_back(txtUnitUpper, "Unit win, not more than");
    boxes.emplace_back(txtPercentLower, "Winning percentage, at least");
    boxes.emplace_back(txtPercentUpper, "Winning percentage, not more than");
    // Gives the first box with a comma by the name the user knows it by. An empty result means
    // that the template can be written.
    for (const auto& [box, name] : boxes)
        if (box->text().contains(',')) return name;
    return {};
}

void TSTFORM::mnuSTT_Click() {
    if (states_.Busy()) return;
    // The file has no quoting: a comma would shift every later field.
    if (const std::string box = CommaBox(); !box.empty()) {
        Messages().Show("The box " + box + " holds a comma, which a template cannot store. The template was not saved.",
                        "Save Formula Template", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    cCommonDialog dialog;
    dialog.SetFilename("Default.ftp");
    dialog.SetFilter("Formula Templates|*.ftp");
    // Makes Cancel raise an error, which the catch below takes as the end of the command.
    dialog.SetCancelError(true);
    dialog.SetDialogTitle("Save Formula Template");
    tester::TemplateFields f;
    f.rolling = {Text(txtrola[0]), Text(txtrola[1])};
    for (size_t n = 1; n <= 9; ++n) {
        f.from[n] = Text(Text1[n]);
        f.to[n] = Text(Text2[n]);
    }
    // Stored as 0 unticked, 1 ticked, 2 greyed.
    auto check = [](const QCheckBox* b) {
        return b->checkState() == Qt::Checked ? 1 : b->checkState() == Qt::PartiallyChecked ? 2 : 0;
    };
    f.home = check(chkHome), f.away = check(chkAway), f.favorites = check(chkFav), f.underdogs = check(chkDog);
    f.weekly = check(chkFast), f.quick = check(chkLinear), f.singleGame = check(Check3d1);
    // None is stored as -1 and the first team as 0, one below the chooser's own index.
    f.homeTeam = TeamPosition(Combo1), f.awayTeam = TeamPosition(Combo2);
    f.saveFormulas = check(ChkSaveFormulas);
    f.limits = {Text(txtUnitLower), Text(txtUnitUpper), Text(txtPercentLower), Text(txtPercentUpper)};
    f.sortByUnit = sortbyu->isChecked(), f.sortByWin = SortByW->isChecked();
    f.beginWeek = cboBeginWeek->currentIndex(), f.endWeek = cboEndWeek->currentIndex();
    try {
        if (services_.fileDialog) services_.fileDialog(dialog, true);
        else dialog.ShowSave();
    } catch (const RaisedError&) {
        return;  // Cancel: nothing written
    }
    std::filesystem::path path = tester::TemplateFileName(dialog.Filename().toStdString());
    // A bare name is placed in the program folder, not in whatever folder the process happens to
    // run in. Loading does the same, so a name given twice finds the same template.
    if (path.is_relative()) path = std::filesystem::path(frame_.Services().programFolder) / path;
    rich::FileError error;
    // A template that silently fails to save is a search setup the user
    // believes kept.
    if (!rich::ReplaceFile(path.string(), Utf8ToCp1252(tester::TemplateLine(f)), error))
        Messages().Show("The template " + path.string() + " could not be saved.", "Save Formula Template",
                        MsgButtons::OK, MsgIcon::Critical);
}

void TSTFORM::mnuLTT_Click() {
    if (states_.Busy()) return;
    cCommonDialog dialog;
    dialog.SetFilename("Default.ftp");
    dialog.SetCancelError(true);
    dialog.SetFilter("Formula Templates|*.ftp");
    dialog.SetDialogTitle("Select Formula Template");
    try {
        if (services_.fileDialog) services_.fileDialog(dialog, false);
        else dialog.ShowOpen();
    } catch (const RaisedError&) {
        return;  // Cancel: nothing changes
    }
    std::filesystem::path path = dialog.Filename().toStdString();
    if (path.is_relative()) path = std::filesystem::path(frame_.Services().programFolder) / path;
    std::string bytes;
    rich::FileError error;
    // The template is read whole before anything is changed; a failure leaves the window as it
    // was.
    if (!rich::ReadWholeFile(path.string(), bytes, error)) {
        Messages().Show("The template " + path.string() + " could not be opened. Nothing was changed.",
                        "Select Formula Template", MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    // All fields are checked before the first control is set, so a bad template cannot be loaded
    // by half. The team counts let the parser judge the team positions against the present lists.
    const tester::TemplateParse parsed =
        tester::ParseTemplate(Cp1252ToUtf8(bytes), TeamCount(Combo1), TeamCount(Combo2));
    if (!parsed.fields) {
        Messages().Show("The template " + path.string() + " cannot be loaded: field " +
                            std::to_string(parsed.badField) + ": " + parsed.problem + ". Nothing was changed.",
                        kInvalidFormatMessage, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    const tester::TemplateFields& f = *parsed.fields;
    txtrola[0]->setText(Q(f.rolling[0]));
    txtrola[1]->setText(Q(f.rolling[1]));
    for (size_t n = 1; n <= 9; ++n) Text1[n]->setText(Q(f.from[n]));
    for (size_t n = 1; n <= 9; ++n) Text2[n]->setText(Q(f.to[n]));
    // Each control reacts as to a user's change of it.
    auto check = [](QCheckBox* box, int value, const std::function<void()>& handler) {
        const Qt::CheckState state = value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
        // A box that already has the wanted state is left alone and its handler does not run.
        if (box->checkState() == state) return;
        box->setCheckState(state);
        handler();
    };
    check(chkHome, f.home, [this] { chkHome_Click(); });
    // Should a template tick both boxes of a pair, the later one wins: this handler unticks
    // chkHome, which the line before had ticked.
    check(chkAway, f.away, [this] { chkAway_Click(); });
    check(chkFav, f.favorites, [this] { chkFav_Click(); });
    check(chkDog, f.underdogs, [this] { chkDog_Click(); });
    check(chkFast, f.weekly, [this] { chkFast_Click(); });
    check(chkLinear, f.quick, [this] { chkLinear_Click(); });
    check(Check3d1, f.singleGame, [this] { Check3d1_Click(); });
    // The teams have to follow the single-game box, whose handler sets both back to None when it
    // unticks. Adding 1 makes room for None, so a stored -1 selects entry 0.
    Combo1->setCurrentIndex(f.homeTeam + 1);
    Combo2->setCurrentIndex(f.awayTeam + 1);
    check(ChkSaveFormulas, f.saveFormulas, [this] { ChkSaveFormulas_Click(); });
    txtUnitLower->setText(Q(f.limits[0]));
    txtUnitUpper->setText(Q(f.limits[1]));
    txtPercentLower->setText(Q(f.limits[2]));
    txtPercentUpper->setText(Q(f.limits[3]));
    for (auto [option, on] : {std::pair{sortbyu, f.sortByUnit}, std::pair{SortByW, f.sortByWin}})
        if (on && !option->isChecked()) {
            // Switching one sort button on turns the other off by itself; the handler is called
            // because setChecked does not send clicked, and the choice would not be stored.
            option->setChecked(true);
            SortByW_Changed();
        }
    const int last = cboBeginWeek->count() - 1;
    const SharedTables& t = Tables();
    // Without a season there is no start to offer, and -1 is passed instead.
    const int newest = t.SeasonStart.empty() ? -1 : t.SeasonStart[0];
    cboBeginWeek->setCurrentIndex(tester::TemplateWeek(f.beginWeek, last, newest));
    // The new index sends no activated signal, so the handler that clears the former results is
    // called here.
    cboBeginWeek_Change();
    cboEndWeek->setCurrentIndex(tester::TemplateWeek(f.endWeek, cboEndWeek->count() - 1, cboEndWeek->count() - 1));
    cboEndWeek_Change();
}

// ---------------------------------------------------------------- printing

void TSTFORM::Print_Click() {
    if (states_.Busy()) return;
    PrintDialog = std::make_unique<clsPrintDialog>();
    PrintDialog->CancelError = true;
    // Tells the user of a failure and answers whether to try again: OK repeats, anything else
    // gives up. The three stages of printing share it.
    auto failed = [this](long number, const std::string& text, int step) {
        return Messages().Show(tester::PrintErrorText(number, text, step), "Korvex Error", MsgButtons::OKCancel,
                               MsgIcon::None) == MsgAnswer::OK;
    };
    for (;;) {
        try {
            const bool confirmed =
                services_.printDialog ? services_.printDialog(*PrintDialog) : PrintDialog->ShowPrinter(this);
            if (!confirmed) return;
            break;
        } catch (const RaisedError& e) {
            // Cancel in the dialog is raised as an error too, and ends the command without a
            // message.
            if (e.Number() == clsPrintDialog::kCancelError) return;
            if (!failed(e.Number(), e.what(), 1)) return;
        }
    }
    CMouse mouse;
    mouse.SetPointer(kHourglass);
    // The texts are gathered once, before the first attempt, so a page printed again is the same
    // page.
    tester::TestPage page;
    page.seasonYear = Tables().SeasonYear;
    page.beginWeek = cboBeginWeek->currentText().toStdString();
    page.endWeek = cboEndWeek->currentText().toStdString();
    for (size_t n = 1; n <= 9; ++n) {
        page.from[n] = Text(Text1[n]);
        page.to[n] = Text(Text2[n]);
    }
    page.best = ColumnTexts(best);
    page.worst = ColumnTexts(Worst);
    // Qt hands the text out with single line feeds, while PrintTestPage splits it at CR LF.
    // Unconverted, the breakdown would print as one line.
    page.breakdown = vbaRE->PlainText().replace(QChar('\n'), QStringLiteral("\r\n")).toStdString();
    // A failed page is printed again whole on a new job: the failed one was
    // aborted before the question.
    for (bool printed = false; !printed;) {
        try {
            std::shared_ptr<PrintSurface> printer;
            if (services_.printer) {
                printer = services_.printer();
            } else {
                QPrinter& current = CurrentPrinter();
                // Printing to a file needs no printer name, so only the lack of both is an error.
                // It is raised inside the try, so the user can set up a printer and press OK.
                if (current.outputFileName().isEmpty() && current.printerName().isEmpty())
                    throw PrintError("No printer is installed.");
                printer = std::make_shared<QtPrintSurface>(current);
            }
            tester::PrintTestPage(*printer, page);
            printed = true;
        } catch (const tester::PrintStepError& e) {
            if (!failed(e.Number(), e.what(), e.Step())) return;
        } catch (const PrintError& e) {
            if (!failed(tester::kPrinterError, e.what(), 1)) return;
        }
    }
    for (;;) {
        try {
            // The lower bounds are checked as numbers, but the shared formula
            // stays the editor's: a printout changes no prediction.
            FormulaVector lowerBounds = Tables().FormulaSettings;
            tester::TakeLowerBounds(page.from, lowerBounds);
            return;
        } catch (const tester::PrintStepError& e) {
            if (!failed(e.Number(), e.what(), e.Step())) return;
        }
    }
}

}  // namespace kvx
