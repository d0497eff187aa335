#include "toolkit/core/chart_numbers.h"

#include <cmath>
#include <cstdio>

namespace kvx {

std::string FormatGeneral(double value) {
    if (value == 0) return "0";  // also for -0
    if (std::isnan(value)) return "NaN";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    return buf;
}

bool RoundToInt32(double value, int32_t& out) {
    const double r = std::nearbyint(value);  // the default rounding mode: halves to even
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<int32_t>(r);
    return true;
}

}  // namespace kvx
