#include "engine/windows/frm_formula.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <system_error>

#include "platform/qt/messages.h"
#include "engine/formula_file.h"
#include "engine/ini_file.h"
#include "engine/number_box.h"
#include "toolkit/fit_captions.h"
#include "platform/files.h"
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "toolkit/resizer.h"

namespace kvx {

namespace {

frmFormula* g_editor = nullptr;

constexpr const std::array<const char*, 9>& kBoxTags = kFormulaBoxNames;

// Box i's partner in a percent pair (offense/defense, passing/rushing).
int PercentPartner(int box) {
    switch (box) {
        case 3: return 4;
        case 4: return 3;
        case 5: return 6;
        case 6: return 5;
        default: return -1;
    }
}

// The bound as a user would type it, from the engine's own constant.
std::string LargestValueText() { return FormulaNumberText(kLargestFormulaValue); }

std::string BoxErrorText(int box, const std::string& text, bool unsearchable) {
    const std::string tag = kBoxTags[static_cast<size_t>(box)];
    if (unsearchable)
        return "The box \"" + tag + "\" holds " + QuoteForMessage(text) +
               ", which Predictions cannot search: a formula value runs from -" + LargestValueText() + " to " +
               LargestValueText() + ".";
    if (text.find_first_not_of(" \t") == std::string::npos)
        return "The box \"" + tag + "\" is empty: it needs a number.";
    return "The box \"" + tag + "\" holds " + QuoteForMessage(text) + ", which is not a number.";
}

// Defense % is never searched (a run takes 100 - Offense %), so only the
// boxes a run reads are held to its bound.
bool BoxTakes(int box, float v) {
    return SearchableFormulaValue(v) ||
           std::find(kSearchedFormulaSlots.begin(), kSearchedFormulaSlots.end(), box) == kSearchedFormulaSlots.end();
}

bool IsTextOrCombo(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QComboBox*>(p)) return true;
    return false;
}

}  // namespace

FormulaBoxError::FormulaBoxError(int box, const std::string& text, bool unsearchable)
    : std::runtime_error(BoxErrorText(box, text, unsearchable)), box_(box) {}

frmFormula* frmFormula::Instance() { return g_editor; }
const std::array<const char*, 9>& frmFormula::BoxTags() { return kBoxTags; }

