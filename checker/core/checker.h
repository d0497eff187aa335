#pragma once
// The checker's work behind its dialogs: loading a list file into rows,
// finding one component again for the version dialog, the clipboard report,
// the fitting of row texts and the About box's system text.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker/core/list_file.h"
#include "checker/core/location.h"
#include "checker/core/version_info.h"

namespace mendar {

struct ListRow;

// What the checker asks of its window; the dialog implements it with message
// boxes and the open-file dialog, tests with scripted answers.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void Warn(const std::string& text) = 0;     // the "Attention" box
    virtual void Success(const std::string& text) = 0;  // the "Success" box
    virtual std::optional<std::string> AskListFile() = 0;  // nothing when cancelled
    virtual void SetBusy(bool busy) { (void)busy; }
    // The list as a load changes it: emptied before the file is opened, then
    // one row at a time as the records are read.
    virtual void RowsCleared() {}
    virtual void RowAdded(const ListRow& row) { (void)row; }
};

class ScriptedPrompts : public Prompts {
public:
    std::vector<std::string> warnings, successes;
    std::vector<std::optional<std::string>> fileAnswers;  // taken in order; cancel when used up
    int fileQuestions = 0;
    std::vector<std::string> events;  // "cleared", "row <column 0>", "warn <text>", in order
    void Warn(const std::string& text) override {
        warnings.push_back(text);
        events.push_back("warn " + text);
    }
    void RowsCleared() override { events.push_back("cleared"); }
    void RowAdded(const ListRow& row) override;
    void Success(const std::string& text) override { successes.push_back(text); }
    std::optional<std::string> AskListFile() override {
        std::size_t asked = static_cast<std::size_t>(fileQuestions++);
        return asked < fileAnswers.size() ? fileAnswers[asked] : std::nullopt;
    }
};

inline constexpr const char* kCanNotOpen = "I can not open the file: '%s'";
inline constexpr const char* kNotMendarFile = "I do not think that this is a valid Mendar file";
inline constexpr const char* kVersionProblem = "There is a versioning problem with this Mendar file!";
inline constexpr const char* kNothingToCopy = "There is nothing to copy to the clipboard";
inline constexpr const char* kExportFailed = "Export to clipboard failed";
inline constexpr const char* kClipboardLocked = "Another application has the clipboard locked";
inline constexpr const char* kCopied =
    "The contents of the Mendar window have been copied to clipboard. You may now paste the clipboard "
    "into any text type application such as an email program, fax software, word processor documents, etc.";

std::string CanNotOpenText(const std::string& path);

// One row of the list: column 0 is the status character ("1" not found, "2"
// all equal, "3" different) followed by the name.
struct ListRow {
    std::string column0, localVersion, location;
};

inline void ScriptedPrompts::RowAdded(const ListRow& row) { events.push_back("row " + row.column0); }

struct CheckerState {
    std::string currentListFile;
    std::string caption;  // from line 1 of the list file loaded last; empty when none is
    std::vector<ListRow> rows;
};

// Opens a list file and checks its header and version lines, warning as the
// checker does; the reader then stands at the first record line.
bool OpenListFile(const std::string& path, Prompts& prompts, ListFileReader& reader, std::string& line1);

// Empty path: asks for a file. False when nothing was loaded (cancel or failure).
bool LoadComponentList(const std::string& path, const Machine& machine, Prompts& prompts, CheckerState& state);
// The one "*.MNX" of the folder, or "" when there is none or more than one.
std::string OpenDefaultList(const std::string& folder);

struct FoundComponent {
    ComponentRecord preferred, local;
};
// The first record of the list file named `name`, located afresh; both records
// stay empty when there is none.
FoundComponent FindComponentRecord(const std::string& name, const std::string& listFile, const Machine& machine,
                                   Prompts& prompts);

// The clipboard report of every component of the list file (CR LF line ends);
// nothing when the file cannot be read.
std::optional<std::string> BuildReport(const std::string& listFile, const Machine& machine, Prompts& prompts);
std::string ReportRecordText(const ComponentRecord& preferred, const ComponentRecord& local);

// Shortens a row text until it fits `room` pixels, ending it in "..." when
// anything was cut.
std::string FitText(std::string text, int room, const std::function<int(const std::string&)>& measure);

struct OsVersion {
    int major = 0, minor = 0, build = 0;
    std::string platform;  // the system's name
    std::string servicePack;
};
OsVersion ReadOsVersion();
std::string AboutSystemText(const OsVersion& os);

}  // namespace mendar
