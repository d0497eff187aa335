#include "platform/qt/plain_text.h"

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

namespace kvx {

QLabel* PlainLabel(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString PlainToolTip(const QString& text) {
    // A tip has no plain mode of its own: Qt guesses the format from the text,
    // so text it would take for markup is handed over escaped.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void SetPlainToolTip(QWidget* widget, const QString& text) { widget->setToolTip(PlainToolTip(text)); }

}  // namespace kvx
