#pragma once
// The update notice a server publishes: the current release's version, where
// to get it, and two free-text blocks for the user.
//
//   Version = 1.2.0
//   DownloadURL = https://...
//   CustomData = any lines
//   --end--
//   OtherData = any lines
//   --end--
#include <string>
#include <string_view>

namespace kvx {

struct VersionNotice {
    std::string version;      // "Version =" up to the end of its line
    std::string downloadURL;  // "DownloadURL =" up to the end of its line
    std::string customData;   // "CustomData =" up to "--end--" (or the end of the file)
    std::string otherData;    // "OtherData =" up to "--end--" (or the end of the file)
};

// Keys may stand in any order and are found by their first occurrence; a value
// starts one character after its key. A missing key gives an empty value, and
// line values lose a trailing CR and blanks so a CR LF file reads like an LF one.
VersionNotice ParseVersionNotice(std::string_view text);

enum class UpdateAnswer { NoConnection, UpToDate, UpdateAvailable };

// No version: NoConnection. A version matching currentVersion (as a
// case-sensitive wildcard pattern): UpToDate. Any other version, older ones
// too: UpdateAvailable.
UpdateAnswer JudgeVersion(const VersionNotice& notice, std::string_view currentVersion);

}  // namespace kvx
