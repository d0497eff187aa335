#pragma once
// Window sizes and positions are kept in twips (1/1440 inch) as the windows'
// layouts give them, and converted to pixels only at the widget boundary.
class QWidget;

namespace kvx {

// Twips per pixel from the logical DPI of the widget's screen (or the primary
// screen): 15 at 96 dpi.
double TwipsPerPixel(const QWidget* widget = nullptr);
int TwipsToPixels(double twips, const QWidget* widget = nullptr);
double PixelsToTwips(int pixels, const QWidget* widget = nullptr);
// Puts a control at a design place given in twips, measured on its screen.
void PlaceInTwips(QWidget* control, int x, int y, int w, int h);

}  // namespace kvx
