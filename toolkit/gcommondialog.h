#pragma once
// The layer under cCommonDialog that runs the Qt dialogs: one call per dialog
// kind, each taking what the dialog needs and writing back what the user chose.
// It keeps the sixteen custom colours between colour dialogs, the result of
// the last call (APIReturn: 1 chosen, 0 cancelled) and its extended error.
// The dialogs are Qt's own, never the desktop's, so the file, folder and type
// changes and the OK veto can be followed.
#include <QFont>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

class QPrinter;
class QPrintDialog;
class QWidget;

namespace kvx {

class cCommonDialog;

struct FileDialogRequest {
    QString fileName, fileTitle;  // in: initial name; out: chosen path and its name
    bool fileMustExist = false, multiSelect = false, readOnly = false, hideReadOnly = false;
    bool overwritePrompt = false;  // save dialogs
    QString filter;                // in: "|" separated; out: chosen entry (description NUL pattern)
    int filterIndex = 1;           // 1-based
    QString initDir, title, defaultExt;
    QWidget* owner = nullptr;
    int flags = 0;                   // in: flag word; out: the word returned
    cCommonDialog* hook = nullptr;   // hears the dialog's events when set
};

struct ColorRequest {
    long colour = 0;  // 0x00BBGGRR
    bool anyColour = false, fullOpen = false, preventFullOpen = false;
    QWidget* owner = nullptr;
    int flags = 0;
    cCommonDialog* hook = nullptr;
};

struct FontRequest {
    QFont* font = nullptr;       // in and out
    long printerContext = -1;    // -1: none given
    QWidget* owner = nullptr;
    long colour = 0;             // text colour; the Qt font dialog offers none, so it comes back as given
    int minSize = 0, maxSize = 0;
    int flags = 0;
    cCommonDialog* hook = nullptr;
};

struct PrintRequest {
    int printRange = 0;  // 0 all, 1 pages, 2 selection
    bool disablePageNumbers = false, disableSelection = false, showPrintToFile = true,
         disablePrintToFile = false, printToFile = false, collate = false, noWarning = false;
    int fromPage = 0, toPage = 0, copies = 1;
    QWidget* owner = nullptr;
    QPrinter* printerObject = nullptr;  // gets copies, orientation, paper size and resolution
    int flags = 0;
    cCommonDialog* hook = nullptr;
    std::shared_ptr<QPrinter> deviceContext;  // out: the printer chosen to print on
};

struct PageSetupRequest {
    QWidget* owner = nullptr;
    bool disableMargins = false, disableOrientation = false, disablePaper = false, disablePrinter = false;
    float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;  // inches, or mm
    float minLeft = 0, minRight = 0, minTop = 0, minBottom = 0;
    bool millimetres = false;
    int paperSize = 0, orientation = 0, printQuality = 0;  // out: paper id, 1 portrait / 2 landscape, dpi
    QPrinter* printerObject = nullptr;
    int flags = 0;
    cCommonDialog* hook = nullptr;
};

class GCommonDialog {
public:
    GCommonDialog() = default;
    GCommonDialog(const GCommonDialog&) = delete;
    GCommonDialog& operator=(const GCommonDialog&) = delete;

    long APIReturn() const { return apiReturn_; }
    long ExtendedError() const { return extendedError_; }

    bool VBGetOpenFileName(FileDialogRequest& r);
    bool VBGetSaveFileName(FileDialogRequest& r);
    // The file's name without its folder; empty for an empty path or a folder.
    static QString VBGetFileTitle(const QString& path);
    bool VBChooseColor(ColorRequest& r);
    // Custom colours 0..15, the system colours 0..15 until first changed;
    // another index reads -1 and is not written.
    long CustomColor(int index);
    void SetCustomColor(int index, long colour);
    bool VBChooseFont(FontRequest& r);
    bool VBPrintDlg(PrintRequest& r);
    bool VBPageSetupDlg2(PageSetupRequest& r);
    // The same for callers that keep whole margins: the margins come back
    // rounded to whole units.
    bool VBPageSetupDlg(PageSetupRequest& r);

    // The print dialog options a flag word asks for, and the flag word a
    // confirmed dialog hands back (range, collate and print-to-file bits).
    static void ApplyPrintFlags(QPrintDialog& dialog, QPrinter& printer, int flags);
    static int ReturnedPrintFlags(int flags, const QPrinter& printer);

private:
    long apiReturn_ = 0, extendedError_ = 0;
    std::array<long, 16> custom_{};
    bool customSet_ = false;
    struct DevMode {
        int copies = 1, orientation = 1, paperSize = 0, printQuality = 0;
        bool collate = false;
    } devMode_;

    void InitCustomColours();
    bool RunFileDialog(FileDialogRequest& r, bool save);
};

}  // namespace kvx
