/*
 * Prints a QTextDocument, or an HTML page file loaded into one, on the shared current printer. A
 * page file goes through LoadPageDocument and then PrintDocument, where the dialog comes first,
 * then the check that there is somewhere to print, then the split between a file print and a
 * direct print. A cancelled dialog returns false silently; the other failures are shown through
 * the message service before false is returned, so a caller need not report them again.
 */
#include "output/print_document.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

#include "output/file_print.h"
#include "platform/qt/guarded_document.h"
#include "platform/services.h"
#include "platform/values.h"
#include "toolkit/clsprintdialog.h"
#include "toolkit/current_printer.h"

namespace kvx {

bool ShowPrintDialog(QWidget* owner) {
    clsPrintDialog dialog;
    return dialog.ShowPrinter(owner);
}

bool PrintsWithoutAsking(const QString& printerName, const QString& outputFileName) {
    return outputFileName.isEmpty() && !printerName.isEmpty();
}

bool MayPrintWithoutDialog(QWidget* owner) {
    // The dialog opens only when the rule on the left fails; a named printer with no file name
    // never reaches it.
    const QPrinter& printer = CurrentPrinter();
    return PrintsWithoutAsking(printer.printerName(), printer.outputFileName()) || ShowPrintDialog(owner);
}

bool PrintDocument(QTextDocument& document, MessageService& messages, const PrintDialogFunction& dialog) {
    // An empty function means no dialog. The printer is looked at only afterwards, so the checks
    // below see what the user chose in it.
    if (dialog && !dialog()) return false;
    QPrinter& printer = CurrentPrinter();
    if (printer.outputFileName().isEmpty() && printer.printerName().isEmpty()) {
        messages.Show("No printer is installed.");
        return false;
    }
    // Here the document is painted on the file print's device, and Save gives a message on failure
    // or nothing on success. The state check further down applies to direct prints only.
    if (FilePrint::PrintsToFile(printer)) {
        FilePrint file(printer);
        document.print(&file.Device());
        if (const auto failure = file.Save()) {
            messages.Show(*failure);
            return false;
        }
        return true;
    }
    document.print(&printer);
    // A printer that would not start is left active with nothing printed.
    const QPrinter::PrinterState state = printer.printerState();
    if (state == QPrinter::Error || state == QPrinter::Aborted || state == QPrinter::Active) {
        RenewCurrentPrinterIfStuck();
        messages.Show("The document could not be printed: the printer reported an error.");
        return false;
    }
    return true;
}

bool PrintPageFile(const QString& pagePath, MessageService& messages, const PrintDialogFunction& dialog) {
    GuardedDocument document;
    if (!LoadPageDocument(document, pagePath)) {
        messages.Show("Could not print " + pagePath.toStdString() + ": the page cannot be read.");
        return false;
    }
    return PrintDocument(document, messages, dialog);
}

bool LoadPageDocument(QTextDocument& document, const QString& pagePath) {
    QFile file(pagePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // The bytes are turned from code page 1252 into UTF-8, which fromStdString expects: an é
    // stored as the byte E9 becomes C3 A9. Reading the file as UTF-8 directly would spoil such
    // letters.
    const std::string text = Cp1252ToUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // Pictures named relative to the page are found beside it.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(pagePath).absolutePath() + "/"));
    // The slash that ends the base makes it a folder: for /a/b/page.html the base is /a/b/.
    // Without it, b would count as a file name and pictures would be looked for in /a/.
    document.setHtml(QString::fromStdString(text));
    return true;
}

}  // namespace kvx
