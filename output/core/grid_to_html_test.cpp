/*
 * Checks the grid export against real files in temporary folders, reading the finished pages back
 * as bytes. The StandingsGrid fixture builds one small grid with a moved column, hidden parts, a
 * bold cell and an empty one, and its Write helper exports it to a closed page. The first test
 * pins the whole page; the later ones search for the fragments that a changed font, colour,
 * picture or page sequence affects. The last tests cover a grid without rows and failures part
 * way, where files already on disk must survive.
 */
#include "output/core/grid_to_html.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/services.h"
#include "season/temp_folder_test.h"
#include "toolkit/core/grid_model.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs as written, so the tests can compare line ends too.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Team and Wins shown with Wins dragged first, a hidden third column, a
// hidden row, a bold cell and an empty cell.
class StandingsGrid : public ::testing::Test {
protected:
    StandingsGrid() {
        // Size 10 becomes HTML size 3, which gives the title size 4.
        grid.SetFont({.Name = "Arial", .Size = 10});
        grid.AddColumn("team", "Team");
        grid.AddColumn("w", "Wins");
        grid.AddColumn("x", "Hidden", 0, -1, -1, false);
        // Column 2 moves to position 1, so each row starts with Wins although Team was added
        // first.
        grid.SetColumnOrder(2, 1);
        grid.CellDetails(1, 1, "Texas A&M");
        grid.CellDetails(1, 2, 7);
        grid.CellDetails(1, 3, "secret");
        // Row 2 gets no team, which leaves its first column as the empty cell.
        grid.CellDetails(2, 2, 3);
        GridFont bold = grid.Font();
        bold.Bold = true;
        grid.SetCellFont(2, 2, bold);
        grid.CellDetails(3, 1, "hidden row");
        grid.SetRowVisible(3, false);
        // Red sits in the low byte, so 0xFF is written as FF0000 and the 0x800000 below as 000080.
        grid.SetBackColor(0xFF);
        grid.SetForeColor(0x800000);
    }

    std::string Write(const HtmlFragment& title, const HtmlFragment& before, const HtmlFragment& after,
                      const std::string& picture = {}) {
        HtmlPage page;
        int16_t size = 0;
        GridToHtml(page, grid, dir / "Stats.htm", title, before, after, size, true, false, picture);
        // Size went in as 0 and must come back computed, so this helper only suits fonts of size
        // 10 or 11.
        EXPECT_EQ(size, 3);
        return ReadBytes(dir / "Stats.htm");
    }

    GridModel grid;
    testing::TempFolder dir;
};

TEST_F(StandingsGrid, PageByteForByte) {
    // The title is plain text and comes out escaped, while the credit line brings its own markup,
    // which must come through unescaped.
    const std::string page = Write("Stats <b>", "Line one\r\nLine two\r\n", CreditLine(kStatisticsCredit));
    EXPECT_EQ(page,
              "<HTML>\r\n"
              "<BODY background=\"\"><CENTER>\r\n"
              "<P><FONT FACE=\"Arial\"COLOR=\"#000000\"SIZE=\"3\">Line one<br>Line two<br></P>\r\n"
              "<TABLE  border=3 cellpadding=3 cellspacing=0>\r\n"
              "<TR ALIGN=\"CENTER\" BGCOLOR=\"#c0c0c0\">\r\n"
              "<TD COLSPAN=\" 3\"><FONT FACE=\"Arial\"COLOR=\"#000000\"SIZE=\"4\">Stats &lt;b&gt;</FONT></TD>\r\n"
              "</TR>\r\n"
              "<TR ALIGN=\"CENTER\" BGCOLOR=\"#c0c0c0\">\r\n"
              "<TD><FONT FACE=\"Arial\" COLOR=\"#000000\" SIZE=\"3\">Wins</FONT></TD>\r\n"
              "<TD><FONT FACE=\"Arial\" COLOR=\"#000000\" SIZE=\"3\">Team</FONT></TD>\r\n"
              "</TR>\r\n"
              "<TR BGCOLOR=\"#FF0000\">\r\n"
              "<TD><FONT FACE=\"Arial\" COLOR=\"#000080\" SIZE=\"3\">7</FONT></TD>\r\n"
              "<TD><FONT FACE=\"Arial\" COLOR=\"#000080\" SIZE=\"3\">Texas A&amp;M</FONT></TD>\r\n"
              "</TR>\r\n"
              "<TR BGCOLOR=\"#FF0000\">\r\n"
              "<TD><FONT FACE=\"Arial\" COLOR=\"#000080\" SIZE=\"3\"><B>3</B></FONT></TD>\r\n"
              "<TD><FONT FACE=\"Arial\" COLOR=\"#FF0000\" SIZE=\"3\">&nbsp;</FONT></TD>\r\n"
              "</TR>\r\n"
              "</TABLE><P>These Statistics are being brought to you by: "
              "<a href='https://korvex.example.com/'> Korvex </a></P>\r\n"
              "</CENTER></BODY>\r\n"
              "</HTML>\r\n");
}

