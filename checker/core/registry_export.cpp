/*
 * Turns the bytes of a registry export into two maps of lower-case key paths, one for the user's
 * classes and one for the machine's, and answers lookups from them. Load reads the file and hands
 * its bytes to Parse, which decodes them to UTF-8, joins wrapped hex lines, checks the header and
 * then walks the lines with a pointer to the key whose section it is in. ClassesStore picks the
 * map and the path below the class root, and keys outside those roots are dropped. Lookups
 * lower-case their argument to match the stored form.
 */
#include "checker/core/registry_export.h"

#include <vector>

#include "checker/core/text.h"

namespace mendar {
namespace {

// Parse splits at the newline alone, so the carriage return of a Windows line end is removed here
// together with spaces and tabs. A blank line becomes an empty string.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> ReadQuoted(std::string_view s, std::size_t& pos) {
    if (pos >= s.size() || s[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '\\' && pos + 1 < s.size()) {
            out += s[++pos];
        } else if (c == '"') {
            ++pos;
            return out;
        } else {
            out += c;
        }
    }
    // The closing quote never came. Parse skips such a line instead of keeping half a text.
    return std::nullopt;
}

// Reads pairs of hex digits with blanks or commas between them, so "2f,00" gives the two bytes
// 0x2F and 0x00. A single digit or a foreign character fails the whole text; empty input gives an
// empty string.
std::optional<std::string> HexBytes(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
        if (i >= s.size()) break;
        if (i + 1 >= s.size() || digit(s[i]) < 0 || digit(s[i + 1]) < 0) return std::nullopt;
        out += static_cast<char>(digit(s[i]) * 16 + digit(s[i + 1]));
        i += 2;
    }
    return out;
}

// Splits "ROOT\rest" and tells which class store the key belongs to.
enum class Store { None, User, Machine };
// The path is lower-cased first, so rest comes out in the form the maps are keyed by: "HKCR\Foo"
// gives Machine and "foo", and "HKLM\Software\Wow6432Node\Classes\CLSID" gives Machine and
// "wow6432node\clsid". When no root matches, rest is left untouched.
Store ClassesStore(std::string_view path, std::string& rest) {
    std::string lower = ToLowerAscii(path);
    struct Root {
        const char* prefix;
        Store store;
        const char* seenAs = "";
    };
    // The 32-bit view of a 64-bit machine's classes is stored apart and shows
    // below HKEY_CLASSES_ROOT\Wow6432Node.
    static const Root roots[] = {
        {"hkey_classes_root", Store::Machine},
        {"hkcr", Store::Machine},
        {"hkey_local_machine\\software\\classes", Store::Machine},
        {"hklm\\software\\classes", Store::Machine},
        {"hkey_local_machine\\software\\wow6432node\\classes", Store::Machine, "wow6432node"},
        {"hklm\\software\\wow6432node\\classes", Store::Machine, "wow6432node"},
        {"hkey_current_user\\software\\classes", Store::User},
        {"hkcu\\software\\classes", Store::User},
    };
    for (const Root& r : roots) {
        std::string_view p(r.prefix);
        if (lower.compare(0, p.size(), p) != 0) continue;
        std::string seenAs(r.seenAs);
        if (lower.size() == p.size()) {
            rest = seenAs;
            return r.store;
        }
        // The path is longer than the prefix here, so the index is in range. Asking for a
        // backslash keeps a root such as "hkcrx" from passing as "hkcr".
        if (lower[p.size()] == '\\') {
            rest = (seenAs.empty() ? "" : seenAs + "\\") + lower.substr(p.size() + 1);
            return r.store;
        }
    }
    return Store::None;
}

}  // namespace

std::optional<RegistryExport> RegistryExport::Load(const std::string& path) {
    // A whole machine's classes export to a few hundred megabytes at most.
    auto bytes = ReadRegularFile(path, std::size_t(1) << 30);
    if (!bytes) return std::nullopt;
    return Parse(*bytes);
}

