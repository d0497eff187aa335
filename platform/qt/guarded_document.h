#pragma once
// Rich text that names pictures or style sheets: a plain text document reads
// any file such a name points at, a device or a pipe included, whole and on
// the GUI thread, so markup from outside (a pasted page, a stored document)
// could freeze the program or exhaust its memory. This document reads only
// the program's built-in resources and regular files beside its page (in the
// folder of its base address or below it), each within a bound.
#include <QMimeData>
#include <QString>
#include <QStringView>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <memory>

namespace kvx {

inline constexpr qint64 kResourceByteBound = 8 * 1024 * 1024;

class GuardedDocument : public QTextDocument {
public:
    explicit GuardedDocument(QObject* parent = nullptr) : QTextDocument(parent) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// What a document whose page lies at `base` may show for the resource `name`:
// the picture or text read, or for a refused or unreadable picture a blank
// one-pixel picture (a null answer would make the layout open the name itself),
// for any other refused resource nothing.
QVariant LoadGuardedResource(int type, const QUrl& name, const QUrl& base);

// What a paste or a drop takes as formatted text. Laying out markup costs far
// more than its size: pictures and nesting grow the time faster than their
// count (nested tables double it at each level, and thousands of them
// overflow the stack), and ordinary markup takes some forty bytes of memory a
// character. Beyond any of these bounds only the plain text is taken.
inline constexpr qsizetype kPastedMarkupCharBound = 512 * 1024;
inline constexpr int kPastedNestingBound = 100;
inline constexpr int kPastedTableNestingBound = 8;
inline constexpr int kPastedPictureBound = 100;
// Plain text beyond this is refused whole: laid out, it too takes some twenty
// bytes a character.
inline constexpr qsizetype kPastedTextCharBound = 2 * 1024 * 1024;

// Why markup (HTML, or Markdown when `markdown`) is beyond the bounds above,
// found by one pass over the text before anything parses it; empty when it is
// within them. Nesting is counted as a parser would nest the elements, near
// enough: elements that close themselves (a paragraph, a list item, a cell)
// are left out of the count.
QString MarkupBeyondBounds(QStringView markup, bool markdown = false);

// A paste or a drop into a guarded document, bounded: Taken() is what the
// editor inserts, the source itself when its formatted text is within the
// bounds, otherwise a copy holding only the source's plain text; null when
// that too is beyond its bound or missing, and WhyRefused() says why. What
// the editor made from its own selection (`own`: a drag within it, or its
// copy pasted back) its document held already, and is taken whole.
class BoundedPaste {
public:
    explicit BoundedPaste(const QMimeData* source, const QMimeData* own = nullptr);
    const QMimeData* Taken() const { return taken_; }
    const QString& WhyRefused() const { return why_; }

private:
    std::unique_ptr<QMimeData> plain_;
    const QMimeData* taken_ = nullptr;
    QString why_;
};

}  // namespace kvx
