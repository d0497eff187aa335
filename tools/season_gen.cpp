/*
 * Makes up football seasons from a year and a seed, writes them as season files, and offers
 * helpers that load such files without windows and turn a record into an import line.
 * GenerateSeason rates the teams, pairs them week by week, and has FillGame derive line, scores
 * and statistics from the ratings; the wins counted on the way choose the teams of the last week.
 * The pairings and games of a season draw from one Random in a fixed order, so an added, dropped
 * or moved draw changes what follows it. Team strengths use generators of their own and stay the
 * same when that happens.
 */
#include "tools/season_gen.h"

#include <algorithm>
#include <cmath>

#include "platform/shell.h"
#include "season/loader.h"
#include "season/teams.h"

namespace kvx::tools {

namespace fs = std::filesystem;

// The state moves on by a fixed odd step and the output is a scrambled copy of it. The arithmetic
// relies on unsigned 64-bit wraparound, which is the same on every machine.
uint64_t Random::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Needs lo <= hi, since the span is the divisor. Int(18, 25) takes the remainder by 8 and so gives
// 18 to 25.
int Random::Int(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53; the largest
// result is therefore still below 1.
double Random::Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

double Random::Normal() {
    // Sum of twelve uniforms: close enough to normal and free of libm
    // differences between machines.
    double s = 0;
    for (int i = 0; i < 12; ++i) s += Unit();
    // A uniform has mean 1/2 and variance 1/12, so twelve of them have mean 6 and variance 1.
    // Results stay within -6 and 6, and one call uses twelve draws.
    return s - 6.0;
}

namespace {

// Turns two numbers into one seed. The extra pass through Random keeps neighbouring years or teams
// from starting on similar sequences.
uint64_t Mix(uint64_t a, uint64_t b) {
    Random r(a * 0x100000001B3ull ^ (b + 0x632BE59BD9B4E019ull));
    return r.Next();
}

template <typename T>
void Shuffle(std::vector<T>& v, Random& rng) {
    // Fisher-Yates from the back: place i - 1 swaps with a random place at or before it.
    // std::shuffle may order the same input differently from one standard library to another.
    // Lists of none or one use no draw.
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[static_cast<size_t>(rng.Int(0, static_cast<int>(i) - 1))]);
}

// Rounds halves upward and limits the value while it is still a double, so the cast to int cannot
// overflow.
int Clamp(double v, int lo, int hi) {
    return static_cast<int>(std::clamp(std::floor(v + 0.5), static_cast<double>(lo), static_cast<double>(hi)));
}

// A team's strength: a lasting part per team and a drift per season.
double Strength(int team, int year, uint32_t seed, bool lowerDivision) {
    // The year is left out of this seed, which gives a team the same lasting part in every season.
    Random lasting(Mix(static_cast<uint64_t>(team) + 1, seed));
    Random season(Mix(static_cast<uint64_t>(team) * 4001 + static_cast<uint64_t>(year), seed));
    double s = lasting.Normal() * 0.8 + season.Normal() * 0.4;
    // FillGame counts 10 points per unit of strength, so 1.6 puts a lower division team 16 points
    // behind.
    return lowerDivision ? s - 1.6 : s;
}

// Points built from touchdowns and field goals.
int FootballScore(double expected, Random& rng) {
    double p = std::max(0.0, expected + rng.Normal() * 8.0);
    int td = static_cast<int>(p / 7.0);
    // What is left after the touchdowns is below 7 and is rounded to field goals. For p = 26 there
    // are 3 touchdowns, 5 points remain, 5 / 3 rounds to 2, and the score is 27.
    int fg = Clamp((p - td * 7.0) / 3.0, 0, 3);
    int score = td * 7 + fg * 3;
    // Without a touchdown the score could be 0, and taking one off would make it negative.
    if (td > 0 && rng.Chance(0.08)) score -= 1;  // a missed kick
    if (rng.Chance(0.02)) score += 2;             // a safety
    return std::min(score, 99);
}

struct Box {
    int ry, py, ra, pa, pc, ints, fum, fumL, fd, pen, penY, sk, skY, retY;
};

// Works back from the points to yards and from yards to the counts, so that a high score comes
// with matching statistics. Later fields use earlier ones: attempts need the passing yards,
// completions the attempts, and penalty and sack yards their counts.
Box BoxScore(int points, Random& rng) {
    Box b{};
    double yards = std::max(120.0, 160.0 + 9.0 * points + rng.Normal() * 45.0);
    double passShare = std::clamp(0.5 + rng.Normal() * 0.12, 0.2, 0.8);
    b.py = Clamp(yards * passShare, 20, 650);
    b.ry = Clamp(yards - b.py, -20, 500);
    b.pa = Clamp(b.py / 12.5 + rng.Normal() * 4.0, 8, 70);
    // Completions may not exceed attempts; the same kind of limit holds lost fumbles to the
    // fumbles further down.
    b.pc = std::min(b.pa, Clamp(b.pa * (0.55 + rng.Normal() * 0.08), 3, 60));
    b.ra = Clamp(std::max(b.ry, 30) / 4.3 + rng.Normal() * 4.0, 15, 75);
    b.fd = Clamp(yards / 16.5 + rng.Normal() * 2.0, 5, 40);
    // The absolute value of a normal draw makes small counts common and negative ones impossible.
    b.ints = Clamp(std::fabs(rng.Normal()) * 1.3, 0, 5);
    b.fum = Clamp(std::fabs(rng.Normal()) * 2.0, 0, 6);
    b.fumL = std::min(b.fum, Clamp(b.fum * rng.Unit(), 0, 6));
    b.pen = Clamp(7.0 + rng.Normal() * 2.5, 1, 18);
    b.penY = Clamp(b.pen * (8.0 + rng.Normal() * 1.5), 5, 180);
    b.sk = Clamp(std::fabs(rng.Normal()) * 2.2, 0, 9);
    b.skY = Clamp(b.sk * (7.0 + rng.Normal()), 0, 90);
    b.retY = Clamp(90.0 + rng.Normal() * 35.0, 0, 300);
    return b;
}

// Rounds to the nearest half: 7.3 becomes 14.6, then 15, then 7.5.
double HalfPoint(double v) { return std::floor(v * 2.0 + 0.5) / 2.0; }

// Strengths are indexed by team number. Teams that GenerateSeason passes over keep 0.
struct Ratings {
    int year;
    uint32_t seed;
    std::vector<double> strength = std::vector<double>(kTeamCount, 0.0);
};

// Both team numbers must be set in g and lie inside the table, since they index the strengths at
// once.
void FillGame(GameRecord& g, const Ratings& ratings, bool neutral, bool lowerDivisionGame, Random& rng) {
    double home = ratings.strength[static_cast<size_t>(g.HomeTeam)];
    double away = ratings.strength[static_cast<size_t>(g.AwayTeam)];
    // The home side gets 3 points except on neutral ground. A home team stronger by 0.5 is
    // expected to win by 3 + 5 = 8.
    double margin = (neutral ? 0.0 : 3.0) + 10.0 * (home - away);
    double total = 50.0 + 4.0 * (home + away) + rng.Normal() * 4.0;
    total = std::clamp(total, 30.0, 80.0);
    g.HasHomeTeam = neutral ? 0 : -1;
    if (!lowerDivisionGame) {
        // The line is negative when the home team is favoured, so an expected margin of 8 gives
        // about -8. Lower division games skip this block and keep the record's default line and
        // total.
        g.Line = Currency::FromDouble(-HalfPoint(margin + rng.Normal() * 1.5));
        g.OU = Currency::FromDouble(HalfPoint(total + rng.Normal() * 2.0));
    }
    // Splits the total so that the two expectations differ by the margin: 50 and 8 give 29 and 21.
    int hs = FootballScore((total + margin) / 2.0, rng);
    int as = FootballScore((total - margin) / 2.0, rng);
    // From 1996 on a tie is broken by giving one side 7 or 3 more points. C++17 evaluates the
    // right side first, so the draw for the points comes before the draw for the team.
    if (hs == as && ratings.year >= 1996) (rng.Chance(0.5) ? hs : as) += rng.Chance(0.6) ? 7 : 3;
    g.HScore = static_cast<uint8_t>(hs);
    g.AScore = static_cast<uint8_t>(as);

    Box h = BoxScore(hs, rng), a = BoxScore(as, rng);
    g.HRY = static_cast<int16_t>(h.ry), g.HPY = static_cast<int16_t>(h.py);
    g.HRA = static_cast<uint8_t>(h.ra), g.HPA = static_cast<uint8_t>(h.pa), g.HPC = static_cast<uint8_t>(h.pc);
    g.HInt = static_cast<uint8_t>(h.ints), g.HFum = static_cast<uint8_t>(h.fum), g.HFumL = static_cast<uint8_t>(h.fumL);
    g.HSk = static_cast<uint8_t>(h.sk), g.HSkY = static_cast<int16_t>(h.skY), g.HFD = static_cast<uint8_t>(h.fd);
    g.Hpen = static_cast<uint8_t>(h.pen), g.HPenY = static_cast<int16_t>(h.penY), g.HRetY = static_cast<int16_t>(h.retY);
    g.ARY = static_cast<int16_t>(a.ry), g.APY = static_cast<int16_t>(a.py);
    g.ARA = static_cast<uint8_t>(a.ra), g.APA = static_cast<uint8_t>(a.pa), g.APC = static_cast<uint8_t>(a.pc);
    g.AInt = static_cast<uint8_t>(a.ints), g.AFum = static_cast<uint8_t>(a.fum), g.AFumL = static_cast<uint8_t>(a.fumL);
    g.ASk = static_cast<uint8_t>(a.sk), g.ASkY = static_cast<int16_t>(a.skY), g.AFD = static_cast<uint8_t>(a.fd);
    g.APen = static_cast<uint8_t>(a.pen), g.APenY = static_cast<int16_t>(a.penY), g.ARetY = static_cast<int16_t>(a.retY);
    // Possession in seconds of a 3600 second game: 18 seconds for each rushing attempt more than
    // the opponent, held between 21 and 39 minutes. Ten more attempts give 1980, or 33:00, before
    // the random part, and the away team gets the remaining 27:00.
    int homeTop = Clamp(1800.0 + 90.0 * (h.ra - a.ra) / 5.0 + rng.Normal() * 150.0, 1260, 2340);
    g.HTOPM = static_cast<uint8_t>(homeTop / 60), g.HTOPS = static_cast<uint8_t>(homeTop % 60);
    g.ATOPM = static_cast<uint8_t>((3600 - homeTop) / 60), g.ATOPS = static_cast<uint8_t>((3600 - homeTop) % 60);
}

// Builds a fresh record and copies over only what is known before kickoff, including the line and
// the total. A new field of that kind must be added to this list or it is lost for unplayed games.
void ClearResult(GameRecord& g) {
    GameRecord blank;
    blank.Year = g.Year, blank.HasHomeTeam = g.HasHomeTeam, blank.Week = g.Week, blank.Date = g.Date;
    blank.HomeTeam = g.HomeTeam, blank.AwayTeam = g.AwayTeam, blank.Line = g.Line, blank.OU = g.OU;
    g = blank;
}

// More games for a crowded week: the teams without a game meet, the lower
// division's first; when they run out, teams play a second game.
void AddGamesUpTo(std::vector<std::pair<int, int>>& pairs, std::vector<bool>& lowerGame, int wanted,
                  const std::vector<int>& top, const std::vector<int>& lower, Random& rng) {
    std::vector<bool> playing(kTeamCount, false);
    for (const auto& [home, away] : pairs) playing[static_cast<size_t>(home)] = playing[static_cast<size_t>(away)] = true;
    std::vector<int> idle;
    for (const std::vector<int>* group : {&lower, &top})
        for (int t : *group)
            if (!playing[static_cast<size_t>(t)]) idle.push_back(t);
    size_t next = 0;
    while (static_cast<int>(pairs.size()) < wanted) {
        int home, away;
        // Takes two idle teams at a time; a single one left over is passed by. With the lower
        // division listed first, at most one of these pairs mixes the divisions.
        if (next + 1 < idle.size()) {
            home = idle[next++];
            away = idle[next++];
        } else {
            home = top[static_cast<size_t>(rng.Int(0, static_cast<int>(top.size()) - 1))];
            // Draws again until the opponent differs, which needs at least two teams in top.
            do away = top[static_cast<size_t>(rng.Int(0, static_cast<int>(top.size()) - 1))];
            while (away == home);
        }
        pairs.emplace_back(home, away);
        auto isLower = [&lower](int t) { return std::find(lower.begin(), lower.end(), t) != lower.end(); };
        // Must grow in step with pairs, because GenerateSeason reads both by the same index.
        lowerGame.push_back(isLower(home) || isLower(away));
    }
}

}  // namespace

std::vector<GameRecord> GenerateSeason(int year, const SeasonGenOptions& o) {
    Random rng(Mix(static_cast<uint64_t>(year), o.seed));
    Ratings ratings{year, o.seed};
    std::vector<int> top, lower;
    for (int t = 0; t < kTeamCount; ++t) {
        // Numbers without a real team name get no games and no strength.
        if (TeamName(t).empty() || TeamName(t) == "Other") continue;
        bool isLower = TeamConferenceCode(t, year) == "1AA";
        (isLower ? lower : top).push_back(t);
        ratings.strength[static_cast<size_t>(t)] = Strength(t, year, o.seed, isLower);
    }

    const int weeks = rng.Int(o.minWeeks, o.maxWeeks);
    // Week 1 on the first Saturday from 30 August; day 0 of the date count
    // (30 Dec 1899) was a Saturday.
    double firstSaturday = OleDateFromParts(year, 8, 30);
    while (static_cast<int64_t>(firstSaturday) % 7 != 0) firstSaturday += 1;

    std::vector<int> wins(kTeamCount, 0), played(kTeamCount, 0);
    std::vector<GameRecord> games;
    for (int week = 1; week <= weeks; ++week) {
        std::vector<GameRecord> thisWeek;
        const bool bowls = week == weeks;
        const double saturday = bowls ? OleDateFromParts(year, 12, 29) : firstSaturday + 7.0 * (week - 1);
        std::vector<std::pair<int, int>> pairs;  // home, away
        std::vector<bool> lowerGame;
        if (bowls) {
            // Ranks by whole win percentages. The stable sort leaves equal teams in team number
            // order, so ties come out the same with every standard library, and a team without
            // games counts as 0.
            std::vector<int> ranked = top;
            std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) {
                return wins[static_cast<size_t>(a)] * 100 / std::max(1, played[static_cast<size_t>(a)]) >
                       wins[static_cast<size_t>(b)] * 100 / std::max(1, played[static_cast<size_t>(b)]);
            });
            int bowlGames = rng.Int(18, 25);
            // Keeps two teams for each bowl game, 36 to 50 in all, or fewer when there are not
            // enough.
            ranked.resize(std::min(ranked.size(), static_cast<size_t>(bowlGames * 2)));
            // Without this the best team would always meet the second best.
            Shuffle(ranked, rng);
            for (size_t i = 0; i + 1 < ranked.size(); i += 2) {
                pairs.emplace_back(ranked[i], ranked[i + 1]);
                lowerGame.push_back(false);
            }
        } else {
            std::vector<int> playing;
            const double bye = week == 1 ? 0.35 : 0.12;
            for (int t : top)
                if (!rng.Chance(bye)) playing.push_back(t);
            Shuffle(playing, rng);
            std::vector<int> lowerPool = lower;
            Shuffle(lowerPool, rng);
            size_t nextLower = 0;
            size_t i = 0;
            while (i < playing.size()) {
                // The last team of an odd list needs a lower division opponent. In the first four
                // weeks others may get one too; later weeks make no draw here.
                bool againstLower = i + 1 == playing.size() || (week <= 4 && rng.Chance(0.12));
                if (againstLower && nextLower < lowerPool.size()) {
                    pairs.emplace_back(playing[i], lowerPool[nextLower++]);
                    lowerGame.push_back(true);
                    i += 1;
                } else if (i + 1 < playing.size()) {
                    pairs.emplace_back(playing[i], playing[i + 1]);
                    lowerGame.push_back(false);
                    i += 2;
                } else {
                    // One team is left and the lower division pool is used up, so it sits out the
                    // week.
                    i += 1;
                }
            }
        }
        int gamesWanted = o.maxGamesPerWeek;
        if (week == 1 && o.firstWeekGames > 0) {
            gamesWanted = o.firstWeekGames;
            AddGamesUpTo(pairs, lowerGame, gamesWanted, top, lower, rng);
        }
        // Pairs beyond the wanted number are dropped before they are played, so they count in
        // neither wins nor played.
        for (size_t p = 0; p < pairs.size() && static_cast<int>(thisWeek.size()) < gamesWanted; ++p) {
            GameRecord g;
            g.Year = static_cast<int16_t>(year);
            g.Week = static_cast<uint8_t>(week);
            double day = saturday;
            if (!bowls && rng.Chance(0.06)) day -= rng.Int(1, 2);  // Thursday and Friday games
            // Bowl dates run from 20 December to 1 January.
            if (bowls) day += rng.Int(-9, 3);
            g.Date = day;
            g.HomeTeam = static_cast<int16_t>(pairs[p].first);
            g.AwayTeam = static_cast<int16_t>(pairs[p].second);
            bool neutral = bowls || rng.Chance(0.03);
            FillGame(g, ratings, neutral, lowerGame[p], rng);
            // A tie, possible before 1996, has no winner but still counts as played for both
            // teams.
            int winner = g.HScore > g.AScore ? g.HomeTeam : g.AScore > g.HScore ? g.AwayTeam : -1;
            if (winner >= 0) ++wins[static_cast<size_t>(winner)];
            ++played[static_cast<size_t>(g.HomeTeam)];
            ++played[static_cast<size_t>(g.AwayTeam)];
            thisWeek.push_back(g);
        }
        if (bowls) {
            int left = std::min(o.unplayedAtEnd, static_cast<int>(thisWeek.size()));
            // Clears from the end of the list backwards. The games were generated in full first,
            // so the number left unplayed does not alter any draw.
            for (int k = 0; k < left; ++k) ClearResult(thisWeek[thisWeek.size() - 1 - static_cast<size_t>(k)]);
        }
        // Comes after FillGame and the counting, both of which use the team number as an index.
        if (week == 2 && o.badTeamNumber && !thisWeek.empty())
            thisWeek[thisWeek.size() / 2].AwayTeam = static_cast<int16_t>(kBadTeamNumber);
        if (week == 3 && o.hugeLine)
            for (GameRecord& g : thisWeek)
                if (!g.Line.IsZero()) {
                    // Only the first game that has a line is changed; games without one, such as
                    // those against the lower division, are passed over.
                    g.Line = Currency::FromDouble(-1500.0);
                    break;
                }
        games.insert(games.end(), thisWeek.begin(), thisWeek.end());
    }
    return games;
}

