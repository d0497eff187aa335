#include "output/core/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replace_file.h"

namespace kvx::rich {

namespace {

bool Fail(FileError& error, int number, const std::string& what, const std::string& path) {
    error.number = number ? number : EIO;
    error.description = what + " " + path + ": " + std::strerror(error.number);
    return false;
}

// What is not a regular file (a folder, a pipe, a device) is refused before
// it is opened: a pipe's open waits for a writer, and a device reads without
// end. The open itself never waits either, and what it opened is checked
// again, as the name may have changed in between.
bool NotAFile(FileError& error, int number, const std::string& path) {
    error.number = number;
    error.description = "File " + path + " is not a file";
    return false;
}

bool Read(const std::string& path, size_t limit, std::string& bytes, FileError& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Fail(error, errno ? errno : ENOENT, "Cannot open", path);
    if (!S_ISREG(st.st_mode)) return NotAFile(error, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(error, errno ? errno : ENOENT, "Cannot open", path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return Fail(error, errno, "Cannot read", path);
    if (!S_ISREG(st.st_mode)) return NotAFile(error, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, path);
    bytes.clear();
    char buf[65536];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(error, errno, "Cannot read", path);
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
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
