#include "output/grid_printing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextDocument>
#include <filesystem>
#include <system_error>

#include "output/core/grid_to_html.h"
#include "output/core/print_grid.h"
#include "output/qt_print_surface.h"
#include "platform/files.h"
#include "platform/qt/twips.h"
#include "platform/services.h"
#include "season/procedures.h"
#include "toolkit/current_printer.h"
#include "toolkit/mouse.h"

namespace kvx {

namespace {

constexpr int32_t kHourglass = 11;

double ScreenWidthTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() * TwipsPerPixel() : 0;
}

}  // namespace

bool PrintGrid(const GridReader& grid, const std::string& heading, const std::string& footer,
               std::optional<GridFont>& headingFont, bool showDialog, bool endDocument, float scale,
               int16_t fontSize, MessageService& messages, const PrintDialogFunction& dialog) {
    CMouse mouse;
    mouse.SetPointer(kHourglass);
    QtPrintSurface printer(CurrentPrinter());
    PrintGridContext context;
    context.screenWidth = ScreenWidthTwips();
    context.twipsPerPixel = TwipsPerPixel();
    context.printDialog = dialog;
    context.messages = &messages;
    return PrintGrid(printer, grid, heading, footer, headingFont, showDialog, endDocument, scale,
                     fontSize, context);
}

bool PrintGridViaHtml(const GridReader& grid, const HtmlFragment& title, const HtmlFragment& textBefore,
                      const HtmlFragment& textAfter, const std::string& backgroundPicture,
                      MessageService& messages, const PrintDialogFunction& dialog) {
    const std::filesystem::path path = ProgramFolder() / kTempPrintPage;
    try {
        if (FileExists(path)) {
            std::error_code ec;
            if (!std::filesystem::remove(path, ec) && ec) throw PageWriteError(path, ec.message());
        }
        HtmlPage page;
        int16_t size = 0;
        GridToHtml(page, grid, path, title, textBefore, textAfter, size, true, false, backgroundPicture);
    } catch (const PageWriteError& e) {
        ShowPageWriteError(messages, e);
        return false;
    }
    QTextDocument document;
    if (!LoadPageDocument(document, QString::fromStdString(path.string()))) {
        messages.Show("Could not print " + path.string() + ": the page cannot be read.");
        return false;
    }
    return PrintDocument(document, messages, dialog);
}

}  // namespace kvx
