/*
 * Checks the value conversions against literal expected results: integer and currency rounding,
 * serial dates, number texts and patterns, code page text, line reading and quoted messages. Each
 * test stands alone, sharing no state and needing no order. Most walk a table of inputs with their
 * results and stream the input or text into the failure message, so a failing row can be told from
 * its neighbours. Two rounding rules meet here and must stay apart: conversions to integers and
 * currency send halves to the even neighbour, while format patterns send them away from zero.
 */
#include "platform/values.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace kvx;

TEST(Values, IntegerConversionRoundsHalvesToEven) {
    struct Case { double in; int64_t out; };
    // Near 1e15 doubles are 0.125 apart, so 1e15 + 0.5 is held exactly and is a true tie, which
    // goes down to the even 1000000000000000.
    for (auto c : {Case{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2},
                   {2.5001, 3}, {-0.4, 0}, {65.5, 66}, {64.5, 64}, {1e15 + 0.5, 1000000000000000}})
        EXPECT_EQ(ToInt64(c.in), c.out) << c.in;
    EXPECT_EQ(ToInt16(32767.4), 32767);
    // The range is judged after rounding: -32768.5 ties to the even -32768 and fits, while 32767.5
    // ties to 32768 and is refused.
    EXPECT_EQ(ToInt16(-32768.5), -32768);
    EXPECT_THROW(ToInt16(32767.5), ValueError);
    EXPECT_THROW(ToInt16(-32769), ValueError);
    EXPECT_THROW(ToByte(255.5), ValueError);  // 256 after rounding
}

TEST(Values, ByteRangeIsChecked) {
    EXPECT_EQ(ToByte(254.5), 254);
    EXPECT_THROW(ToByte(256), ValueError);
    EXPECT_THROW(ToByte(-1), ValueError);
    // Below zero as given, but the tie rounds to 0, which a byte holds.
    EXPECT_EQ(ToByte(-0.5), 0);
    // NaN compares false with both limits, so a check asking just "too small or too large?" would
    // let it through.
    EXPECT_THROW(ToInt32(std::nan("")), ValueError);
}

TEST(Values, CurrencyKeepsFourDecimalsHalvesToEven) {
    EXPECT_EQ(Currency::FromDouble(-7.5).scaled, -75000);
    EXPECT_EQ(Currency::FromDouble(47.5).scaled, 475000);
    // Scaled by 10000 this is 0.5, a tie that goes to the even 0; 1.23456 becomes 12345.6 and
    // rounds plainly to 12346.
    EXPECT_EQ(Currency::FromDouble(0.00005).scaled, 0);
    EXPECT_EQ(Currency::FromDouble(1.23456).scaled, 12346);
    EXPECT_DOUBLE_EQ(Currency::FromScaled(-35000).ToDouble(), -3.5);
    EXPECT_FLOAT_EQ(Currency::FromScaled(475000).ToFloat(), 47.5f);
    EXPECT_TRUE((Currency::FromDouble(-3) + Currency::FromDouble(3)).IsZero());
    // 1e16 scaled by 10000 is 1e20, past the int64 limit of about 9.2e18, so the amount is refused
    // before any sum.
    EXPECT_THROW(Currency::FromDouble(1e16), ValueError);
    // Each fits alone; their sum does not, in either direction.
    const Currency big = Currency::FromScaled(std::numeric_limits<int64_t>::max());
    EXPECT_THROW(big + Currency::FromScaled(1), ValueError);
    EXPECT_THROW(Currency::FromScaled(std::numeric_limits<int64_t>::min()) + Currency::FromScaled(-1), ValueError);
    EXPECT_EQ((Currency::FromDouble(9e10) + Currency::FromDouble(9e10)).scaled, 1800000000000000);
    EXPECT_TRUE(PlausibleLine(Currency::FromDouble(-1000)) && PlausibleLine(Currency::FromDouble(1000)));
    // The limits of 1000 either way are inclusive: 1000.0001 is a single scaled unit beyond and
    // already fails. The || inside EXPECT_FALSE requires both amounts to be refused.
    EXPECT_FALSE(PlausibleLine(Currency::FromDouble(1000.0001)) || PlausibleLine(Currency::FromDouble(-1000.5)));
}

