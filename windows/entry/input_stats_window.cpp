#include "windows/entry/input_stats_window.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLocale>
#include <QTime>
#include <QTimer>
#include <algorithm>

#include "output/print_document.h"
#include "output/qt_print_surface.h"
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "platform/run_step.h"
#include "season/game_rewrite.h"
#include "season/teams.h"
#include "shell/main_frame.h"
#include "shell/named_control.h"
#include "shell/shell_rules.h"
#include "toolkit/current_printer.h"
#include "toolkit/mouse.h"
#include "toolkit/resizer.h"
#include "toolkit/picture_face.h"

namespace kvx {

namespace {

constexpr int kButtonWidth = 1500, kButtonHeight = 250, kButtonTop = 60;
constexpr int kBoxWidth = 450, kBoxHeight = 255, kTopWidth = 330;
constexpr int kAwayRows[] = {1320, 1680, 2040};
constexpr int kHomeRows[] = {2760, 3120, 3480};

// Left and line (0..2) of each statistics box of a team, boxes 3..19 in order.
struct Place {
    int left, line;
};
constexpr Place kStatPlaces[17] = {{2640, 0}, {3240, 0}, {3840, 0}, {3840, 1}, {4440, 0}, {5040, 0},
                                   {5040, 1}, {5040, 2}, {5640, 0}, {6240, 0}, {6240, 1}, {6840, 0},
                                   {6840, 1}, {7440, 0}, {7440, 1}, {8040, 0}, {8520, 0}};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Dates keep four-digit years whatever the user's short format: a two-digit
// year read back would land in another century.
QString ShortDateFormat() {
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // A month or day by name could never be typed back into a box that takes
    // digits and separators only: those users get the program's own form.
    if (f.contains("MMM") || f.contains("ddd")) return "MM/dd/yyyy";
    if (!f.contains("yyyy")) f.replace("yy", "yyyy");
    return f;
}

QString TimeFormat() {
    QString f = QLocale().timeFormat(QLocale::LongFormat);
    f.remove('t');
    return f.trimmed();
}

std::string FormatUserDate(double ole) {
    const CivilDate c = OleDateToParts(ole);
    const bool hasDay = static_cast<int64_t>(ole) != 0;
    const bool hasTime = c.hour != 0 || c.minute != 0 || c.second != 0;
    const QString date = QLocale().toString(QDate(c.year, c.month, c.day), ShortDateFormat());
    const QString time = QLocale().toString(QTime(c.hour, c.minute, c.second), TimeFormat());
    if (!hasDay) return time.toStdString();
    return (hasTime ? date + " " + time : date).toStdString();
}

std::optional<double> ParseUserDate(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    if (s.isEmpty()) return std::nullopt;
    const QLocale l;
    auto fromParts = [](QDate d, QTime t) -> std::optional<double> {
        try {
            return OleDateFromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
        } catch (const ValueError&) {
            return std::nullopt;
        }
    };
    QString shortYears = l.dateFormat(QLocale::ShortFormat);
    shortYears.replace("yyyy", "yy");
    for (const QString& f : {ShortDateFormat(), shortYears}) {
        for (const QString& tf : {QString(), TimeFormat(), l.timeFormat(QLocale::ShortFormat)}) {
            const QString full = tf.isEmpty() ? f : f + " " + tf;
            const QDateTime dt = l.toDateTime(s, full);
            if (!dt.isValid()) continue;
            QDate d = dt.date();
            if (!f.contains("yyyy") && d.year() < 1930) d = d.addYears(100);
            return fromParts(d, dt.time());
        }
    }
    for (const QString& tf : {TimeFormat(), l.timeFormat(QLocale::ShortFormat)}) {
        const QTime t = l.toTime(s, tf);
        if (t.isValid()) return (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0;
    }
    // The program's own form, whatever the user's format.
    return ParseDateText(s.toStdString());
}

char32_t FirstChar(const QString& s) { return s.isEmpty() ? U'.' : s.toUcs4().value(0, U'.'); }

}  // namespace

EntryLocale FORM2::UserLocale() {
    EntryLocale l;
    const QLocale q;
    l.decimalSeparator = FirstChar(q.decimalPoint());
    const QString f = ShortDateFormat();
    for (QChar c : f)
        if (!c.isLetter()) {
            l.dateSeparator = c.unicode();
            break;
        }
    l.formatDate = FormatUserDate;
    l.parseDate = ParseUserDate;
    return l;
}

FORM2::FORM2(Main& main, QWidget* parent) : QWidget(parent), main_(main), messages_(main, this) {
    setObjectName("FORM2");
    setWindowTitle("Input Stats");
    setProperty("HelpContextID", kHelpInputStats);
    QFont arial("Arial", 8);
    setFont(arial);
    const QFont tahoma("Tahoma", 8);  // 8.25 pt
    QFont tahoma9("Tahoma", 9);
    QFont labelFont("Tahoma", 8);
    labelFont.setPointSizeF(8.25);
    labelFont.setBold(true);
    QFont teamLabelFont = labelFont;
    teamLabelFont.setPointSizeF(9.75);
    QFont boxFont = tahoma;
    boxFont.setPointSizeF(8.25);

    auto label = [&](const char* text, int left, int top, int width, int height, const QFont& f) {
        auto* l = new QLabel(text, this);
        // Named, so that the layout rules move and scale it with the boxes.
        l->setObjectName(QString("Label%1").arg(labels.size() + 1));
        l->setFont(f);
        l->setWordWrap(true);
        l->setGeometry(TwipsToPixels(left, this), TwipsToPixels(top, this), TwipsToPixels(width, this),
                       TwipsToPixels(height, this));
        labels.push_back(l);
        return l;
    };
    auto combo = [&](const char* name, bool editable, const QFont& f) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(editable);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setFont(f);
        return c;
    };
    cboAway = combo("cboAway", true, tahoma9);
    cboHome = combo("cboHome", true, tahoma9);
    cboSurface = combo("cboSurface", false, boxFont);
    chkNoHomeTeam = new QCheckBox("No Home Team", this);
    chkNoHomeTeam->setObjectName("chkNoHomeTeam");
    chkNoHomeTeam->setFont(labelFont);
    for (int i = 0; i < kStatBoxCount; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString("txtData_%1").arg(i));
        box->setProperty("Tag", StatBoxes()[static_cast<size_t>(i)].tag);
        box->setFont(i == 0 ? arial : boxFont);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, i] {
            dirty_ = true;
            if (i == 0) refusedDate_.reset();
        });
        txtData[static_cast<size_t>(i)] = box;
    }
    auto button = [&](const char* name, const char* caption) {
        auto* b = NamedControl<QPushButton>(this, name, caption);
        b->setFont(boxFont);
        return b;
    };
    cmdFirst = button("cmdFirst", "First Game");
    cmdPrev = button("cmdPrev", "Previous Game");
    cmdNext = button("cmdNext", "Next Game");
    cmdLast = button("cmdLast", "Last Game");
    cmdAddGame = button("cmdAddGame", "Add Game");
    cmdDeleteGame = button("cmdDeleteGame", "Delete Game");
    Command1 = button("Command1", "Command1");
    Command1->hide();
    Command2 = button("Command2", "Command2");
    Command2->hide();

    QLabel* date = label("Date:", 600, 450, 560, 255, labelFont);
    QLabel* surface = label("Surface:", 480, 720, 820, 315, labelFont);
    // Ending just above their lists, so that no rounding of the window's size
    // lays a list over its caption.
    label("Away Team", 480, 1080, 2055, 225, teamLabelFont);
    label("Home Team", 480, 2520, 2055, 225, teamLabelFont);
    label("Line", 720, 1800, 600, 240, labelFont);
    label("Total", 1440, 1800, 600, 240, labelFont);
    const struct {
        const char* text;
        int left, width;
    } headings[] = {{"Score", 2640, 600},          {"First Downs", 3240, 600},
                    {"R.Att.  R.Yds.", 3840, 600}, {"Pass Yds.", 4440, 600},
                    {"P.Att.  P.Com.  Ints.", 5040, 600}, {"Ret. Y", 5640, 600},
                    {"Fum.   F.Lost", 6240, 600},  {"Sack   S.Yds.", 6840, 600},
                    {"Pen. P.Yds.", 7440, 600},    {"Time Of Possesion Min. : Sec.", 8040, 1340}};
    // A little narrower than the columns' pitch, so that neighbours never
    // touch when the window's size rounds their edges.
    for (const auto& h : headings) label(h.text, h.left, 780, h.width - 30, 530, labelFont);
    for (int row : {kAwayRows[0], kHomeRows[0]}) label(":", 8385, row, 120, 255, labelFont);
    for (QLabel* l : labels) l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Captions beside their control stand level with it.
    for (QLabel* l : labels)
        if (l == date || l == surface || l->text() == ":") l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    mnuFile = new QMenu("&File", this);
    mnuFile->setObjectName("mnuFile");
    mnuPrint = mnuFile->addAction("&Print");
    mnuNavigate = new QMenu("&Navigate", this);
    mnuNavigate->setObjectName("mnuNavigate");
    mnuFirst = mnuNavigate->addAction("&First Game");
    mnuPrev = mnuNavigate->addAction("&Previous Game");
    mnuNext = mnuNavigate->addAction("&Next Game");
    mnuLast = mnuNavigate->addAction("&Last Game");
    // The frame's menu bar shows the Help menu at its right end.
    mnuHelp = new QMenu(QString(QChar(8)) + "&Help", this);
    mnuHelp->setObjectName("mnuHelp");
    mnuHelp1 = mnuHelp->addAction("&Help");

    PlaceControls();

    // Tab order: the teams, the date, the surface, the statistics, the
    // navigation, the neutral site, add and delete.
    std::vector<QWidget*> order = {cboAway, cboHome, txtData[0], cboSurface};
    for (int i = 1; i < kStatBoxCount; ++i) order.push_back(txtData[static_cast<size_t>(i)]);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdFirst, cmdLast, cmdPrev, cmdNext, chkNoHomeTeam,
                                                      cmdAddGame, cmdDeleteGame})
        order.push_back(w);
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    chkNoHomeTeam->installEventFilter(this);
    connect(chkNoHomeTeam, &QCheckBox::toggled, this, [this] { dirty_ = true; });
    for (QComboBox* c : {cboAway, cboHome})
        connect(c->lineEdit(), &QLineEdit::textEdited, this, [this] { dirty_ = true; });
    connect(cboAway, &QComboBox::activated, this, &FORM2::cboAway_Click);
    connect(cboHome, &QComboBox::activated, this, &FORM2::cboHome_Click);
    connect(cboSurface, &QComboBox::activated, this, &FORM2::cboSurface_Click);
    connect(cmdFirst, &QPushButton::clicked, this, &FORM2::cmdFirst_Click);
    connect(cmdPrev, &QPushButton::clicked, this, &FORM2::cmdPrev_Click);
    connect(cmdNext, &QPushButton::clicked, this, &FORM2::cmdNext_Click);
    connect(cmdLast, &QPushButton::clicked, this, &FORM2::cmdLast_Click);
    connect(cmdAddGame, &QPushButton::clicked, this, &FORM2::cmdAddGame_Click);
    connect(cmdDeleteGame, &QPushButton::clicked, this, &FORM2::cmdDeleteGame_Click);
    connect(Command1, &QPushButton::clicked, this, &FORM2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FORM2::Command2_Click);
    // The menu items press their buttons; they leave the focus where it is.
    connect(mnuFirst, &QAction::triggered, cmdFirst, &QPushButton::click);
    connect(mnuPrev, &QAction::triggered, cmdPrev, &QPushButton::click);
    connect(mnuNext, &QAction::triggered, cmdNext, &QPushButton::click);
    connect(mnuLast, &QAction::triggered, cmdLast, &QPushButton::click);
    connect(mnuPrint, &QAction::triggered, this, &FORM2::mnuPrint_Click);
    connect(mnuHelp1, &QAction::triggered, this, &FORM2::mnuHelp1_Click);
    printDialog = [this] { return ShowPrintDialog(this); };
    printSurface = [] { return std::make_unique<QtPrintSurface>(CurrentPrinter()); };

    Form_Load();
}