frmFormula::frmFormula(FormulaEditorServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    g_editor = this;
    setObjectName("frmFormula");
    setWindowTitle("Formula");
    resize(TwipsToPixels(7455, this), TwipsToPixels(3285, this));
    // The layout is measured for a small Arial; the desktop's default sans
    // font is wider and would cut the captions. Where Arial itself is missing
    // the font system puts a face of the same metrics in its place.
    QFont small = font();
    small.setFamily(QStringLiteral("Arial"));
    small.setPointSizeF(7.5);
    setFont(small);

    auto check = [this](QWidget* parentWidget, const char* name, const char* caption) {
        auto* c = new QCheckBox(caption, parentWidget);
        c->setObjectName(name);
        return c;
    };

    // The formula chooser and its buttons.
    Combo2 = new QComboBox(this);
    Combo2->setObjectName("Combo2");
    Combo2->setEditable(true);
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    Combo2->setProperty("Tag", "Formula:");
    PlaceInTwips(Combo2, 840, 120, 1800, 315);
    File1 = new QListWidget(this);
    File1->setObjectName("File1");
    File1->hide();
    chkExcludeBestWorst = check(this, "chkExcludeBestWorst", "Exclude Good/Bad");
    PlaceInTwips(chkExcludeBestWorst, 120, 510, 2520, 255);
    cmdDelete = new QPushButton("Delete", this);
    cmdDelete->setObjectName("cmdDelete");
    PlaceInTwips(cmdDelete, 120, 840, 1200, 330);
    cmdSave = new QPushButton("Save", this);
    cmdSave->setObjectName("cmdSave");
    PlaceInTwips(cmdSave, 1440, 840, 1200, 330);
    // Enter on the button that has the focus presses it, as Space does.
    cmdDelete->setAutoDefault(true);
    cmdSave->setAutoDefault(true);
    cmdRefresh = new QPushButton("Refresh", this);
    cmdRefresh->setObjectName("cmdRefresh");
    cmdRefresh->hide();

    // The nine boxes: three columns of three rows, each box's caption at
    // its left.
    static constexpr int kColumnX[3] = {3660, 5250, 6780};
    static constexpr int kRowY[3] = {120, 480, 840};
    static constexpr int kGrid[9][2] = {// box i: column, row
                                        {0, 2}, {0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {1, 2}, {2, 2}};
    for (int i = 0; i < 9; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtFla_%1").arg(i));
        box->setProperty("Index", i);
        box->setProperty("Tag", kBoxTags[static_cast<size_t>(i)]);
        box->setText("0");
        PlaceInTwips(box, kColumnX[kGrid[i][0]], kRowY[kGrid[i][1]], 600, 300);
        box->installEventFilter(this);
        txtFla[static_cast<size_t>(i)] = box;
    }

    // "Database": rolling average and the statistics options.
    fraDatabase = new QGroupBox("Database", this);
    fraDatabase->setObjectName("fraDatabase");
    PlaceInTwips(fraDatabase, 45, 1260, 2985, 1965);
    Label1 = new QLabel("Rolling Average:", fraDatabase);
    Label1->setObjectName("Label1");
    PlaceInTwips(Label1, 120, 270, 1320, 255);
    Combo1 = new QComboBox(fraDatabase);
    Combo1->setObjectName("Combo1");
    PlaceInTwips(Combo1, 1440, 225, 1500, 315);
    STD = check(fraDatabase, "STD", "Season To Date");
    PlaceInTwips(STD, 120, 585, 2800, 255);
    SHA = check(fraDatabase, "SHA", "Separate Home / Away");
    PlaceInTwips(SHA, 120, 840, 2800, 255);
    DHL = check(fraDatabase, "DHL", "Discard High / Low");
    PlaceInTwips(DHL, 120, 1095, 2800, 255);
    chkInConf = check(fraDatabase, "chkInConf", "Intra-Conference");
    // Short of the years box, which reaches up beside its last line.
    PlaceInTwips(chkInConf, 120, 1350, 2480, 255);
    lblYearstoload = new QLabel("Number of years to load at startup:", fraDatabase);
    lblYearstoload->setObjectName("lblYearstoload");
    PlaceInTwips(lblYearstoload, 90, 1635, 2550, 255);
    txtYears = new QLineEdit(fraDatabase);
    txtYears->setObjectName("txtYears");
    PlaceInTwips(txtYears, 2640, 1590, 300, 300);
    txtYears->installEventFilter(this);

    // "Limit Predictions To:": three pairs, one of each pair at most.
    fraLimits = new QGroupBox("Limit Predictions To:", this);
    fraLimits->setObjectName("fraLimits");
    PlaceInTwips(fraLimits, 3075, 1260, 2550, 1965);
    chkHome = check(fraLimits, "chkHome", "Home Teams");
    chkAway = check(fraLimits, "chkAway", "Away Teams");
    chkFav = check(fraLimits, "chkFav", "Favorites");
    chkDog = check(fraLimits, "chkDog", "UnderDogs");
    chkOver = check(fraLimits, "chkOver", "Overs");
    chkUnder = check(fraLimits, "chkUnder", "Unders");
    PlaceInTwips(chkHome, 90, 330, 1200, 255);
    PlaceInTwips(chkAway, 1320, 330, 1200, 255);
    PlaceInTwips(chkFav, 90, 840, 1200, 255);
    PlaceInTwips(chkDog, 1320, 840, 1200, 255);
    PlaceInTwips(chkOver, 90, 1350, 1200, 255);
    PlaceInTwips(chkUnder, 1320, 1350, 1200, 255);

    fraOther = new QGroupBox("Other", this);
    fraOther->setObjectName("fraOther");
    PlaceInTwips(fraOther, 5670, 1260, 1740, 1965);
    ChkPowerRating = check(fraOther, "ChkPowerRating", "Use Power Rating");
    PlaceInTwips(ChkPowerRating, 90, 330, 1620, 255);
    ChkNoLine = check(fraOther, "ChkNoLine", "Don't use Line");
    PlaceInTwips(ChkNoLine, 90, 840, 1620, 255);

    setTabOrder(Combo2, chkExcludeBestWorst);
    setTabOrder(chkExcludeBestWorst, cmdDelete);
    setTabOrder(cmdDelete, cmdSave);
    QWidget* previous = cmdSave;
    for (int i : {1, 2, 0, 3, 4, 7, 6, 5, 8}) {
        setTabOrder(previous, txtFla[static_cast<size_t>(i)]);
        previous = txtFla[static_cast<size_t>(i)];
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Combo1, STD, SHA, DHL, chkInConf, txtYears, chkHome, chkAway,
                                                      chkFav, chkDog, chkOver, chkUnder, ChkPowerRating, ChkNoLine}) {
        setTabOrder(previous, w);
        previous = w;
    }

    connect(chkHome, &QCheckBox::toggled, this, [this] { chkHome_Click(); });
    connect(chkAway, &QCheckBox::toggled, this, [this] { chkAway_Click(); });
    connect(chkFav, &QCheckBox::toggled, this, [this] { chkFav_Click(); });
    connect(chkDog, &QCheckBox::toggled, this, [this] { chkDog_Click(); });
    connect(chkOver, &QCheckBox::toggled, this, [this] { chkOver_Click(); });
    connect(chkUnder, &QCheckBox::toggled, this, [this] { chkUnder_Click(); });
    connect(chkInConf, &QCheckBox::toggled, this, [this] { chkInConf_Click(); });
    connect(SHA, &QCheckBox::toggled, this, [this] { SHA_Click(); });
    connect(DHL, &QCheckBox::toggled, this, [this] { DHL_Click(); });
    connect(ChkNoLine, &QCheckBox::toggled, this, [this] { ChkNoLine_Click(); });
    connect(ChkPowerRating, &QCheckBox::toggled, this, [this] { ChkPowerRating_Click(); });
    connect(STD, &QCheckBox::toggled, this, [this] { STD_Click(); });
    connect(chkExcludeBestWorst, &QCheckBox::toggled, this, [this] { chkExcludeBestWorst_Click(); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    connect(Combo2, &QComboBox::activated, this, [this] { Combo2_Click(); });
    connect(Combo2, &QComboBox::editTextChanged, this, [this] { Combo2_Change(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefresh_Click(); });
    GrowToCaptions(this);
}

frmFormula::~frmFormula() {
    // Focus changes while the controls go must run no handler.
    for (QLineEdit* box : txtFla) box->removeEventFilter(this);
    txtYears->removeEventFilter(this);
    if (g_editor == this) g_editor = nullptr;
}

// ---------------------------------------------------------------- load

void frmFormula::Form_Load() {
    // Each step stands alone: one that fails must not keep the editor from
    // coming up with the rest.
    auto step = [](auto&& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    };
    // The user sizes the window only within these bounds.
    step([&] {
        setMinimumSize(TwipsToPixels(2900, this), TwipsToPixels(940, this));
        setMaximumSize(TwipsToPixels(7755, this), TwipsToPixels(3705, this));
    });
    step([&] {
        lastYears_ = std::to_string(services_.getYearsToLoad ? services_.getYearsToLoad() : 2);
        txtYears->setText(QString::fromStdString(lastYears_));
    });
    step([&] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ColorFromWin(services_.themeForeColour));
        setPalette(pal);
        setAutoFillBackground(true);
    });
    step([&] {
        const QSignalBlocker block(Combo1);
        Combo1->clear();
        const int weeks = services_.weeks ? services_.weeks->Count() : 0;
        for (int k = 1; k <= weeks - 2; ++k) Combo1->addItem(QStringLiteral(" %1 Weeks").arg(k));
        Combo1->setCurrentIndex(-1);
    });
    step([&] { RefreshFormulaList(); });
    step([&] { Slot(16) = 0; });
    step([&] {
        if (Slot(9) <= 0) {
            STD->setChecked(true);
        } else {
            const int pos = static_cast<int>(RoundHalfEven(Slot(9))) - 1;
            if (pos >= 0 && pos < Combo1->count()) Combo1->setCurrentIndex(pos);
        }
    });
    step([&] {
        cResizer captions;
        QList<QWidget*> tagged;
        for (QLineEdit* box : txtFla) tagged.append(box);
        tagged.append(Combo2);
        captions.AddCaptions(this, nullptr, 50, 2, tagged);
    });
    step([&] { ApplyThemeColours(services_.themeForeColour, services_.themeBackColour); });
}

void frmFormula::ApplyThemeColours(int64_t foreColour, int64_t backColour) {
    const QColor back = ColorFromWin(foreColour);
    const QColor text = ColorFromWin(backColour);
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w == File1 || IsTextOrCombo(w)) continue;
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QCheckBox*>(w) && !qobject_cast<QGroupBox*>(w) &&
            !qobject_cast<QPushButton*>(w))
            continue;
        QPalette pal = w->palette();
        const bool button = qobject_cast<QPushButton*>(w) != nullptr;
        pal.setColor(QPalette::Window, back);
        pal.setColor(QPalette::Button, back);
        pal.setColor(QPalette::WindowText, button ? QColor(Qt::white) : text);
        pal.setColor(QPalette::ButtonText, button ? QColor(Qt::white) : text);
        w->setPalette(pal);
        if (!button) w->setAutoFillBackground(true);
    }
}

