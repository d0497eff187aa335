/*
 * Checks two conversions from Windows units to Qt ones: packed colour numbers to and from QColor,
 * and twips to and from pixels. Expected system colours are read from the running application's
 * palette, so those checks follow whatever style is active. The disabled-text check builds its own
 * palette instead, to control the contrast it starts from. A QWidget needs a live QApplication, so
 * the test program must create one before these tests run.
 */
#include "platform/qt/colours.h"
#include "platform/qt/twips.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

namespace kvx {
namespace {

TEST(Colours, OrdinaryValuesAreBlueGreenRed) {
    EXPECT_EQ(ColorFromWin(0x000000FF), QColor(255, 0, 0));
    // Red sits in the low byte: 0x00FF8000 splits into blue 0xFF, green 0x80, red 0x00.
    EXPECT_EQ(ColorFromWin(0x00FF8000), QColor(0, 0x80, 0xFF));
    EXPECT_EQ(ColorFromWin(0x00FFFFFF), QColor(255, 255, 255));
    EXPECT_EQ(WinFromColor(QColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(ColorFromWin(WinFromColor(QColor(7, 8, 9))), QColor(7, 8, 9));
}

TEST(Colours, SystemColoursComeFromThePaletteSignedOrNot) {
    const QPalette pal = QApplication::palette();
    const struct {
        // Sixty-four bits wide, so 0x80000010 stays positive here (2147483664), while the cast to
        // int32_t below turns the same bits into -2147483632.
        int64_t value;
        QColor expected;
    } cases[] = {
        {kButtonFace, pal.color(QPalette::Button)},
        {kHighlight, pal.color(QPalette::Highlight)},
        {kAppWorkspace, pal.color(QPalette::Mid)},
        {kButtonText, pal.color(QPalette::ButtonText)},
        {kWindowBackground, pal.color(QPalette::Base)},
        {kWindowText, pal.color(QPalette::Text)},
        {0x80000010, pal.color(QPalette::Dark)},
        {0x80000014, pal.color(QPalette::Light)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorFromWin(c.value), c.expected) << std::hex << c.value;
        // The same bits held in a signed 32-bit colour variable.
        EXPECT_EQ(ColorFromWin(static_cast<int32_t>(static_cast<uint32_t>(c.value))), c.expected)
            << std::hex << c.value;
    }
}

TEST(Colours, NoColourIsInvalidBothWays) {
    EXPECT_FALSE(ColorFromWin(-1).isValid());
    // Thirty-three one bits: cutting the value to 32 bits would leave 0xFFFFFFFF, the pattern of
    // -1.
    EXPECT_FALSE(ColorFromWin(0x1FFFFFFFFLL).isValid());
    EXPECT_EQ(WinFromColor(QColor()), -1);
}

// Greyed text the style paints light grey on light grey is darkened until it
// reads; a grey that reads already is left as the style has it.
TEST(Colours, DisabledTextReadsOnItsGround) {
    using P = QPalette;
    QPalette faint(Qt::black, QColor(0xEF, 0xEF, 0xEF));
    for (P::ColorRole ground : {P::Base, P::Window, P::Button}) faint.setColor(P::Disabled, ground, QColor(0xEF, 0xEF, 0xEF));
    for (P::ColorRole text : {P::Text, P::WindowText, P::ButtonText})
        faint.setColor(P::Disabled, text, QColor(0xBE, 0xBE, 0xBE));
    const QPalette readable = WithReadableDisabledText(faint);
    const std::pair<P::ColorRole, P::ColorRole> pairs[] = {{P::Text, P::Base}, {P::ButtonText, P::Button}};
    for (const auto& [text, ground] : pairs) {
        const QColor shown = readable.color(P::Disabled, text);
        EXPECT_GE(ContrastRatio(shown, readable.color(P::Disabled, ground)), 4.5) << shown.name().toStdString();
        EXPECT_NE(shown, readable.color(P::Active, text));  // still greyed
        // The upper limit keeps the darkening from overshooting to near black, where disabled text
        // would look enabled.
        EXPECT_LE(ContrastRatio(shown, readable.color(P::Disabled, ground)), 7.0);
    }
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    // Captions stand on a theme's ground, light or dark: left to the style.
    EXPECT_EQ(readable.color(P::Disabled, P::WindowText), QColor(0xBE, 0xBE, 0xBE));

    QPalette dark = faint;
    // 0x50 on 0xEF is already about 7 to 1, above the 4.5 floor, so it must come back unchanged.
    dark.setColor(P::Disabled, P::Text, QColor(0x50, 0x50, 0x50));
    EXPECT_EQ(WithReadableDisabledText(dark).color(P::Disabled, P::Text), QColor(0x50, 0x50, 0x50));
}

TEST(Twips, FifteenPerPixelAtNinetySixDpi) {
    QWidget w;
    const double tpp = TwipsPerPixel(&w);
    // Fatal on failure, because the expectations below divide by this value.
    ASSERT_GT(tpp, 0);
    EXPECT_DOUBLE_EQ(tpp, TwipsPerPixel());
    EXPECT_EQ(TwipsToPixels(1440 * 3, &w), static_cast<int>(std::nearbyint(1440 * 3 / tpp)));
    // A whole number of pixels, so rounding loses nothing: at 15 twips per pixel, 600 twips become
    // 40 pixels and then 600 again.
    EXPECT_DOUBLE_EQ(PixelsToTwips(TwipsToPixels(tpp * 40, &w), &w), tpp * 40);
    // The worked numbers hold only at this scale; on other screens they are skipped.
    if (tpp == 15.0) {
        EXPECT_EQ(TwipsToPixels(4880), 325);   // 325.33
        EXPECT_EQ(TwipsToPixels(22.5), 2);     // 1.5 goes to the even pixel
        EXPECT_EQ(TwipsToPixels(37.5), 2);     // 2.5 as well
        EXPECT_EQ(TwipsToPixels(-22.5), -2);
    }
    // The quotient does not fit an int, and converting it unclamped would be undefined behaviour,
    // so the result must saturate.
    EXPECT_EQ(TwipsToPixels(1e300), INT_MAX);
    EXPECT_EQ(TwipsToPixels(-1e300), INT_MIN);
}

}  // namespace
}  // namespace kvx
