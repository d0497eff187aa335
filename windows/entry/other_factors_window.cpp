#include "windows/entry/other_factors_window.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <utility>

#include "platform/qt/colours.h"
#include "platform/qt/twips.h"
#include "platform/run_step.h"
#include "season/teams.h"
#include "shell/main_frame.h"
#include "shell/named_control.h"
#include "shell/shell_rules.h"
#include "toolkit/resizer.h"
#include "platform/qt/plain_text.h"
#include "toolkit/picture_face.h"

namespace kvx {

namespace {

constexpr int kBoxSize = 340;
constexpr int kRowTops[kFactorCount] = {960, 1395, 1830, 2265};
constexpr int kAwayBoxLeft[kFactorCount] = {3255, 3255, 3240, 3240};
constexpr int kHomeBoxLeft = 5790;
const QColor kSelectedColour(255, 0, 0);
const QColor kClearColour(0, 0, 192);

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Keeps out of the comment box, typed, pasted or dropped, what its record
// cannot keep: control characters go (line breaks become a blank), and an
// edit bringing a character the code page lacks is undone and handed to
// `refused`.
class CommentValidator : public QValidator {
public:
    CommentValidator(QObject* parent, std::function<void(const std::u32string&)> refused)
        : QValidator(parent), refused_(std::move(refused)) {}

