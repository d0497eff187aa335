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
    EXPECT_EQ(ColorFromWin(0x00FF8000), QColor(0, 0x80, 0xFF));
    EXPECT_EQ(ColorFromWin(0x00FFFFFF), QColor(255, 255, 255));
    EXPECT_EQ(WinFromColor(QColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(ColorFromWin(WinFromColor(QColor(7, 8, 9))), QColor(7, 8, 9));
}

TEST(Colours, SystemColoursComeFromThePaletteSignedOrNot) {
    const QPalette pal = QApplication::palette();
    const struct {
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
    EXPECT_FALSE(ColorFromWin(0x1FFFFFFFFLL).isValid());
    EXPECT_EQ(WinFromColor(QColor()), -1);
}

TEST(Twips, FifteenPerPixelAtNinetySixDpi) {
    QWidget w;
    const double tpp = TwipsPerPixel(&w);
    ASSERT_GT(tpp, 0);
    EXPECT_DOUBLE_EQ(tpp, TwipsPerPixel());
    EXPECT_EQ(TwipsToPixels(1440 * 3, &w), static_cast<int>(std::nearbyint(1440 * 3 / tpp)));
    EXPECT_DOUBLE_EQ(PixelsToTwips(TwipsToPixels(tpp * 40, &w), &w), tpp * 40);
    if (tpp == 15.0) {
        EXPECT_EQ(TwipsToPixels(4880), 325);   // 325.33
        EXPECT_EQ(TwipsToPixels(22.5), 2);     // 1.5 goes to the even pixel
        EXPECT_EQ(TwipsToPixels(37.5), 2);     // 2.5 as well
        EXPECT_EQ(TwipsToPixels(-22.5), -2);
    }
    EXPECT_EQ(TwipsToPixels(1e300), INT_MAX);
    EXPECT_EQ(TwipsToPixels(-1e300), INT_MIN);
}

}  // namespace
}  // namespace kvx
