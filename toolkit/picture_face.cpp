#include "toolkit/picture_face.h"

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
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
        qDrawWinButton(painter, option->rect, option->palette, down);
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

// Black or white, whichever stands further from `ground` in brightness.
QColor CaptionOn(const QColor& ground) { return qGray(ground.rgb()) >= 128 ? QColor(Qt::black) : QColor(Qt::white); }

QColor Blend(const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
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

QColor ReadableCaption(const QAbstractButton& button, const QColor& wanted) {
    const QBrush face = button.palette().brush(QPalette::Button);
    if (face.texture().isNull()) return wanted;
    // WearPicture gave the brush the picture's colour. Only the lightness
    // moves, so that captions of two colours stay two colours.
    const QColor ground = face.color();
    const float towards = CaptionOn(ground) == QColor(Qt::white) ? 1.0f : 0.0f;
    const QColor hsl = wanted.toHsl();
    QColor shown = wanted;
    for (int step = 1; step <= 20 && ContrastRatio(shown, ground) < 3.0; ++step) {
        const float f = static_cast<float>(step) / 20;
        shown = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(),
                                 hsl.lightnessF() + (towards - hsl.lightnessF()) * f).toRgb();
    }
    return shown;
}

void WearPicture(QAbstractButton* button, const QPixmap& picture) {
    if (!button || picture.isNull()) return;
    const QColor average = AverageColour(picture);
    const QColor caption = CaptionOn(average);
    QPalette p = button->palette();
    // The colour goes with the picture for whatever the style draws from the
    // brush's colour (the focus frame, a pressed face).
    p.setBrush(QPalette::Button, QBrush(average, picture));
    p.setColor(QPalette::Active, QPalette::ButtonText, caption);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, caption);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Blend(caption, average));
    button->setPalette(p);
    button->setStyle(SharedStyle());
}

}  // namespace kvx
