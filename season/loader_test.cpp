#include "season/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>

#include <sys/stat.h>

#include "season/procedures.h"
#include "season/season_file.h"
#include "season/teams.h"
#include "season/temp_folder_test.h"
#include "tools/season_gen.h"

using namespace kvx;
using kvx::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

GameRecord Game(int year, int week, int home, int away, int hs = 21, int as = 14) {
    GameRecord r;
    r.Year = static_cast<int16_t>(year);
    r.Week = static_cast<uint8_t>(week);
    r.HomeTeam = static_cast<int16_t>(home);
    r.AwayTeam = static_cast<int16_t>(away);
    r.HScore = static_cast<uint8_t>(hs);
    r.AScore = static_cast<uint8_t>(as);
    r.HasHomeTeam = -1;
    return r;
}

// A season of `weeks` weeks with `games` games each.
std::vector<GameRecord> Season(int year, int weeks, int games = 3) {
    std::vector<GameRecord> out;
    for (int w = 1; w <= weeks; ++w)
        for (int g = 0; g < games; ++g) out.push_back(Game(year, w, 2 * g, 2 * g + 1));
    return out;
}

class Loader : public ::testing::Test {
protected:
    TempFolder dir;
    SharedTables t;
    ScriptedMessages messages;
    MemoryChooserList weeks;
    ScriptedSplash splash;
    ScriptedShell shell;
    SeasonLoader loader{t, LoadServices{messages, weeks, splash, shell}};
    double today = OleDateFromParts(2026, 10, 1);

    void Write(int year, const std::vector<GameRecord>& records) {
        ASSERT_TRUE(WriteAllRecords(dir / (std::to_string(year) + ".kvx"), records));
    }
    LoadResult Load(int n, int year = 2001) {
        t.SeasonYear = static_cast<int16_t>(year);
        int16_t count = static_cast<int16_t>(n);
        LoadRequest req{dir.path(), std::to_string(year), [this] { return today; }};
        LoadResult r = loader.LOAD_ARRAY(count, req);
        EXPECT_EQ(count, 0);
        return r;
    }
};

}  // namespace

TEST_F(Loader, GeneratedSeasonsFillTablesAndChooser) {
    ASSERT_TRUE(tools::WriteSampleSeasons(dir.path(), 1999, 3));
    LoadResult r = Load(3);
    EXPECT_EQ(r.outcome, LoadResult::Loaded);
    EXPECT_EQ(r.seasonsLoaded, 3);
    EXPECT_EQ(t.WeekCount, 57);
    EXPECT_EQ(t.Games.size(), 58u * 1980);
    EXPECT_EQ(t.GameLines.size(), 57u * 132 + 1952);
    ASSERT_EQ(t.SeasonStart.size(), 4u);
    const auto s1999 = tools::GenerateSeason(1999), s2000 = tools::GenerateSeason(2000),
               s2001 = tools::GenerateSeason(2001);
    EXPECT_EQ(t.SeasonStart[2], 0);
    EXPECT_EQ(t.SeasonStart[1], s1999.back().Week);
    EXPECT_EQ(t.SeasonStart[0], s1999.back().Week + s2000.back().Week);
    EXPECT_EQ(t.SeasonStart[3], 0);
    EXPECT_EQ(weeks.Count(), t.SeasonStart[0] + s2001.back().Week);
    EXPECT_EQ(weeks.Text(0), "Wk 1 of 1999");
    EXPECT_EQ(t.WeekLabels, weeks.items);

    // The first game of 2001 week 2 sits in slot 0 of its block, mapped field by field.
    const int w = t.SeasonStart[0] + 1;
    auto it = std::find_if(s2001.begin(), s2001.end(), [](const GameRecord& g) { return g.Week == 2; });
    const GameRecord& g = *it;
    EXPECT_EQ(t.Game(w, 0, kWeek), 2);
    EXPECT_EQ(t.Game(w, 0, kAwayTeam), g.AwayTeam);
    EXPECT_EQ(t.Game(w, 0, kHomeTeam), g.HomeTeam);
    EXPECT_EQ(t.Game(w, 0, kAwayPoints), g.AScore);
    EXPECT_EQ(t.Game(w, 0, kHomeTop), g.HTOPM * 60 + g.HTOPS);
    EXPECT_EQ(t.Game(w, 0, kHomeFirstDowns), g.HFD);
    EXPECT_EQ(t.Game(w, 0, kAwayFirstDowns), g.AFD);
    EXPECT_EQ(t.Game(w, 0, kHomeField), g.HasHomeTeam);
    EXPECT_FLOAT_EQ(t.Spread(w, 0), static_cast<float>(g.Line.ToDouble()));
    EXPECT_EQ(t.TeamNames[static_cast<size_t>(g.HomeTeam)], TeamName(g.HomeTeam));
    EXPECT_EQ(t.TeamConference[71], "USA");  // the chosen season's table, 2001

    // Progress every 10th record, the splash shown at the start and unloaded at the end.
    EXPECT_EQ(splash.shows, 1);
    EXPECT_EQ(splash.unloads, 1);
    ASSERT_FALSE(splash.progress.empty());
    EXPECT_EQ(splash.progress[0].second, "Loading Data for Week 1 of 1999...1%");
    EXPECT_EQ(splash.progress.back().first, 100);
    // The two unplayed games close the 2001 bowl week: no notice, -1 points.
    EXPECT_TRUE(shell.notices.empty());
    EXPECT_TRUE(messages.shown.empty());
    // Outside the calendar years of the rule the last loaded week is current.
    EXPECT_EQ(t.FormulaSettings[13], static_cast<float>(weeks.Count()));
}

