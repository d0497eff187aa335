/*
 * Implements a dialog for editing rich or plain text, together with the edit control inside it.
 * The control sends typing, deletion, cut, paste and drop through one protected-text check and
 * files a kind for each undo step, so that the Edit menu can name it. The dialog fills the control
 * from a file by turning bytes into a rich::Document and that into a QTextDocument, and saves by
 * the reverse path. The constructor only builds controls and menus; Form_Load must follow to read
 * settings and open the file. Closing by any route passes QueryClose, which asks about unsaved
 * changes and stores the background setting.
 */
#include "output/frm_rich_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <filesystem>
#include <tuple>

#include "output/core/link_rules.h"
#include "output/core/replace_file.h"
#include "output/core/rtf.h"
#include "platform/qt/colours.h"
#include "platform/qt/guarded_document.h"
#include "output/print_document.h"
#include "output/tsget.h"
#include "output/rich_text_document.h"
#include "platform/qt/messages.h"
#include "platform/qt/pictures.h"
#include "platform/values.h"
#include "toolkit/current_printer.h"
#include "toolkit/mcommondialog.h"
#include "platform/qt/plain_text.h"

namespace kvx {

namespace {

// The first entry has blue 00, green FF and red FF, which is yellow. The order is that of the
// picHighlight boxes, and edtMain_SelChange compares with these values exactly, so any other
// background colour in a document shows no tick.
constexpr std::array<int64_t, 4> kHighlightColours = {0x00FFFF, 0x80FF80, 0xFF80FF, 0xFFFF80};  // 0x00BBGGRR
constexpr int64_t kProtectColour = 6723993;
const char* const kFilter = "RichText Documents (*.RTF)|*.RTF|Text Documents (*.TXT)|*.TXT|All Files (*.*)|*.*";
// Indexed by the kinds that RichEditBox files for its undo steps, so the order here has to follow
// the numbering of those kinds.
const char* const kUndoNames[] = {"Last Action", "Typing", "Delete", "Drag Drop", "Cut", "Paste"};


// A kind outside 0 to 5 gets the neutral name in slot 0 instead of reading past the array.
QString UndoName(int kind) { return kind >= 0 && kind < 6 ? kUndoNames[kind] : kUndoNames[0]; }

// Addresses shown as links while detection is on. The formats it lays over the
// text are for display only and never reach a saved file.
class AddressHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // The search works on UTF-8 bytes while setFormat counts UTF-16 units, so both offset and
    // length are converted by decoding the bytes and measuring the result. After "é " an address
    // starts at byte 3 but at unit 2; using the byte offset would shift the underline.
    void highlightBlock(const QString& text) override {
        const std::string utf8 = text.toStdString();
        QTextCharFormat link;
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        // A length of zero means no further address and ends the loop. Each search resumes just
        // past the last match, so one block can show several links.
        for (rich::Found f = rich::FindAddress(utf8); f.length; f = rich::FindAddress(utf8, f.start + f.length)) {
            const int start = static_cast<int>(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(f.start)).size());
            const int length =
                static_cast<int>(QString::fromUtf8(utf8.data() + f.start, static_cast<qsizetype>(f.length)).size());
            setFormat(start, length, link);
        }
    }
};

QPixmap TickPixmap() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 2.5));
    g.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 3)}));
    return p;
}

}  // namespace

// ---------------------------------------------------------------- editor box

RichEditBox::RichEditBox(QWidget* parent) : QTextEdit(parent) {
    // Pasted or dropped markup may name any file as a picture.
    setDocument(new GuardedDocument(this));
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could
    // not switch to the hand cursor on hover.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // This has to follow setDocument: connected earlier, it would listen to the document that was
    // just replaced and no step would be filed.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] { StepAdded(); });
}

// Steps are filed under the document's undo count after each was added: an
// undo lowers the count, so the step Undo takes back is the one filed at the
// count and the step Redo brings back is the next one above it.
void RichEditBox::StepAdded() {
    // Entries above the new count belong to redo steps that the new edit has destroyed. With steps
    // 1 to 3 filed and two undone, the next edit brings the count to 2: entry 3 is erased and
    // entry 2 is overwritten with the new kind.
    const int n = document()->availableUndoSteps();
    kinds_.erase(kinds_.upper_bound(n), kinds_.end());
    kinds_[n] = pending_;
}

// With {1: Typing, 2: Cut} filed and one step undone, the count is 1, so this gives Typing and
// RedoType gives Cut. A count with nothing filed under it falls back to LastAction.
int RichEditBox::UndoType() const {
    const auto it = kinds_.find(document()->availableUndoSteps());
    return it != kinds_.end() && document()->isUndoAvailable() ? it->second : LastAction;
}

// Takes the first entry above the current count, not the exact count plus one, so a gap in the
// filed steps still yields the next known kind.
int RichEditBox::RedoType() const {
    const auto it = kinds_.upper_bound(document()->availableUndoSteps());
    return it != kinds_.end() && document()->isRedoAvailable() ? it->second : LastAction;
}

// Switching undo off makes Qt drop its whole stack, and switching it on starts an empty one.
// OpenFile relies on the second half, since it turns undo off before filling the document. The
// filed kinds go too, because their counts would match the wrong steps.
void RichEditBox::ClearUndo() {
    document()->setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(true);
    kinds_.clear();
}

// Decides whether an edit of the half-open range from start to end would touch protected text. An
// empty range stands for typing at a caret and follows a different rule from a real range.
bool RichEditBox::RangeProtected(int start, int end) const {
    const QTextDocument* doc = document();
    // A cursor's charFormat describes the character before it, hence pos + 1 to ask about the
    // character at pos. The document's closing paragraph separator is left out by the upper bound,
    // and positions outside the text count as unprotected.
    auto protectedAt = [doc](int pos) {
        if (pos < 0 || pos >= doc->characterCount() - 1) return false;
        QTextCursor c(const_cast<QTextDocument*>(doc));
        c.setPosition(pos + 1);
        return c.charFormat().boolProperty(kProtectedTextProperty);
    };
    // A caret is protected only when both neighbours are, so text can be added at either edge of a
    // protected run. With characters 5 to 9 protected, typing at 5 or 10 is free and typing at 7
    // is not.
    if (start == end) return protectedAt(start - 1) && protectedAt(start);
    // Fragments hold text but not the separators between blocks, so a range covering nothing but a
    // line break is never protected here. One protected fragment that overlaps the range is
    // enough.
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // A fragment that merely touches the range at either end does not overlap it.
            if (f.position() + f.length() <= start || f.position() >= end) continue;
            if (f.charFormat().boolProperty(kProtectedTextProperty)) return true;
        }
    }
    return false;
}