// ---------------------------------------------------------------- the vector

std::array<double, 9> frmFormula::ReadBoxes(bool forSave) const {
    std::array<double, 9> values{};
    for (int i = 0; i < 9; ++i) {
        const std::string text = txtFla[static_cast<size_t>(i)]->text().toStdString();
        const std::optional<double> v = ParseNumberBox(text);
        if (!v) throw FormulaBoxError(i, text);
        // A value the engine refuses would leave Predictions empty at every
        // start once saved; it is refused here, as the value is stored. The
        // value a loaded file gave was told at its load: a refresh takes it
        // (Predictions then refuses it by itself) rather than repeat the
        // message at every refresh, but it is never saved.
        // The box may show the file's value rounded to its seven digits, so
        // it counts as that value while it still reads as the slot's text.
        const float inForce = services_.tables->FormulaSettings[static_cast<size_t>(i)];
        if (!BoxTakes(i, static_cast<float>(*v)) && (forSave || ParseNumberBox(NumberBoxText(inForce)) != v))
            throw FormulaBoxError(i, text, true);
        values[static_cast<size_t>(i)] = *v;
    }
    return values;
}

void frmFormula::LoadFormulaSettings() {
    std::array<double, 9> values{};
    try {
        values = ReadBoxes();
    } catch (const FormulaBoxError& e) {
        // The box goes back to the value in force, so the message comes once
        // rather than at every later refresh (a week change, say).
        RestoreBox(e.Box());
        throw;
    }
    for (int i = 0; i < 9; ++i) Slot(i) = static_cast<float>(values[static_cast<size_t>(i)]);
    LoadRunOptions();
    if (services_.weeks && services_.weeks->ListIndex() >= 0)
        Slot(13) = static_cast<float>(services_.weeks->ListIndex() + 1);
}

