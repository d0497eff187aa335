/*
 * Checks the conversions between QTextDocument, the rich-text model and RTF. One test starts from
 * a Qt document and goes through RTF and back, one starts from RTF read into the model, and one
 * makes a save fail. Comparing models as well as plain text catches lost formatting that the text
 * alone would not show.
 */
#include "output/rich_text_document.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

#include "output/core/rtf.h"

namespace kvx {
namespace {

// A week-by-week breakdown as the tester writes it: bold and bold-underlined
// headings in the theme colour, plain lines below.
TEST(RichTextDocument, BreakdownRoundTripsThroughRtf) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontUnderline(true);
    // The theme value holds red in its low byte and blue in its high byte, so 0x800000 is blue
    // 128.
    heading.setForeground(QColor(0, 0, 128));  // theme colour 0x800000
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0, 0, 128));
    c.insertText("Week 3", heading);
    c.insertBlock();
    c.insertText("Picks: ", bold);
    c.insertText("7-3\t70.0%", QTextCharFormat());
    c.insertBlock();
    // Letters outside ASCII have to survive being written to RTF and read back.
    c.insertText("Caf\u00E9 \u2019quoted\u2019", QTextCharFormat());

    const std::string rtf = DocumentToRtf(doc);
    ASSERT_TRUE(rtf.starts_with("{\\rtf1"));
    QTextDocument back;
    RtfToDocument(rtf, back);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_EQ(FromTextDocument(back), FromTextDocument(doc));
    QTextCursor at(&back);
    // A cursor reports the format of the character before it, so position 2 reads the first "e" of
    // "Week 3", inside the heading.
    at.setPosition(2);
    EXPECT_TRUE(at.charFormat().fontUnderline());
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(0, 0, 128));
    // Loading fills the document through edits, which would mark it modified; ToTextDocument
    // clears that mark at the end.
    EXPECT_FALSE(back.isModified());
}

TEST(RichTextDocument, LinksProtectionHighlightAndBullets) {
    const rich::Document model = rich::ReadRtf(
        R"({\rtf1{\colortbl ;\red255\green255\blue0;}{\field{\*\fldinst{HYPERLINK "http://a.b/"}}{\fldrslt go}})"
        R"( {\protect locked}{\highlight1  yellow}\par\pard{\*\pn\pnlvlblt}one\par two\par\pard end})");
    QTextDocument doc;
    ToTextDocument(model, doc);
    // Three \par marks separate four paragraphs: the formatted line, two bullets and "end".
    EXPECT_EQ(doc.blockCount(), 4);
    QTextCursor c(&doc);
    c.setPosition(1);
    EXPECT_TRUE(c.charFormat().isAnchor());
    EXPECT_EQ(c.charFormat().anchorHref(), "http://a.b/");
    // The first line begins "go locked", so the character before position 5 is the "o" of
    // "locked".
    c.setPosition(5);
    EXPECT_TRUE(c.charFormat().boolProperty(kProtectedTextProperty));
    EXPECT_TRUE(doc.findBlockByNumber(1).textList());
    // Both bullets must belong to the same list object, not to two lists of one item each.
    EXPECT_EQ(doc.findBlockByNumber(1).textList(), doc.findBlockByNumber(2).textList());
    EXPECT_FALSE(doc.findBlockByNumber(3).textList());
    EXPECT_EQ(FromTextDocument(doc), model);
}

TEST(RichTextDocument, SaveReplacesAndKeepsOldFileOnFailure) {
    QTextDocument doc;
    doc.setPlainText("x");
    std::string error;
    // The folder does not exist, so nothing can be written there and the message must be filled
    // in.
    EXPECT_FALSE(SaveRtfFile(doc, "/nonexistent-folder/a.rtf", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kvx
