/*
 * Turns loosely typed values into calendar dates or numbers, then compares them, takes them apart
 * and steps them forward. The public helpers that take a DateValue as a date read it through
 * ToDate, so a value that is no date ends there as false, 0, an empty text or an empty list. Text
 * goes to ParseDateText first, and only if that refuses it to the token reader here.
 * DateSchedule::Compute reads the start, the frequency and then the end or count, and gets its
 * later dates from AddToDate. Its unit and step outlive the call.
 */
#include "toolkit/core/date_rules.h"

#include "platform/values.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kvx {
namespace {

using namespace std::chrono;

constexpr int kFirstYear = 100, kLastYear = 9999;

constexpr std::array<const char*, 12> kMonths = {"january", "february", "march",     "april",   "may",      "june",
                                                 "july",    "august",   "september", "october", "november", "december"};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int MonthFromName(std::string_view word) {
    const std::string w = Lower(word);
    if (w.size() < 3) return 0;
    for (size_t i = 0; i < kMonths.size(); ++i) {
        std::string_view full = kMonths[i];
        // Accepts the full name, exactly its first three letters, or "sept" (index 8 is
        // September). Other shortenings fail: "octo" gives 0.
        if (w == full || (w.size() <= full.size() && full.substr(0, w.size()) == w && w.size() == 3) ||
            (i == 8 && w == "sept"))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Four digits at most, so the value cannot overflow an int. The whole text must be consumed for a
// result.
std::optional<int> Int(std::string_view s) {
    if (s.empty() || s.size() > 4) return std::nullopt;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The length of the text decides, not the value: "29" becomes 2029 and "45" becomes 1945, but
// "0045" stays 45, which Valid then refuses as below year 100.
int FullYear(std::string_view text, int v) {
    if (text.size() <= 2) return v < 30 ? 2000 + v : 1900 + v;
    return v;
}

std::optional<Date> Valid(int y, int m, int d) {
    if (y < kFirstYear || y > kLastYear || m < 1 || m > 12 || d < 1) return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok()) return std::nullopt;
    return sys_days{ymd};
}

// Splits into runs of digits and runs of letters; anything else separates.
std::vector<std::string> Tokens(std::string_view s, std::string& seps) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isdigit(c) || std::isalpha(c)) {
            size_t j = i;
            bool digit = std::isdigit(c);
            while (j < s.size() && (digit ? std::isdigit(static_cast<unsigned char>(s[j]))
                                          : std::isalpha(static_cast<unsigned char>(s[j]))))
                ++j;
            out.emplace_back(s.substr(i, j - i));
            i = j;
        } else {
            // Spaces split tokens without being recorded, so the caller has to judge only the
            // punctuation.
            if (!std::isspace(c)) seps += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

std::optional<Date> ParseDate(std::string_view text) {
    // The program's own date texts first, so a date reads here as it reads
    // everywhere else; then the forms with month names.
    if (auto ole = ParseDateText(text)) {
        // The whole days are the part before the point on both sides of the
        // base date: 29 Dec 1899 at 06:00 is -1.25, and still 29 Dec.
        const Date d = MakeDate(1899, 12, 30) + days{static_cast<long>(std::trunc(*ole))};
        // Once ParseDateText has read the text, its answer is final: a year out of range gives no
        // date, and the forms below are not tried.
        const int y = int(year_month_day{d}.year());
        if (y >= kFirstYear && y <= kLastYear) return d;
        return std::nullopt;
    }
    std::string seps;
    const auto t = Tokens(text, seps);
    // This must come before the indexing below. Tokens are never empty, so the first character of
    // each can be read too.
    if (t.size() != 3) return std::nullopt;
    for (char c : seps)
        if (c != '/' && c != '-' && c != ',' && c != '.') return std::nullopt;
    // A token is all digits or all letters, so its first character tells which kind it is.
    const bool n0 = std::isdigit(static_cast<unsigned char>(t[0][0])) != 0;
    const bool n1 = std::isdigit(static_cast<unsigned char>(t[1][0])) != 0;
    const bool n2 = std::isdigit(static_cast<unsigned char>(t[2][0])) != 0;
    if (n0 && n1 && n2) {
        auto a = Int(t[0]), b = Int(t[1]), c = Int(t[2]);
        if (!a || !b || !c) return std::nullopt;
        if (t[0].size() == 4) return Valid(*a, *b, *c);  // year first
        return Valid(FullYear(t[2], *c), *a, *b);        // month/day/year
    }
    if (n0 && !n1 && n2) {  // 1 March 2003, 1-Mar-03
        auto d = Int(t[0]), y = Int(t[2]);
        int m = MonthFromName(t[1]);
        if (!d || !y || !m) return std::nullopt;
        return Valid(FullYear(t[2], *y), m, *d);
    }
    if (!n0 && n1 && n2) {  // March 1, 2003
        auto d = Int(t[1]), y = Int(t[2]);
        int m = MonthFromName(t[0]);
        if (!d || !y || !m) return std::nullopt;
        return Valid(FullYear(t[2], *y), m, *d);
    }
    return std::nullopt;
}

std::optional<double> ParseNumber(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b == e) return std::nullopt;
    std::string s(text.substr(b, e - b));
    // from_chars does not accept a leading plus sign, so it is removed first.
    if (s.front() == '+') s.erase(0, 1);
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Leftover characters such as the "x" in "12x" refuse the text. from_chars also reads "inf"
    // and "nan", hence the test for a finite value.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

// Does no range check of its own, unlike ToDate, so the caller must supply a real calendar date.
Date MakeDate(int y, unsigned m, unsigned d) { return sys_days{year{y} / month{m} / day{d}}; }

std::optional<Date> ToDate(const DateValue& v) {
    if (auto d = std::get_if<Date>(&v)) {
        const year_month_day ymd{*d};
        // A ready-made Date is held to the same year limits as text. AddToDate relies on this to
        // check its day and week results.
        if (int(ymd.year()) < kFirstYear || int(ymd.year()) > kLastYear) return std::nullopt;
        return *d;
    }
    if (auto s = std::get_if<std::string>(&v)) return ParseDate(*s);
    return std::nullopt;
}

std::optional<double> ToNumber(const DateValue& v) {
    if (auto d = std::get_if<double>(&v)) return std::isfinite(*d) ? std::optional<double>(*d) : std::nullopt;
    if (auto s = std::get_if<std::string>(&v)) return ParseNumber(*s);
    return std::nullopt;
}

std::string DateText(Date d) {
    const year_month_day ymd{d};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u/%u/%d", unsigned(ymd.month()), unsigned(ymd.day()), int(ymd.year()));
    return buf;
}

bool CompareDates(const DateValue& v1, const DateValue& v2, std::string_view op) {
    auto a = ToDate(v1), b = ToDate(v2);
    if (!a || !b) return false;
    if (op == "<" || op == "LT") return *a < *b;
    if (op == "<=" || op == "LE") return *a <= *b;
    if (op == "=" || op == "EQ") return *a == *b;
    if (op == "<>" || op == "NE") return *a != *b;
    if (op == ">" || op == "GT") return *a > *b;
    if (op == ">=" || op == "GE") return *a >= *b;
    return false;
}

int AnnivYears(const DateValue& v1, const DateValue& v2) {
    // Passing this test proves that both values are dates, so the dereferences below cannot meet
    // an empty optional.
    if (!CompareDates(v2, v1, "GT")) return 0;
    const year_month_day a{*ToDate(v1)}, b{*ToDate(v2)};
    // Month and day, not the day of the year: a leap day in between must not
    // move the anniversary (1 Mar 2003 to 1 Mar 2004 is one year).
    const bool later = std::pair(unsigned(a.month()), unsigned(a.day())) < std::pair(unsigned(b.month()), unsigned(b.day()));
    // From 1 Mar 2000 to 1 Jun 2005 the years differ by 5 and June is later than March, so the
    // result is 6. To 1 Jan 2005 it is 5.
    return int(b.year()) - int(a.year()) + (later ? 1 : 0);
}

std::string DayOfWeekName(const DateValue& v) {
    static constexpr std::array<const char*, 7> names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                         "Thursday", "Friday", "Saturday"};
    auto d = ToDate(v);
    // c_encoding counts from Sunday as 0, which fixes the order of the names.
    return d ? names[weekday{*d}.c_encoding()] : std::string();
}

int DayOfYear(const DateValue& v) {
    auto d = ToDate(v);
    if (!d) return 0;
    const year_month_day ymd{*d};
    // The difference from 1 January is 0 on that day itself, hence the added 1: 31 Dec 2004 is 365
    // days on and gives 366.
    return static_cast<int>((*d - sys_days{ymd.year() / January / 1}).count()) + 1;
}

int MonthOf(const DateValue& v) {
    auto d = ToDate(v);
    return d ? static_cast<int>(unsigned(year_month_day{*d}.month())) : 0;
}

int DayOf(const DateValue& v) {
    auto d = ToDate(v);
    return d ? static_cast<int>(unsigned(year_month_day{*d}.day())) : 0;
}

int YearOf(const DateValue& v) {
    auto d = ToDate(v);
    return d ? int(year_month_day{*d}.year()) : 0;
}

std::optional<Date> AddToDate(Date d, DateUnit unit, long n) {
    long months = 0;
    switch (unit) {
        case DateUnit::Unset: return std::nullopt;
        case DateUnit::Day:
        case DateUnit::Week: {
            const long days = n * (unit == DateUnit::Week ? 7 : 1);
            // Years 100 to 9999 span about 3.6 million days, so no step between two accepted dates
            // is refused here, and larger ones stop before the date arithmetic.
            if (std::labs(days) > 4000000) return std::nullopt;
            Date r = d + std::chrono::days{days};
            return ToDate(DateValue{r});
        }
        case DateUnit::Year: months = n * 12; break;
        case DateUnit::Quarter: months = n * 3; break;
        case DateUnit::Month: months = n; break;
    }
    if (std::labs(months) > 12L * 10000) return std::nullopt;
    const year_month_day ymd{d};
    // Months are counted from year 0 with January as 0, so carrying into another year is plain
    // division. 31 Jan 2003 plus one month is 2003 * 12 + 0 + 1 = 24037, giving year 2003 and
    // remainder 1, which is February.
    long total = int(ymd.year()) * 12L + (unsigned(ymd.month()) - 1) + months;
    const int y = static_cast<int>(total / 12);
    const unsigned m = static_cast<unsigned>(total % 12) + 1;
    // Division and remainder round toward zero, so a negative total must be refused before y and m
    // are used.
    if (total < 0 || y < kFirstYear || y > kLastYear) return std::nullopt;
    const unsigned last = unsigned(year_month_day_last{year{y} / month{m} / std::chrono::last}.day());
    // The day is cut to the month's length: 31 January plus one month gives 28 February in 2003.
    return MakeDate(y, m, std::min(unsigned(ymd.day()), last));
}

std::vector<Date> DateSchedule::Compute(const DateValue& start, const DateValue& frequency, const DateValue& end,
                                        const DateValue& count) {
    std::vector<Date> out;
    auto s = ToDate(start);
    if (!s) return out;
    start_ = s;
    auto f = ToNumber(frequency);
    // Returning before the switch leaves unit_ and step_ as an earlier call set them, although
    // start_ is already replaced.
    if (!f || *f < 0) return out;
    // The cap keeps the cast in range for huge numbers. In the default rounding mode halves go to
    // the even neighbour, so 2.5 selects code 2.
    frequency_ = static_cast<int>(std::nearbyint(std::min(*f, 32767.0)));
    switch (frequency_) {
        case 0: unit_ = DateUnit::Year, step_ = 2; break;
        case 1: unit_ = DateUnit::Year, step_ = 1; break;
        case 2: unit_ = DateUnit::Quarter, step_ = 2; break;
        case 3: unit_ = DateUnit::Quarter, step_ = 1; break;
        case 4: unit_ = DateUnit::Month, step_ = 2; break;
        case 5: unit_ = DateUnit::Month, step_ = 1; break;
        case 6: unit_ = DateUnit::Week, step_ = 2; break;
        case 7: unit_ = DateUnit::Week, step_ = 1; break;
        case 8: unit_ = DateUnit::Day, step_ = 1; break;
        default: break;
    }
    const bool hasEnd = !std::holds_alternative<std::monostate>(end);
    const bool hasCount = !std::holds_alternative<std::monostate>(count);
    // Only monostate counts as not given. An end text that is no date passes this test and is then
    // refused below, because count is empty. Unit and step are already set by now, so even a
    // refused call changes what a later unknown code will use.
    if (hasEnd == hasCount) return out;

    auto e = ToDate(end);
    if (!e) {
        auto c = ToNumber(count);
        if (!c || *c <= 0 || *c > 32767) return out;
        count_ = static_cast<int>(std::nearbyint(*c));
        Date d = *start_;
        for (int n = 1; n <= count_; ++n) {
            out.push_back(d);
            // Multiplying from the start keeps a shortened month from affecting later ones:
            // monthly from 31 January gives 28 February for n = 1 and 31 March for n = 2.
            auto next = AddToDate(*start_, unit_, static_cast<long>(step_) * n);
            if (!next) break;
            d = *next;
        }
        return out;
    }
    end_ = e;
    count_ = 1;
    Date d = *start_;
    // The end date itself is included, and a start after the end gives an empty list. Weekly from
    // 2 to 16 June gives 2, 9 and 16; the next date, 23 June, ends the loop.
    for (long n = 1; d <= *end_; ++n) {
        out.push_back(d);
        auto next = AddToDate(*start_, unit_, static_cast<long>(step_) * n);
        // A schedule whose step is unset or runs past the last date stops
        // rather than repeating the start forever.
        if (!next || *next <= d) break;
        d = *next;
    }
    return out;
}

}  // namespace kvx
