/*
 * Searches a chooser list by whole text, using only the virtual Count and Text, so it works on
 * whatever list implements them.
 */
#include "platform/services.h"

#include <cctype>

namespace kvx {

int ChooserList::FindExact(std::string_view text) const {
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    // With duplicates the lowest index wins.
    for (int i = 0; i < Count(); ++i)
        if (same(Text(i), text)) return i;
    return -1;
}

}  // namespace kvx
