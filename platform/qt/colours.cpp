#include "platform/qt/colours.h"

#include <QApplication>
#include <QPalette>

namespace kvx {

QColor ColorFromWin(int64_t value) {
    if (value < 0) return QColor();
    if (value & 0x80000000LL) {
        const QPalette pal = QApplication::palette();
        switch (value & 0xFF) {
            case 1: return QColor(0x3A, 0x6E, 0xA5);                  // desktop
            case 2: case 10: return pal.color(QPalette::Active, QPalette::Highlight);
            case 3: case 11: return pal.color(QPalette::Inactive, QPalette::Highlight);
            case 4: case 5: return pal.color(QPalette::Base);
            case 6: case 16: return pal.color(QPalette::Dark);
            case 7: case 8: return pal.color(QPalette::Text);
            case 9: case 14: return pal.color(QPalette::HighlightedText);
            case 12: return pal.color(QPalette::Mid);                 // application workspace
            case 13: return pal.color(QPalette::Highlight);
            case 17: return pal.color(QPalette::Disabled, QPalette::Text);
            case 18: return pal.color(QPalette::ButtonText);
            case 19: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
            case 20: return pal.color(QPalette::Light);
            case 21: return pal.color(QPalette::Shadow);
            case 22: return pal.color(QPalette::Midlight);
            case 23: return pal.color(QPalette::ToolTipText);
            case 24: return pal.color(QPalette::ToolTipBase);
            case 0: case 15: default: return pal.color(QPalette::Button);
        }
    }
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

int64_t WinFromColor(const QColor& c) {
    return static_cast<int64_t>(c.red()) | (static_cast<int64_t>(c.green()) << 8) |
           (static_cast<int64_t>(c.blue()) << 16);
}

}  // namespace kvx
