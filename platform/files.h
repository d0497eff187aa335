#pragma once
// Where the program's files live and how their names are matched. Every file the
// program reads or writes is named relative to the program folder; names the
// user's data may spell in any case ("2001.KVX", "Default.FLA") are matched
// without regard to case, as the files were made on a system that did so.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

// $KORVEX_HOME when set and not empty, otherwise the folder of the running
// executable.
std::filesystem::path ProgramFolder();

// Text comparison ignoring ASCII case, as file names are compared.
bool EqualsNoCase(std::string_view a, std::string_view b);

// "*" and "?" wildcards over a whole name; ignoreCase for the names the program
// always matched so, false where a pattern is defined as case-sensitive.
bool WildcardMatch(std::string_view name, std::string_view pattern, bool ignoreCase = true);

// The entry of `folder` whose name equals `name` ignoring case (the exact
// spelling wins when both exist); empty when there is none.
std::filesystem::path FindNoCase(const std::filesystem::path& folder, std::string_view name);

// folder/name as it exists on disk, matched ignoring case; folder/name as given
// when no such file exists yet (the name a new file is created under).
std::filesystem::path ResolveNoCase(const std::filesystem::path& folder, std::string_view name);

// The regular files of `folder` whose names match `pattern` ignoring case,
// sorted by name without regard to case.
std::vector<std::filesystem::path> ListFilesNoCase(const std::filesystem::path& folder, std::string_view pattern);

// ---- Files of a few lines ----------------------------------------------------
// A formula file or Korvex.ini holds a line or a few; one of hundreds of
// megabytes is no such file, and reading it whole would stall the start and
// take that much memory. These files are read up to a bound and no further.
enum class SmallFileRead {
    Ok,
    Missing,     // no entry of that name
    CannotRead,  // there, but not a regular file or not readable
    TooLarge,    // longer than the bound: nothing was kept
};
// The whole of `file` into `bytes` when it holds at most `limit` bytes. Reads
// at most limit + 1 bytes whatever the file claims, and never waits at the
// open: a pipe or device under the name is CannotRead. `bytes` is empty
// unless the result is Ok.
SmallFileRead ReadSmallFile(const std::filesystem::path& file, size_t limit, std::string& bytes);

// Whether `file`'s refusal is yet to be told in this run of the program: true
// the first time it is asked for each file, false after. A file read again and
// again (a formula the tester reloads after every test, the INI read at each
// season change) is told once. Safe from any thread.
bool FirstRefusalOf(const std::filesystem::path& file);

}  // namespace kvx
