#include "output/core/print_grid.h"

#include "output/core/grid_to_html.h"

#include <cmath>
#include <vector>

#include "platform/services.h"
#include "platform/values.h"

namespace kvx {

void CopyFontToPrinter(PrintSurface& printer, const GridFont& font) {
    // A printer without the face or size keeps what it had; the printout is
    // still worth having.
    auto attempt = [](auto&& set) {
        try {
            set();
        } catch (...) {
        }
    };
    attempt([&] { printer.SetFontBold(font.Bold); });
    attempt([&] { printer.SetFontItalic(font.Italic); });
    attempt([&] { printer.SetFontSize(font.Size); });
    attempt([&] { printer.SetFontName(font.Name); });
    attempt([&] { printer.SetFontStrikethrough(font.Strikethrough); });
    attempt([&] { printer.SetFontUnderline(font.Underline); });
}

float PrintScale(float scale, double screenWidth, double gridWidth) {
    constexpr float kCap = 0.99f;
    if (scale == 0) scale = gridWidth > 0 ? static_cast<float>(screenWidth / gridWidth) : kCap;
    if (scale > kCap) scale = kCap;
    return scale;
}

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    lines.push_back(text.substr(from));
    return lines;
}

class Printout {
public:
    Printout(PrintSurface& printer, const GridReader& grid, const GridFont& body,
             const GridFont& headingFont, float scale, double twipsPerPixel)
        : p_(printer), grid_(grid), body_(body), headingFont_(headingFont), scale_(scale),
          twipsPerPixel_(twipsPerPixel) {}

    void Run(const std::string& heading, const std::string& footer, bool endDocument) {
        const double pageWidth = p_.ScaleWidth();
        tableWidth_ = pageWidth * scale_;
        headingLines_ = SplitLines(heading);
        footerLines_ = SplitLines(footer);
        const int headingCount = static_cast<int>(headingLines_.size());
        const int footerCount = static_cast<int>(footerLines_.size());

        CopyFontToPrinter(p_, headingFont_);
        const double headingHeight = p_.LineHeight();
        CopyFontToPrinter(p_, body_);
        const double lineHeight = p_.LineHeight();
        if (!(lineHeight >= 1) || !(headingHeight >= 1))
            throw PrintError("The printer reports no line height for the font: nothing was printed.");
        const double pageHeight = p_.ScaleHeight();
        const int linesPerPage = static_cast<int>(std::floor(pageHeight / lineHeight)) - 1;
        // A page holds the heading, the header line, one row, the closing
        // rule's line and the footer, or the printout would never end.
        const bool header = grid_.Header();
        const double footerHeight = footerCount * headingHeight;
        if (headingCount + (header ? 1 : 0) + 2 + footerCount > linesPerPage + 1 ||
            headingCount * headingHeight + ((header ? 1 : 0) + 2) * lineHeight + footerHeight > pageHeight)
            throw PrintError("The heading, header line and footer do not fit on the page: nothing was printed.");

        PrintCentred(headingLines_);
        int count = headingCount;

        CopyFontToPrinter(p_, body_);
        left_ = RoundHalfEven(pageWidth / 2 - tableWidth_ / 2);
        double rowTop = RoundHalfEven(p_.CurrentY());
        p_.SetCurrentX(left_);

        const double gridWidth = GridWidth();
        int row = 1;
        bool headerNext = header;
        if (!header) ++count;
        // The count at which the current page's table starts: a page holding
        // more lines than that has a table to close. Later pages of a grid
        // without a header start at 0, or a last page with fewer rows than
        // the heading has lines would be left without its rule and footer.
        int tableStart = headingCount;
        while (headerNext || row <= grid_.Rows()) {
            PrintRow(headerNext ? 0 : row, rowTop, gridWidth);
            rowTop = p_.CurrentY();
            if (headerNext)
                headerNext = false;
            else
                ++row;
            ++count;
            // Lines are counted in the body font; a taller heading font could
            // still push the footer off the page, so the room left counts too.
            const bool noRoom = p_.CurrentY() + 2 * lineHeight + footerHeight > pageHeight;
            const bool rowsLeft = headerNext || row <= grid_.Rows();
            if (count > linesPerPage - (footerCount + 1) || (noRoom && rowsLeft)) {
                p_.SetCurrentX(left_);
                p_.Line(tableWidth_, 0);
                p_.Print("", true);
                PrintCentred(footerLines_);
                p_.Print("", true);
                p_.NewPage();
                count = 0;
                tableStart = 0;
                if (header) {
                    PrintCentred(headingLines_);
                    count = tableStart = headingCount;
                    // The header line heads every page that has rows.
                    headerNext = row <= grid_.Rows();
                }
                CopyFontToPrinter(p_, body_);
                p_.SetCurrentX(left_);
                rowTop = p_.CurrentY();
            }
        }
        if (count > tableStart) {
            p_.Line(tableWidth_, 0);
            p_.SetCurrentX(left_);
            PrintCentred(footerLines_);
        }
        if (endDocument) {
            p_.EndDoc();
        } else {
            p_.Print("", true);
            p_.Print("", true);
        }
    }

private:
    // Column offsets are shares of the grid's width on screen; a grid that
    // reports no width is measured by its visible columns instead.
    double GridWidth() const {
        if (grid_.Width() > 0) return grid_.Width();
        double sum = 0;
        for (int c = 1; c <= grid_.Columns(); ++c)
            if (grid_.ColumnVisible(c)) sum += grid_.ColumnWidth(c) * twipsPerPixel_;
        return sum > 0 ? sum : 1;
    }

