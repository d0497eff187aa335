/*
 * Builds the titles and messages of the picks page and turns the stored server name into the
 * address of the predictions document. The account read with the server stays out of that address.
 */
#include "windows/predictions/core/picks_texts.h"

namespace kvx::predict {

std::string PicksTitle(const std::string& week) { return "Korvex Picks for " + week; }
std::string PicksSubtitle(const std::string& formula) { return "Predictions using " + formula; }
std::string PrintTitle(const std::string& week, const std::string& formula) {
    return "Predictions for " + week + " using " + formula;
}

WebSource ReadWebSource(const SettingsStore& settings) {
    WebSource s;
    s.server = settings.GetSetting("Korvex", "Web", "PredictionsServer", "");
    s.user = settings.GetSetting("Korvex", "Web", "PredictionsUser", "");
    s.password = settings.GetSetting("Korvex", "Web", "PredictionsPassword", "");
    return s;
}

std::string PredictionsUrl(const std::string& server) {
    std::string base = server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.find("://") == std::string::npos) base = "http://" + base;
    return base + kPredictionsPath;
}

std::string MissingFileMessage(const std::string& path) {
    return "File " + path + " doesn't exist, or is currently open.";
}

}  // namespace kvx::predict
