#pragma once
// The colour bands of a window's gradient background, as plain rectangles so
// the arithmetic can be checked without a window.
#include <cstdint>
#include <vector>

namespace kvx {

struct GradientFill {
    int32_t left, top, right, bottom;  // right and bottom are outside the fill
    int64_t colour;                    // 0x00BBGGRR
};

// 64 bands on displays of fewer than 16 bits per pixel, 256 otherwise.
int GradientBandCount(int bitsPerPixel);

// The fills, in painting order, for a client area of width x height pixels
// going from colour2 (one step in, at the start) to colour1 (the last band).
// Style 0 runs diagonally towards the top-left corner, 2 from the bottom up,
// any other value from the right to the left. Colours are 0x00BBGGRR.
std::vector<GradientFill> GradientFills(int32_t width, int32_t height, int64_t colour1,
                                        int64_t colour2, int32_t style, int bands);

}  // namespace kvx