// A repaint costs more than loading a record: however many records, the
// splash is shown at most every 15 ms or so, and still at the start and at
// the end as before.
TEST_F(Loader, SplashProgressIsShownAtMostEveryFifteenMilliseconds) {
    ASSERT_TRUE(tools::WriteSampleSeasons(dir.path(), 1983, 19));
    const auto start = std::chrono::steady_clock::now();
    LoadResult r = Load(19);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.seasonsLoaded, 19);
    ASSERT_GT(r.recordsLoaded, 10000);
    ASSERT_FALSE(splash.progress.empty());
    EXPECT_LE(splash.progress.size(), 3 + static_cast<size_t>(ms / 15));
    // Each report lets messages run once, and the end of the load once more.
    EXPECT_EQ(shell.messageRuns, static_cast<int>(splash.progress.size()) + 1);
    EXPECT_EQ(splash.progress[0].second.rfind("Loading Data for Week 1 of 1983...", 0), 0u);
    const auto last = tools::GenerateSeason(2001);
    const size_t r10 = last.size() / 10 * 10;
    EXPECT_EQ(splash.progress.back(),
              std::make_pair(100, "Loading Data for Week " + std::to_string(last[r10 - 1].Week) + " of 2001..." +
                                      std::to_string(static_cast<int>(static_cast<double>(r10) / last.size() * 100.0)) + "%"));
}

// On the loader's own clock, where a record takes a millisecond in every ten
// and a repaint none, the splash moves at least every 15 ms while records
// load, and not more often.
TEST_F(Loader, SplashProgressKeepsItsCadenceOnTheLoadersClock) {
    ASSERT_TRUE(tools::WriteSampleSeasons(dir.path(), 1997, 5));
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    std::vector<std::chrono::steady_clock::time_point> shownAt;
    LoadRequest req{dir.path(), "2001", [this] { return today; }};
    req.clock = [&] {
        // The first look after a report is the end of its repaint.
        if (shownAt.size() == splash.progress.size()) now += 1ms;
        else shownAt.push_back(now);
        return now;
    };
    int16_t n = 5;
    ASSERT_EQ(loader.LOAD_ARRAY(n, req).outcome, LoadResult::Loaded);
    ASSERT_EQ(shownAt.size(), splash.progress.size());
    auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    ASSERT_GT(ms(now - shownAt.front()), 300);  // twenty intervals and more
    for (size_t i = 1; i < shownAt.size(); ++i) {
        EXPECT_LE(ms(shownAt[i] - shownAt[i - 1]), 15) << "report " << i;
        // Sooner only at the end, at 100.
        if (splash.progress[i].first < 100) {
            EXPECT_GE(ms(shownAt[i] - shownAt[i - 1]), 15) << "report " << i;
        }
    }
    EXPECT_LE(ms(now - shownAt.back()), 15);
}

