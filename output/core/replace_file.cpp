#include "output/core/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/replace_file.h"

namespace kvx::rich {

namespace {

bool Fail(FileError& error, int number, const std::string& what, const std::string& path) {
    error.number = number ? number : EIO;
    error.description = what + " " + path + ": " + std::strerror(error.number);
    return false;
}

bool Read(const std::string& path, size_t limit, std::string& bytes, FileError& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return Fail(error, EISDIR, "Cannot read", path);
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, errno ? errno : ENOENT, "Cannot open", path);
    bytes.clear();
    char buf[65536];
    while (bytes.size() < limit && in) {
        in.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, limit - bytes.size())));
        bytes.append(buf, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) return Fail(error, errno, "Cannot read", path);
    return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, FileError& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxDocumentBytes) return Fail(error, EFBIG, "Cannot read", path);
    // A file that grows while it is read, or one whose size is not known
    // ahead, stops one byte past the bound.
    if (!Read(path, kMaxDocumentBytes + 1, bytes, error)) return false;
    if (bytes.size() > kMaxDocumentBytes) {
        bytes.clear();
        bytes.shrink_to_fit();
        return Fail(error, EFBIG, "Cannot read", path);
    }
    return true;
}

bool ReadFileStart(const std::string& path, size_t n, std::string& bytes, FileError& error) {
    return Read(path, n, bytes, error);
}

bool ReplaceFile(const std::string& path, const std::string& bytes, FileError& error) {
    FileFailure failure;
    if (ReplaceFileAtomically(path, bytes, &failure)) return true;
    error.number = failure.number;
    error.description = failure.description;
    return false;
}

}  // namespace kvx::rich
