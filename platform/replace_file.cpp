#include "platform/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kvx {

namespace fs = std::filesystem;

namespace {

bool Fail(FileFailure* error, const std::string& what, const fs::path& file, int number) {
    if (!number) number = EIO;
    if (error) *error = {number, "Cannot " + what + " " + file.string() + ": " + std::strerror(number)};
    return false;
}

void SyncFolderOf(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;  // some file systems refuse; the rename itself still stands
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileSynced(const fs::path& file, std::string_view bytes, FileFailure* error) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "write", file, errno);
    size_t done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!failure && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && !failure) failure = errno;
    if (failure) {
        std::error_code ec;
        fs::remove(file, ec);
        return Fail(error, "write", file, failure);
    }
    return true;
}

bool RenameSynced(const fs::path& from, const fs::path& to, FileFailure* error) {
    if (::rename(from.c_str(), to.c_str()) != 0) return Fail(error, "replace", to, errno);
    SyncFolderOf(to);
    return true;
}

bool ReplaceFileAtomically(const fs::path& file, std::string_view bytes, FileFailure* error) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) return Fail(error, "write", file, EISDIR);
    const fs::path temp = file.string() + ".~tmp";
    if (!WriteFileSynced(temp, bytes, error)) return false;
    if (const fs::file_status old = fs::status(file, ec); !ec && fs::is_regular_file(old))
        fs::permissions(temp, old.permissions(), ec);
    if (!RenameSynced(temp, file, error)) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace kvx
