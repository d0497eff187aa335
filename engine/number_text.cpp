#include "engine/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/float_model.h"

namespace kvx::engine {

std::string SingleText(float value) {
    double v = value;
    if (v == 0 || !std::isfinite(v)) {
        if (std::isnan(v)) return "NaN";
        if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
        return "0";
    }
    char buf[64];
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    // Seven significant digits, then placed as plain decimals.
    std::snprintf(buf, sizeof buf, "%.6e", v);
    std::string s(buf);
    bool neg = s[0] == '-';
    if (neg) s.erase(0, 1);
    size_t e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exp < 0) {
        out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    } else if (static_cast<size_t>(exp) + 1 >= digits.size()) {
        out = digits + std::string(exp + 1 - digits.size(), '0');
    } else {
        out = digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
    }
    return neg ? "-" + out : out;
}

std::string FormatFixed(double v, int decimals, bool leadingZero) {
    double scale = std::pow(10.0, decimals);
    double scaled = v * scale;
    // Exact halves round away from zero; everything else rounds to nearest.
    double r = std::round(scaled);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r / scale);
    std::string s(buf);
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) {
        if (s[0] == '-') s.erase(0, 1);  // no negative zero
    }
    if (!leadingZero) {
        size_t p = s[0] == '-' ? 1 : 0;
        if (s.compare(p, 2, "0.") == 0) s.erase(p, 1);
    }
    return s;
}

std::string PercentText(double fraction) {
    long long c = static_cast<long long>(std::nearbyint(fraction * 10000.0));  // 1/10000 units
    bool neg = c < 0;
    if (neg) c = -c;
    long long whole = c / 100, frac = c % 100;  // c/100 is fraction*100
    std::string s = std::to_string(whole);
    if (frac != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02lld", frac);
        std::string f(buf);
        if (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return neg ? "-" + s : s;
}

std::string PadRight(std::string_view s, size_t width) {
    std::string out(s);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

bool ParseNumber(std::string_view text, double& out) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string_view::npos) return false;
    std::string t(text.substr(b, e - b + 1));
    size_t i = 0;
    if (t[i] == '-' || t[i] == '+') ++i;
    bool digits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '-' || t[j] == '+')) ++j;
        size_t k = j;
        while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k;
        if (k == j) return false;
        i = k;
    }
    if (i != t.size()) return false;
    size_t s0 = (t[0] == '+') ? 1 : 0;
    auto r = std::from_chars(t.data() + s0, t.data() + t.size(), out);
    return r.ec == std::errc() || r.ec == std::errc::result_out_of_range;
}

}  // namespace kvx::engine
