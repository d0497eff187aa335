#include "toolkit/core/grid_value.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kvx {

namespace {

// The value's significant decimal digits as they are shown: 7 for a 32-bit
// value, 15 for a double. Returns the digits and the exponent of the first one
// (value = 0.D * 10^(exponent + 1)).
void DecimalDigits(double value, bool single, std::string& digits, int& exponent) {
    const int precision = single ? 7 : 15;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1,
                  single ? static_cast<double>(static_cast<float>(std::fabs(value))) : std::fabs(value));
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p))) digits += *p;
    exponent = *p == 'e' ? std::atoi(p + 1) : 0;
}

bool IsPlaceholder(char c) { return c == '0' || c == '#'; }

}  // namespace

std::string GridNumberText(double value, bool single) {
    if (value == 0 || std::isnan(value)) return "0";
    if (std::isinf(value)) return value > 0 ? "1.#INF" : "-1.#INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", single ? 7 : 15,
                  single ? static_cast<double>(static_cast<float>(value)) : value);
    std::string text = buf;
    // Exponents read as the rest of the program writes them: 1E+20, 1E-05.
    if (const auto e = text.find('e'); e != std::string::npos) text[e] = 'E';
    return text;
}

std::string GridFormatNumber(double value, bool single, std::string_view format) {
    if (format.empty()) return GridNumberText(value, single);
    const size_t first = format.find_first_of("0#");
    if (first == std::string_view::npos) return std::string(format);
    size_t last = format.find_last_of("0#");
    const std::string_view prefix = format.substr(0, first);
    // A point right after the last placeholder belongs to the number part.
    size_t end = last + 1;
    const std::string_view body = format.substr(first, end - first);
    const std::string_view suffix = format.substr(end);

    const size_t point = body.find('.');
    const std::string_view intPart = body.substr(0, point);
    const std::string_view decPart = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    int minInt = 0, minDec = 0, maxDec = 0;
    bool grouping = false;
    for (char c : intPart) {
        if (c == '0') ++minInt;
        if (c == ',') grouping = true;
    }
    for (char c : decPart) {
        if (IsPlaceholder(c)) ++maxDec;
        if (c == '0') minDec = maxDec;
    }

    std::string scaled = "0";  // |value| * 10^maxDec, rounded, as decimal digits
    if (value != 0 && std::isfinite(value)) {
        std::string digits;
        int exponent = 0;
        DecimalDigits(value, single, digits, exponent);
        const int keep = exponent + 1 + maxDec;
        const int have = static_cast<int>(digits.size());
        if (keep <= 0) {
            scaled = keep == 0 && digits[0] >= '5' ? "1" : "0";
        } else if (keep >= have) {
            scaled = digits + std::string(keep - have, '0');
        } else {
            scaled = digits.substr(0, keep);
            if (digits[keep] >= '5') {
                int i = keep - 1;
                for (; i >= 0 && scaled[i] == '9'; --i) scaled[i] = '0';
                if (i >= 0) ++scaled[i]; else scaled.insert(scaled.begin(), '1');
            }
        }
    }
    if (static_cast<int>(scaled.size()) < maxDec + 1) scaled.insert(0, maxDec + 1 - scaled.size(), '0');
    std::string whole = scaled.substr(0, scaled.size() - maxDec);
    std::string decimals = scaled.substr(scaled.size() - maxDec);
    while (static_cast<int>(decimals.size()) > minDec && decimals.back() == '0') decimals.pop_back();

    size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "" : whole.substr(nz);
    if (static_cast<int>(whole.size()) < minInt) whole.insert(0, minInt - whole.size(), '0');
    if (grouping && whole.size() > 3) {
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, 1, ',');
    }

    std::string out(prefix);
    // A negative value keeps its sign even when it rounds to zero, as the
    // program's other number formatting does: -0.04 with "0.0" reads -0.0.
    if (value < 0) out += '-';
    out += whole;
    if (!decimals.empty()) out += '.' + decimals;
    out += suffix;
    return out;
}

std::string GridValue::Text() const {
    switch (kind_) {
        case Kind::Empty: return {};
        case Kind::Text: return text_;
        case Kind::Number: return GridNumberText(number_, single_);
    }
    return {};
}

std::string GridValue::Formatted(std::string_view format) const {
    if (kind_ == Kind::Number) return GridFormatNumber(number_, single_, format);
    return Text();
}

double GridValue::SortNumber() const {
    if (kind_ == Kind::Number) return number_;
    if (kind_ == Kind::Empty) return 0;
    // The leading number of the text, as far as it reads as one.
    const std::string& s = text_;
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    }
    if (!digits) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            i = j;
        }
    }
    return std::strtod(s.substr(start, i - start).c_str(), nullptr);
}

}  // namespace kvx
