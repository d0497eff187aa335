#pragma once
// What the statistics download window shows: its status line, which of
// Connect and Disconnect may be pressed, and the remote file list, worked out
// from the clicks and the FTP control's events. The window only displays it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"
#include "season/import.h"

namespace kvx {

// The two statistics servers and the anonymous password, from the settings
// (application "Korvex", section "Download"); placeholders stand in for
// whatever is missing.
struct DownloadServers {
    std::string first;          // host name, shown second in the list
    std::string second;         // name shown first in the list
    std::string secondAddress;  // what Connect uses for the second server
    std::string password;       // default password for anonymous login
    // The largest file a Get keeps: "MaxFileMB", 4 (kDefaultFtpMaxFileBytes)
    // when unset or not a whole number from 1 to 16 (the import's own bound,
    // kMaxImportFileBytes: a larger file would be refused there anyway).
    int64_t maxFileBytes = 0;
};
DownloadServers ReadDownloadServers(const SettingsStore& settings);

struct ServerChoice {
    std::string host, directory;
};
// The server text, trimmed, picks by exact name; anything else is the first.
ServerChoice ChooseServer(std::string_view serverText, const DownloadServers& servers);

// Trims blanks (spaces and tabs) at both ends.
std::string TrimBlanks(std::string_view text);
// The name ends in ".C01", letter case as written.
bool IsStatsFileName(std::string_view name);
// A listing entry as it may be shown and fetched: the closing CR LF dropped,
// then kept only when it is a plain file name ending in ".C01" (no path
// separator, no "..", no control character), so a server never picks where a
// file lands, and one that is fetched and kept as listed (UTF-8, no leading
// blank, at most kMaxFtpFetchedNameBytes). Empty when not listable.
std::string ListableEntry(std::string_view entry);

// The status after the weekly import of a fetched file.
std::string ImportStatus(const ImportResult& result);

class DownloadState {
public:
    static constexpr const char* kNoFiles = "No Files Found";

    std::string status = "Idle...";
    bool connect = true;     // the rules' own states; busy overrides both
    bool disconnect = true;
    bool busy = false;       // an import or refresh is running
    std::vector<std::string> list;

    bool ConnectEnabled() const { return connect && !busy; }
    bool DisconnectEnabled() const { return disconnect && !busy; }
    bool GetEnabled() const { return !busy; }

    // Connect: false when a box is empty (the window shows the message and
    // nothing else changes); otherwise the state after the queued steps.
    bool ConnectClicked(std::string_view server, std::string_view user, std::string_view password);
    void DisconnectClicked();
    enum class GetRoad { Fetch, Close, OpenDialog };
    GetRoad GetClicked(std::string_view serverFile, std::string_view localFile);
    // A click on a list entry; true when it chose a file (the two boxes are
    // then filled).
    bool ListClicked(std::string_view entry, const std::string& programFolder, std::string& serverFile,
                     std::string& localFile);

    void Connected();
    void DirItem(std::string_view entry);
    void Disconnected();
    void Progress(int64_t bytes);
    enum class DoneAction { None, ShowStatus, Import };
    // ShowStatus: a failed connect step, or a listing cut short at its bound
    // (its names stay listed and the connection in use), to be shown in an
    // information box.
    // Import: a file arrived whole under a local name ending in ".C01".
    DoneAction Done(int code, long error, std::string_view description, std::string_view currentDirectory,
                    std::string_view localFile);
    void Imported(const ImportResult& result) { status = ImportStatus(result); }
};

}  // namespace kvx
