#include "toolkit/picture_face.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOption>
#include <qdrawutil.h>

#include "platform/qt/colours.h"

namespace kvx {

namespace {

// The application's style in all but the face of a command button.
class PictureFaceStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_PanelButtonCommand) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool down = option->state & (State_Sunken | State_On);
        painter->fillRect(option->rect, option->palette.button());
        // The default button (the one Enter presses) keeps its mark: a frame
        // in the caption's colour around a face one pixel smaller.
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const bool isDefault = button && (button->features & QStyleOptionButton::DefaultButton) &&
                               (option->state & State_Enabled);
        QRect face = option->rect;
        if (isDefault) {
            painter->save();
            painter->setPen(option->palette.buttonText().color());
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(face.adjusted(0, 0, -1, -1));
            painter->restore();
            face.adjust(1, 1, -1, -1);
        }
        qDrawWinButton(painter, face, option->palette, down);
        // The style shows the focus on the face it no longer paints; here it
        // is a dotted frame in the caption's colour, when the style would show
        // it (once the keyboard has moved the focus).
        if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) {
            painter->save();
            painter->setPen(QPen(option->palette.buttonText().color(), 1, Qt::DotLine));
            painter->drawRect(option->rect.adjusted(3, 3, -4, -4));
            painter->restore();
        }
    }
};

QStyle* SharedStyle() {
    static QPointer<PictureFaceStyle> style;
    if (!style) {
        style = new PictureFaceStyle;
        style->setParent(qApp);
    }
    return style;
}

// Black or white, whichever reads better on `ground`. By contrast, not by
// grey value: on a middling green or teal, dark by its grey, white falls
// short of what small text needs where black reaches it.
QColor CaptionOn(const QColor& ground) {
    const QColor black(Qt::black), white(Qt::white);
    return ContrastRatio(black, ground) >= ContrastRatio(white, ground) ? black : white;
}

// The contrast a caption in `font` needs to be read: large or bold text at
// 3:1; thin strokes, which the smoothing dims below their colour, at 4.5:1.
double ReadsAt(const QFont& font) {
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return points >= 18 || font.bold() ? 3.0 : 4.5;
}

// A greyed caption: from `caption` towards `ground`, at most half way and
// only as far as it still reads there, as the program's other greyed texts do.
QColor Greyed(const QColor& caption, const QColor& ground) {
    for (int step = 10; step >= 1; --step) {
        const double f = step / 20.0;
        const QColor mixed(static_cast<int>(caption.red() + (ground.red() - caption.red()) * f),
                           static_cast<int>(caption.green() + (ground.green() - caption.green()) * f),
                           static_cast<int>(caption.blue() + (ground.blue() - caption.blue()) * f));
        if (ContrastRatio(mixed, ground) >= 4.5) return mixed;
    }
    return caption;
}

}  // namespace

QColor AverageColour(const QPixmap& picture) {
    if (picture.isNull()) return {};
    // Shrunk step by step so that every pixel counts (one smooth step to a
    // single pixel samples only a few).
    QImage image = picture.toImage().convertToFormat(QImage::Format_RGB32);
    while (image.width() > 1 || image.height() > 1)
        image = image.scaled(std::max(1, image.width() / 2), std::max(1, image.height() / 2), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return image.pixelColor(0, 0);
}

QColor ReadableCaption(const QWidget& control, const QColor& wanted) {
    const QBrush face = control.palette().brush(QPalette::Button);
    if (face.texture().isNull()) return wanted;
    // WearPicture gave the brush the picture's colour. Only the lightness
    // moves, so that captions of two colours stay two colours.
    const QColor ground = face.color();
    const float towards = CaptionOn(ground) == QColor(Qt::white) ? 1.0f : 0.0f;
    const QColor hsl = wanted.toHsl();
    const double needed = ReadsAt(control.font());
    QColor shown = wanted;
    // Measured as it is drawn, in whole steps of each primary: a colour just
    // at the ratio before it is rounded can fall short of it on the screen.
    for (int step = 1; step <= 20 && ContrastRatio(shown, ground) < needed; ++step) {
        const float f = static_cast<float>(step) / 20;
        shown = QColor(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(),
                                        hsl.lightnessF() + (towards - hsl.lightnessF()) * f)
                           .rgb());
    }
    return shown;
}

void WearPicture(QWidget* control, const QPixmap& picture) {
    if (!control || picture.isNull()) return;
    const QColor average = AverageColour(picture);
    const QColor caption = CaptionOn(average);
    QPalette p = control->palette();
    // The colour goes with the picture for whatever the style draws from the
    // brush's colour (the focus frame, a pressed face).
    p.setBrush(QPalette::Button, QBrush(average, picture));
    // Command and tool buttons write their captions in the one role, check
    // boxes and labels in the other.
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText}) {
        p.setColor(QPalette::Active, role, caption);
        p.setColor(QPalette::Inactive, role, caption);
        p.setColor(QPalette::Disabled, role, Greyed(caption, average));
    }
    control->setPalette(p);
    // A box's caption stands on its own background, not on whatever the
    // window behind it paints: a button's background is its Button brush, the
    // picture.
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) control->setAutoFillBackground(true);
    control->setStyle(SharedStyle());
}

}  // namespace kvx
