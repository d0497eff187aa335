#include "toolkit/clsprintdialog.h"

#include "toolkit/core/raised_error.h"
#include "toolkit/current_printer.h"
#include "toolkit/gcommondialog.h"
#include "toolkit/print_file_questions.h"

#include <QPrintDialog>
#include <QPrinter>

namespace kvx {

QString clsPrintDialog::PrinterToMakeCurrent(const QString& chosen, const QString& current,
                                             const QStringList& installed) {
    // Whole names: two printers that share a long prefix are still two printers.
    if (chosen.compare(current, Qt::CaseInsensitive) == 0) return {};
    QString found;
    for (const QString& name : installed)
        if (name.compare(chosen, Qt::CaseInsensitive) == 0) found = name;
    return found;
}

bool clsPrintDialog::ShowPrinter(QWidget* owner) {
    QPrinter& current = CurrentPrinter();
    // The dialog works on a copy of the current printer's settings, so a
    // cancelled dialog leaves the current printer exactly as it was.
    QPrinter chosen(QPrinter::HighResolution);
    if (!current.printerName().isEmpty()) chosen.setPrinterName(current.printerName());
    chosen.setPageOrientation(current.pageLayout().orientation());
    chosen.setDuplex(current.duplex());
    chosen.setCopyCount(current.copyCount());

    QPrintDialog dlg(&chosen, owner);
    AskPrintFileQuestionsPlainly(dlg);
    GCommonDialog::ApplyPrintFlags(dlg, chosen, Flags);
    dlg.setMinMax(Min(), Max());
    if (FromPage() >= 1 && FromPage() <= ToPage()) dlg.setFromTo(FromPage(), ToPage());
    if (dlg.exec() != QDialog::Accepted) {
        if (CancelError) throw RaisedError(kCancelError, kSource, "Cancel.");
        return false;
    }

    Flags = GCommonDialog::ReturnedPrintFlags(Flags, chosen);
    // Only a page range chosen in the dialog has pages; with all pages or the
    // selection the dialog reports none, and the pages it showed stand.
    if (chosen.printRange() == QPrinter::PageRange) range_.StoreChosen(chosen.fromPage(), chosen.toPage());

    if (!chosen.outputFileName().isEmpty()) {
        current.setOutputFileName(chosen.outputFileName());
    } else {
        current.setOutputFileName(QString());
        QStringList installed;
        for (const QPrinterInfo& info : InstalledPrinters()) installed << info.printerName();
        const QString next = PrinterToMakeCurrent(chosen.printerName(), current.printerName(), installed);
        if (!next.isEmpty()) current.setPrinterName(next);
    }
    current.setCopyCount(chosen.copyCount());
    current.setDuplex(chosen.duplex());
    current.setPageOrientation(chosen.pageLayout().orientation());
    return true;
}

}  // namespace kvx
