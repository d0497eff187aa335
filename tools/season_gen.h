#pragma once
// Development tool: deterministic, plausible season files for tests, benchmarks
// and the sample program folder. Same year and seed, same bytes, on every
// machine (own random generator, no library distributions).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "season/season_file.h"

namespace kvx::tools {

struct SeasonGenOptions {
    uint32_t seed = 1;
    int minWeeks = 12;          // weeks of the season, the last one the bowl week
    int maxWeeks = 15;
    int unplayedAtEnd = 2;      // games of the last week left without a score
    int maxGamesPerWeek = 60;   // below the table's 66 slots
    // What real season files hold and the sample leaves out. Week 1 with this
    // many games (0: as generated); real first weeks have 67 to 70, more than
    // the table's 66 slots.
    int firstWeekGames = 0;
    // One game of week 2 whose away team number lies outside the team table.
    bool badTeamNumber = false;
    // One game of week 3 whose line lies beyond 1000 points.
    bool hugeLine = false;
};

// The team number badTeamNumber writes.
inline constexpr int kBadTeamNumber = 300;

// Small deterministic generator (splitmix64).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    int Int(int lo, int hi);    // inclusive
    double Unit();              // [0, 1)
    double Normal();            // mean 0, deviation 1
    bool Chance(double p) { return Unit() < p; }

private:
    uint64_t state_;
};

// One season, sorted by week, games of a week contiguous.
std::vector<GameRecord> GenerateSeason(int year, const SeasonGenOptions& options = {});

// Writes <year>.kvx for firstYear .. firstYear + count - 1 into folder.
FileStatus WriteSampleSeasons(const std::filesystem::path& folder, int firstYear, int count,
                              const SeasonGenOptions& options = {});

// Loads `count` seasons up to `chosenYear` from `folder` into the tables the way
// the main frame does, without windows: for tests and benchmarks of code that
// reads the tables. Returns the week labels in week index order.
std::vector<std::string> LoadSeasonsQuietly(SharedTables& tables, const std::filesystem::path& folder,
                                            int chosenYear, int count);

// One line of a weekly statistics file (*.C01) for a record: the 43 values in
// the file's order, the last being the line flag (1 new, -1 remove, 0 update).
std::string ImportLineOf(const GameRecord& rec, int flag = 0);

}  // namespace kvx::tools