TEST(Values, OleDatesAndMmDdYyyy) {
    struct Case { int y, m, d; double ole; const char* text; };
    // Day 0 is 12-30-1899 and earlier days are negative. 1900 has no leap day: January 1 is 2,
    // February 1 is 33, and 28 days later March 1 is 61.
    for (auto c : {Case{1899, 12, 30, 0, "12-30-1899"}, {1899, 12, 31, 1, "12-31-1899"},
                   {1900, 1, 1, 2, "01-01-1900"}, {1900, 3, 1, 61, "03-01-1900"},
                   {2001, 9, 15, 37149, "09-15-2001"}, {2000, 2, 29, 36585, "02-29-2000"},
                   {1899, 12, 29, -1, "12-29-1899"}}) {
        EXPECT_DOUBLE_EQ(OleDateFromParts(c.y, c.m, c.d), c.ole) << c.text;
        EXPECT_EQ(FormatMmDdYyyy(c.ole), c.text);
    }
    double t = OleDateFromParts(2001, 9, 15, 18, 30, 0);
    EXPECT_DOUBLE_EQ(t, 37149.0 + 18.5 / 24);
    CivilDate p = OleDateToParts(t);
    EXPECT_EQ(p.hour, 18);
    EXPECT_EQ(p.minute, 30);
    // Before the base date the fraction still counts forward from midnight.
    CivilDate before = OleDateToParts(-1.25);
    // The whole part -1 picks the 29th and the fraction 0.25 gives 6 hours. Rounding -1.25 down to
    // -2 would give the 28th at 18:00 instead.
    EXPECT_EQ(before.day, 29);
    EXPECT_EQ(before.hour, 6);
    // An impossible day is refused, not carried over into March 1.
    EXPECT_THROW(OleDateFromParts(2001, 2, 29), ValueError);
    EXPECT_THROW(OleDateFromParts(2001, 13, 1), ValueError);
}

TEST(Values, DateTextForms) {
    struct Case { const char* text; std::optional<double> ole; };
    // Two-digit years fall in either century: 01 is 2001 and 99 is 1999, 731 days earlier (37149 -
    // 731 = 36418). Mixed separators, a missing year and impossible dates give no value instead of
    // a guess.
    for (auto c : {Case{"9/15/2001", 37149}, {"09/15/2001", 37149}, {" 9-15-2001 ", 37149},
                   {"9/15/01", 37149}, {"9/15/99", 36418}, {"2001-09-15", 37149},
                   {"9/15/2001 18:30", 37149.0 + 18.5 / 24}, {"2/30/2001", std::nullopt},
                   {"13/1/2001", std::nullopt}, {"", std::nullopt}, {"9/15", std::nullopt},
                   {"9/15-2001", std::nullopt}, {"abc", std::nullopt}})
        EXPECT_EQ(ParseDateText(c.text), c.ole) << c.text;
}

TEST(Values, FloatAndDoubleTexts) {
    struct FCase { float in; const char* out; };
    // At most 7 significant digits are kept, so 1234567 stays plain while the 8 digits of 12345678
    // turn to an exponent. Negative zero loses its sign.
    for (auto c : {FCase{0.7000001f, "0.7000001"}, {0.7f, "0.7"}, {-3.5f, "-3.5"}, {0.5f, "0.5"},
                   {47.f, "47"}, {1.f / 3, "0.3333333"}, {100.f / 3, "33.33333"}, {-0.0f, "0"},
                   {1234567.f, "1234567"}, {12345678.f, "1.234568E+07"}, {0.0001f, "0.0001"},
                   {0.000015f, "1.5E-05"}, {0.1f, "0.1"}})
        EXPECT_EQ(FloatText(c.in), c.out) << c.out;
    struct DCase { double in; const char* out; };
    // With 15 digits the stray tail of 0.1 + 0.2 disappears. 1e15 needs 16 digits and so takes the
    // exponent form.
    for (auto c : {DCase{0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {123456789012345., "123456789012345"},
                   {1e15, "1E+15"}, {-2.25, "-2.25"}, {52.380952380952, "52.380952380952"}})
        EXPECT_EQ(DoubleText(c.in), c.out) << c.out;
    // The extremes read back finite, as close to the value as the digits allow.
    for (double d : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::denorm_min(), 1.7976931348623e308}) {
        // Rounded to 15 digits the largest double would end in 232, which lies above the maximum
        // and reads back as infinity; hence the text ending in 231 expected below.
        const double back = LeadingNumber(DoubleText(d));
        EXPECT_TRUE(std::isfinite(back)) << DoubleText(d);
        // Dividing by d makes the tolerance relative, so one bound serves both 1e308 and the
        // smallest subnormal, and the sign cancels.
        EXPECT_NEAR(back / d, 1.0, 1e-14) << DoubleText(d);
    }
    EXPECT_EQ(DoubleText(std::numeric_limits<double>::max()), "1.79769313486231E+308");
    // The text is read as a double, where a value too large for a float is still finite; the cast
    // to float is what exposes it.
    for (float f : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()})
        EXPECT_TRUE(std::isfinite(static_cast<float>(LeadingNumber(FloatText(f))))) << FloatText(f);
    // Zero and positive numbers get a blank where a minus sign would stand.
    EXPECT_EQ(FloatTextBlank(7.f), " 7");
    EXPECT_EQ(FloatTextBlank(0.f), " 0");
    EXPECT_EQ(FloatTextBlank(-7.5f), "-7.5");
    EXPECT_EQ(DoubleTextBlank(2.5), " 2.5");
    EXPECT_EQ(IntTextBlank(12), " 12");
    EXPECT_EQ(IntTextBlank(-12), "-12");
}

