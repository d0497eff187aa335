/*
 * Turns a root key, key path and value name held as properties into calls on the store, converting
 * between typed values and stored bytes. Value decodes by the stored type and remembers that type,
 * so a SetValue that follows writes in the same form. SetValue creates the key first, then encodes
 * by the current type. A failed read falls back to the default, while a failed change becomes a
 * RaisedError whose text is built from the same properties.
 */
#include "toolkit/core/cregistry.h"

#include "platform/values.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kvx {
namespace {

std::vector<uint8_t> Dword(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Reads the lowest byte first. Missing high bytes count as zero and bytes past the fourth are
// ignored, so {1, 2} gives 0x0201, which is 513.
uint32_t FromBytes(const std::vector<uint8_t>& d) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < d.size(); ++i) v |= static_cast<uint32_t>(d[i]) << (8 * i);
    return v;
}

// Root keys appear in messages as signed numbers, so 0x80000001 is shown as -2147483647.
std::string Decimal(uint32_t k) { return std::to_string(static_cast<int32_t>(k)); }

}  // namespace

std::string RegValueText(const RegValue& v) {
    if (auto i = std::get_if<int32_t>(&v)) return std::to_string(*i);
    // The program's own text of a number ("1E+20", not a stream's "1e+20").
    if (auto d = std::get_if<double>(&v)) return DoubleText(*d);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto b = std::get_if<std::vector<uint8_t>>(&v)) return std::string(b->begin(), b->end());
    return {};
}

cRegistry::cRegistry(std::string storeFolder) : store_(std::move(storeFolder)) {}

uint32_t cRegistry::SwapByteOrder(uint32_t v) {
    // Swapping twice gives the number back, so the same function serves reading and writing:
    // 0x01020304 becomes 0x04030201 and returns.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

std::string cRegistry::ExpandEnvironmentValue(const std::string& s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t open = s.find('%', i);
        if (open == std::string::npos) break;
        size_t close = s.find('%', open + 1);
        // A "%" without a partner ends the search with i still before it, so the final append
        // copies it unchanged.
        if (close == std::string::npos) break;
        out.append(s, i, open - i);
        const std::string name = s.substr(open + 1, close - open - 1);
        // An empty name, as in "%%", is never looked up and takes the same path as an unknown
        // variable.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            i = close + 1;
        } else {
            // Not a variable: keep the first "%" and look again from the second.
            out += '%';
            out.append(s, open + 1, close - open - 1);
            // The second "%" may open a real reference. With A set to x, "%%A%" first puts out
            // "%", then finds "%A%" from index 1 and ends as "%x".
            i = close;
        }
    }
    out.append(s, i, std::string::npos);
    return out;
}

std::string cRegistry::Damage() const { return store_.Problem().empty() ? std::string() : ". " + store_.Problem(); }

// The section's quote is left open here, so that SetFailureText can go on with the value name
// after closing it.
std::string cRegistry::KeyText() const { return "'" + Decimal(classKey_) + "',Section: '" + sectionKey_; }

std::string cRegistry::SetFailureText(const RegValue& v) const {
    return "Failed to set registry value Key: " + KeyText() + "',Key: '" + valueKey_ + "' to value: '" +
           RegValueText(v) + "'" + Damage();
}

RegValue cRegistry::Value() {
    RegistryValue stored;
    // Leaving before the next line keeps the caller's ValueType when nothing could be read.
    if (store_.QueryValue(classKey_, sectionKey_, valueKey_, stored) != reg::OK) return default_;
    valueType_ = stored.type;
    auto& d = stored.data;
    switch (stored.type) {
        case reg::REG_SZ:
        case reg::REG_MULTI_SZ:
        case reg::REG_EXPAND_SZ: {
            // The stored terminator is not part of the text; a value stored
            // with no bytes at all is the empty text.
            std::string s(d.begin(), d.end());
            // Only one terminator is dropped: the bytes a, 0, b, 0, 0 become a text of four
            // characters that still ends in a zero.
            if (!s.empty() && s.back() == '\0') s.pop_back();
            if (stored.type == reg::REG_EXPAND_SZ) return ExpandEnvironmentValue(s);
            return s;
        }
        case reg::REG_DWORD: return static_cast<int32_t>(FromBytes(d));
        // FromBytes assumes the low byte comes first, so stored bytes 1, 2, 3, 4 arrive as
        // 0x04030201 and the swap makes them 0x01020304.
        case reg::REG_DWORD_BIG_ENDIAN: return static_cast<int32_t>(SwapByteOrder(FromBytes(d)));
        default: return d;  // the stored bytes, exactly as many as were written
    }
}

