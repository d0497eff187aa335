#include "season/loader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>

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

namespace {

// The splash's repaint and the messages it lets run cost far more than
// loading ten records: a report is shown at the first, then at most every
// kProgressInterval of wall time and when it reaches 100, whatever the
// number of records. The latest report passed over is shown before any
// message of the load and at its end, so that the user meets each message,
// and the end, with the splash where every report would have left it.
using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(15);

}  // namespace

// What the steps of one load share, for the length of the load.
class SeasonLoader::Pass {
public:
    Pass(SeasonLoader& loader, int16_t& n, const LoadRequest& req)
        : t_(loader.t_), s_(loader.s_), told_(loader.toldOnce_), n_(n), req_(req),
          chosen_(static_cast<int>(LeadingNumber(req.seasonChooserText))) {}

    LoadResult Run() {
        if (n_ < 1) n_ = 1;  // the chosen season at least
        ClearTables();
        if (!DropMissingSeasons()) return result_;
        ReadSeasonFiles();
        SizeTables();
        for (int k = seasons_ - 1; k >= 0; --k, --n_) LoadSeason(k);  // oldest season first
        TellCrowdedWeeks();
        CatchUp();  // the last report
        n_ = 0;
        ChooseCurrentWeek();
        s_.shell.LetMessagesRun();
        if (s_.shell.ActiveWindowCaption() == "Korvex") s_.splash.Unload();
        result_.outcome = LoadResult::Loaded;
        return result_;
    }

private:
    // What a season's records share while it loads.
    struct Season {
        int k = 0, year = 0;
        int prevWeekIndex = -1, slot = -1;
        bool gap = false;  // a game without a score, not yet followed by a scored one
        int firstWeekIndex = -1;
        int weeksInSeason = 0;
        bool weekOverflowReported = false, badLineReported = false;
    };

    // A week with games beyond its 66 slots: those games, named by record.
    struct Crowded {
        std::string key;   // the season file and the week
        std::string file;  // "2001.kvx"
        int week = 0, year = 0;
        std::vector<std::string> games;  // the first kCrowdedGamesNamed left out
        int leftOut = 0;
        std::string teams;  // the teams of every game left out, in file order
    };
    // One message box holds the whole report, so it names no more than a
    // screen shows, however many weeks are crowded.
    static constexpr size_t kCrowdedGamesNamed = 10;
    static constexpr int kCrowdedWeeksNamed = 4;

    // One progress report as the splash shows it.
    struct ProgressReport {
        int value, week, year, percent;
    };

    void Report(const std::string& text, const std::string& title, MsgIcon icon) {
        CatchUp();
        result_.problems.push_back(text);
        s_.messages.Show(text, title, MsgButtons::OK, icon);
    }

    // Fresh tables and an empty week chooser.
    void ClearTables() {
        t_.SeasonStart.assign(static_cast<size_t>(std::max<int>(n_, 0)) + 1, 0);
        t_.Games.clear();
        t_.GameLines.clear();
        t_.WeekLabels.clear();
        s_.weekChooser.Clear();
    }

    // A missing season file drops itself and every older season; false when
    // none is left.
    bool DropMissingSeasons() {
        for (int i = n_ - 1; i >= 0; --i) {
            while (n_ >= 1 && WhatNameHolds(SeasonFilePath(req_.folder, chosen_ - i)) != NameHolds::File) {
                --n_;
                i = n_ - 1;
            }
            if (n_ < 1) break;
        }
        if (n_ >= 1) return true;
        // Nothing to show: empty tables that agree with each other, and the
        // user learns which file is missing.
        t_.WeekCount = 0;
        t_.Games.assign(kWeekStride, 0);
        t_.GameLines.assign(1952, 0.0f);
        t_.FormulaSettings[13] = 0;
        n_ = 0;
        // A folder or pipe under the name is there: "not found" would send the
        // user looking for a file that is in its place.
        const fs::path file = SeasonFilePath(req_.folder, chosen_);
        if (WhatNameHolds(file) == NameHolds::Other)
            Report("The season file " + file.string() + " is not a file, so no season is loaded.", "Error",
                   MsgIcon::Exclamation);
        else
            Report("The season file " + file.string() + " was not found, so no season is loaded.", "File not found",
                   MsgIcon::Exclamation);
        return false;
    }

