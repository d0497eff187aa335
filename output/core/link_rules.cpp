/*
 * Judges links by their text alone and finds addresses in plain text. ClassifyLink looks at the
 * normalized, lower-cased link, so case and outer blanks do not change the answer;
 * SafeDownloadName and FindAddress read the text as given. No state is kept between calls: a
 * caller walks a text by passing the end of one find as the next start.
 */
#include "output/core/link_rules.h"

#include <algorithm>
#include <cctype>

namespace kvx::rich {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only s is lower-cased, so the prefix must be given in lower case.
bool StartsNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

}  // namespace

std::string NormalizeLink(std::string_view link) {
    while (!link.empty() && link.front() == ' ') link.remove_prefix(1);
    while (!link.empty() && link.back() == ' ') link.remove_suffix(1);
    if (StartsNoCase(link, "www.")) return "http://" + std::string(link);
    return std::string(link);
}

LinkAction ClassifyLink(std::string_view link) {
    const std::string l = Lower(NormalizeLink(link));
    if (l.size() >= 3 && l.substr(l.size() - 3) == "exe") return LinkAction::Download;
    for (std::string_view p : {"http://", "https://", "mailto:"})
        if (l.starts_with(p)) return LinkAction::Open;
    return LinkAction::Ask;
}

std::string SafeDownloadName(std::string_view url) {
    std::string_view path = url;
    // The query goes first, since a slash inside it would otherwise be taken for the last
    // separator.
    if (const size_t q = path.find_first_of("?#"); q != std::string_view::npos) path = path.substr(0, q);
    if (const size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos) path = path.substr(slash + 1);
    std::string name;
    for (char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '.' || c == '_' || c == '-' || c == ' ') name += c;
    }
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) name = "download";
    return name;
}

Found FindAddress(std::string_view text, size_t from) {
    static constexpr std::string_view kStarts[] = {"http://", "https://", "ftp://", "mailto:", "www."};
    for (size_t i = from; i < text.size(); ++i) {
        // An address starts a word.
        if (i > 0) {
            // The byte before is checked even when it lies before `from`, so a search resumed
            // inside a word does not start an address there.
            const unsigned char prev = static_cast<unsigned char>(text[i - 1]);
            if (std::isalnum(prev) || prev == '.' || prev == '/' || prev == '@') continue;
        }
        for (std::string_view s : kStarts) {
            if (!StartsNoCase(text.substr(i), s)) continue;
            size_t end = i + s.size();
            while (end < text.size()) {
                const unsigned char c = static_cast<unsigned char>(text[end]);
                if (c <= ' ' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '{' || c == '}') break;
                if (c >= 0x80 && text.substr(end, 3) == "\xE2\x80\xA8") break;  // a line break
                ++end;
            }
            // Sentence punctuation after an address is not part of it.
            while (end > i + s.size() && std::string_view(".,;:!?)]").find(text[end - 1]) != std::string_view::npos)
                --end;
            if (end > i + s.size()) return {i, end - i};
        }
    }
    return {};
}

}  // namespace kvx::rich
