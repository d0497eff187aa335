/*
 * Draws a value within a range as a filled bar with a caption and a ring border, and turns mouse
 * events into signals. Setters store, announce through PropertyChanged and end in Relayout, which
 * measures the caption again, or in the cheaper Paint; both leave the drawing to paintEvent. The
 * border drawn follows drawnStyle_, not borderStyle_: the mouse handlers change it for a moment
 * through DrawBarBorder, and Paint sets it back.
 */
#include "toolkit/progbar.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/qt/colours.h"
#include "toolkit/core/chart_numbers.h"

namespace kvx {

namespace {

// Edge kinds as the border rings use them.
enum Edge { kNoEdge = 0, kRaisedOuter = 1, kSunkenOuter = 2, kRaisedInner = 4, kSunkenInner = 8 };

// System colour numbers of the 3-D shades.
constexpr int64_t kShadow3D = 0x80000010, kHighlight3D = 0x80000014, kDarkShadow3D = 0x80000015,
                  kLight3D = 0x80000016;

// The bottom and right lines go first, so the top-left shade ends up on the two corners the lines
// share. kNoEdge draws nothing, which lets a flat style run through the same paint loop.
void DrawRing(QPainter& p, const QRect& r, int kind) {
    int64_t topLeft = 0, bottomRight = 0;
    switch (kind) {
        case kRaisedOuter: topLeft = kLight3D; bottomRight = kDarkShadow3D; break;
        case kSunkenOuter: topLeft = kShadow3D; bottomRight = kHighlight3D; break;
        case kRaisedInner: topLeft = kHighlight3D; bottomRight = kShadow3D; break;
        case kSunkenInner: topLeft = kDarkShadow3D; bottomRight = kLight3D; break;
        default: return;
    }
    const int l = r.left(), t = r.top(), rr = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
    p.setPen(ColorFromWin(bottomRight));
    p.drawLine(l, b, rr, b);
    p.drawLine(rr, t, rr, b);
    p.setPen(ColorFromWin(topLeft));
    p.drawLine(l, t, rr, t);
    p.drawLine(l, t, l, b);
}

QColor Colour(int64_t value, QColor fallback) {
    QColor c = ColorFromWin(value);
    return c.isValid() ? c : fallback;
}

}  // namespace

ProgBar::ProgBar(QWidget* parent) : QWidget(parent), font_(QWidget::font()) {
    setMouseTracking(true);  // style 5 follows the pointer without a button down
    Relayout();
}

void ProgBar::Changed(const char* name) { emit PropertyChanged(QString::fromLatin1(name)); }

void ProgBar::SetAlign(int16_t align) {
    align_ = align;
    Changed("Align");
    Relayout();
}

void ProgBar::SetBackColor(int64_t colour) {
    backColor_ = colour;
    Changed("BackColor");
    Paint();
}

void ProgBar::SetBarColor(int64_t colour) {
    barColor_ = colour;
    Changed("BarColor");
    Paint();
}

void ProgBar::SetVertical(bool vertical) {
    vertical_ = vertical;
    Changed("Vertical");
    Relayout();
}

void ProgBar::SetAddPercent(bool add) {
    addPercent_ = add;
    Changed("AddPercent");
    Relayout();
}

void ProgBar::SetCaption(const QString& caption) {
    // Measuring the caption costs more than a progress report's other work:
    // the same text keeps its place.
    const bool same = caption == caption_;
    caption_ = caption;
    Changed("Caption");
    if (same) Paint();
    else Relayout();
}

void ProgBar::SetFont(const QFont& font) {
    font_ = font;
    Changed("Font");
    Relayout();
}

void ProgBar::SetBorderWidth(int16_t width) {
    borderWidth_ = width;
    Changed("BorderWidth");
    Relayout();
}

void ProgBar::SetCaptionColor(int64_t colour) {
    captionColor_ = colour;
    Changed("CaptionColor");
    Relayout();
}

// Max is raised to 1 and then above Min, so Max - Min is at least 1 and the percentage never
// divides by zero. With Min 10 and Value 50, asking for 5 gives Max 11, and SetValue then pulls
// Value down to 11.
void ProgBar::SetMax(int32_t v) {
    if (v < 1) v = 1;
    if (v <= min_) v = min_ + 1;
    max_ = v;
    Changed("Max");
    if (value_ > max_) SetValue(max_);
    Relayout();
}

// Max is at least 1, so Max - 1 is never negative. Min 100 under Max 100 becomes 99 and lifts a
// Value of 50 to 99.
void ProgBar::SetMin(int32_t v) {
    if (v >= max_) v = max_ - 1;
    if (v < 0) v = 0;
    min_ = v;
    Changed("Min");
    if (value_ < min_) SetValue(min_);
    Relayout();
}

void ProgBar::SetValue(int32_t v) {
    if (v > max_) v = max_;
    if (v < min_) v = min_;
    value_ = v;
    Changed("Value");
    Paint();  // the caption's place does not depend on the value
}

void ProgBar::SetBorderStyle(int32_t style) {
    borderStyle_ = style;
    Changed("BorderStyle");
    Relayout();
}

// Worked out in floating point, since integer division would cut a part to 0. Min 100, Max 200 and
// Value 150 give 50 / 100 * 100, which adds " 50%".
QString ProgBar::CaptionText() const {
    if (!addPercent_) return caption_;
    const double range = static_cast<double>(value_) - min_;
    const double scale = static_cast<double>(max_) - min_;
    return caption_ + " " + QString::fromStdString(FormatGeneral(range / scale * 100)) + "%";
}

// On a 300 pixel bar a 100 pixel caption starts at 150 - 50 = 100. The size is recorded for
// resizeEvent, which skips repeats, and for the hover test in mouseMoveEvent.
void ProgBar::Relayout() {
    // Centred on the caption alone: the percentage runs on to its right.
    const QFontMetricsF fm(font_, this);
    int32_t left = 0, top = 0;
    RoundToInt32(width() / 2.0 - fm.horizontalAdvance(caption_) / 2, left);
    RoundToInt32(height() / 2.0 - fm.height() / 2, top);
    captionPos_ = QPointF(left, top);
    laidOutSize_ = size();
    Paint();
}

void ProgBar::Paint() {
    drawnStyle_ = borderStyle_;
    update();
}

void ProgBar::DrawBarBorder(int16_t, int32_t style) {
    drawnStyle_ = style;
    update();
}

void ProgBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    const double scale = static_cast<double>(max_) - min_;
    const double range = static_cast<double>(value_) - min_;
    const QColor back = Colour(backColor_, palette().color(QPalette::Button));
    const QColor bar = Colour(barColor_, palette().color(QPalette::Highlight));
    p.fillRect(rect(), back);
    // The values are whole numbers, so the fill is skipped just when Value equals Min. Value 1 of
    // 0 to 3 on a 300 pixel bar fills columns 0 to 99.
    if (range >= 1) {
        if (!vertical_) {
            const int fill = static_cast<int>(std::nearbyint(range / scale * w));
            p.fillRect(QRect(0, 0, fill, h), bar);
        } else {
            const int fill = static_cast<int>(std::nearbyint(range / scale * h));
            p.fillRect(QRect(0, h - fill, w, fill), bar);
        }
    }
    p.setFont(font_);
    p.setPen(Colour(captionColor_, Qt::black));
    const QFontMetricsF fm(font_, this);
    // drawText takes the baseline, while captionPos_ holds the top of the text, hence the ascent.
    p.drawText(QPointF(captionPos_.x(), captionPos_.y() + fm.ascent()), CaptionText());

