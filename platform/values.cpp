/*
 * Turns doubles into range-checked integers, scaled money and day-count dates, writes and parses
 * dates and numbers as text, and translates between Windows-1252 and UTF-8. Integer and money
 * conversions pass through RoundHalfEven and one shared range check; date text is split first and
 * validated last, in OleDateFromParts. Pattern formatting rounds on decimal digits taken from
 * to_chars, not on the binary value. The numeric conversions report failure by throwing
 * ValueError, while the date and number readers return an empty optional and the decoders put a
 * substitute character in place of bad input. No call leaves state behind for the next; the shared
 * data are constants.
 */
#include "platform/values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <istream>
#include <limits>
#include <ostream>

namespace kvx {

// ---- Integers -------------------------------------------------------------

double RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which nobody changes from
    // round-to-nearest-even; do it by hand so that stays true regardless.
    double floor = std::floor(value);
    // floor rounds down for negatives too, so diff lies in 0..1 and one tie rule serves both
    // signs: -2.5 has floor -3, which is odd, and gives -2. NaN and the infinities fall through to
    // the last line and come out unchanged, for the caller to deal with.
    double diff = value - floor;
    if (diff > 0.5) return floor + 1.0;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

namespace {
template <typename T>
T CheckedRound(double value) {
    // Rounding comes before the range test, so 32767.4 still fits an int16_t while 32767.5 becomes
    // 32768 and throws.
    double r = RoundHalfEven(value);
    // Compare in double against the limits; the upper one of int64 is not
    // exactly representable, so test with >= of its successor power of two.
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // For int64_t the cast already yields 2^63 and adding 1 changes nothing; for the narrower
    // types this is exactly max + 1, 256 for a byte.
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
    // NaN needs its own test because both comparisons are false for it. The check must stay ahead
    // of the cast, which is undefined for a value outside the target's range.
    if (std::isnan(r) || r < lo || r >= hiExclusive) throw ValueError("Overflow");
    return static_cast<T>(r);
}
}  // namespace

int64_t ToInt64(double value) { return CheckedRound<int64_t>(value); }
int32_t ToInt32(double value) { return CheckedRound<int32_t>(value); }
int16_t ToInt16(double value) { return CheckedRound<int16_t>(value); }
uint8_t ToByte(double value) { return CheckedRound<uint8_t>(value); }

// Scaling first puts the tie rule on the fourth decimal: 0.03125 becomes 312.5 and is stored as
// 312. The range check applies to the scaled number, so amounts beyond about 922 trillion throw.
Currency Currency::FromDouble(double value) { return Currency{ToInt64(value * 10000.0)}; }

// ---- Dates ----------------------------------------------------------------

namespace {
// Days since 1 Jan 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to make it round down:
    // year -1 falls in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * m + 2) / 5 gives the days before a month counted from March: 0 for March, 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 is the distance from 1 March of year 0 to 1
    // January 1970. That day itself gives 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The exact inverse of DaysFromCivil, using the same March-based years and 400-year eras; a change
// to one needs the matching change in the other.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this
    // gives 145999 / 365 = 399; without the corrections it would be 400, a year outside the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula: day 306 gives (1530 + 2) / 153 = 10, which is January.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// Comes to -25569, the offset between the two day counts; it is subtracted when building a date
// and added back when splitting one.
const int64_t kOleBase = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must already be 1..12, since it indexes the table directly.
int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}
}  // namespace

double OleDateFromParts(int year, int month, int day, int hour, int minute, int second) {
    // The order of the tests matters: month has to pass before DaysInMonth uses it as an index.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        throw ValueError("Type mismatch");
    double days = static_cast<double>(DaysFromCivil(year, month, day) - kOleBase);
    double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before the base date the time is subtracted, so 06:00 on day -1 is -1.25, not -0.75.
    // OleDateToParts relies on this when it takes the fraction's absolute value.
    return days < 0 ? days - frac : days + frac;
}

