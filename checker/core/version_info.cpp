/*
 * Collects the disk data and version strings of a component file and compares two such records
 * field by field. ReadLocalVersionInfo drives the work: FormatDiskInfo describes the file,
 * ReadVersionResource cuts the version resource out of a Windows image, and VersionResource
 * searches its nested blocks by path. A file without such a resource may have its strings in a
 * text note beside it, read by ReadVersionNote. Offsets taken from the image are checked against
 * the bytes at hand before they are followed.
 */
#include "checker/core/version_info.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "checker/core/text.h"

namespace mendar {
namespace {

// Counted in code points, as the values are cut with Utf8Left.
constexpr std::size_t kVersionStringChars = 254;

// Reads a little-endian number without a range check, as does U32 below; callers must first make
// sure that the bytes exist.
std::uint16_t U16(std::string_view d, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                      (static_cast<unsigned char>(d[at + 1]) << 8));
}
std::uint32_t U32(std::string_view d, std::size_t at) {
    return static_cast<std::uint32_t>(U16(d, at)) | (static_cast<std::uint32_t>(U16(d, at + 2)) << 16);
}
// Rounds up to the next multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t Align4(std::size_t v) { return (v + 3) & ~static_cast<std::size_t>(3); }

// A version resource sits in the file's first part; a larger file is taken as
// one without, rather than read whole.
constexpr std::size_t kMaxImageBytes = std::size_t(512) << 20;
constexpr std::size_t kMaxNoteBytes = std::size_t(1) << 20;

}  // namespace