// A message met mid-load finds the splash at the report before its record,
// as when every report was shown; so does the end of the load, even when the
// chosen season is too short for a report of its own.
TEST_F(Loader, MessagesAndTheEndFindTheSplashAtTheirLatestReport) {
    std::vector<GameRecord> s1999 = Season(1999, 19, 30), s2000 = Season(2000, 19, 30);
    s1999[122].Line = Currency::FromDouble(5000);  // record 123: a line beyond any book
    s2000[346].HomeTeam = 300;                     // record 347: a team outside the table
    s2000[453].HScore = s2000[453].AScore = 0;     // record 454 unplayed, 455 scored: a notice
    Write(1999, s1999);
    Write(2000, s2000);
    Write(2001, Season(2001, 2, 4));  // 8 records: no report of its own
    // Every shown report, message and notice in the order the user meets them.
    std::vector<std::string> seen;
    struct Splash : ScriptedSplash {
        std::vector<std::string>* seen;
        void SetProgress(int value, std::string_view caption) override {
            ScriptedSplash::SetProgress(value, caption);
            seen->push_back(std::to_string(value) + " " + std::string(caption));
        }
    } logged;
    logged.seen = &seen;
    struct Messages : ScriptedMessages {
        std::vector<std::string>* seen;
        MsgAnswer Show(std::string_view text, std::string_view title, MsgButtons b, MsgIcon i) override {
            seen->push_back("message " + std::string(text.substr(0, 11)));
            return ScriptedMessages::Show(text, title, b, i);
        }
    } messagesLogged;
    messagesLogged.seen = &seen;
    struct Shell : ScriptedShell {
        std::vector<std::string>* seen;
        void ShowSelfClosingNotice(std::string_view, std::string_view title) override {
            seen->push_back("notice " + std::string(title));
        }
    } shellLogged;
    shellLogged.seen = &seen;
    SeasonLoader logging{t, LoadServices{messagesLogged, weeks, logged, shellLogged}};
    int16_t n = 3;
    ASSERT_EQ(logging.LOAD_ARRAY(n, LoadRequest{dir.path(), "2001", [] { return 0.0; }}).outcome,
              LoadResult::Loaded);
    // The last report before each of them, as every report is written.
    auto report = [](int loaded, int year, int r, int count) {
        const int value = static_cast<int>(RoundHalfEven(loaded / 1148.0 * 100.0));
        return std::to_string(value) + " Loading Data for Week " + std::to_string((r - 1) / 30 + 1) + " of " +
               std::to_string(year) + "..." + std::to_string(static_cast<int>(static_cast<double>(r) / count * 100.0)) +
               "%";
    };
    auto before = [&](const std::string& what) {
        const auto at = std::find(seen.begin(), seen.end(), what);
        EXPECT_NE(at, seen.end()) << what;
        const auto shown = std::find_if(std::make_reverse_iterator(at), seen.rend(),
                                        [](const std::string& x) { return x.find(" Loading") != std::string::npos; });
        return shown == seen.rend() ? std::string() : *shown;
    };
    EXPECT_EQ(before("message Week 5 of 1"), report(120, 1999, 120, 570));
    EXPECT_EQ(before("message Week 12 of "), report(570 + 340, 2000, 340, 570));
    EXPECT_EQ(before("notice Missing Stats"), report(570 + 450, 2000, 450, 570));
    EXPECT_EQ(seen.back(), report(1140, 2000, 570, 570));
    EXPECT_EQ(seen.front(), report(10, 1999, 10, 570));
}

