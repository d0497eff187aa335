#include "windows/predictions/core/formula_sets.h"

#include <cstring>
#include <system_error>

#include "engine/formula_file.h"
#include "platform/files.h"
#include "platform/replace_file.h"

namespace kvx::predict {

namespace fs = std::filesystem;

std::string SetFolderName(const std::string& conference, bool totals) {
    const std::string conf = conference == kAllConferences ? std::string("All") : conference;
    return totals ? "OU" + conf : conf;
}

bool MakeSetFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

std::vector<std::string> FormulaFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return names;
    try {
        for (const fs::path& p : ListFilesNoCase(folder, "*.fla")) names.push_back(p.filename().string());
    } catch (const std::exception&) {
        names.clear();
    }
    return names;
}

namespace {

std::string Reason(const std::error_code& ec) { return ec.message(); }

// The copy goes through the shared synced write and rename ("<file>.~kvx-<pid>.tmp"):
// only a complete copy replaces what the set held. A formula file is one
// short line: one beyond the bound every formula reader keeps is refused
// here too, or the set would hold a formula its reports cannot read.
bool CopyReplacing(const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) {
        why = "not found in the formula library";
        return false;
    }
    std::string bytes;
    switch (ReadSmallFile(from, kMaxFormulaFileBytes, bytes)) {
        case SmallFileRead::Ok: break;
        case SmallFileRead::TooLarge: why = "larger than any formula file"; return false;
        case SmallFileRead::Missing: why = "not found in the formula library"; return false;
        case SmallFileRead::CannotRead: why = "cannot be read"; return false;
    }
    FileFailure failure;
    if (!ReplaceFileAtomically(to, bytes, &failure)) {
        why = std::strerror(failure.number);
        return false;
    }
    return true;
}

}  // namespace

std::vector<DropFailure> CopyToSet(const fs::path& library, const fs::path& set,
                                   const std::vector<std::string>& names) {
    std::vector<DropFailure> failures;
    for (const std::string& name : names) {
        std::string why;
        fs::path source = FindNoCase(library, name);
        if (source.empty()) source = library / name;
        // A set file of that name in another case is the one replaced.
        if (!CopyReplacing(source, ResolveNoCase(set, name), why)) failures.push_back({name, why});
    }
    return failures;
}

std::vector<DropFailure> DeleteFromSet(const fs::path& set, const std::vector<std::string>& names) {
    std::vector<DropFailure> failures;
    for (const std::string& name : names) {
        const fs::path target = ResolveNoCase(set, name);
        std::error_code ec;
        if (!fs::remove(target, ec)) failures.push_back({name, ec ? Reason(ec) : "not found in the set"});
    }
    return failures;
}

std::string DropFailureMessage(const std::vector<DropFailure>& failures, bool copying) {
    if (failures.empty()) return {};
    std::string text = copying ? "These formula files could not be copied to the set:"
                               : "These formula files could not be removed from the set:";
    for (const DropFailure& f : failures) text += "\n" + f.name + ": " + f.reason;
    return text;
}

}  // namespace kvx::predict
