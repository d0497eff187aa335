/*
 * Turns a component list file into rows, one looked-up record or a text report, by reading it line
 * by line and locating each record's component on the machine. Each of these paths checks two
 * header lines before the first record, skips lines that do not parse and tells the user about an
 * unusable file through the Prompts object. Loading alone writes the CheckerState; the lookup and
 * the report take a path and read the file again, so they show it as it is at that moment. The
 * remaining functions shape texts for display and read the system's version.
 */
#include "checker/core/checker.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "checker/core/text.h"
#include "checker/core/version_info.h"

namespace fs = std::filesystem;

namespace mendar {
namespace {

// Hides the busy pointer again on every way out.
struct Busy {
    // Held by reference, so the Prompts object must outlive the guard. The guards are locals of
    // the functions that receive it, which ensures that.
    Prompts& prompts;
    explicit Busy(Prompts& p) : prompts(p) { prompts.SetBusy(true); }
    ~Busy() { prompts.SetBusy(false); }
};

}  // namespace

// Only the first "%s" of the fixed text is replaced and the result is not scanned again, so a path
// that itself contains "%s" appears unchanged.
std::string CanNotOpenText(const std::string& path) {
    std::string text = kCanNotOpen;
    text.replace(text.find("%s"), 2, path);
    return text;
}

// line1 is filled before it is tested, so callers must go by the result and not by whether line1
// holds text. A failure gives exactly one warning.
bool OpenListFile(const std::string& path, Prompts& prompts, ListFileReader& reader, std::string& line1) {
    if (!reader.Open(path)) {
        prompts.Warn(CanNotOpenText(path));
        return false;
    }
    std::string line2;
    reader.ReadLine(kHeaderRoom, line1);
    if (!HeaderLineOk(line1)) {
        prompts.Warn(kNotMendarFile);
        return false;
    }
    reader.ReadLine(kHeaderRoom, line2);
    if (!VersionLineOk(line2)) {
        prompts.Warn(kVersionProblem);
        return false;
    }
    return true;
}

bool LoadComponentList(const std::string& path, const Machine& machine, Prompts& prompts, CheckerState& state) {
    std::string chosen = path;
    if (chosen.empty()) {
        auto answer = prompts.AskListFile();
        if (!answer || answer->empty()) return false;
        chosen = *answer;
    }
    // The list file is reopened by the version dialog and the report; a path
    // that the program cannot keep is refused before the list is touched.
    if (Utf8Length(chosen) > kMaxListPath) {
        prompts.Warn(CanNotOpenText(chosen));
        return false;
    }
    // Up to here the state is untouched, so a cancelled or refused choice leaves the old list
    // standing. From here on a failure leaves the new path in place with no rows.
    state.currentListFile = chosen;
    Busy busy(prompts);
    // The old rows and caption go before the file is opened, so that neither
    // stays behind a warning about the new file.
    state.rows.clear();
    state.caption.clear();
    prompts.RowsCleared();

    ListFileReader reader;
    if (!reader.Open(chosen)) {
        prompts.Warn(CanNotOpenText(chosen));
        return false;
    }
    std::string line;
    reader.ReadLine(kHeaderRoom, line);
    if (!HeaderLineOk(line)) {
        prompts.Warn(kNotMendarFile);
        return false;
    }
    // Taken before the version line is tested, so a file that fails that test still leaves its
    // caption behind.
    state.caption = CaptionFromHeader(line);
    reader.ReadLine(kHeaderRoom, line);
    if (!VersionLineOk(line)) {
        prompts.Warn(kVersionProblem);
        return false;
    }
    while (reader.ReadLine(kRecordRoom, line)) {
        auto preferred = ParseComponentRecord(line);
        if (!preferred) continue;
        // A fresh record for each line keeps values of the previous component out of a row whose
        // lookup fails.
        ComponentRecord local;
        // '1' stands unless the component is located. Then a comparison result above zero gives
        // '3' and any other gives '2', so a located "grid.ocx" with equal fields becomes
        // "2grid.ocx".
        char status = '1';
        if (LocateComponent(machine, preferred->location, *preferred, local))
            status = CompareComponentRecords(*preferred, local) > 0 ? '3' : '2';
        state.rows.push_back({std::string(1, status) + preferred->name, local.ProductVersion, local.name});
        // The reference points into the vector and may dangle after the next push_back, so a
        // receiver that keeps the row has to copy it.
        prompts.RowAdded(state.rows.back());
    }
    return true;
}

// Returns the bare file name, without the folder. A folder that cannot be opened sets ec at once
// and gives the same empty result as one without a list.
std::string OpenDefaultList(const std::string& folder) {
    std::error_code ec;
    std::vector<std::string> found;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string n = it->path().filename().string();
        // An error from is_regular_file skips just this entry: increment sets ec afresh before the
        // loop condition looks at it.
        if (EndsWithNoCase(n, ".MNX") && it->is_regular_file(ec)) found.push_back(n);
    }
    return found.size() == 1 ? found.front() : std::string();
}

