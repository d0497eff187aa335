#pragma once
// Colour values as the windows store them: 0x00BBGGRR, or a system colour
// 0x800000nn (button face, highlight, application workspace ...), which is
// taken from the application palette so themes and styles still apply.
#include <QColor>
#include <QPalette>
#include <cstdint>

namespace kvx {

inline constexpr int64_t kButtonFace = 0x8000000F;
inline constexpr int64_t kHighlight = 0x8000000D;
inline constexpr int64_t kAppWorkspace = 0x8000000C;
inline constexpr int64_t kButtonText = 0x80000012;
inline constexpr int64_t kWindowBackground = 0x80000005;
inline constexpr int64_t kWindowText = 0x80000008;

// Accepts the value unsigned or as a signed 32-bit number; -1 (no colour) and
// anything outside 32 bits give an invalid QColor.
QColor ColorFromWin(int64_t value);
// The 0x00BBGGRR value of a colour (system colours are not recovered); -1 for an
// invalid colour.
int64_t WinFromColor(const QColor& colour);

// The contrast ratio of two colours as the accessibility guidelines measure
// it: 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// The palette with its greyed (disabled) texts in boxes and on buttons dark
// enough to read on their own grounds, at least 4.5:1 as painted; the
// style's own greys where they already read so.
QPalette WithReadableDisabledText(QPalette palette);

}  // namespace kvx
