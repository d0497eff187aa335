#include "platform/qt/colours.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace kvx {

namespace {

// Colour values arrive both as unsigned 32-bit numbers (0x8000000F) and as the
// same bits read into a signed 32-bit integer (-2147483633); both mean the same.
bool Normalise(int64_t value, uint32_t& out) {
    if (value < 0) {
        if (value < INT32_MIN || value == -1) return false;  // -1: no colour set
        out = static_cast<uint32_t>(static_cast<int32_t>(value));
        return true;
    }
    if (value > 0xFFFFFFFFLL) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

QColor ColorFromWin(int64_t value) {
    uint32_t v = 0;
    if (!Normalise(value, v)) return QColor();
    if (v & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (v & 0x00FFFFFFu) {
            case 1: return QColor(0x3A, 0x6E, 0xA5);                  // desktop
            case 2: case 27: return pal.color(QPalette::Active, QPalette::Highlight);    // active caption
            case 3: case 28: return pal.color(QPalette::Inactive, QPalette::Highlight);  // inactive caption
            case 5: return pal.color(QPalette::Base);                 // window background
            case 6: case 16: return pal.color(QPalette::Dark);        // frame, button shadow
            case 7: case 8: return pal.color(QPalette::Text);         // menu text, window text
            case 9: return pal.color(QPalette::HighlightedText);      // caption text
            case 12: return pal.color(QPalette::Mid);                 // application workspace
            case 13: case 29: return pal.color(QPalette::Highlight);
            case 14: return pal.color(QPalette::HighlightedText);
            case 17: return pal.color(QPalette::Disabled, QPalette::Text);
            case 18: return pal.color(QPalette::ButtonText);
            case 19: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
            case 20: return pal.color(QPalette::Light);
            case 21: return pal.color(QPalette::Shadow);
            case 22: return pal.color(QPalette::Midlight);
            case 23: return pal.color(QPalette::ToolTipText);
            case 24: return pal.color(QPalette::ToolTipBase);
            case 26: return pal.color(QPalette::Link);
            // scroll bar, menu, borders, button face, menu bar and anything unknown
            default: return pal.color(QPalette::Button);
        }
    }
    // The high byte of an ordinary value only chose how the colour was matched
    // on palette displays; the red, green and blue bytes are the colour.
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

int64_t WinFromColor(const QColor& c) {
    if (!c.isValid()) return -1;
    const QColor rgb = c.toRgb();
    return static_cast<int64_t>(rgb.red()) | (static_cast<int64_t>(rgb.green()) << 8) |
           (static_cast<int64_t>(rgb.blue()) << 16);
}

double ContrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QPalette WithReadableDisabledText(QPalette palette) {
    using P = QPalette;
    const struct {
        P::ColorRole text;
        P::ColorRole ground;
    } pairs[] = {{P::Text, P::Base}, {P::ButtonText, P::Button}};
    // Captions (WindowText) are left as they are: they stand on whatever a
    // theme paints behind them, often dark, where the style's light grey
    // reads and a darker one would not.
    for (const auto& pair : pairs) {
        const QColor ground = palette.color(P::Disabled, pair.ground);
        const QColor grey = palette.color(P::Disabled, pair.text);
        const QColor full = palette.color(P::Active, pair.text);
        // Moves the grey towards the enabled text colour only as far as it
        // must, so that a disabled box still looks disabled.
        // Aims above 4.5:1, as the smoothed edges of thin letters paint
        // lighter than their colour.
        QColor shown = grey;
        for (int step = 1; step <= 20 && ContrastRatio(shown, ground) < 5.5; ++step) {
            const double f = step / 20.0;
            shown = QColor::fromRgbF(static_cast<float>(grey.redF() + (full.redF() - grey.redF()) * f),
                                     static_cast<float>(grey.greenF() + (full.greenF() - grey.greenF()) * f),
                                     static_cast<float>(grey.blueF() + (full.blueF() - grey.blueF()) * f));
        }
        palette.setColor(P::Disabled, pair.text, shown);
    }
    return palette;
}

}  // namespace kvx
