/*
 * Keeps a tree of named keys with typed values in one text file per root. Each open, query,
 * enumeration or change loads the root's whole file and walks a backslash path down from the top;
 * a change then writes the whole tree back. No tree is kept between calls, only problem_, which
 * describes a damaged file. A failed load ends the operation before any write, so a file that
 * could not be read is never replaced. Key and value names match without regard to case.
 */
#include "toolkit/core/registry_store.h"

#include "platform/replace_file.h"
#include "platform/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unordered_map>

namespace kvx {
namespace fs = std::filesystem;
namespace {

// Empty parts are dropped, so "\A\\B\" gives A and B, and an empty path gives no parts, which
// callers take as the root itself.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t bs = path.find('\\', start);
        if (bs == std::string_view::npos) bs = path.size();
        if (bs > start) parts.emplace_back(path.substr(start, bs - start));
        start = bs + 1;
    }
    return parts;
}

// Orders subkeys without regard to case, in line with how they are matched. The casts are needed
// because tolower is undefined for negative char values.
bool NameLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// The pointer points into k's subkeys and holds only until that list changes.
RegistryStore::Key* Child(RegistryStore::Key& k, std::string_view name) {
    for (auto& s : k.subkeys)
        if (SameNameIgnoringCase(s.name, name)) return &s;
    return nullptr;
}

// An empty path returns top, a missing level gives null, and nothing is created on the way.
RegistryStore::Key* Walk(RegistryStore::Key& top, std::string_view path) {
    RegistryStore::Key* k = &top;
    for (const auto& part : SplitPath(path))
        if (!(k = Child(*k, part))) return nullptr;
    return k;
}

// Names and paths are written with every byte that could break a line or the
// layout escaped as %XX, so any name round-trips. ";" too: a value line that
// began with it would be read back as a comment and the value lost; and "\\"
// too: a key name holding one (from "%5C" in a file) would come back as two
// levels.
std::string Escape(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // Covers spaces, control bytes and everything above ASCII: "A B" becomes "A%20B". A name
        // that is really "@" becomes "%40", which keeps it apart from the bare "@" written for the
        // unnamed value.
        if (c < 0x21 || c > 0x7E || c == '%' || c == '[' || c == ']' || c == '=' || c == '@' || c == ';' ||
            c == '\\') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes Escape, and also accepts lower-case digits and unescaped bytes. On failure out may hold
// the part decoded so far.
bool Unescape(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be present: in "a%20" the last digit is at index 3 of 4 and passes,
        // while "a%2" fails.
        if (i + 2 >= s.size()) return false;
        int h = HexDigit(s[i + 1]), l = HexDigit(s[i + 2]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
        i += 2;
    }
    return true;
}

std::string Hex(const std::vector<uint8_t>& data) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// An odd number of digits is refused because each byte takes two; an empty string is valid and
// gives empty data.
bool Unhex(std::string_view s, std::vector<uint8_t>& out) {
    if (s.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int h = HexDigit(s[i]), l = HexDigit(s[i + 1]);
        if (h < 0 || l < 0) return false;
        out.push_back(static_cast<uint8_t>(h * 16 + l));
    }
    return true;
}

// The top key is written as "[]", which Load reads back as the top itself. A key without values
// still gets its heading, so it survives a round trip. An unnamed value of type 1 holding the byte
// 0x41 is written as "@=1:41".
void Write(std::ostream& os, const RegistryStore::Key& k, const std::string& path) {
    os << '[' << path << "]\n";
    for (const auto& v : k.values)
        os << (v.name.empty() ? std::string("@") : Escape(v.name)) << '=' << v.type << ':' << Hex(v.data) << '\n';
    for (const auto& s : k.subkeys) Write(os, s, path.empty() ? Escape(s.name) : path + '\\' + Escape(s.name));
}

// A temporary file "<root>.reg.<pid>.tmp" whose process is gone was left by a
// kill before its rename; the next write of that root removes it. One of a
// live process is another program saving at this moment and stays.
void RemoveDeadWritersFiles(const std::string& folder, const std::string& prefix) {
    std::error_code ec;
    // Paths are gathered first and removed after the scan, because changing a folder while
    // iterating over it gives unspecified results.
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        // Needs at least one character between the prefix and ".tmp". The prefix ends in a dot, so
        // the settings file itself does not match.
        if (n.size() <= prefix.size() + 4 || n.compare(0, prefix.size(), prefix) != 0 || !n.ends_with(".tmp")) continue;
        const std::string digits = n.substr(prefix.size(), n.size() - prefix.size() - 4);
        // At most nine digits, so stol below cannot overflow or throw.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        if (WriterIsGone(std::stol(digits))) stale.push_back(it->path());
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
}

}  // namespace

