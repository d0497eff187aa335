#pragma once
// The FTP control as the window's event source: the control's events, raised
// on its worker thread, arrive here as signals on the user-interface thread.
// Once this object is gone, events still on their way are dropped.
#include <QObject>
#include <QString>
#include <memory>

#include "output/core/ftp_client.h"

namespace kvx {

class FtpControlQt : public QObject {
    Q_OBJECT
public:
    // Null factory: the libcurl control.
    explicit FtpControlQt(const FtpControlFactory& factory = {}, QObject* parent = nullptr);
    ~FtpControlQt() override;

    FtpControl& Control() { return *control_; }

signals:
    void Connected();
    void DirItem(const QString& entry);
    void Done(int code, long error, const QString& description);
    void Progress(qint64 bytes);
    void Disconnected();

private:
    struct Relay : FtpEvents {
        FtpControlQt* q;
        explicit Relay(FtpControlQt* owner) : q(owner) {}
        void Connected() override;
        void DirItem(const std::string& entry) override;
        void Done(int code, long error, const std::string& description) override;
        void Progress(int64_t bytes) override;
        void Disconnected() override;
    };
    Relay relay_{this};
    std::unique_ptr<FtpControl> control_;
};

}  // namespace kvx
