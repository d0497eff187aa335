/*
 * Keeps settings in memory as a flat list of sections, each with its key and value pairs in the
 * order first saved. Reading, saving and deleting a key first pick the section through Find, then
 * scan its pairs, with names compared by SameNameIgnoringCase. Only saving creates a section, and
 * it updates a matching key in place, so a key occurs at most once in a section.
 */
#include "platform/settings.h"

#include <algorithm>
#include <cctype>

namespace kvx {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    // Sizes go first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative char values, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

MemorySettings::Section* MemorySettings::Find(std::string_view app, std::string_view section) {
    for (auto& s : sections_)
        if (SameNameIgnoringCase(s.app, app) && SameNameIgnoringCase(s.name, section)) return &s;
    return nullptr;
}

const MemorySettings::Section* MemorySettings::Find(std::string_view app, std::string_view section) const {
    return const_cast<MemorySettings*>(this)->Find(app, section);
}

std::string MemorySettings::GetSetting(std::string_view app, std::string_view section, std::string_view key,
                                       std::string_view def) const {
    if (const Section* s = Find(app, section))
        for (const auto& [k, v] : s->values)
            if (SameNameIgnoringCase(k, key)) return v;
    return std::string(def);
}

void MemorySettings::SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                                 std::string_view value) {
    Section* s = Find(app, section);
    // A later save in other casing finds this section, so the first spelling stays. Growing the
    // vector can invalidate pointers from an earlier Find.
    if (!s) s = &sections_.emplace_back(Section{std::string(app), std::string(section), {}});
    for (auto& [k, v] : s->values)
        if (SameNameIgnoringCase(k, key)) {
            v = value;
            return;
        }
    s->values.emplace_back(std::string(key), std::string(value));
}

void MemorySettings::DeleteSetting(std::string_view app, std::string_view section, std::string_view key) {
    if (Section* s = Find(app, section))
        std::erase_if(s->values, [&](const auto& kv) { return SameNameIgnoringCase(kv.first, key); });
}

void MemorySettings::DeleteSection(std::string_view app, std::string_view section) {
    std::erase_if(sections_, [&](const Section& s) {
        return SameNameIgnoringCase(s.app, app) && SameNameIgnoringCase(s.name, section);
    });
}

SettingsStore::Pairs MemorySettings::GetAllSettings(std::string_view app, std::string_view section) const {
    const Section* s = Find(app, section);
    return s ? s->values : Pairs{};
}

std::vector<std::string> MemorySettings::SectionsOf(std::string_view app) const {
    std::vector<std::string> out;
    for (const Section& s : sections_)
        if (SameNameIgnoringCase(s.app, app)) out.push_back(s.name);
    return out;
}

}  // namespace kvx