// Follows the image from the DOS header to the PE header, the resource directory, the section
// table and the resource tree, and returns the raw bytes of the first version resource. A step
// that does not fit gives nothing, so a file that is no image looks the same as an image without a
// version.
std::optional<std::string> ReadVersionResource(const std::string& path) {
    auto file = ReadRegularFile(path, kMaxImageBytes);
    if (!file) return std::nullopt;
    std::string_view d = *file;
    // Compares by subtraction, since at + n could wrap around for large values read from the file.
    auto has = [&](std::size_t at, std::size_t n) { return at <= d.size() && n <= d.size() - at; };
    if (!has(0, 0x40) || d.substr(0, 2) != "MZ") return std::nullopt;
    std::size_t pe = U32(d, 0x3C);
    // The 24 bytes are the signature and the file header. The length is given with the literal
    // because it contains zero bytes, at which a plain C string would end.
    if (!has(pe, 24) || d.substr(pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
    std::size_t sections = U16(d, pe + 6);
    std::size_t optSize = U16(d, pe + 20);
    std::size_t opt = pe + 24;
    if (!has(opt, optSize) || optSize < 2) return std::nullopt;
    std::uint16_t magic = U16(d, opt);
    std::size_t dirs, countAt;
    // The two magics stand for 32-bit and 64-bit images; the wider fields of the latter move the
    // directory count and the directories 16 bytes further on.
    if (magic == 0x10B) {
        countAt = opt + 92;
        dirs = opt + 96;
    } else if (magic == 0x20B) {
        countAt = opt + 108;
        dirs = opt + 112;
    } else {
        return std::nullopt;
    }
    // The resource directory is the third entry of eight bytes each, so there must be at least
    // three, and they must lie inside the optional header, whose extent was checked above.
    if (countAt + 4 > opt + optSize || U32(d, countAt) < 3 || dirs + 3 * 8 > opt + optSize) return std::nullopt;
    std::uint32_t rsrcRva = U32(d, dirs + 2 * 8);
    if (rsrcRva == 0) return std::nullopt;

    // Maps an address of the loaded image to its place in the file.
    std::size_t table = opt + optSize;
    auto toFile = [&](std::uint32_t rva) -> std::optional<std::size_t> {
        for (std::size_t s = 0; s < sections; ++s) {
            std::size_t h = table + s * 40;
            if (!has(h, 40)) return std::nullopt;
            std::uint32_t vsize = U32(d, h + 8), va = U32(d, h + 12), rawSize = U32(d, h + 16),
                          raw = U32(d, h + 20);
            // Either size may be the larger one, since the raw size is padded in the file and the
            // loaded size may include a tail that the file does not store.
            std::uint32_t span = vsize > rawSize ? vsize : rawSize;
            if (rva >= va && rva - va < span) {
                std::size_t off = static_cast<std::size_t>(raw) + (rva - va);
                // The address lies in that unstored tail, so the file has no bytes for it.
                // Otherwise, with va 0x3000 and raw 0x1200, the address 0x3010 maps to 0x1210.
                if (rva - va >= rawSize) return std::nullopt;
                return off;
            }
        }
        return std::nullopt;
    };
    auto root = toFile(rsrcRva);
    if (!root) return std::nullopt;

    // Resource tree: type, name, language. The first entry below the type wins,
    // as with the system's own lookup.
    auto entryOf = [&](std::size_t dir, std::optional<std::uint32_t> id) -> std::optional<std::uint32_t> {
        if (!has(dir, 16)) return std::nullopt;
        // Named entries come first and numbered ones after them; the two counts together cover the
        // whole list of eight-byte entries behind the 16-byte header.
        std::size_t count = static_cast<std::size_t>(U16(d, dir + 12)) + U16(d, dir + 14);
        for (std::size_t e = 0; e < count; ++e) {
            std::size_t at = dir + 16 + e * 8;
            if (!has(at, 8)) return std::nullopt;
            std::uint32_t name = U32(d, at);
            // Without an id the first entry is taken. With one, entries whose high bit is set are
            // passed over, as they are named by a string and not by a number.
            if (!id || (!(name & 0x80000000u) && name == *id)) return U32(d, at + 4);
        }
        return std::nullopt;
    };
    std::size_t dir = *root;
    std::optional<std::uint32_t> wanted = 16;  // RT_VERSION
    // Goes down from type to name. The first round asks for the version type and the second takes
    // the first name, and both must lead to a subdirectory, which the high bit marks. Offsets in
    // the tree count from its root.
    for (int level = 0; level < 2; ++level) {
        auto next = entryOf(dir, wanted);
        if (!next || !(*next & 0x80000000u)) return std::nullopt;
        dir = *root + (*next & 0x7FFFFFFFu);
        wanted.reset();
    }
    auto leaf = entryOf(dir, std::nullopt);
    // The language level must lead to data, so a further subdirectory is refused.
    if (!leaf || (*leaf & 0x80000000u)) return std::nullopt;
    std::size_t entry = *root + *leaf;
    if (!has(entry, 16)) return std::nullopt;
    // Unlike the tree's own offsets, this is an address in the loaded image and has to be mapped
    // through the sections again.
    auto dataAt = toFile(U32(d, entry));
    std::size_t size = U32(d, entry + 4);
    // Six bytes are the fixed head of a version block, the least that ParseBlock accepts.
    if (!dataAt || !has(*dataAt, size) || size < 6) return std::nullopt;
    return std::string(d.substr(*dataAt, size));
}

// Reads one block: three 16-bit words for length, value length and type, a zero-terminated UTF-16
// key, then the value and the child blocks, each aligned to four bytes from the start of the data.
// In the result the value lies within the block, but childrenBegin may be past its end, which Find
// treats as no children.
std::optional<VersionResource::Block> VersionResource::ParseBlock(std::size_t at, std::size_t limit) const {
    std::string_view d = data_;
    if (limit > d.size() || at + 6 > limit) return std::nullopt;
    Block b;
    std::size_t length = U16(d, at);
    // Refusing lengths below the head size also guarantees that Find moves forward from sibling to
    // sibling and cannot loop forever.
    if (length < 6 || at + length > limit) return std::nullopt;
    b.begin = at;
    b.end = at + length;
    std::size_t valueLength = U16(d, at + 2);
    b.type = U16(d, at + 4);
    std::size_t k = at + 6;
    std::string key16;
    // Stops at the end of the block as well, in case the key has no terminator.
    while (k + 2 <= b.end && U16(d, k) != 0) {
        key16 += d.substr(k, 2);
        k += 2;
    }
    b.key = Utf16LeToUtf8(key16);
    // Skips the terminator. For a block at 0 with the key "Translation", k goes from 28 to 30, and
    // the value starts at 32.
    k += 2;
    b.valueBegin = Align4(k);
    // Text values count their length in characters, binary ones in bytes.
    b.valueBytes = b.type == 1 ? valueLength * 2 : valueLength;
    // The start is clamped before the size, so that the subtraction in the next line cannot wrap
    // around.
    if (b.valueBegin > b.end) b.valueBegin = b.end;
    if (b.valueBytes > b.end - b.valueBegin) b.valueBytes = b.end - b.valueBegin;
    b.childrenBegin = Align4(b.valueBegin + b.valueBytes);
    return b;
}

// Walks down from the root block, one path part at a time, and takes the first child whose key
// matches without regard to ASCII case. Leading and doubled backslashes are skipped, and an empty
// path gives the root itself.
std::optional<VersionResource::Block> VersionResource::Find(std::string_view subBlock) const {
    auto block = ParseBlock(0, data_.size());
    if (!block) return std::nullopt;
    std::size_t pos = 0;
    while (pos < subBlock.size()) {
        while (pos < subBlock.size() && subBlock[pos] == '\\') ++pos;
        if (pos >= subBlock.size()) break;
        std::size_t end = subBlock.find('\\', pos);
        if (end == std::string_view::npos) end = subBlock.size();
        std::string_view part = subBlock.substr(pos, end - pos);
        pos = end;
        std::optional<Block> found;
        for (std::size_t at = block->childrenBegin; at < block->end;) {
            auto child = ParseBlock(at, block->end);
            // A damaged child has no usable length to step over, so the search of this level ends
            // here.
            if (!child) break;
            if (EqualsNoCase(child->key, part)) {
                found = child;
                break;
            }
            at = Align4(child->end);
        }
        if (!found) return std::nullopt;
        block = found;
    }
    return block;
}

// Reads pairs of language and code page: the bytes 09 04 E4 04 give 0x0409 and 0x04E4. Fewer than
// four bytes count as no table, and an incomplete pair at the end is ignored.
std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> VersionResource::Translations() const {
    auto b = Find("\\VarFileInfo\\Translation");
    if (!b || b->valueBytes < 4) return std::nullopt;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (std::size_t at = b->valueBegin; at + 4 <= b->valueBegin + b->valueBytes; at += 4)
        out.emplace_back(U16(data_, at), U16(data_, at + 2));
    return out;
}

// Takes the text up to the first zero unit or the end of the value. A block without text gives an
// empty string, a missing block gives nothing.
std::optional<std::string> VersionResource::QueryString(std::string_view subBlock) const {
    auto b = Find(subBlock);
    if (!b) return std::nullopt;
    std::string units;
    for (std::size_t at = b->valueBegin; at + 2 <= b->valueBegin + b->valueBytes; at += 2) {
        if (U16(data_, at) == 0) break;
        units += std::string_view(data_).substr(at, 2);
    }
    return Utf16LeToUtf8(units);
}

// Reads "name=value" lines from the file named like the component with ".version" added. Blank
// lines, lines starting with # or ; and lines without an equals sign are skipped.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadVersionNote(const std::string& path) {
    auto bytes = ReadRegularFile(path + ".version", kMaxNoteBytes);
    if (!bytes) return std::nullopt;
    std::string text = DecodeText(*bytes);
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(start, nl - start);
        start = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#' || line[b] == ';') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(b, eq - b);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        // The name has been trimmed but the value is kept as written, so "A = b" gives "A" and "
        // b". Repeated names stay in file order.
        out.emplace_back(name, line.substr(eq + 1));
    }
    return out;
}

