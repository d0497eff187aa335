#include "output/core/ftp_client.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "platform/replace_file.h"

namespace kvx {

namespace {

constexpr long kNotConnected = 530;  // the FTP reply for "not logged in"

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string SizeText(int64_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bytes";
}

bool IsLoopback(const std::string& host) {
    const std::string name = host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
    return name == "localhost" || name.rfind("127.", 0) == 0 || name == "[::1]";
}

std::string HostWithoutCredentials(const std::string& host) {
    // An "@" would make the address carry a user name of its own.
    std::string h = host;
    for (char& c : h)
        if (c == '@' || c == '/' || c == '?' || c == '#') c = '_';
    return h;
}

}  // namespace

bool FtpSendable(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::string FtpUrl(const std::string& host, const std::string& directory, const std::string& file) {
    std::string url = "ftp://" + HostWithoutCredentials(host) + "/";
    std::string dir;
    size_t i = 0;
    if (!directory.empty() && directory[0] == '/') {
        dir = "%2F";  // the server sees the leading slash and keeps the path absolute
        i = 1;
    }
    std::string segment;
    for (; i <= directory.size(); ++i) {
        if (i == directory.size() || directory[i] == '/') {
            if (!segment.empty()) {
                if (!dir.empty() && dir != "%2F") dir += '/';
                dir += Escape(segment);
            }
            segment.clear();
        } else {
            segment += directory[i];
        }
    }
    if (!dir.empty()) url += dir + "/";
    return url + Escape(file);
}

struct CurlFtpControl::Session {
    CURL* curl = nullptr;
    std::string host, user, password;
    std::string lastReply;
    char error[CURL_ERROR_SIZE] = {};
    std::atomic<bool>* abort = nullptr;
    FtpEvents* events = nullptr;
    curl_off_t reported = -1;
    // The listing: whole names kept so far, the line still arriving, and
    // whether a bound ended it.
    std::vector<std::string> entries;
    std::string partial;
    size_t listingBytes = 0;
    bool listingCut = false;
    // The file being fetched: written under a temporary name until whole.
    FILE* out = nullptr;
    std::filesystem::path temp;
    int64_t maxFileBytes = kDefaultFtpMaxFileBytes;
    int64_t written = 0;
    bool writeFailed = false;
    int writeErrno = 0;  // the system's reason the file could not be written
    bool tooLarge = false;
    CURLcode result = CURLE_OK;  // the last transfer's

    ~Session() {
        if (curl) curl_easy_cleanup(curl);
    }
};

namespace {

size_t OnReply(char* data, size_t size, size_t n, void* user) {
    std::string& last = *static_cast<std::string*>(user);
    std::string line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) last = line;
    return size * n;
}

}  // namespace

int CurlFtpControl::OpCode(Op::Kind kind) {
    return kind == Op::Connect           ? kFtpConnect
           : kind == Op::ChangeDirectory ? kFtpChangeDirectory
           : kind == Op::List            ? kFtpList
           : kind == Op::Disconnect      ? kFtpDisconnect
                                         : kFtpGet;
}

CurlFtpControl::CurlFtpControl(FtpEvents& events) : events_(events) {
    GlobalInit();
    worker_ = std::thread([this] { Run(); });
}

CurlFtpControl::~CurlFtpControl() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    abort_ = true;
    wake_.notify_all();
    worker_.join();
}

std::string CurlFtpControl::CurrentDirectory() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void CurlFtpControl::Queue(Op::Kind kind) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Op{kind, Host, UserName, Password, RemoteDirectory, RemoteFile, LocalFile, MaxFileBytes});
    }
    wake_.notify_all();
}

void CurlFtpControl::Connect() { Queue(Op::Connect); }
void CurlFtpControl::ChangeDirectory() { Queue(Op::ChangeDirectory); }
// The list is name-only; the pattern is left to the caller's own filter, as
// servers differ in whether they expand one.
void CurlFtpControl::ListDirectory(const std::string&) { Queue(Op::List); }
void CurlFtpControl::GetFile() { Queue(Op::Get); }
void CurlFtpControl::Disconnect() { Queue(Op::Disconnect); }