TEST(GridToHtmlRules, FontSizesAndColourTexts) {
    const std::pair<double, int> sizes[] = {{8, 4}, {9, 4}, {8.25, 1}, {10, 3}, {11, 3}, {12, 2}, {14, 1}};
    for (auto [points, html] : sizes) EXPECT_EQ(HtmlFontSize(points), html) << points;

    // Both 0x8000000F and -2147483633 have the same low 32 bits. 0x00FFC0 has three different
    // bytes, so it proves the order: red C0, green FF, blue 00.
    const std::pair<int64_t, std::string> colours[] = {
        {0xFF, "FF0000"},     {0x800000, "000080"}, {0xC0C0C0, "C0C0C0"}, {0x00FFC0, "C0FF00"},
        {0x8000000F, "sys"},  {-2147483633, "sys"},  {0x80000005, "sys"},  {0, "000000"},
    };
    for (const auto& [value, text] : colours) EXPECT_EQ(HtmlColourText(value, "sys"), text) << value;
}

TEST_F(StandingsGrid, SmallFontSystemColoursAndStoredSize) {
    grid.SetFont({.Name = "Tahoma", .Size = 8.25});
    grid.SetBackColor(0x8000000F);
    grid.SetForeColor(0x80000008);
    HtmlPage page;
    int16_t size = 2;  // the caller's own size stays, and sizes the text before
    GridToHtml(page, grid, dir / "p.htm", "T", "Above", {}, size, true, false, {});
    EXPECT_EQ(size, 2);
    const std::string html = ReadBytes(dir / "p.htm");
    EXPECT_NE(html.find("SIZE=\"2\">Above</P>"), std::string::npos);
    // This 2 is not the caller's: 8.25 gives size 1 and the title adds one. The cells below show
    // the plain 1.
    EXPECT_NE(html.find("SIZE=\"2\">T</FONT>"), std::string::npos);
    // System colours cannot be written as digits, so the back falls to grey and the text to black.
    EXPECT_NE(html.find("<TR BGCOLOR=\"#c0c0c0\">\r\n"), std::string::npos);
    EXPECT_NE(html.find("COLOR=\"#000000\" SIZE=\"1\">7<"), std::string::npos);
    EXPECT_NE(html.find("COLOR=\"#c0c0c0\" SIZE=\"1\">&nbsp;<"), std::string::npos);
}

TEST_F(StandingsGrid, BackgroundPictureBelowThePageOrElsewhere) {
    fs::create_directories(dir / "my pics");
    std::ofstream(dir / "my pics" / "b&g.bmp") << "x";
    std::string html = Write("T", {}, {}, (dir / "my pics" / "b&g.bmp").string());
    // A picture below the page's folder is named relative to it, with the blank and the ampersand
    // percent-encoded.
    EXPECT_NE(html.find("<BODY background=\"my%20pics/b%26g.bmp\"><CENTER>"), std::string::npos);
    // Title and header rows begin with "<TR ALIGN", so this search would only meet coloured data
    // rows.
    EXPECT_EQ(html.find("<TR BGCOLOR"), std::string::npos);
    EXPECT_NE(html.find("</TR>\r\n<TR>\r\n<TD>"), std::string::npos);

    // A second temporary folder lies outside the page's own, so the picture is named by its full
    // path with a file scheme.
    testing::TempFolder other;
    std::ofstream(other / "p.bmp") << "x";
    html = Write("T", {}, {}, (other / "p.bmp").string());
    EXPECT_NE(html.find("<BODY background=\"file://" + (other / "p.bmp").generic_string()), std::string::npos);

    // A picture that does not exist is still named, and rows keep their colour.
    html = Write("T", {}, {}, (dir / "gone.bmp").string());
    EXPECT_NE(html.find("background=\"gone.bmp\""), std::string::npos);
    EXPECT_NE(html.find("<TR BGCOLOR=\"#FF0000\">"), std::string::npos);
}