// The gate for edits to the text: unprotected ranges pass silently, protected ones need a yes from
// the callback. With no callback set, protected text cannot be changed.
bool RichEditBox::MayChange(int start, int end) {
    if (!RangeProtected(start, end)) return true;
    return allowProtectedChange && allowProtectedChange();
}

// The check comes before the edit because Qt's cut would not ask. A cut without a selection, in a
// read-only box or refused by the user leaves the text and the clipboard alone.
void RichEditBox::DoCut() {
    const QTextCursor c = textCursor();
    if (!c.hasSelection() || isReadOnly() || !MayChange(c.selectionStart(), c.selectionEnd())) return;
    // undoCommandAdded fires while the edit is running, so the kind has to be set before it and
    // put back after it; otherwise the next unrelated step would be filed as a cut.
    pending_ = Cut;
    cut();
    pending_ = LastAction;
}

// No check is made here because paste() ends in insertFromMimeData, which makes it; asking here as
// well would put the same question twice.
void RichEditBox::DoPaste() {
    pending_ = Paste;
    paste();
    pending_ = LastAction;
}

void RichEditBox::DoClear() {
    QTextCursor c = textCursor();
    if (!c.hasSelection() || isReadOnly() || !MayChange(c.selectionStart(), c.selectionEnd())) return;
    pending_ = Delete;
    // textCursor() hands out a copy, so the removal is done on that copy and setTextCursor then
    // moves the visible caret to where it ended.
    c.removeSelectedText();
    setTextCursor(c);
    pending_ = LastAction;
}

// The caller takes over the returned object. The pointer is kept beside it so that a later paste
// or drop can tell BoundedPaste which data came from this editor.
QMimeData* RichEditBox::createMimeDataFromSelection() const {
    ownSelection_ = QTextEdit::createMimeDataFromSelection();
    return ownSelection_;
}

// Qt brings both paste and drop here, so this is where the range about to be replaced is checked.
// Declining the question, or a refusal by BoundedPaste, returns before anything is inserted.
void RichEditBox::insertFromMimeData(const QMimeData* source) {
    const QTextCursor c = textCursor();
    if (!MayChange(c.selectionStart(), c.selectionEnd())) return;
    const BoundedPaste bounded(source, ownSelection_);
    // An empty Taken() is a refusal. The reason leaves as a signal, which keeps message boxes out
    // of the control and lets the dialog show it.
    if (!bounded.Taken()) {
        emit PasteRefused(bounded.WhyRefused());
        return;
    }
    // A kind already set by DoPaste or dropEvent wins. Insertions that Qt starts by itself arrive
    // with LastAction and are filed as a paste, or as a drag if a drop is under way. The earlier
    // value is restored, not reset, because the outer caller is still running.
    const int before = pending_;
    if (pending_ == LastAction) pending_ = dropping_ ? DragDrop : Paste;
    QTextEdit::insertFromMimeData(bounded.Taken());
    pending_ = before;
}

void RichEditBox::dropEvent(QDropEvent* e) {
    // A move within the editor takes the dragged text away from where it was.
    const QTextCursor source = textCursor();
    // Only a move that starts in this editor removes text here, so only then is the dragged
    // selection checked. A copy, or a drag from elsewhere, is checked just at the place where it
    // lands.
    if ((e->source() == this || e->source() == viewport()) && e->dropAction() == Qt::MoveAction &&
        source.hasSelection() && !MayChange(source.selectionStart(), source.selectionEnd())) {
        e->ignore();
        return;
    }
    // A move takes the text away from where it was before it is inserted:
    // what will be refused must not be taken away.
    if (const BoundedPaste bounded(e->mimeData(), ownSelection_); !bounded.Taken()) {
        e->ignore();
        emit PasteRefused(bounded.WhyRefused());
        return;
    }
    // The base class inserts through insertFromMimeData, so both flags must hold until it returns
    // for the step to be filed as DragDrop.
    dropping_ = true;
    pending_ = DragDrop;
    QTextEdit::dropEvent(e);
    pending_ = LastAction;
    dropping_ = false;
}

// The menu belongs to the caller, who has to delete it. Entries are recognised by the object names
// Qt gives its standard actions; those not in the table, such as copy, keep Qt's own behaviour.
QMenu* RichEditBox::ContextMenu() {
    QMenu* menu = createStandardContextMenu();
    // The standard menu edits the text directly; these go through the checks.
    const std::pair<const char*, void (RichEditBox::*)()> routed[] = {
        {"edit-cut", &RichEditBox::DoCut}, {"edit-paste", &RichEditBox::DoPaste}, {"edit-delete", &RichEditBox::DoClear}};
    for (QAction* a : menu->actions())
        for (const auto& [name, handler] : routed)
            if (a->objectName() == name) {
                // Qt's direct handler must be cut off first, or a single click would edit twice,
                // once without the protected-text check.
                a->disconnect();
                connect(a, &QAction::triggered, this, handler);
            }
    return menu;
}

void RichEditBox::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = ContextMenu();
    // popup() returns at once while the menu is still open, so the menu has to delete itself when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// The keys that delete a word or a line take more than the caret's neighbour:
// the range they would take, found as the editor finds it (a line end is
// counted in, so the check may ask once too often but never too rarely).
std::optional<std::pair<int, int>> RichEditBox::DeleteReach(QKeyEvent* e) const {
    QTextCursor c = textCursor();
    // With a selection these keys remove just the selection, whose range keyPressEvent already
    // has. Empty is also the answer for keys that are none of the four handled here.
    if (c.hasSelection()) return std::nullopt;
    const int at = c.position();
    const QTextBlock block = c.block();
    // A block's length includes its separator, so blockEnd is the caret position after its last
    // character. A block at 10 with five letters has length 6 and gives 15; one more, 16, takes in
    // the line end.
    const int blockEnd = block.position() + block.length() - 1;
    // The separator that closes the document cannot be deleted, so ranges stop before it. An empty
    // document has a character count of 1, which makes this 0.
    const int last = document()->characterCount() - 1;
    if (e->matches(QKeySequence::DeleteEndOfWord)) {
        // Moving a copied cursor with KeepAnchor finds the same word boundary as the editor
        // without disturbing the visible caret.
        c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        return std::make_pair(at, c.position());
    }
    if (e->matches(QKeySequence::DeleteStartOfWord)) {
        c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
        return std::make_pair(c.position(), at);
    }
    if (e->matches(QKeySequence::DeleteEndOfLine)) return std::make_pair(at, std::min(last, blockEnd + 1));
    if (e->matches(QKeySequence::DeleteCompleteLine))
        return std::make_pair(block.position(), std::min(last, blockEnd + 1));
    return std::nullopt;
}

