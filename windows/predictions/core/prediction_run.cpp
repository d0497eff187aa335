/*
 * Prepares the shared formula vector for one week, checks that the week and conference can be
 * used, and then calls the engine. The vector in the shared tables is changed in place, so the
 * caller sees the new values even when the engine is not called. There is one exit at the end, so
 * that a pool run puts the editor's limits back whatever the outcome.
 */
#include "windows/predictions/core/prediction_run.h"

#include "platform/values.h"
#include "windows/predictions/core/weekly_rows.h"

namespace kvx::predict {

std::optional<int> ConferenceSlot(const ChooserList& frameConferences, const std::string& code) {
    const int i = frameConferences.FindExact(code);
    if (i < 0) return std::nullopt;
    return i + 1;
}

RunOutcome RunWeek(DEZarirar& engine, SharedTables& t, const ChooserList& frameConferences,
                   const RunChoices& choices, SavedFormulaArray& saved) {
    auto& fs = t.FormulaSettings;
    // This has to come before the writes below, or slots 1 and 2 would be saved with the new
    // limits.
    for (int k : {0, 1, 2, 3, 4, 6, 5, 7, 8, 13}) saved[static_cast<size_t>(k)] = fs[static_cast<size_t>(k)];
    fs[16] = choices.powerRatings;
    t.SaveLimits.fill(0);
    // Text that is no number counts by its leading number, as the editor's
    // boxes are read everywhere else.
    const float editorMin = static_cast<float>(LeadingNumber(choices.minText));
    const float editorMax = static_cast<float>(LeadingNumber(choices.maxText));
    if (choices.pool) {
        fs[1] = 0;
        fs[2] = 99;
    } else {
        fs[1] = editorMin;
        fs[2] = editorMax;
    }
    bool conferenceKnown = true;
    if (choices.conference == RunChoices::Conference::All) {
        fs[24] = 0;
    } else if (choices.conference == RunChoices::Conference::Code) {
        // An unknown code leaves slot 24 as it was.
        if (auto slot = ConferenceSlot(frameConferences, choices.code)) fs[24] = static_cast<float>(*slot);
        else conferenceKnown = false;
    }
    fs[12] = choices.seasonToDate;

    RunOutcome outcome = RunOutcome::Ran;
    if (WeekBlockOf(t) < 0) {
        outcome = RunOutcome::NoWeek;
    } else if (!conferenceKnown) {
        outcome = RunOutcome::UnknownConference;
    } else {
        const FormulaVector formula = fs;
        if (!engine.TestFormulas(false, 0, 0, formula, formula, false, t.SaveLimits, false, false))
            outcome = RunOutcome::Refused;
    }
    if (choices.pool) {
        fs[1] = editorMin;
        fs[2] = editorMax;
    }
    return outcome;
}

}  // namespace kvx::predict