void CurlFtpControl::Run() {
    for (;;) {
        Op op;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) break;
            op = std::move(queue_.front());
            queue_.pop_front();
        }
        // An operation that fails in a way nobody foresaw (out of memory,
        // say) ends as a failed operation, never as the end of the program;
        // a report of it that fails as well is dropped.
        auto fail = [&](const std::string& why) {
            if (abort_.load()) return;
            try {
                events_.Done(OpCode(op.kind), CURLE_FAILED_INIT, why);
            } catch (...) {
            }
        };
        try {
            Perform(op);
        } catch (const std::bad_alloc&) {
            fail("There was not enough memory.");
        } catch (const std::exception& e) {
            fail(e.what());
        } catch (...) {
            fail("Unknown error");
        }
    }
    if (session_ && session_->curl) {
        // Closing must not hang on a server that stopped answering.
        curl_easy_setopt(session_->curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 2L);
        curl_easy_setopt(session_->curl, CURLOPT_TIMEOUT, 3L);
    }
    session_.reset();
}

namespace {

int OnProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
    auto* s = static_cast<CurlFtpControl::Session*>(user);
    if (s->abort->load()) return 1;
    if (s->out && now != s->reported) {
        s->reported = now;
        s->events->Progress(static_cast<int64_t>(now));
    }
    return 0;
}

// Splits the listing into names as it arrives; past either bound the rest is
// refused, which ends the transfer.
size_t OnListing(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<CurlFtpControl::Session*>(user);
    const size_t bytes = size * n;
    if (s->listingBytes + bytes > kMaxFtpListingBytes) {
        s->listingCut = true;
        return 0;
    }
    s->listingBytes += bytes;
    for (size_t i = 0; i < bytes; ++i) {
        if (data[i] != '\n') {
            s->partial += data[i];
            continue;
        }
        if (!s->partial.empty() && s->partial.back() == '\r') s->partial.pop_back();
        if (!s->partial.empty()) {
            if (s->entries.size() >= kMaxFtpListingEntries) {
                s->listingCut = true;
                return 0;
            }
            s->entries.push_back(std::move(s->partial));
        }
        s->partial.clear();
    }
    return bytes;
}

size_t OnFileData(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<CurlFtpControl::Session*>(user);
    // A server may send more than the size it announced, or announce none.
    if (s->written + static_cast<int64_t>(size * n) > s->maxFileBytes) {
        s->tooLarge = true;
        return 0;
    }
    s->written += static_cast<int64_t>(size * n);
    errno = 0;
    if (std::fwrite(data, 1, size * n, s->out) != size * n) {
        s->writeFailed = true;
        s->writeErrno = errno;
        return 0;
    }
    return size * n;
}

using Session = CurlFtpControl::Session;
using Op = CurlFtpControl::Op;

// Connection-wide options, set once per login: the timeouts, the way paths
// are walked, and the callbacks that follow replies and progress.
void ApplyConnectionOptions(Session& s) {
    CURL* c = s.curl;
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERNAME, s.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    // A transfer that stalls for a minute has failed.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    if (IsLoopback(s.host)) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.error);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnReply);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &s.lastReply);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s);
}

// Every operation starts from a clean slate: nothing of the last one's
// listing, file or failure may leak into this one's outcome.
void BeginTransfer(Session& s, const Op& op) {
    CURL* c = s.curl;
    s.lastReply.clear();
    s.error[0] = 0;
    s.entries.clear();
    s.partial.clear();
    s.listingBytes = 0;
    s.listingCut = false;
    s.reported = -1;
    s.temp.clear();
    s.written = 0;
    s.maxFileBytes = std::max<int64_t>(0, op.maxFileBytes);
    s.writeFailed = false;
    s.writeErrno = 0;
    s.tooLarge = false;
    s.result = CURLE_OK;
    // A server that announces the size is refused before the transfer.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                     op.kind == Op::Get ? static_cast<curl_off_t>(s.maxFileBytes) : curl_off_t{0});
    curl_easy_setopt(c, CURLOPT_NOBODY, op.kind == Op::Connect || op.kind == Op::ChangeDirectory ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, op.kind == Op::List ? 1L : 0L);
}

// A last name without a line end.
void TakeLastName(Session& s) {
    if (!s.partial.empty() && s.partial.back() == '\r') s.partial.pop_back();
    if (!s.partial.empty()) {
        if (s.entries.size() < kMaxFtpListingEntries) s.entries.push_back(std::move(s.partial));
        else s.listingCut = true;
    }
}

struct Failure {
    long number;
    std::string text;
};

