#pragma once
// Text forms the engine adds to the program's value rules: the percent text
// of progress reports, padding, and a strict number reader for formula files.
#include <cstdint>
#include <string>
#include <string_view>

namespace kvx::engine {

// A fraction as currency (four decimals, halves to even) times 100, in its
// ordinary text form: a third gives "33.33", a whole "100".
std::string PercentText(double fraction);
// The same text for the currency's scaled value (ten-thousandths).
std::string ScaledPercentText(int64_t scaled);

// s followed by blanks up to width characters (never cut).
std::string PadRight(std::string_view s, size_t width);

// Strict number parsing: optional blanks, sign, digits with "." as the point,
// optional exponent; false for anything else. A value beyond a double reads
// as an infinity, one too small for it as 0.
bool ParseNumber(std::string_view text, double& out);

}  // namespace kvx::engine
