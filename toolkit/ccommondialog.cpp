/*
 * Shows file, colour, font, print and help dialogs from settings kept in members. The first four
 * fill a request from the members, pass it to one GCommonDialog made on first use, and copy the
 * answer back on success. A cancel or failure goes through AfterFailure, except in ShowPrinter;
 * help goes to a separate engine shared by all objects of the class. With hookDialog_ on, the
 * request carries this object as its hook, and the On... methods turn the calls they receive into
 * signals.
 */
#include "toolkit/ccommondialog.h"

#include "platform/qt/colours.h"
#include "toolkit/core/cmemory.h"
#include "toolkit/core/dialog_filter.h"
#include "toolkit/gcommondialog.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstring>

namespace kvx {
namespace {

// A function-local static is built on first use, so an engine can be set even while other statics
// are still being initialised.
HelpEngine& Help() {
    static HelpEngine engine;
    return engine;
}

}  // namespace

void SetHelpEngine(HelpEngine engine) { Help() = std::move(engine); }

cCommonDialog::cCommonDialog(QObject* parent) : QObject(parent) {}
cCommonDialog::~cCommonDialog() = default;

GCommonDialog& cCommonDialog::Dialogs() {
    // The same object is kept for later calls, so custom colours are set on the object that later
    // shows the colour dialog.
    if (!dialogs_) dialogs_ = std::make_unique<GCommonDialog>();
    return *dialogs_;
}

// Before any dialog object exists this is 0, the value RaiseFailure reads as a cancel.
long cCommonDialog::APIReturn() const { return dialogs_ ? dialogs_->APIReturn() : 0; }

QFont cCommonDialog::Font() {
    if (!font_) font_.emplace();
    return *font_;
}

void cCommonDialog::SetFontBold(bool v) {
    // Called only to make sure font_ holds a font before it is dereferenced; the other setters do
    // the same.
    Font();
    font_->setBold(v);
}
void cCommonDialog::SetFontItalic(bool v) {
    Font();
    font_->setItalic(v);
}
void cCommonDialog::SetFontStrikethru(bool v) {
    Font();
    font_->setStrikeOut(v);
}
void cCommonDialog::SetFontUnderline(bool v) {
    Font();
    font_->setUnderline(v);
}
void cCommonDialog::SetFontName(const QString& v) {
    Font();
    font_->setFamily(v);
}
// Halves go to the even number in the default rounding mode: 8.5 gives 8 and 9.5 gives 10.
int cCommonDialog::FontSize() { return static_cast<int>(std::nearbyint(Font().pointSizeF())); }
void cCommonDialog::SetFontSize(double points) {
    Font();
    // Qt accepts only point sizes above zero, so other values leave the size as it was.
    if (points > 0) font_->setPointSizeF(points);
}

long cCommonDialog::CustomColor(int index) { return Dialogs().CustomColor(index); }
void cCommonDialog::SetCustomColor(int index, long colour) { Dialogs().SetCustomColor(index, colour); }

long cCommonDialog::TranslateColor(long colour) {
    // Only the low 32 bits count, so a system colour passed as a negative number is recognised
    // too. 0x8000000F is system colour 15, while 0x8000001F is index 31, past the last one, and
    // gives -1.
    const uint32_t u = static_cast<uint32_t>(colour);
    // System colours run to the menu bar's, 30; the hot-track and gradient
    // caption colours among them are valid starting colours too.
    if (u & 0x80000000u) return (u & 0xFFFFFF) <= 30 ? static_cast<long>(WinFromColor(ColorFromWin(u))) : -1;
    // 0x02FF8080 has kind 2 and gives 0xFF8080; 0x03000000 has kind 3 and gives -1.
    const uint32_t kind = u >> 24;  // 1 and 2: palette references to an RGB value
    return kind <= 2 ? static_cast<long>(u & 0xFFFFFF) : -1;
}

void cCommonDialog::RaiseFailure() {
    if (APIReturn() == 0) throw RaisedError(kCancelError, Source(), "User selected cancel.");
    // A non-zero APIReturn() can only come from an existing dialogs_, so the pointer is valid
    // here.
    throw RaisedError(dialogs_->ExtendedError() | kExtendedErrorBase, Source(), "");
}

void cCommonDialog::AfterFailure() {
    // A cancel is silent unless cancelError_ asks for an error; a real failure is raised either
    // way.
    if (APIReturn() == 0 && !cancelError_) return;
    RaiseFailure();
}

void cCommonDialog::FileDialog(bool save) {
    hookOnParent_ = true;
    FileDialogRequest r;
    r.fileName = filename_;
    r.fileTitle = fileTitle_;
    r.filter = filter_;
    r.initDir = initDir_;
    r.title = dialogTitle_;
    r.defaultExt = defaultExt_;
    r.owner = hwnd_;
    r.hook = hookDialog_ ? this : nullptr;
    bool ok;
    if (save) {
        r.overwritePrompt = (flags_ & ofn::OverwritePrompt) != 0;
        r.flags = SaveDialogFlags(flags_, r.overwritePrompt);
        r.filterIndex = filterIndex_;
        ok = Dialogs().VBGetSaveFileName(r);
    } else {
        // An open dialog starts at filter 1 when none is chosen; a save dialog is passed the 0
        // unchanged.
        if (filterIndex_ == 0) filterIndex_ = 1;
        r.fileMustExist = (flags_ & ofn::FileMustExist) != 0;
        r.multiSelect = (flags_ & ofn::AllowMultiSelect) != 0;
        r.readOnly = (flags_ & ofn::ReadOnly) != 0;
        r.hideReadOnly = (flags_ & ofn::HideReadOnly) != 0;
        r.flags = OpenDialogFlags(flags_, r.fileMustExist, r.multiSelect, r.readOnly, r.hideReadOnly);
        r.filterIndex = filterIndex_;
        ok = Dialogs().VBGetOpenFileName(r);
    }
    // Added after the dialog has returned, so these bits do not reach the dialog itself; they
    // reach flags_ only on success.
    if (r.hook) r.flags |= ofn::Explorer | ofn::EnableHook;
    if (ok) {
        filename_ = r.fileName;
        // With multiple selection the old title stays; ParseMultiFileName splits filename_ into
        // folder and names.
        if (!r.multiSelect) fileTitle_ = r.fileTitle;
        flags_ = r.flags;
        filterIndex_ = r.filterIndex;
        filter_ = r.filter;
        return;
    }
    // Cleared before AfterFailure, which may throw, so the caller finds the same emptied state
    // either way. The filter and flags go as well and must be set again before the next dialog.
    filename_.clear();
    fileTitle_.clear();
    filter_.clear();
    flags_ = 0;
    filterIndex_ = save ? 0 : -1;
    AfterFailure();
}

void cCommonDialog::ShowOpen() { FileDialog(false); }
void cCommonDialog::ShowSave() { FileDialog(true); }

void cCommonDialog::ShowColor() {
    hookOnParent_ = false;
    ColorRequest r;
    r.colour = TranslateColor(color_);
    r.anyColour = (flags_ & 0x100) != 0;
    r.fullOpen = (flags_ & 0x2) != 0;
    r.preventFullOpen = (flags_ & 0x4) != 0;
    r.owner = hwnd_;
    r.hook = hookDialog_ ? this : nullptr;
    if (Dialogs().VBChooseColor(r)) {
        color_ = r.colour;
        return;
    }
    AfterFailure();
}

void cCommonDialog::ShowFont() {
    hookOnParent_ = false;
    Font();
    FontRequest r;
    // The dialog works on a copy, so a cancel cannot alter font_; the copy is stored only on
    // success.
    QFont f = *font_;
    r.font = &f;
    r.printerContext = -1;
    r.owner = hwnd_;
    r.colour = fontColor_;
    r.minSize = min_;
    r.maxSize = max_;
    r.flags = flags_;
    r.hook = hookDialog_ ? this : nullptr;
    const bool ok = Dialogs().VBChooseFont(r);
    flags_ = r.flags;  // the bits added for the dialog stay, chosen or not
    if (ok) {
        fontColor_ = r.colour;
        font_ = f;
        return;
    }
    AfterFailure();
}

void cCommonDialog::ShowPrinter() {
    hookOnParent_ = false;
    const PrintDialogSwitches s = PrintSwitchesFromFlags(flags_);
    PrintRequest r;
    r.disablePageNumbers = s.disablePageNumbers;
    r.disableSelection = s.disableSelection;
    r.showPrintToFile = s.showPrintToFile;
    r.disablePrintToFile = s.disablePrintToFile;
    r.printToFile = s.printToFile;
    r.collate = s.collate;
    r.noWarning = s.noWarning;
    r.printRange = 0;
    r.copies = copies_;
    r.fromPage = fromPage_;
    r.toPage = toPage_;
    r.owner = hwnd_;
    r.printerObject = object_;
    r.flags = flags_;
    r.hook = hookDialog_ ? this : nullptr;
    // A cancelled print dialog changes nothing and raises nothing, whatever
    // CancelError says: callers print only on a confirmed dialog.
    if (!Dialogs().VBPrintDlg(r)) return;
    // flags_ is not updated here, unlike after the file and font dialogs.
    printerContext_ = r.deviceContext;
    copies_ = r.copies;
    fromPage_ = r.fromPage;
    toPage_ = r.toPage;
}

void cCommonDialog::ShowHelp() {
    hookOnParent_ = false;
    // Both commands need a data argument, and this method passes 0. SetHelpPosition sends
    // kHelpSetWinPos with its data.
    if (helpCommand_ == kHelpMultiKey || helpCommand_ == kHelpSetWinPos)
        throw RaisedError(kInvalidHelpCommand, Source(), "Invalid WinHelp Command Passed to ShowHelp function.");
    if (!Help()) throw RaisedError(kHelpUnavailable, Source(), "Help is unavailable.");
    if (!Help()(hwnd_, helpFile_, helpCommand_, 0))
        throw RaisedError(kHelpUnavailable, Source(),
                          "Help is unavailable: the help file '" + helpFile_.toStdString() + "' could not be shown.");
}

void cCommonDialog::SetHelpPosition(int left, int top, int width, int height, int showState) {
    cMemory block;
    // If no memory is to be had, the call ends silently and the help window is not positioned.
    if (!block.AllocateMemory(sizeof(HelpWindowPosition), 0x40)) return;
    HelpWindowPosition pos{};
    pos.size = sizeof(HelpWindowPosition);
    // The fields are 16 bits wide, so larger values wrap: 40000 becomes -25536.
    pos.x = static_cast<int16_t>(left);
    pos.y = static_cast<int16_t>(top);
    pos.dx = static_cast<int16_t>(width);
    pos.dy = static_cast<int16_t>(height);
    pos.show = static_cast<int16_t>(showState);
    if (void* p = block.Pointer()) std::memcpy(p, &pos, sizeof pos);
    // The block is local to this call, so the engine must read the position before it returns and
    // not keep the address. Its result is ignored.
    if (Help()) Help()(hwnd_, helpFile_, kHelpSetWinPos, reinterpret_cast<quintptr>(block.Pointer()));
}

void cCommonDialog::ParseMultiFileName(QString& folder, QStringList& files, int& count) const {
    std::string f = folder.toStdString();
    std::vector<std::string> names;
    for (const QString& s : files) names.push_back(s.toStdString());
    // The kvx:: prefix is needed: inside the class the plain name finds this member instead of the
    // free function. The caller's folder and names are passed in as starting values, and what the
    // function leaves in them is copied back.
    kvx::ParseMultiFileName(filename_.toStdString(), f, names, count);
    folder = QString::fromStdString(f);
    files.clear();
    for (const auto& n : names) files << QString::fromStdString(n);
}

void cCommonDialog::GetDialogSize(QWidget* dialog, int& left, int& top, int& width, int& height) const {
    // Without a dialog the four outputs keep the caller's values.
    if (!dialog) return;
    const QRect r = dialog->window()->frameGeometry();
    left = r.left();
    top = r.top();
    width = r.width();
    height = r.height();
}

void cCommonDialog::CentreDialog(QWidget* dialog, QWidget* centreOn) {
    if (!dialog) return;
    QWidget* win = dialog->window();
    const QRect own = win->frameGeometry();
    QRect target;
    if (centreOn) {
        // A child's geometry is relative to its parent, so its corner is mapped to screen
        // coordinates; a window's frame is in them already.
        target = centreOn->isWindow() ? centreOn->frameGeometry()
                                      : QRect(centreOn->mapToGlobal(QPoint(0, 0)), centreOn->size());
    } else if (QScreen* s = win->screen() ? win->screen() : QGuiApplication::primaryScreen()) {
        target = s->availableGeometry();
    }
    // A default QRect has right and bottom at -1, so with no screen to centre on the dialog stays
    // where it is.
    if (target.right() < 1 || target.bottom() < 1) return;
    // A dialog 400 wide over a target 1000 wide starting at 200 goes to 200 + 300 = 500. One
    // larger than its target overhangs it on both sides.
    win->move(target.left() + (target.width() - own.width()) / 2, target.top() + (target.height() - own.height()) / 2);
    win->update();
}

long cCommonDialog::OnInitDialog(QWidget* dialog) {
    emit InitDialog(dialog);
    return 0;
}
long cCommonDialog::OnFileChange(QWidget* dialog) {
    emit FileChange(dialog);
    return 0;
}
long cCommonDialog::OnFolderChange(QWidget* dialog) {
    emit FolderChange(dialog);
    return 0;
}
long cCommonDialog::OnTypeChange(QWidget* dialog) {
    emit TypeChange(dialog);
    return 0;
}
// A slot answers by writing to the reference, so it must be connected directly and run before emit
// returns. With several slots the last write counts, and with none the OK is accepted.
bool cCommonDialog::OnConfirmOK() {
    bool cancel = false;
    emit ConfirmOK(cancel);
    return !cancel;
}
void cCommonDialog::OnDialogClose() { emit DialogClose(); }

}  // namespace kvx
