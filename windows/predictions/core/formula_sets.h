#pragma once
// Formula sets: the folder of a conference's set below the program folder,
// the formula files a list shows, and the copies and deletions of a drop.
#include <filesystem>
#include <string>
#include <vector>

namespace kvx::predict {

inline constexpr const char* kAllConferences = "All Conferences";

// The set folder's name: the conference chooser's text ("All" for "All
// Conferences"), prefixed with "OU" for totals.
std::string SetFolderName(const std::string& conference, bool totals);

// Makes the folder when it does not exist; false when it cannot be made.
bool MakeSetFolder(const std::filesystem::path& folder);

// The "*.fla" files of a folder regardless of case, sorted by name; empty when
// the folder cannot be read.
std::vector<std::string> FormulaFiles(const std::filesystem::path& folder);

// A file of a drop that could not be copied or deleted, and why.
struct DropFailure {
    std::string name;
    std::string reason;
};

// Copies each named file from the library folder into the set folder,
// replacing a file of that name there through a temporary file, so a failed
// copy never leaves a set's file half written.
std::vector<DropFailure> CopyToSet(const std::filesystem::path& library, const std::filesystem::path& set,
                                   const std::vector<std::string>& names);
// Deletes each named file from the set folder only.
std::vector<DropFailure> DeleteFromSet(const std::filesystem::path& set, const std::vector<std::string>& names);

// One message naming every file of a drop that failed; empty when none did.
std::string DropFailureMessage(const std::vector<DropFailure>& failures, bool copying);

}  // namespace kvx::predict
