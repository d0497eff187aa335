#pragma once
// Rules of the main frame that need no window: which seasons the season chooser
// lists, the conference codes of a season, how many seasons to load, which
// week is chosen after a load, and which background picture suits the screen.
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

inline constexpr int kFirstSeasonYear = 1983;

// The path of a file in folder whose name equals name ignoring case, or the
// empty text when there is none (folders do not count).
std::string FindFileIgnoringCase(const std::string& folder, std::string_view name);

// Every year from 1983 up to lastYear (the current calendar year) that has a
// season file "<year>.kvx" in folder, oldest first.
std::vector<int> ListSeasonYears(const std::string& folder, int lastYear);

// The conference chooser's 13 codes for a season, "1AA" last. The list of 2001
// (with "SUN") serves every later season as well, so the chooser and the team
// tables' conference codes agree.
std::vector<std::string> ConferenceCodesForSeason(int year);

// Seasons to load from the raw "Year to Load" text of the INI file (missing:
// "02"): at most two characters count; below 1 gives 2.
int YearsToLoadFromIni(std::string_view raw);

// Index the week chooser takes after a load, given FormulaSettings slot 13 and
// the chooser's entry count; -1 when there are no entries. Week 11 when the
// loader set no week, but never past the last entry.
int InitialWeekIndex(float slot13, int entryCount);

// The frame's background picture for a screen of colourCount colours.
std::string BackgroundPictureFor(double colourCount, const std::string& programFolder);

// "Build major.minor.revision".
std::string BuildLabel(int major, int minor, int revision);

}  // namespace kvx

namespace kvx {
// Help context numbers of the windows, and the help page anchor of each. An
// unknown number opens the main frame's topic.
inline constexpr int kHelpSplash = 10, kHelpStandings = 30, kHelpLines = 40, kHelpPredict = 50,
                     kHelpStatistics = 60, kHelpTestFormula = 70, kHelpPower = 80,
                     kHelpOtherFactors = 90, kHelpInputStats = 110, kHelpSingleGame = 120,
                     kHelpMain = 190;
std::string HelpAnchorFor(int context);
}  // namespace kvx
