// The UTF-8 decoder that the converters count characters with: every
// malformed form gives one U+FFFD per byte consumed, never a wrong character.
#include <gtest/gtest.h>

#include "platform/values.h"

using namespace kvx;

TEST(Utf8, DecodesWellFormedTextAndRefusesEveryMalformedForm) {
    struct Case {
        const char* name;
        std::string in;
        std::u32string out;
        bool valid;
    };
    // After a bad lead byte decoding resumes at the very next byte, so the "(" behind 0xC3
    // survives. The overlong pair C0 AF carries the bits of a slash (0x2F) but must not yield one.
    const Case cases[] = {
        {"ascii", "ab", U"ab", true},
        {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8F\x88", U"\u00E9\u20AC\U0001F3C8", true},
        {"lone continuation", "\x80" "a", U"\uFFFDa", false},
        {"bad continuation", "\xC3(", U"\uFFFD(", false},
        {"cut short at the end", "a\xE2\x82", U"a\uFFFD\uFFFD", false},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD", false},
        {"overlong three bytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", false},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", std::u32string(5, U'\uFFFD'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8Decode(c.in), c.out);
        EXPECT_EQ(IsValidUtf8(c.in), c.valid);
        // Malformed input cannot round-trip: U+FFFD encodes to its own three bytes, not to those
        // it replaced.
        if (c.valid) {
            EXPECT_EQ(Utf8Encode(c.out), c.in);
        }
    }
}

TEST(Utf8, NextAdvancesOneCharacterAndFlagsOnlyMalformedOnes) {
    // A whole three-byte euro sign, then a lead byte with nothing after it.
    const std::string text = "\xE2\x82\xAC\xC3";
    size_t i = 0;
    bool bad = false;
    EXPECT_EQ(Utf8Next(text, i, &bad), U'\u20AC');
    EXPECT_EQ(i, 3u);
    // Checked before the second call, which reports through the same flag.
    EXPECT_FALSE(bad);
    EXPECT_EQ(Utf8Next(text, i, &bad), U'\uFFFD');
    // The index moves past a malformed byte too, so a loop over the text comes to its end.
    EXPECT_EQ(i, 4u);
    EXPECT_TRUE(bad);
}
