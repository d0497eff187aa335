/*
 * Two ways to print a grid. The direct way wraps the current printer in a print surface, fills a
 * context with screen measures, the dialog and the message service, and hands both to the core
 * PrintGrid overload. The other writes the grid as an HTML page to a fixed file in the program
 * folder, then prints that file. Both return false on failure, and the HTML way stops before the
 * dialog if the page cannot be written.
 */
#include "output/grid_printing.h"

#include <QGuiApplication>
#include <QScreen>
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
constexpr int32_t kDefaultPointer = 0;

// The hourglass covers the printing, not the questions asked on the way: the
// dialog and any message get the ordinary pointer back while they are shown.
class OrdinaryPointerWhileAsking : public MessageService {
public:
    OrdinaryPointerWhileAsking(CMouse& mouse, MessageService& inner) : mouse_(mouse), inner_(inner) {}
    MsgAnswer Show(std::string_view text, std::string_view title, MsgButtons buttons, MsgIcon icon) override {
        mouse_.SetPointer(kDefaultPointer);
        const MsgAnswer answer = inner_.Show(text, title, buttons, icon);
        mouse_.SetPointer(kHourglass);
        return answer;
    }

private:
    CMouse& mouse_;
    MessageService& inner_;
};

double ScreenWidthTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the width is 0. A screen 1600 pixels wide at 15 twips per pixel
    // gives 24000.
    return screen ? screen->geometry().width() * TwipsPerPixel() : 0;
}

}  // namespace

bool PrintGrid(const GridReader& grid, const std::string& heading, const std::string& footer,
               std::optional<GridFont>& headingFont, bool showDialog, bool endDocument, float scale,
               int16_t fontSize, MessageService& messages, const PrintDialogFunction& dialog) {
    // Nothing below resets the pointer after printing; that is left to the end of this object's
    // life. The wrapper and the dialog lambda hold references to it, so it is declared before
    // them.
    CMouse mouse;
    mouse.SetPointer(kHourglass);
    OrdinaryPointerWhileAsking asking(mouse, messages);
    QtPrintSurface printer(CurrentPrinter());
    PrintGridContext context;
    context.screenWidth = ScreenWidthTwips();
    context.twipsPerPixel = TwipsPerPixel();
    // An empty function leaves the context's printDialog as it was constructed.
    if (dialog)
        context.printDialog = [&] {
            mouse.SetPointer(kDefaultPointer);
            const bool confirmed = dialog();
            mouse.SetPointer(kHourglass);
            return confirmed;
        };
    context.messages = &asking;
    return PrintGrid(printer, grid, heading, footer, headingFont, showDialog, endDocument, scale,
                     fontSize, context);
}

bool PrintGridViaHtml(const GridReader& grid, const HtmlFragment& title, const HtmlFragment& textBefore,
                      const HtmlFragment& textAfter, const std::string& backgroundPicture,
                      MessageService& messages, const PrintDialogFunction& dialog) {
    const std::filesystem::path path = ProgramFolder() / kTempPrintPage;
    try {
        if (FileExists(path)) {
            // remove also returns false without an error when the file has vanished since the
            // check, so only a set error code counts as failure.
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
    return PrintPageFile(QString::fromStdString(path.string()), messages, dialog);
}

}  // namespace kvx