    void PrintCentred(const std::vector<std::string>& lines) {
        CopyFontToPrinter(p_, headingFont_);
        for (const std::string& line : lines) {
            p_.SetCurrentX(p_.ScaleWidth() / 2 - p_.TextWidth(line) / 2);
            p_.Print(line, true);
        }
    }

    void PrintRow(int row, double rowTop, double gridWidth) {
        p_.Line(tableWidth_, 0);
        p_.SetCurrentX(left_);
        double offset = 0;
        int previous = 0;
        for (int position = 1; position <= grid_.Columns(); ++position) {
            const int column = ColumnAtPosition(grid_, position);
            if (!grid_.ColumnVisible(column)) continue;
            if (previous != 0)
                offset += tableWidth_ * (grid_.ColumnWidth(previous) * twipsPerPixel_) / gridWidth;
            previous = column;
            p_.SetCurrentX(left_ + offset);
            p_.SetCurrentY(rowTop);
            p_.Line(0, p_.TextHeight("T"));
            p_.SetCurrentY(rowTop);
            p_.SetCurrentX(p_.CurrentX() + 10);
            if (row == 0) {
                p_.SetFontBold(true);
                p_.Print(grid_.ColumnHeader(grid_.ColumnKey(column)), false);
                CopyFontToPrinter(p_, body_);
            } else {
                CopyFontToPrinter(p_, grid_.CellFont(row, column));
                p_.SetFontSize(body_.Size);
                p_.Print(grid_.CellFormattedText(row, column), false);
            }
        }
        p_.SetCurrentY(rowTop);
        p_.SetCurrentX(left_ + tableWidth_);
        p_.Line(0, p_.TextHeight("T"));
        p_.SetCurrentY(rowTop);
        p_.Print("", true);
        p_.SetCurrentX(left_);
    }

    PrintSurface& p_;
    const GridReader& grid_;
    GridFont body_, headingFont_;
    float scale_;
    double twipsPerPixel_;
    double tableWidth_ = 0, left_ = 0;
    std::vector<std::string> headingLines_, footerLines_;
};

}  // namespace

bool PrintGrid(PrintSurface& printer, const GridReader& grid, const std::string& heading,
               const std::string& footer, std::optional<GridFont>& headingFont, bool showDialog,
               bool endDocument, float scale, int16_t fontSize, const PrintGridContext& context) {
    try {
        const GridFont gridFont = grid.Font();
        scale = PrintScale(scale, context.screenWidth, grid.Width());
        GridFont body;
        body.Name = gridFont.Name;
        body.Size = fontSize >= 1 ? fontSize : gridFont.Size;
        if (!headingFont) {
            GridFont created;
            created.Name = gridFont.Name;
            headingFont = created;
        }
        // The page is measured only after the dialog: the user may choose
        // another printer or paper there.
        if (showDialog && context.printDialog && !context.printDialog()) return false;
        Printout(printer, grid, body, *headingFont, scale, context.twipsPerPixel)
            .Run(heading, footer, endDocument);
        return true;
    } catch (const std::exception& e) {
        try {
            printer.KillDoc();
        } catch (...) {
        }
        if (context.messages) context.messages->Show(e.what());
        return false;
    }
}

}  // namespace kvx