FORM2::~FORM2() = default;

SharedTables& FORM2::Tables() { return *main_.Services().tables; }

void FORM2::FitBoxFonts() {
    for (QLineEdit* box : txtData) {
        QFont f = box->font();
        while (f.pointSizeF() > 6 && QFontMetrics(f).height() + 4 > box->height()) f.setPointSizeF(f.pointSizeF() - 0.5);
        if (f != box->font()) box->setFont(f);
    }
}

void FORM2::FitLabelFonts() {
    // The layout grows the captions with the window while the boxes keep their
    // height: a caption stays no larger than the boxes' own font (the team
    // captions a little larger, as designed), and comes down further until its
    // words fit its place whole.
    const double boxPoints = txtData[3]->font().pointSizeF();  // the statistics boxes share one font
    for (QLabel* l : labels) {
        QFont f = l->font();
        const bool team = l->text() == "Away Team" || l->text() == "Home Team";
        const double cap = boxPoints * (team ? 9.75 / 8.25 : 1.0);
        if (cap > 0 && f.pointSizeF() > cap) f.setPointSizeF(cap);
        const QRect room = l->contentsRect();
        auto fits = [&](const QFont& font) {
            const QRect need = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 100000),
                                                               Qt::TextWordWrap, l->text());
            return need.width() <= room.width() && need.height() <= room.height();
        };
        while (f.pointSizeF() > 5 && !fits(f)) f.setPointSizeF(f.pointSizeF() - 0.25);
        if (f != l->font()) l->setFont(f);
    }
    // The neutral-site box's caption stands beside a box of fixed size.
    QFont f = chkNoHomeTeam->font();
    if (f.pointSizeF() > boxPoints * 9.75 / 8.25) {
        f.setPointSizeF(boxPoints * 9.75 / 8.25);
        chkNoHomeTeam->setFont(f);
    }
}

