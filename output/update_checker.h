#pragma once
// Asks the maker's server whether a release other than the running one is
// published. Check reads the update notice (output/core/version_file.h) and
// answers with exactly one event per read. A non-visual QObject: the host
// window owns it and decides what to show.
#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace kvx {

class SettingsStore;

class UpdateChecker : public QObject {
    Q_OBJECT
public:
    // The notice's address comes from settings ("Korvex"/"Internet"/
    // "UpdateURL"); without it "http://", which names no server, so a check
    // ends in NoConnection. A notice beyond kMaxUpdateNoticeBytes, or one not
    // whole within the read deadline ("Korvex"/"Internet"/"Deadline"), ends
    // in NoConnection too.
    explicit UpdateChecker(const SettingsStore* settings = nullptr, QObject* parent = nullptr);

    // Starts a read of the notice, always from the server, and returns at
    // once. A second Check before the first has answered starts a second read.
    void Check();

    QString DownloadURL() const { return downloadURL_; }
    void SetDownloadURL(const QString& url) {
        downloadURL_ = url;
        addressSetUp_ = !url.trimmed().isEmpty();
    }
    // False while no address was given (the setting missing or blank): a
    // check could only fail, and the host says that nothing is set up.
    bool AddressSetUp() const { return addressSetUp_; }
    // The running version, "major.minor.revision"; the host sets it.
    QString CurrentVersion() const { return currentVersion_; }
    void SetCurrentVersion(const QString& version) { currentVersion_ = version; }

signals:
    void NoConnection();
    void UpToDate(const QString& customData, const QString& otherData);
    void UpdateAvailable(const QString& version, const QString& downloadURL, const QString& customData,
                         const QString& otherData);

private:
    QNetworkAccessManager* manager_;
    QString downloadURL_;
    bool addressSetUp_ = false;
    QString currentVersion_;
    int timeoutMs_;
    int deadlineMs_;
};

}  // namespace kvx
