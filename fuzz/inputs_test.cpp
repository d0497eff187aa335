#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/targets.h"

namespace fs = std::filesystem;

// Every seed and every input a fuzzer once found a fault with goes through its
// reader on each ordinary test run, so a mended fault stays mended.
TEST(FuzzInputs, SeedsAndRegressionsRunCleanly) {
    const fs::path root = fs::path(KVX_FUZZ_INPUTS);
    int inputs = 0;
    for (const auto& target : kvx::fuzz::Targets()) {
        for (const char* kind : {"seeds", "regressions"}) {
            const fs::path folder = root / kind / std::string(target.name);
            if (!fs::is_directory(folder)) continue;
            for (const auto& e : fs::directory_iterator(folder)) {
                std::ifstream in(e.path(), std::ios::binary);
                std::stringstream s;
                s << in.rdbuf();
                const std::string bytes = s.str();
                SCOPED_TRACE(e.path().string());
                target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
                ++inputs;
            }
        }
        EXPECT_TRUE(fs::is_directory(root / "seeds" / std::string(target.name))) << target.name << " has no seeds";
    }
    EXPECT_GT(inputs, 0);
}
