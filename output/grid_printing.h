#pragma once
// The windows' "Print" and "HTML Print" commands for any grid: on the current
// printer, with the hourglass, the print dialog and failures shown.
#include <cstdint>
#include <optional>
#include <string>

#include "output/core/html_page.h"
#include "output/print_document.h"
#include "toolkit/core/grid_reader.h"

class QPaintDevice;
class QWidget;

namespace kvx {

class MessageService;

// The grid printed on the current printer (the core PrintGrid with the
// screen's width and pixel size). Returns true when printed.
bool PrintGrid(const GridReader& grid, const std::string& heading, const std::string& footer,
               std::optional<GridFont>& headingFont, bool showDialog, bool endDocument,
               float scale, int16_t fontSize, MessageService& messages,
               const PrintDialogFunction& dialog = [] { return ShowPrintDialog(); });

// Writes the grid to "~Temp.htm" in the program folder (the old one deleted
// first) and prints that page after the dialog; the page stays on disk. A
// page that cannot be written or printed is reported. Returns true when
// printed.
bool PrintGridViaHtml(const GridReader& grid, const HtmlFragment& title,
                      const HtmlFragment& textBefore, const HtmlFragment& textAfter,
                      const std::string& backgroundPicture, MessageService& messages,
                      const PrintDialogFunction& dialog = [] { return ShowPrintDialog(); });

}  // namespace kvx
