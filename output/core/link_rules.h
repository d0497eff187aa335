#pragma once
// What the document viewer does with a link: documents come from outside (the
// update notice, downloaded predictions), so a link may only open web pages
// and mail without asking, and a program it names is downloaded, never run.
#include <string>
#include <string_view>

namespace kvx::rich {

enum class LinkAction {
    Open,      // http, https, mailto: handed to the browser
    Ask,       // any other scheme or a local path: shown and asked about first
    Download,  // a program ("exe" at the end): fetched into the Downloads folder
};

// The address a detected link stands for: "www." alone is taken as http.
std::string NormalizeLink(std::string_view link);
LinkAction ClassifyLink(std::string_view link);

// The name a downloaded file is saved under: the last path segment of the
// address without query or fragment, reduced to letters, digits, blanks and
// "._-", never empty and never leading with a dot.
std::string SafeDownloadName(std::string_view url);

// Addresses in plain text that the viewer shows as links (http, https, ftp,
// mailto and www.): the start and length, in bytes, of the first address at or
// after `from`; length 0 when there is none.
struct Found {
    size_t start = 0, length = 0;
};
Found FindAddress(std::string_view text, size_t from = 0);

}  // namespace kvx::rich
