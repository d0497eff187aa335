#pragma once
// A notice that does not wait for the user: it closes itself after a few
// seconds or on a click, so a long load goes on while it is shown.
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace kvx {

class SelfClosingNotice : public QWidget {
    Q_OBJECT
public:
    SelfClosingNotice(const QString& text, const QString& title, QWidget* owner, int milliseconds = 6000);
    QLabel* lblText;
    QTimer* timer;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace kvx