void FORM2::PlaceControls() {
    auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(TwipsToPixels(left, this), TwipsToPixels(top, this), TwipsToPixels(width, this),
                       TwipsToPixels(height, this));
    };
    const int comboHeight = 315;
    place(cboAway, 480, 1320, 2055, comboHeight);
    place(cboHome, 480, 2760, 2055, comboHeight);
    place(cboSurface, 1320, 720, 1200, comboHeight);
    place(chkNoHomeTeam, 2520, 495, 1800, 255);
    place(txtData[0], 1185, 450, 1200, kBoxHeight);
    place(txtData[1], 720, 2040, kBoxWidth + 150, kBoxHeight);
    place(txtData[2], 1440, 2040, kBoxWidth + 150, kBoxHeight);
    for (int team = 0; team < 2; ++team) {
        const int* rows = team == 0 ? kAwayRows : kHomeRows;
        for (int k = 0; k < 17; ++k) {
            const int index = 3 + team * 17 + k;
            const bool top = k >= 15;
            place(txtData[static_cast<size_t>(index)], kStatPlaces[k].left, rows[kStatPlaces[k].line],
                  top ? kTopWidth : kBoxWidth, kBoxHeight);
        }
    }
    const std::pair<QPushButton*, int> buttons[] = {{cmdFirst, 0},      {cmdPrev, 1620},     {cmdNext, 3195},
                                                    {cmdLast, 4905},    {cmdAddGame, 6525},  {cmdDeleteGame, 8145}};
    for (const auto& [b, left] : buttons) place(b, left, kButtonTop, kButtonWidth, kButtonHeight);
}

