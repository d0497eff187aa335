#include "engine/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/values.h"

namespace kvx::engine {

std::string PercentText(double fraction) { return ScaledPercentText(Currency::FromDouble(fraction).scaled); }

std::string ScaledPercentText(int64_t scaled) {
    // Currency keeps four decimals; times 100 that is at most two. Up to
    // fifteen digits the ordinary text of such a value is its exact decimal,
    // written here from the integer: a search formats one every few Progress
    // events, and the general conversion costs many times more.
    constexpr int64_t kExact = 100'000'000'000'000;  // 10^14: at most fifteen digits
    if (scaled <= -kExact || scaled >= kExact) return DoubleText(static_cast<double>(scaled) / 100.0);
    uint64_t rest = static_cast<uint64_t>(scaled < 0 ? -scaled : scaled);
    char buf[24];
    char* p = buf + sizeof buf;
    const unsigned cents = static_cast<unsigned>(rest % 100);
    rest /= 100;
    if (cents != 0) {
        if (cents % 10 != 0) *--p = static_cast<char>('0' + cents % 10);
        *--p = static_cast<char>('0' + cents / 10);
        *--p = '.';
    }
    do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (scaled < 0) *--p = '-';
    return std::string(p, buf + sizeof buf);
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
    if (r.ec == std::errc()) return true;
    // Beyond a double the reader leaves out untouched; the wider type tells
    // an overflow (an infinity) from a value too small to hold (0).
    long double wide = 0;
    auto w = std::from_chars(t.data() + s0, t.data() + t.size(), wide);
    if (w.ec == std::errc()) {
        out = static_cast<double>(wide);
    } else {
        const size_t x = t.find_first_of("eE");
        const bool tiny = x != std::string::npos && t[x + 1] == '-';
        out = tiny ? 0.0 : HUGE_VAL;
        if (t[0] == '-') out = -out;
    }
    return true;
}

}  // namespace kvx::engine