void frmFormula::LoadRunOptions() {
    const std::pair<QCheckBox*, int> boxes[] = {
        {DHL, 11}, {SHA, 10}, {STD, 12}, {ChkNoLine, 17}, {ChkPowerRating, 16}};
    for (const auto& [box, slot] : boxes) Slot(slot) = box->isChecked() ? 1.0f : 0.0f;
    Slot(9) = Slot(12) == 0 ? static_cast<float>(LeadingNumber(Combo1->currentText().toStdString())) : 0.0f;
}

void frmFormula::LoadOptionSettings() {
    LoadRunOptions();
    const std::pair<QCheckBox*, int> limits[] = {{chkHome, 18}, {chkAway, 19}, {chkFav, 20},    {chkDog, 21},
                                                 {chkOver, 22}, {chkUnder, 23}, {chkInConf, 25}};
    for (const auto& [box, slot] : limits) Slot(slot) = box->isChecked() ? 1.0f : 0.0f;
}

void frmFormula::RestoreBox(int box) {
    if (box < 0 || box >= 9) return;
    const QSignalBlocker block(txtFla[static_cast<size_t>(box)]);
    txtFla[static_cast<size_t>(box)]->setText(QString::fromStdString(NumberBoxText(Slot(box))));
}

void frmFormula::ShowFormula() {
    for (int i = 0; i < 9; ++i)
        txtFla[static_cast<size_t>(i)]->setText(QString::fromStdString(NumberBoxText(Slot(i))));
    services_.tables->SuppressRefresh = true;
    const std::pair<QCheckBox*, int> boxes[] = {{ChkNoLine, 17}, {DHL, 11},     {SHA, 10},      {ChkPowerRating, 16},
                                                {chkHome, 18},   {chkAway, 19}, {chkFav, 20},   {chkDog, 21},
                                                {chkOver, 22},   {chkUnder, 23}, {chkInConf, 25}};
    for (const auto& [box, slot] : boxes) {
        const double v = RoundHalfEven(Slot(slot));
        if (v == 0 || v == 1) box->setChecked(v == 1);  // a value the box cannot take is skipped
    }
    if (Slot(9) > 0) {
        const int pos = static_cast<int>(RoundHalfEven(Slot(9))) - 1;
        if (pos < Combo1->count()) Combo1->setCurrentIndex(pos);
        STD->setChecked(false);
        Slot(12) = 0;
    } else if (STD->isChecked()) {
        Combo1->setCurrentIndex(-1);
        Slot(9) = 0;
        Slot(12) = 1;
    } else {
        STD->setChecked(true);
    }
    services_.tables->SuppressRefresh = false;
}

