#include "output/ftp_control_qt.h"

#include <QMetaObject>

namespace kvx {

FtpControlQt::FtpControlQt(const FtpControlFactory& factory, QObject* parent) : QObject(parent) {
    control_ = factory ? factory(relay_) : std::make_unique<CurlFtpControl>(relay_);
}

// The control goes first: its worker is joined before the signals are.
FtpControlQt::~FtpControlQt() { control_.reset(); }

void FtpControlQt::Relay::Connected() {
    QMetaObject::invokeMethod(q, [q = q] { emit q->Connected(); }, Qt::QueuedConnection);
}
void FtpControlQt::Relay::DirItem(const std::string& entry) {
    const QString text = QString::fromStdString(entry);
    // A name that is not UTF-8 would reach the window as another name, one
    // the server never listed and that a Get would ask for: it is left out.
    if (text.toStdString() != entry) return;
    QMetaObject::invokeMethod(q, [q = q, text] { emit q->DirItem(text); }, Qt::QueuedConnection);
}
void FtpControlQt::Relay::Done(int code, long error, const std::string& description) {
    const QString text = QString::fromStdString(description);
    QMetaObject::invokeMethod(q, [q = q, code, error, text] { emit q->Done(code, error, text); }, Qt::QueuedConnection);
}
void FtpControlQt::Relay::Progress(int64_t bytes) {
    QMetaObject::invokeMethod(q, [q = q, bytes] { emit q->Progress(bytes); }, Qt::QueuedConnection);
}
void FtpControlQt::Relay::Disconnected() {
    QMetaObject::invokeMethod(q, [q = q] { emit q->Disconnected(); }, Qt::QueuedConnection);
}

}  // namespace kvx
