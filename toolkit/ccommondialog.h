#pragma once
// The common dialog object: set the properties a dialog needs, call one Show…
// operation, read the results back from the same properties. A cancelled
// dialog either returns with the results emptied, or, with CancelError set,
// raises error 20001 for the caller to trap as "nothing chosen".
//
// Hooked dialogs (HookDialog) report InitDialog, FileChange, FolderChange,
// ConfirmOK, TypeChange and DialogClose as signals; a ConfirmOK handler that
// sets cancel keeps a file dialog open. Help goes to the program's help, which
// the shell installs with SetHelpEngine; without it ShowHelp reports that help
// is unavailable.
#include "toolkit/core/raised_error.h"

#include <cstdint>

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace kvx {

class GCommonDialog;

// Shows the program's help: owner window, help file, command, data. Returns
// false when the help could not be shown.
using HelpEngine = std::function<bool(QWidget* owner, const QString& helpFile, int command, quintptr data)>;
void SetHelpEngine(HelpEngine engine);

// The help window's position record that SetHelpPosition hands the help
// engine (its data points at one): x, y, dx, dy in units of 1/1024 of the
// screen's width and height.
struct HelpWindowPosition {
    uint16_t size;
    int16_t x, y, dx, dy, show;
    char name[2];
};

class cCommonDialog : public QObject {
    Q_OBJECT
public:
    static constexpr long kCancelError = 20001;
    static constexpr long kExtendedErrorBase = 13450;
    static constexpr long kInvalidHelpCommand = 13705;
    static constexpr long kHelpUnavailable = 50;  // the request is not supported here
    static constexpr int kHelpMultiKey = 0x201, kHelpSetWinPos = 0x203;

    explicit cCommonDialog(QObject* parent = nullptr);
    ~cCommonDialog() override;

    bool CancelError() const { return cancelError_; }
    void SetCancelError(bool v) { cancelError_ = v; }
    // After a multi-selection: the folder, NUL, the names each followed by NUL,
    // and a closing NUL (see ParseMultiFileName).
    const QString& Filename() const { return filename_; }
    void SetFilename(const QString& v) { filename_ = v; }
    // In: "description|pattern|..."; out: the chosen entry, description NUL pattern.
    const QString& Filter() const { return filter_; }
    void SetFilter(const QString& v) { filter_ = v; }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int v) { filterIndex_ = v; }
    // 0x00BBGGRR, or a system colour 0x800000nn on the way in.
    long Color() const { return color_; }
    void SetColor(long v) { color_ = v; }
    int Copies() const { return copies_; }
    void SetCopies(int v) { copies_ = v; }
    const QString& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const QString& v) { defaultExt_ = v; }
    const QString& DialogTitle() const { return dialogTitle_; }
    void SetDialogTitle(const QString& v) { dialogTitle_ = v; }
    int flags() const { return flags_; }
    void SetFlags(int v) { flags_ = v; }
    const QString& FileTitle() const { return fileTitle_; }
    void SetFileTitle(const QString& v) { fileTitle_ = v; }

    // The font of the font dialog, made on first use.
    QFont Font();
    void SetFont(const QFont& f) { font_ = f; }
    bool FontBold() { return Font().bold(); }
    void SetFontBold(bool v);
    bool FontItalic() { return Font().italic(); }
    void SetFontItalic(bool v);
    bool FontStrikethru() { return Font().strikeOut(); }
    void SetFontStrikethru(bool v);
    bool FontUnderline() { return Font().underline(); }
    void SetFontUnderline(bool v);
    QString FontName() { return Font().family(); }
    void SetFontName(const QString& v);
    int FontSize();  // whole points, halves to even
    void SetFontSize(double points);
    long FontColor() const { return fontColor_; }
    void SetFontColor(long v) { fontColor_ = v; }

    int FromPage() const { return fromPage_; }
    void SetFromPage(int v) { fromPage_ = v; }
    int ToPage() const { return toPage_; }
    void SetToPage(int v) { toPage_ = v; }
    // The owner window; none when null.
    QWidget* hwnd() const { return hwnd_; }
    void SetHwnd(QWidget* w) { hwnd_ = w; }
    int HelpCommand() const { return helpCommand_; }
    void SetHelpCommand(int v) { helpCommand_ = v; }
    const QString& HelpContext() const { return helpContext_; }
    void SetHelpContext(const QString& v) { helpContext_ = v; }
    const QString& HelpFile() const { return helpFile_; }
    void SetHelpFile(const QString& v) { helpFile_ = v; }
    const QString& HelpKey() const { return helpKey_; }
    void SetHelpKey(const QString& v) { helpKey_ = v; }
    const QString& InitDir() const { return initDir_; }
    void SetInitDir(const QString& v) { initDir_ = v; }
    int Max() const { return max_; }
    void SetMax(int v) { max_ = v; }
    int Min() const { return min_; }
    void SetMin(int v) { min_ = v; }
    long MaxFileSize() const { return maxFileSize_; }
    void SetMaxFileSize(long v) { maxFileSize_ = v; }
    QPrinter* Object() const { return object_; }
    void SetObject(QPrinter* p) { object_ = p; }
    bool PrinterDefault() const { return printerDefault_; }
    void SetPrinterDefault(bool v) { printerDefault_ = v; }
    long CustomColor(int index);
    void SetCustomColor(int index, long colour);
    bool HookDialog() const { return hookDialog_; }
    void SetHookDialog(bool v) { hookDialog_ = v; }

    void ShowOpen();
    void ShowSave();
    void ShowColor();
    void ShowFont();
    void ShowPrinter();
    void ShowHelp();

    void ParseMultiFileName(QString& folder, QStringList& files, int& count) const;
    // Centres the dialog over centreOn's window, or over the screen's work area.
    void CentreDialog(QWidget* dialog, QWidget* centreOn);
    void GetDialogSize(QWidget* dialog, int& left, int& top, int& width, int& height) const;
    // Asks the help to show its window at this place; its answer is not needed.
    void SetHelpPosition(int left, int top, int width, int height, int showState);

    // Raised by the hooked dialog.
    long OnInitDialog(QWidget* dialog);
    long OnFileChange(QWidget* dialog);
    long OnFolderChange(QWidget* dialog);
    long OnTypeChange(QWidget* dialog);
    bool OnConfirmOK();  // true unless a handler set cancel
    void OnDialogClose();

    // What the last dialog call returned: 1 chosen, 0 cancelled.
    long APIReturn() const;
    // The printer the last confirmed print dialog chose to print on.
    std::shared_ptr<QPrinter> PrinterContext() const { return printerContext_; }

    static std::string Source() { return std::string(kProgramExeName) + ".cCommonDialog"; }
    // An RGB value for a colour value or system colour; -1 for neither.
    static long TranslateColor(long colour);

signals:
    void InitDialog(QWidget* dialog);
    void FileChange(QWidget* dialog);
    void FolderChange(QWidget* dialog);
    void ConfirmOK(bool& cancel);
    void TypeChange(QWidget* dialog);
    void DialogClose();

private:
    bool cancelError_ = false;
    QString filename_, filter_, defaultExt_, dialogTitle_, fileTitle_, helpContext_, helpFile_, helpKey_,
        initDir_;
    int filterIndex_ = 1, copies_ = 0, flags_ = 0, fromPage_ = 0, toPage_ = 0, helpCommand_ = 0, max_ = 0,
        min_ = 0;
    long color_ = 0, fontColor_ = 0, maxFileSize_ = 0;
    std::optional<QFont> font_;
    QWidget* hwnd_ = nullptr;
    QPrinter* object_ = nullptr;
    bool printerDefault_ = false, hookDialog_ = false, hookOnParent_ = false;
    std::unique_ptr<GCommonDialog> dialogs_;
    std::shared_ptr<QPrinter> printerContext_;

    GCommonDialog& Dialogs();
    void FileDialog(bool save);
    [[noreturn]] void RaiseFailure();
    void AfterFailure();
};

}  // namespace kvx
