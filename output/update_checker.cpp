/*
 * Fetches the update notice and turns the outcome into one signal. Check builds a request from the
 * current address and the limits read at construction; when the read finishes, ParseVersionNotice
 * and JudgeVersion choose the signal. A failed fetch takes the same path with empty text, so it
 * needs no branch of its own.
 */
#include "output/update_checker.h"

#include <QNetworkAccessManager>

#include "output/core/version_file.h"
#include "output/http_read.h"
#include "platform/settings.h"

namespace kvx {

UpdateChecker::UpdateChecker(const SettingsStore* settings, QObject* parent)
    : QObject(parent),
      manager_(new QNetworkAccessManager(this)),
      timeoutMs_(TransferTimeoutMs(settings)),
      deadlineMs_(ReadDeadlineMs(settings)) {
    std::string url = settings ? settings->GetSetting("Korvex", "Internet", "UpdateURL") : std::string();
    addressSetUp_ = !QString::fromStdString(url).trimmed().isEmpty();
    downloadURL_ = url.empty() ? QStringLiteral("http://") : QString::fromStdString(url);
}

void UpdateChecker::Check() {
    URLCredentials split = SplitURLCredentials(downloadURL_.toStdString());
    FetchRequest request;
    request.key = "None";
    request.url = split.url;
    request.user = split.user;
    request.password = split.password;
    // The notice is a few lines of text; a server that sends more, or drips
    // it, gets no answer but NoConnection.
    request.maxBytes = kMaxUpdateNoticeBytes;
    request.deadlineMs = deadlineMs_;
    auto* read = new HttpRead(manager_, request, timeoutMs_, this);
    connect(read, &HttpRead::Finished, this, [this, read](const FetchResult& result) {
        // The read is still emitting Finished at this point, so its deletion is left to the event
        // loop.
        read->deleteLater();
        bool ok = result.transportOk && result.httpStatus >= 200 && result.httpStatus < 300;
        VersionNotice notice = ParseVersionNotice(ok ? DecodeFetchedText(result.bytes, result.charset) : std::string());
        auto q = [](const std::string& s) { return QString::fromStdString(s); };
        switch (JudgeVersion(notice, currentVersion_.toStdString())) {
            case UpdateAnswer::NoConnection: emit NoConnection(); break;
            case UpdateAnswer::UpToDate: emit UpToDate(q(notice.customData), q(notice.otherData)); break;
            case UpdateAnswer::UpdateAvailable:
                emit UpdateAvailable(q(notice.version), q(notice.downloadURL), q(notice.customData),
                                     q(notice.otherData));
                break;
        }
    });
    read->Start();
}

}  // namespace kvx
