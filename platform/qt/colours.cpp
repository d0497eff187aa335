#include "platform/qt/colours.h"

#include <QApplication>
#include <QPalette>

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

}  // namespace kvx
