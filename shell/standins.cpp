/*
 * Reads one value from an INI file by scanning it line by line, and sets a widget's background
 * through its palette. The file is opened and read anew on each call, so an edit shows at the next
 * read. Both painters replace the same palette brush, so the later call wins.
 */
#include "shell/standins.h"

#include "platform/qt/colours.h"

#include <QFile>
#include <QLinearGradient>
#include <QPalette>
#include <QTextStream>
#include <QWidget>

namespace kvx {

std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return fallback;
    QTextStream in(&f);
    bool inSection = false;
    const QString wantSection = QString::fromStdString(section);
    const QString wantKey = QString::fromStdString(key);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            // For "[Main]" the closing bracket is at 5, so mid(1, 4) gives "Main".
            inSection = line.mid(1, line.indexOf(']') - 1).trimmed().compare(wantSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.startsWith(';')) continue;
        const int eq = line.indexOf('=');
        // The first match wins and the value starts after the first equals sign, so "path = a=b"
        // gives "a=b"; a line that begins with "=" has no key and is passed over.
        if (eq > 0 && line.left(eq).trimmed().compare(wantKey, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().toStdString();
    }
    return fallback;
}

void PaintGradient(QWidget* widget, int64_t first, int64_t second) {
    // A gradient brush in object-bounding mode stretches with the window, so
    // it stays whole through every resize without repainting by hand.
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, ColorFromWin(first));
    g.setColorAt(1, ColorFromWin(second));
    QPalette pal = widget->palette();
    pal.setBrush(QPalette::Window, QBrush(g));
    widget->setPalette(pal);
    // A child widget does not paint its Window brush unless auto-fill is on.
    widget->setAutoFillBackground(true);
}

void PaintPlain(QWidget* widget, int64_t colour) {
    QPalette pal = widget->palette();
    pal.setBrush(QPalette::Window, ColorFromWin(colour));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

}  // namespace kvx
