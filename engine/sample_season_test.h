#pragma once
// Generated seasons for the engine's larger tests and benchmarks, loaded the
// way the program loads them.
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/fixture_test.h"
#include "tools/season_gen.h"

namespace kvx::test {

// `seasons` seasons up to 2001 from the sample generator; weeks > 0 fixes
// their length.
inline void GenerateSeasons(SharedTables& t, int seasons, int weeks = 0, uint32_t seed = 7) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() /
                         ("kvx_gen_" + std::to_string(::getpid()) + "_" + std::to_string(seed) + "_" +
                          std::to_string(seasons));
    fs::create_directories(dir);
    tools::SeasonGenOptions options;
    options.seed = seed;
    if (weeks > 0) options.minWeeks = options.maxWeeks = weeks;
    tools::WriteSampleSeasons(dir, 2001 - seasons + 1, seasons, options);
    t.FormulaSettings.fill(0);
    tools::LoadSeasonsQuietly(t, dir, 2001, seasons);
    t.ConferenceCodes = kCodes;
    t.FormulaSettings.fill(0);
    fs::remove_all(dir);
}

}  // namespace kvx::test
