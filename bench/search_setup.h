#pragma once
// The tester's formula search workload, shared by the engine's benchmarks and
// the tester's run path.
#include "engine/dezarirar.h"
#include "engine/sample_season_test.h"

namespace kvx {

// The formula search of the tester over the latest season's weeks 3 to 15.
// Argument 0: a reduced range that keeps a bench run short; 1: the full
// 3,742,200-combination search.
struct SearchSetup {
    SharedTables t;
    FormulaVector from{}, to{};
    LimitsArray limits{0, 1000, 50, 100, 20};
    explicit SearchSetup(bool full) {
        test::GenerateSeasons(t, 2, 15);
        const int first = t.SeasonStart[0];
        from[13] = static_cast<float>(first + 3);
        to[13] = static_cast<float>(first + 15);
        auto range = [&](int slot, float lo, float hi) {
            from[slot] = lo;
            to[slot] = hi;
        };
        if (full) {
            range(9, 3, 6), range(0, 0, 6), range(1, 1, 5), range(2, 8, 18), range(3, 30, 70), range(6, 30, 70),
                range(7, 0, 5), range(8, 0.8f, 1.2f);
        } else {
            range(9, 3, 3), range(0, 0, 1), range(1, 1, 5), range(2, 8, 18), range(3, 50, 60), range(6, 40, 50),
                range(7, 0, 1), range(8, 1.0f, 1.1f);
        }
        from[4] = 100 - from[3], to[4] = 100 - to[3];
        from[5] = 100 - from[6], to[5] = 100 - to[6];
        t.FormulaSettings = from;
    }
};

}  // namespace kvx
