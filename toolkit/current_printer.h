#pragma once
// The program's current printer: one for the whole application, which the
// print dialogs make the user's choice and every printing window prints on.
#include <QList>
#include <QPrinterInfo>

class QPrinter;

namespace kvx {

QPrinter& CurrentPrinter();
QList<QPrinterInfo> InstalledPrinters();

// A start that failed can leave a printer active for good: it then refuses
// every later change of its settings, the file name of a print to a file
// among them. The current printer is then replaced by a fresh one with the
// same settings (a reference taken before names the old one), so the next
// print works. Nothing happens to a printer that is idle or printing.
void RenewCurrentPrinterIfStuck();

}  // namespace kvx
