/*
 * Holds the theme table and turns a theme number into the colours, picture and on/off mark of the
 * given state. The number comes from the caller or, when that is 0, from the stored text. Colours
 * and name are then looked up, and the picture path is built from the name.
 */
#include "shell/themes.h"

#include "platform/values.h"

#include <array>

namespace kvx {

namespace {
// An entry's position is its theme number less one, so reordering the entries changes what stored
// numbers mean.
const std::array<ThemeEntry, kThemeCount> kThemes = {{
    {"None", 0x800000, 0xFFFFC0, "1"},
    {"Default", 0x800000, 0xFFFFC0, "Korvex"},
    {"Black/White", 0x0, 0xFFFFFF, "3"},
    {"Black/Yellow", 0x0, 0xFFFF, "4"},
    {"Black/Teal", 0x0, 0xC0C000, "5"},
    {"Black/Red", 0x0, 0xFF, "6"},
    {"Blue/White", 0x800000, 0xFFFFFF, "7"},
    {"Blue/Green", 0x800000, 0x8000, "8"},
    {"Blue/Orange", 0x800000, 0x80FF, "9"},
    {"Blue/Gold", 0x800000, 0xE0E0, "10"},
    {"Blue/Yellow", 0x800000, 0xFFFF, "11"},
    {"Blue/Red", 0xC00000, 0xE0E0FF, "12"},
    {"Green/White", 0x8000, 0xFFFFFF, "13"},
    {"Red/White", 0xFF, 0xFFFFFF, "14"},
    {"Red/Blue", 0xFF, 0xFF8080, "15"},
    {"Orange/Blue", 0x80FF, 0xFF8080, "16"},
    {"Orange/White", 0x80FF, 0xFFFFFF, "17"},
}};
}  // namespace

const ThemeEntry* ThemeByNumber(int n) {
    if (n < 1 || n > kThemeCount) return nullptr;
    return &kThemes[static_cast<size_t>(n - 1)];
}

std::string ApplyTheme(ThemeState& state, int n, std::string_view storedTheme,
                       const std::string& programFolder,
                       const std::function<std::string(const std::string&)>& findFile) {
    if (n == 0) {
        // The range is tested on the double before the cast to int: 17 is kept, while 0, 18 or a
        // value too large for an int gives 1.
        const double stored = RoundHalfEven(LeadingNumber(storedTheme));
        // A damaged or foreign stored value must not leave the windows in the
        // colours of no theme at all.
        n = stored >= 1 && stored <= kThemeCount ? static_cast<int>(stored) : 1;
    }
    if (n == 0) n = 1;
    state.ThemeOn = n != 1 ? "Yes" : "";
    std::string name;
    // With n = 20 there is no entry: the colours stay as they were and the name stays empty.
    if (const ThemeEntry* t = ThemeByNumber(n)) {
        state.ThemeColour1 = t->colour1;
        state.ThemeColour2 = t->colour2;
        name = t->pictureName;
    }
    state.ThemeName = name;
    const std::string picture = programFolder + "/images/" + name + ".gif";
    state.BackgroundPicture = findFile ? findFile(picture) : std::string();
    state.ThemeForeColour = state.ThemeColour1;
    state.ThemeBackColour = state.ThemeColour2;
    return name;
}

}  // namespace kvx
