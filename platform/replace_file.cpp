#include "platform/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>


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

int WriteAllSynced(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(n);
    }
    return ::fsync(fd) != 0 ? errno : 0;
}

bool WriteFileSynced(const fs::path& file, std::string_view bytes, FileFailure* error) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(error, "write", file, errno);
    int failure = WriteAllSynced(fd, bytes);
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

namespace {

constexpr std::string_view kMark = ".~kvx-";
constexpr std::string_view kEnd = ".tmp";

// The writer's pid of a marked temporary name ("<stem>.~kvx-<pid>.tmp" with
// a stem); 0 for any other name.
long WriterOf(std::string_view name) {
    if (!name.ends_with(kEnd)) return 0;
    const std::string_view body = name.substr(0, name.size() - kEnd.size());
    const size_t mark = body.rfind(kMark);
    if (mark == std::string_view::npos || mark == 0) return 0;
    const std::string_view digits = body.substr(mark + kMark.size());
    if (digits.empty() || digits.size() > 10 || digits.front() == '0') return 0;
    long pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid <= INT_MAX ? pid : 0;
}

}  // namespace

// Only a pid that names no process at all is gone: one of another user's
// process (EPERM) may be a second program writing into a shared folder.
bool WriterIsGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

fs::path TemporaryFileFor(const fs::path& file, long writer) {
    const long pid = writer > 0 ? writer : static_cast<long>(::getpid());
    return file.string() + std::string(kMark) + std::to_string(pid) + std::string(kEnd);
}

void RemoveDeadWritersTemporaryFiles(const fs::path& folder, std::string_view prefix) {
    std::error_code ec;
    std::vector<fs::path> stale;
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && IsStaleTemporaryName(name)) stale.push_back(it->path());
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
}

namespace {

// The leftovers of a folder are looked for at this process's first write into
// it, for every file there at once: a search writes thousands of formula files
// into one folder, and a listing at each write would grow with the folder. A
// child process (fork) is a writer of its own and looks again.
void RemoveDeadWritersTemporaryFilesOnce(const fs::path& folder) {
    static std::mutex lock;
    static pid_t owner = 0;
    static std::set<std::string> done;
    std::error_code ec;
    const std::string key = fs::absolute(folder.empty() ? fs::path(".") : folder, ec).lexically_normal().string();
    {
        std::lock_guard<std::mutex> hold(lock);
        if (owner != ::getpid()) {
            owner = ::getpid();
            done.clear();
        }
        if (!done.insert(key).second) return;
    }
    RemoveDeadWritersTemporaryFiles(folder, "");
}

}  // namespace

namespace {

// The process's umask, read without setting it: umask() sets as it reads,
// and a file another thread creates in between would get every right.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:")) {
            mode_t mask = 0;
            bool digits = false;
            for (char c : line.substr(6)) {
                if (c >= '0' && c <= '7') {
                    mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>(c - '0'));
                    digits = true;
                } else if (c != ' ' && c != '\t') {
                    break;
                }
            }
            if (digits) return mask & 0777;
        }
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

void GiveFinalMode(const fs::path& temp, const fs::path& file) {
    struct stat old{};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::chmod(temp.c_str(), old.st_mode & 07777);
        return;
    }
    ::chmod(temp.c_str(), 0666 & ~CurrentUmask());
}

namespace {
std::function<void(const fs::path& file)>& BeforeRename() {
    static std::function<void(const fs::path& file)> hook;
    return hook;
}
}  // namespace

void SetBeforeReplaceRename(std::function<void(const fs::path& file)> hook) { BeforeRename() = std::move(hook); }

bool ReplaceFileAtomically(const fs::path& file, std::string_view bytes, FileFailure* error) {
    std::error_code ec;
    if (fs::is_directory(file, ec)) return Fail(error, "write", file, EISDIR);
    // Each process writes through a name of its own, so two programs saving
    // one file never write into one temporary file.
    const fs::path temp = TemporaryFileFor(file);
    RemoveDeadWritersTemporaryFilesOnce(file.parent_path());
    // The temporary name is this process's own business: a full disk is
    // reported on the file the user saved.
    if (FileFailure tempFailure; !WriteFileSynced(temp, bytes, &tempFailure))
        return Fail(error, "write", file, tempFailure.number);
    GiveFinalMode(temp, file);
    if (BeforeRename()) BeforeRename()(file);
    if (!RenameSynced(temp, file, error)) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool IsStaleTemporaryName(std::string_view name) {
    // Only a name with the mark and the pid of a writer that is gone is known
    // for the program's own. The names earlier versions wrote without a mark
    // ("Report.htm.tmp~", "~UPDATE.RTF.TMP", ".week1.C01.Ab12Cd") are names a
    // user may give files of their own, and so is the season file's insert's
    // "~temp.tmp", which may besides be a second program's insert at work: the
    // next insert or delete clears that one first.
    return WriterIsGone(WriterOf(name));
}

int RemoveStaleTemporaryFiles(const fs::path& folder) {
    int removed = 0;
    auto sweep = [&](const fs::path& dir) {
        std::error_code ec;
        std::vector<fs::path> stale;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (it->is_regular_file(kind) && IsStaleTemporaryName(it->path().filename().string()))
                stale.push_back(it->path());
        }
        for (const fs::path& p : stale)
            if (fs::remove(p, ec)) ++removed;
    };
    sweep(folder);
    std::error_code ec;
    std::vector<fs::path> inside;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind)) inside.push_back(it->path());
    }
    for (const fs::path& dir : inside) sweep(dir);
    return removed;
}

}  // namespace kvx