// Works out which range a key would change and what kind of step that is, asks MayChange, and then
// lets Qt do the edit. A kind of -1 means that the key changes nothing this check needs to cover.
void RichEditBox::keyPressEvent(QKeyEvent* e) {
    // Cut and paste are taken before the read-only branch because DoCut and DoPaste set the kind
    // of the step, which Qt's own handling of these keys would not.
    if (e->matches(QKeySequence::Cut)) {
        DoCut();
        return;
    }
    if (e->matches(QKeySequence::Paste)) {
        DoPaste();
        return;
    }
    // A read-only box still needs its keys for moving, selecting and copying, so they go to Qt
    // without any question.
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(e);
        return;
    }
    const QTextCursor c = textCursor();
    int start = c.selectionStart(), end = c.selectionEnd();
    int kind = -1;
    const bool removes = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    if (const std::optional<std::pair<int, int>> reach = DeleteReach(e)) {
        std::tie(start, end) = *reach;
        // At the end of the document a word delete reaches nowhere, giving start equal to end.
        // Leaving the kind at -1 avoids a question about a delete that removes nothing.
        kind = start < end ? Delete : -1;
    } else if (removes) {
        kind = Delete;
        if (!c.hasSelection()) {
            // Without a selection the range grows by the one neighbour that would go. Backspace at
            // position 0 is clamped back to 0, start equals end, and the key passes on with no
            // question.
            if (e->key() == Qt::Key_Backspace) start = std::max(0, start - 1);
            else end = std::min(document()->characterCount() - 1, end + 1);
            if (start == end) kind = -1;  // nothing to delete
        }
    } else if (!(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
               (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab ||
                (!e->text().isEmpty() && e->text().at(0).isPrint()))) {
        // Return, Enter and Tab are named in the test because their text is a control character,
        // which isPrint() rejects. Combinations with Control or Alt are taken as commands, not
        // text.
        kind = Typing;
    }
    if (kind < 0) {
        QTextEdit::keyPressEvent(e);
        return;
    }
    // Returning without calling the base class swallows the key, so a declined question leaves
    // text and caret as they were.
    if (!MayChange(start, end)) return;
    pending_ = kind;
    QTextEdit::keyPressEvent(e);
    pending_ = LastAction;
}

int RichEditBox::CurrentLine() const {
    const QTextCursor c = textCursor();
    const QTextBlock current = c.block();
    int line = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && b != current; b = b.next())
        line += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    // Before the block has been laid out it has no rows, and the caret is then reported on the
    // block's first line.
    if (QTextLayout* l = current.layout(); l && l->lineCount() > 0) {
        const QTextLine tl = l->lineForTextPosition(c.positionInBlock());
        if (tl.isValid()) line += tl.lineNumber();
    }
    return line + 1;
}

// A block without layout counts as one line, the same rule as in CurrentLine, so that "Line x of
// y" in the status bar stays consistent.
int RichEditBox::LineCount() const {
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    return std::max(lines, 1);
}

// A second call with true keeps the existing highlighter. Deleting the highlighter also removes
// the formats it laid over the text, so no separate clean-up is needed.
void RichEditBox::SetDetectLinks(bool on) {
    detectLinks_ = on;
    if (on && !highlighter_) highlighter_ = new AddressHighlighter(document());
    if (!on && highlighter_) {
        delete highlighter_;
        highlighter_ = nullptr;
    }
}

// Finds the link at a document position, looking first at real anchors in the text and then, if
// detection is on, at addresses found in the plain text. On false the two output strings must not
// be relied on.
bool RichEditBox::LinkAt(int position, QString& target, QString& text) const {
    const QTextBlock b = document()->findBlock(position);
    if (!b.isValid()) return false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (position < f.position() || position >= f.position() + f.length()) continue;
        // Ordinary text may still hold a detectable address, so this leaves the loop instead of
        // the method.
        if (!f.charFormat().isAnchor()) break;
        target = f.charFormat().anchorHref();
        text.clear();
        // A change of font or weight splits one link into several fragments, so the text is
        // gathered from every fragment of the block with the same target. Two separate links to
        // one target in the same paragraph are therefore joined.
        for (auto j = b.begin(); !j.atEnd(); ++j)
            if (j.fragment().charFormat().isAnchor() && j.fragment().charFormat().anchorHref() == target)
                text += j.fragment().text();
        return true;
    }
    if (!detectLinks_) return false;
    const std::string utf8 = b.text().toStdString();
    // Both sides of the comparison are in UTF-16 units from the start of the block; the found byte
    // offset is converted as in the highlighter.
    const int inBlock = position - b.position();
    for (rich::Found f = rich::FindAddress(utf8); f.length; f = rich::FindAddress(utf8, f.start + f.length)) {
        const int start = static_cast<int>(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(f.start)).size());
        const QString address = QString::fromUtf8(utf8.data() + f.start, static_cast<qsizetype>(f.length));
        if (inBlock >= start && inBlock < start + address.size()) {
            target = address;
            text = address;
            return true;
        }
    }
    return false;
}

// Layout coordinates start at the top of the document, so the scroll offsets are added to the
// viewport point. ExactHit gives -1 away from text, which keeps the blank area beside a link from
// acting as part of it.
static int HitPosition(const QTextEdit& edit, const QPointF& viewportPos) {
    const QPointF docPos = viewportPos + QPointF(edit.horizontalScrollBar()->value(), edit.verticalScrollBar()->value());
    return edit.document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
}

void RichEditBox::mousePressEvent(QMouseEvent* e) {
    // Qt places the caret first, so a dialog opened by a LinkClicked handler finds the press
    // already dealt with.
    QTextEdit::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const int pos = HitPosition(*this, e->position());
    QString target, text;
    if (pos >= 0 && LinkAt(pos, target, text)) emit LinkClicked(target, text);
}

