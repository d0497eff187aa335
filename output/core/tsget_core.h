#pragma once
// The fetch component's state machine, apart from the network: reads are
// started under keys, progress statuses become texts, and a finished read
// becomes the document its file type asks for (text, plain text from HTML, a
// file in the program folder, a picture) or an error with a readable text.
// The Qt component (output/tsget.h) drives it over a real network; tests drive
// it with a scripted backend.
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvx {

// The key an empty key fetches under, and the one an empty key cancels: they
// differ, so an empty-key cancel never reaches an empty-key fetch.
inline constexpr std::string_view kDefaultFetchKey = "Wlsv Cbgi";
inline constexpr std::string_view kDefaultCancelKey = "Wlsv Cbgi Yada";
// The product's web address (the one the Web menu opens): the URL a new
// component fetches when given none.
inline constexpr std::string_view kDefaultFetchURL = "https://korvex.example.com/";

// Progress statuses of a read. Only 1-6 arise from the network layer here; the
// others belong to download services that cache or store what they read.
namespace FetchStatus {
inline constexpr int16_t FindingResource = 1, Connecting = 2, Redirecting = 3, BeginReceiving = 4,
                         ReceivingMore = 5, Finished = 6, FromCache = 10, RequestingStorage = 11,
                         MimeType = 13, LocalCache = 14, Synchronous = 15, SynchronousDone = 16;
}

// The progress text of a status; empty for a status the component does not know.
std::string_view FetchStatusText(int status);
// The error text for the phase a read reached: "Unknown Error" for any status
// without a message of its own.
std::string_view FetchErrorText(int status);

// How a read hands over what it received.
enum class ReadAs { Bytes, File, Picture };

// What one read may take; beyond either bound it fails like any failed read.
// The update notice is a few lines of text: 256 KB is far beyond any real one.
// Documents held in memory (text, pages turned into text, pictures) are web
// pages and small pictures: 16 MB, beyond which the page's conversion would
// cost several times as much again. A read into a file (a program download)
// may take what the setting "Korvex"/"Internet"/"MaxDownloadMB" allows, 64 MB
// unless set. Every read has an overall deadline besides the transfer
// timeout, which only sees silence: "Korvex"/"Internet"/"Deadline" seconds,
// 300 unless set, ends a server that drips a byte at a time.
inline constexpr int64_t kMaxUpdateNoticeBytes = 256 * 1024;
inline constexpr int64_t kMaxDocumentBytes = 16 * 1024 * 1024;
inline constexpr int64_t kDefaultMaxDownloadBytes = 64 * 1024 * 1024;
inline constexpr int kDefaultReadDeadlineMs = 300 * 1000;

struct FetchRequest {
    std::string key;
    std::string url;  // without user and password
    std::string user, password;  // sent as basic authorization when user is not empty
    ReadAs as = ReadAs::Bytes;
    std::filesystem::path target;  // File reads: the file the read ends up as
    int64_t maxBytes = kMaxDocumentBytes;     // of the body, whatever its status
    int deadlineMs = kDefaultReadDeadlineMs;  // from the start to the whole answer
};

// How a read ended. The backend reports transport failures by the phase they
// belong to; the HTTP status decides the rest.
struct FetchResult {
    bool transportOk = false;   // the whole response arrived
    int httpStatus = 0;         // 0 when the transport failed before a response
    std::string httpReason;     // "Not Found" ...
    int16_t failedPhase = 0;    // 1 host unknown, 2 no connection, 3 redirect, 0: the read's own status
    std::string bytes;          // Bytes reads: the body as received
    std::string charset;        // from the response's content type, may be empty
    std::filesystem::path file; // File reads: a temporary file holding the whole body
    bool pictureOk = false;     // Picture reads: the body decoded as a picture
    std::string localError;     // the received data could not be stored locally
    std::string bound;          // the bound that ended the read ("larger than 16 MB"), empty when none did
};

// What the state machine needs of the network. Both calls return at once;
// the backend reports through TSGetCore::OnProgress and OnComplete, never from
// inside StartRead or CancelRead.
class FetchBackend {
public:
    virtual ~FetchBackend() = default;
    // Always from the server, never from a cache.
    virtual void StartRead(const FetchRequest& request) = 0;
    // Ends the read of key; it reports nothing afterwards. Unknown keys are ignored.
    virtual void CancelRead(const std::string& key) = 0;
};

// The component's events.
class FetchEvents {
public:
    virtual ~FetchEvents() = default;
    virtual void DownloadProgress(const std::string& statusText, int16_t status, int32_t bytesRead,
                                  int32_t bytesTotal) = 0;
    // document: the text (types 1, 2), the file's path (3, 4), empty (5).
    virtual void DocReceived(const std::string& document, const std::string& key, int32_t fileType,
                             const FetchResult& read) = 0;
    virtual void Error(const std::string& message, int16_t code) = 0;
};

// FileType or Filename asked of a key that has no read pending.
class FetchKeyError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// The error codes the component raises besides the statuses.
inline constexpr int16_t kFetchKeyPending = 457;   // a read already runs under the key
inline constexpr int16_t kFetchBadFileName = 52;   // the URL names no usable local file
inline constexpr int16_t kFetchWriteFailed = 75;   // the received file could not be stored

// The local file name a URL gives for reads that land in a file: the name
// after the last "/", without query and fragment, URL-decoded. Empty, with the
// reason in *why, when that is no safe name for a new file of folder (empty,
// "." or "..", a "/", "\" or control character, or a file that exists).
std::string LocalNameFromURL(std::string_view url, const std::filesystem::path& folder, std::string* why);

// A URL without its user and password, and those two, URL-decoded.
struct URLCredentials {
    std::string url, user, password;
};
URLCredentials SplitURLCredentials(std::string_view url);

// Received bytes as UTF-8 text: by the response's charset, else UTF-8 when
// they are valid UTF-8, else code page 1252. Charsets other than UTF-8 and
// the Latin-1 family are left to the network layer, which decodes them first.
std::string DecodeFetchedText(std::string_view bytes, std::string_view charset);
// Whether DecodeFetchedText reads this charset itself.
bool DecodesCharset(std::string_view charset);

class TSGetCore {
public:
    TSGetCore(FetchBackend& backend, FetchEvents& events, std::filesystem::path programFolder);

    // Throw FetchKeyError for a key without a pending read.
    int32_t FileType(const std::string& key) const;
    void SetFileType(const std::string& key, int32_t type);
    std::string Filename(const std::string& key) const;
    void SetFilename(const std::string& key, const std::string& path);

    const std::string& URL() const { return url_; }
    void SetURL(std::string url) { url_ = std::move(url); }
    int32_t CurrentFileType() const { return currentType_; }
    const std::string& CurrentFileName() const { return currentName_; }
    // The last status any read reported.
    int16_t LastStatus() const { return lastStatus_; }
    // Keys are matched ignoring case.
    bool IsPending(const std::string& key) const { return Find(key) != reads_.end(); }

    // Used for reads started afterwards whose URL carries no user of its own;
    // an empty user sends none.
    void SetCredentials(std::string user, std::string password);
    // The bounds of reads started afterwards: the largest file a read into a
    // file may bring, and the deadline of every read.
    void SetReadBounds(int64_t maxFileBytes, int deadlineMs) {
        maxFileBytes_ = maxFileBytes;
        deadlineMs_ = deadlineMs;
    }

    // fileType 0 keeps the current file type; an empty target derives a name
    // in the program folder from the URL (types 3 and 4). A refusal raises Error.
    void GetURL(const std::string& url, const std::string& key, int32_t fileType = 0,
                const std::string& targetFile = {});
    // The read raises nothing more, and its key is free again.
    void CancelURL(const std::string& key);

    // From the backend.
    void OnProgress(const std::string& key, int status, int64_t bytesRead, int64_t bytesTotal);
    void OnComplete(const std::string& key, FetchResult result);

private:
    struct Read {
        int32_t type = 1;
        std::string file;
        int16_t status = 0;
    };
    using ReadMap = std::vector<std::pair<std::string, Read>>;
    ReadMap::iterator Find(const std::string& key);
    ReadMap::const_iterator Find(const std::string& key) const;
    const Read& Pending(const std::string& key) const;
    Read& Pending(const std::string& key);

    FetchBackend& backend_;
    FetchEvents& events_;
    std::filesystem::path folder_;
    ReadMap reads_;
    std::string url_{kDefaultFetchURL};
    int32_t currentType_ = 1;
    std::string currentName_;
    int16_t lastStatus_ = 0;
    std::string user_, password_;
    int64_t maxFileBytes_ = kDefaultMaxDownloadBytes;
    int deadlineMs_ = kDefaultReadDeadlineMs;
};

}  // namespace kvx