    State validate(QString& input, int& pos) const override {
        const CommentInput entry = CommentEntry(input.toStdString());
        if (!entry.unstorable.empty()) {
            refused_(entry.unstorable);
            return Invalid;
        }
        const QString text = Q(entry.text);
        if (text != input) {
            pos = static_cast<int>(Q(CommentEntry(input.left(pos).toStdString()).text).size());
            input = text;
        }
        return Acceptable;
    }

private:
    std::function<void(const std::u32string&)> refused_;
};

}  // namespace

INJURIES::INJURIES(Main& main, QWidget* parent) : QWidget(parent), main_(main), messages_(main, this) {
    setObjectName("INJURIES");
    setWindowTitle("Other Factors");
    setProperty("HelpContextID", kHelpOtherFactors);
    QFont small("Tahoma", 8);
    small.setPointSizeF(8.25);
    setFont(small);
    QFont big("Tahoma", 12);
    QFont bigBold = big;
    bigBold.setBold(true);
    QFont boxFont = small;
    boxFont.setBold(true);

    auto label = [&](const char* name, const char* text, const QFont& f) {
        auto* l = PlainLabel(new QLabel(text, this));  // team names come from the season file
        l->setObjectName(name);
        l->setFont(f);
        return l;
    };
    lblAway = label("lblAway", "Away", bigBold);
    lblHome = label("lblHome", "Home", bigBold);
    lblInjuries = label("lblInjuries", "Injuries", big);
    lblWeather = label("lblWeather", "Weather", big);
    lblSituation = label("lblSituation", "Situation", big);
    lblPsycological = label("lblPsycological", "Psychological", big);
    lblComment = label("lblComment", "Comment:", bigBold);
    for (QLabel* l : {lblInjuries, lblWeather, lblSituation, lblPsycological}) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Box 0 of each row; the load makes the others.
    for (int f = 0; f < kFactorCount; ++f) {
        for (FactorSide side : {FactorSide::Home, FactorSide::Away}) {
            const OtherFactor& factor = OtherFactors()[static_cast<size_t>(f)];
            auto* box = new QPushButton("1", this);
            box->setObjectName(QString("%1_0").arg(side == FactorSide::Home ? factor.homeRow : factor.awayRow));
            box->setCheckable(true);
            box->setFont(boxFont);
            box->installEventFilter(this);
            (side == FactorSide::Home ? HomeRow(f) : AwayRow(f))[0] = box;
            connect(box, &QPushButton::clicked, this, [this, f, side] { Box_Click(f, side, 0); });
        }
    }

    txtComment = new QLineEdit(this);
    txtComment->setObjectName("txtComment");
    txtComment->setFont(big);
    txtComment->setMaxLength(kCommentLength);
    txtComment->setValidator(new CommentValidator(txtComment, [this](const std::u32string& chars) {
        // Told once the box has put its text back, not from inside the edit.
        const bool queued = !refusedChars_.empty();
        refusedChars_ = chars;
        if (!queued) QTimer::singleShot(0, this, &INJURIES::TellRefusedCharacters);
    }));
    txtComment->installEventFilter(this);
    connect(txtComment, &QLineEdit::textEdited, this, [this] { commentPending_ = true; });

    auto button = [this](const char* name, const char* caption) { return NamedControl<QPushButton>(this, name, caption); };
    cmdFirst = button("cmdFirst", "First Game");
    cmdPrev = button("cmdPrev", "Previous Game");
    cmdNext = button("cmdNext", "Next Game");
    cmdLast = button("cmdLast", "Last Game");
    Command1 = button("Command1", "Command1");
    Command1->hide();
    connect(cmdFirst, &QPushButton::clicked, this, &INJURIES::cmdFirst_Click);
    connect(cmdPrev, &QPushButton::clicked, this, &INJURIES::cmdPrev_Click);
    connect(cmdNext, &QPushButton::clicked, this, &INJURIES::cmdNext_Click);
    connect(cmdLast, &QPushButton::clicked, this, &INJURIES::cmdLast_Click);
    connect(Command1, &QPushButton::clicked, this, &INJURIES::Command1_Click);

    PlaceControls();

    const std::vector<QWidget*> order = {inja3d[0], injh3d[0], weath3d[0], sith3d[0], psyh3d[0], weata3d[0],
                                         sita3d[0], psya3d[0], txtComment, cmdFirst,  cmdPrev,   cmdNext,
                                         cmdLast};
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    Form_Load();
}

INJURIES::~INJURIES() = default;

INJURIES::Row& INJURIES::HomeRow(int f) {
    Row* rows[] = {&injh3d, &weath3d, &sith3d, &psyh3d};
    return *rows[f];
}

INJURIES::Row& INJURIES::AwayRow(int f) {
    Row* rows[] = {&inja3d, &weata3d, &sita3d, &psya3d};
    return *rows[f];
}

SharedTables& INJURIES::Tables() { return *main_.Services().tables; }

void INJURIES::PlaceControls() {
    auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(TwipsToPixels(left, this), TwipsToPixels(top, this), TwipsToPixels(width, this),
                       TwipsToPixels(height, this));
    };
    auto placeAuto = [this](QLabel* l, int left, int top) {
        l->adjustSize();
        l->move(TwipsToPixels(left, this), TwipsToPixels(top, this));
    };
    placeAuto(lblAway, 2040, 600);
    placeAuto(lblHome, 6720, 600);
    placeAuto(lblComment, 720, 3184);
    const std::array<QLabel*, kFactorCount> captions = {lblInjuries, lblWeather, lblSituation, lblPsycological};
    for (int f = 0; f < kFactorCount; ++f) {
        place(captions[static_cast<size_t>(f)], 3700, kRowTops[f], 2000, kBoxSize);
        place(AwayRow(f)[0], kAwayBoxLeft[f], kRowTops[f], kBoxSize, kBoxSize);
        place(HomeRow(f)[0], kHomeBoxLeft, kRowTops[f], kBoxSize, kBoxSize);
    }
    place(txtComment, 2040, 3165, 6600, 375);
    const std::pair<QPushButton*, int> buttons[] = {{cmdFirst, 1320}, {cmdPrev, 3285}, {cmdNext, 5040}, {cmdLast, 6720}};
    for (const auto& [b, left] : buttons) place(b, left, 120, 1665, 300);
}

// ---------------------------------------------------------------- load