CivilDate OleDateToParts(double oleDate) {
    CivilDate c;
    // A NaN or infinite date does not throw; it yields the default parts, midnight on the base
    // date.
    if (!std::isfinite(oleDate)) return c;
    double whole = std::trunc(oleDate);
    auto days = static_cast<int64_t>(whole);
    auto secs = static_cast<int64_t>(std::llround(std::fabs(oleDate - whole) * 86400.0));
    // Rounding to whole seconds can fill the day: a fraction of 0.999999 is 86399.9 seconds and
    // rounds to 86400, which would otherwise show as hour 24.
    if (secs >= 86400) {
        secs -= 86400;
        days += 1;  // the next calendar day either side of the base date
    }
    CivilFromDays(days + kOleBase, c.year, c.month, c.day);
    c.hour = static_cast<int>(secs / 3600);
    c.minute = static_cast<int>(secs / 60 % 60);
    c.second = static_cast<int>(secs % 60);
    return c;
}

std::string FormatMmDdYyyy(double oleDate) {
    CivilDate c = OleDateToParts(oleDate);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", c.month, c.day, c.year);
    return buf;
}

namespace {
// Splits "a<sep>b<sep>c" into three numbers with one separator kind.
bool ReadThree(std::string_view s, int out[3], int digitsOfFirst[1]) {
    char sep = 0;
    size_t pos = 0;
    for (int part = 0; part < 3; ++part) {
        size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        // At most four digits per part also means from_chars cannot overflow an int, so its result
        // needs no check.
        if (pos == start || pos - start > 4) return false;
        std::from_chars(s.data() + start, s.data() + pos, out[part]);
        // The length of the first part is how ParseDateText tells a leading year from a leading
        // month.
        if (part == 0) digitsOfFirst[0] = static_cast<int>(pos - start);
        if (part < 2) {
            if (pos >= s.size()) return false;
            char c = s[pos];
            if (c != '/' && c != '-' && c != '.') return false;
            // Both separators must be the same, so "3/7-2024" is refused.
            if (sep && c != sep) return false;
            sep = c;
            ++pos;
        }
    }
    return pos == s.size();
}

// Checks only the shape of the time, not its ranges: "25:00" passes here and is turned down later
// by OleDateFromParts.
bool ReadTime(std::string_view s, int& h, int& m, int& sec) {
    h = m = sec = 0;
    int vals[3] = {0, 0, 0};
    int n = 0;
    size_t pos = 0;
    while (n < 3) {
        size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        if (pos == start || pos - start > 2) return false;
        std::from_chars(s.data() + start, s.data() + pos, vals[n++]);
        if (pos == s.size()) break;
        if (s[pos] != ':') return false;
        ++pos;
    }
    // Hours alone are not a time; at least minutes must follow, while missing seconds stay 0.
    if (pos != s.size() || n < 2) return false;
    h = vals[0];
    m = vals[1];
    sec = vals[2];
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::optional<double> ParseDateText(std::string_view text) {
    text = Trim(text);
    std::string_view datePart = text, timePart;
    // The first blank divides date from time; trimming the rest allows several blanks between
    // them.
    if (size_t blank = text.find(' '); blank != std::string_view::npos) {
        datePart = text.substr(0, blank);
        timePart = Trim(text.substr(blank + 1));
    }
    int v[3];
    int firstDigits[1] = {0};
    if (!ReadThree(datePart, v, firstDigits)) return std::nullopt;
    int year, month, day;
    if (firstDigits[0] == 4) {
        year = v[0], month = v[1], day = v[2];
    } else {
        month = v[0], day = v[1], year = v[2];
        // 29 becomes 2029 and 30 becomes 1930. Only this branch expands short years; a year
        // written first as "0024" stays 24 and is refused by the range check below.
        if (year < 100) year += year < 30 ? 2000 : 1900;
    }
    int h = 0, m = 0, s = 0;
    if (!timePart.empty() && !ReadTime(timePart, h, m, s)) return std::nullopt;
    // OleDateFromParts does the calendar checks, so "2/30/2024" gets this far; its exception
    // becomes the empty result that callers expect.
    try {
        return OleDateFromParts(year, month, day, h, m, s);
    } catch (const ValueError&) {
        return std::nullopt;
    }
}

double TodayOleDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return OleDateFromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// ---- Numbers as text ------------------------------------------------------

namespace {
template <typename T>
std::string GeneralText(T value, int digits) {
    if (value == 0) return "0";  // also for -0
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
    char buf[64];
    // to_chars is locale-independent, unlike printf once a window toolkit has
    // set the user's locale; %G rules: exponent below 1E-4 or from 1E+digits.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    std::string s(buf, res.ptr);
    // Next to the largest finite value the rounded digits lie beyond it and
    // would read back as infinity; those round toward zero instead.
    T back{};
    // The largest double shows the case: at 15 digits it becomes 1.79769313486232e+308, which is
    // out of range when read back.
    if (std::from_chars(s.data(), s.data() + s.size(), back).ec == std::errc::result_out_of_range) {
        const size_t e = s.find('e');
        // Walks back from the exponent to the last nonzero digit and lowers it by one, giving
        // 1.79769313486231e+308. Stopping on a nonzero digit means no borrow is needed.
        size_t i = e - 1;
        while (s[i] == '0' || s[i] == '.') --i;  // general form drops trailing zeros
        --s[i];
    }
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}
}  // namespace

std::string FloatText(float value) { return GeneralText(value, 7); }
std::string DoubleText(double value) { return GeneralText(value, 15); }
std::string FloatTextBlank(float value) {
    std::string s = FloatText(value);
    // Looks at the text rather than the number, so negative zero, written as "0", gets the blank
    // as well.
    return s[0] == '-' ? s : " " + s;
}
std::string DoubleTextBlank(double value) {
    std::string s = DoubleText(value);
    return s[0] == '-' ? s : " " + s;
}
std::string IntTextBlank(int64_t value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

double LeadingNumber(std::string_view text) { return ReadLeadingNumber(text).value_or(0.0); }

std::optional<double> ReadLeadingNumber(std::string_view text) {
    // Collects a normalised copy of the number, without blanks and with "e" as the exponent
    // letter, so that from_chars can convert it in one call.
    std::string clean;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    skipBlanks();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        // A plus sign is dropped because from_chars does not accept one in front of a number.
        if (text[i] == '-') clean += '-';
        ++i;
    }
    bool digits = false, point = false;
    for (;; ++i) {
        // Skipping inside the loop joins digits across blanks: "1 234" reads as 1234.
        skipBlanks();
        if (i >= text.size()) break;
        char c = text[i];
        if (isDigit(c)) {
            clean += c;
            digits = true;
        } else if (c == '.' && !point) {
            clean += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return std::nullopt;
    // An exponent counts only when digits follow it ("1E3", "2.5D-2").
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        // The exponent is gathered on the side and added only if it proves real: in "5 days" the
        // "d" is followed by a letter, so the result is 5.
        size_t j = i + 1;
        std::string exp = "e";
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) exp += text[j++];
        // Marks the place after any sign, so that "1E+" counts as having no exponent digits and
        // reads as 1.
        size_t firstDigit = exp.size();
        for (; j < text.size(); ++j) {
            if (isDigit(text[j])) exp += text[j];
            else if (text[j] != ' ' && text[j] != '\t') break;
        }
        if (exp.size() > firstDigit) clean += exp;
    }
    if (clean.back() == '.') clean.pop_back();
    if (clean == "-") return 0.0;
    double v = 0;
    const char* b = clean.data();
    const char* e = b + clean.size();
    auto res = std::from_chars(b, e, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero, too large as infinity; the power
        // of ten of the first significant digit tells them apart.
        const bool negative = clean[0] == '-';
        const size_t ePos = clean.find('e');
        const std::string_view mantissa = std::string_view(clean).substr(0, ePos);
        const size_t pointPos = std::min(mantissa.find('.'), mantissa.size());
        // With the point at pointPos, "123.4" has order 2 and "0.001" has order -3. A leading
        // minus shifts both positions alike and cancels out.
        const size_t first = mantissa.find_first_of("123456789");
        long long order = first < pointPos ? static_cast<long long>(pointPos - first) - 1
                                           : -static_cast<long long>(first - pointPos);
        if (ePos != std::string::npos) {
            // Steps over a plus sign, which from_chars would reject; a minus sign it reads itself.
            const char* eb = clean.data() + ePos + 1 + (clean[ePos + 1] == '+');
            long long exponent = 0;
            if (std::from_chars(eb, clean.data() + clean.size(), exponent).ec != std::errc())
                exponent = clean[ePos + 1] == '-' ? -100000 : 100000;
            // Any exponent this far out decides alone, and the sum cannot overflow.
            order += std::clamp<long long>(exponent, -100000, 100000);
        }
        // "1E-400" has order -400 and becomes zero, "1E400" becomes infinity; the sign is kept in
        // both cases.
        if (order < 0) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return v;
}

namespace {
// The decimal digits of |value| with `sig` significant digits: "d1d2..." and the
// power of ten of the first digit.
void DecimalDigits(double value, int sig, std::string& digits, int& exp10) {
    // For 1234.5 and 15 digits this yields "123450000000000" with exp10 = 3. The cut to sig digits
    // also removes binary noise: 1.005 is stored slightly too low, but comes out as
    // 1.00500000000000 and can then round up.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, sig - 1);
    std::string s(buf, res.ptr);
    size_t e = s.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exp10);
}

std::string FormatWithDigits(double value, int sig, std::string_view pattern) {
    // Pattern: [prefix] integer-part [. decimal-part] [suffix].
    size_t first = pattern.find_first_of("0#");
    size_t dotPos = pattern.find('.');
    // A pattern with no digit place and no point is plain text and is returned without the value.
    if (first == std::string_view::npos && dotPos == std::string_view::npos) return std::string(pattern);
    // A point ahead of the first digit place starts the body, so ".00" has an empty integer part.
    // The first point is taken as the decimal point wherever it stands.
    if (first == std::string_view::npos || (dotPos != std::string_view::npos && dotPos < first)) first = dotPos;
    size_t last = pattern.find_last_of("0#.,");
    std::string_view prefix = pattern.substr(0, first);
    std::string_view body = pattern.substr(first, last - first + 1);
    // The suffix is copied as it is: a "%" here does not multiply the value by 100.
    std::string_view suffix = pattern.substr(last + 1);

    size_t dot = body.find('.');
    std::string_view intPat = body.substr(0, dot);
    std::string_view decPat = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
    // "#,##0.0#" gives minInt 1, minDec 1, maxDec 2 and grouping.
    int minInt = 0, minDec = 0, maxDec = 0;
    bool group = intPat.find(',') != std::string_view::npos;
    for (char c : intPat)
        if (c == '0') ++minInt;
    for (char c : decPat) {
        if (c == '0') ++minDec, ++maxDec;
        else if (c == '#') ++maxDec;
    }

    // The sign comes from the value before rounding, so it survives when the digits round to zero;
    // negative zero itself gets none.
    bool negative = std::signbit(value) && value != 0;
    // Whole digits and decimal digits of |value|, rounded on its decimal form.
    std::string intDigits = "0", decDigits(static_cast<size_t>(maxDec), '0');
    if (value != 0 && std::isfinite(value)) {
        std::string digits;
        int exp10 = 0;
        DecimalDigits(value, sig, digits, exp10);
        // Position of the decimal point within digits: exp10 + 1 digits before it.
        int pointAt = exp10 + 1;
        // For 6.25 and "0.0", pointAt is 1 and keep is 2: "62" is kept, the next digit 5 rounds
        // up, and the result is 6.3.
        int keep = pointAt + maxDec;  // digits kept before rounding
        std::string kept;
        bool roundUp = false;
        // A negative keep means the value is under a tenth of the last shown place, such as 0.001
        // with "0.0", so it cannot round up. At keep 0 the first digit still decides: 0.05 with
        // "0.0" gives 0.1.
        if (keep < 0) {
            kept = "";
        } else {
            if (keep < static_cast<int>(digits.size())) {
                roundUp = digits[static_cast<size_t>(keep)] >= '5';
                kept = digits.substr(0, static_cast<size_t>(keep));
            } else {
                kept = digits + std::string(static_cast<size_t>(keep) - digits.size(), '0');
            }
        }
        // Lay out as a fixed string with maxDec decimals: left-pad so the
        // integer part has at least one digit.
        int intLen = pointAt > 0 ? pointAt : 0;
        std::string fixed;
        if (keep < 0) fixed = std::string(static_cast<size_t>(maxDec), '0');
        else if (pointAt <= 0) fixed = std::string(static_cast<size_t>(-pointAt), '0') + kept;
        else fixed = kept;
        // fixed now holds intLen + maxDec digits (when keep >= 0).
        if (static_cast<int>(fixed.size()) < intLen + maxDec)
            fixed.insert(0, static_cast<size_t>(intLen + maxDec) - fixed.size(), '0');
        // Adds one to the last place and carries through nines, working on integer and decimal
        // digits as one string: 9.99 with "0.0" goes from "99" to "00".
        if (roundUp) {
            int i = static_cast<int>(fixed.size()) - 1;
            for (; i >= 0; --i) {
                if (fixed[static_cast<size_t>(i)] == '9') {
                    fixed[static_cast<size_t>(i)] = '0';
                } else {
                    ++fixed[static_cast<size_t>(i)];
                    break;
                }
            }
            // The carry ran off the front, so the integer part grows by a digit: "00" becomes
            // "100", read as 10.0. An empty string also lands here, which is how 0.6 with "0"
            // becomes 1.
            if (i < 0) {
                fixed.insert(0, 1, '1');
                ++intLen;
            }
        }
        intDigits = fixed.substr(0, static_cast<size_t>(intLen));
        decDigits = fixed.substr(static_cast<size_t>(intLen));
        // An empty or all-zero integer part becomes "0", the one form the test for a hidden zero
        // below recognises.
        size_t nz = intDigits.find_first_not_of('0');
        intDigits = nz == std::string::npos ? "0" : intDigits.substr(nz);
    }

    // Optional decimal places drop their trailing zeros.
    while (static_cast<int>(decDigits.size()) > minDec && decDigits.back() == '0') decDigits.pop_back();
    // Without a "0" place a zero integer part disappears: 0.5 with "#.00" gives ".50".
    std::string whole = intDigits == "0" && minInt == 0 ? std::string() : intDigits;
    // Padding goes before grouping so that added zeros are grouped too: 7 with "0,000" gives
    // "0,007".
    if (static_cast<int>(whole.size()) < minInt) whole.insert(0, static_cast<size_t>(minInt) - whole.size(), '0');
    if (group && whole.size() > 3) {
        std::string grouped;
        int n = static_cast<int>(whole.size());
        for (int i = 0; i < n; ++i) {
            // A comma goes wherever the digits left are a multiple of three; in 1234567 that is
            // before the 2 and before the 5.
            if (i > 0 && (n - i) % 3 == 0) grouped += ',';
            grouped += whole[static_cast<size_t>(i)];
        }
        whole = grouped;
    }
    std::string out(prefix);
    // The minus follows the prefix: -5 with "$0" gives "$-5".
    if (negative) out += '-';
    out += whole;
    // The point depends on the pattern alone, so 3 with "0.#" gives "3.".
    if (dot != std::string_view::npos) out += '.' + decDigits;
    out += suffix;
    return out;
}
}  // namespace

std::string FormatNumber(double value, std::string_view pattern) { return FormatWithDigits(value, 15, pattern); }
// A float widened to double shows its own error beyond seven digits: 1.005f is about 1.004999995,
// which 15 digits would round to 1.00 instead of 1.01.
std::string FormatNumber(float value, std::string_view pattern) { return FormatWithDigits(value, 7, pattern); }

// ---- Code page --------------------------------------------------------------

namespace {
// 0x80..0x9F of Windows-1252; the five unassigned bytes keep their C1 code
// point so every byte survives a round trip.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The lead byte holds the top bits and each following byte six more: U+20AC becomes E2 82 AC. The
// value is not checked, so surrogates are encoded like other numbers; callers must pass real
// characters.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Plain char may be signed, so the byte is made unsigned before it is compared or used as
        // an index. From 0xA0 up the byte equals the code point; only 0x80..0x9F need the table.
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) out += ch;
        else if (b < 0xA0) AppendUtf8(out, kHigh[b - 0x80]);
        else AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        char32_t cp;
        size_t len;
        if (b < 0x80) cp = b, len = 1;
        else if ((b & 0xE0) == 0xC0) cp = b & 0x1F, len = 2;
        else if ((b & 0xF0) == 0xE0) cp = b & 0x0F, len = 3;
        else if ((b & 0xF8) == 0xF0) cp = b & 0x07, len = 4;
        else {
            out += '?';
            ++i;
            continue;
        }
        // The length is tested before the continuation bytes are read, so a sequence cut off at
        // the end of the text is never read past it.
        bool ok = i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        // A well-formed character is passed over whole, so one without a Windows-1252 byte costs a
        // single "?".
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        for (size_t k = 0; k < kHigh.size(); ++k)
            if (kHigh[k] == cp) mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

// Must follow the same ranges and table as Utf8ToCp1252. U+0081 counts as held because the table
// lists it, U+0080 does not.
bool Cp1252Holds(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return true;
    return std::find(kHigh.begin(), kHigh.end(), cp) != kHigh.end();
}

// ---- UTF-8 ------------------------------------------------------------------

void Utf8Append(std::string& out, char32_t cp) { AppendUtf8(out, cp); }

// Needs i < text.size(), as the first byte is read unchecked. *bad is set but never cleared, so
// one flag can cover a whole loop of calls.
char32_t Utf8Next(std::string_view text, size_t& i, bool* bad) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len != 0 && i + len <= text.size();
    for (size_t k = 1; ok && k < len; ++k) {
        auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (ok) {
        // The smallest code point each length may carry; C0 AF decodes to 0x2F, below 0x80, and is
        // rejected as overlong.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        ok = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (!ok) {
        // One byte forward is enough to keep callers' loops moving and does not swallow a good
        // character that follows a broken lead byte.
        ++i;
        if (bad) *bad = true;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

std::u32string Utf8Decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    // Each call uses at least one byte, so the reserved size is enough. Malformed bytes become
    // U+FFFD, so encoding the result again does not bring them back.
    for (size_t i = 0; i < text.size();) out += Utf8Next(text, i);
    return out;
}

std::string Utf8Encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

bool IsValidUtf8(std::string_view text) {
    bool bad = false;
    for (size_t i = 0; i < text.size() && !bad;) Utf8Next(text, i, &bad);
    return !bad;
}

// ---- Text files -------------------------------------------------------------

void WriteLine(std::ostream& out, std::string_view line) {
    out << line << kLineEnd;
}

bool ReadLine(std::istream& in, std::string& line) {
    // A line cannot reach npos bytes, so TooLong does not arise here and only End needs testing.
    return ReadBoundedLine(in, line, std::string::npos) != LineRead::End;
}

LineRead ReadBoundedLine(std::istream& in, std::string& line, size_t maxLength) {
    line.clear();
    // The true argument stops the sentry from skipping leading white space, which belongs to the
    // line. A stream already at its end or failed gives End.
    std::istream::sentry guard(in, true);
    if (!guard) return LineRead::End;
    std::streambuf* sb = in.rdbuf();
    bool any = false, tooLong = false;
    const auto ended = [&] { return tooLong ? LineRead::TooLong : LineRead::Line; };
    for (;;) {
        int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // Reading the buffer directly bypasses the stream's own bookkeeping, so its state is
            // set by hand. failbit is set only if nothing was read: a last line without a line end
            // is still delivered, and the next call returns End.
            in.setstate(std::ios::eofbit);
            if (!any) in.setstate(std::ios::failbit);
            return any ? ended() : LineRead::End;
        }
        any = true;
        if (c == '\n') return ended();
        if (c == '\r') {
            // Peeks before taking, so a lone CR does not cost the next line its first character.
            if (sb->sgetc() == '\n') sb->sbumpc();
            return ended();
        }
        if (tooLong) continue;
        // Tested before appending, so a line of exactly maxLength bytes still passes; the next
        // byte makes it too long.
        if (line.size() >= maxLength) {
            tooLong = true;
            // Swapping with an empty string releases the memory, which clear() need not do.
            // Reading then goes on to the line end, so the next call starts on a fresh line.
            std::string().swap(line);
            continue;
        }
        line += static_cast<char>(c);
    }
}

std::string QuoteForMessage(std::string_view text) {
    std::string out = "\"";
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < kQuotedCharacters; ++n) {
        const char32_t c = Utf8Next(text, i);
        // The line and paragraph separators break a line as LF does.
        const bool breaks = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
        Utf8Append(out, breaks ? U' ' : c);
    }
    // Bytes left over mean the loop stopped at the limit; a text of exactly kQuotedCharacters
    // characters gets no ellipsis.
    if (i < text.size()) out += "\u2026";
    return out + "\"";
}

}  // namespace kvx