// The server's own reply says more than the library's summary of it, unless
// the transfer was ended on our side.
Failure DescribeFailure(const Session& s, const Op& op) {
    long reply = 0;
    curl_easy_getinfo(s.curl, CURLINFO_RESPONSE_CODE, &reply);
    Failure f{s.result, s.error[0] ? s.error : curl_easy_strerror(s.result)};
    if (s.writeFailed) {
        f.text = "Cannot write " + op.localFile + ": " + std::strerror(s.writeErrno ? s.writeErrno : EIO);
    } else if (reply >= 400 && s.lastReply.rfind(std::to_string(reply), 0) == 0 &&
               s.result != CURLE_ABORTED_BY_CALLBACK) {
        f.number = reply;
        f.text = s.lastReply.substr(3);
        while (!f.text.empty() && (f.text.front() == ' ' || f.text.front() == '-')) f.text.erase(0, 1);
    }
    return f;
}

}  // namespace

void CurlFtpControl::Perform(const Op& op) {
    if (op.kind == Op::Disconnect) {
        EndSession(op);
        return;
    }
    if (!Sendable(op)) return;
    if (op.kind == Op::Connect) {
        OpenSession(op);
    } else if (!session_) {
        Report(op, OpCode(op.kind), kNotConnected, "Not connected.");
        if (op.kind != Op::Get) DropQueued();
        return;
    }
    BeginTransfer(*session_, op);
    if (!SetTarget(op)) return;
    if (!Transfer(op)) return;
    ReportOutcome(op);
}

// Events stop as soon as destruction begins: nobody is left to read them.
bool CurlFtpControl::Live() const { return !abort_.load(); }

void CurlFtpControl::Report(const Op& op, int code, long error, std::string text) {
    if (!Live()) return;
    if (!op.password.empty())
        for (size_t at; (at = text.find(op.password)) != std::string::npos;) text.replace(at, op.password.size(), "***");
    events_.Done(code, error, text);
}

void CurlFtpControl::DropQueued() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void CurlFtpControl::EndSession(const Op& op) {
    session_.reset();  // sends QUIT on a live connection
    if (Live()) events_.Disconnected();
    Report(op, kFtpDisconnect, 0, {});
}

void CurlFtpControl::OpenSession(const Op& op) {
    session_.reset();
    session_ = std::make_unique<Session>();
    session_->curl = curl_easy_init();
    session_->host = op.host;
    session_->user = op.user;
    session_->password = op.password;
    session_->abort = &abort_;
    session_->events = &events_;
    ApplyConnectionOptions(*session_);
}

// Refuses an operation whose names cannot be sent, before anything is. The
// listing and a fetch read the directory a change already checked. A refused
// step of the connect sequence ends it as a failed one does: nothing stays
// connected and its later steps are dropped.
bool CurlFtpControl::Sendable(const Op& op) {
    const char* what = nullptr;
    switch (op.kind) {
        case Op::Connect:
            what = !FtpSendable(op.host)       ? "server name"
                   : !FtpSendable(op.user)     ? "user name"
                   : !FtpSendable(op.password) ? "password"
                                               : nullptr;
            break;
        case Op::ChangeDirectory: what = FtpSendable(op.directory) ? nullptr : "directory"; break;
        case Op::Get: what = FtpSendable(op.remoteFile) ? nullptr : "server file name"; break;
        case Op::List:
        case Op::Disconnect: break;
    }
    if (!what) return true;
    if (op.kind != Op::Get) {
        session_.reset();
        DropQueued();
    }
    Report(op, OpCode(op.kind), kFtpUnsendable,
           std::string("The ") + what +
               " holds a line break or another control character, which cannot be sent to the server; nothing "
               "was sent.");
    return false;
}

// Points the handle at what this operation reads and where the data goes.
// False when the operation already failed and was reported.
bool CurlFtpControl::SetTarget(const Op& op) {
    Session& s = *session_;
    CURL* c = s.curl;
    std::string directory;
    {
        std::lock_guard lock(mutex_);
        directory = current_;
    }
    switch (op.kind) {
        case Op::Connect: curl_easy_setopt(c, CURLOPT_URL, FtpUrl(s.host, {}).c_str()); break;
        case Op::ChangeDirectory: curl_easy_setopt(c, CURLOPT_URL, FtpUrl(s.host, op.directory).c_str()); break;
        case Op::List:
            curl_easy_setopt(c, CURLOPT_URL, FtpUrl(s.host, directory).c_str());
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnListing);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
            break;
        case Op::Get:
            if (!OpenFetchFile(op)) return false;
            curl_easy_setopt(c, CURLOPT_URL, FtpUrl(s.host, directory, op.remoteFile).c_str());
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnFileData);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
            break;
        case Op::Disconnect: break;
    }
    return true;
}

