#pragma once
// What a user sees of a tip. A tip has no format of its own: Qt lays it out
// as markup whenever it looks like markup, and a long tip comes in lines.
#include <QRegularExpression>
#include <QString>
#include <QTextDocument>

namespace kvx::testing {

// The text Qt shows of a tip, as a hover lays it out.
inline QString ShownTipText(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText();
}

// The text with every blank and line break taken out, to hold a wrapped tip
// to all of the text it was made from and nothing else.
inline QString Packed(QString text) {
    static const QRegularExpression breaks(QStringLiteral("[\\s\\x{2028}\\x{2029}]"));
    return text.remove(breaks);
}

}  // namespace kvx::testing
