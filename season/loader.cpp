#include "season/loader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "season/procedures.h"
#include "season/season_file.h"
#include "season/teams.h"

namespace kvx {

namespace fs = std::filesystem;

std::string WeekLabel(int week, int year) {
    return "Wk " + std::to_string(week) + " of " + std::to_string(year);
}

float DefaultCurrentWeek(double today, int seasonStart0, int loadedWeeks, bool chosenIs2001) {
    static const char* const kThresholds[] = {
        "08-30-2001", "09-05-2001", "09-12-2001", "09-19-2001", "09-26-2001", "10-03-2001",
        "10-10-2001", "10-17-2001", "10-24-2001", "10-31-2001", "11-07-2001", "11-14-2001",
        "11-21-2001", "11-28-2001", "12-05-2001", "12-12-2001", "12-19-2001", "12-26-2001"};
    const int year = OleDateToParts(today).year;
    int week = loadedWeeks;  // the last loaded week, the chosen season's last
    if (year == 2001) {
        const std::string text = FormatMmDdYyyy(today);
        int row = 18;  // on or after the last threshold
        for (int i = 0; i < 18; ++i) {
            if (text < kThresholds[i]) {
                row = i;
                break;
            }
        }
        if (row == 0) week = chosenIs2001 ? seasonStart0 + 1 : loadedWeeks;
        else week = seasonStart0 + row + 1;
    } else if (year == 2002) {
        week = seasonStart0 + 19;
    }
    // The rule counts 19 weeks a season; a shorter season's last week is the
    // furthest it may point, so the week chooser always has the entry.
    return static_cast<float>(std::clamp(week, std::min(1, loadedWeeks), loadedWeeks));
}

LoadResult SeasonLoader::LOAD_ARRAY(int16_t& n, const LoadRequest& request) {
    if (loading_) {
        LoadResult refused;
        refused.outcome = LoadResult::Refused;
        return refused;
    }
    loading_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{loading_};
    return Load(n, request);
}

void FillGameSlot(SharedTables& t, int w, int g, const GameRecord& r) {
    int16_t* f = &t.Games[static_cast<size_t>(w) * kWeekStride + static_cast<size_t>(g) * kFieldsPerSlot];
    f[kWeek] = r.Week;
    f[kAwayTeam] = r.AwayTeam;
    f[kHomeTeam] = r.HomeTeam;
    if (r.HScore + r.AScore < 1) {
        f[kAwayPoints] = -1;
        f[kHomePoints] = -1;
    } else {
        f[kAwayPoints] = r.AScore;
        f[kHomePoints] = r.HScore;
    }
    f[kHomeTop] = static_cast<int16_t>(r.HTOPM * 60 + r.HTOPS);
    f[kAwayTop] = static_cast<int16_t>(r.ATOPM * 60 + r.ATOPS);
    f[kHomeRushYds] = r.HRY;
    f[kHomePassYds] = r.HPY;
    f[kHomeRushAtt] = r.HRA;
    f[kHomePassAtt] = r.HPA;
    f[kHomeComp] = r.HPC;
    f[kHomeInt] = r.HInt;
    f[kHomeFumLost] = r.HFumL;
    f[kHomeFirstDowns] = r.HFD;
    f[kAwayRushYds] = r.ARY;
    f[kAwayPassYds] = r.APY;
    f[kAwayRushAtt] = r.ARA;
    f[kAwayPassAtt] = r.APA;
    f[kAwayComp] = r.APC;
    f[kAwayInt] = r.AInt;
    f[kAwayFumLost] = r.AFumL;
    f[kAwayFirstDowns] = r.AFD;
    f[kInjuries] = r.Injuries;
    f[kWeather] = r.Weather;
    f[kPsychological] = r.Psychological;
    f[kSituation] = r.Situation;
    f[kHomeField] = r.HasHomeTeam;
    f[kRecordByte] = r.Byte16;
}

LoadResult SeasonLoader::Load(int16_t& n, const LoadRequest& req) {
    LoadResult result;
    // The splash's repaint and the messages it lets run cost far more than
    // loading ten records: a report is shown at the first, then at most every
    // kProgressInterval of wall time and when it reaches 100, whatever the
    // number of records. The latest report passed over is shown before any
    // message of the load and at its end, so that the user meets each message,
    // and the end, with the splash where every report would have left it.
    using Clock = std::chrono::steady_clock;
    constexpr auto kProgressInterval = std::chrono::milliseconds(15);
    struct Report {
        int value, week, year, percent;
    };
    bool shownAny = false;
    int shownValue = -1;
    Clock::time_point shownAt{};
    std::optional<Report> passedOver;
    auto show = [&](const Report& p) {
        s_.splash.SetProgress(p.value, "Loading Data for Week " + std::to_string(p.week) + " of " +
                                           std::to_string(p.year) + "..." + std::to_string(p.percent) + "%");
        s_.shell.LetMessagesRun();
        shownAny = true;
        shownValue = p.value;
        shownAt = Clock::now();  // the interval counts from the end of the repaint
    };
    // A splash the user closed in the meantime stays closed.
    auto catchUp = [&] {
        if (!passedOver) return;
        const Report p = *passedOver;
        passedOver.reset();
        if (s_.splash.IsVisible()) show(p);
    };
    auto report = [&](const std::string& text, const std::string& title, MsgIcon icon) {
        catchUp();
        result.problems.push_back(text);
        s_.messages.Show(text, title, MsgButtons::OK, icon);
    };
    const int chosen = static_cast<int>(LeadingNumber(req.seasonChooserText));

    if (n < 1) n = 1;  // the chosen season at least

    // 1. Fresh tables and an empty week chooser.
    t_.SeasonStart.assign(static_cast<size_t>(std::max<int>(n, 0)) + 1, 0);
    t_.Games.clear();
    t_.GameLines.clear();
    t_.WeekLabels.clear();
    s_.weekChooser.Clear();

    // 2. A missing season file drops itself and every older season.
    for (int i = n - 1; i >= 0; --i) {
        while (n >= 1 && !FileExists(SeasonFilePath(req.folder, chosen - i))) {
            --n;
            i = n - 1;
        }
        if (n < 1) break;
    }
    if (n < 1) {
        // Nothing to show: empty tables that agree with each other, and the
        // user learns which file is missing.
        t_.WeekCount = 0;
        t_.Games.assign(kWeekStride, 0);
        t_.GameLines.assign(1952, 0.0f);
        t_.FormulaSettings[13] = 0;
        n = 0;
        report("The season file " + SeasonFilePath(req.folder, chosen).string() +
                   " was not found, so no season is loaded.",
               "File not found", MsgIcon::Exclamation);
        return result;
    }
    const int seasons = n;
    std::vector<std::vector<GameRecord>> files(static_cast<size_t>(seasons));
    long total = 0;
    for (int k = seasons - 1; k >= 0; --k) {
        const fs::path file = SeasonFilePath(req.folder, chosen - k);
        bool partial = false;
        FileStatus st = ReadAllRecords(file, files[static_cast<size_t>(k)], &partial);
        if (!st) report(st.message, "Error", MsgIcon::Exclamation);
        if (partial)
            report("The season file " + file.string() +
                       " ends in a damaged part that is not a whole game record; that part was not loaded.",
                   "Damaged season file", MsgIcon::Exclamation);
        total += static_cast<long>(files[static_cast<size_t>(k)].size());
    }

    // 3. Table sizes are known before the first record.
    t_.WeekCount = seasons * kWeeksPerSeason;
    t_.Games.assign(static_cast<size_t>(t_.WeekCount) * kWeekStride + kWeekStride, 0);
    t_.GameLines.assign(static_cast<size_t>(t_.WeekCount) * kLineStride + 1952, 0.0f);

    // 4. Oldest season first.
    long loaded = 0;
    int latestYear = 0;
    bool badTeamReported = false, weekZeroReported = false;
    std::string lastLabel;
    int lastLabelIndex = -1;
    for (int k = seasons - 1; k >= 0; --k, --n) {
        const std::vector<GameRecord>& records = files[static_cast<size_t>(k)];
        const int count = static_cast<int>(records.size());
        const int year = chosen - k;
        int prevWeekIndex = -1, slot = -1;
        bool gap = false;  // a game without a score, not yet followed by a scored one
        int firstWeekIndex = -1;
        int weeksInSeason = 0;
        bool weekOverflowReported = false, slotOverflowReported = false, badLineReported = false;
        for (int r = 1; r <= count; ++r) {
            const GameRecord& rec = records[static_cast<size_t>(r - 1)];
            ++loaded;
            if (s_.splash.IsVisible() && r % 10 == 0) {
                const Report now{static_cast<int>(RoundHalfEven(static_cast<double>(loaded) / total * 100.0)), rec.Week,
                                 rec.Year, static_cast<int>(static_cast<double>(r) / count * 100.0)};
                if (!shownAny || (now.value == 100 && shownValue != 100) ||
                    Clock::now() - shownAt >= kProgressInterval) {
                    passedOver.reset();
                    show(now);
                } else {
                    passedOver = now;
                }
            } else if (!s_.splash.IsVisible() && r == 1) {
                s_.splash.Show();
            }

            if (rec.Week == 0) {
                if (!weekZeroReported)
                    report("Season " + std::to_string(year) + " holds a game without a week (record " +
                               std::to_string(r) + "); such games were not loaded.",
                           "Korvex", MsgIcon::Exclamation);
                weekZeroReported = true;
                continue;
            }

            // 3. The week's label and index; records of a week are contiguous, so
            // the chooser is searched only when the label changes.
            std::string label = WeekLabel(rec.Week, rec.Year);
            int w;
            if (label == lastLabel) {
                w = lastLabelIndex;
            } else {
                w = s_.weekChooser.FindExact(label);
                if (w < 0) {
                    // A season owns 19 week blocks; a further week would run into
                    // the next season's blocks.
                    if (weeksInSeason >= kWeeksPerSeason) {
                        if (!weekOverflowReported)
                            report("Season " + std::to_string(year) + " has more than 19 weeks; week " +
                                       std::to_string(rec.Week) + " and the weeks after it were not loaded.",
                                   "Korvex", MsgIcon::Exclamation);
                        weekOverflowReported = true;
                        continue;
                    }
                    s_.weekChooser.Add(label);
                    t_.WeekLabels.push_back(label);
                    w = s_.weekChooser.Count() - 1;
                    ++weeksInSeason;
                }
                lastLabel = label;
                lastLabelIndex = w;
            }
            if (w < 0 || w > t_.WeekCount) continue;  // a chooser that refused the label

            // 4. The first week of the newest year seen is the season's start.
            if (rec.Year > latestYear) {
                latestYear = rec.Year;
                t_.SeasonStart[static_cast<size_t>(k)] = static_cast<int>(w);
            }
            if (firstWeekIndex < 0) firstWeekIndex = w;

            // 5. Game slot.
            const int g = w > prevWeekIndex ? 0 : slot + 1;
            if (g >= kSlotsPerWeek) {
                if (!slotOverflowReported)
                    report("Week " + std::to_string(rec.Week) + " of " + std::to_string(year) +
                               " has more than 66 games; the games after the 66th were not loaded.",
                           "Korvex", MsgIcon::Exclamation);
                slotOverflowReported = true;
                continue;
            }
            slot = g;
            prevWeekIndex = w;

            if (rec.HomeTeam < 0 || rec.HomeTeam >= kTeamCount || rec.AwayTeam < 0 || rec.AwayTeam >= kTeamCount) {
                if (!badTeamReported)
                    report("Week " + std::to_string(rec.Week) + " of " + std::to_string(rec.Year) +
                               " holds a game with a team number outside 0 to 277 (record " + std::to_string(r) +
                               " of " + std::to_string(year) + ".kvx); such games were not loaded.",
                           "Korvex", MsgIcon::Exclamation);
                badTeamReported = true;
                // Its week and its slot stay taken, empty, so every later game
                // keeps the slot that matches its place in the file.
                continue;
            }

            // 6.-10.
            FillGameSlot(t_, w, g, rec);
            t_.TeamNames[static_cast<size_t>(rec.HomeTeam)] = TeamName(rec.HomeTeam);
            t_.TeamNames[static_cast<size_t>(rec.AwayTeam)] = TeamName(rec.AwayTeam);
            t_.TeamConference[static_cast<size_t>(rec.HomeTeam)] = TeamConferenceCode(rec.HomeTeam, t_.SeasonYear);
            t_.TeamConference[static_cast<size_t>(rec.AwayTeam)] = TeamConferenceCode(rec.AwayTeam, t_.SeasonYear);
            if (!PlausibleLine(rec.Line) || !PlausibleLine(rec.OU)) {
                if (!badLineReported)
                    report("Week " + std::to_string(rec.Week) + " of " + std::to_string(rec.Year) +
                               " holds a line or total beyond 1000 points (record " + std::to_string(r) + " of " +
                               std::to_string(year) + ".kvx); the file is damaged and such games were loaded "
                               "without a line.",
                           "Korvex", MsgIcon::Exclamation);
                badLineReported = true;
            } else if (!(rec.Line + rec.OU).IsZero()) {
                t_.Spread(w, g) = rec.Line.ToFloat();
                t_.Total(w, g) = rec.OU.ToFloat();
            }
            if (rec.HScore + rec.AScore < 1) {
                gap = true;
            } else if (gap) {
                catchUp();
                s_.shell.ShowSelfClosingNotice("Stats appear to missing from Week " + std::to_string(rec.Week) +
                                                   " of " + std::to_string(rec.Year) +
                                                   "\r\nCheck this date and re-import if necessarry"
                                                   "\r\nClick this message to close, or it will close "
                                                   "automatically soon",
                                               "Missing Stats");
                gap = false;
            }
            ++result.recordsLoaded;
        }
        // A season without a loaded game (an empty file, say a new season's)
        // starts where its weeks would begin; left at 0 it would claim every
        // older week, and their records would be looked up in its file.
        if (firstWeekIndex < 0) t_.SeasonStart[static_cast<size_t>(k)] = s_.weekChooser.Count();
        ++result.seasonsLoaded;
    }
    catchUp();  // the last report
    n = 0;

    // 6. Default current week.
    std::string chosenText = req.seasonChooserText;
    chosenText.erase(0, chosenText.find_first_not_of(' '));
    chosenText.erase(chosenText.find_last_not_of(' ') + 1);
    t_.FormulaSettings[13] =
        DefaultCurrentWeek(req.today(), t_.SeasonStart[0], s_.weekChooser.Count(), chosenText == "2001");

    // 7.
    s_.shell.LetMessagesRun();
    if (s_.shell.ActiveWindowCaption() == "Korvex") s_.splash.Unload();
    result.outcome = LoadResult::Loaded;
    return result;
}

}  // namespace kvx
