#pragma once
// The maker's addresses behind the Help menus' link items. They belong to the
// deployment; every window that links to them takes them from here.
namespace kvx {
inline constexpr const char* kWebAddress = "https://korvex.example.com/";
inline constexpr const char* kStatsAddress = "https://korvex.example.com/stats/";
inline constexpr const char* kMailAddress = "mailto:support@korvex.example.com";
}  // namespace kvx
