#pragma once
// Printing a finished document on the program's current printer: the HTML
// pages of the windows' "HTML Print" commands, and the document viewer; and
// the rule for every print that has no dialog of its own.
#include <QString>
#include <functional>

class QTextDocument;
class QWidget;

namespace kvx {

class MessageService;

// A print dialog: true when the user confirmed. The default is the program's
// print dialog over the current printer.
using PrintDialogFunction = std::function<bool()>;
bool ShowPrintDialog(QWidget* owner = nullptr);

// Whether a print that has no dialog of its own may go ahead. It prints at
// once on a printer; but where the current printer is a file (one chosen for
// an earlier print keeps its name) or nothing (none is installed), its pages
// would silently replace a file chosen for another print, or fail: the print
// dialog is asked first, and a cancelled dialog prints nothing.
bool MayPrintWithoutDialog(QWidget* owner = nullptr);
// Its rule: at once only on a printer named and with no file. The current
// printer keeps a file chosen for an earlier print beside a printer's name.
bool PrintsWithoutAsking(const QString& printerName, const QString& outputFileName);

// Prints the document on the current printer, after the dialog when one is
// given (the viewer prints without). Cancel prints nothing and returns false;
// a failure is shown through `messages` and returns false.
bool PrintDocument(QTextDocument& document, MessageService& messages,
                   const PrintDialogFunction& dialog = [] { return ShowPrintDialog(); });

// Prints an HTML page file: loaded as below, then PrintDocument. A page that
// cannot be read is reported.
bool PrintPageFile(const QString& pagePath, MessageService& messages,
                   const PrintDialogFunction& dialog = [] { return ShowPrintDialog(); });

// Loads a page written by the report writers (code page 1252) into a
// document whose base is the page's folder, so its pictures are found.
// False when the file cannot be read.
bool LoadPageDocument(QTextDocument& document, const QString& pagePath);

}  // namespace kvx