// ---------------------------------------------------------------- load

void FORM2::Form_Load() {
    GamesChanged = false;
    RunStep([&] { resize(TwipsToPixels(9540, this), TwipsToPixels(5205, this)); });
    RunStep([&] { resizer_ = std::make_unique<cResizer>(); });
    RunStep([&] { ApplyThemeColours(main_.Theme(), !main_.Theme().ThemeOn.empty()); });
    RunStep([&] {
        // The buttons wear the theme's picture, as the frame's toolbars do.
        for (QPushButton* b : {cmdFirst, cmdPrev, cmdNext, cmdLast, cmdAddGame, cmdDeleteGame})
            WearPicture(b, main_.Picture());
    });
    RunStep([&] {
        QList<QWidget*> boxes;
        for (QLineEdit* b : txtData) boxes.push_back(b);
        // The menus show in the frame's bar in its own font; grown with the
        // window they would cut their captions short.
        QList<QWidget*> controls;
        for (QWidget* w : findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && !qobject_cast<QMenu*>(w))
                controls.push_back(w);
        resizer_->AddPropotional(this, controls);
        resizer_->AddFontResizing(this, controls);
        resizer_->AddRule(10, this, 100, {cmdFirst, cmdPrev, cmdNext, cmdLast, cmdAddGame, cmdDeleteGame});
        resizer_->AddMaxHeight(static_cast<int32_t>(std::lround(PixelsToTwips(cboHome->height(), this))), boxes);
        // The boxes keep their design height while fonts grow with the
        // window; a font that no longer fits its box comes down until it does.
        connect(resizer_.get(), &cResizer::AfterResizing, this, &FORM2::FitBoxFonts);
        connect(resizer_.get(), &cResizer::AfterResizing, this, &FORM2::FitLabelFonts);
        resizer_->TargetForm(this);
    });
    Tables().CurrentGameOffset = 0;
    RunStep([&] { OpenSeasonFile(); });
    RunStep([&] { ShowGame(); });
}

// ---------------------------------------------------------------- show