    // The border: 2 x BorderWidth one-pixel rings, the first N of the first kind.
    int first = kNoEdge, second = kNoEdge, n = 0;
    // n counts the rings of the first kind, from the outside. Sunken with BorderWidth 2 has three
    // outer rings and one inner; etched has two of each. Style 5 reaches the default with no kind
    // set, so it stays flat until a handler asks for look 1, 2 or 6.
    switch (drawnStyle_) {
        case 0: return;
        case 1: first = kSunkenOuter; second = kSunkenInner; n = 2 * borderWidth_ - 1; break;
        case 2: case 6: first = kRaisedOuter; second = kRaisedInner; n = 2 * borderWidth_ - 1; break;
        case 3: first = kSunkenOuter; second = kRaisedInner; n = borderWidth_; break;
        case 4: first = kRaisedOuter; second = kSunkenInner; n = borderWidth_; break;
        default: break;
    }
    QRect ring = rect();
    // Stops when the rings have used up the bar, so a border too wide for it does not draw inside
    // out.
    for (int k = 1; k <= 2 * borderWidth_ && ring.width() > 0 && ring.height() > 0; ++k) {
        DrawRing(p, ring, k <= n ? first : second);
        ring.adjust(1, 1, -1, -1);
    }
}

void ProgBar::resizeEvent(QResizeEvent*) {
    // Only a real change of size lays out again: a repeated event must not
    // drop the hover or press look.
    if (size() == laidOutSize_) return;
    Relayout();
}