FoundComponent FindComponentRecord(const std::string& name, const std::string& listFile, const Machine& machine,
                                   Prompts& prompts) {
    FoundComponent out;
    Busy busy(prompts);
    ListFileReader reader;
    std::string line;
    if (!OpenListFile(listFile, prompts, reader, line)) return out;
    while (reader.ReadLine(kRecordRoom, line)) {
        auto preferred = ParseComponentRecord(line);
        // The whole name must match: a name that only begins another one is a different component.
        if (!preferred || preferred->name != name) continue;
        out.preferred = *preferred;
        // The result is not tested, because a miss is also an answer: the caller gets whatever the
        // lookup left in out.local.
        LocateComponent(machine, preferred->location, *preferred, out.local);
        break;
    }
    return out;
}

std::string ReportRecordText(const ComponentRecord& preferred, const ComponentRecord& local) {
    // Each label is padded to 15 characters so that the values line up. The order is tied to
    // ComparedField: labels[0] belongs to field 1, the disk information, and labels[8] to field 9.
    static const char* labels[9] = {"DiskInfo       ", "Product Name   ", "Product Ver.   ",
                                    "Company Name   ", "File Desc.     ", "File Version   ",
                                    "Internal Name  ", "Copyright      ", "Org. Filename  "};
    std::string out = "Component: " + preferred.name + "\r\n\r\n";
    auto section = [&](const char* title, const ComponentRecord& r) {
        out += title;
        out += "\r\n";
        for (int n = 1; n <= 9; ++n) out += labels[n - 1] + ComparedField(r, n) + "\r\n";
    };
    section("       [Preferred Component Data]", preferred);
    out += "\r\n";
    section("       [Local Component Data]", local);
    out += "\r\n" + std::string(75, '-') + "\r\n\r\n";
    return out;
}

// No value means that the file failed to open or failed a header test. A valid file without
// records still gives a report, made of its first line alone.
std::optional<std::string> BuildReport(const std::string& listFile, const Machine& machine, Prompts& prompts) {
    Busy busy(prompts);
    ListFileReader reader;
    std::string line1;
    if (!OpenListFile(listFile, prompts, reader, line1)) return std::nullopt;
    std::string report = "\r\n" + line1 + "\r\n\r\n";
    std::string line;
    while (reader.ReadLine(kRecordRoom, line)) {
        auto preferred = ParseComponentRecord(line);
        if (!preferred) continue;
        ComponentRecord local;
        LocateComponent(machine, preferred->location, *preferred, local);
        report += ReportRecordText(*preferred, local);
    }
    return report;
}

std::string FitText(std::string text, int room, const std::function<int(const std::string&)>& measure) {
    if (text.empty()) return text;
    bool cut = false;
    while (!text.empty() && measure(text) > room) {
        Utf8PopBack(text);
        cut = true;
    }
    // One more character makes way for the dots. At 10 pixels a character, "abcdef" in 40 pixels
    // is cut to "abcd" and becomes "abc..."; when nothing at all fits, the text stays empty and
    // gets no dots.
    if (cut && !text.empty()) {
        Utf8PopBack(text);
        text += "...";
    }
    return text;
}

OsVersion ReadOsVersion() {
    OsVersion os;
    struct utsname u {};
    // On failure the numbers stay 0 and the texts empty.
    if (uname(&u) != 0) return os;
    os.platform = u.sysname;
    // "6.1.0-18-amd64": major, minor and the third number as the build.
    const char* p = u.release;
    int* parts[3] = {&os.major, &os.minor, &os.build};
    for (int i = 0; i < 3 && *p; ++i) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        // No digits at this place: the remaining parts keep their 0.
        if (end == p) break;
        *parts[i] = static_cast<int>(v);
        p = end;
        // Only a dot leads on to another number, so "6.1-rc2" gives major 6, minor 1 and build 0.
        if (*p != '.') break;
        ++p;
    }
    os.servicePack = u.version;
    return os;
}

std::string AboutSystemText(const OsVersion& os) {
    std::string text = "OS Version:   " + std::to_string(os.major) + "." + std::to_string(os.minor) +
                       "\nBuild:         " + std::to_string(os.build) + "\nPlatformID:    " + os.platform + "\n";
    if (!os.servicePack.empty()) text += "CSDVersion:    " + os.servicePack;
    return text;
}

}  // namespace mendar
