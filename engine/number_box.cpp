/*
 * Turns the text of a number box into a double and sorts file names by their form. ParseNumberBox
 * settles the comma first, leaves the grammar to engine::ParseNumber, then refuses values out of
 * range, with BeyondDouble catching those that came back as 0. The name tests look at the text
 * alone, not at the disk.
 */
#include "engine/number_box.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/number_text.h"
#include "platform/values.h"

namespace kvx {

namespace {
// Only s is folded, so prefix must already be lower case.
bool StartsNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
// A text the strict reader took but whose value lies beyond a double: the
// reader leaves such a value at 0, which must not pass for what was typed.
// Only a magnitude above 1 can overflow; below, it is a value of 0 in all but
// name.
bool BeyondDouble(std::string_view s) {
    const size_t e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return false;
    const size_t point = std::min(mantissa.find('.'), mantissa.find_last_of("0123456789") + 1);
    // Power of ten of the first nonzero digit: "250" has first 0 and point 3, giving 2; "0.0025"
    // has first 4 and point 1, giving -3.
    long order = first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
    if (e != std::string_view::npos) {
        std::string_view x = s.substr(e + 1);
        const bool negative = !x.empty() && x.front() == '-';
        if (!x.empty() && (x.front() == '-' || x.front() == '+')) x.remove_prefix(1);
        long exponent = 0;
        for (char c : x) {
            if (c < '0' || c > '9') break;
            exponent = std::min(exponent * 10 + (c - '0'), 100000L);
        }
        order += negative ? -exponent : exponent;
    }
    return order > 0;
}

}  // namespace

std::optional<double> ParseNumberBox(std::string_view text) {
    std::string s(text);
    const size_t commas = static_cast<size_t>(std::count(s.begin(), s.end(), ','));
    // A lone comma is the decimal point, so "1,234" reads as 1.234; "1,234.5" and "1,2,3" are
    // refused.
    if (commas == 1 && s.find('.') == std::string::npos) s[s.find(',')] = '.';
    else if (commas > 0) return std::nullopt;
    double v = 0;
    // The bound lies just under the largest float, so an accepted value stays finite when narrowed
    // to one.
    if (!engine::ParseNumber(s, v) || !std::isfinite(v) || std::fabs(v) > 3.4e38) return std::nullopt;
    if (v == 0 && BeyondDouble(s)) return std::nullopt;
    return v;
}

std::string NumberBoxText(float value) { return FloatText(value); }

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool IsSearchResultName(std::string_view name) {
    size_t i = 0;
    if (StartsNoCase(name, "good")) i = 4;
    else if (StartsNoCase(name, "bad")) i = 3;
    else return false;
    const size_t digits = i;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
    if (i == digits) return false;
    // Exactly four characters may remain, so "Good12.FLA" passes and "good12.flab" does not.
    return name.size() - i == 4 && StartsNoCase(name.substr(i), ".fla");
}

bool LooksLikeGoodBad(std::string_view name) { return StartsNoCase(name, "good") || StartsNoCase(name, "bad"); }

}  // namespace kvx
