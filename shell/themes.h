#pragma once
// The seventeen colour themes and the theme state every window reads. Plain C++
// so the rules can be checked without a display.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kvx {

inline constexpr int kThemeCount = 17;

struct ThemeEntry {
    const char* popupText;
    int64_t colour1;  // 0x00BBGGRR
    int64_t colour2;
    const char* pictureName;
};

// Theme n (1..17); nullptr outside that range.
const ThemeEntry* ThemeByNumber(int n);

struct ThemeState {
    // Theme 1's colours until a theme is applied, so nothing is ever drawn
    // black on black.
    int64_t ThemeColour1 = 0x800000;
    int64_t ThemeColour2 = 0xFFFFC0;
    int64_t ThemeForeColour = 0x800000;
    int64_t ThemeBackColour = 0xFFFFC0;
    std::string ThemeName;
    std::string BackgroundPicture;
    std::string ThemeOn;  // "Yes" while a theme other than "None" is in force
};

// Sets the state from theme n and returns the theme's picture name. n = 0 takes
// the stored theme number (storedTheme, the settings text); a stored value that
// names no theme falls back to theme 1. Any other n outside 1..17 keeps the
// colours and gives the empty picture name. The picture is
// programFolder/images/<name>.gif as findFile finds it (the file's own path,
// whatever the case of its name; empty when there is none).
std::string ApplyTheme(ThemeState& state, int n, std::string_view storedTheme,
                       const std::string& programFolder,
                       const std::function<std::string(const std::string&)>& findFile);

}  // namespace kvx