TEST(Values, LeadingNumberOfText) {
    struct Case { const char* in; double out; };
    // Blanks are passed over even between digits or after the sign, so "1 2 3" is 123. D works as
    // an exponent letter like E, and an exponent letter without digits is dropped. Reading stops
    // at the first character that cannot continue the number, such as a comma or second point;
    // with no digits at all the result is 0.
    for (auto c : {Case{"  42", 42}, {"-3.5 points", -3.5}, {"+7", 7}, {"1 2 3", 123}, {"12abc", 12},
                   {"abc", 0}, {"", 0}, {".5", 0.5}, {"1.2.3", 1.2}, {"1E3", 1000}, {"1e", 1},
                   {"2.5D-1x", 0.25}, {"-", 0}, {"- 4", -4}, {"\t9\n", 9}, {"3,5", 3}, {"7.", 7}, {"1E-400", 0}, {"-1E-400", 0},
                   {"0.000001E-320", 0}, {"123456E-330", 0}})
        EXPECT_DOUBLE_EQ(LeadingNumber(c.in), c.out) << c.in;
    const double inf = std::numeric_limits<double>::infinity();
    // The size is judged on mantissa and exponent together: 0.01E311 is 1E309, too large for a
    // double. With the exponent at the int64 limit, counting in the extra digit of 12 must not
    // wrap round to a tiny number.
    for (auto c : {Case{"1E400", inf}, {"-1E400", -inf}, {"0.01E311", inf}, {"1E99999999999999999999", inf},
                   {"12E9223372036854775807", inf}, {"-12E9223372036854775807", -inf}})
        EXPECT_EQ(LeadingNumber(c.in), c.out) << c.in;
    EXPECT_EQ(LeadingNumber("1E-99999999999999999999"), 0.0);
    EXPECT_EQ(LeadingNumber("0.00012E-9223372036854775808"), 0.0);
    EXPECT_GT(LeadingNumber("4E-320"), 0.0);  // a subnormal is still a number
}

TEST(Values, FormatPatternsRoundHalvesAwayFromZeroOnTheDecimalValue) {
    struct Case { double in; const char* pat; const char* out; };
    // Halves are judged on the decimal digits, not the stored binary value: 1.005 is held slightly
    // below the half yet gives 1.01. A 0 in the pattern forces a digit where # leaves it out,
    // though the point stays, as in "5.". A carry may widen the number (99.995 to 100.00), and
    // -0.04 keeps its sign.
    for (auto c : {Case{6.25, "0.0", "6.3"}, {6.35, "0.0", "6.4"}, {-6.25, "0.0", "-6.3"},
                   {1.005, "0.00", "1.01"}, {2.675, "0.00", "2.68"}, {0.125, "0.00", "0.13"},
                   {0.5, "#.0", ".5"}, {0, "#.0", ".0"}, {12.345, "#.00", "12.35"}, {0, "#.00", ".00"},
                   {5, "00", "05"}, {123, "00", "123"}, {4.5, "00", "05"}, {0, "0.0", "0.0"},
                   {9.96, "0.0", "10.0"}, {99.995, "0.00", "100.00"}, {0.006, "0.00", "0.01"},
                   {0.0004, "0.00", "0.00"}, {-0.04, "0.0", "-0.0"}, {1234567.5, "#,##0", "1,234,568"},
                   {7, "0", "7"}, {52.38095, "0.00", "52.38"}, {5, "#.##", "5."}, {5.1, "#.##", "5.1"},
                   {1e-20, "0.00", "0.00"}, {33.333333333333336, "0.0", "33.3"}})
        EXPECT_EQ(FormatNumber(c.in, c.pat), c.out) << c.in << " " << c.pat;
    // A float is taken at its 7 significant digits: 0.35f is 0.3499999940..., yet 0.35.
    EXPECT_EQ(FormatNumber(0.35f, "0.0"), "0.4");
    EXPECT_EQ(FormatNumber(7, "00"), "07");
    // Widened to double, the same value shows its digits 0.34999999..., which fall below the half;
    // the argument's type therefore decides the result.
    EXPECT_EQ(FormatNumber(static_cast<double>(0.35f), "0.0"), "0.3");
}

