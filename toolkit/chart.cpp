/*
 * Runs a chart control that draws into an off-screen picture and copies that picture to the window
 * when painted. Property setters store a value and announce it; the drawing follows when Refresh
 * opens a Canvas on the picture and lets the plot draw through it in twips. The picture is shared
 * by Canvas, painting and resizing, so it is fitted to the widget before use and is not replaced
 * while a Canvas is painting on it. Mouse and key events are turned into signals with
 * Windows-style codes and twip positions.
 */
#include "toolkit/chart.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>

#include "platform/qt/colours.h"
#include "platform/qt/messages.h"
#include "platform/qt/twips.h"

namespace kvx {

namespace {

// The high bit marks a system colour index rather than an RGB value. 0x8000000F is 2147483663,
// past the range of a signed 32-bit integer, so colours are carried in 64 bits and stay positive.
constexpr int64_t kDefaultBackColor = 0x8000000F;  // button face
constexpr int64_t kDefaultForeColor = 0x80000012;  // button text

// Window key codes: letters and digits are their capitals' codes already.
// Keys read through a shift (! for 1, : for ;) report the key itself, and the
// keypad keys their own codes, as the key-down event of a window does.
int WinKeyCode(int key, Qt::KeyboardModifiers modifiers) {
    // Tested before the main keys, because Qt gives both the same key and tells them apart by the
    // modifier: 5 on the keypad gives 101, on the top row 53. Keypad keys not listed here, such as
    // Enter, go on to the tables below.
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);
        switch (key) {
            case Qt::Key_Asterisk: return 106;
            case Qt::Key_Plus: return 107;
            case Qt::Key_Minus: return 109;
            case Qt::Key_Period: case Qt::Key_Comma: return 110;
            case Qt::Key_Slash: return 111;
            default: break;
        }
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
    // The function keys run in sequence in both numberings, so F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
        case Qt::Key_Clear: return 12;
        case Qt::Key_Return: case Qt::Key_Enter: return 13;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_Alt: return 18;
        case Qt::Key_Pause: return 19;
        case Qt::Key_CapsLock: return 20;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Space: return 32;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return 36;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        case Qt::Key_Print: return 44;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Delete: return 46;
        case Qt::Key_Help: return 47;
        // Qt reports the shifted symbol, so these pairs assume a US layout: an asterisk off the
        // keypad comes from the 8 key and gives 56.
        case Qt::Key_ParenRight: return '0';
        case Qt::Key_Exclam: return '1';
        case Qt::Key_At: return '2';
        case Qt::Key_NumberSign: return '3';
        case Qt::Key_Dollar: return '4';
        case Qt::Key_Percent: return '5';
        case Qt::Key_AsciiCircum: return '6';
        case Qt::Key_Ampersand: return '7';
        case Qt::Key_Asterisk: return '8';
        case Qt::Key_ParenLeft: return '9';
        case Qt::Key_Meta: return 91;
        case Qt::Key_Menu: return 93;
        case Qt::Key_NumLock: return 144;
        case Qt::Key_ScrollLock: return 145;
        case Qt::Key_Semicolon: case Qt::Key_Colon: return 186;
        case Qt::Key_Equal: case Qt::Key_Plus: return 187;
        case Qt::Key_Comma: case Qt::Key_Less: return 188;
        case Qt::Key_Minus: case Qt::Key_Underscore: return 189;
        case Qt::Key_Period: case Qt::Key_Greater: return 190;
        case Qt::Key_Slash: case Qt::Key_Question: return 191;
        case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 192;
        case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 219;
        case Qt::Key_Backslash: case Qt::Key_Bar: return 220;
        case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 221;
        case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 222;
        // Zero stands for a key with no mapping; the key signals are still sent with it.
        default: return 0;
    }
}