// The file appears under its own name only once it is whole: the data goes
// to a temporary file beside it.
bool CurlFtpControl::OpenFetchFile(const Op& op) {
    Session& s = *session_;
    const std::filesystem::path local(op.localFile);
    // What an earlier fetch of this file left when it was killed. Earlier
    // versions' unmarked ".<file>.XXXXXX" may as well be a user's own file
    // (".week5.C01.orig12"), and stays.
    const std::string hidden = "." + local.filename().string() + ".";
    if (!op.localFile.empty()) RemoveDeadWritersTemporaryFiles(local.parent_path(), hidden);
    // ".<file>.XXXXXX" and the mark of the program's temporary files, with
    // this process's id, which the next start's sweep knows.
    const std::string pattern = TemporaryFileFor(local.parent_path() / (hidden + "XXXXXX")).string();
    const int suffix = static_cast<int>(pattern.size() - pattern.rfind("XXXXXX") - 6);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    errno = ENOENT;  // what an empty local name amounts to
    const int fd = op.localFile.empty() ? -1 : mkstemps(name.data(), suffix);
    if (fd < 0 || !(s.out = fdopen(fd, "wb"))) {
        const std::string why = std::strerror(errno);
        if (fd >= 0) {
            close(fd);
            std::remove(name.data());
        }
        Report(op, kFtpGet, CURLE_WRITE_ERROR, "Cannot write " + op.localFile + ": " + why);
        return false;
    }
    s.temp = name.data();
    return true;
}

// Runs the transfer, then keeps a fetched file that arrived whole and removes
// one that did not. False when the operation already failed and was reported.
bool CurlFtpControl::Transfer(const Op& op) {
    Session& s = *session_;
    s.result = curl_easy_perform(s.curl);
    if (!s.out) return true;
    // What the stream still held reaches the disk only here: a full disk may
    // refuse it now.
    errno = 0;
    if (std::fclose(s.out) != 0 && s.result == CURLE_OK) {
        s.result = CURLE_WRITE_ERROR;
        s.writeFailed = true;
        s.writeErrno = errno;
    }
    s.out = nullptr;
    std::error_code ec;
    if (s.result != CURLE_OK) {
        std::filesystem::remove(s.temp, ec);
        return true;
    }
    // mkstemps made the temporary file for this user alone.
    GiveFinalMode(s.temp, op.localFile);
    std::filesystem::rename(s.temp, op.localFile, ec);
    if (ec) {
        const std::string why = ec.message();
        std::filesystem::remove(s.temp, ec);
        Report(op, kFtpGet, CURLE_WRITE_ERROR, "Cannot write " + op.localFile + ": " + why);
        return false;
    }
    return true;
}

void CurlFtpControl::ReportOutcome(const Op& op) {
    Session& s = *session_;
    const int code = OpCode(op.kind);
    if (op.kind == Op::List && s.result == CURLE_OK) TakeLastName(s);
    if (op.kind == Op::List && s.listingCut) {
        // The names kept are shown; the connection stays for a Get of one.
        DeliverListing();
        Report(op, code, kFtpListingCut,
               "The server's list was cut short after " + std::to_string(s.entries.size()) +
                   " names: Korvex reads at most " + std::to_string(kMaxFtpListingEntries) + " names or " +
                   SizeText(static_cast<int64_t>(kMaxFtpListingBytes)) + " of a list.");
        return;
    }
    if (op.kind == Op::Get && (s.tooLarge || s.result == CURLE_FILESIZE_EXCEEDED)) {
        Report(op, code, kFtpFileTooLarge,
               "The file " + op.remoteFile + " is larger than " + SizeText(s.maxFileBytes) +
                   ", more than any statistics file; it was not kept.");
        return;
    }
    if (s.result != CURLE_OK) {
        Failure failure = DescribeFailure(s, op);
        if (op.kind != Op::Get) {
            // A connect sequence that failed leaves nothing connected and
            // nothing of its later steps to run.
            session_.reset();
            DropQueued();
        }
        Report(op, code, failure.number, std::move(failure.text));
        return;
    }
    switch (op.kind) {
        case Op::Connect:
            if (Live()) events_.Connected();
            break;
        case Op::ChangeDirectory: {
            std::lock_guard lock(mutex_);
            current_ = op.directory;
        }
            Report(op, code, 0, {});
            break;
        case Op::List:
            DeliverListing();
            Report(op, code, 0, {});
            break;
        default: Report(op, code, 0, {}); break;
    }
}

void CurlFtpControl::DeliverListing() {
    for (const std::string& entry : session_->entries) {
        if (!Live()) break;
        events_.DirItem(entry);
    }
}

}  // namespace kvx