// ---------------------------------------------------------------- refresh

void frmFormula::Refresh() {
    if (refreshing_) {
        refreshPending_ = true;
        return;
    }
    struct Running {
        frmFormula& f;
        explicit Running(frmFormula& owner) : f(owner) { f.refreshing_ = true; }
        ~Running() { f.refreshing_ = false; }
    } running(*this);
    // A window that asks again on every refresh must not hang the program:
    // a few repeats settle any ordinary chain of changes.
    int runs = 0;
    do {
        refreshPending_ = false;
        if (services_.refreshActiveWindow) services_.refreshActiveWindow();
    } while (refreshPending_ && ++runs < 8);
}

void frmFormula::RefreshUnlessSuppressed() {
    if (!Suppressed()) Refresh();
}

// ---------------------------------------------------------------- the list of formulas

std::filesystem::path frmFormula::FolderFile(const std::string& name) const {
    return ResolveNoCase(services_.programFolder, name);
}

void frmFormula::AddSorted(const QString& name) {
    int at = 0;
    while (at < Combo2->count() && QString::compare(Combo2->itemText(at), name, Qt::CaseInsensitive) <= 0) ++at;
    Combo2->insertItem(at, name);
}

void frmFormula::RefreshFormulaList() {
    const QString remembered = Combo2->currentText();
    File1->clear();
    for (const auto& p : ListFilesNoCase(services_.programFolder, "*.fla"))
        File1->addItem(QString::fromStdString(p.filename().string()));
    int found = -1;
    {
        const QSignalBlocker block(Combo2);
        Combo2->clear();
        const bool exclude = chkExcludeBestWorst->isChecked();
        for (int i = 0; i < File1->count(); ++i) {
            const QString name = File1->item(i)->text();
            if (exclude && LooksLikeGoodBad(name.toStdString())) continue;
            AddSorted(name);
        }
        for (int i = 0; i < Combo2->count(); ++i)
            if (Combo2->itemText(i) == remembered) found = i;
        if (Combo2->count() == 0) return;
        Combo2->setCurrentIndex(found > 0 ? found : 0);
    }
    Combo2_Click();
}

void frmFormula::Combo2_Click() {
    const std::string name = Combo2->currentText().toStdString();
    if (name.empty()) return;
    // The list holds files only, but a folder, a pipe or a device may have
    // taken a listed name since it was read. Such a name is never opened (a
    // pipe would hold the editor until something wrote to it), and zeroing
    // the formula for it would cost the user the one in force.
    if (IsPlainFileName(name) && WhatNameHolds(FolderFile(name)) == NameHolds::Other) {
        RefuseNotAFile(name);
        return;
    }
    // The file holds only the formula: the options of the Predictions window
    // (totals, other factors, conference) and the week stay as they are.
    for (int slot : kFormulaFilePositions) Slot(slot) = 0;
    Slot(12) = 0;
    services_.tables->CurrentFormulaName = name;
    if (services_.settings) services_.settings->SaveSetting("Korvex", "Formula", "Current", name);
    FormulaFileTexts texts;
    const FormulaReadResult read =
        IsPlainFileName(name) ? ReadFormulaFile(FolderFile(name), services_.tables->FormulaSettings, 21, &texts)
                              : FormulaReadResult::CannotOpen;
    if (read == FormulaReadResult::TooLarge) {
        // The tester reloads the formula after every test: said once.
        if (FirstRefusalOf(FolderFile(name)))
            Message(FormulaFileTooLargeText(name) + " Every value of the formula is 0.", "Formula",
                    MsgIcon::Exclamation);
    } else if (read == FormulaReadResult::InvalidFormat)
        Message("The file " + name + " is not a formula file; every value of the formula is 0.",
                kInvalidFormatMessage, MsgIcon::Exclamation);
    else if (read == FormulaReadResult::CannotOpen)
        Message("The formula file " + name + " could not be opened; every value of the formula is 0.", "Formula",
                MsgIcon::Exclamation);
    else if (read == FormulaReadResult::Ok)
        TellUnsearchable(name, texts);
    const auto match = File1->findItems(QString::fromStdString(name), Qt::MatchFixedString);
    if (!match.isEmpty()) File1->setCurrentItem(match.front());
    ShowFormula();
    Refresh();
    services_.tables->SuppressRefresh = false;
    ShowFormulaName(name);
}