// Shift, Ctrl and Alt are separate bits that add up: Ctrl+Alt gives 6.
int ShiftMask(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

// Right is 2 and middle is 4, so left and middle held together give 5.
int ButtonMask(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// The fallback is used when the stored value does not convert to a valid colour.
QColor Colour(int64_t value, int64_t fallback) {
    QColor c = ColorFromWin(value);
    return c.isValid() ? c : ColorFromWin(fallback);
}

}  // namespace

// Draws on the control's picture in twips; text is placed in twips but drawn
// at the font's own pixel size.
class ZozorAzodPro::Canvas : public ChartCanvas {
public:
    // The picture must be fitted before the painter opens on it, since fitting may replace the
    // image; the comma expression forces that order. The scale is worked out before the transform
    // that divides by it, which relies on the order the fields are declared in.
    explicit Canvas(ZozorAzodPro& chart)
        : chart_(chart), painter_((chart.FitSurface(), &chart.surface_)), tpp_(TwipsPerPixel(&chart)),
          toPixels_(QTransform::fromScale(1 / tpp_, 1 / tpp_)) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        UseTitleFont(false);
    }
    double ScaleWidth() const override { return chart_.width() * tpp_; }
    double ScaleHeight() const override { return chart_.height() * tpp_; }
    // Gives the width of the widest line, since Print breaks text at newlines. The metrics are in
    // pixels, so the result is scaled up: 40 pixels at 15 twips each is 600.
    double TextWidth(const std::string& text) const override {
        double w = 0;
        for (const QString& line : QString::fromStdString(text).split('\n'))
            w = std::max(w, metrics_.horizontalAdvance(line));
        return w * tpp_;
    }
    double TextHeight(const std::string& text) const override {
        // Counts newlines plus one, so empty text still takes the height of one line.
        const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
        return metrics_.height() * lines * tpp_;
    }
    // Painter and metrics change together; otherwise text would be measured in one font and
    // printed in another.
    void UseTitleFont(bool title) override {
        const QFont& f = title ? chart_.titleFont_ : chart_.font_;
        painter_.setFont(f);
        metrics_ = QFontMetricsF(f, &chart_.surface_);
    }
    void Clear() override {
        // The picture's rectangle is in pixels, so the twip scale left by an earlier Line or Box
        // must go first.
        painter_.resetTransform();
        // Source mode replaces the old pixels, alpha included, instead of blending with them. The
        // normal mode is put back for the drawing that follows.
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        painter_.fillRect(chart_.surface_.rect(), Colour(chart_.backColor_, kDefaultBackColor));
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    void Line(double x1, double y1, double x2, double y2, std::optional<int64_t> colour) override {
        painter_.setTransform(toPixels_);
        // A width of 0 makes a cosmetic pen, one pixel wide whatever the transform. A width of 1
        // would be one twip and scale down with the coordinates.
        painter_.setPen(QPen(Pen(colour), 0));
        painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void Box(double x1, double y1, double x2, double y2, std::optional<int64_t> colour,
             bool filled) override {
        painter_.setTransform(toPixels_);
        // Normalizing lets the corners come in any order, as when a bar runs from its base up to a
        // smaller y.
        const QRectF r = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
        if (filled) {
            painter_.fillRect(r, Pen(colour));
        } else {
            painter_.setPen(QPen(Pen(colour), 0));
            painter_.setBrush(Qt::NoBrush);
            painter_.drawRect(r);
        }
    }
    void Print(double x, double y, const std::string& text) override {
        // The position is converted by hand because the twip transform would shrink the letters
        // too. At 15 twips per pixel, y = 300 puts the top of the text at pixel 20.
        painter_.resetTransform();
        painter_.setPen(Pen(std::nullopt));
        double top = y / tpp_;
        for (const QString& line : QString::fromStdString(text).split('\n')) {
            // drawText places the baseline, while y means the top of the line, so the ascent is
            // added.
            painter_.drawText(QPointF(x / tpp_, top + metrics_.ascent()), line);
            top += metrics_.height();
        }
    }

private:
    // No colour means the chart's fore colour; a colour that is given but not valid becomes black
    // instead.
    QColor Pen(std::optional<int64_t> colour) const {
        if (!colour) return Colour(chart_.foreColor_, kDefaultForeColor);
        QColor c = ColorFromWin(*colour);
        return c.isValid() ? c : QColor(Qt::black);
    }

    ZozorAzodPro& chart_;
    QPainter painter_;
    double tpp_;
    QTransform toPixels_;
    QFontMetricsF metrics_{QFont()};
};

// The control starts with its own message service, which it owns; messages_ only points at the one
// in use.
ZozorAzodPro::ZozorAzodPro(QWidget* parent)
    : QWidget(parent), backColor_(kDefaultBackColor), foreColor_(kDefaultForeColor),
      font_(QWidget::font()), titleFont_(QWidget::font()),
      ownMessages_(std::make_unique<QtMessageService>(this)), messages_(ownMessages_.get()) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // MouseMove follows the pointer with no button down too
    // At least one pixel each way, because a painter cannot open on an empty image. A new QImage
    // holds undefined pixels, so it is cleared at once.
    surface_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32_Premultiplied);
    ClearSurface();
}

ZozorAzodPro::~ZozorAzodPro() = default;

// Like the other setters, this neither redraws the chart nor asks for a repaint: the host calls
// Refresh once its changes are made.
void ZozorAzodPro::SetBackColor(int64_t colour) {
    backColor_ = colour;
    emit PropertyChanged("BackColor");
}

void ZozorAzodPro::SetForeColor(int64_t colour) {
    foreColor_ = colour;
    emit PropertyChanged("ForeColor");
}

void ZozorAzodPro::SetHighScale(double value) {
    plot_.HighScale = value;
    emit PropertyChanged("HighScale");
}

