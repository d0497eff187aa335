#pragma once
// The program's current printer: one for the whole application, which the
// print dialogs make the user's choice and every printing window prints on.
#include <QList>
#include <QPrinterInfo>

class QPrinter;

namespace kvx {

QPrinter& CurrentPrinter();
QList<QPrinterInfo> InstalledPrinters();

}  // namespace kvx