std::optional<RegistryExport> RegistryExport::Parse(std::string_view bytes) {
    std::string text = DecodeText(bytes);
    // Logical lines: a line ending in a backslash continues (hex data is wrapped that way).
    std::vector<std::string> lines;
    std::string current;
    bool continuing = false;
    std::size_t start = 0;
    // The <= gives the end of the text one more round, which pushes the last pending line when the
    // text ends in a newline; start then becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = Trim(std::string_view(text).substr(start, nl - start));
        if (continuing) {
            current += line;
        } else {
            // Empty lines are not stored, so lines[0] is the first line with content even when
            // blank lines stand before the header.
            if (!current.empty()) lines.push_back(current);
            current = line;
        }
        // A quoted text or a comment may also end in a backslash, so just lines holding "=hex" are
        // continued. The test looks at the joined text, which lets a value run over three or more
        // lines.
        continuing = !current.empty() && current.back() == '\\' &&
                     ToLowerAscii(current).find("=hex") != std::string::npos;
        if (continuing) current.pop_back();
        start = nl + 1;
    }
    if (!current.empty()) lines.push_back(current);

    if (lines.empty()) return std::nullopt;
    // Decides how the bytes of hex strings are read further down: REGEDIT4 holds them in a
    // single-byte encoding, the newer format in UTF-16LE.
    bool ansi;
    if (lines[0] == "REGEDIT4")
        ansi = true;
    else if (lines[0].rfind("Windows Registry Editor Version", 0) == 0)
        ansi = false;
    else
        return std::nullopt;

    RegistryExport reg;
    // Points into one of the maps. Inserting into a std::map does not move its elements, so the
    // pointer outlives the adding of other keys; erasing happens after it has been reset.
    Key* key = nullptr;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Cleared before the section is examined, so that values below a malformed, removed or
            // foreign section are skipped and do not land in the key before it.
            key = nullptr;
            // The last bracket closes the section, since a key name may itself contain one.
            std::size_t close = line.rfind(']');
            if (close == std::string::npos) continue;
            bool remove = line.size() > 1 && line[1] == '-';
            std::string rest;
            Store store = ClassesStore(std::string_view(line).substr(remove ? 2 : 1, close - (remove ? 2 : 1)), rest);
            if (store == Store::None) continue;
            auto& keys = store == Store::User ? reg.user_ : reg.machine_;
            if (remove) {
                // A removed key takes its subkeys with it.
                for (auto it = keys.begin(); it != keys.end();) {
                    // The added backslash limits the match to real subkeys: removing "foo" takes
                    // "foo\bar" but leaves "foobar".
                    if (it->first == rest || it->first.rfind(rest + "\\", 0) == 0)
                        it = keys.erase(it);
                    else
                        ++it;
                }
                continue;
            }
            // Every parent of a key exists too.
            for (std::size_t p = rest.find('\\'); p != std::string::npos; p = rest.find('\\', p + 1))
                keys[rest.substr(0, p)];
            // A section that appears again reopens the same key: its earlier values stay, and a
            // repeated name is overwritten.
            key = &keys[rest];
            continue;
        }
        if (!key) continue;
        // Stays empty for "@", which is the name DefaultValue looks up.
        std::string name;
        std::size_t pos = 0;
        if (line[0] == '@') {
            pos = 1;
        } else if (auto quoted = ReadQuoted(line, pos)) {
            name = ToLowerAscii(*quoted);
        } else {
            continue;
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size() || line[pos] != '=') continue;
        std::string data = Trim(std::string_view(line).substr(pos + 1));
        // A bare minus deletes the value, while the key itself goes on existing.
        if (data == "-") {
            key->erase(name);
            continue;
        }
        Value value;
        if (!data.empty() && data[0] == '"') {
            std::size_t q = 0;
            auto s = ReadQuoted(data, q);
            if (!s) continue;
            value.isString = true;
            value.text = *s;
        } else {
            std::string lower = ToLowerAscii(data);
            bool expand = lower.rfind("hex(2):", 0) == 0, plain = lower.rfind("hex(1):", 0) == 0;
            if (expand || plain) {
                // The prefix "hex(2):" or "hex(1):" is seven characters long.
                auto raw = HexBytes(std::string_view(data).substr(7));
                if (!raw) continue;
                // The stored bytes usually include the terminating zero, which is stripped below:
                // 61,00,00,00 decodes to "a" and a zero character, and "a" is kept.
                std::string s = ansi ? DecodeText(*raw) : Utf16LeToUtf8(*raw);
                while (!s.empty() && s.back() == '\0') s.pop_back();
                value.isString = true;
                value.text = s;
            }
            // Numbers and binary data are values too, but no path.
        }
        (*key)[name] = value;
    }
    return reg;
}

// A key counts as present when either store has it, whether or not it holds values.
bool RegistryExport::KeyExists(std::string_view key) const {
    std::string k = ToLowerAscii(key);
    return user_.count(k) || machine_.count(k);
}

// Asks the user's store first. A key that is there without a default value does not hide the
// machine's, so the search goes on.
std::optional<std::string> RegistryExport::DefaultValue(std::string_view key) const {
    std::string k = ToLowerAscii(key);
    for (const auto* keys : {&user_, &machine_}) {
        auto it = keys->find(k);
        if (it == keys->end()) continue;
        auto v = it->second.find("");
        if (v == it->second.end()) continue;
        // A default that is no string ends the search: a number in the user's store hides a string
        // in the machine's.
        if (!v->second.isString) return std::nullopt;
        return v->second.text;
    }
    return std::nullopt;
}

}  // namespace mendar
