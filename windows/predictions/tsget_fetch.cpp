// The predictions download through the program's fetch component.
#include "output/tsget.h"
#include "windows/predictions/predict.h"

namespace kvx {

namespace {

// Adapts the Qt signals of TSGet to the plain callbacks of PredictionsFetch, converting between
// QString and std::string at this border so that callers need no Qt types.
class TSGetFetch : public PredictionsFetch {
public:
    explicit TSGetFetch(const SettingsStore* settings) : get_(settings) {
        // get_ is both sender and context, so the connection ends with the member and the captured
        // this cannot outlive the object.
        QObject::connect(&get_, &TSGet::DocReceived, &get_,
                         [this](const QString& document, const QString&, qint32, const TSGetRead& read) {
                             // The document's own bytes: an RTF file keeps every character.
                             const std::string text =
                                 read.bytes.isEmpty() ? document.toStdString() : read.bytes.toStdString();
                             // The callback is tested when a document arrives, so it may be
                             // assigned after construction; while unset, the document is dropped.
                             if (DocReceived) DocReceived(text);
                         });
        QObject::connect(&get_, &TSGet::Error, &get_, [this](const QString& message, qint16) {
            if (Error) Error(message.toStdString());
        });
    }
    void GetURL(const std::string& url, const std::string& key, const std::string& user,
                const std::string& password) override {
        get_.SetCredentials(QString::fromStdString(user), QString::fromStdString(password));
        get_.GetURL(QString::fromStdString(url), QString::fromStdString(key), 1);
    }

private:
    TSGet get_;
};

}  // namespace

std::unique_ptr<PredictionsFetch> MakeTSGetFetch(const SettingsStore* settings) {
    return std::make_unique<TSGetFetch>(settings);
}

}  // namespace kvx