TEST_F(Loader, MissingMiddleSeasonDropsItAndOlderOnes) {
    Write(2001, Season(2001, 14));
    Write(1999, Season(1999, 15));
    Load(3);
    EXPECT_EQ(t.WeekCount, 19);
    EXPECT_EQ(t.SeasonStart, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(weeks.Count(), 14);
    EXPECT_EQ(weeks.Text(0), "Wk 1 of 2001");
}

TEST_F(Loader, MissingChosenSeasonLeavesConsistentEmptyTablesAndSaysWhichFile) {
    Write(2000, Season(2000, 12));
    Load(2, 2000);
    ASSERT_GT(t.WeekCount, 0);
    LoadResult r = Load(2, 2001);
    EXPECT_EQ(r.outcome, LoadResult::NothingLoaded);
    EXPECT_EQ(t.WeekCount, 0);
    EXPECT_EQ(weeks.Count(), 0);
    EXPECT_TRUE(t.WeekLabels.empty());
    EXPECT_EQ(t.Games.size(), 1980u);
    EXPECT_EQ(t.FormulaSettings[13], 0.f);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("2001.kvx"), std::string::npos);
    EXPECT_EQ(messages.shown[0].title, "File not found");
}

// Only a name that holds nothing is "not found"; a pipe is never opened, so it
// cannot hold the load up.
TEST_F(Loader, ChosenSeasonNameHoldingNoFileSaysWhatIsThere) {
    Write(2000, Season(2000, 12));
    const fs::path file = SeasonFilePath(dir.path(), 2001);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string text, title;
    } cases[] = {
        {"nothing", [] {}, " was not found, so no season is loaded.", "File not found"},
        {"folder", [&] { fs::create_directory(file); }, " is not a file, so no season is loaded.", "Error"},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, " is not a file, so no season is loaded.",
         "Error"},
    };
    for (const Case& c : cases) {
        c.make();
        messages.shown.clear();
        EXPECT_EQ(Load(2, 2001).outcome, LoadResult::NothingLoaded) << c.what;
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].text, "The season file " + file.string() + c.text) << c.what;
        EXPECT_EQ(messages.shown[0].title, c.title) << c.what;
        fs::remove(file);
    }
}

TEST_F(Loader, ShortSeasonTakesOnlyItsWeeksOfIndices) {
    Write(2000, Season(2000, 15));
    Write(2001, Season(2001, 12));
    Load(2);
    EXPECT_EQ(t.WeekCount, 38);
    EXPECT_EQ(t.SeasonStart[0], 15);
    EXPECT_EQ(weeks.Count(), 27);
    EXPECT_EQ(weeks.Text(15), "Wk 1 of 2001");
    EXPECT_EQ(t.Game(15, 2, kWeek), 1);
    EXPECT_EQ(t.Game(16, 0, kWeek), 2);
}

