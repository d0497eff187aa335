#pragma once
// One HTTP read over QtNetwork, as the fetch component and the update checker
// need it: always from the server, basic authorization in a header (never in
// the URL), redirects followed by hand so that an https page never leads to
// http and credentials never follow a redirect to another server, and a
// transfer timeout for a server that stops answering. The request's bounds
// hold whatever the server does: a body beyond maxBytes (announced or not) and
// a read past its deadline end as failures, with nothing kept.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

#include "output/core/tsget_core.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class QTimer;

namespace kvx {

class SettingsStore;

// The transfer timeout of reads: settings "Korvex"/"Internet"/"Timeout" in
// seconds, 30 when unset or not a positive number.
int TransferTimeoutMs(const SettingsStore* settings);
// The overall deadline of a read: "Korvex"/"Internet"/"Deadline" in seconds
// (1 to 3600), kDefaultReadDeadlineMs otherwise.
int ReadDeadlineMs(const SettingsStore* settings);
// The largest file a read into a file may bring: "Korvex"/"Internet"/
// "MaxDownloadMB" (1 to 4096), kDefaultMaxDownloadBytes otherwise.
int64_t MaxDownloadBytes(const SettingsStore* settings);

// A redirect is followed only to http or https, and never from https to http.
bool RedirectAllowed(const QUrl& from, const QUrl& to);
// Credentials given for one server go only to that scheme, host and port.
bool SameOrigin(const QUrl& a, const QUrl& b);

class HttpRead : public QObject {
    Q_OBJECT
public:
    // Nothing starts until Start. manager is shared by the reads of a component.
    HttpRead(QNetworkAccessManager* manager, FetchRequest request, int timeoutMs, QObject* parent = nullptr);
    ~HttpRead() override;
    void Start();
    // Stops the read; it emits nothing afterwards.
    void Cancel();

    const FetchRequest& Request() const { return request_; }
    // Picture reads: the decoded picture, once Finished reported success.
    const QImage& Picture() const { return picture_; }

signals:
    // Statuses 1 (started), 2 (connecting), 3 (each redirect), 4 (first bytes),
    // 5 (more bytes), 6 (finished).
    void Progress(int status, qint64 bytesRead, qint64 bytesTotal);
    void Finished(const kvx::FetchResult& result);

private:
    void Send(const QUrl& url);
    void OnReadyRead();
    void OnFinished();
    void Finish(FetchResult result);
    // Ends the read at one of its bounds.
    void Refuse(std::string bound);
    // Aborts the reply under way, if any; it raises nothing more here.
    void DropReply();

    QNetworkAccessManager* manager_;
    FetchRequest request_;
    int timeoutMs_;
    QUrl origin_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QTemporaryFile> temp_;
    QByteArray bytes_;
    QImage picture_;
    QTimer* deadline_ = nullptr;
    qint64 received_ = 0;
    qint64 bodyBytes_ = 0;  // every body byte of every answer, error pages too
    int redirects_ = 0;
    bool sawBytes_ = false;
    bool writeFailed_ = false;
    QString writeError_;  // the system's reason the file could not be written
    bool done_ = false;
};

}  // namespace kvx
