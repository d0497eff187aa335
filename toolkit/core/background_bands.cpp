/*
 * Splits a client area into flat rectangles that, painted in order, pass from one colour to the
 * other. Each band mixes the colours channel by channel and takes its inner edge from the band
 * number, while the running right and bottom edges make it start where the previous band ended.
 */
#include "toolkit/core/background_bands.h"

#include "toolkit/core/chart_numbers.h"

namespace kvx {

int GradientBandCount(int bitsPerPixel) { return bitsPerPixel < 16 ? 64 : 256; }

std::vector<GradientFill> GradientFills(int32_t width, int32_t height, int64_t colour1,
                                        int64_t colour2, int32_t style, int bands) {
    std::vector<GradientFill> fills;
    if (bands < 1 || width <= 0 || height <= 0) return fills;
    // The steps are single-precision values in the stored layout of the painter.
    const float stepY = static_cast<float>(static_cast<double>(height) / bands);
    const float stepX = static_cast<float>(static_cast<double>(width) / bands);
    auto channel = [](int64_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    auto round = [](double v) {
        int32_t r = 0;
        RoundToInt32(v, r);
        return r;
    };
    int32_t left = 0, top = 0, right = width, bottom = height;
    for (int k = 0; k < bands; ++k) {
        int64_t colour = 0;
        for (int shift : {0, 8, 16}) {
            const int from = channel(colour2, shift), to = channel(colour1, shift);
            colour |= static_cast<int64_t>(round(from + (k + 1) * static_cast<double>(to - from) / bands))
                      << shift;
        }
        // Working from k + 1 instead of adding up rounded steps keeps rounding errors from piling
        // up: height 600 in 256 bands gives 2, 5, 7.
        const int32_t y = round((k + 1) * static_cast<double>(stepY));
        const int32_t x = round((k + 1) * static_cast<double>(stepX));
        if (style == 0) {
            // The two strips form an L and overlap in the corner; both need the old right and
            // bottom, so these move only after the second push.
            fills.push_back({0, height - y, right, bottom, colour});
            fills.push_back({width - x, 0, right, bottom, colour});
            bottom = height - y;
            right = width - x;
        } else if (style == 2) {
            fills.push_back({left, height - y, right, bottom, colour});
            bottom = height - y;
        } else {
            fills.push_back({width - x, top, right, bottom, colour});
            right = width - x;
        }
    }
    return fills;
}

}  // namespace kvx
