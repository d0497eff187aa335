#pragma once
// A hierarchical store of keys and typed values, kept in files (one per root
// key, e.g. HKEY_CURRENT_USER.reg) in a folder of the user's configuration.
// Every call reads the root's file, and a call that changes something writes it
// back whole through a temporary file, so a failed write never leaves a half
// file behind. Key and value names are matched without regard to case and
// keep the spelling they were created with.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

namespace reg {
inline constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u, HKEY_CURRENT_USER = 0x80000001u,
                          HKEY_LOCAL_MACHINE = 0x80000002u, HKEY_USERS = 0x80000003u,
                          HKEY_PERFORMANCE_DATA = 0x80000004u, HKEY_CURRENT_CONFIG = 0x80000005u,
                          HKEY_DYN_DATA = 0x80000006u;
inline constexpr uint32_t REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                          REG_DWORD_BIG_ENDIAN = 5, REG_MULTI_SZ = 7;
// Result codes as the callers know them.
inline constexpr long OK = 0, FileNotFound = 2, AccessDenied = 5, InvalidHandle = 6, InvalidData = 13,
                      WriteFault = 29, MoreData = 234, NoMoreItems = 259;
}  // namespace reg

struct RegistryValue {
    std::string name;
    uint32_t type = reg::REG_NONE;
    std::vector<uint8_t> data;
};

// What a store file may hold. The program's own settings are a few dozen keys
// in a few kilobytes; these bounds are far beyond that and keep a damaged or
// hostile file from costing more than a moment and a few megabytes:
// 512 levels is the nesting the Windows registry itself allows. A file beyond
// them is damaged; a change that would take the file beyond them is refused
// (InvalidData) and nothing is written.
inline constexpr size_t kMaxRegistryDepth = 512;
inline constexpr size_t kMaxRegistryKeys = 10000;
inline constexpr std::uintmax_t kMaxRegistryFileBytes = 4u * 1024 * 1024;

class RegistryStore {
public:
    explicit RegistryStore(std::string folder);
    const std::string& Folder() const { return folder_; }

    // path: key names separated by "\"; empty is the root itself.
    long OpenKey(uint32_t root, std::string_view path) const;  // OK or FileNotFound
    long CreateKey(uint32_t root, std::string_view path);       // creates the missing levels
    long DeleteKey(uint32_t root, std::string_view path);       // refused (AccessDenied) with subkeys
    long QueryValue(uint32_t root, std::string_view path, std::string_view name, RegistryValue& out) const;
    long SetValue(uint32_t root, std::string_view path, const RegistryValue& value);
    long DeleteValue(uint32_t root, std::string_view path, std::string_view name);
    long EnumValues(uint32_t root, std::string_view path, std::vector<std::string>& names) const;
    long EnumKeys(uint32_t root, std::string_view path, std::vector<std::string>& names) const;

    static std::optional<std::string> RootName(uint32_t root);

    // Why the last call found its root's file damaged (InvalidData), naming
    // the file and the line; empty when it was not. A damaged file is never
    // written over: reads give nothing (the caller's defaults), writes fail.
    const std::string& Problem() const { return problem_; }

    struct Key {
        std::string name;
        std::vector<RegistryValue> values;
        std::vector<Key> subkeys;  // in case-blind name order, as the registry lists them

        Key() = default;
        explicit Key(std::string n) : name(std::move(n)) {}
        Key(const Key&) = default;
        Key(Key&&) noexcept = default;
        Key& operator=(const Key& other);
        Key& operator=(Key&& other) noexcept;
        // Takes a tree of any depth apart without recursion.
        ~Key();
    };

private:
    std::string folder_;
    mutable std::string problem_;
    long Load(uint32_t root, Key& top) const;
    long Save(uint32_t root, const Key& top) const;
};

// <user configuration folder>/Korvex/registry ($XDG_CONFIG_HOME, else ~/.config).
std::string DefaultRegistryFolder();

}  // namespace kvx
