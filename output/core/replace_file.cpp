#include "output/core/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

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
    return Read(path, static_cast<size_t>(-1), bytes, error);
}

bool ReadFileStart(const std::string& path, size_t n, std::string& bytes, FileError& error) {
    return Read(path, n, bytes, error);
}

bool ReplaceFile(const std::string& path, const std::string& bytes, FileError& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return Fail(error, EISDIR, "Cannot write", path);
    const fs::path target(path);
    const fs::path temp = target.parent_path() / (target.filename().string() + ".~tmp");
    {
        errno = 0;
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return Fail(error, errno ? errno : EACCES, "Cannot write", path);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            const int e = errno;
            out.close();
            fs::remove(temp, ec);
            return Fail(error, e, "Cannot write", path);
        }
    }
    // The new file takes the old one's permissions: a private document stays private.
    if (const fs::file_status old = fs::status(target, ec); !ec && fs::is_regular_file(old))
        fs::permissions(temp, old.permissions(), ec);
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return Fail(error, ec.value(), "Cannot replace", path);
    }
    return true;
}

}  // namespace kvx::rich
