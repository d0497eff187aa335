#pragma once
// Numbers as the chart and the progress bar write them: the general form with
// up to 15 significant digits and no leading blank (2.5, 10, -5,
// 33.3333333333333, 1E+15).
#include <cstdint>
#include <string>

namespace kvx {

std::string FormatGeneral(double value);

// Rounds to the nearest integer, halves to the even one. False (and `out`
// untouched) when the result does not fit 32 bits or the value is not a number.
bool RoundToInt32(double value, int32_t& out);

}  // namespace kvx