    void ReadSeasonFiles() {
        seasons_ = n_;
        files_.resize(static_cast<size_t>(seasons_));
        paths_.resize(static_cast<size_t>(seasons_));
        for (int k = seasons_ - 1; k >= 0; --k) {
            const fs::path& file = paths_[static_cast<size_t>(k)] = SeasonFilePath(req_.folder, chosen_ - k);
            bool partial = false;
            FileStatus st = ReadAllRecords(file, files_[static_cast<size_t>(k)], &partial);
            if (!st) Report(st.message, "Error", MsgIcon::Exclamation);
            if (partial)
                Report("The season file " + file.string() +
                           " ends in a damaged part that is not a whole game record; that part was not loaded.",
                       "Damaged season file", MsgIcon::Exclamation);
            total_ += static_cast<long>(files_[static_cast<size_t>(k)].size());
        }
    }

    // Table sizes are known before the first record.
    void SizeTables() {
        t_.WeekCount = seasons_ * kWeeksPerSeason;
        t_.Games.assign(static_cast<size_t>(t_.WeekCount) * kWeekStride + kWeekStride, 0);
        t_.GameLines.assign(static_cast<size_t>(t_.WeekCount) * kLineStride + 1952, 0.0f);
    }

    void LoadSeason(int k) {
        const std::vector<GameRecord>& records = files_[static_cast<size_t>(k)];
        const int count = static_cast<int>(records.size());
        Season season;
        season.k = k;
        season.year = chosen_ - k;
        for (int r = 1; r <= count; ++r) {
            const GameRecord& rec = records[static_cast<size_t>(r - 1)];
            ++loaded_;
            ShowProgress(rec, r, count);
            if (LoadRecord(season, rec, r)) ++result_.recordsLoaded;
        }
        // A season without a loaded game (an empty file, say a new season's)
        // starts where its weeks would begin; left at 0 it would claim every
        // older week, and their records would be looked up in its file.
        if (season.firstWeekIndex < 0) t_.SeasonStart[static_cast<size_t>(k)] = s_.weekChooser.Count();
        ++result_.seasonsLoaded;
    }

    void ShowProgress(const GameRecord& rec, int r, int count) {
        if (s_.splash.IsVisible() && r % 10 == 0) {
            const ProgressReport now{static_cast<int>(RoundHalfEven(static_cast<double>(loaded_) / total_ * 100.0)),
                                     rec.Week, rec.Year, static_cast<int>(static_cast<double>(r) / count * 100.0)};
            if (!shownAny_ || (now.value == 100 && shownValue_ != 100) ||
                req_.clock() - shownAt_ >= kProgressInterval) {
                passedOver_.reset();
                Show(now);
            } else {
                passedOver_ = now;
            }
        } else if (!s_.splash.IsVisible() && r == 1) {
            s_.splash.Show();
        }
    }

    void Show(const ProgressReport& p) {
        s_.splash.SetProgress(p.value, "Loading Data for Week " + std::to_string(p.week) + " of " +
                                           std::to_string(p.year) + "..." + std::to_string(p.percent) + "%");
        s_.shell.LetMessagesRun();
        shownAny_ = true;
        shownValue_ = p.value;
        shownAt_ = req_.clock();  // the interval counts from the end of the repaint
    }

    // The latest report passed over; a splash the user closed in the
    // meantime stays closed.
    void CatchUp() {
        if (!passedOver_) return;
        const ProgressReport p = *passedOver_;
        passedOver_.reset();
        if (s_.splash.IsVisible()) Show(p);
    }

    // Record r of a season into its week and slot; false when it is not
    // loaded (told once a season, or once a load, as each fault says).
    bool LoadRecord(Season& season, const GameRecord& rec, int r) {
        if (rec.Week == 0) {
            if (!weekZeroReported_)
                Report("Season " + std::to_string(season.year) + " holds a game without a week (record " +
                           std::to_string(r) + "); such games were not loaded.",
                       "Korvex", MsgIcon::Exclamation);
            weekZeroReported_ = true;
            return false;
        }
        const int w = WeekIndex(season, rec);
        if (w < 0 || w > t_.WeekCount) return false;  // too many weeks, or a chooser that refused the label

        // The first week of the newest year seen is the season's start.
        if (rec.Year > latestYear_) {
            latestYear_ = rec.Year;
            t_.SeasonStart[static_cast<size_t>(season.k)] = static_cast<int>(w);
        }
        if (season.firstWeekIndex < 0) season.firstWeekIndex = w;

        const int g = GameSlot(season, rec, r, w);
        if (g < 0) return false;
        if (rec.HomeTeam < 0 || rec.HomeTeam >= kTeamCount || rec.AwayTeam < 0 || rec.AwayTeam >= kTeamCount) {
            if (!badTeamReported_)
                Report("Week " + std::to_string(rec.Week) + " of " + std::to_string(rec.Year) +
                           " holds a game with a team number outside 0 to 277 (record " + std::to_string(r) +
                           " of " + std::to_string(season.year) + ".kvx); such games were not loaded.",
                       "Korvex", MsgIcon::Exclamation);
            badTeamReported_ = true;
            // Its week and its slot stay taken, empty, so every later game
            // keeps the slot that matches its place in the file.
            return false;
        }
        FillGame(season, rec, r, w, g);
        return true;
    }

