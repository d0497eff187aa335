/*
 * Feeds literal pages to ReadRtf and compares the resulting Document, or its plain text, with what
 * the page should mean. The writer is checked mainly by round trips: a Document goes through
 * WriteRtf and ReadRtf and must come back equal, so a loss on either side fails. Because a round
 * trip can't notice an error that both sides share, the reader cases pin syntax, units and colour
 * order to fixed values first. The last tests do the same for plain text, where the encoding found
 * on reading decides how the text is written back.
 */
#include "output/core/rtf.h"

#include <gtest/gtest.h>

#include <random>

namespace kvx::rich {
namespace {

CharFormat Bold() {
    CharFormat f;
    f.bold = true;
    return f;
}

TEST(RtfRead, HandMadeDocuments) {
    struct Case {
        const char* name;
        std::string rtf;
        std::string text;
    };
    const Case cases[] = {
        {"code page escape", R"({\rtf1\ansi caf\'e9\par x})", "caf\xC3\xA9\nx"},
        {"unicode with fallback", R"({\rtf1\uc1 it\u8217?s})", "it\xE2\x80\x99s"},
        {"unicode with two fallbacks", R"({\rtf1\uc2 a\u8217\'92\'92b})", "a\xE2\x80\x99" "b"},
        {"negative unicode", R"({\rtf1 \u-4064?})", "\xEF\x80\xA0"},
        {"generator skipped", R"({\rtf1{\*\generator Riched20;}a{\*\unknownthing junk}b})", "ab"},
        {"stylesheet and info skipped", R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}}x})", "x"},
        {"escaped symbols", R"({\rtf1 \{a\}\\ b\tab c\line d})", "{a}\\ b\tc\xE2\x80\xA8" "d"},
        {"nested groups", R"({\rtf1 a{b{c}d}e})", "abcde"},
        {"table cells and rows", R"({\rtf1\trowd\cellx100\cellx200 a\cell b\cell\row c})", "a\tb\t\nc"},
        {"pntext skipped", R"({\rtf1\pard{\pntext\f0 \'b7\tab}{\*\pn\pnlvlblt{\pntxtb\'b7}}item\par})", "item"},
        // What a skipped destination holds stays skipped, fields and bullets included.
        {"header field skipped", R"({\rtf1{\header\pard{\field{\*\fldinst PAGE}{\fldrslt 1}}\par}body})", "body"},
        // Binary data may hold braces and backslashes; it is skipped by its count.
        {"picture with binary data", "{\\rtf1 A{\\pict\\bin4 {{\\}}B}", "AB"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadRtf(c.rtf).PlainText(), c.text) << c.name;
}

TEST(RtfRead, FormatsFromTablesAndGroups) {
    const Document d = ReadRtf(
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\froman{\*\panose 0000}Times New Roman;}})"
        R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(\f0\fs20 plain {\b\f1\cf1 bold red}{\ul under\ulnone  not}{\i\highlight2 hl}\b x\b0 y\strike s\strike0)"
        R"({\protect p}\par})");
    ASSERT_EQ(d.paragraphs.size(), 1u);
    const auto& runs = d.paragraphs[0].runs;
    // Stops the test before the indexes up to 7 below could read past the end of the runs.
    ASSERT_GE(runs.size(), 8u);
    EXPECT_EQ(runs[0].text, "plain ");
    EXPECT_EQ(runs[0].format.font, "Arial");
    // \fs counts half points, so \fs20 is size 10.
    EXPECT_EQ(runs[0].format.size, 10);
    EXPECT_EQ(runs[1].text, "bold red");
    EXPECT_TRUE(runs[1].format.bold);
    EXPECT_EQ(runs[1].format.font, "Times New Roman");
    // Colours hold red in the low byte: \red255 gives 0x0000FF here, and \blue255 gives 0xFF0000
    // for the highlight below.
    EXPECT_EQ(runs[1].format.colour, 0x0000FF);
    EXPECT_TRUE(runs[2].format.underline);
    EXPECT_EQ(runs[3].text, " not");
    EXPECT_FALSE(runs[3].format.underline);
    EXPECT_EQ(runs[4].format.highlight, 0xFF0000);
    EXPECT_TRUE(runs[4].format.italic);
    EXPECT_TRUE(runs[5].format.bold);
    EXPECT_FALSE(runs[6].format.bold);
    EXPECT_TRUE(runs[7].format.strike);
    EXPECT_TRUE(runs.back().format.protect);
}

