#include "output/core/version_file.h"

#include "platform/files.h"

namespace kvx {
namespace {

// The value of a key starts one character after it (past the blank that
// follows "="); npos when the key is absent or nothing follows it.
size_t ValueStart(std::string_view text, std::string_view key) {
    size_t at = text.find(key);
    if (at == std::string_view::npos) return at;
    size_t start = at + key.size() + 1;
    return start <= text.size() ? start : std::string_view::npos;
}

std::string LineValue(std::string_view text, std::string_view key) {
    size_t start = ValueStart(text, key);
    if (start == std::string_view::npos) return {};
    size_t end = text.find('\n', start);
    std::string_view value = text.substr(start, end == std::string_view::npos ? end : end - start);
    // A notice saved with CR LF line ends must read as the same version as one
    // with LF: otherwise the running version would be announced as new.
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    return std::string(value);
}

std::string BlockValue(std::string_view text, std::string_view key) {
    size_t start = ValueStart(text, key);
    if (start == std::string_view::npos) return {};
    size_t end = text.find("--end--", start);
    return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

}  // namespace

VersionNotice ParseVersionNotice(std::string_view text) {
    return {LineValue(text, "Version ="), LineValue(text, "DownloadURL ="), BlockValue(text, "CustomData ="),
            BlockValue(text, "OtherData =")};
}

UpdateAnswer JudgeVersion(const VersionNotice& notice, std::string_view currentVersion) {
    if (notice.version.empty()) return UpdateAnswer::NoConnection;
    return WildcardMatch(notice.version, currentVersion, false) ? UpdateAnswer::UpToDate
                                                               : UpdateAnswer::UpdateAvailable;
}

}  // namespace kvx
