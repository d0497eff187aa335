#pragma once
// A small reader and writer of Windows-style INI files that keeps section and
// key texts exactly as given (blanks in a key such as "Year to Load" stay
// blanks). Sections and keys match without regard to case.
#include <filesystem>
#include <optional>
#include <string>

namespace kvx {

// The value of key in section, or nothing when the file, section or key is
// missing.
std::optional<std::string> IniRead(const std::filesystem::path& file, const std::string& section,
                                   const std::string& key);

// Sets key in section to value, adding the section or key when missing and
// keeping every other line. False when the file cannot be written.
bool IniWrite(const std::filesystem::path& file, const std::string& section, const std::string& key,
              const std::string& value);

// "Year to Load" of section "Korvex" in Korvex.ini of the program folder.
inline constexpr const char* kIniFileName = "Korvex.ini";
inline constexpr const char* kIniSection = "Korvex";
inline constexpr const char* kYearToLoadKey = "Year to Load";

}  // namespace kvx
