#include "checker/core/location.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "checker/core/text.h"
#include "checker/core/version_info.h"

namespace fs = std::filesystem;

namespace mendar {
namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

// The 8.3 alias the file system would give a long name: upper case, no blanks,
// at most six characters of the stem, "~" and a number, three of the extension.
std::pair<std::string, std::string> ShortBasis(std::string_view name) {
    std::string upper;
    for (char c : name) {
        if (c == ' ') continue;
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::size_t dot = upper.rfind('.');
    std::string stem = dot == std::string::npos ? upper : upper.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
    std::string cleanStem;
    for (char c : stem)
        if (c != '.') cleanStem += c;
    return {cleanStem, ext.substr(0, 3)};
}

// The entry of `folder` whose short alias is `alias` ("PROGRA~1"), or whose name
// equals it without regard to case.
std::optional<std::string> LongNameOf(const std::string& folder, std::string_view alias, bool aliases) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names)
        if (EqualsNoCase(n, alias)) return n;
    if (!aliases) return std::nullopt;

    std::string a = ToLowerAscii(alias);
    std::size_t tilde = a.find('~');
    if (tilde == std::string::npos) return std::nullopt;
    std::size_t dot = a.find('.', tilde);
    std::string prefix = a.substr(0, tilde);
    std::string number = a.substr(tilde + 1, dot == std::string::npos ? std::string::npos : dot - tilde - 1);
    std::string ext = dot == std::string::npos ? std::string() : a.substr(dot + 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    int wanted = std::atoi(number.c_str());
    int seen = 0;
    for (const auto& n : names) {
        auto [stem, nameExt] = ShortBasis(n);
        if (ToLowerAscii(stem.substr(0, prefix.size())) != prefix || stem.size() < prefix.size()) continue;
        if (ToLowerAscii(nameExt) != ext) continue;
        if (++seen == wanted) return n;
    }
    return std::nullopt;
}

}  // namespace

std::string NativePath(const Machine& machine, const std::string& path) {
    bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                 (path[2] == '\\' || path[2] == '/');
    if (!drive || machine.driveFolder.empty()) return path;
    std::string native = machine.driveFolder;
    if (native.back() != '/') native += '/';
    native += static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    native += ':';
    for (std::size_t i = 2; i < path.size(); ++i) native += path[i] == '\\' ? '/' : path[i];
    return native;
}

std::string DriveFolderOf(const std::string& prefix) {
    if (prefix.empty()) return std::string();
    std::error_code ec;
    fs::path folder = fs::path(prefix) / "dosdevices";
    if (fs::is_directory(folder, ec)) return folder.string();
    return fs::is_directory(prefix, ec) ? prefix : std::string();
}

namespace {

// A registry exported from a 64-bit Windows keeps 32-bit class registrations
// under Wow6432Node; a 32-bit program there sees them at CLSID\{...}, so they
// count where the plain key is absent.
std::string ClassKey(const RegistryExport& reg, const std::string& key) {
    if (reg.KeyExists(key) || ToLowerAscii(key).rfind("clsid\\", 0) != 0) return key;
    std::string redirected = "Wow6432Node\\" + key;
    return reg.KeyExists(redirected) ? redirected : key;
}

}  // namespace

std::optional<std::string> ReadRegistryPath(const Machine& machine, std::string_view key) {
    if (!machine.registry) return std::nullopt;
    auto value = machine.registry->DefaultValue(ClassKey(*machine.registry, std::string(key)));
    if (!value || value->empty()) return std::nullopt;
    *value = NativePath(machine, *value);
    ExpandLongPath(*value);
    return value;
}

std::optional<std::string> ResolveServerPath(const Machine& machine, std::string_view progId) {
    if (!machine.registry) return std::nullopt;
    const RegistryExport& reg = *machine.registry;
    auto classId = reg.DefaultValue(std::string(progId) + "\\CLSID");
    if (!classId || classId->empty()) return std::nullopt;
    std::string server = ClassKey(reg, "CLSID\\" + *classId + "\\InprocServer32");
    if (!reg.KeyExists(server)) {
        server = ClassKey(reg, "CLSID\\" + *classId + "\\LocalServer32");
        if (!reg.KeyExists(server)) return std::nullopt;
    }
    auto path = reg.DefaultValue(server);
    if (!path || path->empty()) return std::nullopt;
    // A local server may be registered with a switch after the program, as in
    // "/opt/app/server /Automation"; paths here hold "/" themselves, so only a
    // blank followed by "/" starts the switch.
    std::size_t sw = path->find(" /");
    if (sw != std::string::npos) {
        while (sw > 0 && (*path)[sw - 1] == ' ') --sw;
        path->erase(sw);
    }
    *path = NativePath(machine, *path);
    ExpandLongPath(*path);
    return path;
}

