/*
 * Creates the files that the tests read: text lists, and PE images assembled byte by byte so that
 * no binary has to be stored. A version fixture becomes nested version blocks, and the resulting
 * bytes become the data of a one-section image. The Put helpers overwrite bytes in place, so each
 * buffer is first sized and then filled at fixed offsets. A TempDir owns the folder and removes it
 * with its contents.
 */
#pragma once
// Files the checker's tests build for themselves: temporary folders, list
// files, and small PE files carrying a version resource.
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace mendar::testing {

class TempDir {
public:
    TempDir() {
        // A writable string is needed because mkdtemp replaces the six X characters in place.
        std::string templ = (std::filesystem::temp_directory_path() / "mendar-XXXXXX").string();
        path_ = mkdtemp(templ.data());
    }
    ~TempDir() {
        // The overload with an error code does not throw when a file cannot be removed, which
        // matters inside a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Two copies would both remove the same folder, the first while the other is still in use.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Missing parent folders are created first, so "sys/grid.ocx" works in a new folder. Binary mode
// keeps CR LF and zero bytes as given.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets a file's modification time (seconds since 1970, UTC).
inline void SetModified(const std::string& path, long seconds) {
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    utimes(path.c_str(), times);
}

// A list file line from its eleven fields.
inline std::string RecordLine(const std::vector<std::string>& fields) {
    std::string line;
    // The separator goes before each field but the first, so eleven fields give ten separators and
    // empty fields keep their place.
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "\x07" : "") + fields[i];
    return line;
}

// Produces UTF-16LE by adding a zero byte to each character, which is correct for ASCII input
// only.
inline std::string U16(const std::string& ascii) {
    std::string out;
    for (unsigned char c : ascii) {
        out += static_cast<char>(c);
        out += '\0';
    }
    return out;
}

// Low byte first: 0x0409 is stored as 09 04. The string must already reach past the bytes written,
// as nothing here makes it grow.
inline void Put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}
inline void Pad4(std::string& s) {
    while (s.size() % 4) s += '\0';
}

// One block of a version resource: length, value length, type, key, value, children.
inline std::string VersionBlock(const std::string& key, std::uint16_t type, const std::string& value,
                                std::uint16_t valueLength, const std::string& children) {
    // Six bytes are reserved for the three header numbers and filled in last, when the block's
    // length is known. Padding after the block is left to the caller and is not part of that
    // length.
    std::string b(6, '\0');
    b += U16(key) + std::string(2, '\0');
    Pad4(b);
    b += value;
    if (!children.empty()) {
        Pad4(b);
        b += children;
    }
    Put16(b, 0, static_cast<std::uint32_t>(b.size()));
    Put16(b, 2, valueLength);
    Put16(b, 4, type);
    return b;
}

struct VersionFixture {
    std::uint16_t language = 0x0409, codePage = 0x04B0;
    bool translation = true;
    std::vector<std::pair<std::string, std::string>> strings;  // ASCII name and value
};

inline std::string VersionResourceBytes(const VersionFixture& f) {
    std::string strings;
    for (const auto& [name, value] : f.strings) {
        // The value length of a text counts characters with the closing zero, so "Grid" has 5. The
        // binary blocks below give theirs in bytes.
        std::string s = VersionBlock(name, 1, U16(value) + std::string(2, '\0'),
                                     static_cast<std::uint16_t>(value.size() + 1), "");
        Pad4(s);
        strings += s;
    }
    // Eight hexadecimal digits and the closing zero. The default language and code page give
    // "040904B0", the key of the string table.
    char table[9];
    std::snprintf(table, sizeof table, "%04X%04X", f.language, f.codePage);
    std::string stringTable = VersionBlock(table, 1, "", 0, strings);
    Pad4(stringTable);
    std::string children = VersionBlock("StringFileInfo", 1, "", 0, stringTable);
    Pad4(children);
    // Without this block a reader finds the strings but no language pair that points to their
    // table.
    if (f.translation) {
        std::string pair(4, '\0');
        Put16(pair, 0, f.language);
        Put16(pair, 2, f.codePage);
        std::string var = VersionBlock("Translation", 0, pair, 4, "");
        Pad4(var);
        children += VersionBlock("VarFileInfo", 1, "", 0, var);
        Pad4(children);
    }
    std::string fixed(52, '\0');
    Put32(fixed, 0, 0xFEEF04BD);
    Put32(fixed, 4, 0x00010000);
    return VersionBlock("VS_VERSION_INFO", 0, fixed, 52, children);
}

// A PE image with one ".rsrc" section whose tree holds an icon type (empty)
// and the version resource; nothing else.
inline std::string PeWithVersion(const std::string& version, bool pe32plus = false) {
    const std::uint32_t rva = 0x1000, raw = 0x200;
    // The first 0x70 bytes hold the tree: root at 0x00, name level at 0x20, language level at
    // 0x38, data entry at 0x50, icon directory at 0x60. A directory has a 16-byte head with its
    // count of numbered entries at offset 14, then 8 bytes for each entry. The version data
    // follows at 0x70.
    std::string rsrc(0x70, '\0');
    // Root: two types, RT_ICON (3) and RT_VERSION (16).
    Put16(rsrc, 0x0E, 2);
    Put32(rsrc, 0x10, 3);
    // The high bit marks an offset that leads to another directory; the language entry lacks it
    // because it leads to data.
    Put32(rsrc, 0x14, 0x80000000u | 0x60);
    Put32(rsrc, 0x18, 16);
    Put32(rsrc, 0x1C, 0x80000000u | 0x20);
    // Names: id 1.
    Put16(rsrc, 0x2E, 1);
    Put32(rsrc, 0x30, 1);
    Put32(rsrc, 0x34, 0x80000000u | 0x38);
    // Languages: 0x409 -> data entry at 0x50.
    Put16(rsrc, 0x46, 1);
    Put32(rsrc, 0x48, 0x409);
    Put32(rsrc, 0x4C, 0x50);
    // Unlike the offsets in the tree, this is an address in the loaded image, hence the added
    // section address.
    Put32(rsrc, 0x50, rva + 0x70);
    Put32(rsrc, 0x54, static_cast<std::uint32_t>(version.size()));
    // 0x60: the icon type's directory, with no entries.
    rsrc += version;
    while (rsrc.size() % 0x200) rsrc += '\0';

    std::string pe(raw, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    Put32(pe, 0x3C, 0x40);
    pe.replace(0x40, 4, std::string("PE\0\0", 4));
    // The 4-byte signature at 0x40 and the 20-byte file header put these at 0x44 and 0x58.
    const std::size_t coff = 0x44, opt = 0x58;
    // Both sizes include 16 directories of 8 bytes: 96 + 128 = 224 and 112 + 128 = 240.
    const std::uint16_t optSize = pe32plus ? 240 : 224;
    Put16(pe, coff, pe32plus ? 0x8664 : 0x14C);
    Put16(pe, coff + 2, 1);
    Put16(pe, coff + 16, optSize);
    Put16(pe, coff + 18, 0x2102);
    Put16(pe, opt, pe32plus ? 0x20B : 0x10B);
    std::size_t count = opt + (pe32plus ? 108 : 92), dirs = opt + (pe32plus ? 112 : 96);
    Put32(pe, count, 16);
    // Directory 2 is the resource directory, so its entry starts 16 bytes into the table.
    Put32(pe, dirs + 16, rva);
    Put32(pe, dirs + 20, static_cast<std::uint32_t>(0x70 + version.size()));
    std::size_t sec = opt + optSize;
    pe.replace(sec, 5, ".rsrc");
    Put32(pe, sec + 8, static_cast<std::uint32_t>(0x70 + version.size()));
    Put32(pe, sec + 12, rva);
    Put32(pe, sec + 16, static_cast<std::uint32_t>(rsrc.size()));
    Put32(pe, sec + 20, raw);
    Put32(pe, sec + 36, 0x40000040);
    return pe + rsrc;
}

}  // namespace mendar::testing
