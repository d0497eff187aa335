#include "output/core/html_page.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/replace_file.h"
#include "platform/services.h"
#include "platform/values.h"

namespace kvx {

namespace fs = std::filesystem;

PageWriteError::PageWriteError(fs::path file, std::string reason)
    : std::runtime_error("Could not write " + file.string() + ": " + reason),
      file_(std::move(file)), reason_(std::move(reason)) {}

std::string PageWriteMessage(const PageWriteError& error) { return error.what(); }

void ShowPageWriteError(MessageService& messages, const PageWriteError& error) {
    messages.Show(PageWriteMessage(error));
}

HtmlFragment::HtmlFragment(std::string_view plain) : html_(HtmlEscape(plain)) {}

HtmlFragment HtmlFragment::Markup(std::string_view html) {
    HtmlFragment f;
    f.html_ = html;
    return f;
}

namespace {

// Length of the UTF-8 sequence starting at text[i] (1 for a stray byte).
size_t SequenceLength(std::string_view text, size_t i) {
    auto b = static_cast<unsigned char>(text[i]);
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    if (i + len > text.size()) return 1;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    return len;
}

char32_t CodePoint(std::string_view seq) {
    auto b = static_cast<unsigned char>(seq[0]);
    if (seq.size() == 1) return b;
    char32_t cp = seq.size() == 2 ? b & 0x1F : seq.size() == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < seq.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(seq[k]) & 0x3F);
    return cp;
}

// UTF-8 with every character code page 1252 lacks as a numeric reference and
// every stray byte read as the code page 1252 character it is. Markup callers
// pass their text unescaped, so pages need this as well as escaped text: a
// page must never show "?" for a character it could name.
std::string WithReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t len = SequenceLength(text, i);
        const std::string_view seq = text.substr(i, len);
        i += len;
        if (len == 1)
            out += static_cast<unsigned char>(seq[0]) < 0x80 ? std::string(seq) : Cp1252ToUtf8(seq);
        else if (Utf8ToCp1252(seq) != "?")
            out += seq;
        else
            out += "&#" + std::to_string(static_cast<uint32_t>(CodePoint(seq))) + ";";
    }
    return out;
}

std::string PageBytes(std::string_view html) { return Utf8ToCp1252(WithReferences(html)); }

}  // namespace

std::string HtmlEscape(std::string_view text) {
    // The four are ASCII, so they never sit inside a longer UTF-8 sequence.
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return WithReferences(escaped);
}

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

std::string PercentEncode(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (IsUnreserved(c) || c == ':') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string PictureReference(const fs::path& page, const std::string& picture) {
    if (picture.empty()) return {};
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(page, ec).parent_path(), ec);
    const fs::path pic = fs::weakly_canonical(fs::absolute(fs::path(picture), ec), ec);
    const fs::path rel = pic.lexically_relative(folder);
    const bool below = !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
    if (below) return HtmlEscape(PercentEncode(rel.generic_string()));
    return HtmlEscape("file://" + PercentEncode(pic.generic_string()));
}

HtmlFragment CreditLine(std::string_view lead) {
    return HtmlFragment(lead) + HtmlFragment::Markup(std::string("<a href='") + kProductWebPage +
                                                     "'> Korvex </a>");
}

HtmlPage::~HtmlPage() { Discard(); }

void HtmlPage::Open(const fs::path& file) {
    Discard();
    file_ = file;
    // The page is kept in memory and reaches the disk at Close, through the
    // shared synced write and rename, through this process's temporary file
    // of the page. That file is made now, so a page that cannot be written is
    // known at once.
    temp_ = TemporaryFileFor(file);
    errno = 0;
    std::ofstream probe(temp_, std::ios::binary | std::ios::trunc);
    if (!probe.is_open()) {
        const int err = errno;
        temp_.clear();
        throw PageWriteError(file_, err ? std::strerror(err) : "the file cannot be created");
    }
    open_ = true;
    bytes_.clear();
}

void HtmlPage::Write(std::string_view html) {
    if (!open_) throw PageWriteError(file_, "no page is open");
    bytes_ += PageBytes(html);
}

void HtmlPage::Item(std::string_view html) {
    Write(html);
    Write(kLineEnd);
}

void HtmlPage::Close() {
    if (!open_) throw PageWriteError(file_, "no page is open");
    FileFailure failure;
    const bool written = ReplaceFileAtomically(file_, bytes_, &failure);
    const fs::path file = file_;
    Discard();  // the temporary file is renamed by now, or removed here
    if (!written) throw PageWriteError(file, std::strerror(failure.number));
}

void HtmlPage::Discard() {
    open_ = false;
    std::string().swap(bytes_);
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
        temp_.clear();
    }
}

}  // namespace kvx
