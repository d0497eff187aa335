#include "toolkit/current_printer.h"

#include <QPrinter>
#include <memory>
#include <vector>

namespace kvx {

namespace {

QPrinter*& Current() {
    // Created on first use, after the application object, and kept to the end
    // so a choice made in one window holds for every later print.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return printer;
}

}  // namespace

QPrinter& CurrentPrinter() { return *Current(); }

void RenewCurrentPrinterIfStuck() {
    QPrinter& old = CurrentPrinter();
    if (old.printerState() != QPrinter::Active || old.paintingActive()) return;
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!old.printerName().isEmpty()) fresh->setPrinterName(old.printerName());
    if (!old.outputFileName().isEmpty()) fresh->setOutputFileName(old.outputFileName());
    fresh->setPageLayout(old.pageLayout());
    fresh->setCopyCount(old.copyCount());
    fresh->setDuplex(old.duplex());
    fresh->setColorMode(old.colorMode());
    fresh->setDocName(old.docName());
    // The stuck one stays alive: a print that failed on it may still hold it.
    static std::vector<std::unique_ptr<QPrinter>> retired;
    retired.emplace_back(Current());
    Current() = fresh.release();
}

QList<QPrinterInfo> InstalledPrinters() { return QPrinterInfo::availablePrinters(); }

}  // namespace kvx
