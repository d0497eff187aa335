#pragma once
// The texts of the picks page and the printouts, and where the predictions
// document is downloaded from.
#include <string>

#include "platform/settings.h"

namespace kvx::predict {

inline constexpr const char* kWebPredictionsFile = "webpred.txt";
inline constexpr const char* kPredictionsPath = "/predictions/korvex.rtf";
inline constexpr const char* kFetchKey = "wlsv cbgi";

std::string PicksTitle(const std::string& week);
std::string PicksSubtitle(const std::string& formula);
std::string PrintTitle(const std::string& week, const std::string& formula);

// The predictions server and its account, from the settings store ("Korvex"
// / "Web" / "PredictionsServer", "PredictionsUser", "PredictionsPassword").
// Nothing is compiled in: an empty server means no download.
struct WebSource {
    std::string server, user, password;
};
WebSource ReadWebSource(const SettingsStore& settings);

// The document's address, without credentials: they travel in a header.
// A server given without a scheme is reached over http.
std::string PredictionsUrl(const std::string& server);

// The message for a document that could not be saved.
std::string MissingFileMessage(const std::string& path);

}  // namespace kvx::predict
