#pragma once
// One HTML page file as the report writers produce it: code page 1252 bytes,
// every item a line ending in CR LF. The page is written to a temporary file
// beside the target and renamed over it when closed, so a failure part way
// leaves the previous page whole. Each caller owns its own page object: no
// page is ever shared between two reports.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvx {

class MessageService;

// A page that could not be created, written or put in place.
class PageWriteError : public std::runtime_error {
public:
    PageWriteError(std::filesystem::path file, std::string reason);
    const std::filesystem::path& File() const { return file_; }
    const std::string& Reason() const { return reason_; }

private:
    std::filesystem::path file_;
    std::string reason_;
};

// "Could not write <file>: <reason>", the one message every page export shows.
std::string PageWriteMessage(const PageWriteError& error);
void ShowPageWriteError(MessageService& messages, const PageWriteError& error);

// A piece of page text that is already HTML. Plain text becomes HTML through
// Text(), which escapes it; Markup() is for the few callers that mean their
// text as markup (a link, a larger title).
class HtmlFragment {
public:
    HtmlFragment() = default;
    // Plain text: escaped.
    HtmlFragment(std::string_view plain);  // NOLINT: plain text is the usual case
    HtmlFragment(const std::string& plain) : HtmlFragment(std::string_view(plain)) {}
    HtmlFragment(const char* plain) : HtmlFragment(std::string_view(plain)) {}
    static HtmlFragment Text(std::string_view plain) { return HtmlFragment(plain); }
    static HtmlFragment Markup(std::string_view html);

    const std::string& Html() const { return html_; }
    bool Empty() const { return html_.empty(); }
    friend HtmlFragment operator+(const HtmlFragment& a, const HtmlFragment& b) {
        return Markup(a.html_ + b.html_);
    }

private:
    std::string html_;
};

// & < > " as entities, and every character code page 1252 cannot hold as a
// numeric reference ("&#8364;" is never needed, "&#9733;" is), so a page
// always shows what the text says. Input is UTF-8; line ends pass unchanged.
std::string HtmlEscape(std::string_view text);

// The value of a background attribute for a picture, already escaped and
// without quotes: relative to the page's folder with "/" when the picture lies
// below it, else a file URL. Empty for an empty path.
std::string PictureReference(const std::filesystem::path& page, const std::string& picture);

// The product's web page, which the credit lines link to.
inline constexpr const char* kProductWebPage = "https://korvex.example.com/";
inline constexpr const char* kStatisticsCredit = "These Statistics are being brought to you by: ";
inline constexpr const char* kPicksCredit = "These Picks are being brought to you by: ";
// The credit line under exported grids: the lead text, then a link to the
// product's web page reading " Korvex ".
HtmlFragment CreditLine(std::string_view lead);

class HtmlPage {
public:
    HtmlPage() = default;
    HtmlPage(const HtmlPage&) = delete;
    HtmlPage& operator=(const HtmlPage&) = delete;
    // An unfinished page is discarded: the old file stays as it was.
    ~HtmlPage();

    // Starts a new page for `file`. A page still open is discarded first.
    // Throws PageWriteError when the temporary file cannot be created.
    void Open(const std::filesystem::path& file);
    bool IsOpen() const { return open_; }
    // The file the open page will become.
    const std::filesystem::path& File() const { return file_; }

    // Writes UTF-8 HTML as code page 1252, with or without CR LF after it.
    // Throws PageWriteError when no page is open or the write fails.
    void Item(std::string_view html);
    void Write(std::string_view html);
    // Finishes the page and puts it in place of the old one through the shared
    // synced write and rename. Throws PageWriteError (the temporary file
    // removed, the old page kept).
    void Close();
    // Drops the open page, leaving the old file as it was.
    void Discard();

private:
    bool open_ = false;
    std::string bytes_;  // the page so far, as it will be stored
    std::filesystem::path file_, temp_;
};

}  // namespace kvx
