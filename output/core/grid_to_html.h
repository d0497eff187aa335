#pragma once
// Any grid of the program as an HTML page that looks like the grid on screen:
// its font, colours and column order, one table per grid.
#include <cstdint>
#include <filesystem>
#include <string>

#include "output/core/html_page.h"
#include "toolkit/core/grid_reader.h"

namespace kvx {

class MessageService;

// The HTML font size for a grid font size: 8 or 9 "4", 10 or 11 "3", 12 "2",
// anything else (8.25 too) "1".
int16_t HtmlFontSize(double points);
// A stored colour as the six hex digits of a page ("FF0000"); a system colour
// (bit 31 set) gives `systemText`.
std::string HtmlColourText(int64_t colour, const std::string& systemText);

// The column shown at display position `position` (from 1): the first whose
// order is that position, the last column when none before it is. Both the
// pages and the printouts find columns so.
int ColumnAtPosition(const GridReader& grid, int position);

// Writes the grid as a table. continuePage false starts a new page for `file`
// on `page` (a page still open there is discarded); true appends to the page
// already open on `page` (`file` unused; PageWriteError when none is open).
// fontSize 0 takes the computed size and stores it back. closePage ends the
// page and puts it in place; otherwise the page stays open after a spacer.
// backgroundPicture is the shared picture path: named in the page head, and
// rows go uncoloured while the file exists. Throws PageWriteError.
void GridToHtml(HtmlPage& page, const GridReader& grid, const std::filesystem::path& file,
                const HtmlFragment& title, const HtmlFragment& textBefore,
                const HtmlFragment& textAfter, int16_t& fontSize, bool closePage,
                bool continuePage, const std::string& backgroundPicture);

// The "Export to HTML" commands: one grid on a new page, closed. A failure is
// shown ("Could not write ...") and false returned, so the caller does not
// open the page.
bool ExportGridPage(MessageService& messages, const GridReader& grid,
                    const std::filesystem::path& file, const HtmlFragment& title,
                    const HtmlFragment& textBefore, const HtmlFragment& textAfter,
                    const std::string& backgroundPicture);

// The pages the windows export to, in the program folder, and the one "HTML
// Print" writes and prints.
inline constexpr const char* kStandingsPage = "KorvexStandings.htm";
inline constexpr const char* kStatsPage = "KorvexStats.htm";
inline constexpr const char* kLinesPage = "KorvexLines.htm";
inline constexpr const char* kPicksPage = "KorvexPicks.htm";
inline constexpr const char* kPowerPage = "Power.htm";
inline constexpr const char* kTempPrintPage = "~Temp.htm";

}  // namespace kvx
