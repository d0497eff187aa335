#pragma once
// Drives the modal dialogs of these tests as a user would: waits until the
// dialog of the wanted kind is up, then runs the given steps on it.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QString>
#include <functional>
#include <ostream>

// Readable failures for texts (NULs shown as \0).
inline void PrintTo(const QString& s, std::ostream* os) {
    QString shown = s;
    shown.replace(QChar(0), QStringLiteral("\\0"));
    *os << '"' << shown.toStdString() << '"';
}

namespace kvx::testing {

// Each call handles one dialog; several calls queue up for nested or repeated
// dialogs. Gives up after a few seconds so a dialog that never shows fails the
// test instead of hanging it.
template <class D>
void WhenShown(std::function<void(D*)> steps) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, steps, tries] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            steps(d);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            if (w) w->close();
        }
    });
    timer->start();
}

}  // namespace kvx::testing
