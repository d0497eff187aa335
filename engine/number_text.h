#pragma once
// Text forms of numbers the engine writes: the ordinary text form of a 32-bit
// value, fixed-decimal patterns and the percent text of progress reports.
#include <string>
#include <string_view>

namespace kvx::engine {

// Plain decimal text with "." whatever the locale, up to 7 significant
// digits; integral values without a decimal point; "0.5" keeps its zero.
std::string SingleText(float v);

// Fixed-decimal pattern text: "0.0", "0.00" (leadingZero) or "#.0", "#.00"
// (no zero before the point when the integer part is 0). Halves round away
// from zero, as the patterns do.
std::string FormatFixed(double v, int decimals, bool leadingZero);

// A fraction as currency (four decimals, halves to even) times 100, in its
// ordinary text form: a third gives "33.33", a whole "100".
std::string PercentText(double fraction);

// s followed by blanks up to width characters (never cut).
std::string PadRight(std::string_view s, size_t width);

// Strict number parsing: optional blanks, sign, digits with "." as the point,
// optional exponent; false for anything else.
bool ParseNumber(std::string_view text, double& out);

}  // namespace kvx::engine
