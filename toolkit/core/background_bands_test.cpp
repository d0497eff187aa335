/*
 * Checks the band count, then the rectangles and colours for each direction of the gradient. The
 * sizes are chosen so that the steps are exact in single precision, which lets edges be compared
 * as whole numbers. Neighbouring bands must share an edge, and the last one must reach the far
 * side.
 */
#include "toolkit/core/background_bands.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kvx {
namespace {

TEST(GradientBands, CountFollowsTheColourDepth) {
    EXPECT_EQ(GradientBandCount(4), 64);
    EXPECT_EQ(GradientBandCount(8), 64);
    EXPECT_EQ(GradientBandCount(16), 256);
    EXPECT_EQ(GradientBandCount(32), 256);
}

TEST(GradientBands, VerticalBandsFillTheAreaFromTheBottomUp) {
    const int64_t c1 = 0x0000FF, c2 = 0xFF0000;  // red at the top, blue below
    auto fills = GradientFills(800, 600, c1, c2, 2, 256);
    ASSERT_EQ(fills.size(), 256u);
    int32_t expectBottom = 600;
    for (size_t k = 0; k < fills.size(); ++k) {
        const auto& f = fills[k];
        EXPECT_EQ(f.left, 0);
        EXPECT_EQ(f.right, 800);
        EXPECT_EQ(f.bottom, expectBottom) << k;
        // Rounding the difference matches rounding the offset because 600 is even: at k = 15 the
        // offset 37.5 becomes 38, leaving 562, and 562.5 also rounds to 562.
        EXPECT_EQ(f.top, static_cast<int32_t>(std::nearbyint(600 - (k + 1) * 2.34375))) << k;
        expectBottom = f.top;
    }
    EXPECT_EQ(fills.back().top, 0);
    EXPECT_EQ(fills.back().colour, c1);
    // One step from blue towards red: 255 - 255/256 rounds to 254, 255/256 to 1.
    EXPECT_EQ(fills.front().colour, 0xFE0001);
    EXPECT_EQ(fills[127].colour, 0x800080);  // halfway: 127.5 and 128 -> 128, 128
}

TEST(GradientBands, HorizontalAndDiagonalShrinkTowardsTheTopLeft) {
    auto across = GradientFills(512, 100, 0xFFFFFF, 0x000000, 1, 256);
    ASSERT_EQ(across.size(), 256u);
    // 512 / 256 makes each band 2 pixels wide.
    EXPECT_EQ(across[0].left, 510);
    EXPECT_EQ(across[0].right, 512);
    EXPECT_EQ(across[1].right, 510);
    EXPECT_EQ(across.back().left, 0);
    EXPECT_EQ(across.back().colour, 0xFFFFFF);

    auto diagonal = GradientFills(256, 128, 0x00FF00, 0x0000FF, 0, 64);
    // Each diagonal band adds two fills, a bottom strip at the even index and a right strip at the
    // odd one, with steps of 128 / 64 = 2 down and 256 / 64 = 4 across.
    ASSERT_EQ(diagonal.size(), 128u);
    EXPECT_EQ(diagonal[0].top, 126);
    EXPECT_EQ(diagonal[0].right, 256);
    EXPECT_EQ(diagonal[1].left, 252);
    EXPECT_EQ(diagonal[1].bottom, 128);
    EXPECT_EQ(diagonal[2].right, 252);  // the next band stops where this one began
    EXPECT_EQ(diagonal[2].bottom, 126);
    EXPECT_TRUE(GradientFills(0, 100, 0, 0, 2, 256).empty());
}

}  // namespace
}  // namespace kvx
