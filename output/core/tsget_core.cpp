/*
 * Runs downloads that are told apart by key. GetURL settles the type, file name and credentials,
 * records the read in reads_ and hands a request to the backend; reports come back through
 * OnProgress and OnComplete, which look the key up again and raise events. The entry in reads_ is
 * what makes a read live: once it is erased, later progress is ignored and a late result is
 * discarded. OnComplete turns a finished read into a saved file, converted text or a picture,
 * using the helpers that name files and decode bytes.
 */
#include "output/core/tsget_core.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "output/core/html2text.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/values.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in one pass: "%41" becomes 4 * 16 + 1 = 65, 'A', while "%2541" becomes "%41" and is not
// decoded again. A % without two hex digits after it is copied as it stands.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int hi, lo;
        if (text[i] == '%' && i + 2 < text.size() &&
            (hi = HexDigit(text[i + 1])) >= 0 && (lo = HexDigit(text[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Progress events carry 32-bit counts: a negative count becomes 0, and a size of 5 GB is reported
// as 2147483647.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

}  // namespace

// An empty result is a signal, not just a missing text: OnProgress takes a status without a text,
// such as 7 or 12, as the failure of the read.
std::string_view FetchStatusText(int status) {
    switch (status) {
        case 1: return "Finding the resource";
        case 2: return "Connecting...";
        case 3: return "Redirected...";
        case 4: return "Beginning to receive data...";
        case 5: return "Received more data...";
        case 6: return "Finished receiving data.";
        case 10: return "Retrieving from a cache...";
        case 11: return "Requesting the storage...";
        case 13: return "MIME type...";
        case 14: return "Local file cache...";
        case 15: return "Operating synchronously...";
        case 16: return "Completed synchronous operation";
        default: return {};
    }
}

// Takes the same numbers as FetchStatusText, read as the phase in which the read failed. It has a
// text for any number, so an error event is not left blank.
std::string_view FetchErrorText(int status) {
    switch (status) {
        case 1: return "Trouble finding resource. Check Connection";
        case 2: return "Could not Connect";
        case 3: return "Trouble Redirecting";
        case 4: return "Trouble while receiving";
        case 5: return "Trouble receiving data";
        case 10: return "Trouble retrieving from a cache";
        case 11: return "Can't find file";
        case 13: return "Trouble with MIME type";
        case 14: return "Couldn't find local file cache";
        case 15: return "Trouble operating synchronously";
        default: return "Unknown Error";
    }
}

std::string LocalNameFromURL(std::string_view url, const fs::path& folder, std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return std::string();
    };
    // npos is the largest size_t, so the smaller of the two is whichever mark comes first, or the
    // whole address when there is neither.
    std::string_view path = url.substr(0, std::min(url.find('?'), url.find('#')));
    // Only the path names the file: "http://host" names none.
    if (size_t scheme = path.find("://"); scheme != std::string_view::npos) {
        size_t slash = path.find('/', scheme + 3);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    size_t last = path.rfind('/');
    // The path is split before decoding, so an encoded slash ends up inside the name, where the
    // check below refuses it.
    std::string name = PercentDecoded(last == std::string_view::npos ? path : path.substr(last + 1));
    if (name.empty()) return refuse("The address names no file to save.");
    bool control = std::any_of(name.begin(), name.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
    // Tested on the decoded name: "%2E%2E" has become ".." and "..%2Fx" has become "../x", both of
    // which would point outside the folder.
    if (name == "." || name == ".." || control || name.find_first_of("/\\") != std::string::npos)
        return refuse("The address's file name cannot be used as the name of a file.");
    if (!FindNoCase(folder, name).empty())
        return refuse("A file named \"" + name + "\" already exists in the program folder.");
    return name;
}

URLCredentials SplitURLCredentials(std::string_view url) {
    URLCredentials r{std::string(url), {}, {}};
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return r;
    size_t hostStart = scheme + 3;
    // The host part ends at the first of these marks, so an @ later in the path or query is not
    // taken for the end of credentials.
    size_t authorityEnd = url.find_first_of("/?#", hostStart);
    std::string_view authority = url.substr(hostStart, authorityEnd == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : authorityEnd - hostStart);
    // The last @ divides, so an unescaped @ in the password stays in it; likewise the first colon
    // ends the user, and later ones belong to the password.
    size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return r;
    std::string_view info = authority.substr(0, at);
    size_t colon = info.find(':');
    r.user = PercentDecoded(info.substr(0, colon));
    if (colon != std::string_view::npos) r.password = PercentDecoded(info.substr(colon + 1));
    r.url = std::string(url.substr(0, hostStart)) + std::string(url.substr(hostStart + at + 1));
    return r;
}

namespace {

std::string CharsetName(std::string_view charset) {
    std::string cs = Lower(charset);
    std::erase_if(cs, [](char c) { return c == '"' || c == '\'' || c == ' '; });
    return cs;
}

bool IsUtf8Name(const std::string& cs) { return cs == "utf-8" || cs == "utf8"; }

// Pages labelled Latin-1 or ASCII are read as 1252, as browsers read them.
bool IsCp1252Name(const std::string& cs) {
    return cs == "windows-1252" || cs == "cp1252" || cs == "iso-8859-1" || cs == "latin1" || cs == "iso8859-1" ||
           cs == "us-ascii" || cs == "ascii";
}

}  // namespace

// True for an empty name as well, since DecodeFetchedText then judges by the bytes.
bool DecodesCharset(std::string_view charset) {
    std::string cs = CharsetName(charset);
    return cs.empty() || IsUtf8Name(cs) || IsCp1252Name(cs);
}

// A known charset name decides. With an empty or unknown one, bytes that are valid UTF-8 are read
// as such and others as code page 1252; plain ASCII comes out the same either way.
std::string DecodeFetchedText(std::string_view bytes, std::string_view charset) {
    std::string cs = CharsetName(charset);
    auto asUtf8 = [&] {
        std::string_view b = bytes;
        if (b.starts_with("\xEF\xBB\xBF")) b.remove_prefix(3);
        if (IsValidUtf8(b)) return std::string(b);
        return Utf8Encode(Utf8Decode(b));  // malformed sequences become U+FFFD
    };
    if (IsUtf8Name(cs)) return asUtf8();
    if (IsCp1252Name(cs)) return Cp1252ToUtf8(bytes);
    if (IsValidUtf8(bytes)) return asUtf8();
    return Cp1252ToUtf8(bytes);
}

TSGetCore::TSGetCore(FetchBackend& backend, FetchEvents& events, fs::path programFolder)
    : backend_(backend), events_(events), folder_(std::move(programFolder)) {}

// Keys are compared without regard to case, so "Doc" and "doc" name the same read.
TSGetCore::ReadMap::iterator TSGetCore::Find(const std::string& key) {
    return std::find_if(reads_.begin(), reads_.end(), [&](const auto& r) { return EqualsNoCase(r.first, key); });
}

TSGetCore::ReadMap::const_iterator TSGetCore::Find(const std::string& key) const {
    return std::find_if(reads_.begin(), reads_.end(), [&](const auto& r) { return EqualsNoCase(r.first, key); });
}

const TSGetCore::Read& TSGetCore::Pending(const std::string& key) const {
    auto it = Find(key);
    if (it == reads_.end()) throw FetchKeyError("No download is pending under the key \"" + key + "\".");
    return it->second;
}

// The cast removes the const that as_const added; the object itself is not const here, so both
// overloads can share one lookup and one exception.
TSGetCore::Read& TSGetCore::Pending(const std::string& key) {
    return const_cast<Read&>(std::as_const(*this).Pending(key));
}

int32_t TSGetCore::FileType(const std::string& key) const { return Pending(key).type; }

// Changes how OnComplete delivers the read, not the request already given to the backend.
// OnComplete therefore has to cope with a type that doesn't match the way the data arrived.
void TSGetCore::SetFileType(const std::string& key, int32_t type) {
    Pending(key).type = type;
}

std::string TSGetCore::Filename(const std::string& key) const { return Pending(key).file; }

void TSGetCore::SetFilename(const std::string& key, const std::string& path) {
    Pending(key).file = path;
}

void TSGetCore::SetCredentials(std::string user, std::string password) {
    user_ = std::move(user);
    password_ = std::move(password);
}

void TSGetCore::GetURL(const std::string& url, const std::string& key, int32_t fileType,
                       const std::string& targetFile) {
    std::string k = key.empty() ? std::string(kDefaultFetchKey) : key;
    std::string address = url.empty() ? url_ : url;
    if (Find(k) != reads_.end()) {
        events_.Error("A download is already running under the key \"" + k + "\". Wait until it has finished.",
                      kFetchKeyPending);
        return;
    }
    // Type 0 keeps the type of the previous call, because currentType_ outlives the read.
    if (fileType != 0) currentType_ = fileType;
    URLCredentials split = SplitURLCredentials(address);
    bool toFile = currentType_ == 3 || currentType_ == 4;
    // A target given by the caller is taken as it is; the checks on names apply to those derived
    // from the address.
    if (!targetFile.empty()) {
        currentName_ = targetFile;
    } else if (toFile) {
        std::string why;
        std::string name = LocalNameFromURL(split.url, folder_, &why);
        if (name.empty()) {
            events_.Error("The download cannot be saved. " + why, kFetchBadFileName);
            return;
        }
        currentName_ = (folder_ / name).string();
    } else {
        currentName_.clear();
    }
    // Recorded before StartRead, so that a report arriving before that call returns already finds
    // its entry.
    reads_.emplace_back(k, Read{currentType_, currentName_, 0});

    FetchRequest request;
    request.key = k;
    request.url = split.url;
    // User and password come from the same source. An address with a user but no password sends an
    // empty password, not the stored one.
    request.user = split.user.empty() ? user_ : split.user;
    request.password = split.user.empty() ? password_ : split.password;
    // Type 4 is fetched as bytes although it ends in a file, since what is saved is the converted
    // text, written in OnComplete.
    request.as = currentType_ == 3 ? ReadAs::File : currentType_ == 5 ? ReadAs::Picture : ReadAs::Bytes;
    if (request.as == ReadAs::File) request.target = currentName_;
    request.maxBytes = request.as == ReadAs::File ? maxFileBytes_ : kMaxDocumentBytes;
    request.deadlineMs = deadlineMs_;
    backend_.StartRead(request);
}

void TSGetCore::CancelURL(const std::string& key) {
    std::string k = key.empty() ? std::string(kDefaultCancelKey) : key;
    auto it = Find(k);
    if (it == reads_.end()) return;
    // Copied before the erase destroys it. The backend gets the key as it was spelled in
    // StartRead, which may differ in case from the one passed here.
    std::string recorded = it->first;
    // Erased before the backend is told, so a report raised during the cancel finds no entry and
    // is ignored.
    reads_.erase(it);
    backend_.CancelRead(recorded);
}

void TSGetCore::OnProgress(const std::string& key, int status, int64_t bytesRead, int64_t bytesTotal) {
    auto it = Find(key);
    if (it == reads_.end()) return;  // cancelled: it reports nothing more
    std::string_view text = FetchStatusText(status);
    // A status without a text ends the read: the entry goes first, then the backend is cancelled
    // and the error raised. OnComplete then finds nothing to report a second time.
    if (text.empty()) {
        std::string recorded = it->first;
        reads_.erase(it);
        backend_.CancelRead(recorded);
        events_.Error(std::string(FetchErrorText(status)), static_cast<int16_t>(std::clamp(status, -32768, 32767)));
        return;
    }
    lastStatus_ = static_cast<int16_t>(status);
    // OnComplete reads this back: it decides whether the read had finished and, if not, which
    // phase the error names.
    it->second.status = static_cast<int16_t>(status);
    events_.DownloadProgress(std::string(text), static_cast<int16_t>(status), Clamp32(bytesRead), Clamp32(bytesTotal));
}

// Settles a read once. Failures are tested in order, local error, HTTP status, then a broken or
// unfinished transfer, and each raises one Error and returns; what passes is delivered according
// to the type held at this moment.
void TSGetCore::OnComplete(const std::string& key, FetchResult result) {
    auto it = Find(key);
    if (it == reads_.end()) {
        // A cancelled read can still hand over a temporary file, and nobody else will claim it.
        if (!result.file.empty()) {
            std::error_code ec;
            fs::remove(result.file, ec);
        }
        return;
    }
    std::string k = it->first;
    Read read = it->second;
    // Erased before any event is raised, so a handler can start a new read under the same key. The
    // copies above keep what is still needed.
    reads_.erase(it);
    auto dropTemp = [&] {
        if (!result.file.empty()) {
            std::error_code ec;
            fs::remove(result.file, ec);
        }
    };

    if (!result.localError.empty()) {
        dropTemp();
        events_.Error(result.localError, kFetchWriteFailed);
        return;
    }
    // A status of 0 means there was no HTTP answer to judge, and it passes.
    bool httpOk = result.httpStatus == 0 || (result.httpStatus >= 200 && result.httpStatus < 300);
    if (result.transportOk && !httpOk) {
        // A server's error page must never arrive as the document.
        dropTemp();
        // Missing pages get code 11, as in "Can't find file (HTTP 404 Not Found)"; other refusals
        // get 5.
        int16_t code = result.httpStatus == 404 || result.httpStatus == 410 ? 11 : 5;
        std::string message(FetchErrorText(code));
        message += " (HTTP " + std::to_string(result.httpStatus);
        if (!result.httpReason.empty()) message += " " + result.httpReason;
        events_.Error(message + ")", code);
        return;
    }
    // A good transfer is not enough: the last progress report must have been Finished, so that
    // report has to come before this call.
    if (!result.transportOk || read.status != FetchStatus::Finished) {
        dropTemp();
        // A phase named by the backend wins over the last one reported. With failedPhase 2 the
        // message is "Could not Connect", whatever progress came before.
        int16_t code = !result.transportOk && result.failedPhase != 0 ? result.failedPhase : read.status;
        std::string message(FetchErrorText(code));
        if (!result.bound.empty()) message += " (" + result.bound + ")";
        events_.Error(message, code);
        return;
    }

    if (read.type != 3 && !result.file.empty()) {
        // The host changed the read's type while it ran as a file read: its
        // text is in that file, which must not stay behind in the folder.
        std::ifstream in(result.file, std::ios::binary);
        result.bytes.assign(std::istreambuf_iterator<char>(in), {});
        // Closed before the removal, because Windows does not delete a file that is still open
        // this way.
        in.close();
        dropTemp();
    }

    std::string document;
    switch (read.type) {
        case 3: {
            std::error_code ec;
            if (result.file.empty()) {
                // Reached when the type became 3 after the read had started as bytes, so there is
                // no file to move.
                ec = std::make_error_code(std::errc::no_such_file_or_directory);
            } else {
                // The read's temporary file is made for this user alone.
                GiveFinalMode(result.file, read.file);
                fs::rename(result.file, read.file, ec);
            }
            if (ec && !result.file.empty()) {
                // A target moved to another disk while the read ran: copy instead.
                // Only then does the copy's failure say why; any other
                // refusal of the rename (a folder in the way) says it itself.
                const std::error_code renamed = ec;
                ec.clear();
                fs::copy_file(result.file, read.file, fs::copy_options::overwrite_existing, ec);
                if (ec && renamed != std::errc::cross_device_link) ec = renamed;
            }
            if (ec) {
                dropTemp();
                events_.Error("The download could not be saved as " + read.file + ": " + ec.message() + ".",
                              kFetchWriteFailed);
                return;
            }
            // After a rename the old name is already gone. The comparison matters when both paths
            // are the same, where dropping the temporary file would delete the saved download.
            if (result.file != fs::path(read.file)) dropTemp();  // left behind only by a copy
            document = read.file;
            break;
        }
        case 4: {
            std::string error;
            if (!WriteConvertedText(read.file, HTML2Text(DecodeFetchedText(result.bytes, result.charset)), &error)) {
                // The failure names the file and the system's reason.
                events_.Error("The download could not be saved. " + error + ".", kFetchWriteFailed);
                return;
            }
            // Types 3 and 4 pass the path of the saved file to DocReceived, while types 1 and the
            // default pass the text itself.
            document = read.file;
            break;
        }
        case 1: document = DecodeFetchedText(result.bytes, result.charset); break;
        // The document text stays empty for a picture; the handler gets the data through result.
        case 5:
            if (!result.pictureOk) {
                events_.Error(std::string(FetchErrorText(5)) + " (not a picture)", 5);
                return;
            }
            break;
        default: document = HTML2Text(DecodeFetchedText(result.bytes, result.charset)); break;
    }
    events_.DocReceived(document, k, read.type, result);
}

}  // namespace kvx
