#pragma once
// How every file the program rewrites reaches the disk. A kill, a power cut or
// a full disk at any moment must leave the old file whole or the new one whole:
// the bytes go to a temporary file in the same folder, are forced to the disk,
// and only then take the file's name by a rename, which the system does at once.
#include <filesystem>
#include <string>
#include <string_view>

namespace kvx {

struct FileFailure {
    int number = 0;           // the system's error number
    std::string description;  // readable, naming the file
};

// Creates or truncates `file`, writes all of `bytes` and syncs them. A file
// that could not be written whole is removed again, so a failed write on a full
// disk leaves no half-written file taking the space. On failure `error` (when
// given) names the file and the system's reason.
bool WriteFileSynced(const std::filesystem::path& file, std::string_view bytes, FileFailure* error = nullptr);

// Renames `from` over `to` and syncs the folder, so the new name survives a
// power cut.
bool RenameSynced(const std::filesystem::path& from, const std::filesystem::path& to, FileFailure* error = nullptr);

// `file` replaced by `bytes` through "<file>.~tmp" beside it. The new file
// keeps the old one's permissions. On failure the old file is untouched and no
// temporary file is left behind.
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes, FileFailure* error = nullptr);

}  // namespace kvx
