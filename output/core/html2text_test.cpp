/*
 * Checks the HTML-to-text conversion in two ways. A table of small pages, each paired with the
 * exact text expected, runs through HTML2Text in memory, so blanks and CR LF pairs count as much
 * as words. A second test passes an output path and compares the returned text, which is UTF-8,
 * with the bytes on disk, which are code page 1252 plus a closing line end. It then uses a path
 * whose folder is absent to see how failure is reported.
 */
#include "output/core/html2text.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "season/temp_folder_test.h"

namespace kvx {
namespace {

// One row of the table, filled by position: label, page, expected UTF-8 text. The label takes no
// part in the comparison and only identifies the row when it fails.
struct Case {
    const char* name;
    std::string html;
    std::string text;
};

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Fifteen groups of five characters make 75 columns, so the last blank is the one that triggers
// the wrap. It must stay above kCases, which copies it during static initialisation, in order of
// definition.
const std::string kWords15 = Repeat("aaaa ", 15);

// Outside TITLE, text needs a BODY tag to appear at all, so most pages here start with one. The
// row-width pair sits on the limit: 32 + 32 = 64 characters stay on one line, while 32 + 33 = 65
// put each cell on its own.
const Case kCases[] = {
    {"empty", "", ""},
    {"no body: title only", "<html><head><title>Week 5</title></head><p>lost</p></html>", "Week 5\r\n\r\n"},
    {"no body, no title", "<p>Hello</p><table><tr><td>x</td></tr></table>", ""},
    {"title before body", "<title>T</title><body>x</body>", "T\r\n\r\nx"},
    {"ampersand in every spelling", "<body>a &amp; b &AMP; c &#38; d &bogus; e & f</body>",
     "a & b & c & d e & f"},
    {"letter case of accented letters", "<body>&Eacute;&eacute;&EACUTE;&eth;&THORN;</body>",
     "\u00C9\u00E9\u00C9\u00F0\u00DE"},
    {"Latin-1 names", "<body>&nbsp;&frac12;&sup1;&iquest;&times;&szlig;&divide;&yuml;&lt;&gt;&quot;</body>",
     "\u00A0\u00BD\u00B9\u00BF\u00D7\u00DF\u00F7\u00FF<>\""},
    {"reference name over six characters stays text", "<body>&abcdefg;x</body>", "&abcdefg;x"},
    {"numeric references beyond Latin-1", "<body>It&#8217;s &#x41;&#X42;&#150;&#0;&#xD800;z</body>",
     "It\u2019s AB\u2013z"},
    {"comment opening the body", "<body><!-- note -->Text</body>", "Text"},
    {"comment with dashes inside", "<body>a<!-- x - y > z -->b</body>", "ab"},
    {"comment never closed", "<body>a<!-- b", "a"},
    {"last tag acted on, text after kept", "<body>a<br>b", "a\r\nb"},
    {"xhtml line breaks", "<body>a<br/>b<BR />c</body>", "a\r\nb\r\nc"},
    {"unterminated tag ends the page", "<body>a<p class=", "a"},
    {"dash before body text dropped", "<body>-- hi -</body>", "hi -"},
    {"whitespace after a tag", "<body>a<b> bold</b> c<i>\nd</i></body>", "a bold cd"},
    {"runs of whitespace give one blank", "<body>a \r\n\t b</body>", "a b"},
    {"paragraphs", "<body><p>one<p>two<p></body>", "one\r\n\r\ntwo\r\n\r\n"},
    // Only TITLE, P, /OL and /UL count as a blank line written; BR, TABLE and
    // cells as a line break; list openings and items as neither.
    {"break right after a paragraph", "<body>a<p><br>b<p><table><tr><td>c</td></tr></table>",
     "a\r\n\r\n\r\nb\r\n\r\n\r\n\r\nc\r\n"},
    {"paragraph opening a list item", "<body>x<p><ol><li><p>one</ol>", "x\r\n\r\n\r\n\r\n\r\n1. one\r\n\r\n"},
    {"compact table row", "<body><table><tr><td>A</td><td>B</td></tr></table></body>", "\r\nA   B\r\n"},
    {"row of 64 characters is compact",
     "<body><table><tr><td>" + std::string(32, 'x') + "</td><td>" + std::string(32, 'y') + "</td></tr></table>",
     "\r\n" + std::string(32, 'x') + "   " + std::string(32, 'y') + "\r\n"},
    {"row of 65 characters is not",
     "<body><table><tr><td>" + std::string(32, 'x') + "</td><td>" + std::string(33, 'y') + "</td></tr></table>",
     "\r\n\r\n" + std::string(32, 'x') + "\r\n" + std::string(33, 'y') + "\r\n"},
    {"line break in a cell breaks the row",
     "<body><table><tr><td>a<br>b</td><td>c</td></tr></table>", "\r\n\r\na\r\nb\r\nc\r\n"},
    {"rows left unclosed", "<body><table><tr><td>a<td>b<tr><td>c</table>", "\r\na   b\r\nc\r\n"},
    {"lists", "<body><ol><li>one<li>two</ol><ul><li>x</ul>after</body>",
     "\r\n\r\n\r\n1. one\r\n2. two\r\n\r\n\r\n\r\n\r\n\u2022 x\r\n\r\nafter"},
    {"options", "<body><select><option>A<option value=2>B</select></body>", "\r\n\tA\r\n\tB"},
    {"scripts write nothing", "<body>a<script>if (x < 1 - y) go();</script>b</body>", "ab"},
    {"wrap after the blank that reaches column 75", "<body>" + Repeat("aaaa ", 20) + "</body>",
     kWords15 + "\r\n" + Repeat("aaaa ", 5)},
    {"a 40,000-character line is kept whole", "<body>" + std::string(40000, 'x') + "</body>",
     std::string(40000, 'x')},
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
TEST(HTML2Text, ConvertsEachCase) {
    for (const Case& c : kCases) EXPECT_EQ(HTML2Text(c.html), c.text) << c.name;
}

TEST(HTML2Text, WritesTheOutputFileInTheTextCodePage) {
    testing::TempFolder dir;
    std::filesystem::path file = dir / "page.txt";
    {
        // The inner block closes this stream before the conversion replaces the file. The old text
        // is longer than the six new bytes, so any leftover tail would show.
        std::ofstream old(file);
        old << "previous contents that are longer";
    }
    EXPECT_EQ(HTML2Text("<body>caf&eacute;</body>", file), "caf\u00E9");
    // Binary mode keeps CR LF as two bytes on Windows too.
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "caf\xE9\r\n");

    // A folder that does not exist: the text is still the result.
    EXPECT_EQ(HTML2Text("<body>x</body>", dir / "missing" / "page.txt"), "x");
    std::string error;
    // HTML2Text drops the write's result, so the failure and its reason can only be checked by
    // calling the writer directly.
    EXPECT_FALSE(WriteConvertedText(dir / "missing" / "page.txt", "x", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kvx
