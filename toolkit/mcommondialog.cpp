/*
 * Carries each call's arguments into a request struct, runs a GCommonDialog that lives only for
 * that call, and copies the answers back out of the same struct. The caller's references stay
 * untouched until the dialog returns, except the font, which travels as a pointer. Many arguments
 * serve as both input and output, so a caller that needs its starting values again must keep its
 * own copies.
 */
#include "toolkit/mcommondialog.h"

#include "toolkit/core/dialog_filter.h"
#include "toolkit/gcommondialog.h"

#include <QFont>

namespace kvx::mCommonDialog {

bool ShowOpenFileDialog(QString& fileName, QString& fileTitle, bool fileMustExist, bool multiSelect, bool& readOnly,
                        bool hideReadOnly, QString& filter, int& filterIndex, const QString& initDir,
                        const QString& title, const QString& defaultExt, QWidget* owner, int& flags) {
    GCommonDialog g;
    FileDialogRequest r;
    r.fileName = fileName;
    r.fileTitle = fileTitle;
    r.fileMustExist = fileMustExist;
    r.multiSelect = multiSelect;
    r.readOnly = readOnly;
    r.hideReadOnly = hideReadOnly;
    r.filter = filter;
    r.filterIndex = filterIndex;
    r.initDir = initDir;
    r.title = title;
    r.defaultExt = defaultExt;
    r.owner = owner;
    // Folds the four switches into the caller's flag word; the result goes to the request, not yet
    // to the caller.
    r.flags = OpenDialogFlags(flags, fileMustExist, multiSelect, readOnly, hideReadOnly);
    if (!g.VBGetOpenFileName(r)) {
        // The filter list passed in is lost here too, so a retry must supply it again. readOnly
        // alone keeps the caller's value.
        fileName.clear();
        fileTitle.clear();
        filter.clear();
        flags = 0;
        filterIndex = -1;
        return false;
    }
    fileName = r.fileName;
    // Several chosen files have no single title, so a multi-selection leaves it empty even when
    // one file was picked.
    fileTitle = multiSelect ? QString() : r.fileTitle;
    flags = r.flags;
    filterIndex = r.filterIndex;
    filter = r.filter;
    // Read from the returned flag word, not from r.readOnly, which still belongs to the request.
    readOnly = (r.flags & ofn::ReadOnly) != 0;
    return true;
}

bool ShowSaveFileDialog(QString& fileName, QString& fileTitle, bool overwritePrompt, QString& filter,
                        int& filterIndex, const QString& initDir, const QString& title, const QString& defaultExt,
                        QWidget* owner, int& flags) {
    GCommonDialog g;
    FileDialogRequest r;
    r.fileName = fileName;
    r.fileTitle = fileTitle;
    r.overwritePrompt = overwritePrompt;
    r.filter = filter;
    r.filterIndex = filterIndex;
    r.initDir = initDir;
    r.title = title;
    r.defaultExt = defaultExt;
    r.owner = owner;
    r.flags = SaveDialogFlags(flags, overwritePrompt);
    if (!g.VBGetSaveFileName(r)) {
        fileName.clear();
        fileTitle.clear();
        filter.clear();
        flags = 0;
        // Differs from the open dialog's -1; callers that test the index must not share one check.
        filterIndex = 0;
        return false;
    }
    fileName = r.fileName;
    fileTitle = r.fileTitle;
    flags = r.flags;
    filterIndex = r.filterIndex;
    filter = r.filter;
    return true;
}

bool ShowFontDialog(QFont& font, long printerContext, QWidget* owner, long& colour, int minSize, int maxSize,
                    int& flags) {
    GCommonDialog g;
    FontRequest r;
    // The request points at the caller's own font, so nothing is copied back below and the font
    // must outlive the call.
    r.font = &font;
    r.printerContext = printerContext;
    r.owner = owner;
    r.colour = colour;
    r.minSize = minSize;
    r.maxSize = maxSize;
    r.flags = flags;
    const bool ok = g.VBChooseFont(r);
    // Copied before the result is looked at, unlike the colour, which a cancel leaves alone.
    flags = r.flags;
    if (ok) colour = r.colour;
    return ok;
}

}  // namespace kvx::mCommonDialog
