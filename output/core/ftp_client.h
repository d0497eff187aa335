#pragma once
// The FTP control behind the statistics download window: the window sets the
// connection's roles, calls the operations in order, and follows the events.
// Operations queue up and run one after another on a single connection, so
// the login of Connect is reused by the directory change, the list and every
// file fetched afterwards.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kvx {

// Done codes: which operation finished.
constexpr int kFtpConnect = 2;
constexpr int kFtpChangeDirectory = 4;
constexpr int kFtpDisconnect = 9;
constexpr int kFtpList = 11;
constexpr int kFtpListOther = 13;  // never raised here; the window treats it as a list
constexpr int kFtpGet = 12;

// The control's own bounds on what a server sends. A weekly statistics file is
// a few kilobytes: a fetched file is refused beyond MaxFileBytes (a setting,
// kDefaultFtpMaxFileBytes unless set) with error kFtpFileTooLarge, and the
// partial file is removed. A listing is refused beyond a megabyte or ten
// thousand names (a statistics folder holds a few hundred files at most): the
// names kept so far are delivered and the list ends with kFtpListingCut, the
// connection still in use.
constexpr int64_t kDefaultFtpMaxFileBytes = 4 * 1024 * 1024;
constexpr size_t kMaxFtpListingBytes = 1024 * 1024;
constexpr size_t kMaxFtpListingEntries = 10000;
constexpr long kFtpFileTooLarge = 63;  // libcurl's own number for it
constexpr long kFtpListingCut = -2;    // no server or libcurl number
// The longest name a fetched file can be kept under: it is written first as
// ".<name>.XXXXXX.~kvx-<pid>.tmp" beside the file, 28 bytes more with the
// longest process id, and a file name holds at most 255 bytes.
constexpr size_t kMaxFtpFetchedNameBytes = 255 - 28;
// A name the control will not send (see FtpSendable): the operation fails
// before a byte of it leaves, and a connect sequence is dropped whole.
constexpr long kFtpUnsendable = -3;  // no server or libcurl number

// Whether a text can go into an FTP command as it is. A command ends at its
// line break, so a CR or LF inside a user name, password or path would make
// the rest a command of its own, run with the user's rights; no other
// control character belongs in a name either.
bool FtpSendable(std::string_view text);

// What the control reports. A real client calls these on its worker thread;
// error 0 in Done means success, anything else is the server's reply code
// (when it gave one) or the transfer library's own.
class FtpEvents {
public:
    virtual ~FtpEvents() = default;
    virtual void Connected() = 0;
    virtual void DirItem(const std::string& entry) = 0;
    virtual void Done(int code, long error, const std::string& description) = 0;
    virtual void Progress(int64_t bytes) = 0;
    virtual void Disconnected() = 0;
};

// The roles are read when an operation is called, so changing them later
// never alters an operation already queued.
class FtpControl {
public:
    virtual ~FtpControl() = default;
    std::string Host;  // name or address, optionally ":port"
    std::string UserName;
    std::string Password;
    std::string RemoteDirectory;
    std::string RemoteFile;
    std::string LocalFile;
    int64_t MaxFileBytes = kDefaultFtpMaxFileBytes;  // a Get beyond it fails with kFtpFileTooLarge

    virtual std::string CurrentDirectory() const = 0;
    virtual void Connect() = 0;
    virtual void ChangeDirectory() = 0;
    virtual void ListDirectory(const std::string& pattern) = 0;
    virtual void GetFile() = 0;
    virtual void Disconnect() = 0;
};

using FtpControlFactory = std::function<std::unique_ptr<FtpControl>(FtpEvents&)>;

// The control on libcurl. Destroying it aborts whatever runs, ends the
// connection without waiting long for the server, removes a partial file and
// joins the worker; no event is raised once destruction has begun.
class CurlFtpControl : public FtpControl {
public:
    explicit CurlFtpControl(FtpEvents& events);
    ~CurlFtpControl() override;
    CurlFtpControl(const CurlFtpControl&) = delete;
    CurlFtpControl& operator=(const CurlFtpControl&) = delete;

    std::string CurrentDirectory() const override;
    void Connect() override;
    void ChangeDirectory() override;
    void ListDirectory(const std::string& pattern) override;
    void GetFile() override;
    void Disconnect() override;

    struct Session;  // one logged-in connection, on the worker thread
    struct Op {
        enum Kind { Connect, ChangeDirectory, List, Get, Disconnect } kind;
        std::string host, user, password, directory, remoteFile, localFile;
        int64_t maxFileBytes = kDefaultFtpMaxFileBytes;
    };

private:
    void Queue(Op::Kind kind);
    void Run();
    void Perform(const Op& op);
    // Perform's steps, in the order it takes them. A step that returns false
    // has already reported the operation's failure.
    void EndSession(const Op& op);
    void OpenSession(const Op& op);
    bool Sendable(const Op& op);
    bool SetTarget(const Op& op);
    bool OpenFetchFile(const Op& op);
    bool Transfer(const Op& op);
    void ReportOutcome(const Op& op);
    // What the steps share: no event once destruction has begun, and no
    // password in any message.
    void DeliverListing();
    void Report(const Op& op, int code, long error, std::string text);
    bool Live() const;
    void DropQueued();
    static int OpCode(Op::Kind kind);

    FtpEvents& events_;
    std::unique_ptr<Session> session_;  // worker thread only
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Op> queue_;
    std::string current_;
    bool stop_ = false;
    std::atomic<bool> abort_{false};
    std::thread worker_;
};

// Builds the ftp:// address of a directory (absolute kept absolute) and, when
// given, of a file in it; every name is escaped for the address.
std::string FtpUrl(const std::string& host, const std::string& directory, const std::string& file = {});

}  // namespace kvx