void ZozorAzodPro::SetLowScale(double value) {
    plot_.LowScale = value;
    emit PropertyChanged("LowScale");
}

void ZozorAzodPro::SetEnabled(bool enabled) {
    setEnabled(enabled);
    emit PropertyChanged("Enabled");
}

// Kept apart from the widget's own font; a Canvas takes it up when it is created, so it shows from
// the next Refresh.
void ZozorAzodPro::SetFont(const QFont& font) {
    font_ = font;
    emit PropertyChanged("Font");
}

void ZozorAzodPro::SetChartType(int32_t type) {
    plot_.ChartType = type;
    emit PropertyChanged("ChartType");
}

// Text goes to the plot as UTF-8, which Canvas turns back into a QString to measure and print. The
// plot gets the current message service for anything it has to report.
void ZozorAzodPro::SetSeriesOptions(int Series, std::optional<int64_t> Colour, const QString& Name) {
    plot_.SetSeriesOptions(Series, Colour, Name.toStdString(), *messages_);
}

// The inner block closes the Canvas, and with it the painter on the picture, before the repaint is
// requested.
void ZozorAzodPro::Refresh() {
    {
        Canvas canvas(*this);
        plot_.Refresh(canvas, *messages_);
    }
    update();
}

void ZozorAzodPro::SetDisplayLegend(bool show) {
    plot_.DisplayLegend = show;
    emit PropertyChanged("DisplayLegend");
}

// Only hands the table to the plot; the picture stays as it is until Refresh.
void ZozorAzodPro::RegisterData(const ChartTable& Data) { plot_.RegisterData(Data); }

void ZozorAzodPro::SetPlotPoints(bool show) {
    plot_.PlotPoints = show;
    emit PropertyChanged("PlotPoints");
}

void ZozorAzodPro::SetTitle(const QString& title) {
    plot_.Title = title.toStdString();
    emit PropertyChanged("Title");
}

void ZozorAzodPro::SetVerticalTickInterval(double step) {
    plot_.VerticalTickInterval = step;
    emit PropertyChanged("VerticalTickInterval");
}

void ZozorAzodPro::SetHorizontalTickFrequency(double every) {
    plot_.HorizontalTickFrequency = every;
    emit PropertyChanged("HorizontalTickFrequency");
}

void ZozorAzodPro::SetTitleFont(const QFont& font) {
    titleFont_ = font;
    emit PropertyChanged("TitleFont");
}

// Fields are set directly, so loading sends no PropertyChanged. A missing key takes its default,
// and missing fonts follow the parent widget's font.
void ZozorAzodPro::ReadProperties(const QVariantMap& bag) {
    const QFont ambient = parentWidget() ? parentWidget()->font() : QWidget::font();
    backColor_ = bag.value("BackColor", qlonglong(kDefaultBackColor)).toLongLong();
    foreColor_ = bag.value("ForeColor", qlonglong(kDefaultForeColor)).toLongLong();
    setEnabled(bag.value("Enabled", true).toBool());
    font_ = bag.value("Font", ambient).value<QFont>();
    backStyle_ = bag.value("BackStyle", 1).toInt();
    borderStyle_ = bag.value("BorderStyle", 0).toInt();
    plot_.ChartType = bag.value("ChartType", 0).toInt();
    plot_.DisplayLegend = bag.value("DisplayLegend", false).toBool();
    plot_.PlotPoints = bag.value("PlotPoints", false).toBool();
    plot_.Title = bag.value("Title", QString()).toString().toStdString();
    plot_.VerticalTickInterval = bag.value("VerticalTickInterval", 1).toDouble();
    plot_.HorizontalTickFrequency = bag.value("HorizontalTickFrequency", 1).toDouble();
    titleFont_ = bag.value("TitleFont", ambient).value<QFont>();
    // A loaded chart has no unset series: only colours the host sets differ
    // from black.
    plot_.SeriesColours.fill(0);
    // Drops any earlier drawing, using the back colour just read. The chart itself appears only
    // after a Refresh.
    ClearSurface();
    update();
}

QVariantMap ZozorAzodPro::WriteProperties() const {
    // The keys must match those in ReadProperties, since a misspelt one would quietly load as its
    // default. Colours are stored as qlonglong, the type read back there.
    return {
        {"BackColor", QVariant::fromValue<qlonglong>(backColor_)},
        {"ForeColor", QVariant::fromValue<qlonglong>(foreColor_)},
        {"Enabled", Enabled()},
        {"Font", font_},
        {"BackStyle", backStyle_},
        {"BorderStyle", borderStyle_},
        {"ChartType", plot_.ChartType},
        {"DisplayLegend", plot_.DisplayLegend},
        {"PlotPoints", plot_.PlotPoints},
        {"Title", QString::fromStdString(plot_.Title)},
        {"VerticalTickInterval", plot_.VerticalTickInterval},
        {"HorizontalTickFrequency", plot_.HorizontalTickFrequency},
        {"TitleFont", titleFont_},
    };
}

