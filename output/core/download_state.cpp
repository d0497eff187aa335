/*
 * Turns settings, clicks in the window and events of the FTP control into the state the window
 * displays; it does no network or screen work itself. The free functions settle which server, size
 * bound and file names count, and the DownloadState methods rewrite status, connect, disconnect
 * and list in place. A connect click empties the list, DirItem fills it through ListableEntry, and
 * Done closes a step and tells the caller what to do next. Nothing here locks, so calls on one
 * state must not overlap.
 */
#include "output/core/download_state.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "output/core/ftp_client.h"
#include "platform/values.h"

namespace kvx {

namespace {
constexpr const char* kApp = "Korvex";
constexpr const char* kSection = "Download";
}  // namespace

DownloadServers ReadDownloadServers(const SettingsStore& settings) {
    DownloadServers s;
    s.first = settings.GetSetting(kApp, kSection, "Server1", "stats.example.com");
    s.second = settings.GetSetting(kApp, kSection, "Server2", "stats2.example.com");
    // Read after Server2, whose value is the fallback: with Server2 alone set, its name is also
    // the address.
    s.secondAddress = settings.GetSetting(kApp, kSection, "Server2Address", s.second);
    s.password = settings.GetSetting(kApp, kSection, "Password", "stats@example.com");
    s.maxFileBytes = kDefaultFtpMaxFileBytes;
    const std::string mb = TrimBlanks(settings.GetSetting(kApp, kSection, "MaxFileMB", ""));
    int value = 0;
    // from_chars skips no leading blanks, hence the trim, and stops at the first character that
    // does not fit, hence the test of end: "2.5" gives 2 but stops at the point and is refused.
    // The product is widened first, as 2048 * 1024 * 1024 would already overflow an int.
    const auto [end, ec] = std::from_chars(mb.data(), mb.data() + mb.size(), value);
    if (ec == std::errc() && end == mb.data() + mb.size() && value >= 1 &&
        static_cast<std::uintmax_t>(value) * 1024 * 1024 <= kMaxImportFileBytes)
        s.maxFileBytes = static_cast<int64_t>(value) * 1024 * 1024;
    return s;
}

std::string TrimBlanks(std::string_view text) {
    const size_t b = text.find_first_not_of(" \t");
    // Without this, substr would throw for text that is empty or all blanks.
    if (b == std::string_view::npos) return {};
    return std::string(text.substr(b, text.find_last_not_of(" \t") - b + 1));
}

ServerChoice ChooseServer(std::string_view serverText, const DownloadServers& servers) {
    const std::string text = TrimBlanks(serverText);
    // When both servers bear the same name, the first one wins.
    if (text == servers.second && text != servers.first) return {servers.secondAddress, "/ftp/pub/stats"};
    return {servers.first, "/pub/stats"};
}

// The size test comes first because size() - 4 would wrap around on a shorter name.
bool IsStatsFileName(std::string_view name) { return name.size() >= 4 && name.substr(name.size() - 4) == ".C01"; }

std::string ListableEntry(std::string_view entry) {
    // One line end at most is dropped; a second one stays and fails the suffix test.
    if (entry.size() >= 2 && entry.substr(entry.size() - 2) == "\r\n") entry.remove_suffix(2);
    if (!IsStatsFileName(entry)) return {};
    // Read as unsigned, or the bytes of a UTF-8 letter could count as negative and fall below
    // 0x20.
    for (unsigned char c : entry)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return {};
    if (entry.find("..") != std::string_view::npos) return {};
    // Shown, asked for and kept as the server listed it, byte for byte, or
    // not listed: Get trims the name it asks for, so a leading blank would
    // fetch another file; a name that is not UTF-8 cannot be shown as itself;
    // and a name longer than a fetched file can be kept under would fail the
    // Get after it was listed.
    if (entry.front() == ' ' || entry.size() > kMaxFtpFetchedNameBytes || !IsValidUtf8(entry)) return {};
    return std::string(entry);
}

std::string ImportStatus(const ImportResult& result) {
    switch (result.outcome) {
        case ImportResult::Completed:
            if (result.skippedLines == 0 && result.skipped.empty()) return "File imported successfully!";
            // The count and the list may differ, so the larger is told: 0 counted with 2 listed
            // gives 2.
            return "File imported; " +
                   std::to_string(std::max<size_t>(static_cast<size_t>(result.skippedLines), result.skipped.size())) +
                   " lines were skipped.";
        case ImportResult::Stopped: return "Import stopped before the end of the file.";
        case ImportResult::Refused: break;
    }
    return "File not imported.";
}

bool DownloadState::ConnectClicked(std::string_view server, std::string_view user, std::string_view password) {
    if (TrimBlanks(server).empty() || TrimBlanks(user).empty() || TrimBlanks(password).empty()) return false;
    // Connect, change directory and list are queued at once; the status ends on
    // the last step until the control's events arrive.
    connect = false;
    disconnect = false;
    list.clear();
    status = "Retrieving Filenames...";
    return true;
}

// The buttons stay as they are until the Disconnected and Done events arrive.
void DownloadState::DisconnectClicked() { status = "Disconnecting..."; }

DownloadState::GetRoad DownloadState::GetClicked(std::string_view serverFile, std::string_view localFile) {
    if (!serverFile.empty()) {
        connect = false;
        disconnect = false;
        status = "Retrieving File. Bytes Received = 0";
        return GetRoad::Fetch;
    }
    if (localFile.find_first_of("/\\") != std::string_view::npos) return GetRoad::Close;
    return GetRoad::OpenDialog;
}

bool DownloadState::ListClicked(std::string_view entry, const std::string& programFolder, std::string& serverFile,
                                std::string& localFile) {
    if (!IsStatsFileName(entry)) return false;
    serverFile = std::string(entry);
    // An absolute right-hand path would replace the folder, so entry should come from list, whose
    // names hold no separator.
    localFile = (std::filesystem::path(programFolder) / std::string(entry)).string();
    status = "File selected";
    return true;
}

void DownloadState::Connected() {
    connect = false;
    disconnect = true;
    status = "Connected!";
}

void DownloadState::DirItem(std::string_view entry) {
    if (std::string name = ListableEntry(entry); !name.empty()) list.push_back(std::move(name));
}

void DownloadState::Disconnected() {
    connect = true;
    disconnect = false;
    status = "Disconnected.";
}

void DownloadState::Progress(int64_t bytes) { status = "Retrieving File. Bytes Received = " + std::to_string(bytes); }

DownloadState::DoneAction DownloadState::Done(int code, long error, std::string_view description,
                                              std::string_view currentDirectory, std::string_view localFile) {
    // Tested before the general failure below, which would enable Connect although the session is
    // still open.
    if ((code == kFtpList || code == kFtpListOther) && error == kFtpListingCut) {
        connect = false;
        disconnect = true;
        status = std::string(description);
        if (list.empty()) list.emplace_back(kNoFiles);
        return DoneAction::ShowStatus;
    }
    if (error != 0 && code != kFtpDisconnect) {
        status = std::to_string(error) + " - " + std::string(description);
        // A failed fetch leaves the session open, while the control drops it when a connect,
        // directory or list step fails.
        if (code == kFtpGet) {
            connect = false;
            disconnect = true;
            return DoneAction::None;
        }
        connect = true;
        disconnect = false;
        return DoneAction::ShowStatus;
    }
    if (code == kFtpDisconnect) {
        // disconnect is not touched: the control sends Disconnected before this code, and that has
        // cleared it.
        connect = true;
    } else {
        connect = false;
        disconnect = true;
    }
    switch (code) {
        case kFtpChangeDirectory:
            list.clear();
            status = "The current directory is " + std::string(currentDirectory);
            break;
        case kFtpDisconnect: status = "Disconnected."; break;
        case kFtpList:
        case kFtpListOther:
            status = "File list received!";
            if (list.empty()) list.emplace_back(kNoFiles);
            break;
        case kFtpGet:
            status = "File received successfully!";
            // The import is left to the caller; this status stands until Imported replaces it.
            if (IsStatsFileName(localFile)) return DoneAction::Import;
            break;
        default: break;
    }
    return DoneAction::None;
}

}  // namespace kvx
