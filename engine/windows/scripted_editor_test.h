#pragma once
// The formula editor's seam as a test scripts it: the readings are fields,
// the requests are counted. A header of tests only.
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/windows/formula_editor_controls.h"

namespace kvx::test {

struct ScriptedFormulaEditor : FormulaEditorControls {
    bool live = true;
    std::array<std::string, 9> boxes{"6", "2", "9", "50", "50", "50", "50", "5", "1"};
    bool seasonToDate = false, doubleHomeLine = false, powerRatings = false;
    std::string formula = "best.fla";
    std::vector<std::string> files;
    int hidden = 0, loads = 0, optionLoads = 0, refreshes = 0;

    bool Live() const override { return live; }
    std::string txtFla(int i) const override { return boxes[static_cast<size_t>(i)]; }
    bool STD() const override { return seasonToDate; }
    bool DHL() const override { return doubleHomeLine; }
    bool ChkPowerRating() const override { return powerRatings; }
    std::string Combo2() const override { return formula; }
    std::vector<std::string> File1() const override { return files; }
    void Hide() override { ++hidden; }
    void LoadFormulaSettings() override { ++loads; }
    void LoadOptionSettings() override { ++optionLoads; }
    void cmdRefresh() override { ++refreshes; }
    void ListSavedFormula(const std::filesystem::path&, const std::string& saved) override { files.push_back(saved); }
};

// A window's reading of the Season To Date box: through the seam while an
// editor lives, else from a slot of the formula in force.
struct SeasonToDateCase {
    bool seam, live, box;
    float slot;
    bool expected;
};

// The cases whose reading differs, described; `useSeam` gives the window
// the editor's seam or none, `slot` is the slot it falls back on.
inline std::vector<std::string> SeasonToDateMismatches(const std::vector<SeasonToDateCase>& cases,
                                                        const std::function<void(FormulaEditorControls*)>& useSeam,
                                                        float& slot, const std::function<bool()>& read) {
    ScriptedFormulaEditor editor;
    std::vector<std::string> out;
    for (const SeasonToDateCase& c : cases) {
        useSeam(c.seam ? &editor : nullptr);
        editor.live = c.live;
        editor.seasonToDate = c.box;
        slot = c.slot;
        if (read() != c.expected)
            out.push_back("seam " + std::to_string(c.seam) + " live " + std::to_string(c.live) + " box " +
                          std::to_string(c.box) + " slot " + std::to_string(c.slot));
    }
    useSeam(nullptr);
    return out;
}

}  // namespace kvx::test
