/*
 * Builds a top-level tool window whose timer and mouse handler both end in close(). Closing also
 * deletes the object, so no pointer to it may be used afterwards.
 */
#include "shell/notice.h"
#include "platform/qt/plain_text.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace kvx {

SelfClosingNotice::SelfClosingNotice(const QString& text, const QString& title, QWidget* owner, int milliseconds)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName("SelfClosingNotice");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    lblText = PlainLabel(new QLabel(text, this));
    lblText->setWordWrap(true);
    lblText->setMargin(12);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    auto* hint = new QLabel("(click to close)", this);
    hint->setAlignment(Qt::AlignRight);
    layout->addWidget(hint);
    resize(360, sizeHint().height());
    timer = new QTimer(this);
    // Single shot: one timeout closes the window, counted from construction, not from when it is
    // shown.
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QWidget::close);
    timer->start(milliseconds);
}

void SelfClosingNotice::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    close();
}

}  // namespace kvx