void ZozorAzodPro::ClearSurface() { surface_.fill(Colour(backColor_, kDefaultBackColor)); }

void ZozorAzodPro::paintEvent(QPaintEvent*) {
    // The size may have changed since the last drawing, so the picture is fitted before it is
    // copied.
    FitSurface();
    QPainter p(this);
    if (backStyle_ != 0) p.fillRect(rect(), Colour(backColor_, kDefaultBackColor));
    p.drawImage(0, 0, surface_);
    if (borderStyle_ == 1) {
        p.setPen(palette().color(QPalette::Dark));
        // A one-pixel outline reaches one pixel beyond its rectangle's width and height, so both
        // are cut by one: a 200-pixel-wide control gets its right edge on column 199, still
        // inside.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ZozorAzodPro::resizeEvent(QResizeEvent*) { FitSurface(); }

// Fitted first, so the caller gets an image of the control's present size.
QImage ZozorAzodPro::Surface() const {
    FitSurface();
    return surface_;
}

// Works from const methods because only the cached picture changes. Growing from 100 to 120 pixels
// wide adds 20 columns of back colour; shrinking cuts off what lies outside, and growing again
// does not bring it back.
void ZozorAzodPro::FitSurface() const {
    if (surface_.size() == QSize(std::max(width(), 1), std::max(height(), 1))) return;
    // The picture keeps what was drawn; new area shows the back colour.
    QImage bigger(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32_Premultiplied);
    bigger.fill(Colour(backColor_, kDefaultBackColor));
    QPainter p(&bigger);
    p.drawImage(0, 0, surface_);
    // Painting must end before the image is handed over, so that no painter is still open on the
    // data surface_ takes.
    p.end();
    surface_ = bigger;
}

// which is 0 for a press, 1 for a move and 2 for a release. Positions are sent in twips, the unit
// the chart is drawn in: pixel 10 at 15 twips each gives 150.
void ZozorAzodPro::RaiseMouse(QMouseEvent* event, int which) {
    // A move reports every button held; a press or release the one that changed.
    int button = ButtonMask(which == 1 ? event->buttons() : Qt::MouseButtons(event->button()));
    int shift = ShiftMask(event->modifiers());
    const double tpp = TwipsPerPixel(this);
    float x = static_cast<float>(event->position().x() * tpp);
    float y = static_cast<float>(event->position().y() * tpp);
    if (which == 0) emit MouseDown(button, shift, x, y);
    else if (which == 1) emit MouseMove(button, shift, x, y);
    else emit MouseUp(button, shift, x, y);
}

void ZozorAzodPro::mousePressEvent(QMouseEvent* event) {
    // A new press starts a new click, so a mark left by a double click whose release never came
    // cannot swallow this one.
    afterDblClick_ = false;
    RaiseMouse(event, 0);
}
void ZozorAzodPro::mouseMoveEvent(QMouseEvent* event) { RaiseMouse(event, 1); }

void ZozorAzodPro::mouseReleaseEvent(QMouseEvent* event) {
    // MouseUp comes before Click, and is sent even when no Click follows.
    RaiseMouse(event, 2);
    // The second click of a double click is the DblClick itself: hosts that
    // act on Click must not act twice.
    if (afterDblClick_) {
        afterDblClick_ = false;
        return;
    }
    // Dragging off the control before letting go cancels the Click.
    if (rect().contains(event->position().toPoint())) emit Click();
}

// A full double click sends MouseDown, MouseUp, Click, DblClick, MouseUp; the mark set here holds
// back a second Click at the last release.
void ZozorAzodPro::mouseDoubleClickEvent(QMouseEvent*) {
    // Takes the place of the second press: no MouseDown of its own.
    afterDblClick_ = true;
    emit DblClick();
}

void ZozorAzodPro::keyPressEvent(QKeyEvent* event) {
    int code = WinKeyCode(event->key(), event->modifiers());
    int shift = ShiftMask(event->modifiers());
    // KeyDown comes first and names the key, while KeyPress carries the character typed: an
    // unshifted A gives 65, then 97.
    emit KeyDown(code, shift);
    // Keys that type nothing, such as the arrows, have empty text and send no KeyPress. Only the
    // first UTF-16 unit is passed on.
    if (!event->text().isEmpty()) {
        int ascii = event->text().at(0).unicode();
        emit KeyPress(ascii);
    }
}

// Uses the same mapping as the press, so a host can pair KeyUp with KeyDown by code while the
// modifiers stay the same.
void ZozorAzodPro::keyReleaseEvent(QKeyEvent* event) {
    int code = WinKeyCode(event->key(), event->modifiers());
    int shift = ShiftMask(event->modifiers());
    emit KeyUp(code, shift);
}

}  // namespace kvx
