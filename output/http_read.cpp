#include "output/http_read.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/qt/pictures.h"
#include "platform/replace_file.h"
#include "platform/settings.h"

namespace kvx {
namespace {

// Enough for any sane chain of moved pages; more is a loop.
constexpr int kMaxRedirects = 10;

// ": <the system's reason>" to close a message with, when one is known.
std::string Because(const QString& reason) { return reason.isEmpty() ? std::string() : ": " + reason.toStdString(); }

// Why a write to the file failed. Qt gives no reason for a write the disk cut
// short, which is how a full disk ends one: the system's error of the write
// that failed (`number`, errno just after it) says it.
QString WriteFailure(const QFileDevice& file, int number) {
    if (number) return QString::fromLocal8Bit(std::strerror(number));
    return file.error() != QFileDevice::NoError ? file.errorString() : QString();
}

bool IsHttp(const QUrl& url) {
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

std::string Charset(const QString& contentType) {
    for (const QString& part : contentType.split(u';')) {
        QString p = part.trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) return p.mid(8).trimmed().toStdString();
    }
    return {};
}

}  // namespace

bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool RedirectAllowed(const QUrl& from, const QUrl& to) {
    if (!IsHttp(to) || to.host().isEmpty()) return false;
    return !(from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"));
}

int TransferTimeoutMs(const SettingsStore* settings) {
    constexpr int kDefault = 30000;
    if (!settings) return kDefault;
    bool ok = false;
    int seconds = QString::fromStdString(settings->GetSetting("Korvex", "Internet", "Timeout")).trimmed().toInt(&ok);
    return ok && seconds > 0 && seconds <= 3600 ? seconds * 1000 : kDefault;
}

namespace {

std::optional<long long> SettingNumber(const SettingsStore* settings, const char* key, long long low, long long high) {
    if (!settings) return std::nullopt;
    bool ok = false;
    const QString text = QString::fromStdString(settings->GetSetting("Korvex", "Internet", key));
    const long long n = text.trimmed().toLongLong(&ok);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

std::string SizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bytes";
}

// A reply's own buffer between the network and OnReadyRead: without a bound Qt
// keeps whatever arrives while the event loop is busy.
constexpr qint64 kReplyBufferBytes = 256 * 1024;

}  // namespace

int ReadDeadlineMs(const SettingsStore* settings) {
    const auto seconds = SettingNumber(settings, "Deadline", 1, 3600);
    return seconds ? static_cast<int>(*seconds * 1000) : kDefaultReadDeadlineMs;
}

int64_t MaxDownloadBytes(const SettingsStore* settings) {
    const auto mb = SettingNumber(settings, "MaxDownloadMB", 1, 4096);
    return mb ? static_cast<int64_t>(*mb) * 1024 * 1024 : kDefaultMaxDownloadBytes;
}

HttpRead::HttpRead(QNetworkAccessManager* manager, FetchRequest request, int timeoutMs, QObject* parent)
    : QObject(parent), manager_(manager), request_(std::move(request)), timeoutMs_(timeoutMs) {}

HttpRead::~HttpRead() { Cancel(); }

void HttpRead::Start() {
    // Reported from the event loop, never from inside the caller's call.
    QTimer::singleShot(0, this, [this] {
        if (done_) return;
        origin_ = QUrl(QString::fromStdString(request_.url), QUrl::StrictMode);
        emit Progress(FetchStatus::FindingResource, 0, 0);
        if (done_) return;
        if (request_.deadlineMs > 0) {
            // The transfer timeout sees only silence; a byte every few seconds
            // would keep a read alive for ever.
            deadline_ = new QTimer(this);
            deadline_->setSingleShot(true);
            connect(deadline_, &QTimer::timeout, this, [this] {
                const int seconds = (request_.deadlineMs + 999) / 1000;
                Refuse("no whole answer within " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"));
            });
            deadline_->start(request_.deadlineMs);
        }
        if (!origin_.isValid() || !IsHttp(origin_) || origin_.host().isEmpty()) {
            FetchResult r;
            r.failedPhase = FetchStatus::FindingResource;
            Finish(std::move(r));
            return;
        }
        if (request_.as == ReadAs::File) {
            QFileInfo target(QString::fromStdString(request_.target.string()));
            // What an earlier read into this file left when it was killed. The
            // unmarked names earlier versions used ("<file>.XXXXXX.part") are
            // names a user may give a file, and stay.
            RemoveDeadWritersTemporaryFiles(target.absolutePath().toStdString(), target.fileName().toStdString() + ".");
            // The mark of the program's temporary files, with this process's
            // id, which the next start's sweep knows and no file of a user's has.
            const std::string name = TemporaryFileFor(target.fileName().toStdString() + ".XXXXXX").string();
            temp_ = std::make_unique<QTemporaryFile>(target.absoluteDir().filePath(QString::fromStdString(name)));
            if (!temp_->open()) {
                FetchResult r;
                r.localError = "The download cannot be written to the folder " + target.absolutePath().toStdString() +
                               Because(temp_->errorString()) + ".";
                Finish(std::move(r));
                return;
            }
        }
        Send(origin_);
    });
}

void HttpRead::Send(const QUrl& url) {
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(timeoutMs_);
    // Credentials go only to the server they were given for.
    if (!request_.user.empty() && SameOrigin(url, origin_)) {
        QByteArray pair = QByteArray::fromStdString(request_.user + ":" + request_.password);
        req.setRawHeader("Authorization", "Basic " + pair.toBase64());
    }
    reply_ = manager_->get(req);
    reply_->setReadBufferSize(kReplyBufferBytes);
    connect(reply_, &QNetworkReply::socketStartedConnecting, this,
            [this] { emit Progress(FetchStatus::Connecting, received_, 0); });
    connect(reply_, &QNetworkReply::readyRead, this, &HttpRead::OnReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &HttpRead::OnFinished);
}

void HttpRead::OnReadyRead() {
    if (!reply_ || done_ || !reply_->isReadable()) return;
    int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (status >= 200 && status < 300 && announced > request_.maxBytes) {
        Refuse("larger than " + SizeText(request_.maxBytes));
        return;
    }
    // No more than the reply's bounded buffer holds.
    QByteArray chunk = reply_->readAll();
    bodyBytes_ += chunk.size();
    if (bodyBytes_ > request_.maxBytes) {
        Refuse("larger than " + SizeText(request_.maxBytes));
        return;
    }
    // Bodies of redirects and error pages are not the document.
    if (status < 200 || status >= 300 || chunk.isEmpty()) return;
    if (temp_) {
        errno = 0;
        if (temp_->write(chunk) != chunk.size()) {
            writeFailed_ = true;
            writeError_ = WriteFailure(*temp_, errno);
            reply_->abort();
            return;
        }
    } else {
        bytes_ += chunk;
    }
    received_ += chunk.size();
    qint64 total = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    emit Progress(sawBytes_ ? FetchStatus::ReceivingMore : FetchStatus::BeginReceiving, received_,
                  total > 0 ? total : 0);
    sawBytes_ = true;
}

void HttpRead::OnFinished() {
    if (!reply_ || done_) return;
    OnReadyRead();
    if (!reply_ || done_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();

    FetchResult r;
    r.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.httpReason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    QNetworkReply::NetworkError error = reply->error();

    if (r.httpStatus >= 300 && r.httpStatus < 400 && location.isValid() && !location.isEmpty()) {
        QUrl next = reply->url().resolved(location);
        if (++redirects_ > kMaxRedirects || !RedirectAllowed(reply->url(), next)) {
            FetchResult failed;
            failed.failedPhase = FetchStatus::Redirecting;
            Finish(std::move(failed));
            return;
        }
        emit Progress(FetchStatus::Redirecting, received_, 0);
        if (!done_) Send(next);
        return;
    }

    // What the file's buffer still holds reaches the disk only now: a full
    // disk may refuse it here, and a file cut short must not arrive as whole.
    errno = 0;
    if (temp_ && !writeFailed_ && !temp_->flush()) {
        writeFailed_ = true;
        writeError_ = WriteFailure(*temp_, errno);
    }
    if (writeFailed_) {
        r.localError = "The download could not be written to disk" + Because(writeError_) + ".";
        Finish(std::move(r));
        return;
    }
    // Qt's content and protocol errors stand for the server's own non-2xx
    // answer; on a 2xx answer they mean its body could not be read whole
    // (cut short, undecodable), which must not arrive as the document.
    bool httpLevel = error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownServerError &&
                     r.httpStatus != 0 && (r.httpStatus < 200 || r.httpStatus >= 300);
    if (error == QNetworkReply::NoError || httpLevel) {
        // The whole response arrived; its HTTP status decides.
        r.transportOk = true;
        r.charset = Charset(reply->header(QNetworkRequest::ContentTypeHeader).toString());
        emit Progress(FetchStatus::Finished, received_, received_);
        if (done_) return;
        if (r.httpStatus >= 200 && r.httpStatus < 300) {
            if (temp_) {
                temp_->close();
                temp_->setAutoRemove(false);
                r.file = temp_->fileName().toStdString();
                temp_.reset();
            } else if (request_.as == ReadAs::Picture) {
                // Decoded as the pictures on disk are: an SVG reply would
                // open the files it names.
                picture_ = DecodePicture(bytes_);
                r.pictureOk = !picture_.isNull();
            } else {
                r.bytes = bytes_.toStdString();
                if (!DecodesCharset(r.charset)) {
                    // Other labelled charsets are read here, where the
                    // codecs are; a label no codec knows falls back to the
                    // ordinary rule.
                    QStringDecoder decoder(r.charset.c_str());
                    if (decoder.isValid()) {
                        QString text = decoder.decode(bytes_);
                        r.bytes = text.toStdString();
                        r.charset = "utf-8";
                    }
                }
            }
        }
        Finish(std::move(r));
        return;
    }
    switch (error) {
        case QNetworkReply::HostNotFoundError: r.failedPhase = FetchStatus::FindingResource; break;
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError: r.failedPhase = FetchStatus::Redirecting; break;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError: r.failedPhase = FetchStatus::Connecting; break;
        default:
            // A read broken off after the server answered belongs to the
            // receiving phase: its own last status once bytes came, else the
            // phase's first.
            r.failedPhase = sawBytes_ ? 0 : r.httpStatus != 0 ? FetchStatus::BeginReceiving : FetchStatus::Connecting;
            break;
    }
    Finish(std::move(r));
}

void HttpRead::Finish(FetchResult result) {
    done_ = true;
    if (deadline_) deadline_->stop();
    temp_.reset();  // removes a partial file
    emit Finished(result);
}

void HttpRead::DropReply() {
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Nothing it still raises reaches this read.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void HttpRead::Refuse(std::string bound) {
    if (done_) return;
    DropReply();
    FetchResult r;
    // Failed in the receiving phase when bytes came (its own last status),
    // else while waiting for the answer.
    r.failedPhase = sawBytes_ ? 0 : FetchStatus::BeginReceiving;
    r.bound = std::move(bound);
    bytes_.clear();
    Finish(std::move(r));
}

void HttpRead::Cancel() {
    done_ = true;
    if (deadline_) deadline_->stop();
    DropReply();
    temp_.reset();
}

}  // namespace kvx