// An index past the table, however large, means no colour rather than a read
// outside it.
TEST(RtfRead, ColourIndexPastTheTableIsAutomatic) {
    // The table holds indexes 0 and 1. The larger values aim at integer limits: 2147483647 is the
    // largest 32-bit int, 4294967296 cut to 32 bits would become 0, 88888888888 would turn
    // negative, and the last does not fit in 64 bits either.
    for (const char* index : {"5", "2147483647", "4294967296", "88888888888", "99999999999999999999"}) {
        SCOPED_TRACE(index);
        const std::string text = std::string(R"({\rtf1{\colortbl;\red255\green0\blue0;}\cf)") + index +
                                 R"( x\highlight)" + index + " y}";
        const Document d = ReadRtf(text);
        ASSERT_EQ(d.paragraphs.size(), 1u);
        for (const auto& run : d.paragraphs[0].runs) {
            EXPECT_EQ(run.format.colour, -1) << run.text;
            EXPECT_EQ(run.format.highlight, -1) << run.text;
        }
    }
}

TEST(RtfRead, HyperlinkFieldsAndBullets) {
    const Document d = ReadRtf(
        R"({\rtf1 see {\field{\*\fldinst{HYPERLINK "http://example.com/a b"}}{\fldrslt{\ul\cf1 here}}} now\par)"
        R"(\pard{\pntext\'b7\tab}{\*\pn\pnlvlblt{\pntxtb\'b7}}\fi-360\li720 one\par two\par\pard three})");
    // The paragraphs are "see here now", "one", "two" and "three". The last has no \par of its
    // own; its text alone makes it a paragraph.
    ASSERT_EQ(d.paragraphs.size(), 4u);
    const auto& runs = d.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "here");
    // The address comes from the quoted part of the field's instruction, so its space is kept, and
    // it is set on the run of the field's result. The next run shows that the link ends with the
    // field.
    EXPECT_EQ(runs[1].format.link, "http://example.com/a b");
    EXPECT_TRUE(runs[2].format.link.empty());
    EXPECT_FALSE(d.paragraphs[0].bullet);
    EXPECT_TRUE(d.paragraphs[1].bullet);
    EXPECT_TRUE(d.paragraphs[2].bullet);  // bullets hold until \pard
    EXPECT_FALSE(d.paragraphs[3].bullet);
    // A paragraph marked with \ls and \listtext instead of \pn is a bullet too.
    EXPECT_TRUE(ReadRtf(R"({\rtf1\pard\ls1{\listtext\'b7\tab}item\par})").paragraphs[0].bullet);
    // A skipped footnote's own bullets leave the text's paragraph alone.
    EXPECT_FALSE(ReadRtf(R"({\rtf1 a{\footnote{\*\pn\pnlvlblt}x}\par})").paragraphs[0].bullet);
}

TEST(RtfRead, MalformedInputReturns) {
    const struct {
        std::string rtf;
        std::string text;
    } cases[] = {
        {"{\\rtf1{{{", ""},
        {"{\\rtf1 a\\'", "a"},
        {"{\\rtf1 a\\'4", "a"},
        {"{\\rtf1 a\\u99999999?b}", "a?b"},
        {"{\\rtf1 a}}}}b", "ab"},
        {std::string("{\\rtf1 a") + std::string(100000, '{') + "x" + std::string(100000, '}') + "b}", "ab"},
        {"{\\rtf1 a\\bin999999 xyz}", "a"},
        {"{\\rtf1 a\\bin3 xyzb}", "ab"},
        {"{\\rtf1 a\\bin-5 b}", "ab"},
        {"{\\rtf1 a\\fs99999999999999999999 b\\cf99 c\\highlight7 d}", "abcd"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadRtf(c.rtf).PlainText(), c.text) << c.rtf.substr(0, 40);
}

TEST(RtfRead, RandomBytesNeverCrash) {
    // The fixed seed makes each run try the same inputs, so a failure can be repeated.
    std::mt19937 rng(18);
    // Three bytes in four come from this set, so that groups, escapes and control words with
    // numbers turn up often; the rest may have any value.
    const std::string alphabet = "{}\\'abcdefu0123456789-* \r\n\xE9";
    for (int i = 0; i < 2000; ++i) {
        std::string s = "{\\rtf1";
        const int n = static_cast<int>(rng() % 200);
        for (int k = 0; k < n; ++k)
            s += (rng() % 4) ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() % 256);
        (void)ReadRtf(s);
    }
}

