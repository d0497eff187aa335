/*
 * Paints the status and program icons in code, so no image files are needed. Each status icon is a
 * coloured disc with a white mark, and the program icon carries the one for '2' as a badge.
 */
#include "checker/status_icons.h"

#include <functional>

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap Draw(QColor fill, const std::function<void(QPainter&)>& mark) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    // The half-pixel inset keeps the one-pixel outline inside the 16 by 16 pixmap.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    mark(p);
    return pm;
}

}  // namespace

QPixmap StatusIcon(QChar status) {
    // Drawn once, on the first call, because a QPixmap needs the application object to exist.
    static const QPixmap missing = Draw(QColor(200, 30, 30), [](QPainter& p) {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    });
    static const QPixmap same = Draw(QColor(30, 150, 50), [](QPainter& p) {
        QPainterPath tick;
        tick.moveTo(4, 8.5);
        tick.lineTo(7, 11.5);
        tick.lineTo(12, 4.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
    static const QPixmap differs = Draw(QColor(230, 160, 0), [](QPainter& p) {
        p.drawLine(QPointF(8, 3.5), QPointF(8, 9));
        p.drawPoint(QPointF(8, 12));
    });
    switch (status.unicode()) {
        case '1': return missing;
        case '2': return same;
        case '3': return differs;
        // An unknown status gives a null pixmap.
        default: return QPixmap();
    }
}

QIcon ProgramIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 120), 2));
    p.setBrush(QColor(235, 240, 250));
    p.drawRoundedRect(QRectF(3, 2, 26, 28), 3, 3);
    p.drawPixmap(QRect(12, 12, 16, 16), StatusIcon('2'));
    p.setPen(QPen(QColor(40, 60, 120), 2));
    // The lower two lines stop at 10, clear of the badge that starts at 12.
    for (int y : {8, 13, 18}) p.drawLine(6, y, y == 8 ? 24 : 10, y);
    p.end();
    return QIcon(pm);
}
