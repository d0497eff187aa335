#pragma once
// The value rules of the program: how numbers become integers, money and dates,
// how numbers are written as text and read back, the 8-bit code page of stored
// texts, and the line ends of the text files we write. Every part converts
// through these so that the same value always gives the same text.
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvx {

// A value that does not fit where it is stored (an integer field, a date).
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Integers -------------------------------------------------------------

// Nearest whole number, halves to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);

// Nearest integer with halves to even, checked against the target's range;
// throws ValueError("Overflow") when it does not fit (or for NaN).
int64_t ToInt64(double value);
int32_t ToInt32(double value);
int16_t ToInt16(double value);
uint8_t ToByte(double value);

// ---- Currency -------------------------------------------------------------

// Fixed-point money value as the season files store it: a 64-bit integer
// holding the value x 10,000.
struct Currency {
    int64_t scaled = 0;

    // Rounds to 4 decimals, halves to even; throws ValueError when out of range.
    static Currency FromDouble(double value);
    static constexpr Currency FromScaled(int64_t raw) { return Currency{raw}; }
    double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
    // The value as a 32-bit float, as the tables hold spreads and totals.
    float ToFloat() const { return static_cast<float>(ToDouble()); }
    bool IsZero() const { return scaled == 0; }
    friend constexpr bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
    // Checked: season files and imports carry values from outside, and two
    // that each fit may not fit together. Throws ValueError("Overflow").
    friend constexpr Currency operator+(Currency a, Currency b) {
        int64_t sum = 0;
        if (__builtin_add_overflow(a.scaled, b.scaled, &sum)) throw ValueError("Overflow");
        return Currency{sum};
    }
};

// A game's line or total no sane book ever set: the stored value is damage or a
// typing slip, and read as "no line" rather than carried into the ratings.
inline constexpr int64_t kMaxLinePoints = 1000;
constexpr bool PlausibleLine(Currency value) {
    return value.scaled >= -kMaxLinePoints * 10000 && value.scaled <= kMaxLinePoints * 10000;
}

// ---- Dates ----------------------------------------------------------------

// Dates are doubles counting days since 30 Dec 1899; the fraction is the time
// of day. Before the base date the whole part is negative and the fraction
// still counts forward from midnight (-1.25 is 29 Dec 1899, 06:00).
struct CivilDate {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// Throws ValueError for a month or day out of range or a year outside 100..9999.
double OleDateFromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
CivilDate OleDateToParts(double oleDate);
// "mm-dd-yyyy", zero-padded, the form date thresholds are compared in.
std::string FormatMmDdYyyy(double oleDate);
// Reads a date written as text: month/day/year with "/", "-" or "." between the
// parts (a two-digit year counts as 1930..2029), or year-month-day with a
// four-digit year first; an optional time "hh:mm[:ss]" may follow. Empty result
// when the text is not a valid date.
std::optional<double> ParseDateText(std::string_view text);
// Today's date (no time) from the system clock, local time.
double TodayOleDate();

// ---- Numbers as text ------------------------------------------------------

// The ordinary text of a number: up to 7 significant digits for a float, 15 for a
// double; "." as the decimal point, "-" for negatives, no trailing zeros, no
// leading zero dropped ("0.5"), an exponent only outside the normal range
// ("1E+15", "1.5E-05").
std::string FloatText(float value);
std::string DoubleText(double value);
// The same with a leading blank for zero and positive numbers (" 7", "-7").
std::string FloatTextBlank(float value);
std::string DoubleTextBlank(double value);
std::string IntTextBlank(int64_t value);

// The number at the start of a text: blanks, tabs and line feeds are skipped
// anywhere, then an optional sign, digits, one ".", and an exponent ("E"/"D"
// followed by digits); reading stops at the first character that cannot
// continue the number. 0 when there is none. Independent of the locale.
double LeadingNumber(std::string_view text);
// The same number, or nothing when the text does not start with one (letters,
// a lone sign or point, an empty text), which LeadingNumber reads as 0.
std::optional<double> ReadLeadingNumber(std::string_view text);

// A number written through a format pattern as the windows use them: "0", "00",
// "0.0", "0.00", "#.0", "#.00", "#,##0" and the like. "0" places always show a
// digit, "#" places only significant ones, "," groups thousands. The value is
// rounded on its decimal digits (15 significant for a double, 7 for a float),
// halves away from zero: 6.25 gives "6.3", 1.005 gives "1.01". A negative value
// keeps its "-" even when it rounds to zero.
std::string FormatNumber(double value, std::string_view pattern);
std::string FormatNumber(float value, std::string_view pattern);
template <std::integral T>
std::string FormatNumber(T value, std::string_view pattern) {
    return FormatNumber(static_cast<double>(value), pattern);
}

// ---- Code page --------------------------------------------------------------

// Texts stored by the program (the game record's comment, text files) are in
// the Windows-1252 code page; in memory they are UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters with no Windows-1252 form become "?".
std::string Utf8ToCp1252(std::string_view text);
// Whether Windows-1252 has a byte for the character (Utf8ToCp1252 keeps it).
bool Cp1252Holds(char32_t cp);

// ---- UTF-8 ------------------------------------------------------------------

// For code that counts and compares characters rather than bytes.
void Utf8Append(std::string& out, char32_t cp);
// Decodes one character at text[i], advancing i; a malformed sequence (bad
// lead or continuation byte, overlong form, surrogate, beyond U+10FFFF) gives
// U+FFFD and advances by one byte, and sets *bad when given.
char32_t Utf8Next(std::string_view text, size_t& i, bool* bad = nullptr);
std::u32string Utf8Decode(std::string_view text);
std::string Utf8Encode(std::u32string_view text);
bool IsValidUtf8(std::string_view text);

// ---- Messages -----------------------------------------------------------------

// A message that quotes what the user typed or pasted must stay a message: a
// pasted megabyte would make the box taller than the screen. Gives the text in
// double quotes, cut after kQuotedCharacters characters with "…" in place of
// the rest, and every control character (a pasted line break) shown as a blank
// so the quote stays on one line.
inline constexpr size_t kQuotedCharacters = 40;
std::string QuoteForMessage(std::string_view text);

// ---- Text files -------------------------------------------------------------

// Every line the program writes to a text file ends with CR LF.
inline constexpr std::string_view kLineEnd = "\r\n";
void WriteLine(std::ostream& out, std::string_view line = {});
// Reads one line; takes LF, CR LF or a lone CR as its end. False at end of input.
bool ReadLine(std::istream& in, std::string& line);
// The same with a bound on the line's length, for text from outside: a line
// longer than maxLength bytes is passed over to its end without being kept
// (line is left empty) and reported as TooLong, so no line costs more memory
// than the bound.
enum class LineRead { Line, TooLong, End };
LineRead ReadBoundedLine(std::istream& in, std::string& line, size_t maxLength);

}  // namespace kvx
