/*
 * Finds a formula for each listed game by a limited search and predicts the game with it.
 * SmartWeekGames turns the running week number into a week of one season file and lists that
 * week's games. RunSmartWeek fixes the search limits once, then takes each game through search,
 * merge into the snapshot, optional saving and prediction, handing every finished result to the
 * callback before the next game starts. The set of file names already used carries over from game
 * to game.
 */
#include "windows/predictions/core/smart.h"

#include <cmath>

#include "engine/formula_file.h"
#include "output/core/replace_file.h"
#include "platform/files.h"
#include "platform/services.h"
#include "platform/values.h"
#include "season/procedures.h"
#include "season/season_file.h"
#include "windows/predictions/core/worker_engine.h"

namespace kvx::predict {

namespace fs = std::filesystem;

namespace {

// Cutting to three characters lets different teams share a part: 123 and 1234 both give "123".
// File names built from it can therefore collide.
std::string TeamPart(int team) {
    std::string s;
    for (char c : std::to_string(team))
        if (c != '.' && c != ' ') s += c;
    return s.substr(0, 3);
}

}  // namespace

// Slots not assigned here keep the zero they start with, so slots 15-17 are 0 in a totals search.
SmartRanges SmartSearchRanges(const FormulaVector& settings, bool totals, bool pool) {
    SmartRanges r;
    struct Range {
        float sidesFrom, sidesTo, totalsFrom, totalsTo;
    };
    // Rows 3 and 4 add up to 100 at both ends, and so do rows 5 and 6. One row of each pair
    // therefore runs downwards, as 70 to 30.
    static const Range kRanges[10] = {
        {5, 8, 3, 5},     {1, 5, 2, 4},     {4, 10, 4, 8},    {30, 70, 40, 60},  {70, 30, 60, 40},
        {70, 30, 60, 40}, {30, 70, 40, 60}, {4, 7, 6, 8},     {0.8f, 1.2f, 0.8f, 1.2f}, {3, 5, 5, 8},
    };
    for (size_t k = 0; k < 10; ++k) {
        r.from[k] = totals ? kRanges[k].totalsFrom : kRanges[k].sidesFrom;
        r.to[k] = totals ? kRanges[k].totalsTo : kRanges[k].sidesTo;
    }
    // Must follow the table loop, whose values for slots 1 and 2 it replaces with fixed ones.
    if (pool) {
        r.from[1] = r.to[1] = 0;
        r.from[2] = r.to[2] = 99;
    }
    for (size_t k : {10, 11, 12}) r.from[k] = r.to[k] = settings[k];
    if (!totals)
        for (size_t k : {15, 16, 17}) r.from[k] = r.to[k] = settings[k];
    r.from[14] = r.to[14] = totals ? 1.f : 0.f;
    // The weeks searched end just before the current one. For week 7, sides reach back 4 weeks to
    // 3-6 and totals 3 weeks to 4-6; in week 3 the start is held at 1, giving 1-2.
    const int c = static_cast<int>(RoundHalfEven(settings[13]));
    const int back = totals ? 3 : 4;
    r.from[13] = static_cast<float>(c >= back + 1 ? c - back : 1);
    r.to[13] = static_cast<float>(c - 1);
    // Week 1 has no earlier week, and the lines above would give 1 to 0, so both ends become the
    // week itself.
    if (c <= 1) r.from[13] = r.to[13] = static_cast<float>(c);
    r.from[24] = r.to[24] = -1;
    return r;
}

std::string SmartFileName(float week, int home, int away) {
    return "W" + FloatText(week) + TeamPart(home) + TeamPart(away) + ".FLA";
}

// The name must contain a dot, since the extension is cut at the last one. Only names in the set
// are checked, not the files in the folder.
std::string UniqueSmartFileName(const std::string& name, std::set<std::string>& written) {
    std::string taken = name;
    const std::string stem = name.substr(0, name.rfind('.')), ext = name.substr(name.rfind('.'));
    for (int n = 2; written.count(taken); ++n) taken = stem + "_" + std::to_string(n) + ext;
    written.insert(taken);
    return taken;
}

FormulaVector SmartFormula(const FormulaVector& snapshot, const FormulaRecord& best) {
    FormulaVector f = snapshot;
    for (size_t k = 0; k <= 8; ++k) f[k] = best[k];
    // Entries 5 and 6 change places, so these lines must come after the loop that copied them
    // straight across.
    f[5] = best[6];
    f[6] = best[5];
    f[9] = best[14];
    f[24] = -1;
    return f;
}

std::vector<SmartGame> SmartWeekGames(const SharedTables& t, const fs::path& folder, const std::string& weekLabel,
                                      float week, std::string& error) {
    std::vector<SmartGame> games;
    error.clear();
    const std::string year = weekLabel.size() >= 4 ? weekLabel.substr(weekLabel.size() - 4) : weekLabel;
    const fs::path file = ResolveNoCase(folder, year + ".kvx");
    if (const NameHolds holds = WhatNameHolds(file); holds != NameHolds::File) {
        error = "The season file " + file.string() + (holds == NameHolds::Other ? " is not a file." : " was not found.");
        return games;
    }
    // Takes the first season whose start lies below the week, which suits starts listed from high
    // to low. With starts 12 and 0, week 19 becomes week 7 of the first season, while week 12 is
    // not above 12 and becomes week 12 of the second. If no start is below the week, the last
    // season is used.
    size_t s = 0;
    while (s < t.SeasonStart.size() && !(static_cast<float>(t.SeasonStart[s]) < week)) ++s;
    if (s == t.SeasonStart.size() && s > 0) --s;
    const double local = week - (t.SeasonStart.empty() ? 0 : t.SeasonStart[s]);
    std::vector<GameRecord> records;
    if (FileStatus st = ReadAllRecords(file, records); !st) {
        error = st.message;
        return games;
    }
    int g = 0;
    for (const GameRecord& r : records) {
        if (r.Week < local) continue;
        // Stopping at the first later week relies on the file being in week order.
        if (r.Week > local) break;
        games.push_back({g++, r.HomeTeam, r.AwayTeam});
        if (g >= kSlotsPerWeek) break;
    }
    return games;
}

void RunSmartWeek(SharedTables& t, const SmartInputs& in, const std::vector<SmartGame>& games,
                  std::atomic<bool>* stop, const std::function<void(const SmartResult&)>& done) {
    const SmartRanges ranges = SmartSearchRanges(in.settings, in.totals, in.pool);
    FormulaVector searchOptions = in.settings;
    searchOptions[24] = -1;
    std::set<std::string> written;
    for (const SmartGame& game : games) {
        if (stop && stop->load()) return;
        // A new result for each game, so no formula, note or prediction carries over from the one
        // before.
        SmartResult r;
        r.game = game;
        WorkerEngine searcher(t, in.programFolder, stop, &searchOptions);
        DEZarirar& search = searcher.engine;
        search.ClearBest();
        const bool searched =
            search.TestFormulas(false, game.home, game.away, ranges.from, ranges.to, false, in.limits, true, true);
        // A search cut short has no best formula: the game gets no row.
        if (stop && stop->load()) return;
        if (!searched) {
            r.note = searcher.Message();
            done(r);
            continue;
        }
        r.formula = SmartFormula(in.settings, search.BestFormula);
        if (in.saveFormulas) {
            const std::string plain = SmartFileName(in.settings[13], game.home, game.away);
            // The name counts as taken even if the write below fails. A failed write leaves only a
            // note, and the game is still predicted.
            const std::string name = UniqueSmartFileName(plain, written);
            rich::FileError error;
            if (rich::ReplaceFile((in.programFolder / name).string(), FormulaFileLine(r.formula, 21), error)) {
                r.file = name;
                if (name != plain) r.note = plain + " was already written for another game; saved as " + name + ".";
            } else {
                r.note = error.description;
            }
        }
        // The engine gets the address of r.formula, so the formula must be complete by now and
        // stay unchanged during the run.
        WorkerEngine predictor(t, in.programFolder, stop, &r.formula);
        DEZarirar& predict = predictor.engine;
        predict.Weekly = [&r](const WeeklyTable& w) {
            r.results = w;
            r.predicted = true;
        };
        // Passing the same formula as From and To leaves one formula to run. A note from saving
        // takes precedence over the engine's message.
        if (!predict.TestFormulas(false, 0, 0, r.formula, r.formula, false, in.limits, false, false) &&
            r.note.empty())
            r.note = predictor.Message();
        // A prediction that arrived before the stop is still reported.
        if (stop && stop->load() && !r.predicted) return;
        done(r);
    }
}

}  // namespace kvx::predict
