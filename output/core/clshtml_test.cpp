/*
 * Checks the report page writer by reading finished pages back from a temporary folder and
 * comparing their bytes with the markup expected. The page head and the lines around a cell are
 * built in one place each, so a change to the fixed markup shows up in several tests at once. The
 * cases cover line order, style and align codes, blanks and line ends, colours and picture, and
 * what stays on disk when a page fails or is abandoned.
 */
#include "output/core/clshtml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "season/temp_folder_test.h"
#include "platform/gone_process_test.h"
#include "platform/replace_file.h"

namespace kvx {
namespace {

// Binary mode keeps CR LF pairs and single-byte characters as written; the expected strings spell
// both out.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Holds only for a writer with its default colours and no picture; a test that sets these must
// spell out its own first line.
const std::string kHead =
    "<HTML><BODY MARGINWIDTH=10 MARGINHEIGHT=10 LEFTMARGIN=10 TOPMARGIN=10 BGCOLOR=#FFFFFF "
    "TEXT=#000000 Background=> <center>\r\n";

// One cell's lines between the font tag and the style end, written on a page
// of its own.
std::string CellLines(const std::string& text, int style = 0, int align = 0, int width = 50,
                      bool markup = false) {
    // A fresh writer has the default colours, and row start 0 writes no row tag, so the page is
    // the head, one cell and the closing line.
    testing::TempFolder dir;
    clsHTML html;
    html.OpenFile((dir / "cell.htm").string());
    if (markup)
        html.CellMarkup(1, 0, style, align, width, text);
    else
        html.CellString(1, 0, style, align, width, text);
    html.CloseFile();
    std::string page = ReadBytes(dir / "cell.htm");
    // Cuts by length, not by content: what stays runs from the cell's opening tag to its closing
    // one, font and style lines included.
    page = page.substr(kHead.size());
    return page.substr(0, page.size() - std::string("</CENTER></BODY></HTML>\r\n").size());
}

TEST(clsHTML, PageStartRowsTablesAndEnd) {
    testing::TempFolder dir;
    clsHTML html;
    html.OpenFile((dir / "r.htm").string());
    int16_t width = 600;
    html.OpenGrid(true, width);
    html.OpenGrid(false, 0);
    // A cell width of 0 is written out as WIDTH=0, whereas the grid width of 0 above drops the
    // attribute.
    html.CellString(1, 1, 1, 1, 0, "x");
    html.CloseRow();
    html.AddBreak();
    html.CloseGrid();
    html.CloseFile();
    EXPECT_EQ(ReadBytes(dir / "r.htm"),
              kHead +
                  "<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=1 WIDTH=600 BGCOLOR=#999999>\r\n"
                  "<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=1 BGCOLOR=#999999>\r\n"
                  "<TR>\r\n<TD WIDTH=0 ALIGN=CENTER BGCOLOR=#FFFFFF>\r\n"
                  "<FONT FACE=Arial, Helvetica, Sans-Serif SIZE=2 Color=#000000>\r\n<B>\r\nx\r\n</B>\r\n"
                  "</FONT>\r\n</TD>\r\n</TR>\r\n<BR>\r\n</TD></TR></TABLE>\r\n</CENTER></BODY></HTML>\r\n");
    // Closing the page must leave no temporary file beside it.
    EXPECT_FALSE(std::filesystem::exists(TemporaryFileFor(dir / "r.htm")));
}

TEST(clsHTML, CellTextAndCodes) {
    const std::string font = "<FONT FACE=Arial, Helvetica, Sans-Serif SIZE=2 Color=#000000>\r\n";
    auto cell = [&](const std::string& align, const std::string& start, const std::string& body,
                    const std::string& end, int width = 50) {
        // The style's start and end have a line each even when empty; body brings its own line
        // ends because one text can fill several lines.
        return "<TD WIDTH=" + std::to_string(width) + align + " BGCOLOR=#FFFFFF>\r\n" + font + start +
               "\r\n" + body + end + "\r\n</FONT>\r\n</TD>\r\n";
    };
    // Some cases traced: align 9 is no known code and adds no attribute, while width -1 is written
    // as it stands. Two CRs in a row give two breaks, the second alone on its line. The star is
    // missing from the page's code page and becomes its Unicode number 9733, but the euro sign
    // fits as the single byte 0x80.
    struct Case {
        std::string text;
        int style, align, width;
        std::string expected;
    } cases[] = {
        {"", 0, 0, 50, cell("", "", "&nbsp;\r\n", "")},
        {"a  b", 2, 2, 50, cell(" ALIGN=LEFT", "<I>", "a&nbsp; b\r\n", "</I>")},
        {"a    b", 0, 3, 50, cell(" ALIGN=RIGHT", "", "a&nbsp;&nbsp;&nbsp; b\r\n", "")},
        {"x", 3, 9, -1, cell("", "<B><I>", "x\r\n", "</I></B>", -1)},
        {"line\r\n", 0, 0, 50, cell("", "", "line<BR>\r\n\r\n", "")},
        {"a\rb\nc\r\rd", 0, 0, 50, cell("", "", "a<BR>\r\nb<BR>\r\nc<BR>\r\n<BR>\r\nd\r\n", "")},
        {"A&M  <x>", 1, 1, 50, cell(" ALIGN=CENTER", "<B>", "A&amp;M&nbsp; &lt;x&gt;\r\n", "</B>")},
        {"say \"hi\" \xE2\x98\x85 \xE2\x82\xAC", 0, 0, 50,
         cell("", "", "say &quot;hi&quot; &#9733; \x80\r\n", "")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellLines(c.text, c.style, c.align, c.width), c.expected) << c.text;
}

TEST(clsHTML, MarkupCellPassesItsTags) {
    EXPECT_NE(CellLines("<Big>Consensus</Big>", 0, 0, 50, true).find("\r\n<Big>Consensus</Big>\r\n"),
              std::string::npos);
    // Markup is not escaped, but what the page's code page lacks still
    // becomes a reference rather than "?".
    EXPECT_NE(CellLines("<Big>\xE2\x98\x85 \xE2\x82\xAC</Big>", 0, 0, 50, true).find("\r\n<Big>&#9733; \x80</Big>\r\n"),
              std::string::npos);
}

TEST(clsHTML, ColoursAndPicture) {
    testing::TempFolder dir;
    std::filesystem::create_directories(dir / "my images");
    std::ofstream(dir / "my images" / "b g.bmp") << "x";
    clsHTML html;
    html.BPic((dir / "missing.bmp").string());
    EXPECT_EQ(html.BackgroundPicture(), "");
    html.BPic((dir / "my images" / "b g.bmp").string());
    // A missing file after a good one must not clear the picture already set.
    html.BPic((dir / "missing.bmp").string());
    EXPECT_EQ(html.BackgroundPicture(), (dir / "my images" / "b g.bmp").string());
    html.BColor("#C0FFFF");
    html.OpenFile((dir / "p.htm").string());
    // Set after the page was opened, so the head keeps the first colour and only the cell below
    // takes this one.
    html.BColor("#FF0000");
    html.CellString(1, 2, 0, 0, 10, "r");
    html.CloseFile();
    const std::string page = ReadBytes(dir / "p.htm");
    // The picture is named relative to the page's folder, with a forward slash and each blank as
    // %20.
    EXPECT_EQ(page.substr(0, page.find("\r\n")),
              "<HTML><BODY MARGINWIDTH=10 MARGINHEIGHT=10 LEFTMARGIN=10 TOPMARGIN=10 BGCOLOR=#C0FFFF "
              "TEXT=#000000 Background=\"my%20images/b%20g.bmp\"> <center>");
    EXPECT_NE(page.find("\r\n<TD WIDTH=10 BGCOLOR=#FF0000>\r\n"), std::string::npos);
    EXPECT_EQ(page.find("<TR>"), std::string::npos);  // row start only for exactly 1
}

TEST(clsHTML, WriteFailuresReachTheCallerAndKeepTheOldPage) {
    testing::TempFolder dir;
    clsHTML html;
    EXPECT_THROW(html.CellString(1, 1, 0, 0, 0, "x"), PageWriteError);  // no page open
    try {
        html.OpenFile((dir / "no such folder" / "p.htm").string());
        FAIL() << "opened a page in a missing folder";
    } catch (const PageWriteError& e) {
        EXPECT_EQ(e.File(), dir / "no such folder" / "p.htm");
        EXPECT_EQ(std::string(e.what()), "Could not write " + e.File().string() + ": " + e.Reason());
    }

    // The unnamed stream closes at the end of this statement, so the old page is complete on disk
    // before the writer opens the same name.
    std::ofstream(dir / "old.htm", std::ios::binary) << "old page";
    html.OpenFile((dir / "old.htm").string());
    html.AddBreak();
    // A second page on the same writer discards the first, unfinished one.
    html.OpenFile((dir / "second.htm").string());
    html.CloseFile();
    EXPECT_EQ(ReadBytes(dir / "old.htm"), "old page");
    EXPECT_EQ(ReadBytes(dir / "second.htm"), kHead + "</CENTER></BODY></HTML>\r\n");
    // Just old.htm and second.htm: the abandoned page left no temporary file, and the failed open
    // created no folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator{}), 2);
}

}  // namespace
}  // namespace kvx