RegistryStore::Key::~Key() {
    // Each key's subkeys are moved out before it is destroyed, so every
    // destructor meets an empty list: a key nested a million deep costs a loop,
    // not a million stack frames.
    std::vector<Key> pending = std::move(subkeys);
    while (!pending.empty()) {
        Key last = std::move(pending.back());
        pending.pop_back();
        for (Key& k : last.subkeys) pending.push_back(std::move(k));
        // These children have been moved from and hold no subkeys, so dropping them here does not
        // recurse.
        last.subkeys.clear();
    }
}

// The old tree lives on in a local until the end of the function, so other may even be a key
// inside the tree being replaced.
RegistryStore::Key& RegistryStore::Key::operator=(Key&& other) noexcept {
    if (this == &other) return *this;
    Key old(std::move(*this));  // the old tree goes by the loop above
    name = std::move(other.name);
    values = std::move(other.values);
    subkeys = std::move(other.subkeys);
    return *this;
}

// The copy is complete before anything here changes, so a copy that throws leaves this key as it
// was.
RegistryStore::Key& RegistryStore::Key::operator=(const Key& other) {
    if (this == &other) return *this;
    Key copy(other);
    return *this = std::move(copy);
}

RegistryStore::RegistryStore(std::string folder) : folder_(std::move(folder)) {}

// The name serves both as the file's base name and as the top key's name; an unknown root ends in
// InvalidHandle when loaded.
std::optional<std::string> RegistryStore::RootName(uint32_t root) {
    switch (root) {
        case reg::HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
        case reg::HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
        case reg::HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
        case reg::HKEY_USERS: return "HKEY_USERS";
        case reg::HKEY_PERFORMANCE_DATA: return "HKEY_PERFORMANCE_DATA";
        case reg::HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
        case reg::HKEY_DYN_DATA: return "HKEY_DYN_DATA";
        default: return std::nullopt;
    }
}

// Fills top with the root's tree. On any failure after the root is known, top holds just the
// root's name. A root with no file yet is OK and empty.
long RegistryStore::Load(uint32_t root, Key& top) const {
    problem_.clear();
    auto name = RootName(root);
    if (!name) return reg::InvalidHandle;
    top = Key(*name);
    const fs::path file = fs::path(folder_) / (*name + ".reg");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Nothing stored under this root yet, or a file we may not read: that
        // one must not be taken for empty, or the next write would replace it.
        std::error_code ec;
        // A file that exists but did not open, or whose existence cannot be determined, is
        // refused; only a file known to be absent counts as an empty root.
        return fs::exists(file, ec) || ec ? reg::AccessDenied : reg::OK;
    }
    size_t lineNo = 0;
    // Line number 0 means that reading has not begun, so the size message below carries no line.
    auto damaged = [&](const std::string& why) {
        problem_ = "The settings file " + file.string() + " is damaged" +
                   (lineNo ? " (line " + std::to_string(lineNo) + ": " + why + ")" : " (" + why + ")") +
                   "; its settings are not used and it is not written over.";
        top = Key(*name);
        return reg::InvalidData;
    };
    std::error_code sizeError;
    // Checked before reading, so an oversized file costs no memory. If the size cannot be found
    // out, reading goes on.
    if (const std::uintmax_t size = fs::file_size(file, sizeError); !sizeError && size > kMaxRegistryFileBytes)
        return damaged("it holds " + std::to_string(size) + " bytes, more than the " +
                       std::to_string(kMaxRegistryFileBytes) + " a settings file may");
    // The keys are gathered flat, each found again through an index by its
    // parent and its name in lower case, so that no line costs a search
    // through its siblings; the tree is built once at the end.
    struct Node {
        std::string name;
        std::vector<RegistryValue> values;
        std::vector<size_t> children;
    };
    // Node 0 is the top key. Nodes refer to each other by index because the vector moves its
    // elements as it grows.
    std::vector<Node> nodes(1);
    std::unordered_map<std::string, size_t> index;
    auto lower = [](std::string n) {
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return n;
    };
    std::string line;
    size_t current = 0;
    bool inKey = false;
    while (std::getline(in, line)) {
        ++lineNo;
        // Lets a file with CR LF line ends read the same as one with LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // A path of n levels has n - 1 backslashes, so the test below admits up to
            // kMaxRegistryDepth levels, the bound CreateKey keeps too.
            const std::string_view path = std::string_view(line).substr(1, line.size() - 2);
            // Counted before the path is split: a line of a million levels
            // costs one pass over it.
            if (static_cast<size_t>(std::count(path.begin(), path.end(), '\\')) >= kMaxRegistryDepth)
                return damaged("keys nested deeper than " + std::to_string(kMaxRegistryDepth) + " levels");
            // Every heading is a full path from the top, whatever key came before it.
            current = 0;
            inKey = true;
            for (const auto& part : SplitPath(path)) {
                std::string n;
                if (!Unescape(part, n)) return damaged("a key name with a broken %XX escape");
                // An index entry looks like "0\software". The parent's number holds no backslash,
                // so the first one always ends it, even if the name contains another. A heading
                // that appears again finds its existing node, and its values join that key.
                const auto [it, added] = index.try_emplace(std::to_string(current) + '\\' + lower(n), nodes.size());
                if (added) {
                    // nodes counts the top key as well, so exactly kMaxRegistryKeys keys may exist
                    // below it, the same limit Save applies.
                    if (nodes.size() > kMaxRegistryKeys)
                        return damaged("more than " + std::to_string(kMaxRegistryKeys) + " keys");
                    // The size is the index the new node is about to get, so this must come before
                    // the push.
                    nodes[current].children.push_back(nodes.size());
                    nodes.push_back(Node{std::move(n), {}, {}});
                }
                current = it->second;
            }
            continue;
        }
        // The colon is searched from "=" onward because Escape leaves colons in names: in
        // "a:b=1:00" the one that ends the type is the second.
        const size_t eq = line.find('='), colon = line.find(':', eq == std::string::npos ? 0 : eq);
        if (!inKey) return damaged("a value before any key");
        if (eq == std::string::npos || colon == std::string::npos) return damaged("neither a key nor a value");
        RegistryValue v;
        // A bare "@" leaves the name empty, which marks the unnamed value.
        if (line.compare(0, eq, "@") != 0 && !Unescape(std::string_view(line).substr(0, eq), v.name))
            return damaged("a value name with a broken %XX escape");
        try {
            v.type = static_cast<uint32_t>(std::stoul(line.substr(eq + 1, colon - eq - 1)));
        } catch (...) {
            return damaged("a value type that is not a number");
        }
        if (!Unhex(std::string_view(line).substr(colon + 1), v.data))
            return damaged("value data that is not hexadecimal");
        nodes[current].values.push_back(std::move(v));
    }
    // Reaching the end of the file does not set bad(), a failed read does. Without this test a
    // half-read file would pass as complete and the next write would lose the rest.
    if (in.bad()) return reg::AccessDenied;
    // Depth first from the top; no deeper than the bound, so plain recursion.
    std::function<void(size_t, Key&)> build = [&](size_t i, Key& k) {
        k.values = std::move(nodes[i].values);
        k.subkeys.reserve(nodes[i].children.size());
        // Children keep their order in the file, so keys that CreateKey placed in sorted order
        // stay sorted after a reload.
        for (size_t c : nodes[i].children) {
            k.subkeys.push_back(Key(std::move(nodes[c].name)));
            build(c, k.subkeys.back());
        }
    };
    build(0, top);
    return reg::OK;
}