void RichEditBox::mouseMoveEvent(QMouseEvent* e) {
    QTextEdit::mouseMoveEvent(e);
    const int pos = HitPosition(*this, e->position());
    QString target, text;
    // Set on every move, so the I-beam returns as soon as the pointer leaves a link.
    viewport()->setCursor(pos >= 0 && LinkAt(pos, target, text) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

// ---------------------------------------------------------------- window

frmRichEdit::frmRichEdit(ViewerServices services, QWidget* parent) : QDialog(parent), services_(std::move(services)) {
    // Services the caller left empty get the standard dialogs here, so later code can call these
    // three without testing them. Others, such as openInBrowser and settings, stay optional and
    // are tested where they are used.
    if (!services_.showOpenFileDialog) services_.showOpenFileDialog = mCommonDialog::ShowOpenFileDialog;
    if (!services_.showSaveFileDialog) services_.showSaveFileDialog = mCommonDialog::ShowSaveFileDialog;
    if (!services_.showFontDialog) services_.showFontDialog = mCommonDialog::ShowFontDialog;
    if (!services_.printDocument)
        services_.printDocument = [this](QTextDocument& doc) {
            return PrintDocument(doc, Messages(), [this] { return MayPrintWithoutDialog(this); });
        };
    setWindowTitle("Korvex Editor");
    setSizeGripEnabled(true);
    // The order matters: BuildMenus adds to the menuBar created here, and a resize leads to
    // Form_Resize, which positions all these controls.
    BuildControls();
    BuildMenus();
    resize(720, 520);
    // qGuiApp is null when no application object exists, and there is then no session to listen
    // to.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SessionEnding(); });
}

frmRichEdit::~frmRichEdit() = default;

// A service supplied by the caller comes first. The dialog's own is created at the first message
// and kept for later ones.
MessageService& frmRichEdit::Messages() {
    if (services_.messages) return *services_.messages;
    if (!ownMessages_) ownMessages_ = std::make_unique<QtMessageService>(this);
    return *ownMessages_;
}

void frmRichEdit::BuildControls() {
    menuBar = new QMenuBar(this);

    picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    picToolbar->setAutoFillBackground(true);
    auto* tb = new QHBoxLayout(picToolbar);
    tb->setContentsMargins(4, 2, 4, 2);
    tb->setSpacing(4);
    lblHighlight = new QLabel("Highlight Color", picToolbar);
    tb->addWidget(lblHighlight);
    // The index ties each box to its entry in kHighlightColours, and eventFilter passes the same
    // index on to picHighlight_Click.
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLabel(picToolbar);
        box->setFixedSize(20, 20);
        box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, ColorFromWin(kHighlightColours[static_cast<size_t>(i)]));
        box->setPalette(pal);
        // A label has no click signal, so presses are picked up through the event filter.
        box->installEventFilter(this);
        picHighlight[static_cast<size_t>(i)] = box;
        tb->addWidget(box);
    }
    // One tick serves all four boxes and is moved into the right one by edtMain_SelChange. It lies
    // over the box and receives the press itself, hence a filter of its own.
    imgTick = new QLabel(picHighlight[0]);
    imgTick->setPixmap(TickPixmap());
    imgTick->setGeometry(2, 2, 16, 16);
    imgTick->installEventFilter(this);
    imgTick->hide();
    tb->addSpacing(12);
    cboStyle = new QComboBox(picToolbar);
    tb->addWidget(cboStyle);
    chkBackground = new QCheckBox("&Background Bitmap", picToolbar);
    tb->addWidget(chkBackground);
    tb->addStretch(1);
    // The activated signal, like clicked on the check box below, comes from user action only, so
    // setting these controls in Form_Load does not run their handlers.
    connect(cboStyle, qOverload<int>(&QComboBox::activated), this, [this](int) { cboStyle_Click(); });
    connect(chkBackground, &QCheckBox::clicked, this, [this] { chkBackground_Click(); });

    edtMain = new RichEditBox(this);
    edtMain->allowProtectedChange = [this] { return edtMain_ProtectedChange(); };
    // One caret move can raise both signals. edtMain_SelChange recomputes everything from the
    // current state, so running twice gives the same result.
    connect(edtMain, &QTextEdit::cursorPositionChanged, this, [this] { edtMain_SelChange(); });
    connect(edtMain, &QTextEdit::selectionChanged, this, [this] { edtMain_SelChange(); });
    connect(edtMain, &RichEditBox::LinkClicked, this,
            [this](const QString& target, const QString& text) { edtMain_LinkClick(target, text); });
    connect(edtMain, &RichEditBox::PasteRefused, this, [this](const QString& why) { edtMain_PasteRefused(why); });

    picStatus = new QWidget(this);
    auto* sb = new QHBoxLayout(picStatus);
    sb->setContentsMargins(4, 1, 4, 1);
    lblStatus = PlainLabel(new QLabel(picStatus));
    lblStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sb->addWidget(lblStatus, 1);
    lblLoadStatus = PlainLabel(new QLabel(picStatus));  // names the file
    lblLoadStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblLoadStatus->setMinimumWidth(140);
    sb->addWidget(lblLoadStatus);

    ProgBar1 = new ProgBar(this);
    ProgBar1->SetValue(0);
    ProgBar1->hide();

    // The services may carry no settings object, so this pointer can be null.
    TSGet1 = new TSGet(services_.settings, this);
    connect(TSGet1, &TSGet::DownloadProgress, this,
            [this](const QString& status, qint16 code, qint32 bytesRead, qint32 bytesTotal) {
                TSGet1_DownloadProgress(status, code, bytesRead, bytesTotal);
            });
    connect(TSGet1, &TSGet::DocReceived, this,
            [this](const QString& document, const QString&, qint32, const TSGetRead&) { TSGet1_DocReceived(document); });
    connect(TSGet1, &TSGet::Error, this, [this](const QString& message, qint16) { TSGet1_Error(message); });
}

