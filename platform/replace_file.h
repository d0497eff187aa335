#pragma once
// How every file the program rewrites reaches the disk. A kill, a power cut or
// a full disk at any moment must leave the old file whole or the new one whole:
// the bytes go to a temporary file in the same folder, are forced to the disk,
// and only then take the file's name by a rename, which the system does at once.
#include <filesystem>
#include <functional>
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
// All of `bytes` written to the open file `fd` and synced: 0, or the system's
// error number (ENOSPC for a write that took nothing).
int WriteAllSynced(int fd, std::string_view bytes);

// Renames `from` over `to` and syncs the folder, so the new name survives a
// power cut.
bool RenameSynced(const std::filesystem::path& from, const std::filesystem::path& to, FileFailure* error = nullptr);

// The temporary file this process writes `file` through:
// "<file>.~kvx-<pid>.tmp" beside it. The process id tells the start-up sweep
// whether the writer is still at work; `writer` 0 means this process.
std::filesystem::path TemporaryFileFor(const std::filesystem::path& file, long writer = 0);
// Whether the process that wrote a temporary file has ended: its pid names no
// process at all, so its file is a leftover and never a write at work.
bool WriterIsGone(long pid);

// Gives `temp`, about to take `file`'s name by a rename, the mode `file` has,
// or when there is no such file the mode a new file of the user's takes (all
// read and write rights less the process's umask). Every writer's file,
// downloads' among them, ends with the mode the user would give it.
void GiveFinalMode(const std::filesystem::path& temp, const std::filesystem::path& file);

// `file` replaced by `bytes` through its temporary file (TemporaryFileFor).
// The new file keeps the old one's permissions. On failure the old file is
// untouched, no temporary file is left behind, and `error` names `file`. The first write of a
// process into a folder removes the temporary files killed writers left there.
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes, FileFailure* error = nullptr);

// For tests: `hook` runs in ReplaceFileAtomically once the temporary file is
// written whole, just before its rename, so a test can put something in the
// target's way there, as another program may at that moment. None (empty) in
// the program. A namespace of its own would hide gtest's `testing` from code
// in kvx, so it is a setter, as the worker job's probe is.
void SetBeforeReplaceRename(std::function<void(const std::filesystem::path& file)> hook);

// ---- Temporary files a kill left behind --------------------------------------
// A write killed before its rename leaves its temporary file. The next
// program's first write into the folder removes it; so does the next start, in
// the program folder.

// The temporary names of the program's writers, each carrying the mark
// ".~kvx-<pid>.tmp" that no user gives a file:
//   "<file>.~kvx-<pid>.tmp"                every synced replace
//   "<name>.XXXXXX.~kvx-<pid>.tmp"         a download being read (HTTP)
//   ".<name>.XXXXXX.~kvx-<pid>.tmp"        a statistics file being fetched (FTP)
//   "~temp.tmp.<n>.~kvx-<pid>.tmp"         a season file's insert or delete,
//                                          about to take the season file's name
// XXXXXX stands for six letters or digits, <n> for a number. The season file's
// insert and delete write "~temp.tmp", which tells no writer: every insert and
// delete clears it first in its turn at the name, and the sweep leaves it; each
// moves its own to the marked name before the rename.
// True only for a marked name whose pid names no running process. The names
// earlier versions wrote without a mark ("<page>.htm.tmp~", "~update.rtf.tmp",
// ".<name>.C01.XXXXXX") are left: a user may own a file named so.
bool IsStaleTemporaryName(std::string_view name);

// Removes the temporary files of that kind from `folder` and from the folders
// directly inside it (formula sets, Downloads); returns how many went.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

// Removes from `folder` the marked temporary files whose name starts with
// `prefix` and whose writer is gone: what an earlier write or fetch of one
// file left ("<file>.~kvx-", "<file>.", ".<file>."). The rule is the sweep's
// (IsStaleTemporaryName): a name without the mark beside the file, a user's
// ".week5.C01.orig12" say, stays.
void RemoveDeadWritersTemporaryFiles(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace kvx