namespace {

// Walks the path's components; a component that does not exist as written is
// replaced by the entry its folder holds under that name without regard to
// case, or (with `aliases`) under that short name. The root is kept as it is
// ("/" for an absolute path, nothing otherwise).
std::string WalkPath(const std::string& path, bool aliases) {
    std::string result = !path.empty() && path[0] == '/' ? "/" : "";
    std::vector<std::string> parts;
    std::size_t start = result.size();
    while (start <= path.size()) {
        std::size_t sep = path.find('/', start);
        if (sep == std::string::npos) sep = path.size();
        if (sep > start) parts.push_back(path.substr(start, sep - start));
        start = sep + 1;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string candidate = result + parts[i];
        if (!Exists(candidate)) {
            if (auto name = LongNameOf(result, parts[i], aliases)) candidate = result + *name;
        }
        result = candidate;
        if (i + 1 < parts.size()) result += '/';
    }
    return result;
}

}  // namespace

void ExpandLongPath(std::string& path) {
    if (path.find('~') == std::string::npos) return;
    path = WalkPath(path, true);
}

std::string MatchPathCase(const std::string& path) {
    if (path.empty() || Exists(path)) return path;
    std::string matched = WalkPath(path, false);
    return Exists(matched) ? matched : path;
}

std::optional<std::string> SearchComponent(const Machine& machine, std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) {
        // A name with a folder in it is taken as it stands, as the system search does.
        if (!name.empty() && Exists(std::string(name))) return std::string(name);
        return std::nullopt;
    }
    for (const auto& folder : machine.searchFolders) {
        if (folder.empty()) continue;
        std::string base = folder.back() == '/' ? folder : folder + "/";
        std::string exact = base + std::string(name);
        std::error_code ec;
        if (fs::is_regular_file(exact, ec)) return exact;
        fs::directory_iterator it(folder, ec);
        if (ec) continue;
        std::vector<std::string> matches;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::string n = it->path().filename().string();
            if (EqualsNoCase(n, name) && it->is_regular_file(ec)) matches.push_back(n);
        }
        if (!matches.empty()) {
            std::sort(matches.begin(), matches.end());
            return base + matches.front();
        }
    }
    return std::nullopt;
}

int LocateComponent(const Machine& machine, std::string_view location, const ComponentRecord& preferred,
                    ComponentRecord& local) {
    local.Clear();
    std::string path;
    char code = location.empty() ? '\0' : location[0];
    std::string_view argument = location.empty() ? location : location.substr(1);
    switch (code) {
        case 'C':
        case 'O': {
            auto found = code == 'C' ? ReadRegistryPath(machine, argument) : ResolveServerPath(machine, argument);
            if (!found) {
                local.name = kNotInRegistry;
                return 0;
            }
            path = *found;
            break;
        }
        case 'R':
            path = NativePath(machine, std::string(argument));
            ExpandLongPath(path);
            break;
        case 'S': {
            auto found = SearchComponent(machine, preferred.name);
            if (!found) {
                local.name = kNotLocated;
                return 0;
            }
            path = *found;
            break;
        }
        default:
            break;  // an unknown code leaves the path empty, which is then not found
    }
    // The names a list file or registry holds were written for a file system
    // that ignores case; the file is found here the same way.
    local.name = MatchPathCase(path);
    if (ReadLocalVersionInfo(local)) return 1;
    local.name = kNotFound;
    return 0;
}

std::vector<std::string> DefaultSearchFolders(const std::string& programFolder) {
    std::vector<std::string> folders;
    auto addList = [&](const char* variable) {
        const char* value = std::getenv(variable);
        if (!value) return;
        std::string_view list(value);
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t sep = list.find(':', start);
            if (sep == std::string_view::npos) sep = list.size();
            if (sep > start) folders.emplace_back(list.substr(start, sep - start));
            start = sep + 1;
        }
    };
    if (!programFolder.empty()) folders.push_back(programFolder);
    addList("LD_LIBRARY_PATH");
    for (const char* base : {"/lib", "/usr/lib", "/usr/local/lib"}) {
        std::error_code ec;
        for (fs::directory_iterator it(base, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string n = it->path().filename().string();
            if (it->is_directory(ec) && n.size() > 10 && n.compare(n.size() - 10, 10, "-linux-gnu") == 0)
                folders.push_back(it->path().string());
        }
        folders.emplace_back(base);
    }
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (!ec) folders.push_back(cwd.string());
    addList("PATH");
    return folders;
}

}  // namespace mendar