void INJURIES::Form_Load() {
    RunStep([&] { ApplyThemeColours(main_.Theme(), !main_.Theme().ThemeOn.empty()); });
    RunStep([&] {
        for (QPushButton* b : {cmdFirst, cmdPrev, cmdNext, cmdLast}) WearPicture(b, main_.Picture());
    });
    RunStep([&] {
        // Rows in the order inja3d, injh3d, weata3d, weath3d, psya3d, psyh3d,
        // sita3d, sith3d; each new box one box further out from the caption.
        const int rowOrder[] = {0, 0, 1, 1, 3, 3, 2, 2};
        QWidget* previousTab = cmdLast;
        for (int i = 1; i < kFactorBoxes; ++i) {
            for (int k = 0; k < 8; ++k) {
                const int f = rowOrder[k];
                const bool home = k % 2 == 1;
                Row& row = home ? HomeRow(f) : AwayRow(f);
                QPushButton* before = row[static_cast<size_t>(i - 1)];
                auto* box = new QPushButton(QString::number(i + 1), this);
                box->setObjectName(QString("%1_%2").arg(row[0]->objectName().chopped(2)).arg(i));
                box->setCheckable(true);
                box->setFont(before->font());
                box->setGeometry(before->geometry().translated(home ? before->width() : -before->width(), 0));
                box->installEventFilter(this);
                const FactorSide side = home ? FactorSide::Home : FactorSide::Away;
                connect(box, &QPushButton::clicked, this, [this, f, side, i] { Box_Click(f, side, i); });
                row[static_cast<size_t>(i)] = box;
                // Made at load, they come after the designed controls.
                setTabOrder(previousTab, box);
                previousTab = box;
                box->show();
            }
        }
    });
    RunStep([&] {
        for (int f = 0; f < kFactorCount; ++f)
            for (Row* row : {&HomeRow(f), &AwayRow(f)})
                for (QPushButton* b : *row) WearPicture(b, main_.Picture());
    });
    Tables().CurrentGameOffset = 0;
    RunStep([&] { Command1_Click(); });
    RunStep([&] { resize(TwipsToPixels(9540, this), TwipsToPixels(5205, this)); });
    RunStep([&] {
        Resize_ = std::make_unique<cResizer>();
        connect(Resize_.get(), &cResizer::BeforeResizing, this, &INJURIES::Resize_BeforeResizing);
        Resize_->AddPropotional(this);
        Resize_->AddFontResizing(this);
        Resize_->AddRule(10, this, 50, {cmdFirst, cmdPrev, cmdNext, cmdLast});
        QList<QWidget*> tall = {cmdFirst, cmdPrev, cmdNext, cmdLast};
        for (int f = 0; f < kFactorCount; ++f)
            for (Row* row : {&HomeRow(f), &AwayRow(f)})
                for (QPushButton* b : *row) tall.push_back(b);
        Resize_->AddMaxHeight(400, tall);
        connect(Resize_.get(), &cResizer::AfterResizing, this, &INJURIES::FitCommentCaption);
        Resize_->TargetForm(this);
    });
}

void INJURIES::Resize_BeforeResizing(bool& /*value*/) {
    lblHome->move(static_cast<int>(width() * 0.75 - lblHome->width() / 2.0), lblHome->y());
    lblAway->move(static_cast<int>(width() * 0.25 - lblAway->width() / 2.0), lblAway->y());
}

void INJURIES::FitCommentCaption() {
    // The caption grows with the window's fonts but its room ends at the
    // comment box; where the font this system has for Tahoma runs wider, the
    // caption comes down until it fits.
    const int room = txtComment->x() - lblComment->x() - 2;
    QFont f = lblComment->font();
    while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(lblComment->text()) > room)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    if (f != lblComment->font()) lblComment->setFont(f);
    lblComment->resize(std::max(room, 0), lblComment->height());
}

// ---------------------------------------------------------------- refresh

void INJURIES::Command1_Click() {
    if (closing_) return;
    // An edit still in a control belongs to the game on screen, not to the
    // week the frame has just chosen.
    StorePending();
    SharedTables& t = Tables();
    t.WeekFirstRecord = 0;
    t.WeekEndRecord = 0;
    const FileStatus st = LocateWeek(t, main_.Services().programFolder, t.FormulaSettings[13], week_);
    t.WeekFirstRecord = static_cast<int16_t>(week_.first);
    t.WeekEndRecord = static_cast<int16_t>(week_.end);
    lastReport_.clear();
    if (!st) {
        // Nothing of a file that could not be read is shown or stored.
        week_ = WeekRecords{};
        Messages().Show(st.message, kProgramTitle, MsgButtons::OK, MsgIcon::Exclamation);
    }
    // A week change keeps the offset; one beyond the new week shows its last
    // game rather than a game of the next week.
    const int offset = ClampedOffset(t.CurrentGameOffset, week_.Count());
    t.CurrentGameOffset = static_cast<int16_t>(offset);
    if (week_.Count() == 0) {
        ShowNoGame();
        return;
    }
    const GameRecord& rec = week_.games[static_cast<size_t>(offset)];
    shown_ = ShownGame{week_.file, week_.RecordOf(offset + 1), week_.block, offset, rec.Week, rec.HomeTeam, rec.AwayTeam,
                       rec};
    lblHome->setText(Q(TeamName(rec.HomeTeam)));
    lblHome->adjustSize();
    lblAway->setText(Q(TeamName(rec.AwayTeam)));
    lblAway->adjustSize();
    for (int f = 0; f < kFactorCount; ++f) {
        for (Row* row : {&HomeRow(f), &AwayRow(f)})
            for (QPushButton* b : *row) b->setEnabled(true);
    }
    txtComment->setEnabled(true);
    ShowRecord(rec);
}