void FORM2::FillTeamCombos() {
    for (QComboBox* c : {cboAway, cboHome}) {
        const QSignalBlocker block(c);
        const QString text = c->currentText();
        c->clear();
        for (int n = 0; n < kTeamCount; ++n) {
            const std::string name = TeamName(n);
            if (!name.empty()) c->addItem(Q(name));
        }
        c->setCurrentIndex(-1);
        c->setEditText(text);
    }
}

void FORM2::OpenSeasonFile() {
    FillTeamCombos();
    SharedTables& t = Tables();
    t.WeekFirstRecord = 0;
    t.WeekEndRecord = 0;
    t.CurrentGameOffset = 0;
    const FileStatus st = LocateWeek(t, main_.Services().programFolder, t.FormulaSettings[13], week_);
    t.WeekFirstRecord = static_cast<int16_t>(week_.first);
    t.WeekEndRecord = static_cast<int16_t>(week_.end);
    if (!st) {
        // Nothing of a file that could not be read is shown or saved.
        week_ = WeekRecords{};
        Messages().Show(st.message, "", MsgButtons::OK, MsgIcon::None);
    }
}

void FORM2::ClearForm() {
    for (QComboBox* c : {cboAway, cboHome}) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    for (QLineEdit* b : txtData) b->clear();
    const QSignalBlocker block(chkNoHomeTeam);
    chkNoHomeTeam->setChecked(false);
}

void FORM2::EnableGameControls(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{cboAway, cboHome, cboSurface, chkNoHomeTeam, cmdFirst, cmdPrev,
                                                      cmdNext, cmdLast, cmdAddGame, cmdDeleteGame})
        w->setEnabled(on);
    for (QLineEdit* b : txtData) b->setEnabled(on);
    for (QAction* a : {mnuFirst, mnuPrev, mnuNext, mnuLast}) a->setEnabled(on);
}

void FORM2::ShowGame() {
    SharedTables& t = Tables();
    shown_.reset();
    dirty_ = false;
    refusedDate_.reset();
    const int offset = t.CurrentGameOffset;
    GameRecord rec;
    FileStatus st;
    if (week_.Count() == 0 || offset < 0 || offset >= week_.Count() ||
        !(st = ReadRecord(week_.file, week_.RecordOf(offset + 1), rec))) {
        // A week without games has nothing to show or to store.
        if (!st) Messages().Show(st.message, "", MsgButtons::OK, MsgIcon::None);
        ClearForm();
        EnableGameControls(false);
        dirty_ = false;
        return;
    }
    EnableGameControls(true);
    shown_ = ShownGame{week_.file, week_.RecordOf(offset + 1), week_.block, offset, rec.Week, rec.HomeTeam, rec.AwayTeam,
                       rec};
    ShowRecord(rec);
}

void FORM2::ShowRecord(const GameRecord& rec) {
    shown_->held = rec;
    refusedDate_.reset();
    for (auto [c, team] : {std::pair{cboHome, rec.HomeTeam}, std::pair{cboAway, rec.AwayTeam}}) {
        const QSignalBlocker block(c);
        const QString name = Q(TeamName(team));
        const int at = c->findText(name, Qt::MatchExactly);
        c->setCurrentIndex(at);
        c->setEditText(name);
    }
    const auto texts = BoxTexts(rec, UserLocale());
    for (size_t i = 0; i < texts.size(); ++i) txtData[i]->setText(Q(texts[i]));
    {
        const QSignalBlocker block(chkNoHomeTeam);
        chkNoHomeTeam->setChecked(rec.HasHomeTeam == 0);
    }
    dirty_ = false;
}

void FORM2::ShowBoxOf(int box, const GameRecord& rec) {
    if (box == kAwayTeamBox || box == kHomeTeamBox) {
        QComboBox* c = box == kAwayTeamBox ? cboAway : cboHome;
        const QSignalBlocker block(c);
        c->setEditText(Q(TeamName(box == kAwayTeamBox ? rec.AwayTeam : rec.HomeTeam)));
    } else if (box >= 0 && box < kStatBoxCount) {
        txtData[static_cast<size_t>(box)]->setText(Q(BoxTexts(rec, UserLocale())[static_cast<size_t>(box)]));
    }
}

// ---------------------------------------------------------------- save

