#pragma once
// Prints a grid as a ruled table: centred heading lines, the columns in their
// on-screen order and proportions scaled to the page, one printed line per
// grid row, and at each page break the footer and, for a grid with a header,
// the heading and header line again. Pure over the print surface, so the
// whole printout can be checked without a printer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "output/core/print_surface.h"
#include "toolkit/core/grid_reader.h"

namespace kvx {

class MessageService;

// Sets the printer font from `font` (bold, italic, size, name, strikethrough,
// underline, in that order); a setting the printer refuses is skipped.
void CopyFontToPrinter(PrintSurface& printer, const GridFont& font);

// What PrintGrid needs of the screen and the user.
struct PrintGridContext {
    // Screen width in twips, for scale 0.
    double screenWidth = 0;
    // Screen twips per pixel: column widths are pixels.
    double twipsPerPixel = 15;
    // The print dialog; false when the user cancelled. Called only when the
    // caller asks for the dialog, before the page is measured.
    std::function<bool()> printDialog;
    MessageService* messages = nullptr;
};

// The scale a table is printed at: 0 takes screen width / grid width (a grid
// of width 0 prints at the cap), and anything above 0.99 is 0.99.
float PrintScale(float scale, double screenWidth, double gridWidth);

// heading and footer: lines separated by CR LF. headingFont: empty takes a new
// font of the grid's font name, stored back. showDialog: the dialog first;
// Cancel prints nothing. endDocument: end the job, else two empty lines and the
// job stays open. fontSize below 1 takes the grid's. Failures end the job and
// are shown through the context's messages; returns true when printed.
bool PrintGrid(PrintSurface& printer, const GridReader& grid, const std::string& heading,
               const std::string& footer, std::optional<GridFont>& headingFont, bool showDialog,
               bool endDocument, float scale, int16_t fontSize, const PrintGridContext& context);

}  // namespace kvx