void INJURIES::ShowRecord(const GameRecord& rec) {
    for (int f = 0; f < kFactorCount; ++f) {
        factors_[static_cast<size_t>(f)] = BoxesOfStored(rec.*OtherFactors()[static_cast<size_t>(f)].field);
        ShowFactor(f);
    }
    storedComment_ = CommentShown(rec.Comment);
    txtComment->setText(Q(storedComment_));
    factorPending_.fill(false);
    commentPending_ = false;
}

ShownAfterRefusal INJURIES::ShowStored() {
    // After a store the file refused, or one that found the game changed by
    // another Korvex, the boxes show what the file holds rather than a value
    // it does not. Where the file cannot be read now, or holds another game
    // at this number, they go back to the game as last read or stored: kept,
    // a refused value would be stored by the next leaving of its boxes or by
    // the close, once the file is back.
    if (!shown_ || closing_) return ShownAfterRefusal::FileNow;
    if (const std::optional<GameRecord> rec = ReadShownRecord(*shown_)) {
        shown_->held = rec;
        ShowRecord(*rec);
        return ShownAfterRefusal::FileNow;
    }
    if (!shown_->held) return ShownAfterRefusal::FileNow;
    const auto asStored = [this] { return PaddedComment(CommentEntry(txtComment->text().toStdString()).text); };
    const std::array<FactorBoxes, kFactorCount> factors = factors_;
    const std::string comment = asStored();
    ShowRecord(*shown_->held);
    return factors_ == factors && asStored() == comment ? ShownAfterRefusal::LastRead
                                                        : ShownAfterRefusal::LastReadDropped;
}

void INJURIES::ShowNoGame() {
    shown_.reset();
    lblHome->clear();
    lblAway->clear();
    for (int f = 0; f < kFactorCount; ++f) {
        factors_[static_cast<size_t>(f)] = FactorBoxes{};
        ShowFactor(f);
        for (Row* row : {&HomeRow(f), &AwayRow(f)})
            for (QPushButton* b : *row) b->setEnabled(false);
    }
    storedComment_.clear();
    txtComment->clear();
    txtComment->setEnabled(false);
    factorPending_.fill(false);
    commentPending_ = false;
}

// ---------------------------------------------------------------- factors

void INJURIES::ShowFactor(int f) {
    const FactorBoxes& state = factors_[static_cast<size_t>(f)];
    for (FactorSide side : {FactorSide::Home, FactorSide::Away}) {
        Row& row = side == FactorSide::Home ? HomeRow(f) : AwayRow(f);
        for (int i = 0; i < kFactorBoxes; ++i) {
            QPushButton* b = row[static_cast<size_t>(i)];
            if (!b) continue;
            const bool on = state.Selected(side, i);
            b->setChecked(on);
            QPalette pal = b->palette();
            // On the frame's picture, as readable as the picture allows.
            pal.setColor(QPalette::ButtonText, ReadableCaption(*b, on ? kSelectedColour : kClearColour));
            b->setPalette(pal);
        }
    }
}

void INJURIES::Box_Click(int factor, FactorSide side, int index) {
    if (!shown_) {
        ShowFactor(factor);
        return;
    }
    SelectBox(factors_[static_cast<size_t>(factor)], side, index);
    factorPending_[static_cast<size_t>(factor)] = true;
    ShowFactor(factor);
}

void INJURIES::StoreFactor(int factor) {
    if (!shown_) return;
    GameRecord written;
    const FileStatus st = kvx::StoreFactor(Tables(), *shown_, OtherFactors()[static_cast<size_t>(factor)],
                                           factors_[static_cast<size_t>(factor)].value, &written);
    if (!st) {
        // The boxes show what the file holds while the message says why.
        Report(st, ShowStored());
        return;
    }
    shown_->held = written;
    factorPending_[static_cast<size_t>(factor)] = false;
    lastReport_.clear();
}

