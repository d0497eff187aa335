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

// ---- Temporary files a kill left behind --------------------------------------
// A write killed before its rename leaves its temporary file. The next write of
// the same file replaces or removes it; the next start removes every one of
// them from the program folder.

// The temporary names of the program's writers:
//   "<file>.~tmp"            every synced replace (ReplaceFileAtomically)
//   "<name>.XXXXXX.~tmp"     a download being read (HTTP)
//   "~temp.tmp"              the season file's insert and delete
//   ".<name>.C01.XXXXXX"     a statistics file being fetched (FTP)
// and those of earlier versions ("<page>.htm.tmp~" of report pages,
// "~update.rtf.tmp" of the update page). XXXXXX stands for six letters or
// digits. A name a user could have given a file of their own is none of them.
bool IsStaleTemporaryName(std::string_view name);

// Removes the temporary files of that kind from `folder` and from the folders
// directly inside it (formula sets, Downloads); returns how many went.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

// Removes the temporary files an earlier fetch of `file` left beside it: the
// names prefix + six letters or digits + suffix, where prefix and suffix
// already include the file's own name (".week1.C01." and "" for FTP,
// "week1.C01." and ".~tmp" for HTTP, or ".part" as earlier versions named it).
void RemoveStaleFetchFiles(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix);

}  // namespace kvx