void cRegistry::SetValue(const RegValue& v) {
    // The key is made before the value is checked, so a value refused below can still leave a new,
    // empty key.
    if (store_.CreateKey(classKey_, sectionKey_) != reg::OK)
        throw RaisedError(kErrorNumber, Source(), SetFailureText(v));
    RegistryValue out;
    out.name = valueKey_;
    long result = reg::OK;
    switch (valueType_) {
        case reg::REG_SZ:
        case reg::REG_EXPAND_SZ: {
            // The type asked for is the type stored: a "%" in plain text is
            // just a character.
            const std::string s = RegValueText(v);
            out.type = valueType_;
            out.data.assign(s.begin(), s.end());
            // Value removes exactly this one byte again, so a text that itself ends in a zero
            // keeps it.
            out.data.push_back(0);
            break;
        }
        case reg::REG_BINARY: {
            auto bytes = std::get_if<std::vector<uint8_t>>(&v);
            // The number alone, as this refusal has always been reported.
            if (!bytes) throw RaisedError(kErrorNumber, Source(), "");
            out.type = reg::REG_BINARY;
            out.data = *bytes;
            break;
        }
        case reg::REG_DWORD:
        case reg::REG_DWORD_BIG_ENDIAN: {
            std::optional<int32_t> n;
            if (auto i = std::get_if<int32_t>(&v)) n = *i;
            // A floating number is accepted only when it is whole and fits in 32 signed bits: 2.0
            // is written as 2, while 2.5 and 3e9 are refused. NaN fails because it never equals
            // itself, and the range test stops infinity.
            if (auto dbl = std::get_if<double>(&v);
                dbl && std::nearbyint(*dbl) == *dbl && *dbl >= -2147483648.0 && *dbl <= 2147483647.0)
                n = static_cast<int32_t>(*dbl);
            if (!n) {
                // Setting a result instead of throwing here lets the refusal share the error
                // number and text of a failed store write.
                result = reg::InvalidData;
                break;
            }
            const uint32_t u = static_cast<uint32_t>(*n);
            out.type = valueType_;
            out.data = Dword(valueType_ == reg::REG_DWORD_BIG_ENDIAN ? SwapByteOrder(u) : u);
            break;
        }
        // REG_MULTI_SZ ends up here, although Value can read it, and so does the initial type 0.
        default: result = reg::InvalidData; break;
    }
    if (result == reg::OK) result = store_.SetValue(classKey_, sectionKey_, out);
    if (result != reg::OK) throw RaisedError(kWriteFailed, Source(), SetFailureText(v));
}

// Any result but OK counts as absent, so a damaged store file also gives false.
bool cRegistry::KeyExists() const { return store_.OpenKey(classKey_, sectionKey_) == reg::OK; }

bool cRegistry::CreateKey() {
    if (store_.CreateKey(classKey_, sectionKey_) != reg::OK)
        throw RaisedError(kErrorNumber, Source(), "Failed to create registry Key: '" + sectionKey_ + Damage());
    return true;
}

bool cRegistry::DeleteKey() {
    if (store_.DeleteKey(classKey_, sectionKey_) != reg::OK)
        throw RaisedError(kErrorNumber, Source(), "Failed to delete registry Key: " + KeyText());
    return true;
}

bool cRegistry::DeleteValue() {
    // Opening the key first gives a missing key its own message, apart from that of a missing
    // value.
    if (store_.OpenKey(classKey_, sectionKey_) != reg::OK)
        throw RaisedError(kErrorNumber, Source(), "Failed to open key " + KeyText() + "' for delete access");
    if (store_.DeleteValue(classKey_, sectionKey_, valueKey_) != reg::OK)
        throw RaisedError(kErrorNumber, Source(),
                          "Failed to delete registry Key: " + KeyText() + "',Key: '" + valueKey_);
    return true;
}

bool cRegistry::EnumerateValues(std::vector<std::string>& names, int32_t& count) const {
    // The store's result is not looked at; the count comes from whatever the list holds
    // afterwards.
    store_.EnumValues(classKey_, sectionKey_, names);
    count = static_cast<int32_t>(names.size());
    return true;
}

bool cRegistry::EnumerateSections(std::vector<std::string>& names, int32_t& count) const {
    store_.EnumKeys(classKey_, sectionKey_, names);
    count = static_cast<int32_t>(names.size());
    return true;
}

void cRegistry::CreateEXEAssociation(const std::string& path, const std::string& progId, const std::string&,
                                     const std::string& extension, int32_t) {
    throw RaisedError(kErrorNumber, Source(),
                      "Failed to associate '." + extension + "' with '" + path + "' (" + progId +
                          "): file associations are not supported on this platform");
}

}  // namespace kvx
