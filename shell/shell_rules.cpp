/*
 * Turns plain inputs (a folder, a year, an INI text, a slot value) into the choices the main frame
 * acts on. The functions keep no state and do not call one another, so they can be used in any
 * order. Only the two file look-ups touch the disk, and both count regular files alone.
 */
#include "shell/shell_rules.h"

#include "platform/files.h"
#include "platform/values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace kvx {

std::string FindFileIgnoringCase(const std::string& folder, std::string_view name) {
    std::error_code ec;
    const std::filesystem::path found = FindNoCase(folder, name);
    return !found.empty() && std::filesystem::is_regular_file(found, ec) ? found.string() : std::string();
}

// Flags indexed by year give the order and drop duplicates: 1999.kvx beside 1999.KVX yields 1999
// once, whatever order the folder is read in.
std::vector<int> ListSeasonYears(const std::string& folder, int lastYear) {
    namespace fs = std::filesystem;
    // One pass over the folder rather than one look-up per year.
    std::vector<bool> present(static_cast<size_t>(std::max(0, lastYear - kFirstSeasonYear + 1)));
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Four characters, a dot and three more: this also keeps the indexing and the substr calls
        // below in range.
        if (name.size() != 8 || name[4] != '.') continue;
        std::string ext = name.substr(5);
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != "kvx") continue;
        bool digits = true;
        // Checked before stoi, which throws on letters and would accept a sign or leading blanks.
        for (int k = 0; k < 4; ++k) digits = digits && std::isdigit(static_cast<unsigned char>(name[k]));
        if (!digits) continue;
        const int year = std::stoi(name.substr(0, 4));
        if (year < kFirstSeasonYear || year > lastYear) continue;
        std::error_code fe;
        if (it->is_regular_file(fe)) present[static_cast<size_t>(year - kFirstSeasonYear)] = true;
    }
    std::vector<int> years;
    for (size_t k = 0; k < present.size(); ++k)
        if (present[k]) years.push_back(kFirstSeasonYear + static_cast<int>(k));
    return years;
}

std::vector<std::string> ConferenceCodesForSeason(int year) {
    if (year >= 2001)
        return {"ACC", "BE", "B10", "B12", "USA", "MAC", "MW", "P10", "SEC", "SUN", "WAC", "IND", "1AA"};
    return {"ACC", "BE", "B10", "B12", "BW", "USA", "MAC", "MW", "P10", "SEC", "WAC", "IND", "1AA"};
}

// The cut comes before the number is read: "123" becomes "12" and loads 12 seasons, while "-4" is
// below 1 and gives 2.
int YearsToLoadFromIni(std::string_view raw) {
    const double value = LeadingNumber(raw.substr(0, 2));
    return static_cast<int>(RoundHalfEven(value < 1 ? 2 : value));
}

int InitialWeekIndex(float slot13, int entryCount) {
    if (entryCount <= 0) return -1;
    const int last = entryCount - 1;
    if (slot13 <= 0) return std::min(10, last);
    // Slot 13 counts weeks from 1, the index from 0: with 19 entries, 18 gives 17 and 25 stops at
    // 18. A slot between 0 and 1 can round to -1, so the result is held at 0.
    if (last > slot13 - 1) return std::max(0, static_cast<int>(RoundHalfEven(slot13 - 1.0)));
    return last;
}

std::string BackgroundPictureFor(double colourCount, const std::string& programFolder) {
    return programFolder + (colourCount <= 256 ? "/images/bground1.bmp" : "/images/bground.bmp");
}

std::string BuildLabel(int major, int minor, int revision) {
    return "Build " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
}

}  // namespace kvx

namespace kvx {
std::string HelpAnchorFor(int context) {
    switch (context) {
        case kHelpSplash: case kHelpStandings: case kHelpLines: case kHelpPredict:
        case kHelpStatistics: case kHelpTestFormula: case kHelpPower: case kHelpOtherFactors:
        case kHelpInputStats: case kHelpSingleGame: case kHelpMain:
            return "context-" + std::to_string(context);
        default: return "context-190";
    }
}
}  // namespace kvx
