#pragma once
// Rich text that names pictures or style sheets: a plain text document reads
// any file such a name points at, a device or a pipe included, whole and on
// the GUI thread, so markup from outside (a pasted page, a stored document)
// could freeze the program or exhaust its memory. This document reads only
// the program's built-in resources and regular files beside its page (in the
// folder of its base address or below it), each within a bound.
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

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

}  // namespace kvx
