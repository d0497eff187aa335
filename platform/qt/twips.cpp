/*
 * Converts between twips and pixels; both directions use the one factor TwipsPerPixel works out.
 */
#include "platform/qt/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>
#include <cmath>

namespace kvx {

double TwipsPerPixel(const QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // A DPI of zero or less also counts as 96, so callers never divide by zero.
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

int TwipsToPixels(double twips, const QWidget* widget) {
    // Halves go to the even pixel in the default rounding mode: at 15 twips per pixel, 37.5 gives
    // 2.
    const double px = std::nearbyint(twips / TwipsPerPixel(widget));
    // A garbage size must not turn into undefined behaviour in the cast.
    if (!(px == px)) return 0;
    if (px >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (px <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(px);
}

double PixelsToTwips(int pixels, const QWidget* widget) { return pixels * TwipsPerPixel(widget); }

void PlaceInTwips(QWidget* control, int x, int y, int w, int h) {
    // Position and size round separately: at 96 dpi, x=20 and w=20 end at pixel 2, though 40 twips
    // alone round to 3.
    control->setGeometry(TwipsToPixels(x, control), TwipsToPixels(y, control), TwipsToPixels(w, control),
                         TwipsToPixels(h, control));
}

}  // namespace kvx
