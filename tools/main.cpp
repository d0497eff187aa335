// kvx-gen-seasons <folder> <first-year> <count> [seed] [options]
// Writes plausible sample season files for development and demonstration; the
// options add what real season files hold.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/season_gen.h"

namespace {

// Returns the exit code 2, so that main can print the text and leave in one statement.
int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s <folder> <first-year> <count> [seed] [--week1-games N] [--bad-team] [--huge-line]\n"
                 "  --week1-games N  week 1 of each season holds N games (1..120; real ones hold 67 to 70,\n"
                 "                   more than Korvex's 66 slots)\n"
                 "  --bad-team       one game of week 2 has a team number outside the team table\n"
                 "  --huge-line      one game of week 3 has a line beyond 1000 points\n",
                 program);
    return 2;
}

}  // namespace

// Exit codes: 0 when the files are written, 1 when writing fails, 2 for wrong arguments. Options
// may stand anywhere among the positional arguments.
int main(int argc, char** argv) {
    kvx::tools::SeasonGenOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Without a value after it, the option fails this test and ends in the branch for unknown
        // options, which prints the usage.
        if (arg == "--week1-games" && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            // Trailing text such as "12x" leaves end before the terminator. An empty value parses
            // as 0 and fails the lower bound.
            if (*end != '\0' || n < 1 || n > 120) return Usage(argv[0]);
            options.firstWeekGames = static_cast<int>(n);
        } else if (arg == "--bad-team") {
            options.badTeamNumber = true;
        } else if (arg == "--huge-line") {
            options.hugeLine = true;
        } else if (arg.rfind("--", 0) == 0) {
            return Usage(argv[0]);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() < 3 || positional.size() > 4) return Usage(argv[0]);
    int first = std::atoi(positional[1].c_str());
    int count = std::atoi(positional[2].c_str());
    // atoi gives 0 for text that is no number, which both ranges refuse.
    if (first < 1900 || first > 2100 || count < 1 || count > 50) {
        std::fprintf(stderr, "first year 1900..2100 and count 1..50 expected\n");
        return 2;
    }
    // Text that is no number gives seed 0; without the argument the default seed of the options
    // stays.
    if (positional.size() == 4) options.seed = static_cast<uint32_t>(std::strtoul(positional[3].c_str(), nullptr, 10));
    kvx::FileStatus st = kvx::tools::WriteSampleSeasons(positional[0], first, count, options);
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message.c_str());
        return 1;
    }
    std::printf("wrote %d season files from %d into %s\n", count, first, positional[0].c_str());
    return 0;
}
