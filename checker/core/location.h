#pragma once
// Turns a component's location field into the path of its installed file, or
// into the failure text the list shows, and reads what the machine holds there.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/core/list_file.h"
#include "checker/core/registry_export.h"

namespace mendar {

// What the checker looks components up in: the class registry (none when no
// export is given: then nothing is registered), the folders the file search
// goes through, in order, and the folder whose entries "c:", "d:", ... stand
// for the drives of a compatibility installation (empty when there is none).
struct Machine {
    const RegistryExport* registry = nullptr;
    std::vector<std::string> searchFolders;
    std::string driveFolder;
};

inline constexpr const char* kNotInRegistry = "This component can not be located in the registry";
inline constexpr const char* kNotLocated = "This component can not be located";
inline constexpr const char* kNotFound = "This component can not be found on this machine";

// A path written for a drive ("C:\\Windows\\x.dll") as the path of the same
// file below the machine's drive folder; other paths are kept as they are.
std::string NativePath(const Machine& machine, const std::string& path);
// The drive folder of a compatibility installation: the "dosdevices" folder of
// `prefix` when it has one, else `prefix` itself; "" when it is no folder.
std::string DriveFolderOf(const std::string& prefix);

// Code C: the default value of the key below HKEY_CLASSES_ROOT.
std::optional<std::string> ReadRegistryPath(const Machine& machine, std::string_view key);
// Code O: ProgID -> class id -> in-process server, else local server.
std::optional<std::string> ResolveServerPath(const Machine& machine, std::string_view progId);
// Replaces short (8.3) path components by the long names of the entries they
// stand for; only paths holding "~" are touched, and a component that matches
// nothing stays as it is.
void ExpandLongPath(std::string& path);
// The path of the file that `path` names without regard to case, when it does
// not exist as written; the path itself when nothing matches.
std::string MatchPathCase(const std::string& path);
// Code S: the first search folder holding the name (matched without regard to case).
std::optional<std::string> SearchComponent(const Machine& machine, std::string_view name);

// 1 when located and readable; `local` is cleared first and its name gets the
// path or the failure text.
int LocateComponent(const Machine& machine, std::string_view location, const ComponentRecord& preferred,
                     ComponentRecord& local);

// The search order of the program: its own folder, the library path, the
// system's library folders, the current folder, then PATH.
std::vector<std::string> DefaultSearchFolders(const std::string& programFolder);

}  // namespace mendar