bool FORM2::SaveGame() {
    if (!shown_ || saving_) return true;
    struct Guard {
        bool& b;
        ~Guard() { b = false; }
    } guard{saving_ = true};
    const ShownGame& g = *shown_;
    GameRecord rec;
    if (FileStatus st = ReadRecord(g.file, g.record, rec); !st) {
        Refused(st.message, "", MsgIcon::None);
        return false;
    }
    // A file replaced under the window (an import, another insertion) may
    // hold another game at this number now, of this week or another: never
    // write over it.
    if (rec.Week != g.week || rec.HomeTeam != g.home || rec.AwayTeam != g.away) {
        Refused("The game shown is no longer record " + std::to_string(g.record) + " of " +
                    g.file.filename().string() + "; it was not saved.",
                kProgramTitle, MsgIcon::Exclamation);
        return false;
    }
    GameEntry entry;
    entry.awayTeam = cboAway->currentText().trimmed().toStdString();
    entry.homeTeam = cboHome->currentText().trimmed().toStdString();
    entry.noHomeTeam = chkNoHomeTeam->isChecked();
    for (size_t i = 0; i < txtData.size(); ++i) entry.boxes[i] = txtData[i]->text().toStdString();
    if (const std::optional<EntryError> error = ApplyEntry(entry, UserLocale(), rec)) {
        if (error->box == 0) {
            // The date keeps what the user typed, to be mended in its box.
            if (refusedDate_ != txtData[0]->text())
                Messages().Show(error->message, kProgramTitle, MsgButtons::OK, MsgIcon::None);
            refusedDate_ = txtData[0]->text();
            txtData[0]->setFocus();
        } else {
            Messages().Show(error->message, kProgramTitle, MsgButtons::OK, MsgIcon::Exclamation);
            ShowBoxOf(error->box, rec);
        }
        return false;
    }
    // Leaving a box that was not changed stores nothing, whatever happened to
    // the file meanwhile.
    if (g.held) {
        GameRecord mine = *g.held;
        if (!ApplyEntry(entry, UserLocale(), mine) && HoldsShownGame(mine, *g.held)) {
            dirty_ = false;
            return true;
        }
    }
    // Checked against the very bytes the write replaces: the game as this
    // window read it, or another Korvex's change would be put back.
    const FileStatus st = UpdateRecords(
        g.file, [&](const std::vector<GameRecord>& stored, std::vector<NumberedRecord>& write) -> FileStatus {
            if (g.record < 1 || static_cast<size_t>(g.record) > stored.size()) return RecordNotInFile(g.file, g.record);
            GameRecord now = stored[static_cast<size_t>(g.record - 1)];
            if (g.held && !HoldsShownGame(now, *g.held))
                return FileStatus::Fail(FileStatus::Changed,
                                        TeamName(g.held->AwayTeam) + "@" + TeamName(g.held->HomeTeam) +
                                            " has changed in " + g.file.filename().string() +
                                            " since it was shown; it was not saved. The boxes now show what "
                                            "the file holds.");
            if (const std::optional<EntryError> error = ApplyEntry(entry, UserLocale(), now))
                return FileStatus::Fail(FileStatus::WriteError, error->message);
            rec = now;
            if (!(now == stored[static_cast<size_t>(g.record - 1)])) write.push_back({g.record, now});
            return {};
        });
    if (!st) {
        Refused(st.message, "", st.code == FileStatus::Changed ? MsgIcon::Exclamation : MsgIcon::None);
        return false;
    }
    shown_->home = rec.HomeTeam;
    shown_->away = rec.AwayTeam;
    shown_->held = rec;
    // After an add or delete the slots no longer match the records; the
    // reload at closing rebuilds the tables.
    if (!GamesChanged) MirrorGame(Tables(), g.block, g.slot, rec);
    dirty_ = false;
    return true;
}

void FORM2::Refused(std::string message, const char* title, MsgIcon icon) {
    // The boxes show what the file holds while the message says why.
    const ShownAfterRefusal shown = ShowStored();
    const std::string file = shown_ ? shown_->file.filename().string() : std::string();
    Messages().Show(RefusalMessage(message, shown, "The boxes now show", file, "the values"), title, MsgButtons::OK,
                    icon);
}

QStringList FORM2::ShownTexts() const {
    QStringList texts{cboAway->currentText(), cboHome->currentText(), chkNoHomeTeam->isChecked() ? "1" : "0"};
    for (const QLineEdit* b : txtData) texts << b->text();
    return texts;
}

