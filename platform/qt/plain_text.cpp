#include "platform/qt/plain_text.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

namespace kvx {

namespace {

// The narrowest and the shortest of the screens: a tip is made before anyone
// knows where the pointer will be when it shows.
QSize SmallestScreen() {
    QSize smallest;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QSize a = s->availableGeometry().size();
        smallest = smallest.isEmpty() ? a : smallest.boundedTo(a);
    }
    return smallest;
}

// The text cut into lines no wider than half the smallest screen (and no wider
// than a comfortable reading width), breaking between words where it can and
// anywhere in a word that is too long on its own, such as a host name; a text
// taller than the screen ends with an ellipsis on the last line that fits.
// Empty when the text fits as it is.
QStringList WrappedLines(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    const QSize screen = SmallestScreen();
    if (screen.isEmpty()) return {};
    const QFont font = QToolTip::font();
    const QFontMetrics fm(font);
    const int width = std::max(1, std::min(80 * fm.averageCharWidth(), screen.width() / 2));
    const int maxLines = std::max(1, screen.height() * 2 / 3 / std::max(1, fm.lineSpacing()));
    // No line holds more characters than this; what lies beyond the last line
    // is never laid out, however long the text.
    const qsizetype reach = qsizetype(maxLines) * (width + 1);

    QStringList lines;
    bool wrapped = false, cut = false;
    for (const QString& paragraph : text.left(reach).split(QLatin1Char('\n'))) {
        if (qsizetype(lines.size()) >= maxLines) {
            cut = true;
            break;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (qsizetype(lines.size()) >= maxLines) {
                cut = true;
                break;
            }
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        wrapped |= layout.lineCount() > 1;
    }
    if (text.size() > reach) cut = true;
    if (!wrapped && !cut) return {};
    for (QString& line : lines)
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    if (cut && !lines.isEmpty()) {
        const QString ellipsis(QChar(0x2026));
        QString& last = lines.back();
        while (!last.isEmpty() && fm.horizontalAdvance(last + ellipsis) > width) last.chop(1);
        last += ellipsis;
    }
    return lines;
}

}  // namespace

QLabel* PlainLabel(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString PlainToolTip(const QString& text) {
    // A tip has no plain mode of its own: Qt guesses the format from the text,
    // so text it would take for markup is handed over escaped. Nor does it
    // break a line it shows as markup, or a word too long for the screen, so
    // a long tip comes with its line breaks already in it.
    const QStringList lines = WrappedLines(text);
    const QString shown = lines.isEmpty() ? text : lines.join(QLatin1Char('\n'));
    if (!Qt::mightBeRichText(text) && !Qt::mightBeRichText(shown)) return shown;
    return Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal);
}

void SetPlainToolTip(QWidget* widget, const QString& text) { widget->setToolTip(PlainToolTip(text)); }

}  // namespace kvx