FileStatus WriteSampleSeasons(const fs::path& folder, int firstYear, int count, const SeasonGenOptions& options) {
    // With an error_code create_directories does not throw, and a folder that already exists is no
    // error.
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (int year = firstYear; year < firstYear + count; ++year) {
        FileStatus st = WriteAllRecords(folder / (std::to_string(year) + ".kvx"), GenerateSeason(year, options));
        // Stops at the first file that fails; files of earlier years stay in the folder.
        if (!st) return st;
    }
    return {};
}

std::vector<std::string> LoadSeasonsQuietly(SharedTables& tables, const fs::path& folder, int chosenYear,
                                            int count) {
    // These objects take the place of message boxes, week list, splash and shell, so that the
    // loader can run without a user.
    ScriptedMessages messages;
    MemoryChooserList weeks;
    ScriptedSplash splash;
    ScriptedShell shell;
    SeasonLoader loader(tables, LoadServices{messages, weeks, splash, shell});
    tables.SeasonYear = static_cast<int16_t>(chosenYear);
    int16_t n = static_cast<int16_t>(count);
    loader.LOAD_ARRAY(n, LoadRequest{folder, std::to_string(chosenYear)});
    return weeks.items;
}

// The away team's values come before the home team's throughout. The date is quoted and has no
// leading zeros, as in "9/5/1998". Byte-sized fields come out as digits because to_string promotes
// them to int.
std::string ImportLineOf(const GameRecord& r, int flag) {
    CivilDate d = OleDateToParts(r.Date);
    std::string date = "\"" + std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year) + "\"";
    std::vector<std::string> v = {
        std::to_string(r.Year), std::to_string(r.Week), date, std::to_string(r.Byte16),
        std::to_string(r.AwayTeam), std::to_string(r.HomeTeam), DoubleText(r.Line.ToDouble()),
        DoubleText(r.OU.ToDouble()), std::to_string(r.AScore), std::to_string(r.HScore),
        std::to_string(r.ARY), std::to_string(r.ARA), std::to_string(r.APC), std::to_string(r.APA),
        std::to_string(r.APY), std::to_string(r.AInt), std::to_string(r.AFum), std::to_string(r.AFumL),
        std::to_string(r.APen), std::to_string(r.APenY), std::to_string(r.ARetY), std::to_string(r.AFD),
        std::to_string(r.ASk), std::to_string(r.ASkY), std::to_string(r.ATOPM), std::to_string(r.ATOPS),
        std::to_string(r.HRY), std::to_string(r.HRA), std::to_string(r.HPC), std::to_string(r.HPA),
        std::to_string(r.HPY), std::to_string(r.HInt), std::to_string(r.HFum), std::to_string(r.HFumL),
        std::to_string(r.Hpen), std::to_string(r.HPenY), std::to_string(r.HRetY), std::to_string(r.HFD),
        std::to_string(r.HSk), std::to_string(r.HSkY), std::to_string(r.HTOPM), std::to_string(r.HTOPS),
        std::to_string(flag)};
    std::string line;
    // The comma goes before every value but the first, so the line neither starts nor ends with
    // one.
    for (size_t i = 0; i < v.size(); ++i) line += (i ? "," : "") + v[i];
    return line;
}

}  // namespace kvx::tools
