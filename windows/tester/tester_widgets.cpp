/*
 * Provides a tab strip that only reports which tab was chosen, and a text box that is filled in
 * formatted pieces and saved as rich or plain text. The strip draws a frame under its bar and
 * hands out the rectangle inside it, where the caller places its own pages. In the text box,
 * pastes and drops both pass through BoundedPaste first, and a refusal is signalled instead of
 * inserted.
 */
#include "windows/tester/tester_widgets.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTextCursor>
#include <cerrno>
#include <cstring>

#include "output/core/replace_file.h"
#include "platform/qt/guarded_document.h"

namespace kvx {

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setObjectName("TabBar");
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        // The bar reports -1 when no tab is left; positions outside this class count from 1, so
        // bar index 0 is sent as 1.
        if (index >= 0) emit TabSelected(index + 1);
    });
}

void TabStrip::Add(const QString& key, const QString& caption) {
    const int i = bar_->addTab(caption);
    bar_->setTabData(i, key);
    bar_->resize(bar_->sizeHint().width(), bar_->sizeHint().height());
}

QString TabStrip::Key(int position) const { return bar_->tabData(position - 1).toString(); }

QRect TabStrip::PageArea() const {
    const int top = bar_->sizeHint().height();
    // Leaves two pixels inside the frame on each side: a strip of 400 by 300 under a bar 25 high
    // gives 396 by 271, starting at (2, 27).
    const QRect inner(2, top + 2, width() - 4, height() - top - 4);
    if (inner.width() <= 0 || inner.height() <= 0) return {};
    return inner.translated(pos());
}

void TabStrip::Select(int position) {
    if (position >= 1 && position <= bar_->count()) bar_->setCurrentIndex(position - 1);
}

void TabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    bar_->move(0, 0);
}

void TabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int top = bar_->sizeHint().height();
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(QRect(0, top, width() - 1, height() - top - 1));
}

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
    // Pasted or dropped markup may name any file as a picture.
    setDocument(new GuardedDocument(this));
    setObjectName("vbaRE");
    setFont(QFont("Courier New", 9));
    setLineWrapMode(QTextEdit::NoWrap);
}

void RichTextBox::Empty() { clear(); }

void RichTextBox::SetTextColour(const QColor& colour) {
    colour_ = colour;
    setTextColor(colour);
}

void RichTextBox::Insert(const QString& text, bool bold, bool underline) {
    // A cursor of its own appends at the end without replacing what the reader has selected.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setFontFamilies({font().family()});
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontUnderline(underline);
    if (colour_.isValid()) f.setForeground(colour_);
    c.insertText(text, f);
}

bool RichTextBox::SaveFile(const std::string& path, Format format, std::string* why) {
    if (format == Rtf) {
        if (writeRtf) return writeRtf(*document(), path, why);
        if (why) *why = "rich text cannot be saved here";
        return false;
    }
    // The shared synced write and rename, as every file the program rewrites.
    rich::FileError error;
    if (rich::ReplaceFile(path, toPlainText().replace("\n", "\r\n").toLocal8Bit().toStdString(), error)) return true;
    // A failure that carries no system number is told as a general input/output error.
    if (why) *why = std::strerror(error.number ? error.number : EIO);
    return false;
}

QMimeData* RichTextBox::createMimeDataFromSelection() const {
    // Remembered so that a later paste or drop can be compared with the box's own selection; the
    // pointer clears itself when Qt deletes the data.
    ownSelection_ = QTextEdit::createMimeDataFromSelection();
    return ownSelection_;
}

void RichTextBox::insertFromMimeData(const QMimeData* source) {
    const BoundedPaste bounded(source, ownSelection_);
    if (bounded.Taken())
        QTextEdit::insertFromMimeData(bounded.Taken());
    else
        emit PasteRefused(bounded.WhyRefused());
}

void RichTextBox::dropEvent(QDropEvent* event) {
    // A move takes the text away from where it was before it is inserted:
    // what will be refused must not be taken away.
    if (const BoundedPaste bounded(event->mimeData(), ownSelection_); !bounded.Taken()) {
        event->ignore();
        emit PasteRefused(bounded.WhyRefused());
        return;
    }
    QTextEdit::dropEvent(event);
}

void RichTextBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->addSeparator();
    QAction* save = menu->addAction("Save Breakdown");
    connect(save, &QAction::triggered, this, &RichTextBox::SaveBreakdownRequested);
    menu->exec(event->globalPos());
    // Qt leaves the standard menu to its caller, and exec has returned by now, so the chosen
    // action has already run.
    delete menu;
}

}  // namespace kvx
