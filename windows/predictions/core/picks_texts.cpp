#include "windows/predictions/core/picks_texts.h"

namespace kvx::predict {

std::string PicksTitle(const std::string& week) { return "Korvex Picks for " + week; }
std::string PicksSubtitle(const std::string& formula) { return "Predictions using " + formula; }
std::string PicksFooter() {
    return std::string("These Picks are being brought to you by: <a href='") + kProductSite + "'> Korvex </a>";
}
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

std::string BasicAuthorization(const std::string& user, const std::string& password) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string in = user + ":" + password;
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i + 1 == in.size()) {
        const unsigned v = static_cast<unsigned char>(in[i]) << 16;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
    return "Basic " + out;
}

std::string MissingFileMessage(const std::string& path) {
    return "File " + path + " doesn't exist, or is currently open.";
}

}  // namespace kvx::predict
