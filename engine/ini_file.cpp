/*
 * Reads and sets single values in an INI file by working on the whole file as a list of lines.
 * Both entry points load the lines through the same bounded read, then scan downwards, using
 * section headers to know whether a key line counts. A write changes or adds one entry in that
 * list, joins the lines again and replaces the file in one step. Nothing is cached between calls.
 */
#include "engine/ini_file.h"

#include <cctype>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "platform/replace_file.h"

namespace kvx {
namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for negative values, so each char goes through unsigned char first;
    // this matters for bytes above 127.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<std::string> ReadLines(const std::filesystem::path& file, SmallFileRead& read) {
    std::vector<std::string> lines;
    std::string bytes;
    read = ReadSmallFile(file, kMaxIniFileBytes, bytes);
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Section name of a "[name]" line, or nothing.
std::optional<std::string> SectionOf(const std::string& line) {
    std::string t = Trim(line);
    // The size test comes first because front and back need a non-empty string. "[ Korvex ]" gives
    // "Korvex".
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return Trim(t.substr(1, t.size() - 2));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> IniRead(const std::filesystem::path& file, const std::string& section,
                                   const std::string& key, bool* tooLarge) {
    SmallFileRead read{};
    auto lines = ReadLines(file, read);
    if (tooLarge) *tooLarge = read == SmallFileRead::TooLarge;
    bool inSection = false;
    for (const auto& line : lines) {
        if (auto s = SectionOf(line)) {
            inSection = SameText(*s, section);
            continue;
        }
        if (!inSection) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Only the first '=' splits the line, so "a=b=c" gives "b=c" for key "a".
        if (SameText(Trim(line.substr(0, eq)), key)) return Trim(line.substr(eq + 1));
    }
    return std::nullopt;
}

bool IniWrite(const std::filesystem::path& file, const std::string& section, const std::string& key,
              const std::string& value, bool* tooLarge) {
    SmallFileRead read{};
    auto lines = ReadLines(file, read);
    if (tooLarge) *tooLarge = read == SmallFileRead::TooLarge;
    // A missing file goes on with no lines, so the write creates it with just the header and the
    // entry.
    if (read != SmallFileRead::Ok && read != SmallFileRead::Missing) return false;
    const std::string entry = key + "=" + value;
    int sectionLine = -1, lastInSection = -1;
    bool done = false;
    for (int i = 0; i < static_cast<int>(lines.size()) && !done; ++i) {
        if (auto s = SectionOf(lines[i])) {
            if (sectionLine >= 0) break;  // left our section
            if (SameText(*s, section)) sectionLine = lastInSection = i;
            continue;
        }
        if (sectionLine < 0) continue;
        // Blank lines don't move the insertion point: with "[A]", "x=1", "", "[B]" it stays at 1,
        // and a new key goes in at index 2, above the blank line.
        if (!Trim(lines[i]).empty()) lastInSection = i;
        size_t eq = lines[i].find('=');
        if (eq != std::string::npos && SameText(Trim(lines[i].substr(0, eq)), key)) {
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        if (sectionLine < 0) {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        } else {
            lines.insert(lines.begin() + lastInSection + 1, entry);
        }
    }
    std::string text;
    // ReadLines took the line endings off, so each line gets CRLF here, even where the file had a
    // bare LF.
    for (const auto& l : lines) text += l + "\r\n";
    return ReplaceFileAtomically(file, text);
}

std::string IniTooLargeText(const std::string& name, const std::string& outcome) {
    static_assert(kMaxIniFileBytes == 64 * 1024, "the message names the bound");
    return name + " is larger than 64 KB, far more than its few settings take, and was not read: " + outcome;
}

}  // namespace kvx
