// kvx-gen-seasons <folder> <first-year> <count> [seed]
// Writes plausible sample season files for development and demonstration.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/season_gen.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: %s <folder> <first-year> <count> [seed]\n", argv[0]);
        return 2;
    }
    int first = std::atoi(argv[2]);
    int count = std::atoi(argv[3]);
    if (first < 1900 || first > 2100 || count < 1 || count > 50) {
        std::fprintf(stderr, "first year 1900..2100 and count 1..50 expected\n");
        return 2;
    }
    kvx::tools::SeasonGenOptions options;
    if (argc == 5) options.seed = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    kvx::FileStatus st = kvx::tools::WriteSampleSeasons(argv[1], first, count, options);
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message.c_str());
        return 1;
    }
    std::printf("wrote %d season files from %d into %s\n", count, first, argv[1]);
    return 0;
}
