#pragma once
// The fetch component a window places on itself to read documents from the
// web: GetURL under a key and a file type, progress as text, and the document
// (text, plain text from HTML, a file in the program folder, a picture) or an
// error with a readable text. Several reads may run at once, one per key.
// Non-visual: it is a QObject owned by its window.
#include <QImage>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

#include "output/core/tsget_core.h"

class QNetworkAccessManager;

namespace kvx {

class HttpRead;
class SettingsStore;

// The finished read that DocReceived hands over: its name (the key), how it was
// read, and its value (bytes, the temporary file it was read into, a picture).
struct TSGetRead {
    QString name;
    ReadAs as = ReadAs::Bytes;
    QByteArray bytes;
    QString file;
    QImage picture;
};

class TSGet : public QObject {
    Q_OBJECT
public:
    // settings gives the transfer timeout ("Korvex"/"Internet"/"Timeout",
    // seconds; null keeps the default of 30 s) and the read bounds
    // (MaxDownloadBytes, ReadDeadlineMs). The component starts with file
    // type 1, the product's web address as URL and an empty file name.
    explicit TSGet(const SettingsStore* settings = nullptr, QObject* parent = nullptr);
    ~TSGet() override;

    // The values recorded for a pending read; throw FetchKeyError for any
    // other key.
    qint32 FileType(const QString& key) const;
    void SetFileType(const QString& key, qint32 type);
    QString Filename(const QString& key) const;
    void SetFilename(const QString& key, const QString& path);

    QString URL() const;
    void SetURL(const QString& url);

    // Starts the read of url (the URL property when empty) under key ("Wlsv
    // Cbgi" when empty). fileType: 1 text, 2 plain text from HTML, 3 a file,
    // 4 plain text from HTML written to a file, 5 a picture; 0 keeps the
    // current type. targetFile names the file of types 3 and 4; without it
    // the name after the URL's last "/" in the program folder. A refused read
    // raises Error and starts nothing.
    void GetURL(const QString& url, const QString& key, qint32 fileType = 0, const QString& targetFile = {});
    // Ends the read of key ("Wlsv Cbgi Yada" when empty): it raises nothing
    // more, and the key can be used again.
    void CancelURL(const QString& key);
    // The page as plain text (output/core/html2text.h), also written to
    // outputFile when that is not empty.
    QString HTML2Text(const QString& html, const QString& outputFile = {});

    qint16 LastStatus() const;
    qint32 CurrentFileType() const;
    QString CurrentFileName() const;
    // Basic authorization for reads started afterwards whose URL names no user.
    void SetCredentials(const QString& user, const QString& password);
    // The transfer timeout of reads started afterwards.
    void SetTransferTimeout(int ms) { timeoutMs_ = ms; }
    // The bounds of reads started afterwards (from the settings unless set):
    // the largest file a read into a file may bring, and every read's
    // deadline. Text, pages and pictures are held to kMaxDocumentBytes.
    void SetReadBounds(qint64 maxFileBytes, int deadlineMs);

signals:
    void DownloadProgress(const QString& status, qint16 code, qint32 bytesRead, qint32 bytesTotal);
    void DocReceived(const QString& document, const QString& key, qint32 fileType, const kvx::TSGetRead& read);
    void Error(const QString& message, qint16 code);

private:
    class Backend;
    class Events;
    QNetworkAccessManager* manager_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Events> events_;
    std::unique_ptr<TSGetCore> core_;
    int timeoutMs_;
};

}  // namespace kvx
