#pragma once
// The engine's one arithmetic model: every stored total, average, rating and
// prediction is a 32-bit float, every expression is evaluated in double and
// rounded to float once, when it is stored. Both search evaluators go through
// these helpers so that their results agree to the bit.
#include <cmath>
#include <cstdint>

#include "platform/values.h"

namespace kvx::engine {

// Rounds an expression evaluated in double to the stored 32-bit value.
inline float Store(double v) { return static_cast<float>(v); }

// Integer conversion: nearest integer, halves to even (the default rounding
// mode of the floating-point unit, which nothing in the program changes).
// Values beyond the int range (or NaN) come back as the nearest end of it, so
// a wild option fails its range check instead of overflowing.
inline int RoundToInt(double v) {
    const double r = std::nearbyint(v);
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (!(r < 2147483647.0)) return INT32_MAX;
    return static_cast<int>(r);
}

// The fixed-point currency type keeps four decimals, halves to even.
inline double CurrencyRound(double v) { return Currency::FromDouble(v).ToDouble(); }

// A 32-bit loop value stepped by adding the step in double and storing.
inline float StepUp(float v, double step) { return Store(static_cast<double>(v) + step); }

}  // namespace kvx::engine
