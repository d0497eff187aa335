#pragma once
// The class registry the checker looks components up in, read from a registry
// export in the Windows text format ("REGEDIT4" or "Windows Registry Editor
// Version 5.00", ANSI or UTF-16). Keys under HKEY_CLASSES_ROOT, and the two
// stores that view merges (HKEY_LOCAL_MACHINE\SOFTWARE\Classes and
// HKEY_CURRENT_USER\Software\Classes, the user's winning), are kept; key and
// value names match without regard to case, as the registry does.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mendar {

class RegistryExport {
public:
    // Nothing when the file cannot be read or is no registry export.
    static std::optional<RegistryExport> Load(const std::string& path);
    // Nothing when the text has no registry export header.
    static std::optional<RegistryExport> Parse(std::string_view bytes);

    bool KeyExists(std::string_view key) const;  // a path below HKEY_CLASSES_ROOT
    // The key's default value when it is a string (REG_SZ or REG_EXPAND_SZ).
    std::optional<std::string> DefaultValue(std::string_view key) const;

private:
    struct Value {
        bool isString = false;
        std::string text;
    };
    using Key = std::map<std::string, Value>;  // by lower-case value name; "" is the default
    std::map<std::string, Key> user_, machine_;  // by lower-case key path
};

}  // namespace mendar
