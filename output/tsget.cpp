/*
 * Connects TSGetCore, which keeps the keys, file types and names, to Qt's network classes and
 * signals. A call such as GetURL goes to the core, which starts and cancels reads through Backend;
 * the signals of each HttpRead return to the core under the read's key, and what the core reports
 * leaves through Events as signals of TSGet. While a completion is handled, Backend's finished_
 * lets Events reach the read for details the core does not pass on.
 */
#include "output/tsget.h"

#include <QNetworkAccessManager>

#include "output/core/html2text.h"
#include "output/http_read.h"
#include "platform/files.h"

namespace kvx {

// Owns the running reads, one per key. A read leaves the map when it finishes or is cancelled, and
// is then deleted later by the event loop.
class TSGet::Backend : public FetchBackend {
public:
    explicit Backend(TSGet& owner) : owner_(owner) {}
    ~Backend() override {
        for (auto& [key, read] : reads_) read->Cancel();
    }

    void StartRead(const FetchRequest& request) override {
        // The timeout is taken when the read is made, so a later SetTransferTimeout leaves running
        // reads alone.
        auto read = std::make_unique<HttpRead>(owner_.manager_, request, owner_.timeoutMs_);
        HttpRead* r = read.get();
        std::string key = request.key;
        QObject::connect(r, &HttpRead::Progress, &owner_, [this, key](int status, qint64 done, qint64 total) {
            owner_.core_->OnProgress(key, status, done, total);
        });
        QObject::connect(r, &HttpRead::Finished, &owner_, [this, key, r](const FetchResult& result) {
            auto it = reads_.find(key);
            // A key can be cancelled and used again, so the key alone does not identify a read. A
            // finish from a read that is no longer the one stored under its key is ignored.
            if (it == reads_.end() || it->second.get() != r) return;
            std::unique_ptr<HttpRead> done = std::move(it->second);
            // The entry goes before the core is told, so a receiver of the document can start a
            // new read under the same key without destroying this one.
            reads_.erase(it);
            finished_ = done.get();
            owner_.core_->OnComplete(key, result);
            finished_ = nullptr;
            // The read is inside its own signal: delete it once that returns.
            done.release()->deleteLater();
        });
        // Stored before Start, so that a finish raised during Start would still find its entry.
        reads_[key] = std::move(read);
        r->Start();
    }

    void CancelRead(const std::string& key) override {
        auto it = reads_.find(key);
        if (it == reads_.end()) return;
        it->second->Cancel();
        // The cancel may come from a receiver of this read's own progress signal, so the object
        // must outlive the call.
        it->second.release()->deleteLater();
        reads_.erase(it);
    }

    // The read whose completion is being handled, for DocReceived.
    HttpRead* finished_ = nullptr;

private:
    TSGet& owner_;
    std::map<std::string, std::unique_ptr<HttpRead>> reads_;
};

class TSGet::Events : public FetchEvents {
public:
    explicit Events(TSGet& owner) : owner_(owner) {}
    void DownloadProgress(const std::string& text, int16_t status, int32_t done, int32_t total) override {
        emit owner_.DownloadProgress(QString::fromStdString(text), status, done, total);
    }
    void DocReceived(const std::string& document, const std::string& key, int32_t fileType,
                     const FetchResult& result) override {
        TSGetRead read;
        read.name = QString::fromStdString(key);
        // Outside a completion finished_ is null, and the read then keeps its defaults:
        // ReadAs::Bytes and no picture.
        if (HttpRead* r = owner_.backend_->finished_) {
            read.as = r->Request().as;
            read.picture = r->Picture();
        }
        read.bytes = QByteArray::fromStdString(result.bytes);
        // For a read into a file, the document text is the path of that file.
        if (read.as == ReadAs::File) read.file = QString::fromStdString(document);
        emit owner_.DocReceived(QString::fromStdString(document), read.name, fileType, read);
    }
    void Error(const std::string& message, int16_t code) override {
        emit owner_.Error(QString::fromStdString(message), code);
    }

private:
    TSGet& owner_;
};

// The core holds references to the backend and the events, so it is built after them and, as the
// last of the three members, destroyed before them. The manager is a child of this object and is
// deleted only after the members, so it outlasts the reads that use it.
TSGet::TSGet(const SettingsStore* settings, QObject* parent)
    : QObject(parent),
      manager_(new QNetworkAccessManager(this)),
      backend_(std::make_unique<Backend>(*this)),
      events_(std::make_unique<Events>(*this)),
      core_(std::make_unique<TSGetCore>(*backend_, *events_, ProgramFolder())),
      timeoutMs_(TransferTimeoutMs(settings)) {
    core_->SetReadBounds(MaxDownloadBytes(settings), ReadDeadlineMs(settings));
}

void TSGet::SetReadBounds(qint64 maxFileBytes, int deadlineMs) { core_->SetReadBounds(maxFileBytes, deadlineMs); }

// Defined here because the header only declares Backend and Events, and unique_ptr needs the
// complete types to delete them.
TSGet::~TSGet() = default;

qint32 TSGet::FileType(const QString& key) const { return core_->FileType(key.toStdString()); }
void TSGet::SetFileType(const QString& key, qint32 type) { core_->SetFileType(key.toStdString(), type); }
QString TSGet::Filename(const QString& key) const {
    return QString::fromStdString(core_->Filename(key.toStdString()));
}
void TSGet::SetFilename(const QString& key, const QString& path) {
    core_->SetFilename(key.toStdString(), path.toStdString());
}
QString TSGet::URL() const { return QString::fromStdString(core_->URL()); }
void TSGet::SetURL(const QString& url) { core_->SetURL(url.toStdString()); }

// Strings cross to the core as UTF-8. Empty arguments are passed on as they are, and the core
// fills in the defaults.
void TSGet::GetURL(const QString& url, const QString& key, qint32 fileType, const QString& targetFile) {
    core_->GetURL(url.toStdString(), key.toStdString(), fileType, targetFile.toStdString());
}

void TSGet::CancelURL(const QString& key) { core_->CancelURL(key.toStdString()); }

QString TSGet::HTML2Text(const QString& html, const QString& outputFile) {
    // The qualifier is needed: inside the class the plain name would find this member instead of
    // the free function.
    return QString::fromStdString(kvx::HTML2Text(html.toStdString(), outputFile.toStdString()));
}

qint16 TSGet::LastStatus() const { return core_->LastStatus(); }
qint32 TSGet::CurrentFileType() const { return core_->CurrentFileType(); }
QString TSGet::CurrentFileName() const { return QString::fromStdString(core_->CurrentFileName()); }

void TSGet::SetCredentials(const QString& user, const QString& password) {
    core_->SetCredentials(user.toStdString(), password.toStdString());
}

}  // namespace kvx