// Replaces the whole file named after top. The limits are tested before the temporary file is
// written, so a tree that is too large leaves the stored settings as they were.
long RegistryStore::Save(uint32_t root, const Key& top) const {
    std::error_code ec;
    // An error here is not reported by itself; if the folder cannot be used, writing the temporary
    // file fails below.
    fs::create_directories(folder_, ec);
    const fs::path file = fs::path(folder_) / (top.name + ".reg");
    // A name of its own per process, so two programs saving at once never
    // write into one temporary file.
    const fs::path temp = fs::path(folder_) / (top.name + ".reg." + std::to_string(::getpid()) + ".tmp");
    RemoveDeadWritersFiles(folder_, top.name + ".reg.");
    // What a later read would refuse as damage is never written.
    size_t keys = 0;
    // Counts with a list of pending keys, not recursion, so depth costs no stack. The top key is
    // not counted.
    for (std::vector<const Key*> pending{&top}; !pending.empty();) {
        const Key* k = pending.back();
        pending.pop_back();
        keys += k->subkeys.size();
        for (const Key& c : k->subkeys) pending.push_back(&c);
    }
    if (keys > kMaxRegistryKeys) return reg::InvalidData;
    std::ostringstream out;
    out << "; " << top.name << "\n";
    Write(out, top, "");
    if (out.str().size() > kMaxRegistryFileBytes) return reg::InvalidData;
    (void)root;
    // Synced before the rename: a power cut must not leave the settings empty.
    if (!WriteFileSynced(temp, out.str())) return reg::WriteFault;
    if (!RenameSynced(temp, file)) {
        fs::remove(temp, ec);
        return reg::WriteFault;
    }
    return reg::OK;
}

// An empty path succeeds for a known root even when nothing has been stored under it.
long RegistryStore::OpenKey(uint32_t root, std::string_view path) const {
    Key top;
    if (long r = Load(root, top)) return r;
    return Walk(top, path) ? reg::OK : reg::FileNotFound;
}