void ProgBar::mousePressEvent(QMouseEvent*) {
    afterDblClick_ = false;
    if (borderStyle_ == 5 || borderStyle_ == 6) DrawBarBorder(borderWidth_, 1);
}

// Qt sends the release to the widget that took the press, even when the pointer is off it, so the
// position check ends a press dragged away without a Click.
void ProgBar::mouseReleaseEvent(QMouseEvent* event) {
    if (borderStyle_ == 5 || borderStyle_ == 6) DrawBarBorder(borderWidth_, 2);
    // The second click of a double click is no Click of its own.
    if (afterDblClick_) {
        afterDblClick_ = false;
        return;
    }
    if (rect().contains(event->position().toPoint())) emit Click();
}

// Qt sends this in place of the second press. The base version would call mousePressEvent, which
// clears the flag.
void ProgBar::mouseDoubleClickEvent(QMouseEvent*) { afterDblClick_ = true; }

// A pressed widget still gets moves from beyond its edge, so the position is tested here as well
// as waiting for leaveEvent. hover_ keeps later moves inside from replacing the pressed look.
void ProgBar::mouseMoveEvent(QMouseEvent* event) {
    if (borderStyle_ != 5) return;
    const QPointF pos = event->position();
    const bool inside = pos.x() >= 0 && pos.x() <= laidOutSize_.width() && pos.y() >= 0 && pos.y() <= laidOutSize_.height();
    if (inside && !hover_) {
        hover_ = true;
        DrawBarBorder(borderWidth_, 6);
        emit MouseEnter();
    } else if (!inside) {
        PointerOutside();
    }
}

void ProgBar::leaveEvent(QEvent*) { PointerOutside(); }

// A move outside and a leave event can both report one exit; hover_ lets the first alone emit
// MouseLeave. The style is not checked, so a hover begun in style 5 ends properly after a style
// change.
void ProgBar::PointerOutside() {
    if (!hover_) return;
    hover_ = false;
    Paint();
    emit MouseLeave();
}

void ProgBar::ReadProperties(const QVariantMap& bag) {
    const QFont ambient = parentWidget() ? parentWidget()->font() : QWidget::font();
    // Start from the widest range so the stored Max, Min and Value all load
    // back as saved, whatever this bar showed before.
    min_ = 0;
    max_ = INT32_MAX;
    SetBackColor(bag.value("BackColor", qlonglong(0x8000000F)).toLongLong());
    SetBarColor(bag.value("BarColor", qlonglong(0x8000000D)).toLongLong());
    SetVertical(bag.value("Vertical", false).toBool());
    SetMax(bag.value("Max", 100).toInt());
    SetMin(bag.value("Min", 0).toInt());
    SetBorderStyle(bag.value("BorderStyle", 1).toInt());
    SetCaption(bag.value("Caption", QStringLiteral("Caption")).toString());
    SetAlign(static_cast<int16_t>(bag.value("Align", 0).toInt()));
    SetFont(bag.value("Font", ambient).value<QFont>());
    SetAddPercent(bag.value("AddPercent", true).toBool());
    SetCaptionColor(bag.value("CaptionColor", qlonglong(0x00FFFFFF)).toLongLong());
    SetBorderWidth(static_cast<int16_t>(bag.value("BorderWidth", 1).toInt()));
    // Value comes last, once Max and Min are final: a saved 420 in 300 to 500 would be clamped
    // against a range still being loaded.
    SetValue(bag.value("Value", 1).toInt());
}

// Colours go out as 64-bit numbers, because system colours such as 0x8000000F do not fit a signed
// 32-bit one.
QVariantMap ProgBar::WriteProperties() const {
    return {
        {"Align", static_cast<int>(align_)},
        {"BackColor", QVariant::fromValue<qlonglong>(backColor_)},
        {"BarColor", QVariant::fromValue<qlonglong>(barColor_)},
        {"Vertical", vertical_},
        {"AddPercent", addPercent_},
        {"Caption", caption_},
        {"Font", font_},
        {"BorderWidth", static_cast<int>(borderWidth_)},
        {"CaptionColor", QVariant::fromValue<qlonglong>(captionColor_)},
        {"Max", max_},
        {"Min", min_},
        {"Value", value_},
        {"BorderStyle", borderStyle_},
    };
}

}  // namespace kvx
