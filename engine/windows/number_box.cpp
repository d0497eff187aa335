/*
 * Converts number-box text to a range-checked double, formats floats back to text, and classifies
 * file names by their characters alone, without touching the disk.
 */
#include "engine/windows/number_box.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/number_text.h"
#include "platform/values.h"

namespace kvx {

namespace {
// Only s is lowercased, so prefix must already be lower case.
bool StartsNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

std::optional<double> ParseNumberBox(std::string_view text) {
    std::string s(text);
    const size_t commas = static_cast<size_t>(std::count(s.begin(), s.end(), ','));
    // A lone comma is a decimal separator: "1,5" becomes "1.5" and "1,234" becomes "1.234", while
    // "1,234.5" and "1,2,3" are refused.
    if (commas == 1 && s.find('.') == std::string::npos) s[s.find(',')] = '.';
    else if (commas > 0) return std::nullopt;
    double v = 0;
    // The bound lies just below the largest float, so narrowing the result cannot overflow.
    if (!engine::ParseNumber(s, v) || !std::isfinite(v) || std::fabs(v) > 3.4e38) return std::nullopt;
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
    // Exactly four characters must follow the digits: "Good12.FLA" passes, "bad3.flac" fails.
    return name.size() - i == 4 && StartsNoCase(name.substr(i), ".fla");
}

bool LooksLikeGoodBad(std::string_view name) { return StartsNoCase(name, "good") || StartsNoCase(name, "bad"); }

}  // namespace kvx
