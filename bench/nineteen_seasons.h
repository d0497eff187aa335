#pragma once
// Nineteen generated seasons (1983 to 2001), loaded once per bench program the
// way the frame loads them, the current week the last loaded one.
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "season/tables.h"
#include "tools/season_gen.h"

namespace kvx::bench {

struct LoadedSeasons {
    SharedTables tables;
    std::vector<std::string> labels;  // the week chooser's entries

    LoadedSeasons() {
        constexpr int kSeasons = 19, kFirstYear = 1983;
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / ("kvx_bench_seasons_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        tools::WriteSampleSeasons(folder, kFirstYear, kSeasons);
        labels = tools::LoadSeasonsQuietly(tables, folder, kFirstYear + kSeasons - 1, kSeasons);
        tables.FormulaSettings[13] = static_cast<float>(labels.size());
        fs::remove_all(folder);
    }
};

inline LoadedSeasons& NineteenSeasons() {
    static LoadedSeasons loaded;
    return loaded;
}

}  // namespace kvx::bench