void frmRichEdit::BuildMenus() {
    // Builds one menu and numbers its entries by position, separators included. In the File menu
    // the separators take 4 and 6, so Print is 5 and Exit is 7. Inserting an entry shifts every
    // later case in the click handler.
    auto build = [this](const QString& title, std::vector<QAction*>& items,
                        std::initializer_list<std::pair<const char*, QKeySequence>> list,
                        void (frmRichEdit::*handler)(int)) {
        QMenu* menu = menuBar->addMenu(title);
        int index = 0;
        for (const auto& [caption, keys] : list) {
            QAction* a;
            if (QString(caption) == "-") {
                a = menu->addSeparator();
            } else {
                a = menu->addAction(caption);
                a->setShortcut(keys);
                // The index is captured by value; a reference would refer to a variable that is
                // gone by the time the user clicks.
                connect(a, &QAction::triggered, this, [this, handler, index] { (this->*handler)(index); });
            }
            items.push_back(a);
            ++index;
        }
        return menu;
    };
    mnuFile = build("&File", mnuFileItem,
                    {{"&New", QKeySequence("Ctrl+N")}, {"&Open...", QKeySequence("Ctrl+O")},
                     {"&Save", QKeySequence("Ctrl+S")}, {"Save &As...", {}}, {"-", {}},
                     {"&Print", QKeySequence("Ctrl+P")}, {"-", {}}, {"E&xit", {}}},
                    &frmRichEdit::mnuFileItem_Click);
    mnuEdit = build("&Edit", mnuEditItem,
                    {{"&Undo", QKeySequence("Ctrl+Z")}, {"&Redo", QKeySequence("Ctrl+Y")}, {"-", {}},
                     {"Cu&t", QKeySequence("Ctrl+X")}, {"&Copy", QKeySequence("Ctrl+C")},
                     {"&Paste", QKeySequence("Ctrl+V")}, {"&Clear", QKeySequence(Qt::Key_Delete)}, {"-", {}},
                     {"Select &All", {}}},
                    &frmRichEdit::mnuEditItem_Click);
    mnuView = build("&View", mnuViewItem,
                    {{"&Toolbar", {}}, {"&Status Bar", {}}, {"-", {}}, {"&Options...", {}}},
                    &frmRichEdit::mnuViewItem_Click);
    mnuFormat = build("&Format", mnuFormatItem,
                      {{"&Font...", {}}, {"&Bullets", {}}, {"&Hyperlink...", {}}, {"&Protect", {}}},
                      &frmRichEdit::mnuFormatItem_Click);
    // Qt flips a checkable action before it emits triggered, so the click handlers read the new
    // state from isChecked().
    for (QAction* a : {mnuViewItem[0], mnuViewItem[1]}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    for (QAction* a : {mnuFormatItem[1], mnuFormatItem[3]}) a->setCheckable(true);
    // The menu's keys are the window's; the editor still takes its own editing
    // keys first (they carry its protected-text checks), so nothing acts twice.
    connect(mnuEdit, &QMenu::aboutToShow, this, [this] { mnuEdit_Click(); });
    connect(mnuFormat, &QMenu::aboutToShow, this, [this] { mnuFormat_Click(); });
}

// ---------------------------------------------------------------- load and layout

void frmRichEdit::Form_Load() {
    // Without a settings object, or with nothing stored, the background is on. Below, only "0" and
    // an empty string turn it off.
    const std::string bg =
        services_.settings ? services_.settings->GetSetting("Korvex2001", "Settings", "EditorBG", "1") : "1";
    chkBackground->setChecked(bg != "0" && !bg.empty());
    // Nothing is switched off at load: the edit box's own menu, drag and drop
    // and link clicks all pass through its protected-text and link rules.
    ApplyBackground();
    const int64_t fore = services_.themeForeColour ? services_.themeForeColour() : 0;
    edtMain->setTextColor(ColorFromWin(fore));
    edtMain->SetDetectLinks(true);

    // An empty ViewerFile makes OpenFile show the file dialog.
    OpenFile(QString::fromStdString(ViewerFile));
    SetCaption("Editing " + QString::fromStdString(ViewerFile));
    // Loading replaced the caret's format; what the user types is still in the theme colour.
    edtMain->setTextColor(ColorFromWin(fore));

    cboStyle->blockSignals(true);
    cboStyle->clear();
    cboStyle->addItems({"Default (no wrap)", "Wrap to Window", "WYSIWYG"});
    const auto mode = edtMain->lineWrapMode();
    // The inverse of the mapping in cboStyle_Click; both must agree with the order of the texts
    // added above.
    cboStyle->setCurrentIndex(mode == QTextEdit::NoWrap ? 0 : mode == QTextEdit::WidgetWidth ? 1 : 2);
    cboStyle->blockSignals(false);
    edtMain_SelChange();
    edtMain->setFocus();
}

void frmRichEdit::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Form_Resize();
}

// Places the controls by hand: menu, toolbar, editor, status bar, with the progress bar floating
// over the editor. It must be called again whenever a bar is shown or hidden, since no layout does
// it.
void frmRichEdit::Form_Resize() {
    const int w = width(), h = height();
    const int menuH = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, w, menuH);
    // isHidden() reports only an explicit hide, whereas isVisible() is also false before the
    // dialog first appears, which would give the bars no room.
    const int toolH = picToolbar->isHidden() ? 0 : picToolbar->sizeHint().height();
    const int statusH = picStatus->isHidden() ? 0 : picStatus->sizeHint().height();
    if (toolH) picToolbar->setGeometry(0, menuH, w, toolH);
    if (statusH) picStatus->setGeometry(0, h - statusH, w, statusH);
    edtMain->setGeometry(1, menuH + toolH, std::max(0, w - 2), std::max(0, h - menuH - toolH - statusH));
    // In a window 720 wide the bar is min(700, 360) = 360 wide and starts at 180.
    const int barW = std::min(w - 20, 360);
    ProgBar1->setGeometry((w - barW) / 2, menuH + toolH + 8, barW, 22);
}

void frmRichEdit::Form_Unload() {
    if (services_.settings)
        services_.settings->SaveSetting("Korvex2001", "Settings", "EditorBG", chkBackground->isChecked() ? "1" : "0");
}

// A yes is remembered because QDialog::closeEvent calls reject(), which arrives here a second
// time; without the flag the user would be asked again and the setting saved twice. A no leaves
// everything open and unsaved.
bool frmRichEdit::QueryClose() {
    if (closeApproved_) return true;
    if (!sessionEnding_ && !AskToSaveChanges()) return false;
    Form_Unload();
    closeApproved_ = true;
    return true;
}

void frmRichEdit::reject() {
    if (QueryClose()) QDialog::reject();
}

