#pragma once
// Registry access by properties: set the root key, the key path and the value
// name, then read or write Value or call an operation. Every operation opens
// what it needs and closes it again; nothing stays open between calls. Values
// live in the file-backed store of registry_store.h.
#include "toolkit/core/raised_error.h"
#include "toolkit/core/registry_store.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kvx {

// A value read from or written to the registry: nothing, a 32-bit number, a
// floating number, a text or a byte array.
using RegValue = std::variant<std::monostate, int32_t, double, std::string, std::vector<uint8_t>>;

class cRegistry {
public:
    static constexpr long kErrorNumber = 26001;
    static constexpr long kWriteFailed = -2147194455;  // 0x800469A9

    explicit cRegistry(std::string storeFolder = DefaultRegistryFolder());

    uint32_t ClassKey() const { return classKey_; }
    void SetClassKey(uint32_t k) { classKey_ = k; }
    const std::string& SectionKey() const { return sectionKey_; }
    void SetSectionKey(std::string s) { sectionKey_ = std::move(s); }
    const std::string& ValueKey() const { return valueKey_; }
    void SetValueKey(std::string s) { valueKey_ = std::move(s); }
    uint32_t ValueType() const { return valueType_; }
    void SetValueType(uint32_t t) { valueType_ = t; }
    const RegValue& Default() const { return default_; }
    void SetDefault(RegValue v) { default_ = std::move(v); }

    // Reading never raises: whatever cannot be read (a damaged store file
    // too) gives Default. A read sets ValueType to the stored type.
    RegValue Value();
    // Writes in the current ValueType: 1 text, 2 text with environment
    // references, 3 byte array, 4 number, 5 number stored big-endian. A value
    // that cannot be written in that type raises, as does a failed write; a
    // damaged store file is never written over, and the error says why.
    void SetValue(const RegValue& v);

    bool KeyExists() const;
    bool CreateKey();
    bool DeleteKey();
    bool DeleteValue();
    // names[0] .. names[count - 1]; always true.
    bool EnumerateValues(std::vector<std::string>& names, int32_t& count) const;
    bool EnumerateSections(std::vector<std::string>& names, int32_t& count) const;
    // There is no system-wide table of file types here for a program to enter
    // itself into: raises an error saying so.
    void CreateEXEAssociation(const std::string& path, const std::string& progId, const std::string& description,
                              const std::string& extension, int32_t iconIndex = 0);

    static std::string Source() { return std::string(kProgramExeName) + ".cRegistry"; }
    // %NAME% references replaced by the environment's values; unknown names stay.
    static std::string ExpandEnvironmentValue(const std::string& s);
    static uint32_t SwapByteOrder(uint32_t v);

private:
    RegistryStore store_;
    uint32_t classKey_ = 0;
    std::string sectionKey_, valueKey_;
    uint32_t valueType_ = 0;
    RegValue default_;

    std::string KeyText() const;
    std::string Damage() const;  // the store's report of a damaged file, or nothing
    std::string SetFailureText(const RegValue& v) const;
};

// The text form of a registry value, as error messages and text writes show it.
std::string RegValueText(const RegValue& v);

}  // namespace kvx
