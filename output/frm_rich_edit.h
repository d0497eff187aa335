#pragma once
// The document viewer: a small rich-text editor for the reports, the update
// notice and other text files the program writes or fetches.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTextEdit>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "output/core/replace_file.h"
#include "output/core/rich_text.h"
#include "output/viewer.h"
#include "toolkit/progbar.h"

class QSyntaxHighlighter;

namespace kvx {

class TSGet;

// The editing surface: QTextEdit with protected text, named undo steps, the
// caret's line and links (fields and, while detection is on, addresses).
class RichEditBox : public QTextEdit {
    Q_OBJECT
public:
    // The kinds of undoable steps, by their action codes.
    enum UndoKind { LastAction = 0, Typing = 1, Delete = 2, DragDrop = 3, Cut = 4, Paste = 5 };

    explicit RichEditBox(QWidget* parent = nullptr);

    // Asked before any change to protected text; true lets it through.
    std::function<bool()> allowProtectedChange;

    int UndoType() const;  // kind of the step Undo would take back
    int RedoType() const;
    // Empties the undo stack, as after loading a document.
    void ClearUndo();
    void DoCut();
    void DoPaste();
    void DoClear();  // deletes the selection
    // Whether [start, end) holds protected text; a caret (start == end) counts
    // as inside protected text when the characters on both sides are protected.
    bool RangeProtected(int start, int end) const;

    // The editor's context menu (the caller owns it).
    QMenu* ContextMenu();

    // The caret's line (from 1) and the line count, as laid out.
    int CurrentLine() const;
    int LineCount() const;

    // Address detection: shown as links and followed on click.
    void SetDetectLinks(bool on);
    bool DetectLinks() const { return detectLinks_; }
    // The link at a document position: its target and text; empty when none.
    bool LinkAt(int position, QString& target, QString& text) const;

signals:
    void LinkClicked(const QString& target, const QString& text);
    // A paste or a drop was refused; `why` says why, as a sentence.
    void PasteRefused(const QString& why);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    bool MayChange(int start, int end);
    std::optional<std::pair<int, int>> DeleteReach(QKeyEvent* e) const;
    void StepAdded();

    // The last selection this box gave a drag or the clipboard, while it lives.
    mutable QPointer<QMimeData> ownSelection_;
    std::map<int, int> kinds_;  // undo count after a step -> its kind
    int pending_ = LastAction;
    bool dropping_ = false;
    bool detectLinks_ = false;
    QSyntaxHighlighter* highlighter_ = nullptr;
};

class frmRichEdit : public QDialog {
    Q_OBJECT
public:
    explicit frmRichEdit(ViewerServices services, QWidget* parent = nullptr);
    ~frmRichEdit() override;

    RichEditBox* edtMain;
    QWidget* picToolbar;
    std::array<QLabel*, 4> picHighlight{};
    QLabel* lblHighlight;
    QLabel* imgTick;
    QComboBox* cboStyle;
    QCheckBox* chkBackground;
    QWidget* picStatus;
    QLabel* lblStatus;
    QLabel* lblLoadStatus;
    ProgBar* ProgBar1;
    TSGet* TSGet1 = nullptr;

    QMenuBar* menuBar;
    QMenu* mnuFile;
    QMenu* mnuEdit;
    QMenu* mnuView;
    QMenu* mnuFormat;
    // Items by index; separators included, so the indexes are the menus' own.
    std::vector<QAction*> mnuFileItem, mnuEditItem, mnuViewItem, mnuFormatItem;

    // Load steps; the constructor does not run them.
    void Form_Load();
    void Form_Resize();
    void Form_Unload();

    // Handlers, named after the events.
    void mnuFileItem_Click(int index);
    void mnuEdit_Click();
    void mnuEditItem_Click(int index);
    void mnuViewItem_Click(int index);
    void mnuFormat_Click();
    void mnuFormatItem_Click(int index);
    void edtMain_SelChange();
    void edtMain_ProgressStatus(int operation, long done, long total);
    bool edtMain_ProtectedChange();
    void edtMain_LinkClick(const QString& target, const QString& text);
    void edtMain_PasteRefused(const QString& why);
    void picHighlight_Click(int index);
    void imgTick_Click();
    void cboStyle_Click();
    void chkBackground_Click();
    void TSGet1_DownloadProgress(const QString& status, int code, long bytesRead, long bytesTotal);
    void TSGet1_DocReceived(const QString& localFile);
    void TSGet1_Error(const QString& message);

    // Private operations, open for the program's callers and tests.
    bool OpenFile(QString path);
    bool SaveFile(QString path);
    int FileFormat(const QString& path, bool& ok);
    bool AskToSaveChanges();

    const QString& CurrentFile() const { return currentFile_; }
    int FileFormatCode() const { return fileFormat_; }
    // As when the system ends the session: closes without asking.
    void SessionEnding();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void ApplyBackground();
    int64_t SelectionHighlight() const;
    void SetSelectionHighlight(int64_t colour);
    void ShowError(const rich::FileError& e);
    void DownloadProgram(const QString& url);
    bool QueryClose();
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    MessageService& Messages();

    ViewerServices services_;
    QString currentFile_;
    int fileFormat_ = 2;
    rich::TextEncoding encoding_ = rich::TextEncoding::Cp1252;
    bool encodingKnown_ = false;  // a plain file keeps the encoding it came in
    int tickBox_ = -1;
    bool sessionEnding_ = false;
    bool closeApproved_ = false;
    std::unique_ptr<MessageService> ownMessages_;
};

}  // namespace kvx
