/*
 * Builds a modal dialog that predicts a single game between two chosen teams and marks the picks
 * the formula would make against a typed spread and total. The constructor lays out the controls,
 * wires them and then fills them through Form_Load. Predict checks the input and runs the engine
 * on the shared tables; the engine hands its points back through the Weekly callback, where they
 * are shown and the marks are set. Week and limits are read from those tables when Predict runs,
 * so the tables must outlive the window. A change of team wipes the shown result.
 */
#include "engine/windows/singleg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "engine/tables_access.h"
#include "engine/number_box.h"
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "platform/values.h"
#include "season/teams.h"
#include "toolkit/mouse.h"

namespace kvx {

namespace {

constexpr const char* kMissingTeam =
    "You must select a team for both home and away\r\nYou should also enter a line, or I will use zero for both.";

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Relative luminance, from 0 for black to 1 for white: the gamma-coded channels are turned into
// linear light first, then weighted by how bright the eye finds them.
double Luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the two colours does not matter, as the lighter one goes on top. The 0.05 keeps
// black from dividing by zero: black on white gives 1.05 / 0.05 = 21, equal colours give 1.
double Contrast(const QColor& a, const QColor& b) {
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The captions stand on the gradient itself, which runs from the theme's fore
// colour at the top to its back colour at the bottom; on the light end of a
// theme such as Orange/White white text all but vanishes. White is kept
// wherever it reads well, else the darker or lighter of black and white.
QColor CaptionColour(const QColor& behind) {
    const QColor white(Qt::white), black(Qt::black);
    // On orange (255, 128, 0), luminance about 0.37, white reaches only 2.5 and black 8.3, so
    // black is taken. The two ratios multiply to 21, so the better one is at least about 4.58.
    if (Contrast(white, behind) >= 4.5) return white;
    return Contrast(black, behind) > Contrast(white, behind) ? black : white;
}

// Mixes channel by channel, 0 giving the top colour and 1 the bottom one; the clamp keeps the
// result between the two even for a position outside the window.
QColor Blend(const QColor& top, const QColor& bottom, double at) {
    at = std::clamp(at, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(top.redF() + (bottom.redF() - top.redF()) * at),
                            static_cast<float>(top.greenF() + (bottom.greenF() - top.greenF()) * at),
                            static_cast<float>(top.blueF() + (bottom.blueF() - top.blueF()) * at));
}

}  // namespace

// The number is laid out as 0x00BBGGRR, so this is pure red, not blue.
QColor Singleg::PickColour() { return ColorFromWin(0x0000FF); }
QColor Singleg::NormalColour() {
    // The labels' white points must stay readable: where the desktop's
    // workspace colour is light, a darker shade of it stands in.
    QColor c = ColorFromWin(kAppWorkspace);
    // Lightness runs to 255. Hue and saturation are kept, so the desktop's tint survives the
    // darkening.
    if (c.lightness() > 110) c = QColor::fromHsl(c.hslHue(), c.hslSaturation(), 110);
    return c;
}

// The tables pointer must not be null: the engine is built on it here and Form_Load reads it.
Singleg::Singleg(SingleGameServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName("Singleg");
    setWindowTitle("Single Game Prediction");
    setProperty("HelpContextID", 120);
    setModal(true);
    // The layout is in twips, 1440 to the inch, so at 96 dots per inch the window is 496 by 229
    // pixels. The middle column is centred on 3720, half the width, with the team columns 240 in
    // from either edge.
    setFixedSize(TwipsToPixels(7440, this), TwipsToPixels(3435, this));

    lblHomeTeam = Caption(this, "lblHomeTeam", "Home Team");
    PlaceInTwips(lblHomeTeam, 240, 120, 2880, 255);
    cboHome = new QComboBox(this);
    cboHome->setObjectName("cboHome");
    cboHome->setProperty("Tag", "Home Team");
    PlaceInTwips(cboHome, 240, 420, 2880, 315);
    lblAwayTeam = Caption(this, "lblAwayTeam", "Away Team");
    PlaceInTwips(lblAwayTeam, 4320, 120, 2880, 255);
    cboAway = new QComboBox(this);
    cboAway->setObjectName("cboAway");
    cboAway->setProperty("Tag", "Away Team");
    PlaceInTwips(cboAway, 4320, 420, 2880, 315);
    // A name may be typed as well as chosen. NoInsert keeps typed text out of the list, so Predict
    // looks the text up instead of trusting the list's index.
    for (QComboBox* c : {cboHome, cboAway}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }

    lblLine = Caption(this, "lblLine", "Line");
    PlaceInTwips(lblLine, 3240, 900, 960, 255);
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setProperty("Tag", "Line");
    PlaceInTwips(Text1, 3240, 1170, 960, 315);
    Text1->installEventFilter(this);
    lblTotal = Caption(this, "lblTotal", "Total");
    PlaceInTwips(lblTotal, 3240, 1590, 960, 255);
    txtOU = new QLineEdit(this);
    txtOU->setObjectName("txtOU");
    PlaceInTwips(txtOU, 3240, 1860, 960, 315);

    for (int i = 0; i < 2; ++i) {
        lblPredictedScore[static_cast<size_t>(i)] =
            Caption(this, i == 0 ? "lblPredictedScore_0" : "lblPredictedScore_1", "Predicted Score");
        PlaceInTwips(lblPredictedScore[static_cast<size_t>(i)], i == 0 ? 240 : 4320, 960, 2880, 255);
    }
    QFont big = font();
    big.setPointSizeF(17.25);
    lblHome = new QLabel(this);
    lblHome->setObjectName("lblHome");
    lblAway = new QLabel(this);
    lblAway->setObjectName("lblAway");
    for (QLabel* l : {lblHome, lblAway}) {
        l->setFont(big);
        l->setAlignment(Qt::AlignCenter);
        // Without this a label leaves its background unpainted, and the colour that Mark sets
        // would not show.
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
        Mark(l, false);
    }
    PlaceInTwips(lblHome, 600, 1260, 2160, 915);
    PlaceInTwips(lblAway, 4680, 1260, 2160, 915);

    Command3d1 = new QPushButton("Predict", this);
    Command3d1->setObjectName("Command3d1");
    PlaceInTwips(Command3d1, 3120, 2400, 1200, 375);
    Command3d2 = new QPushButton("Exit", this);
    Command3d2->setObjectName("Command3d2");
    PlaceInTwips(Command3d2, 3120, 2880, 1200, 375);
    // Neither button is the default: Enter in the total box or a list does
    // nothing. Enter on the button that has the focus presses it.
    Command3d1->setAutoDefault(false);
    Command3d2->setAutoDefault(false);
    // With autoDefault off, Qt's push button ignores Enter even when it has the focus; eventFilter
    // supplies that press.
    Command3d1->installEventFilter(this);
    Command3d2->installEventFilter(this);

    // Enter in the line box moves along this order, so the total box must stay right after Text1.
    setTabOrder(cboHome, cboAway);
    setTabOrder(cboAway, Text1);
    setTabOrder(Text1, txtOU);
    setTabOrder(txtOU, Command3d1);
    setTabOrder(Command3d1, Command3d2);

    DEZarirar1 = std::make_unique<DEZarirar>(*services_.tables);
    DEZarirar1->Messages = services_.messages;
    // The points arrive only through this callback, so it must be set before Predict can run.
    DEZarirar1->Weekly = [this](const WeeklyTable& results) { DEZarirar1_Weekly(results); };

    connect(Command3d1, &QPushButton::clicked, this, [this] { Command3d1_Click(); });
    // Points shown under other teams than they were predicted for would mislead.
    connect(cboHome, &QComboBox::currentTextChanged, this, [this] { ClearResult(); });
    connect(cboAway, &QComboBox::currentTextChanged, this, [this] { ClearResult(); });
    connect(Command3d2, &QPushButton::clicked, this, [this] { Command3d2_Click(); });

    // Must stay last: filling an empty list selects its first entry, which fires
    // currentTextChanged and so ClearResult, and that touches the score labels and the total box.
    Form_Load();
}

// The children are deleted by the base class after this body, so Text1 is still alive here and
// stops sending its events through a window that is being taken apart.
Singleg::~Singleg() { Text1->removeEventFilter(this); }

void Singleg::Form_Load() {
    CMouse mouse;
    mouse.SetPointer(11);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromWin(services_.themeForeColour));
    setPalette(pal);
    setAutoFillBackground(true);