void INJURIES::Report(const FileStatus& st, ShownAfterRefusal shown) {
    // Focus passing through a factor's boxes stores it again and again: one
    // message for a file that keeps failing, but every value it costs the
    // user is told.
    const bool dropped = shown == ShownAfterRefusal::LastReadDropped;
    if (st.message == lastReport_ && !dropped) return;
    lastReport_ = st.message;
    const std::string file = shown_ ? shown_->file.string() : std::string();
    Messages().Show(RefusalMessage(st.message, shown, "The window now shows", file, "the values"), kProgramTitle,
                    MsgButtons::OK, MsgIcon::Exclamation);
}

void INJURIES::StorePending() {
    for (int f = 0; f < kFactorCount; ++f)
        if (factorPending_[static_cast<size_t>(f)]) StoreFactor(f);
    if (commentPending_) txtComment_LostFocus();
}

// ---------------------------------------------------------------- comment

void INJURIES::txtComment_GotFocus() {
    if (CommentEmptiesOnEntry(storedComment_)) {
        txtComment->clear();
        return;
    }
    // After the click that gave the focus, which would place the cursor.
    QTimer::singleShot(0, txtComment, [this] { txtComment->setSelection(0, static_cast<int>(txtComment->text().size())); });
}

void INJURIES::TellRefusedCharacters() {
    const std::u32string chars = std::exchange(refusedChars_, {});
    if (chars.empty() || closing_) return;
    Messages().Show(UnstorableMessage(chars, "It was not added."), kProgramTitle, MsgButtons::OK,
                    MsgIcon::Exclamation);
}

void INJURIES::txtComment_LostFocus() {
    if (!shown_) return;
    const std::string text = txtComment->text().toStdString();
    GameRecord written;
    const FileStatus st = StoreComment(*shown_, text, &written);
    if (!st) {
        // The boxes show what the file holds while the message says why.
        Report(st, ShowStored());
        return;
    }
    shown_->held = written;
    storedComment_ = PaddedComment(text);
    commentPending_ = false;
    lastReport_.clear();
}

// ---------------------------------------------------------------- events

bool INJURIES::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut) return QWidget::eventFilter(watched, event);
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // The window losing the focus to another one (a message, another program)
    // and getting it back is no leaving or entering of the control: a
    // pending edit is stored when the window closes or refreshes, and what
    // was typed is not emptied again on the way back.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || closing_)
        return QWidget::eventFilter(watched, event);
    if (watched == txtComment) {
        if (type == QEvent::FocusIn) txtComment_GotFocus();
        else txtComment_LostFocus();
        return QWidget::eventFilter(watched, event);
    }
    if (type == QEvent::FocusOut) {
        for (int f = 0; f < kFactorCount; ++f)
            for (Row* row : {&HomeRow(f), &AwayRow(f)})
                if (std::find(row->begin(), row->end(), watched) != row->end()) {
                    StoreFactor(f);
                    return QWidget::eventFilter(watched, event);
                }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- navigation

void INJURIES::Navigate(Step step) {
    SharedTables& t = Tables();
    t.CurrentGameOffset = static_cast<int16_t>(StepOffset(t.CurrentGameOffset, step, week_.Count()));
    Command1_Click();
}

void INJURIES::cmdFirst_Click() { Navigate(Step::First); }
void INJURIES::cmdPrev_Click() { Navigate(Step::Previous); }
void INJURIES::cmdNext_Click() { Navigate(Step::Next); }
void INJURIES::cmdLast_Click() { Navigate(Step::Last); }

void INJURIES::Form_Unload() {
    // A factor or comment still being edited is the user's input: store it
    // before the window goes.
    StorePending();
    closing_ = true;
}

// ---------------------------------------------------------------- theme

void INJURIES::ApplyThemeColours(const ThemeState& theme, bool /*themed*/) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromWin(theme.ThemeForeColour));
    setPalette(pal);
    // A theme's gradient is light at the top, where the team names sit: each
    // white caption carries the window's dark colour behind it.
    for (QLabel* l : {lblAway, lblHome, lblInjuries, lblWeather, lblSituation, lblPsycological, lblComment}) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        lp.setColor(QPalette::Window, ColorFromWin(theme.ThemeForeColour));
        l->setPalette(lp);
        l->setAutoFillBackground(true);
    }
    QPalette tp = txtComment->palette();
    tp.setColor(QPalette::Text, QColor(255, 0, 0));
    txtComment->setPalette(tp);
}

}  // namespace kvx