TEST(RtfWrite, RoundTripsTheModel) {
    Document d;
    CharFormat f;
    f.font = "Arial";
    f.size = 10;
    // Covers each way a character can be written: in the code page, outside it, beyond 16 bits
    // (U+1F600), the three characters RTF itself uses, and a tab.
    d.Append("caf\xC3\xA9 \xE2\x80\x99 \xE4\xB8\xAD \xF0\x9F\x98\x80 {x}\\\ty", f);
    CharFormat g = Bold();
    g.underline = true;
    g.colour = 0x800000;
    g.highlight = 0x00FFFF;
    g.protect = true;
    g.strike = true;
    g.italic = true;
    g.font = "Times New Roman";
    d.Append(" head", g);
    d.Append("\n", {});
    // A font name outside ASCII has to survive the font table as well as the text does.
    d.Append(" ", CharFormat{.font = "Caf\xC3\xA9 Sans"});
    CharFormat link;
    // The backslash in the address is RTF syntax, so it must be escaped inside the field
    // instruction and restored on reading.
    link.link = "https://example.com/?q=1&b=C:\\x";
    d.Append("a link", link);
    d.Append(std::string("\n") + "line" + std::string(kLineBreak) + "break", {});
    d.paragraphs.back().bullet = true;
    d.Append("\nsecond bullet", {});
    d.Append("\n", {});
    d.paragraphs.back().bullet = false;
    d.Append("after", {});

    const std::string rtf = WriteRtf(d);
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_NE(rtf.find("caf\\'e9"), std::string::npos);
    EXPECT_NE(rtf.find("\\u20013?"), std::string::npos);
    for (unsigned char c : rtf) EXPECT_LT(c, 0x80);
    EXPECT_EQ(ReadRtf(rtf), d) << rtf;
}

// Blank lines the user left at the end of a document survive a save and a
// reopen, however often.
TEST(RtfWrite, TrailingEmptyParagraphsSurvive) {
    // "abc\n" is two paragraphs, the second empty. A \par at the end of a page opens no further
    // paragraph when read (see "item\par" above), so the writer has to make a final empty one
    // explicit. The second round trip shows that the count neither grows nor shrinks.
    for (const std::string text : {"abc\n", "abc\n\n", "\n", "abc"}) {
        Document d;
        d.Append(text, {});
        EXPECT_EQ(ReadRtf(WriteRtf(d)), d) << text;
        EXPECT_EQ(ReadRtf(WriteRtf(ReadRtf(WriteRtf(d)))), d) << text;
    }
    Document bullet;
    bullet.paragraphs.push_back({{}, true});  // an empty bulleted document
    EXPECT_EQ(ReadRtf(WriteRtf(bullet)), bullet);
}

TEST(RtfFormat, Signature) {
    // The signature must start at the first byte; a leading space or a cut-off control word makes
    // the text plain.
    EXPECT_TRUE(IsRichText("{\\rtf1\\ansi"));
    EXPECT_FALSE(IsRichText(" {\\rtf1"));
    EXPECT_FALSE(IsRichText("{\\rt"));
    EXPECT_FALSE(IsRichText(""));
}

}  // namespace
}  // namespace kvx::rich

