#pragma once
// The document viewer as callers use it: put the document's full path in
// ViewerFile, then ShowViewer(); control returns when the viewer is closed.
// The program hands the viewer its services once at start-up.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/services.h"
#include "platform/settings.h"

class QFont;
class QTextDocument;
class QWidget;

namespace kvx {

// The document the viewer opens when it is shown.
extern std::string ViewerFile;

struct ViewerServices {
    MessageService* messages = nullptr;
    SettingsStore* settings = nullptr;  // "EditorBG" is filed under "Korvex2001"
    std::string programFolder;          // link downloads go to its "Downloads"
    // The owner of the modal viewer (the main frame); null: no owner.
    std::function<QWidget*()> owner;
    // The theme's text colour (0x00BBGGRR) and background picture path, read
    // each time the viewer opens.
    std::function<int64_t()> themeForeColour;
    std::function<std::string()> backgroundPicture;
    // Opens a web address or file with the user's program.
    std::function<void(const std::string& target, bool maximized)> openInBrowser;
    // Prints a document on the current printer without a dialog, showing any
    // failure itself; empty: the program's document printing.
    std::function<bool(QTextDocument& doc)> printDocument;
    // The common dialogs; empty ones are the toolkit's (mCommonDialog).
    std::function<bool(QString& fileName, QString& fileTitle, bool fileMustExist, bool multiSelect, bool& readOnly,
                       bool hideReadOnly, QString& filter, int& filterIndex, const QString& initDir,
                       const QString& title, const QString& defaultExt, QWidget* owner, int& flags)>
        showOpenFileDialog;
    std::function<bool(QString& fileName, QString& fileTitle, bool overwritePrompt, QString& filter,
                       int& filterIndex, const QString& initDir, const QString& title, const QString& defaultExt,
                       QWidget* owner, int& flags)>
        showSaveFileDialog;
    std::function<bool(QFont& font, long printerContext, QWidget* owner, long& colour, int minSize, int maxSize,
                       int& flags)>
        showFontDialog;
};

// Given once by the program; later calls replace the earlier services.
void SetViewerServices(ViewerServices services);

// Shows the viewer modally on ViewerFile, owned by services.owner().
void ShowViewer();

}  // namespace kvx