TEST(Values, Cp1252RoundTrip) {
    // All 256 byte values take part, including NUL and those the code page leaves without a
    // character, so none may be dropped or merged on the way.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\u20AC");
    EXPECT_EQ(Cp1252ToUtf8("Caf\xE9 \x93x\x94"), "Caf\u00E9 \u201Cx\u201D");
    EXPECT_EQ(Utf8ToCp1252("\u2014\u00FC"), "\x97\xFC");
    // A character outside the code page gives one question mark, not one for each of its three
    // bytes.
    EXPECT_EQ(Utf8ToCp1252("\u4E2D!"), "?!");
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");  // cut-off sequence
    // Exactly the characters that come back from the code page's bytes.
    for (char32_t cp = 0; cp < 0x3000; ++cp) {
        std::string utf8;
        Utf8Append(utf8, cp);
        // A question mark normally signals a lost character, but it is also the right result for
        // '?' itself, which needs the exception.
        const bool kept = Utf8ToCp1252(utf8) != "?" || cp == U'?';
        EXPECT_EQ(Cp1252Holds(cp), kept) << static_cast<uint32_t>(cp);
    }
    EXPECT_FALSE(Cp1252Holds(U'\U0001F600'));
}

TEST(Values, LinesEndWithCrLfAndReadAnyEnd) {
    std::ostringstream out;
    WriteLine(out, "one");
    WriteLine(out);
    WriteLine(out, "three");
    EXPECT_EQ(out.str(), "one\r\n\r\nthree\r\n");
    // CR LF must count as one end, or a blank line would appear between a and b. The last line has
    // no end and is still returned.
    std::istringstream in("a\r\nb\nc\rd");
    std::string line;
    std::vector<std::string> got;
    while (ReadLine(in, line)) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(Values, ABoundedLineReadPassesOverWhatIsTooLongWithoutKeepingIt) {
    std::istringstream in("abcd\r\nabcde\nabc" + std::string(100000, 'x') + "\r\n\nlast");
    std::string line;
    std::vector<std::pair<LineRead, std::string>> got;
    // End is kept apart from an empty line, which comes back as Line with an empty text.
    for (LineRead r; (r = ReadBoundedLine(in, line, 4)) != LineRead::End;) {
        got.emplace_back(r, line);
        if (r == LineRead::TooLong) {
            // Capacity is compared, not size: a buffer that had collected the 100003 characters
            // and then been cleared would be empty but still large.
            EXPECT_LT(line.capacity(), 64u);
        }
    }
    EXPECT_EQ(got, (std::vector<std::pair<LineRead, std::string>>{{LineRead::Line, "abcd"},
                                                                    {LineRead::TooLong, ""},
                                                                    {LineRead::TooLong, ""},
                                                                    {LineRead::Line, ""},
                                                                    {LineRead::Line, "last"}}));
    std::istringstream endless(std::string(5000, 'y'));
    EXPECT_EQ(ReadBoundedLine(endless, line, 4096), LineRead::TooLong);
    // The overlong text was consumed to its end by the read before, so no remainder turns up as
    // another line.
    EXPECT_EQ(ReadBoundedLine(endless, line, 4096), LineRead::End);
}

TEST(Values, AMessageQuotesOnlyTheStartOfALongTextOnOneLine) {
    const std::string forty(kQuotedCharacters, 'a');
    // The limit counts characters, not bytes. A text of exactly that length is left whole; one
    // more character is replaced by an ellipsis. CR and LF each become a space, so a pair leaves
    // two.
    const struct {
        std::string text, quoted;
    } cases[] = {
        {"", "\"\""},
        {"three", "\"three\""},
        {forty, "\"" + forty + "\""},
        {forty + "b", "\"" + forty + "\u2026\""},
        // A character is never cut in two, however many bytes it takes.
        {std::string(kQuotedCharacters - 1, 'a') + "\u00e9\u00e9",
         "\"" + std::string(kQuotedCharacters - 1, 'a') + "\u00e9\u2026\""},
        // A pasted line break stays on the message's one line.
        {"1\r\n2\t3", "\"1  2 3\""},
        {"1\u20282\u20293\u00854", "\"1 2 3 4\""},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteForMessage(c.text), c.quoted) << c.text.substr(0, 60);
    // Two quotation marks and the three UTF-8 bytes of the ellipsis come on top of the one-byte
    // letters kept.
    EXPECT_EQ(QuoteForMessage(std::string(1 << 20, 'x')).size(), kQuotedCharacters + 2 + 3);
}