namespace kvx::rich {
namespace {

// The update notice as the Standings window writes it: the notice's own
// CustomData opens the page and its OtherData closes it.
TEST(RtfRead, UpdateNoticePages) {
    // The group opened here stays open until the brace in other, so the font and size set here
    // hold for the whole notice. The raw line ends in the pages are not text; \par alone ends a
    // line, and two in a row give the empty line expected below.
    const std::string custom = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    const std::string other = "Thank you}";
    const struct {
        const char* name;
        std::string page;
        std::vector<std::string> lines;
    } cases[] = {
        {"up to date",
         custom + "\r\nYour version - 2.0.3\\par\r\nIs the current version.\\par\r\n" + other + "\\par\r\n",
         {"Your version - 2.0.3", "Is the current version.", "Thank you"}},
        {"update available",
         custom + "\r\nNew Version available - 2.1.0\\par\r\nYour version - 2.0.3\\par\r\n"
                  "Click to download now http://example.com/kvx21.exe\\par\\par\r\n"
                  "\\fs18 NOTE: To avoid having to reboot your computer after installation,\\par\r\n"
                  "you should exit Korvex before running the downloaded file.\\par\r\n" +
             other + "\r\n",
         {"New Version available - 2.1.0", "Your version - 2.0.3",
          "Click to download now http://example.com/kvx21.exe", "",
          "NOTE: To avoid having to reboot your computer after installation,",
          "you should exit Korvex before running the downloaded file.", "Thank you"}},
    };
    for (const auto& c : cases) {
        const Document d = ReadRtf(c.page);
        std::vector<std::string> lines;
        for (const Paragraph& p : d.paragraphs) lines.push_back(p.Text());
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(d.paragraphs.front().runs.front().format.font, "Arial") << c.name;
        EXPECT_EQ(ReadRtf(WriteRtf(d)), d) << c.name;
    }
    const Document available = ReadRtf(cases[1].page);
    // Paragraph 4 is the NOTE line, counting the empty one before it; \fs18 is 9 points.
    EXPECT_EQ(available.paragraphs[4].runs[0].format.size, 9);
}

TEST(PlainText, EncodingsAndLineEnds) {
    TextEncoding e;
    // E9 followed by a carriage return is not valid UTF-8, so the bytes are taken as code page
    // 1252. CR LF, a lone LF and a lone CR each end one line, and all are written back as CR LF.
    Document d = ReadPlainText("caf\xE9\r\nline2\nline3\r", e);
    EXPECT_EQ(e, TextEncoding::Cp1252);
    EXPECT_EQ(d.PlainText(), "caf\xC3\xA9\nline2\nline3\n");
    EXPECT_EQ(WritePlainText(d, e), "caf\xE9\r\nline2\r\nline3\r\n");

    d = ReadPlainText("\xEF\xBB\xBF\xE4\xB8\xAD caf\xC3\xA9", e);
    EXPECT_EQ(e, TextEncoding::Utf8);
    // The byte order mark selects UTF-8 on reading but is neither part of the text nor written
    // back.
    EXPECT_EQ(WritePlainText(d, e), "\xE4\xB8\xAD caf\xC3\xA9");
    EXPECT_EQ(EncodingFor(d), TextEncoding::Utf8);

    d = ReadPlainText("plain", e);
    EXPECT_EQ(e, TextEncoding::Cp1252);
    d.Append("\xE2\x80\x99", {});
    EXPECT_EQ(EncodingFor(d), TextEncoding::Cp1252);  // the right quote is in the code page
    // Text whose code page bytes would read back as UTF-8 of other text.
    d = ReadPlainText("\xC3\x83\xC2\xA9 looks like UTF-8", e);
    // The text starts with U+00C3 U+00A9. In code page 1252 that would be the bytes C3 A9, which
    // read back as a single U+00E9, so UTF-8 is chosen although each character has a code page
    // byte.
    EXPECT_EQ(EncodingFor(d), TextEncoding::Utf8);
    EXPECT_EQ(ReadPlainText(WritePlainText(d, EncodingFor(d)), e), d);

    // Random bytes open as text without loss of their length in lines.
    std::string binary;
    // The run from 0x7F to 0x80 puts a continuation byte after ASCII, which is invalid UTF-8, and
    // the values 10 and 13 supply the line ends.
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    d = ReadPlainText(binary, e);
    EXPECT_EQ(e, TextEncoding::Cp1252);
    EXPECT_GE(d.paragraphs.size(), 2u);
}

}  // namespace
}  // namespace kvx::rich