// Existing levels are reused with their stored spelling and missing ones are added, all in one
// save. With only A present, "a\B\C" adds B and C under A.
long RegistryStore::CreateKey(uint32_t root, std::string_view path) {
    Key top;
    if (long r = Load(root, top)) return r;
    const std::vector<std::string> parts = SplitPath(path);
    // Tested before anything is added, since Load would refuse a deeper file as damaged.
    if (parts.size() > kMaxRegistryDepth) return reg::InvalidData;
    Key* k = &top;
    bool changed = false;
    for (const auto& part : parts) {
        Key* c = Child(*k, part);
        if (!c) {
            auto pos = std::lower_bound(k->subkeys.begin(), k->subkeys.end(), part,
                                        [](const Key& a, const std::string& n) { return NameLess(a.name, n); });
            // The insertion may move the siblings, so the pointer is taken from the iterator it
            // returns. k itself sits in its parent's list and is not affected.
            c = &*k->subkeys.insert(pos, Key(part));
            changed = true;
        }
        k = c;
    }
    // A path that already exists in full causes no write.
    return changed ? Save(root, top) : reg::OK;
}

long RegistryStore::DeleteKey(uint32_t root, std::string_view path) {
    Key top;
    if (long r = Load(root, top)) return r;
    auto parts = SplitPath(path);
    // An empty path means the root itself, which cannot be deleted.
    if (parts.empty()) return reg::AccessDenied;
    const std::string last = parts.back();
    parts.pop_back();
    Key* parent = &top;
    for (const auto& p : parts)
        if (!(parent = Child(*parent, p))) return reg::FileNotFound;
    auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                           [&](const Key& k) { return SameNameIgnoringCase(k.name, last); });
    if (it == parent->subkeys.end()) return reg::FileNotFound;
    // A key that still has subkeys is refused, so a caller removes a tree from its leaves upward;
    // the key's own values go with it.
    if (!it->subkeys.empty()) return reg::AccessDenied;
    parent->subkeys.erase(it);
    return Save(root, top);
}

// An empty name finds the unnamed value. out is written only when the value is found.
long RegistryStore::QueryValue(uint32_t root, std::string_view path, std::string_view name,
                               RegistryValue& out) const {
    Key top;
    if (long r = Load(root, top)) return r;
    Key* k = Walk(top, path);
    if (!k) return reg::FileNotFound;
    for (const auto& v : k->values)
        if (SameNameIgnoringCase(v.name, name)) {
            out = v;
            return reg::OK;
        }
    return reg::FileNotFound;
}

// The key must exist already; only the value is created when missing.
long RegistryStore::SetValue(uint32_t root, std::string_view path, const RegistryValue& value) {
    Key top;
    if (long r = Load(root, top)) return r;
    Key* k = Walk(top, path);
    if (!k) return reg::FileNotFound;
    auto it = std::find_if(k->values.begin(), k->values.end(),
                           [&](const RegistryValue& v) { return SameNameIgnoringCase(v.name, value.name); });
    if (it == k->values.end()) {
        k->values.push_back(value);
    } else {
        // The stored name keeps its first spelling: writing "SIZE" over "Size" changes just the
        // type and data.
        it->type = value.type;
        it->data = value.data;
    }
    return Save(root, top);
}

// A missing key or value returns FileNotFound without rewriting the file.
long RegistryStore::DeleteValue(uint32_t root, std::string_view path, std::string_view name) {
    Key top;
    if (long r = Load(root, top)) return r;
    Key* k = Walk(top, path);
    if (!k) return reg::FileNotFound;
    auto it = std::find_if(k->values.begin(), k->values.end(),
                           [&](const RegistryValue& v) { return SameNameIgnoringCase(v.name, name); });
    if (it == k->values.end()) return reg::FileNotFound;
    k->values.erase(it);
    return Save(root, top);
}

long RegistryStore::EnumValues(uint32_t root, std::string_view path, std::vector<std::string>& names) const {
    Key top;
    // Cleared before loading, so a failed call leaves an empty list and not the previous names.
    names.clear();
    if (long r = Load(root, top)) return r;
    Key* k = Walk(top, path);
    if (!k) return reg::FileNotFound;
    // The unnamed value appears as an empty string.
    for (const auto& v : k->values) names.push_back(v.name);
    return reg::OK;
}

// Lists only the direct subkeys, by name and not by path.
long RegistryStore::EnumKeys(uint32_t root, std::string_view path, std::vector<std::string>& names) const {
    Key top;
    names.clear();
    if (long r = Load(root, top)) return r;
    Key* k = Walk(top, path);
    if (!k) return reg::FileNotFound;
    for (const auto& s : k->subkeys) names.push_back(s.name);
    return reg::OK;
}

// An unset and an empty variable are treated alike. With neither variable usable, the folder is
// ./.config/Korvex/registry, relative to the current directory.
std::string DefaultRegistryFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/Korvex/registry";
}

}  // namespace kvx
