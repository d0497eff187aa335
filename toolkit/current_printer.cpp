#include "toolkit/current_printer.h"

#include <QPrinter>

namespace kvx {

QPrinter& CurrentPrinter() {
    // Created on first use, after the application object, and kept to the end
    // so a choice made in one window holds for every later print.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

QList<QPrinterInfo> InstalledPrinters() { return QPrinterInfo::availablePrinters(); }

}  // namespace kvx