void frmFormula::RefuseNotAFile(const std::string& name) {
    // Its entry goes, and the chooser goes back to the formula in force; its
    // values, the boxes (edits included) and the remembered choice stay.
    const std::string current = services_.tables->CurrentFormulaName;
    {
        const QSignalBlocker block(Combo2);
        for (int i = Combo2->count() - 1; i >= 0; --i)
            if (Combo2->itemText(i).toStdString() == name) Combo2->removeItem(i);
        const int at = Combo2->findText(QString::fromStdString(current));
        Combo2->setCurrentIndex(at);
        if (at < 0) Combo2->setEditText(QString::fromStdString(current));
    }
    for (QListWidgetItem* item : File1->findItems(QString::fromStdString(name), Qt::MatchExactly)) delete item;
    if (!current.empty()) ShowFormulaName(current);
    Message(FormulaNotAFileText(name), "Formula", MsgIcon::Exclamation);
}

// A file written by hand or by an older build may hold a value Predictions
// refuses; its own message names no file, so the load says which file and
// value. Once per file and content: the tester reloads the formula after
// every test.
void frmFormula::TellUnsearchable(const std::string& name, const FormulaFileTexts& texts) {
    const std::string refused = UnsearchableFormulaText(services_.tables->FormulaSettings, &texts);
    if (refused.empty()) return;
    const std::string text = "The formula file " + name + " holds " + refused + " Change it and save the formula.";
    if (!told_.insert(name + '\n' + text).second) return;
    Message(text, "Formula", MsgIcon::Exclamation);
}

void frmFormula::ShowFormulaName(const std::string& name) {
    if (services_.showFormulaName) services_.showFormulaName(name.substr(0, name.find('.')));
}

void frmFormula::Combo2_Change() {
    const std::string text = Combo2->currentText().toStdString();
    if (Combo2->currentIndex() >= 0 && text.find('.') != std::string::npos) ShowFormulaName(text);
}

void frmFormula::chkExcludeBestWorst_Click() {
    if (services_.settings)
        services_.settings->SaveSetting("Korvex", "Formula", "GoodBad", chkExcludeBestWorst->isChecked() ? "1" : "0");
    RefreshFormulaList();
}

void frmFormula::cmdRefresh_Click() { RefreshFormulaList(); }

// ---------------------------------------------------------------- save and delete

void frmFormula::Message(const std::string& text, const std::string& title, MsgIcon icon) {
    if (services_.messages) services_.messages->Show(text, title, MsgButtons::OK, icon);
}