TEST_F(StandingsGrid, TwoGridsOnOnePage) {
    HtmlPage page;
    int16_t size = 0;
    // Left open, so the table is followed by the spacer and the file does not exist yet. Size is
    // now 3 and the next call keeps it.
    GridToHtml(page, grid, dir / "two.htm", "First", {}, {}, size, false, false, {});
    EXPECT_FALSE(fs::exists(dir / "two.htm"));  // not in place until closed
    // The name passed here must have no effect: the output goes to the file the first call opened.
    GridToHtml(page, grid, dir / "ignored.htm", "Second", {}, "After", size, true, true, {});
    const std::string html = ReadBytes(dir / "two.htm");
    EXPECT_FALSE(fs::exists(dir / "ignored.htm"));
    auto count = [&](const std::string& what) {
        int n = 0;
        // Restarting one character after each hit is enough. "<HTML>" does not match inside
        // "</HTML>", so opening and closing tags are counted apart.
        for (size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<HTML>"), 1);
    EXPECT_EQ(count("</HTML>"), 1);
    EXPECT_EQ(count("<TABLE "), 2);
    // The spacer shares the line of the closing tag because that tag is written without a line
    // end.
    EXPECT_NE(html.find("</TABLE><br><br>\r\n<TABLE  border=3"), std::string::npos);
    EXPECT_NE(html.find("</TABLE><P>After</P>\r\n</CENTER></BODY>\r\n</HTML>\r\n"), std::string::npos);

    HtmlPage none;
    // Continuing on a page that was never opened must throw instead of starting a new one.
    EXPECT_THROW(GridToHtml(none, grid, dir / "x.htm", "T", {}, {}, size, true, true, {}), PageWriteError);
}

TEST(GridToHtmlEmpty, TitleAndHeaderOnly) {
    testing::TempFolder dir;
    GridModel grid;
    grid.AddColumn("a", "A");
    // With the header off, the closing tag must directly follow the title row; with it on, one
    // header row stands between them. The grid has no rows, and its untouched default font gives
    // size 1, so the title has 2.
    for (bool header : {true, false}) {
        grid.SetHeader(header);
        HtmlPage page;
        int16_t size = 0;
        GridToHtml(page, grid, dir / "e.htm", "Empty", {}, {}, size, true, false, {});
        const std::string html = ReadBytes(dir / "e.htm");
        const std::string title = "SIZE=\"2\">Empty</FONT></TD>\r\n</TR>\r\n";
        const std::string headerRow =
            "<TR ALIGN=\"CENTER\" BGCOLOR=\"#c0c0c0\">\r\n<TD><FONT FACE=\"Tahoma\" COLOR=\"#000000\" "
            "SIZE=\"1\">A</FONT></TD>\r\n</TR>\r\n";
        EXPECT_NE(html.find(title + (header ? headerRow : "") + "</TABLE></CENTER>"), std::string::npos)
            << html;
    }
}

// A grid whose reading fails part way, as a window's grid may.
class FailingGrid : public GridModel {
public:
    // Row 1 reads normally, so the exception comes when part of the page has already been written.
    std::string CellFormattedText(int row, int column) const override {
        if (row == 2) throw std::runtime_error("grid gone");
        return GridModel::CellFormattedText(row, column);
    }
};

TEST(GridToHtmlFailures, OldPageKeptAndTheFailureShown) {
    testing::TempFolder dir;
    FailingGrid grid;
    grid.AddColumn("a", "A");
    // Filling a cell in row 2 gives the grid the row whose reading fails.
    grid.CellDetails(2, 1, "x");
    std::ofstream(dir / "old.htm", std::ios::binary) << "old page";
    {
        // The inner block destroys the unfinished page before the old file is read, so the check
        // covers the page's cleanup as well as the failed call.
        HtmlPage page;
        int16_t size = 0;
        EXPECT_THROW(GridToHtml(page, grid, dir / "old.htm", "T", {}, {}, size, true, false, {}),
                     std::runtime_error);
    }
    EXPECT_EQ(ReadBytes(dir / "old.htm"), "old page");

    // A page that cannot be put in place (a folder stands there): named with
    // its reason, and the caller is told not to open it.
    GridModel fine;
    fine.AddColumn("a", "A");
    // The folder has something in it, so it cannot simply be replaced by a file of that name.
    fs::create_directories(dir / "busy.htm" / "inside");
    ScriptedMessages messages;
    EXPECT_FALSE(ExportGridPage(messages, fine, dir / "busy.htm", "T", {}, {}, {}));
    ASSERT_EQ(messages.shown.size(), 1u);
    // A search from position 0 that must return 0 tests for a prefix; the reason after the colon
    // depends on the system and is left open.
    EXPECT_EQ(messages.shown[0].text.rfind("Could not write " + (dir / "busy.htm").string() + ": ", 0), 0u)
        << messages.shown[0].text;
    EXPECT_TRUE(fs::exists(dir / "busy.htm" / "inside"));
    // Only old.htm and the busy.htm folder remain, so the failed export left no temporary file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 2);

    // The same grid under a free name succeeds, which shows that the name alone caused the failure
    // above.
    EXPECT_TRUE(ExportGridPage(messages, fine, dir / "ok.htm", "T", {}, {}, {}));
    EXPECT_TRUE(fs::exists(dir / "ok.htm"));
}

}  // namespace
}  // namespace kvx
