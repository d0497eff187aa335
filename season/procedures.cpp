/*
 * Finds or adds chooser entries, tests what a path names, and turns a week index into season
 * bounds or a Games index. Both path tests try the spelling as given and search the folder
 * ignoring case only when that finds nothing. The season bounds share one search of SeasonStart,
 * which must be loaded and run from the newest season to the oldest.
 */
#include "season/procedures.h"

#include <stdexcept>

#include "platform/files.h"
#include "platform/values.h"

namespace kvx {

namespace fs = std::filesystem;

int ComboFindOrAdd(ChooserList& list, std::string_view text) {
    if (text.find_first_not_of(' ') == std::string_view::npos) return 0;
    int found = list.FindExact(text);
    if (found >= 0) return found;
    list.Add(text);
    // Right only while Add appends; a list that sorted itself would need a second search.
    return list.Count() - 1;
}

bool FileExists(const fs::path& path) {
    const std::string s = path.string();
    if (s.empty() || s.find_first_of("*?") != std::string::npos) return false;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!ec && fs::exists(st)) return !fs::is_directory(st);
    fs::path parent = path.parent_path();
    fs::path match = FindNoCase(parent.empty() ? fs::path(".") : parent, path.filename().string());
    return !match.empty() && !fs::is_directory(match, ec);
}

NameHolds WhatNameHolds(const fs::path& path) {
    const std::string s = path.string();
    if (s.empty() || s.find_first_of("*?") != std::string::npos) return NameHolds::Nothing;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        fs::path parent = path.parent_path();
        fs::path match = FindNoCase(parent.empty() ? fs::path(".") : parent, path.filename().string());
        if (match.empty()) return NameHolds::Nothing;
        // From here st describes the entry found by the search; should this lookup fail, the
        // result is Nothing.
        st = fs::status(match, ec);
    }
    if (fs::is_regular_file(st)) return NameHolds::File;
    return fs::exists(st) ? NameHolds::Other : NameHolds::Nothing;
}

namespace {
// Index k of SeasonStart of the season that holds w.
size_t SeasonOf(const SharedTables& t, int w) {
    if (w < 0 || t.SeasonStart.empty()) throw std::out_of_range("Subscript out of range");
    if (w >= t.SeasonStart[0]) return 0;
    // The first start not above w wins: with starts 40, 20, 0, week 25 gives k = 1.
    for (size_t k = 1; k < t.SeasonStart.size(); ++k)
        if (w >= t.SeasonStart[k]) return k;
    throw std::out_of_range("Subscript out of range");
}
}  // namespace

int SeasonStartOf(const SharedTables& t, int w) { return t.SeasonStart[SeasonOf(t, w)]; }

int SeasonEndOf(const SharedTables& t, int w) {
    size_t k = SeasonOf(t, w);
    // The next newer season sits at k - 1, so week 25 in that example ends at 39.
    return k == 0 ? t.WeekCount : t.SeasonStart[k - 1] - 1;
}

int32_t WeekBlockEnd(int w) {
    // Widened before multiplying, so the range check sees the true value.
    int64_t v = static_cast<int64_t>(w) * kWeekStride + 1950;
    if (v > INT32_MAX || v < INT32_MIN) throw ValueError("Overflow");
    return static_cast<int32_t>(v);
}

}  // namespace kvx