ShownAfterRefusal FORM2::ShowStored() {
    // The boxes show what the file holds, not what it refused or what
    // another Korvex has written over meanwhile. Where the file cannot be
    // read now, or holds another game at this number, they go back to the
    // game as last read or saved: kept as typed, leaving any box would save
    // them once the file is back, refused or not.
    if (!shown_) return ShownAfterRefusal::FileNow;
    if (const std::optional<GameRecord> rec = ReadShownRecord(*shown_)) {
        ShowRecord(*rec);
        return ShownAfterRefusal::FileNow;
    }
    if (!shown_->held) return ShownAfterRefusal::FileNow;
    const QStringList typed = ShownTexts();
    ShowRecord(*shown_->held);
    return ShownTexts() == typed ? ShownAfterRefusal::LastRead : ShownAfterRefusal::LastReadDropped;
}

bool FORM2::SavePending() { return !dirty_ || SaveGame(); }

bool FORM2::txtData_Validate(int index) {
    if (index != 0) return true;
    if (UserLocale().parseDate(txtData[0]->text().toStdString())) return true;
    if (refusedDate_ != txtData[0]->text())
        Messages().Show(kDateFormatMessage, kProgramTitle, MsgButtons::OK, MsgIcon::None);
    refusedDate_ = txtData[0]->text();
    return false;
}

void FORM2::txtData_GotFocus(int index) {
    QLineEdit* box = txtData[static_cast<size_t>(index)];
    // After the click that gave the focus, which would place the cursor.
    QTimer::singleShot(0, box, [box] { box->selectAll(); });
}

void FORM2::txtData_LostFocus(int /*index*/) { SaveGame(); }

void FORM2::cboAway_Click() { SaveGame(); }
void FORM2::cboHome_Click() { SaveGame(); }
void FORM2::cboSurface_Click() { SaveGame(); }
void FORM2::chkNoHomeTeam_Validate() { SaveGame(); }

bool FORM2::eventFilter(QObject* watched, QEvent* event) {
    const auto it = std::find(txtData.begin(), txtData.end(), watched);
    if (it != txtData.end()) {
        const int index = static_cast<int>(it - txtData.begin());
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    focusNextPrevChild(true);
                    return true;
                }
                const QString text = key->text();
                if (text.isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) break;
                if (FilterKey(index, FirstChar(text), UserLocale()) == KeyAction::Drop) return true;
                break;
            }
            case QEvent::FocusIn: txtData_GotFocus(index); break;
            case QEvent::FocusOut: {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                // The window losing the focus to another one is no leaving
                // of the box.
                if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || closing_ || !shown_)
                    break;
                if (!txtData_Validate(index)) {
                    QTimer::singleShot(0, txtData[0], [this] { txtData[0]->setFocus(Qt::OtherFocusReason); });
                    break;
                }
                txtData_LostFocus(index);
                break;
            }
            default: break;
        }
    } else if (watched == chkNoHomeTeam && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !closing_)
            chkNoHomeTeam_Validate();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- navigation

void FORM2::Command1_Click() {
    OpenSeasonFile();
    ShowGame();
}

void FORM2::Command2_Click() {
    if (closing_) return;
    // An edit still in a box belongs to the game on screen, not to the week
    // the frame has just chosen.
    SavePending();
    Tables().CurrentGameOffset = 0;
    Command1_Click();
}

void FORM2::Navigate(Step step) {
    if (!SavePending()) return;
    SharedTables& t = Tables();
    t.CurrentGameOffset = static_cast<int16_t>(StepOffset(t.CurrentGameOffset, step, week_.Count()));
    ShowGame();
}

void FORM2::cmdFirst_Click() { Navigate(Step::First); }
void FORM2::cmdPrev_Click() { Navigate(Step::Previous); }
void FORM2::cmdNext_Click() { Navigate(Step::Next); }
void FORM2::cmdLast_Click() { Navigate(Step::Last); }

// ---------------------------------------------------------------- add, delete

void FORM2::cmdAddGame_Click() { AddOrDelete(true); }
void FORM2::cmdDeleteGame_Click() { AddOrDelete(false); }

