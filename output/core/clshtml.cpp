/*
 * Writes a report page as lines of HTML, handing each piece of markup to the page object. A page
 * is opened first, tables and cells follow in reading order, and closing adds the end tags before
 * the page is finished. Nothing here tracks open tables or rows, so the caller must pair the calls
 * itself. The colours and the picture outlive a page and carry over to the next.
 */
#include "output/core/clshtml.h"

#include "season/procedures.h"

namespace kvx {

namespace {

// One code table serves two arguments: a cell's align uses only the first field, its style only
// the start and end tags. Changing a row therefore touches both.
struct CellCode {
    const char* align;
    const char* start;
    const char* end;
};

// Any other code gives three empty strings; an empty start or end tag is still written as a line
// of its own.
CellCode CodeFor(int32_t code) {
    switch (code) {
        case 1: return {" ALIGN=CENTER", "<B>", "</B>"};
        case 2: return {" ALIGN=LEFT", "<I>", "</I>"};
        case 3: return {" ALIGN=RIGHT", "<B><I>", "</I></B>"};
        default: return {"", "", ""};
    }
}

}  // namespace

void clsHTML::OpenFile(const std::string& fileName) {
    // Opened first because the picture's reference is worked out from the page's own file.
    page_.Open(fileName);
    // An empty picture leaves the attribute bare, as pages always had it; a
    // path is quoted so a blank in a folder name cannot cut it.
    const std::string picture = PictureReference(page_.File(), picture_);
    page_.Item("<HTML><BODY MARGINWIDTH=10 MARGINHEIGHT=10 LEFTMARGIN=10 TOPMARGIN=10 BGCOLOR=" +
               HtmlEscape(backColour_) + " TEXT=" + HtmlEscape(textColour_) + " Background=" +
               (picture.empty() ? std::string() : "\"" + picture + "\"") + "> <center>");
}

void clsHTML::OpenGrid(bool, int16_t width) {
    if (width != 0)
        page_.Item("<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=1 WIDTH=" + std::to_string(width) +
                   " BGCOLOR=#999999>");
    else
        page_.Item("<TABLE BORDER=0 CELLPADDING=3 CELLSPACING=1 BGCOLOR=#999999>");
}

void clsHTML::CloseGrid() { page_.Item("</TD></TR></TABLE>"); }
void clsHTML::CloseRow() { page_.Item("</TR>"); }
void clsHTML::AddBreak() { page_.Item("<BR>"); }

void clsHTML::CloseFile() {
    page_.Item("</CENTER></BODY></HTML>");
    page_.Close();
}

void clsHTML::CellString(uint8_t, uint8_t rowStart, int32_t style, int32_t align, int32_t width,
                         std::string_view text) {
    Cell(rowStart, style, align, width, text, false);
}

void clsHTML::CellMarkup(uint8_t, uint8_t rowStart, int32_t style, int32_t align, int32_t width,
                         std::string_view html) {
    Cell(rowStart, style, align, width, html, true);
}

void clsHTML::Cell(uint8_t rowStart, int32_t style, int32_t align, int32_t width,
                   std::string_view text, bool markup) {
    if (rowStart == 1) page_.Item("<TR>");
    page_.Item("<TD WIDTH=" + std::to_string(width) + CodeFor(align).align +
               " BGCOLOR=" + HtmlEscape(backColour_) + ">");
    page_.Item("<FONT FACE=Arial, Helvetica, Sans-Serif SIZE=2 Color=" + HtmlEscape(textColour_) + ">");
    page_.Item(CodeFor(style).start);
    if (text.empty()) {
        page_.Item("&nbsp;");
    } else {
        std::string line;
        size_t plainFrom = 0;  // start of the run of ordinary characters not yet added
        // Leaves plainFrom alone, so each caller inside the loop must move it past the character
        // it replaces.
        auto addRun = [&](size_t to) {
            const std::string_view run = text.substr(plainFrom, to - plainFrom);
            line += markup ? std::string(run) : HtmlEscape(run);
        };
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // The zero past the end is neither a blank nor a line feed, so a final line end still
            // gives its break.
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (c == '\r' || c == '\n') {
                addRun(i);
                plainFrom = i + 1;
                // The CR of a CR LF pair is dropped and the LF writes the line, so the pair gives
                // one break.
                if (next != '\n') {
                    page_.Item(line + "<BR>");
                    line.clear();
                }
            } else if (c == ' ' && next == ' ') {
                // A blank followed by another becomes a non-breaking one and the last stays
                // ordinary: four blanks give three non-breaking ones and a space.
                addRun(i);
                plainFrom = i + 1;
                line += "&nbsp;";
            }
        }
        // Adds what follows the last break; after a final line end this is nothing, and an empty
        // line is written.
        addRun(text.size());
        page_.Item(line);
    }
    page_.Item(CodeFor(style).end);
    page_.Item("</FONT>");
    page_.Item("</TD>");
}

void clsHTML::BColor(const std::string& colour) { backColour_ = colour; }

void clsHTML::BPic(const std::string& path) {
    if (FileExists(path)) picture_ = path;
}

}  // namespace kvx
