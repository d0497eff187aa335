/*
 * Finds files whatever the case of their names and reads short ones under a hard bound. A lookup
 * tries the exact spelling first and scans the folder only when that fails; resolving falls back
 * to the given spelling, so its result may name a file yet to be created. Listing puts the name of
 * each regular file through the wildcard matcher, then sorts the hits. Folder errors land in error
 * codes and end as empty or shorter results. The one state kept between calls is the mutex-guarded
 * set behind FirstRefusalOf.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

namespace kvx {

namespace fs = std::filesystem;

// The environment is read on each call, so a change counts from the next one. If the executable's
// link cannot be read, the current folder is used.
fs::path ProgramFolder() {
    if (const char* home = std::getenv("KORVEX_HOME"); home && *home) return fs::path(home);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
    return fs::current_path(ec);
}

namespace {
// Changes A to Z only, whatever the locale; the bytes of a non-ASCII letter stay as they are, so
// its two cases compare as different.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool WildcardMatch(std::string_view name, std::string_view pattern, bool ignoreCase) {
    // Iterative matcher with one backtrack point for the last "*".
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    auto same = [&](char a, char b) { return ignoreCase ? Lower(a) == Lower(b) : a == b; };
    while (n < name.size()) {
        // A "*" in the pattern is kept out of the literal comparison, or a name containing "*"
        // would use it up as one plain character.
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // "aab" against "*ab": the second "a" fails against "b", the star takes the first "a",
            // and "ab" then fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over here means the name ended too early, as "x.fl" does against "*.fla".
    return p == pattern.size();
}

fs::path FindNoCase(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    fs::path exact = folder / fs::path(std::string(name));
    if (fs::exists(exact, ec)) return exact;
    fs::path found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        // Among several entries differing only in case, the first one the folder yields wins, and
        // that order is not defined.
        if (EqualsNoCase(entry, name)) {
            found = it->path();
            break;
        }
    }
    return found;
}

fs::path ResolveNoCase(const fs::path& folder, std::string_view name) {
    fs::path found = FindNoCase(folder, name);
    return found.empty() ? folder / fs::path(std::string(name)) : found;
}

std::vector<fs::path> ListFilesNoCase(const fs::path& folder, std::string_view pattern) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so an entry whose type cannot be read is skipped without ending
        // the loop.
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        if (WildcardMatch(it->path().filename().string(), pattern, true)) out.push_back(it->path());
    }
    // A file list orders names as the user reads them: "alpha.fla" before "Zeta.fla".
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        const std::string x = a.filename().string(), y = b.filename().string();
        const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
        const bool less = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [&](char p, char q) {
            return lower(static_cast<unsigned char>(p)) < lower(static_cast<unsigned char>(q));
        });
        const bool more = std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(), [&](char p, char q) {
            return lower(static_cast<unsigned char>(p)) < lower(static_cast<unsigned char>(q));
        });
        // Names equal but for case fall back to byte order, "A.fla" before "a.fla", so the result
        // does not depend on the folder's own order.
        return less || (!more && x < y);
    });
    return out;
}

SmallFileRead ReadSmallFile(const fs::path& file, size_t limit, std::string& bytes) {
    bytes.clear();
    // A device is not even opened: opening one may do something (a tape
    // rewinds, a terminal becomes the controlling one).
    struct stat st{};
    // A failed stat falls through on purpose: the errno of the open below tells Missing from
    // CannotRead.
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return SmallFileRead::CannotRead;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? SmallFileRead::Missing : SmallFileRead::CannotRead;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The name may have been swapped for something else since the first look.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return SmallFileRead::CannotRead;
    // The size the file claims only sizes the buffer: a file may grow while
    // it is read, so the read itself stops one byte past the bound.
    const size_t want = limit + 1;
    const size_t claimed = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    // One byte beyond the claimed size lets the closing read return 0 without growing the buffer.
    // With limit 100 the buffer is 101 bytes: a file of 100 leaves one free, a file of 101 fills
    // it and is TooLarge. A file claiming 0 starts with up to 4096.
    bytes.resize(std::min(want, std::max<size_t>(claimed + 1, 4096)));
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got >= want) break;
            bytes.resize(std::min(want, bytes.size() * 2));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bytes.clear();
            return SmallFileRead::CannotRead;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > limit) {
        bytes.clear();
        // clear() alone would keep the capacity, which can be limit + 1 bytes.
        bytes.shrink_to_fit();
        return SmallFileRead::TooLarge;
    }
    bytes.resize(got);
    return SmallFileRead::Ok;
}

bool FirstRefusalOf(const fs::path& file) {
    static std::mutex guard;
    static std::set<std::string> told;
    std::error_code ec;
    // Made absolute and normalised by text alone, so the file need not exist; two links to one
    // file count as two.
    fs::path key = fs::absolute(file, ec);
    if (ec) key = file;
    const std::lock_guard<std::mutex> lock(guard);
    return told.insert(key.lexically_normal().string()).second;
}

}  // namespace kvx