void FORM2::AddOrDelete(bool insert) {
    if (main_.cboWeek->currentIndex() < 0 || !shown_) return;
    if (!SavePending()) return;
    const ShownGame g = *shown_;
    // Only while the record still holds the game on screen: another Korvex
    // may have moved the week's games, and Delete would take another game.
    const ShownCheck stillShown = [&](const GameRecord& stored) -> FileStatus {
        if (stored.Week == g.week && stored.HomeTeam == g.home && stored.AwayTeam == g.away &&
            (!g.held || HoldsShownGame(stored, *g.held)))
            return {};
        return FileStatus::Fail(FileStatus::Changed,
                                TeamName(g.away) + "@" + TeamName(g.home) + " has changed in " +
                                    g.file.filename().string() + " since it was shown; no game was " +
                                    (insert ? "added." : "deleted."));
    };
    const FileStatus st = AddOrDeleteShownGame(g.file, g.record, insert, stillShown, Messages(),
                                               main_.Services().programFolder);
    if (!st) {
        // A missing file was reported by the rewrite itself.
        if (st.code != FileStatus::Missing)
            Messages().Show(st.message, "", MsgButtons::OK,
                            st.code == FileStatus::Changed ? MsgIcon::Exclamation : MsgIcon::None);
        if (st.code == FileStatus::Changed) Command1_Click();
        return;
    }
    GamesChanged = true;
    const int next = insert ? g.slot + 1 : std::max(0, g.slot - 1);
    OpenSeasonFile();
    Tables().CurrentGameOffset = static_cast<int16_t>(std::clamp(next, 0, std::max(0, week_.Count() - 1)));
    ShowGame();
}

void FORM2::Form_Unload() {
    SavePending();
    closing_ = true;
    if (!GamesChanged) return;
    // The tables are laid out by game slot: after records moved, only a
    // reload of the seasons puts them right.
    QComboBox* weeks = main_.cboWeek;
    const int remembered = weeks->currentIndex();
    int16_t n = static_cast<int16_t>(main_.GetYearsToLoad());
    main_.LOAD_ARRAY(n);
    const int count = weeks->count();
    if (count == 0) return;
    const int index = remembered >= 0 && remembered < count ? remembered : std::max(0, count - 10);
    // The week handler refreshes only a week that differs from the loader's;
    // the games under the active window have moved whatever the week, and a
    // window the frame showed before closing this one still holds the old ones.
    const bool handlerRefreshes = static_cast<float>(index + 1) != Tables().FormulaSettings[13];
    weeks->setCurrentIndex(index);
    if (!handlerRefreshes) main_.RefreshActiveWindow();
}

// ---------------------------------------------------------------- print, help

void FORM2::mnuPrint_Click() {
    if (!SavePending()) return;
    if (printDialog && !printDialog()) return;
    CMouse mouse;
    mouse.SetPointer(11);
    SharedTables& t = Tables();
    const int block = shown_ ? shown_->block : static_cast<int>(t.FormulaSettings[13]) - 1;
    // The values come from the file as it is now, not from the boxes.
    WeekRecords week;
    if (FileStatus st = LocateWeek(t, main_.Services().programFolder, block + 1, week); !st) {
        mouse.SetPointer(0);
        Messages().Show(st.message, "", MsgButtons::OK, MsgIcon::None);
        return;
    }
    const std::unique_ptr<PrintSurface> printer = printSurface();
    try {
        PrintBoxScores(*printer, main_.cboWeek->itemText(block).toStdString(), week.games);
    } catch (const std::exception& e) {
        try {
            printer->KillDoc();
        } catch (const std::exception&) {
        }
        mouse.SetPointer(0);
        Messages().Show(std::string("The box scores could not be printed: ") + e.what(), kProgramTitle,
                        MsgButtons::OK, MsgIcon::Critical);
    }
}

void FORM2::mnuHelp1_Click() {
    // As a press of F1 in the window: the frame opens the window's topic.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(this, &press);
}

// ---------------------------------------------------------------- theme

void FORM2::ApplyThemeColours(const ThemeState& theme, bool /*themed*/) {
    const QColor back = ColorFromWin(theme.ThemeForeColour);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    setPalette(pal);
    // The style draws the box and its check mark, black in a white box in
    // every theme; only the caption is white on the window's colour.
    chkNoHomeTeam->setStyleSheet(QString("QCheckBox#chkNoHomeTeam { background-color: %1; }").arg(back.name()));
    QPalette box = chkNoHomeTeam->palette();
    box.setColor(QPalette::WindowText, Qt::white);
    box.setColor(QPalette::Base, Qt::white);
    box.setColor(QPalette::Text, Qt::black);
    chkNoHomeTeam->setPalette(box);
    for (QLabel* l : labels) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(lp);
        // A theme's gradient runs to white at the top of the window: the
        // white captions there keep a dark edge to be read against it.
        if (!l->graphicsEffect()) {
            auto* edge = new QGraphicsDropShadowEffect(l);
            edge->setColor(Qt::black);
            edge->setOffset(1, 1);
            edge->setBlurRadius(2);
            l->setGraphicsEffect(edge);
        }
    }
}

void FORM2::SetBackgroundPicture(const std::string& /*path*/) {}

}  // namespace kvx