    // The week's index in the chooser, added when new; -1 past a season's
    // 19 week blocks. Records of a week are contiguous, so the chooser is
    // searched only when the label changes.
    int WeekIndex(Season& season, const GameRecord& rec) {
        std::string label = WeekLabel(rec.Week, rec.Year);
        if (label == lastLabel_) return lastLabelIndex_;
        int w = s_.weekChooser.FindExact(label);
        if (w < 0) {
            // A season owns 19 week blocks; a further week would run into
            // the next season's blocks.
            if (season.weeksInSeason >= kWeeksPerSeason) {
                if (!season.weekOverflowReported)
                    Report("Season " + std::to_string(season.year) + " has more than 19 weeks; week " +
                               std::to_string(rec.Week) + " and the weeks after it were not loaded.",
                           "Korvex", MsgIcon::Exclamation);
                season.weekOverflowReported = true;
                return -1;
            }
            s_.weekChooser.Add(label);
            t_.WeekLabels.push_back(label);
            w = s_.weekChooser.Count() - 1;
            ++season.weeksInSeason;
        }
        lastLabel_ = std::move(label);
        lastLabelIndex_ = w;
        return w;
    }

    // The game's slot in week block w, taken; -1 past the week's 66 slots
    // (the game is noted for TellCrowdedWeeks).
    int GameSlot(Season& season, const GameRecord& rec, int r, int w) {
        const int g = w > season.prevWeekIndex ? 0 : season.slot + 1;
        if (g >= kSlotsPerWeek) {
            NoteLeftOut(season, rec, r);
            return -1;
        }
        season.slot = g;
        season.prevWeekIndex = w;
        return g;
    }

    // Runs for every game left out, so the file's name is the one read at the
    // start rather than looked up in the folder again.
    void NoteLeftOut(const Season& season, const GameRecord& rec, int r) {
        const std::string file = paths_[static_cast<size_t>(season.k)].string();
        const std::string key = file + '\n' + std::to_string(rec.Week);
        auto week = std::find_if(crowded_.begin(), crowded_.end(), [&](const Crowded& c) { return c.key == key; });
        if (week == crowded_.end()) {
            crowded_.push_back({key, fs::path(file).filename().string(), rec.Week, season.year, {}, 0, {}});
            week = crowded_.end() - 1;
        }
        week->teams += std::to_string(rec.AwayTeam) + '@' + std::to_string(rec.HomeTeam) + ';';
        if (week->games.size() < kCrowdedGamesNamed) {
            auto name = [](int team) {
                const std::string known = team >= 0 && team < kTeamCount ? TeamName(team) : std::string();
                return known.empty() ? "team " + std::to_string(team) : known;
            };
            week->games.push_back("record " + std::to_string(r) + ": " + name(rec.AwayTeam) + " at " +
                                  name(rec.HomeTeam));
        }
        ++week->leftOut;
    }

    // The weeks beyond the tables' 66 games, in one message, each week of a
    // season file once a session: a reload or another season's load brings no
    // second message for the same games left out. A week whose games left out
    // are others now (a game added to it, say) is told again; record numbers
    // play no part, as an insert into an earlier week moves them all.
    void TellCrowdedWeeks() {
        std::string text;
        int weeks = 0, untold = 0;
        size_t budget = kCrowdedGamesNamed;  // games named in the whole message
        for (const Crowded& c : crowded_) {
            if (!told_.insert(c.key + '\n' + c.teams).second) continue;
            if (++weeks > kCrowdedWeeksNamed) {
                ++untold;
                continue;
            }
            if (!text.empty()) text += "\r\n\r\n";
            const size_t named = std::min(c.games.size(), budget);
            budget -= named;
            // With the message's names used up, a week only counts its games:
            // a lone "... and 1 more" under "this game" would read as a second,
            // and "these" would point at a list that is not there.
            const std::string games = std::to_string(c.leftOut) + (c.leftOut == 1 ? " game" : " games");
            const std::string count = named == 0 ? games : c.leftOut == 1 ? "this game" : "these " + games;
            text += "Week " + std::to_string(c.week) + " of " + std::to_string(c.year) +
                    " has more than 66 games, more than the tables hold; " + count +
                    (c.leftOut == 1 ? " stays in " : " stay in ") + c.file +
                    (c.leftOut == 1 ? " but was not loaded" : " but were not loaded") + (named > 0 ? ":" : ".");
            for (size_t i = 0; i < named; ++i) text += "\r\n" + c.games[i];
            if (named > 0 && c.leftOut > static_cast<int>(named))
                text += "\r\n... and " + std::to_string(c.leftOut - static_cast<int>(named)) + " more";
        }
        if (untold > 0)
            text += "\r\n\r\n... and " + std::to_string(untold) + " more week" + (untold == 1 ? "" : "s") +
                    " of more than 66 games.";
        if (!text.empty()) Report(text, "Korvex", MsgIcon::Exclamation);
    }