void frmFormula::cmdSave_Click() {
    const std::string initial = Combo2->currentText().toLower().toStdString();
    std::optional<std::string> answer;
    if (services_.inputBox) {
        answer = services_.inputBox("Please enter a filename", "Filename", initial);
    } else {
        if (const auto text = AskText(this, "Filename", "Please enter a filename", QString::fromStdString(initial)))
            answer = text->toStdString();
    }
    if (!answer || answer->empty()) return;
    std::string name = *answer;
    if (!name.ends_with(".fla")) name += ".fla";
    constexpr const char* kBadName = "You entered a bad filename, The formula was not saved!";
    // The name is a file of the program folder, never a path elsewhere.
    if (!IsPlainFileName(name)) {
        Message(kBadName, "Bad Filename", MsgIcon::Exclamation);
        return;
    }
    std::array<double, 9> values{};
    try {
        values = ReadBoxes(true);
    } catch (const FormulaBoxError& e) {
        Message(std::string(e.what()) + " The formula was not saved.", "Formula", MsgIcon::Exclamation);
        RestoreBox(e.Box());
        return;
    }
    for (int i : {0, 1, 2, 8, 7, 3, 4, 6, 5}) Slot(i) = static_cast<float>(values[static_cast<size_t>(i)]);
    if (STD->isChecked()) Slot(9) = 0;
    auto value = [](const QCheckBox* c) { return c->isChecked() ? 1.0f : 0.0f; };
    Slot(12) = value(STD);
    Slot(11) = value(DHL);
    Slot(16) = value(ChkPowerRating);
    Slot(10) = value(SHA);
    Slot(17) = value(ChkNoLine);
    Slot(18) = value(chkHome);
    Slot(19) = value(chkAway);
    Slot(20) = value(chkFav);
    Slot(21) = value(chkDog);
    Slot(22) = value(chkOver);
    Slot(23) = value(chkUnder);
    // The name passed above: a write that fails now failed for a reason of
    // the disk's, which the user needs to hear rather than the name blamed.
    FileFailure failure;
    if (!WriteFormulaFile(FolderFile(name), services_.tables->FormulaSettings, 21, &failure)) {
        if (FormulaNameRefused(failure))
            Message(kBadName, "Bad Filename", MsgIcon::Exclamation);
        else
            Message(FormulaSaveFailure(name, failure, "The formula was not saved!"), "Formula not saved",
                    MsgIcon::Exclamation);
        return;
    }
    Message("File saved", "File saved", MsgIcon::Exclamation);
    File1->clear();
    for (const auto& p : ListFilesNoCase(services_.programFolder, "*.fla"))
        File1->addItem(QString::fromStdString(p.filename().string()));
    const QString added = QString::fromStdString(name);
    for (int i = 0; i < Combo2->count(); ++i)
        if (Combo2->itemText(i).compare(added, Qt::CaseInsensitive) == 0) return;
    const QSignalBlocker block(Combo2);
    const QString text = Combo2->currentText();
    AddSorted(added);
    Combo2->setEditText(text);
}

