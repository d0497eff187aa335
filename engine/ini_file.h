#pragma once
// A small reader and writer of Windows-style INI files that keeps section and
// key texts exactly as given (blanks in a key such as "Year to Load" stay
// blanks). Sections and keys match without regard to case.
#include <filesystem>
#include <optional>
#include <string>

namespace kvx {

// The INI file holds a few lines; a file beyond this is read as missing and
// never rewritten.
inline constexpr size_t kMaxIniFileBytes = 64 * 1024;

// The value of key in section, or nothing when the file, section or key is
// missing. A file larger than kMaxIniFileBytes is not read: nothing, with
// `tooLarge` (when given) set.
std::optional<std::string> IniRead(const std::filesystem::path& file, const std::string& section,
                                   const std::string& key, bool* tooLarge = nullptr);

// Sets key in section to value, adding the section or key when missing and
// keeping every other line. False when the file cannot be written, and when
// it is there but cannot be read whole (too large, unreadable): writing then
// would drop the lines it holds. `tooLarge` (when given) tells the first of
// those apart, which the user is told as IniTooLargeText.
bool IniWrite(const std::filesystem::path& file, const std::string& section, const std::string& key,
              const std::string& value, bool* tooLarge = nullptr);

// What the INI file is refused with when it is larger than the bound, naming
// it; `outcome` says what is done instead.
std::string IniTooLargeText(const std::string& name, const std::string& outcome);

// "Year to Load" of section "Korvex" in Korvex.ini of the program folder.
inline constexpr const char* kIniFileName = "Korvex.ini";
inline constexpr const char* kIniSection = "Korvex";
inline constexpr const char* kYearToLoadKey = "Year to Load";

}  // namespace kvx