bool FormatDiskInfo(const std::string& path, std::string& out) {
    struct stat st {};
    // A folder has no file data: it counts as unreadable.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        out = "???? ????" + std::string(20, ' ');
        return false;
    }
    unsigned long long size = static_cast<unsigned long long>(st.st_size);
    std::tm local{};
    time_t when = st.st_mtime;
    char buf[64];
    // The time cannot be turned into a calendar date, so dots take its place while the size is
    // still shown.
    if (!localtime_r(&when, &local)) {
        std::snprintf(buf, sizeof buf, ".... ....   %llu", size);
    } else {
        // tm_mon counts from 0 and tm_year from 1900, so 2 and 100 print as 03 and 2000.
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d  %llu", local.tm_mon + 1, local.tm_mday,
                      local.tm_year + 1900, size);
    }
    out = buf;
    return true;
}

// Returns 0 when the file is unreadable and 1 otherwise, even if no version string was found.
int ReadLocalVersionInfo(ComponentRecord& local) {
    // Cleared before anything can fail, so that strings from an earlier use of the record do not
    // remain.
    for (int i = 0; i < 8; ++i) VersionString(local, i).clear();
    if (!FormatDiskInfo(local.name, local.DiskInfo)) return 0;

    auto resource = ReadVersionResource(local.name);
    if (!resource) {
        // The note is consulted just when there is no resource; a resource that lacks some strings
        // is not filled up from it. If a name occurs twice in the note, the later line wins.
        if (auto note = ReadVersionNote(local.name)) {
            for (const auto& [name, value] : *note)
                for (int i = 0; i < 8; ++i)
                    if (EqualsNoCase(name, kVersionStringNames[i]))
                        VersionString(local, i) = Utf8Left(value, kVersionStringChars);
        }
        return 1;
    }
    VersionResource info(std::move(*resource));
    for (int i = 0; i < 8; ++i) {
        auto translations = info.Translations();
        if (!translations || translations->empty()) break;
        // The first pair alone selects the string table; 0x0409 and 0x04E4 form the key
        // "040904E4".
        auto [language, codePage] = translations->front();
        char block[96];
        std::snprintf(block, sizeof block, "\\StringFileInfo\\%04X%04X\\%s", language, codePage,
                      kVersionStringNames[i]);
        auto value = info.QueryString(block);
        // A table entry with language 0 may go with strings stored under 0409, so the same code
        // page is tried there once more.
        if (!value && language == 0) {
            std::snprintf(block, sizeof block, "\\StringFileInfo\\0409%04X\\%s", codePage, kVersionStringNames[i]);
            value = info.QueryString(block);
        }
        if (value) VersionString(local, i) = Utf8Left(*value, kVersionStringChars);
    }
    return 1;
}

// Returns the number, 1 to 9, of the first field that differs, or 0 when all nine are equal.
// Differences in later fields are not reported.
int CompareComponentRecords(const ComponentRecord& preferred, const ComponentRecord& local) {
    for (int n = 1; n <= 9; ++n)
        if (ComparedField(preferred, n) != ComparedField(local, n)) return n;
    return 0;
}

}  // namespace mendar