void frmRichEdit::closeEvent(QCloseEvent* e) {
    if (!QueryClose()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void frmRichEdit::SessionEnding() {
    // Must be set before close(), since QueryClose reads it to skip the question. Unsaved changes
    // are then dropped without a prompt.
    sessionEnding_ = true;
    close();
}

bool frmRichEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == imgTick) {
            imgTick_Click();
            // Returning true ends the press here, so the label itself does not handle it as well.
            return true;
        }
        for (int i = 0; i < 4; ++i)
            if (watched == picHighlight[static_cast<size_t>(i)]) {
                picHighlight_Click(i);
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- files

void frmRichEdit::ShowError(const rich::FileError& e) {
    Messages().Show("Error! " + e.description + " [" + std::to_string(e.number) + "]");
}

// Decides by the first bytes of the file and not by its extension: 2 for rich text, 1 for plain
// text. On a read error it has already shown the message, clears ok and returns 0.
int frmRichEdit::FileFormat(const QString& path, bool& ok) {
    std::string start;
    rich::FileError e;
    ok = rich::ReadFileStart(path.toStdString(), 10, start, e);
    if (!ok) {
        ShowError(e);
        return 0;
    }
    return rich::IsRichText(start) ? 2 : 1;
}

bool frmRichEdit::OpenFile(QString path) {
    // An empty path means that the user chooses. Cancelling returns false with the current
    // document untouched.
    if (path.isEmpty()) {
        QString title, filter = kFilter;
        bool readOnly = false;
        int filterIndex = 1, flags = 0;
        if (!services_.showOpenFileDialog(path, title, true, false, readOnly, true, filter, filterIndex, {},
                                          "Choose File To Open", "RTF", this, flags))
            return false;
    }
    bool ok = false;
    const int format = FileFormat(path, ok);
    if (!ok) return false;
    std::string bytes;
    rich::FileError e;
    // The whole file is in memory before the document is changed, so a read error costs the user
    // nothing that is on screen.
    if (!rich::ReadWholeFile(path.toStdString(), bytes, e)) {
        ShowError(e);
        return false;
    }
    rich::TextEncoding encoding = rich::TextEncoding::Cp1252;
    const rich::Document doc = format == 2 ? rich::ReadRtf(bytes) : rich::ReadPlainText(bytes, encoding);
    edtMain_ProgressStatus(1, static_cast<long>(bytes.size()), static_cast<long>(bytes.size()));
    // Undo is off while the document is filled, so that the user cannot undo the load itself.
    // ClearUndo turns it on again.
    edtMain->document()->setUndoRedoEnabled(false);
    ToTextDocument(doc, *edtMain->document());
    edtMain->ClearUndo();
    edtMain->moveCursor(QTextCursor::Start);
    encoding_ = encoding;
    // Plain text has an encoding worth keeping for the next save. After rich text it is unknown,
    // and saving as text then picks one from the content.
    encodingKnown_ = format == 1;
    fileFormat_ = format;
    currentFile_ = path;
    // Comes after the caret move because edtMain_SelChange may have added its modified mark to the
    // title during the load; this replaces the whole title.
    SetCaption("Editing " + path);
    edtMain->document()->setModified(false);
    return true;
}

// Writes the document and returns true only once the file is in place. An empty path asks for a
// name, and cancelling counts as not saved.
bool frmRichEdit::SaveFile(QString path) {
    if (path.isEmpty()) {
        QString title, filter = kFilter;
        int filterIndex = 1, flags = 0;
        if (!services_.showSaveFileDialog(path, title, true, filter, filterIndex, {}, "Choose File To Save As", "RTF",
                                          this, flags))
            return false;
    }
    // The extension alone decides here, unlike on opening. Any name not ending in RTF, in either
    // case, is written as plain text, which carries no formatting.
    const int format = path.right(3).toUpper() == "RTF" ? 2 : 1;
    const rich::Document doc = FromTextDocument(*edtMain->document());
    // This choice stands when no earlier encoding is known, or when a Cp1252 file now needs Utf8.
    // A file that came in as Utf8 stays Utf8 even if Cp1252 would be enough.
    rich::TextEncoding encoding = rich::EncodingFor(doc);
    // A file keeps the encoding it came in, unless that would turn what the
    // user typed into question marks.
    if (encodingKnown_ && !(encoding_ == rich::TextEncoding::Cp1252 && encoding == rich::TextEncoding::Utf8))
        encoding = encoding_;
    const std::string bytes = format == 2 ? rich::WriteRtf(doc) : rich::WritePlainText(doc, encoding);
    rich::FileError e;
    // On failure the path, title and modified flag keep their old values, so the document still
    // counts as unsaved and a pending close is called off.
    if (!rich::ReplaceFile(path.toStdString(), bytes, e)) {
        ShowError(e);
        return false;
    }
    edtMain_ProgressStatus(2, static_cast<long>(bytes.size()), static_cast<long>(bytes.size()));
    // Only a text save settles the encoding; a rich text save leaves what was known before.
    if (format == 1) {
        encoding_ = encoding;
        encodingKnown_ = true;
    }
    fileFormat_ = format;
    currentFile_ = path;
    SetCaption("Editing " + path);
    edtMain->document()->setModified(false);
    return true;
}

// True means that the caller may go on and discard the text. It is therefore false when the user
// cancels, and also when a requested save fails or its file dialog is cancelled.
bool frmRichEdit::AskToSaveChanges() {
    if (!edtMain->document()->isModified()) return true;
    switch (Messages().Show("Do you want to save changes to this document?", {}, MsgButtons::YesNoCancel,
                            MsgIcon::Question)) {
        case MsgAnswer::Yes: return SaveFile(currentFile_);
        case MsgAnswer::No: return true;
        default: return false;
    }
}

// ---------------------------------------------------------------- menus

void frmRichEdit::mnuFileItem_Click(int index) {
    switch (index) {
        case 0:
            if (!AskToSaveChanges()) return;
            edtMain->clear();
            // Without this, Undo could bring the previous document's text back into the new one.
            edtMain->ClearUndo();
            edtMain->document()->setModified(false);
            currentFile_.clear();
            encodingKnown_ = false;
            SetCaption("New Document");
            break;
        case 1:
            if (AskToSaveChanges()) OpenFile({});
            break;
        // A document never saved has an empty path, so Save turns into Save As by way of SaveFile.
        case 2: SaveFile(currentFile_); break;
        case 3: SaveFile({}); break;
        case 5: {
            // A copy owned by the editor's document asks it for every picture
            // the copy has not read yet; one of its own would read what a
            // pasted name points at.
            std::unique_ptr<QTextDocument> copy(edtMain->document()->clone(edtMain->document()));
            copy->setMetaInformation(QTextDocument::DocumentTitle, "Test");
            CurrentPrinter().setDocName("Test");
            // The page count is read from the copy after printing, since that is the document the
            // print routine worked on. It is reported only if printing returned true.
            if (services_.printDocument && services_.printDocument(*copy))
                edtMain_ProgressStatus(3, copy->pageCount(), copy->pageCount());
            break;
        }
        case 7: close(); break;
        default: break;
    }
}

void frmRichEdit::mnuEdit_Click() {
    QTextDocument* doc = edtMain->document();
    const bool canUndo = doc->isUndoAvailable();
    mnuEditItem[0]->setEnabled(canUndo);
    mnuEditItem[0]->setText(canUndo ? "&Undo " + UndoName(edtMain->UndoType()) : "&Undo");
    // Redo steps are named here, so Redo follows its own state.
    const bool canRedo = doc->isRedoAvailable();
    mnuEditItem[1]->setEnabled(canRedo);
    mnuEditItem[1]->setText(canRedo ? "&Redo " + UndoName(edtMain->RedoType()) : "&Redo");
    const bool canCopy = edtMain->textCursor().hasSelection();
    mnuEditItem[4]->setEnabled(canCopy);
    // Cut needs a selection and a writable box, while copying needs just the selection. Clear
    // takes over the state computed here.
    mnuEditItem[3]->setEnabled(canCopy && !edtMain->isReadOnly());
    mnuEditItem[5]->setEnabled(edtMain->canPaste());
    mnuEditItem[6]->setEnabled(mnuEditItem[3]->isEnabled());
}

void frmRichEdit::mnuEditItem_Click(int index) {
    switch (index) {
        case 0: edtMain->undo(); break;
        case 1: edtMain->redo(); break;
        case 3: edtMain->DoCut(); break;
        case 4: edtMain->copy(); break;
        case 5: edtMain->DoPaste(); break;
        case 6: edtMain->DoClear(); break;
        case 8: edtMain->selectAll(); break;
        default: break;
    }
}

void frmRichEdit::mnuViewItem_Click(int index) {
    // The entry is looked up before the switch, so the index must be a valid position in the View
    // menu.
    QAction* a = mnuViewItem[static_cast<size_t>(index)];
    switch (index) {
        case 0:
            picToolbar->setVisible(a->isChecked());
            // The editor has to be laid out again to take over the bar's space or give it back.
            Form_Resize();
            break;
        case 1:
            picStatus->setVisible(a->isChecked());
            Form_Resize();
            break;
        default: break;  // Options... has nothing to offer
    }
}

void frmRichEdit::mnuFormat_Click() { mnuFormatItem[1]->setChecked(edtMain->textCursor().currentList() != nullptr); }

void frmRichEdit::mnuFormatItem_Click(int index) {
    QAction* a = mnuFormatItem[static_cast<size_t>(index)];
    switch (index) {
        case 0: {
            QFont font = edtMain->currentFont();
            long colour = static_cast<long>(WinFromColor(edtMain->textColor()));
            int flags = 0;
            // Font and colour go in as the current values and come back as the chosen ones, and
            // they are applied only if the dialog was confirmed.
            if (services_.showFontDialog(font, -1, this, colour, 0, 0, flags)) {
                edtMain->setCurrentFont(font);
                edtMain->setTextColor(ColorFromWin(colour));
            }
            break;
        }
        case 1: {
            QTextCursor c = edtMain->textCursor();
            // One edit block makes the change a single undo step, however many paragraphs it
            // covers.
            c.beginEditBlock();
            if (a->isChecked()) {
                // A paragraph already in a list is left there instead of being moved into a new
                // one.
                if (!c.currentList()) c.createList(QTextListFormat::ListDisc);
            } else {
                const QTextBlock last = edtMain->document()->findBlock(c.selectionEnd());
                for (QTextBlock b = edtMain->document()->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
                    if (QTextList* list = b.textList()) {
                        list->remove(b);
                        QTextCursor bc(b);
                        QTextBlockFormat f = b.blockFormat();
                        // Taking a block out of its list adds the list's indent to the block's
                        // own, so the indent is reset to bring the paragraph back to the margin.
                        f.setIndent(0);
                        bc.setBlockFormat(f);
                    }
                    // Tested after the work is done, so the block holding the end of the selection
                    // is included.
                    if (b == last) break;
                }
            }
            c.endEditBlock();
            break;
        }
        case 2: edtMain->SetDetectLinks(true); break;
        case 3: {
            QTextCharFormat f;
            f.setForeground(ColorFromWin(kProtectColour));
            // This is the property RangeProtected looks for; false reads as unprotected. Merging
            // keeps the remaining formatting, and without a selection it applies to text typed
            // next.
            f.setProperty(kProtectedTextProperty, a->isChecked());
            edtMain->mergeCurrentCharFormat(f);
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------- editor events

int64_t frmRichEdit::SelectionHighlight() const {
    // Gives the background colour in the form used by kHighlightColours, or -1 if there is none, a
    // value that matches no box.
    const QTextCursor c = edtMain->textCursor();
    QTextCharFormat f = edtMain->currentCharFormat();
    if (c.hasSelection()) {
        QTextCursor first(edtMain->document());
        // A selection is judged by its first character alone. The cursor goes one past the start
        // because charFormat describes the character before it.
        first.setPosition(c.selectionStart() + 1);
        f = first.charFormat();
    }
    return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush
               ? WinFromColor(f.background().color())
               : -1;
}

void frmRichEdit::SetSelectionHighlight(int64_t colour) {
    // Works on a complete format, which later replaces the old one. A merge could add a background
    // but not take one away, so clearing needs this route.
    auto apply = [colour](QTextCharFormat f) {
        if (colour < 0) f.clearBackground();
        else f.setBackground(ColorFromWin(colour));
        return f;
    };
    QTextCursor c = edtMain->textCursor();
    // With nothing selected, the format is set for the text typed next.
    if (!c.hasSelection()) {
        edtMain->setCurrentCharFormat(apply(edtMain->currentCharFormat()));
        return;
    }
    const int start = c.selectionStart(), end = c.selectionEnd();
    struct Piece {
        int from, to;
        QTextCharFormat format;
    };
    // The pieces are collected before any is changed, because setting a format splits and joins
    // fragments and would upset the iteration. Formatting moves no characters, so the stored
    // positions stay valid.
    std::vector<Piece> pieces;
    QTextDocument* doc = edtMain->document();
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Clips each fragment to the selection. For a selection from 4 to 12 over fragments 0
            // to 6 and 6 to 20, the pieces are 4 to 6 and 6 to 12, each keeping its own font and
            // colour.
            const int from = std::max(start, f.position()), to = std::min(end, f.position() + f.length());
            if (from < to) pieces.push_back({from, to, apply(f.charFormat())});
        }
    // A separate cursor leaves the user's selection as it is, and the edit block makes all pieces
    // one undo step.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    for (const Piece& p : pieces) {
        edit.setPosition(p.from);
        edit.setPosition(p.to, QTextCursor::KeepAnchor);
        edit.setCharFormat(p.format);
    }
    edit.endEditBlock();
}

void frmRichEdit::edtMain_SelChange() {
    const QTextCursor c = edtMain->textCursor();
    QString s = c.hasSelection() ? QString("selection: %1 Chars (%2)").arg(c.selectionEnd() - c.selectionStart())
                                       .arg(c.selectionStart())
                                 : QString("Char: %1").arg(c.position());
    s += QString(" Line %1 of %2").arg(edtMain->CurrentLine()).arg(edtMain->LineCount());
    lblStatus->setText(s);

    const int64_t highlight = SelectionHighlight();
    // Stays at -1 when the colour at the caret is none of the four, and the tick is then hidden.
    tickBox_ = -1;
    for (int i = 0; i < 4; ++i)
        if (kHighlightColours[static_cast<size_t>(i)] == highlight) {
            tickBox_ = i;
            break;
        }
    if (tickBox_ >= 0) {
        // Giving a widget a new parent hides it and resets its position, so geometry and show()
        // must follow each time.
        imgTick->setParent(picHighlight[static_cast<size_t>(tickBox_)]);
        imgTick->setGeometry(2, 2, 16, 16);
        imgTick->show();
    } else {
        imgTick->hide();
    }
    // The star at the end shows that the title is already marked; without this test the mark would
    // be added again at each caret move.
    if (!windowTitle().endsWith("*") && edtMain->document()->isModified())
        SetCaption(windowTitle() + " (Modifed) *");
}

void frmRichEdit::picHighlight_Click(int index) {
    const int64_t colour = kHighlightColours[static_cast<size_t>(index)];
    // Clicking the ticked box removes the highlight. The colour is read again so that an
    // out-of-date tick cannot turn setting into clearing.
    if (tickBox_ == index && SelectionHighlight() == colour) {
        SetSelectionHighlight(-1);
        imgTick->hide();
        tickBox_ = -1;
    } else {
        SetSelectionHighlight(colour);
    }
    // A change of format moves neither caret nor selection, so no signal would update the tick.
    edtMain_SelChange();
}

void frmRichEdit::imgTick_Click() {
    if (tickBox_ >= 0) picHighlight_Click(tickBox_);
}

// Operations run from 1 to 3 and others are ignored. Operation 1 with 2048 and 2048 shows "Load:
// 2048 of 2048"; a total below 1 leaves out the second number.
void frmRichEdit::edtMain_ProgressStatus(int operation, long done, long total) {
    static const char* const kNames[] = {"Load", "Save", "Print"};
    if (operation < 1 || operation > 3) return;
    QString text = QString("%1: %2").arg(kNames[operation - 1]).arg(done);
    if (total >= 1) text += QString(" of %1").arg(total);
    lblLoadStatus->setText(text);
    // Paints at once, so the text appears even if the caller keeps the event loop waiting.
    lblLoadStatus->repaint();
}

bool frmRichEdit::edtMain_ProtectedChange() {
    // Any answer other than Yes, including closing the box, keeps the protected text.
    return Messages().Show("Are you sure you want to edit this modified text?", {}, MsgButtons::YesNo,
                           MsgIcon::Question) == MsgAnswer::Yes;
}

void frmRichEdit::cboStyle_Click() {
    switch (cboStyle->currentIndex()) {
        case 0: edtMain->setLineWrapMode(QTextEdit::NoWrap); break;
        case 1: edtMain->setLineWrapMode(QTextEdit::WidgetWidth); break;
        case 2: {
            // As the page will print: the current printer's printable width.
            const double inches = CurrentPrinter().pageLayout().paintRect(QPageLayout::Inch).width();
            edtMain->setLineWrapMode(QTextEdit::FixedPixelWidth);
            // The width setting is read as pixels because of the mode set just before. A printable
            // width of 7.5 inches on a 96 dpi screen gives 720; the lower bound of 1 covers a
            // printer that reports no width.
            edtMain->setLineWrapColumnOrWidth(std::max(1, static_cast<int>(inches * edtMain->logicalDpiX())));
            break;
        }
        default: break;
    }
}

void frmRichEdit::chkBackground_Click() { ApplyBackground(); }

void frmRichEdit::ApplyBackground() {
    const std::string path = services_.backgroundPicture ? services_.backgroundPicture() : std::string();
    QPalette pal = edtMain->viewport()->palette();
    QPixmap picture;
    // If the box is off, the path empty or the picture unreadable, the pixmap stays null and the
    // style's standard background is used, which is also how unticking restores the plain page.
    if (chkBackground->isChecked() && !path.empty()) picture = QPixmap::fromImage(ReadPictureFile(path));
    if (!picture.isNull()) pal.setBrush(QPalette::Base, QBrush(picture));
    else pal.setBrush(QPalette::Base, edtMain->style()->standardPalette().brush(QPalette::Base));
    edtMain->viewport()->setPalette(pal);
    edtMain->viewport()->setAutoFillBackground(true);
}

void frmRichEdit::edtMain_PasteRefused(const QString& why) {
    Messages().Show(why.toStdString(), {}, MsgButtons::OK, MsgIcon::Exclamation);
}

// ---------------------------------------------------------------- links

void frmRichEdit::edtMain_LinkClick(const QString& target, const QString& text) {
    // The link's own text stands in for an empty target. If normalising leaves nothing, the click
    // is ignored.
    const std::string link = rich::NormalizeLink((target.isEmpty() ? text : target).toStdString());
    if (link.empty()) return;
    switch (rich::ClassifyLink(link)) {
        case rich::LinkAction::Open:
            if (services_.openInBrowser) services_.openInBrowser(link, false);
            break;
        // These links open only after the user has seen the address and agreed; other kinds open
        // directly or go to the download folder.
        case rich::LinkAction::Ask:
            if (Messages().Show("Open " + link + "?", {}, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes &&
                services_.openInBrowser)
                services_.openInBrowser(link, false);
            break;
        case rich::LinkAction::Download: DownloadProgram(QString::fromStdString(link)); break;
    }
}

void frmRichEdit::DownloadProgram(const QString& url) {
    namespace fs = std::filesystem;
    // Programs land in a folder of their own under a name the address cannot
    // steer elsewhere, and are never started from here.
    const fs::path folder = fs::path(services_.programFolder) / "Downloads";
    std::error_code ec;
    // The call returns false when the folder already exists, so the error code is tested and not
    // the result. Passing it also keeps a failure from throwing.
    fs::create_directories(folder, ec);
    if (ec) {
        Messages().Show("Error! Cannot create the folder " + folder.string() + ": " + ec.message() + " [" +
                        std::to_string(ec.value()) + "]");
        return;
    }
    const fs::path target = folder / rich::SafeDownloadName(url.toStdString());
    // An existing file is replaced only after a Yes; any other answer ends the download before it
    // starts.
    if (fs::exists(target, ec) &&
        Messages().Show("The file " + target.string() + " already exists. Do you want to replace it?", {},
                        MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    Form_Resize();  // centres the bar
    // Progress, completion and failure come back through the signals connected in BuildControls.
    TSGet1->GetURL(url, "Yada", 3, QString::fromStdString(target.string()));
}

void frmRichEdit::TSGet1_DownloadProgress(const QString& status, int code, long bytesRead, long bytesTotal) {
    (void)code;
    // The bar stays hidden until the first report arrives, and is raised because it overlaps the
    // editor.
    ProgBar1->show();
    ProgBar1->raise();
    ProgBar1->SetCaption(status);
    // With no known total the bar keeps its last value, which also avoids dividing by zero. 512 of
    // 2048 bytes gives 25.
    if (bytesTotal > 0)
        ProgBar1->SetValue(static_cast<int>(RoundHalfEven(static_cast<double>(bytesRead) / bytesTotal * 100.0)));
}

void frmRichEdit::TSGet1_DocReceived(const QString& localFile) {
    // Hidden before the message, so that the bar is not left over the editor while the user reads
    // it.
    ProgBar1->hide();
    Messages().Show("The program was saved as " + localFile.toStdString() + ". It has not been started.", {},
                    MsgButtons::OK, MsgIcon::Information);
}

void frmRichEdit::TSGet1_Error(const QString& message) {
    // A failed download has to remove the bar as well, since no completion report will follow to
    // do it.
    ProgBar1->hide();
    Messages().Show(message.toStdString(), {}, MsgButtons::OK);
}

}  // namespace kvx