TEST_F(Loader, EmptyChosenSeasonLeavesOlderWeeksToTheirOwnSeason) {
    Write(2000, Season(2000, 3));
    Write(2001, {});
    Load(2);
    EXPECT_EQ(t.SeasonStart, (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(SeasonStartOf(t, 1), 0);
    EXPECT_EQ(SeasonEndOf(t, 1), 2);
    t.FormulaSettings[13] = 2;  // "Wk 2 of 2000"
    ASSERT_TRUE(FindWeekRecords(t, dir.path()));
    EXPECT_EQ(t.WeekFirstRecord, 4);
    EXPECT_EQ(t.WeekEndRecord, 7);
}

TEST_F(Loader, UnscoredGamesAndLinesThatCancel) {
    std::vector<GameRecord> s = Season(2001, 3, 2);
    s[1].HScore = s[1].AScore = 0;          // week 1, unplayed
    s[2].Line = Currency::FromDouble(-3);   // week 2: line + total = 0 leaves both 0
    s[2].OU = Currency::FromDouble(3);
    s[3].Line = Currency::FromDouble(-3.5);
    s[3].OU = Currency::FromDouble(41);
    Write(2001, s);
    Write(2000, {Game(2000, 1, 1, 2, 0, 0)});  // unscored at the end of the older file
    Load(2);
    EXPECT_EQ(t.Game(1, 1, kAwayPoints), -1);
    EXPECT_EQ(t.Game(1, 1, kHomePoints), -1);
    EXPECT_EQ(t.Spread(2, 0), 0.f);
    EXPECT_EQ(t.Total(2, 0), 0.f);
    EXPECT_EQ(t.Spread(2, 1), -3.5f);
    EXPECT_EQ(t.Total(2, 1), 41.f);
    // One notice naming the scored game after the gap; the flag does not carry
    // over from the end of the 2000 file to the first game of 2001.
    ASSERT_EQ(shell.notices.size(), 1u);
    EXPECT_EQ(shell.notices[0].second, "Missing Stats");
    EXPECT_EQ(shell.notices[0].first,
              "Stats appear to missing from Week 2 of 2001\r\nCheck this date and re-import if necessarry\r\n"
              "Click this message to close, or it will close automatically soon");
}

TEST_F(Loader, OverfullWeeksSeasonsAndBadTeamsAreSkippedAndReportedOnce) {
    std::vector<GameRecord> s = Season(2001, 21, 1);   // 21 weeks
    for (int g = 0; g < 70; ++g) s.insert(s.begin() + 1, Game(2001, 1, 3, 4));  // 71 games in week 1
    s.push_back(Game(2001, 21, 300, 1));
    s.insert(s.begin() + 80, Game(2001, 2, -4, 1));
    s.insert(s.begin() + 81, Game(2001, 2, 2, 999));
    Write(2001, s);
    Load(1);
    EXPECT_EQ(weeks.Count(), 19);
    EXPECT_EQ(t.Game(1, 0, kWeek), 2);            // week 2 keeps its own block
    EXPECT_EQ(t.Game(0, 65, kWeek), 1);
    EXPECT_EQ(t.Game(1, 1, kWeek), 0);            // the bad-team records took no slot
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_NE(messages.shown[0].text.find("outside 0 to 277"), std::string::npos);
    EXPECT_NE(messages.shown[1].text.find("more than 19 weeks; week 20"), std::string::npos);
    EXPECT_NE(messages.shown[2].text.find("Week 1 of 2001 has more than 66 games"), std::string::npos);
}

// Real seasons hold weeks of more than 66 games, more than the tables have
// room for: the games past the 66th stay in the file only. The user learns it
// in one message for every season of a load, naming each such week and the
// games left out, and once a session: a reload after a game was added to
// another week, or a season change back, tells it no more. A week that becomes
// crowded later is told then. A bad team number is told at every load, as
// before.
TEST_F(Loader, CrowdedWeeksAreToldOnceASessionInOneMessageNamingTheGamesLeftOut) {
    auto crowded = [](int year, int games) {
        std::vector<GameRecord> s = Season(year, 3, 3);
        for (int g = 3; g < games; ++g) s.insert(s.begin() + g, Game(year, 1, g % 250, 250 + g % 20));
        return s;
    };
    std::vector<GameRecord> s2000 = crowded(2000, 67), s2001 = crowded(2001, 68);
    s2001[66].AwayTeam = 300;  // left out before its team number is looked at
    Write(2000, s2000);
    Write(2001, s2001);
    std::vector<GameRecord> s1999 = crowded(1999, 67);
    s1999.push_back(Game(1999, 4, 400, 1));
    Write(1999, s1999);

    auto names = [](const GameRecord& g) { return TeamName(g.AwayTeam) + " at " + TeamName(g.HomeTeam); };
    Load(2);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Korvex");
    EXPECT_EQ(messages.shown[0].text,
              "Week 1 of 2000 has more than 66 games, more than the tables hold; this game stays in 2000.kvx but "
              "was not loaded:\r\nrecord 67: " + names(s2000[66]) +
                  "\r\n\r\nWeek 1 of 2001 has more than 66 games, more than the tables hold; these 2 games stay "
                  "in 2001.kvx but were not loaded:\r\nrecord 67: team 300 at " + TeamName(s2001[66].HomeTeam) +
                  "\r\nrecord 68: " + names(s2001[67]));
    EXPECT_EQ(t.Game(0, 65, kHomeTeam), s2000[65].HomeTeam);

    // A reload after a game was added to another week, another load.
    s2001.push_back(Game(2001, 3, 40, 41));
    Write(2001, s2001);
    messages.shown.clear();
    Load(2);
    Load(1);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;

    // An older season loaded later: its crowded week is new; its bad team, as
    // before, is told at every load.
    Load(3);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[0].text.find("outside 0 to 277"), std::string::npos);
    EXPECT_EQ(messages.shown[1].text.rfind("Week 1 of 1999 has more than 66 games", 0), 0u) << messages.shown[1].text;
    EXPECT_EQ(messages.shown[1].text.find("2000"), std::string::npos);
    Load(3);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_NE(messages.shown[2].text.find("outside 0 to 277"), std::string::npos);

    // A week far beyond the tables names its first 10 games and counts the rest.
    Write(2002, crowded(2002, 100));
    messages.shown.clear();
    Load(1, 2002);
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& text = messages.shown[0].text;
    EXPECT_NE(text.find("these 34 games stay in 2002.kvx"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nrecord 76: "), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\nrecord 77: "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\r\n... and 24 more")) << text;
}

// A game added to a crowded week leaves out another game, which the user has
// not been told of; a game added to an earlier week only moves the record
// numbers of the same games left out.
TEST_F(Loader, ACrowdedWeekIsToldAgainOnlyWhenOtherGamesAreLeftOut) {
    std::vector<GameRecord> s = Season(2001, 3, 3);
    for (int g = 3; g < 67; ++g) s.insert(s.begin() + 3 + g, Game(2001, 2, g, 100 + g));
    Write(2001, s);
    Load(1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("this game stays in 2001.kvx"), std::string::npos);

    s.insert(s.begin() + 1, Game(2001, 1, 200, 201));  // into week 1: the same game left out, one record on
    Write(2001, s);
    Load(1);
    EXPECT_EQ(messages.shown.size(), 1u) << messages.shown.back().text;

    const GameRecord pushedOut = s[4 + 65];  // the week's 66th game until now
    s.insert(s.begin() + 5, Game(2001, 2, 202, 203));  // into week 2
    Write(2001, s);
    Load(1);
    ASSERT_EQ(messages.shown.size(), 2u);
    const std::string& text = messages.shown[1].text;
    EXPECT_NE(text.find("these 2 games stay in 2001.kvx"), std::string::npos) << text;
    EXPECT_NE(text.find(TeamName(pushedOut.AwayTeam) + " at " + TeamName(pushedOut.HomeTeam)), std::string::npos)
        << text;
    Load(1);
    EXPECT_EQ(messages.shown.size(), 2u);
}

// Every week of a load crowded: one message still, of a size a screen shows.
TEST_F(Loader, TheCrowdedWeeksMessageStaysSmallHoweverManyWeeksAreCrowded) {
    std::vector<GameRecord> s;
    for (int w = 1; w <= 19; ++w)
        for (int g = 0; g < 80; ++g) s.push_back(Game(2001, w, g, 100 + g));
    Write(2001, s);
    Load(1);
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& text = messages.shown[0].text;
    size_t lines = 1, games = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    for (size_t at = text.find("\r\nrecord "); at != std::string::npos; at = text.find("\r\nrecord ", at + 2)) ++games;
    EXPECT_LE(lines, 30u) << text;
    EXPECT_EQ(games, 10u) << text;
    EXPECT_EQ(text.find("Week 5 of 2001"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("... and 15 more weeks of more than 66 games.")) << text;
    Load(1);
    EXPECT_EQ(messages.shown.size(), 1u) << "the weeks not named were told too";
}

// Once the message's ten names are used, a week's games left out are counted,
// not listed: no "... and 1 more" under a sentence about one game.
TEST_F(Loader, AWeekPastTheNamedGamesCountsItsGamesLeftOut) {
    std::vector<GameRecord> s;
    for (int g = 0; g < 77; ++g) s.push_back(Game(2001, 1, g, 100 + g));  // 11 left out
    for (int g = 0; g < 67; ++g) s.push_back(Game(2001, 2, g, 100 + g));  // 1 left out
    for (int g = 0; g < 69; ++g) s.push_back(Game(2001, 3, g, 100 + g));  // 3 left out
    Write(2001, s);
    Load(1);
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& text = messages.shown[0].text;
    EXPECT_EQ(text.rfind("Week 1 of 2001 has more than 66 games, more than the tables hold; these 11 games stay in "
                         "2001.kvx but were not loaded:\r\nrecord 67: ",
                         0),
              0u)
        << text;
    size_t games = 0;
    for (size_t at = text.find("\r\nrecord "); at != std::string::npos; at = text.find("\r\nrecord ", at + 2)) ++games;
    EXPECT_EQ(games, 10u) << text;
    EXPECT_TRUE(text.ends_with("\r\nrecord 76: " + TeamName(175) + " at " + TeamName(75) +
                               "\r\n... and 1 more"
                               "\r\n\r\nWeek 2 of 2001 has more than 66 games, more than the tables hold; 1 game "
                               "stays in 2001.kvx but was not loaded."
                               "\r\n\r\nWeek 3 of 2001 has more than 66 games, more than the tables hold; 3 games "
                               "stay in 2001.kvx but were not loaded."))
        << text;
}

TEST_F(Loader, BadTeamRecordKeepsItsWeekAndSlotEmpty) {
    // Week 1 holds only a bad record, week 2 a bad record before a good one:
    // week 2 stays the second week, and the good game the second slot, as in the file.
    Write(2001, {Game(2001, 1, 1, 300), Game(2001, 2, -1, 4), Game(2001, 2, 5, 6), Game(2001, 3, 7, 8)});
    Load(1);
    EXPECT_EQ(weeks.items, (std::vector<std::string>{"Wk 1 of 2001", "Wk 2 of 2001", "Wk 3 of 2001"}));
    EXPECT_EQ(t.Game(0, 0, kAwayTeam), t.Game(0, 0, kHomeTeam));  // no game
    EXPECT_EQ(t.Game(1, 0, kAwayTeam), t.Game(1, 0, kHomeTeam));
    EXPECT_EQ(t.Game(1, 1, kHomeTeam), 5);
    EXPECT_EQ(t.Game(2, 0, kHomeTeam), 7);
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(Loader, DamagedTailIsReportedOnceAndNotLoaded) {
    Write(2001, Season(2001, 2, 2));
    std::filesystem::resize_file(dir / "2001.kvx", 4 * kRecordSize + 100);
    Load(1);
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Damaged season file");
    EXPECT_EQ(t.Game(1, 1, kWeek), 2);
    EXPECT_EQ(t.Game(1, 2, kWeek), 0);
}

TEST_F(Loader, SecondLoadFromAHandlerIsRefused) {
    Write(2001, Season(2001, 10, 5));
    splash.visible = true;
    LoadResult inner;
    shell.onMessagesRun = [&] {
        if (inner.outcome == LoadResult::NothingLoaded) {
            int16_t n = 1;
            inner = loader.LOAD_ARRAY(n, LoadRequest{dir.path(), "2001", [] { return 0.0; }});
        }
    };
    LoadResult outer = Load(1);
    EXPECT_EQ(inner.outcome, LoadResult::Refused);
    EXPECT_EQ(outer.outcome, LoadResult::Loaded);
    EXPECT_EQ(weeks.Count(), 10);
    EXPECT_FALSE(loader.IsLoading());
    EXPECT_EQ(Load(1).outcome, LoadResult::Loaded);
}

TEST_F(Loader, SplashStaysWhenAChildWindowHasTheFocus) {
    Write(2001, Season(2001, 2));
    shell.activeCaption = "Standings";
    Load(1);
    EXPECT_EQ(splash.unloads, 0);
}

TEST(DefaultWeek, CalendarRule) {
    auto at = [](int y, int m, int d) { return OleDateFromParts(y, m, d); };
    struct Case { double today; int start0, loaded; bool is2001; float week; };
    for (auto c : {Case{at(2001, 8, 29), 30, 44, true, 31}, {at(2001, 8, 29), 30, 44, false, 44},
                   {at(2001, 8, 30), 30, 44, true, 32}, {at(2001, 9, 4), 30, 44, true, 32},
                   {at(2001, 9, 5), 30, 44, true, 33}, {at(2001, 12, 25), 30, 49, true, 48},
                   {at(2001, 12, 26), 30, 49, true, 49}, {at(2002, 3, 1), 0, 19, true, 19},
                   // a short season: the rule's week 19 is clamped to the last loaded week
                   {at(2002, 3, 1), 30, 44, true, 44}, {at(2001, 12, 26), 30, 44, true, 44},
                   {at(2026, 10, 1), 30, 44, true, 44}, {at(1998, 10, 1), 0, 12, false, 12}})
        EXPECT_EQ(DefaultCurrentWeek(c.today, c.start0, c.loaded, c.is2001), c.week) << FormatMmDdYyyy(c.today);
}

TEST_F(Loader, LineOrTotalBeyondAnyBookIsNoLineAndReportedOnce) {
    std::vector<GameRecord> s = Season(2001, 2, 2);
    s[0].Line = Currency::FromScaled(std::numeric_limits<int64_t>::max());  // its sum with the total overflows
    s[0].OU = Currency::FromScaled(1);
    s[1].Line = Currency::FromDouble(-3);
    s[1].OU = Currency::FromDouble(90000000000);
    s[2].Line = Currency::FromDouble(-1000);  // the edge still counts
    s[2].OU = Currency::FromDouble(999.5);
    s[3].Line = Currency::FromDouble(7);
    s[3].OU = Currency::FromDouble(44);
    Write(2001, s);
    LoadResult r = Load(1);
    EXPECT_EQ(r.recordsLoaded, 4);
    EXPECT_EQ(t.Spread(0, 0), 0.f);
    EXPECT_EQ(t.Total(0, 1), 0.f);
    EXPECT_EQ(t.Spread(1, 0), -1000.f);
    EXPECT_EQ(t.Total(1, 1), 44.f);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("record 1 of 2001.kvx"), std::string::npos) << messages.shown[0].text;
}

// The damage stays in the file until the user mends it: each file is told of
// once a session, whether it loads again as the chosen season or an older one.
TEST_F(Loader, ADamagedLineIsToldOnceASessionForEachFile) {
    auto damaged = [](int year) {
        std::vector<GameRecord> s = Season(year, 2, 2);
        s[1].OU = Currency::FromDouble(5000);
        return s;
    };
    Write(2000, damaged(2000));
    Write(2001, Season(2001, 2, 2));
    Load(1);
    EXPECT_TRUE(messages.shown.empty());
    Load(2);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("record 2 of 2000.kvx"), std::string::npos) << messages.shown[0].text;
    Load(2);
    Load(1, 2000);
    EXPECT_EQ(messages.shown.size(), 1u) << messages.shown.back().text;

    Write(2001, damaged(2001));  // another file is told of in its turn
    Load(2);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find("record 2 of 2001.kvx"), std::string::npos) << messages.shown[1].text;
    Load(2);
    EXPECT_EQ(messages.shown.size(), 2u) << messages.shown.back().text;
}