    // The game's fields, its teams' names and conferences, its line, and the
    // notice of a scored game after games without scores.
    void FillGame(Season& season, const GameRecord& rec, int r, int w, int g) {
        FillGameSlot(t_, w, g, rec);
        t_.TeamNames[static_cast<size_t>(rec.HomeTeam)] = TeamName(rec.HomeTeam);
        t_.TeamNames[static_cast<size_t>(rec.AwayTeam)] = TeamName(rec.AwayTeam);
        t_.TeamConference[static_cast<size_t>(rec.HomeTeam)] = TeamConferenceCode(rec.HomeTeam, t_.SeasonYear);
        t_.TeamConference[static_cast<size_t>(rec.AwayTeam)] = TeamConferenceCode(rec.AwayTeam, t_.SeasonYear);
        if (!PlausibleLine(rec.Line) || !PlausibleLine(rec.OU)) {
            // Once a session for each season file, as its crowded weeks are:
            // the file stays as it is until the user mends it, and every start,
            // season change and reload would read the same damage again.
            if (!season.badLineReported &&
                told_.insert("line\n" + paths_[static_cast<size_t>(season.k)].string()).second)
                Report("Week " + std::to_string(rec.Week) + " of " + std::to_string(rec.Year) +
                           " holds a line or total beyond 1000 points (record " + std::to_string(r) + " of " +
                           std::to_string(season.year) + ".kvx); the file is damaged and such games were loaded "
                           "without a line.",
                       "Korvex", MsgIcon::Exclamation);
            season.badLineReported = true;
        } else if (!(rec.Line + rec.OU).IsZero()) {
            t_.Spread(w, g) = rec.Line.ToFloat();
            t_.Total(w, g) = rec.OU.ToFloat();
        }
        if (rec.HScore + rec.AScore < 1) {
            season.gap = true;
        } else if (season.gap) {
            CatchUp();
            s_.shell.ShowSelfClosingNotice("Stats appear to missing from Week " + std::to_string(rec.Week) +
                                               " of " + std::to_string(rec.Year) +
                                               "\r\nCheck this date and re-import if necessarry"
                                               "\r\nClick this message to close, or it will close "
                                               "automatically soon",
                                           "Missing Stats");
            season.gap = false;
        }
    }

    void ChooseCurrentWeek() {
        std::string chosenText = req_.seasonChooserText;
        chosenText.erase(0, chosenText.find_first_not_of(' '));
        chosenText.erase(chosenText.find_last_not_of(' ') + 1);
        t_.FormulaSettings[13] =
            DefaultCurrentWeek(req_.today(), t_.SeasonStart[0], s_.weekChooser.Count(), chosenText == "2001");
    }

    SharedTables& t_;
    LoadServices& s_;
    std::set<std::string>& told_;
    std::vector<Crowded> crowded_;
    int16_t& n_;
    const LoadRequest& req_;
    const int chosen_;
    LoadResult result_;
    int seasons_ = 0;
    std::vector<std::vector<GameRecord>> files_;
    std::vector<fs::path> paths_;  // the season files files_ were read from
    long total_ = 0, loaded_ = 0;
    bool shownAny_ = false;
    int shownValue_ = -1;
    Clock::time_point shownAt_{};
    std::optional<ProgressReport> passedOver_;
    int latestYear_ = 0;
    bool badTeamReported_ = false, weekZeroReported_ = false;
    std::string lastLabel_;
    int lastLabelIndex_ = -1;
};

LoadResult SeasonLoader::Load(int16_t& n, const LoadRequest& req) { return Pass(*this, n, req).Run(); }

}  // namespace kvx