    QStringList names;
    const SharedTables& t = *services_.tables;
    // The lists are filled once, from the conferences loaded when the window opens. Conference 1AA
    // is left out, and so is a slot whose name has two characters or fewer.
    for (int team = 0; team < kTeamCount; ++team) {
        const std::string name = TeamName(team);
        if (t.TeamConference[static_cast<size_t>(team)] != "1AA" && name.size() > 2)
            names.append(QString::fromStdString(name));
    }
    // Both lists keep their entries in alphabetical order, as a sorted list
    // box orders them.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    cboHome->addItems(names);
    cboAway->addItems(names);
    // Undoes the selection made by adding the names, so that Predict asks for teams instead of
    // using the first in the alphabet.
    cboHome->setCurrentIndex(-1);
    cboAway->setCurrentIndex(-1);

    background_.GradientForm(this, services_.themeForeColour, services_.themeBackColour, 2, true);
    const QColor top = ColorFromWin(services_.themeForeColour), bottom = ColorFromWin(services_.themeBackColour);
    for (QLabel* l : {lblHomeTeam, lblAwayTeam, lblLine, lblTotal, lblPredictedScore[0], lblPredictedScore[1]}) {
        QPalette pal = l->palette();
        // How far down the window the caption's middle lies, from 0 to 1. The Total caption is
        // centred at 1717.5 of 3435 twips, so it is judged against an even mix of both colours.
        const double at = (l->geometry().center().y() + 0.5) / std::max(1, height());
        pal.setColor(QPalette::WindowText, CaptionColour(Blend(top, bottom, at)));
        l->setPalette(pal);
    }
}

// A line edit paints its field from Base, a label from Window, hence the choice of role. Unmarked,
// the total box returns to the application's own field colour instead of the labels' background.
void Singleg::Mark(QWidget* w, bool pick) {
    QPalette pal = w->palette();
    const QPalette::ColorRole role = qobject_cast<QLineEdit*>(w) ? QPalette::Base : QPalette::Window;
    if (w == txtOU && !pick) pal.setColor(role, QApplication::palette().color(QPalette::Base));
    else pal.setColor(role, pick ? PickColour() : NormalColour());
    w->setPalette(pal);
    w->setProperty("Picked", pick);
}

// Reads the property Mark leaves behind, not the colour, so a theme cannot confuse it. A widget
// never marked has no such property and counts as unmarked.
bool Singleg::Marked(const QWidget* w) { return w->property("Picked").toBool(); }
bool Singleg::HomeMarked() const { return Marked(lblHome); }
bool Singleg::AwayMarked() const { return Marked(lblAway); }
bool Singleg::OverMarked() const { return Marked(txtOU); }

void Singleg::ClearResult() {
    Mark(lblHome, false);
    Mark(lblAway, false);
    Mark(txtOU, false);
    lblHome->clear();
    lblAway->clear();
}

void Singleg::Command3d1_Click() {
    // An earlier prediction's points must not stand beside a refusal.
    ClearResult();
    const int away = TeamIndex(cboAway->currentText().toStdString());
    const int home = TeamIndex(cboHome->currentText().toStdString());
    // Without a message service the refusal is silent, but the caller still returns before the
    // engine runs.
    auto say = [this](const std::string& text) {
        if (services_.messages) services_.messages->Show(text, "", MsgButtons::OK, MsgIcon::None);
    };
    // Team 0 is a team like any other: only -1 means none was chosen.
    if (away == -1 || home == -1) {
        say(kMissingTeam);
        return;
    }
    // The spread and total count as typed: rounding a half-point line to a
    // whole one would mark the side the other way.
    const std::string lineText = Text1->text().trimmed().toStdString();
    const std::string totalText = txtOU->text().trimmed().toStdString();
    // An empty line means an even game, 0; an empty optional means the text could not be read as a
    // number.
    const std::optional<double> line = lineText.empty() ? std::optional<double>(0.0) : ParseNumberBox(lineText);
    if (!line) {
        say("The line " + QuoteForMessage(lineText) + " is not a number. Enter the home team's spread, such as -3.5.");
        return;
    }
    // Parsed here only to refuse a bad entry; DEZarirar1_Weekly reads the box again for its
    // comparison.
    std::optional<double> total;
    if (!totalText.empty()) {
        total = ParseNumberBox(totalText);
        if (!total) {
            say("The total " + QuoteForMessage(totalText) + " is not a number. Enter the total points line, such as 47.5.");
            return;
        }
    }
    if (home == away) {
        say("The home team and the away team are the same team. Choose two different teams.");
        return;
    }
    SharedTables& t = *services_.tables;
    // The engine would refuse these too, but in its own terms (week numbers
    // counted across the loaded seasons).
    const int loaded = engine::LoadedWeeks(t);
    if (loaded <= 0) {
        say("No season is loaded, so there is nothing to predict from. Choose a season in the main window first.");
        return;
    }
    const float week = t.FormulaSettings[13];
    // Weeks count from 1. Put as a negated range, the test also refuses a week that is not a
    // number, since such a value fails both comparisons.
    if (!(week >= 1 && week <= static_cast<float>(loaded))) {
        say("No week is chosen in the main window. Choose the week to predict from there first.");
        return;
    }
    DEZarirar1->TestFormulas(false, home, away, t.FormulaSettings, t.FormulaSettings, false, t.SaveLimits, false,
                             false, true);
}

void Singleg::Command3d2_Click() { close(); }

// Shows row 0 and adds marks but removes none, so ClearResult must have run before it, as it does
// at the start of Predict.
void Singleg::DEZarirar1_Weekly(const WeeklyTable& results) {
    lblHome->clear();
    lblAway->clear();
    const double H = results[0].Home, A = results[0].Away;
    lblHome->setText(QString::fromStdString(FormatNumber(results[0].Home, "0.0")));
    lblAway->setText(QString::fromStdString(FormatNumber(results[0].Away, "0.0")));
    // The spread and total as typed (Predict has refused anything that is not
    // a number); an empty line is 0, an empty total none.
    const double line = ParseNumberBox(Text1->text().trimmed().toStdString()).value_or(0.0);
    const std::optional<double> total = ParseNumberBox(txtOU->text().trimmed().toStdString());
    const SharedTables& t = *services_.tables;
    const double min = t.FormulaSettings[1], max = t.FormulaSettings[2];
    // The line is the home team's spread, and both limits are strict. With home 24, away 21.5,
    // line -4, min 1 and max 10, the away side stands at 25.5, between 25 and 34, and is marked;
    // at -3.5 it stands at exactly 25 and is not.
    if (A - line > H + min && A - line < H + max) Mark(lblAway, true);
    if (H + line > A + min && H + line < A + max) Mark(lblHome, true);
    // No total typed, no total to beat: an empty box marks no over.
    if (total && H + A > *total + min && H + A < *total + max) Mark(txtOU, true);
}

bool Singleg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1) {
        if (event->type() == QEvent::FocusIn) {
            // Put off until the event queue turns, because the mouse press that brings the focus
            // would place the cursor and drop the selection. Tied to Text1, the call lapses if the
            // box is gone.
            QTimer::singleShot(0, Text1, [box = Text1] { box->selectAll(); });
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                focusNextChild();
                // Swallows the key, so neither the box nor the dialog acts on it a second time.
                return true;
            }
        }
    }
    if ((watched == Command3d1 || watched == Command3d2) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kvx
