#pragma once
// Open, save and font dialogs as plain procedures: every input and output is an
// argument, and the result says whether the user confirmed. Nothing is raised;
// a cancelled dialog returns false with the outputs as each procedure lists.
#include <QString>

class QFont;
class QWidget;

namespace kvx::mCommonDialog {

// On true: fileName is the chosen path (a multi-selection comes back whole,
// folder NUL names NUL NUL, as ParseMultiFileName reads it), fileTitle its
// name, flags the returned word, filterIndex the chosen entry, filter that
// entry (description NUL pattern), readOnly the returned read-only bit. On
// false: fileName, fileTitle and filter empty, flags 0, filterIndex -1.
bool ShowOpenFileDialog(QString& fileName, QString& fileTitle, bool fileMustExist, bool multiSelect, bool& readOnly,
                        bool hideReadOnly, QString& filter, int& filterIndex, const QString& initDir,
                        const QString& title, const QString& defaultExt, QWidget* owner, int& flags);
// As above without read-only; on false filterIndex is 0.
bool ShowSaveFileDialog(QString& fileName, QString& fileTitle, bool overwritePrompt, QString& filter,
                        int& filterIndex, const QString& initDir, const QString& title, const QString& defaultExt,
                        QWidget* owner, int& flags);
// printerContext -1: none. flags gets the dialog's added bits even when cancelled.
bool ShowFontDialog(QFont& font, long printerContext, QWidget* owner, long& colour, int minSize, int maxSize,
                    int& flags);

}  // namespace kvx::mCommonDialog
