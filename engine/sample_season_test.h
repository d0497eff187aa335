#pragma once
// Generated seasons for the engine's larger tests and benchmarks: plausible
// scores, box scores and lines from fixed team strengths, the same on every
// run.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/fixture_test.h"

namespace kvx::test {

// `seasons` seasons of `weeks` weeks, `gamesPerWeek` games a week among 120
// teams, newest season last.
inline void GenerateSeasons(SharedTables& t, int seasons, int weeks, int gamesPerWeek = 50, uint32_t seed = 7) {
    MakeSeasons(t, std::vector<int>(seasons, weeks));
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
    constexpr int kTeams = 120;
    std::vector<int> strength(kTeams);
    for (auto& s : strength) s = uniform(-14, 14);
    for (int i = 0; i < kTeams; ++i) t.TeamConference[i] = kCodes[i % 12];
    for (int i = kTeams; i < kTeamCount; ++i) t.TeamConference[i] = "1AA";
    std::vector<int> order(kTeams);
    for (int w = 0; w < seasons * weeks; ++w) {
        for (int i = 0; i < kTeams; ++i) order[i] = i;
        for (int i = kTeams - 1; i > 0; --i) std::swap(order[i], order[uniform(0, i)]);
        for (int s = 0; s < gamesPerWeek && 2 * s + 1 < kTeams; ++s) {
            const int away = order[2 * s], home = order[2 * s + 1];
            const int edge = strength[home] - strength[away] + 3;
            int hp = std::max(0, 24 + edge / 2 + uniform(-14, 14));
            int ap = std::max(0, 24 - edge / 2 + uniform(-14, 14));
            if (hp + ap == 0) hp = 3;
            Box hb, ab;
            hb.rushYds = 60 + hp * 4 + uniform(0, 80);
            hb.passYds = 80 + hp * 5 + uniform(0, 120);
            hb.rushAtt = 25 + uniform(0, 20);
            hb.passAtt = 20 + uniform(0, 20);
            hb.comp = hb.passAtt / 2 + uniform(0, 5);
            hb.ints = uniform(0, 3);
            hb.fumLost = uniform(0, 2);
            hb.firstDowns = 10 + uniform(0, 15);
            hb.top = 1500 + uniform(0, 600);
            ab.rushYds = 60 + ap * 4 + uniform(0, 80);
            ab.passYds = 80 + ap * 5 + uniform(0, 120);
            ab.rushAtt = 25 + uniform(0, 20);
            ab.passAtt = 20 + uniform(0, 20);
            ab.comp = ab.passAtt / 2 + uniform(0, 5);
            ab.ints = uniform(0, 3);
            ab.fumLost = uniform(0, 2);
            ab.firstDowns = 10 + uniform(0, 15);
            ab.top = 3600 - hb.top;
            AddGame(t, w, s, away, home, ap, hp, hb, ab, uniform(0, 19) != 0);
            // Half-point and whole-point lines, so pushes happen too.
            t.Spread(w, s) = -static_cast<float>(edge + uniform(-3, 3)) - (uniform(0, 1) ? 0.5f : 0.0f);
            t.Total(w, s) = static_cast<float>(40 + uniform(0, 20)) + (uniform(0, 1) ? 0.5f : 0.0f);
            for (int k = kInjuries; k <= kSituation; ++k) t.Game(w, s, k) = static_cast<int16_t>(uniform(-2, 2));
        }
    }
}

}  // namespace kvx::test
