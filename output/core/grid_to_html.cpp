/*
 * Renders a grid as one HTML table, sent piece by piece to an HtmlPage that holds the page until
 * it is closed. GridToHtml opens or continues the page, writes the text before, a title row, an
 * optional header row and the visible rows, then the text after. Columns are taken in display
 * order through ColumnAtPosition, and font and colours pass through the two small converters
 * first. The page object carries the state between calls, so several grids can share one page if
 * only the last call closes it. ExportGridPage wraps a single call and turns a page error into a
 * message.
 */
#include "output/core/grid_to_html.h"

#include <cstdio>

#include "platform/values.h"
#include "season/procedures.h"

namespace kvx {

int16_t HtmlFontSize(double points) {
    if (points == 8 || points == 9) return 4;
    if (points == 10 || points == 11) return 3;
    if (points == 12) return 2;
    return 1;
}

std::string HtmlColourText(int64_t colour, const std::string& systemText) {
    // Only bit 31 marks a system colour: a plain colour such as navy
    // (&H800000) also starts with an 8 in hex.
    const auto value = static_cast<uint32_t>(colour);
    // The cast keeps the low 32 bits, so a negative stored value is tested the same way:
    // -2147483633 is 0x8000000F and counts as a system colour.
    if (value & 0x80000000u) return systemText;
    char text[8];
    // The lowest byte is red and is printed first: 0x800000 has red 0, green 0, blue 80 and gives
    // "000080". Six digits and the closing null fit in the buffer.
    std::snprintf(text, sizeof text, "%02X%02X%02X", value & 0xFF, (value >> 8) & 0xFF,
                  (value >> 16) & 0xFF);
    return text;
}

namespace {

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// CR LF pairs as line breaks of the page.
std::string WithBreaks(std::string text) {
    // Ends because the replacement holds no CR LF. A lone CR or LF stays as it is.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "<br>");
    return text;
}

}  // namespace

int ColumnAtPosition(const GridReader& grid, int position) {
    // The last column is returned without its order being looked at, so the result is a real
    // column whenever the grid has one.
    int column = 1;
    while (column < grid.Columns() && grid.ColumnOrder(column) != position) ++column;
    return column;
}

void GridToHtml(HtmlPage& page, const GridReader& grid, const std::filesystem::path& file,
                const HtmlFragment& title, const HtmlFragment& textBefore,
                const HtmlFragment& textAfter, int16_t& fontSize, bool closePage,
                bool continuePage, const std::string& backgroundPicture) {
    // Checked before anything is written, so a refused call leaves the page untouched.
    if (continuePage && !page.IsOpen()) throw PageWriteError(file, "no page is open to continue");
    if (!continuePage) page.Open(file);

    const GridFont font = grid.Font();
    const std::string face = Quoted(HtmlEscape(font.Name));
    const int16_t size = HtmlFontSize(font.Size);
    // From here the caller's size applies only to the text before the table; title, header and
    // cells use the size computed from the grid's font.
    if (fontSize == 0) fontSize = size;
    const std::string sizeText = std::to_string(size);

    if (!continuePage) {
        page.Item("<HTML>");
        page.Item("<BODY background=" + Quoted(PictureReference(page.File(), backgroundPicture)) +
                  "><CENTER>");
    }
    if (!textBefore.Empty())
        page.Item("<P><FONT FACE=" + face + "COLOR=\"#000000\"SIZE=" + Quoted(std::to_string(fontSize)) +
                  ">" + WithBreaks(textBefore.Html()) + "</P>");
    page.Item("<TABLE  border=3 cellpadding=3 cellspacing=0>");

    const std::string greyRow = "<TR ALIGN=\"CENTER\" BGCOLOR=\"#c0c0c0\">";
    page.Item(greyRow);
    // The span counts hidden columns too, and the number keeps a leading blank: three columns give
    // " 3". The title is one size above the cells.
    page.Item("<TD COLSPAN=" + Quoted(IntTextBlank(grid.Columns())) + "><FONT FACE=" + face +
              "COLOR=\"#000000\"SIZE=" + Quoted(std::to_string(size + 1)) + ">" + title.Html() +
              "</FONT></TD>");
    page.Item("</TR>");

    const int columns = grid.Columns();
    if (grid.Header()) {
        page.Item(greyRow);
        for (int position = 1; position <= columns; ++position) {
            const int column = ColumnAtPosition(grid, position);
            if (!grid.ColumnVisible(column)) continue;
            page.Item("<TD><FONT FACE=" + face + " COLOR=\"#000000\" SIZE=" + Quoted(sizeText) + ">" +
                      HtmlEscape(grid.ColumnHeader(grid.ColumnKey(column))) + "</FONT></TD>");
        }
        page.Item("</TR>");
    }

    const std::string back = HtmlColourText(grid.BackColor(), "c0c0c0");
    const std::string fore = HtmlColourText(grid.ForeColor(), "000000");
    // Decided once for the whole table; without a colour of their own the rows let the picture
    // show through.
    const std::string rowStart =
        FileExists(backgroundPicture) ? "<TR>" : "<TR BGCOLOR=" + Quoted("#" + back) + ">";
    for (int row = 1; row <= grid.Rows(); ++row) {
        if (!grid.RowVisible(row)) continue;
        page.Item(rowStart);
        for (int position = 1; position <= columns; ++position) {
            const int column = ColumnAtPosition(grid, position);
            if (!grid.ColumnVisible(column)) continue;
            std::string text = HtmlEscape(grid.CellFormattedText(row, column));
            if (grid.CellFont(row, column).Bold) text = "<B>" + text + "</B>";
            // An empty cell gets a non-breaking space in the background colour, so the cell has
            // content but nothing is seen.
            const bool empty = text.empty();
            page.Item("<TD><FONT FACE=" + face + " COLOR=" + Quoted("#" + (empty ? back : fore)) +
                      " SIZE=" + Quoted(sizeText) + ">" + (empty ? "&nbsp;" : text) + "</FONT></TD>");
        }
        page.Item("</TR>");
    }
    // Write adds no line end, unlike Item, so whatever follows stands on the same line as the
    // closing tag.
    page.Write("</TABLE>");

    if (!textAfter.Empty()) page.Item("<P>" + WithBreaks(textAfter.Html()) + "</P>");
    if (closePage) {
        page.Item("</CENTER></BODY>");
        page.Item("</HTML>");
        page.Close();
    } else {
        // The page stays open, so the next call must pass continuePage true to add to it.
        page.Item("<br><br>");
    }
}

bool ExportGridPage(MessageService& messages, const GridReader& grid,
                    const std::filesystem::path& file, const HtmlFragment& title,
                    const HtmlFragment& textBefore, const HtmlFragment& textAfter,
                    const std::string& backgroundPicture) {
    HtmlPage page;
    int16_t size = 0;
    try {
        // Size 0 asks for the computed size. Only PageWriteError is caught below; any other
        // exception, such as one from reading the grid, goes on to the caller.
        GridToHtml(page, grid, file, title, textBefore, textAfter, size, true, false, backgroundPicture);
        return true;
    } catch (const PageWriteError& e) {
        ShowPageWriteError(messages, e);
        return false;
    }
}

}  // namespace kvx