void frmFormula::cmdDelete_Click() {
    const std::string name = Combo2->currentText().toStdString();
    auto ask = [this](const std::string& text, const std::string& title) {
        return services_.messages &&
               services_.messages->Show(text, title, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes;
    };
    if (!ask("Are you sure you want to delete " + name + " ?", "Delete?")) return;
    // Only the engine's own search results go all at once; a user's file that
    // merely begins with "good" or "bad" is deleted on its own.
    bool all = false;
    const bool good = LooksLikeGoodBad(name) && (name[0] == 'g' || name[0] == 'G');
    if (IsSearchResultName(name))
        all = good ? ask("Would you like to delete all 'good' files?", "Delete all Good?")
                   : ask("Would you like to delete all 'bad' files?", "Delete all Bad?");
    std::error_code ec;
    if (all) {
        for (const auto& p : ListFilesNoCase(services_.programFolder, "*.fla")) {
            const std::string file = p.filename().string();
            if (IsSearchResultName(file) && (file[0] == 'g' || file[0] == 'G') == good)
                std::filesystem::remove(p, ec);
        }
    } else {
        const std::filesystem::path path =
            IsPlainFileName(name) ? FindNoCase(services_.programFolder, name) : std::filesystem::path();
        if (!path.empty() && FileExists(path)) {
            std::filesystem::remove(path, ec);
        } else {
            Message(services_.programFolder.string() + "/" + name + "not found.", "No file found", MsgIcon::Critical);
        }
    }
    RefreshFormulaList();
}

// ---------------------------------------------------------------- check boxes and lists

void frmFormula::PartnerCheck(QCheckBox* box, QCheckBox* partner, int slot) {
    if (box->isChecked() && partner) partner->setChecked(false);
    Slot(slot) = box->isChecked() ? 1.0f : 0.0f;
    RefreshUnlessSuppressed();
}

void frmFormula::chkHome_Click() { PartnerCheck(chkHome, chkAway, 18); }
void frmFormula::chkAway_Click() { PartnerCheck(chkAway, chkHome, 19); }
void frmFormula::chkFav_Click() { PartnerCheck(chkFav, chkDog, 20); }
void frmFormula::chkDog_Click() { PartnerCheck(chkDog, chkFav, 21); }
void frmFormula::chkOver_Click() { PartnerCheck(chkOver, chkUnder, 22); }
void frmFormula::chkUnder_Click() { PartnerCheck(chkUnder, chkOver, 23); }
void frmFormula::chkInConf_Click() { PartnerCheck(chkInConf, nullptr, 25); }
void frmFormula::SHA_Click() { PartnerCheck(SHA, nullptr, 10); }
void frmFormula::DHL_Click() { PartnerCheck(DHL, nullptr, 11); }
void frmFormula::ChkNoLine_Click() { PartnerCheck(ChkNoLine, nullptr, 17); }
void frmFormula::ChkPowerRating_Click() { PartnerCheck(ChkPowerRating, nullptr, 16); }

void frmFormula::STD_Click() {
    if (STD->isChecked()) {
        Combo1->setCurrentIndex(-1);
        Slot(9) = 0;
    } else {
        if (LeadingNumber(Combo1->currentText().toStdString()) <= 0 && Combo1->count() > 2)
            Combo1->setCurrentIndex(2);
        Slot(9) = static_cast<float>(LeadingNumber(Combo1->currentText().toStdString()));
    }
    Slot(12) = STD->isChecked() ? 1.0f : 0.0f;
    RefreshUnlessSuppressed();
}

void frmFormula::Combo1_Click() {
    // Emptying the list's choice (Season To Date) is no choice of weeks.
    if (Combo1->currentIndex() < 0) return;
    const double weeks = LeadingNumber(Combo1->currentText().toStdString());
    if (weeks > 0) {
        Slot(9) = static_cast<float>(weeks);
        if (STD->isChecked()) STD->setChecked(false);
    }
    RefreshUnlessSuppressed();
}

// ---------------------------------------------------------------- boxes

void frmFormula::txtFla_LostFocus(int index) {
    const int partner = PercentPartner(index);
    if (partner >= 0) {
        // A value the refresh below refuses leaves the partner as it is, so
        // that both boxes go back to the formula in force; so does one that
        // would hand the partner a value the user never typed and the
        // refresh would refuse.
        if (const std::optional<double> v = ParseNumberBox(txtFla[static_cast<size_t>(index)]->text().toStdString());
            v && BoxTakes(index, static_cast<float>(*v)) && BoxTakes(partner, static_cast<float>(100.0 - *v)))
            txtFla[static_cast<size_t>(partner)]->setText(
                QString::fromStdString(NumberBoxText(static_cast<float>(100.0 - *v))));
    }
    Refresh();
}

void frmFormula::txtYears_LostFocus() {
    const std::string text = txtYears->text().trimmed().toStdString();
    // The frame reads two characters of the value at the next start, and no
    // more than 19 seasons exist: anything else would load what nobody asked.
    int years = 0;
    bool whole = !text.empty() && text.size() <= 2 &&
                 std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (whole) years = std::stoi(text);
    if (!whole || years < 1 || years > 19) {
        txtYears->setText(QString::fromStdString(lastYears_));
        Message("The number of years to load at startup must be a whole number from 1 to 19.", "Years to Load",
                MsgIcon::Exclamation);
        return;
    }
    const std::string value = std::to_string(years);
    const std::filesystem::path ini = ResolveNoCase(services_.programFolder, kIniFileName);
    bool tooLarge = false;
    if (!IniWrite(ini, kIniSection, kYearToLoadKey, value, &tooLarge)) {
        Message(tooLarge ? IniTooLargeText(ini.filename().string(), "the number of years to load was not written to it.")
                         : std::string("The number of years to load could not be written to ") + kIniFileName + ".",
                "Years to Load", MsgIcon::Exclamation);
        return;
    }
    lastYears_ = value;
    txtYears->setText(QString::fromStdString(value));
}

// ---------------------------------------------------------------- events

bool frmFormula::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
            break;
        }
        case QEvent::FocusOut: {
            // A popup, or a message box that a refresh raised, takes the
            // focus without the user leaving the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason) break;
            if (reason == Qt::ActiveWindowFocusReason && (refreshing_ || QApplication::activeModalWidget())) break;
            if (box == txtYears) txtYears_LostFocus();
            else txtFla_LostFocus(box->property("Index").toInt());
            break;
        }
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmFormula::closeEvent(QCloseEvent* event) {
    // The close box only hides the editor: other windows read its controls
    // for as long as the program runs.
    event->ignore();
    hide();
}

}  // namespace kvx
