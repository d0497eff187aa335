#include "output/core/html2text.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/replace_file.h"
#include "platform/values.h"

namespace kvx {
namespace {

constexpr std::array<std::string_view, 32> kLatin1From160 = {
    "nbsp",   "iexcl", "cent", "pound", "curren", "yen",    "brvbar", "sect",   "uml",    "copy",  "ordf",
    "laquo",  "not",   "shy",  "reg",   "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute", "micro",
    "para",   "middot", "cedil", "sup1", "ordm",  "raquo",  "frac14", "frac12", "frac34", "iquest"};

struct Letter {
    std::string_view name;
    char32_t lower;
};
constexpr std::array<Letter, 30> kLetters = {{
    {"agrave", 224}, {"aacute", 225}, {"acirc", 226},  {"atilde", 227}, {"auml", 228},   {"aring", 229},
    {"aelig", 230},  {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234},  {"euml", 235},
    {"igrave", 236}, {"iacute", 237}, {"icirc", 238},  {"iuml", 239},   {"eth", 240},    {"ntilde", 241},
    {"ograve", 242}, {"oacute", 243}, {"ocirc", 244},  {"otilde", 245}, {"ouml", 246},   {"oslash", 248},
    {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},  {"uuml", 252},   {"yacute", 253}, {"thorn", 254},
}};

std::string Char(char32_t cp) {
    std::string s;
    Utf8Append(s, cp);
    return s;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A numeric reference's code, or -1 when the text is not a number.
long long NumericCode(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && digits[0] == 'x') {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return -1;
    long long value = 0;
    for (char c : digits) {
        int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return -1;
        value = value * base + d;
        if (value > 0x10FFFF) value = 0x110000;  // stays invalid without overflowing
    }
    return value;
}

// The state of one conversion; the input is held as characters so that
// columns count characters, not bytes.
class Converter {
public:
    explicit Converter(std::u32string_view s) : s_(s), n_(s.size()) {}
    std::string Run();

private:
    enum class Step { Go, Stop };
    static bool IsSpace(char32_t c) { return c == U' ' || c < 31; }
    static bool Is(std::u32string_view tag, std::u32string_view name) {
        return tag == name || (tag.size() > name.size() && tag.starts_with(name) && tag[name.size()] == U' ');
    }
    static std::u32string Normalised(std::u32string_view raw);
    static std::u32string WithoutBlanks(std::u32string_view t);

    void Put(std::u32string_view text) {
        out_ += text;
        col_ += static_cast<long long>(text.size());
    }
    void PutText(char32_t c) {
        out_ += c;
        ++col_;
        contentSeen_ = true;
        blankPending_ = lineBroken_ = paraBroken_ = false;
    }
    void LineBreak() {
        out_ += U"\r\n";
        col_ = 0;
        lineBroken_ = true;
    }
    // Only TITLE, P, /OL and /UL mark a blank line as written: a BR or TABLE
    // right after a paragraph still breaks its line, and a P right after OL
    // or UL still opens a paragraph.
    void BlankLine(bool marks = true) {
        out_ += U"\r\n\r\n";
        col_ = 0;
        if (marks) paraBroken_ = true;
    }
    // Acts on the tag that occupies [open, close]; returns where the pass goes on.
    size_t Tag(size_t open, size_t close, std::u32string_view tag);
    bool CompactRow(size_t from) const;
    bool CommentEndsAt(size_t i, size_t* gt);
    size_t Reference(size_t amp);

    std::u32string_view s_;
    size_t n_;
    std::u32string out_;
    long long col_ = 0;
    long long counter_ = 0;
    bool inBody_ = false, contentSeen_ = false, inScript_ = false, inComment_ = false;
    bool blankPending_ = false, lineBroken_ = false, paraBroken_ = false;
    bool ordered_ = false, unordered_ = false, compact_ = false, laterCell_ = false;
    // The comment-end check looks ahead to the next ">"; it is remembered with
    // the last two non-blank characters before it, so a long run of "-" costs
    // one scan, not one per "-".
    size_t gt_ = 0;
    bool gtKnown_ = false;
    size_t last1_ = 0, last2_ = 0;
    bool lastValid_ = false;
};

std::u32string Converter::Normalised(std::u32string_view raw) {
    std::u32string t;
    t.reserve(raw.size());
    for (char32_t c : raw) {
        if (c == U'\t' || c == U'\r' || c == U'\n') c = U' ';
        if (c >= U'a' && c <= U'z') c -= 32;
        t += c;
    }
    size_t b = t.find_first_not_of(U' ');
    if (b == std::u32string::npos) return {};
    t = t.substr(b, t.find_last_not_of(U' ') - b + 1);
    // "<br/>" and "<br />" are the same tag as "<br>".
    if (t.size() > 1 && t.back() == U'/' && t[0] != U'/' && !t.starts_with(U"!--")) {
        t.pop_back();
        while (!t.empty() && t.back() == U' ') t.pop_back();
    }
    return t;
}

std::u32string Converter::WithoutBlanks(std::u32string_view t) {
    std::u32string r;
    for (char32_t c : t)
        if (c != U' ') r += c;
    return r;
}

std::string Converter::Run() {
    out_.reserve(n_ + n_ / 16);  // text rarely outgrows its page: grow once, not by doubling
    size_t i = 0;
    while (i < n_) {
        char32_t c = s_[i];
        // Inside a script only a closing tag is a tag, so a comparison such
        // as "x < 1" cannot swallow the script's end.
        if (c == U'<' && !inComment_ && (!inScript_ || (i + 1 < n_ && s_[i + 1] == U'/'))) {
            std::u32string raw;
            size_t j = i + 1;
            bool ended = false;
            for (; j < n_; ++j) {
                if (s_[j] == U'>') {
                    ended = true;
                    break;
                }
                raw += s_[j];
                if (raw == U"!--") {
                    ended = true;
                    break;
                }
            }
            if (!ended) break;  // an unterminated tag ends the page
            std::u32string tag = Normalised(raw);

            // Whitespace right after a tag writes nothing, unless it runs up to
            // visible text and ends in a blank: then it writes one blank.
            size_t k = j + 1;
            while (k < n_ && IsSpace(s_[k])) ++k;
            blankPending_ = !(k > j + 1 && k < n_ && s_[k] != U'<' && s_[k - 1] == U' ');

            i = Tag(i, j, tag);
            continue;
        }
        if (inComment_) {
            size_t gt;
            if (c == U'-' && CommentEndsAt(i, &gt)) {
                inComment_ = false;
                i = gt + 1;
            } else {
                ++i;
            }
            continue;
        }
        if (!inBody_ || inScript_) {
            ++i;
            continue;
        }
        if (c == U'&') {
            i = Reference(i);
            continue;
        }
        if (c == U' ' || c < 31) {
            if (!blankPending_) {
                Put(U" ");
                blankPending_ = true;
                if (col_ >= 75) {
                    out_ += U"\r\n";
                    col_ = 0;
                }
            }
        } else if (c == U'-') {
            if (contentSeen_) PutText(c);
        } else if (c != 31) {
            PutText(c);
        }
        ++i;
    }
    return Utf8Encode(out_);
}

size_t Converter::Tag(size_t /*open*/, size_t close, std::u32string_view tag) {
    size_t next = close + 1;
    if (tag.empty()) return next;
    if (tag[0] == U'/') {
        std::u32string bare = WithoutBlanks(tag);
        if (bare.starts_with(U"/SCRIPT")) {
            inScript_ = false;
        } else if (bare == U"/TABLE") {
            if (inBody_) LineBreak();
        } else if (contentSeen_ && (bare == U"/OL" || bare == U"/UL")) {
            if (bare == U"/OL") {
                ordered_ = false;
                counter_ = 0;
            } else {
                unordered_ = false;
            }
            if (!paraBroken_) BlankLine();
        }
        return next;
    }
    if (tag.starts_with(U"TITLE")) {
        size_t lt = s_.find(U'<', next);
        if (lt == std::u32string_view::npos) lt = n_;
        Put(s_.substr(next, lt - next));
        if (!inComment_ && !inScript_) BlankLine();
        return lt;
    }
    if (tag.starts_with(U"BODY")) {
        if (!inScript_) inBody_ = true;
    } else if (Is(tag, U"P") && !inScript_) {
        if (contentSeen_ && !paraBroken_ && !inComment_) BlankLine();
    } else if (Is(tag, U"TR") && !inScript_) {
        compact_ = CompactRow(next);
        if (inBody_) LineBreak();
        laterCell_ = false;
    } else if (Is(tag, U"TD") || Is(tag, U"TH")) {
        if (!compact_) {
            if (inBody_) LineBreak();
        } else if (laterCell_ && inBody_) {
            Put(U"   ");
        }
        laterCell_ = true;
    } else if (Is(tag, U"BR") || tag.starts_with(U"TABLE")) {
        if (contentSeen_ && !lineBroken_) LineBreak();
    } else if (Is(tag, U"OPTION")) {
        if (inBody_) {
            out_ += U"\r\n\t";
            col_ = 1;
        }
    } else if (Is(tag, U"SCRIPT")) {
        inScript_ = true;
    } else if (tag.starts_with(U"!--")) {
        if (inBody_) inComment_ = true;
    } else if (Is(tag, U"OL")) {
        ordered_ = true;
        if (inBody_) BlankLine(false);
    } else if (Is(tag, U"UL")) {
        unordered_ = true;
        if (inBody_) BlankLine(false);
    } else if (Is(tag, U"LI")) {
        if (inBody_) {
            out_ += U"\r\n";  // an item marks no break: its number or bullet follows at once
            if (ordered_) {
                ++counter_;
                for (char c : std::to_string(counter_) + ". ") out_ += static_cast<char32_t>(c);
            } else {
                out_ += U"\u2022 ";  // the bullet of code page 1252's code 149
            }
            col_ = 2;
        }
    }
    return next;
}

// Counts the row's cell text up to its end. The scan also stops at the next
// row or table and as soon as the row is known to be too wide, so rows are
// measured once each however their tags are closed.
bool Converter::CompactRow(size_t k) const {
    int count = 0;
    bool script = inScript_, inCell = false;
    while (k < n_ && count < 65) {
        if (s_[k] != U'<') {
            if (!script) ++count;
            ++k;
            continue;
        }
        size_t gt = s_.find(U'>', k + 1);
        if (gt == std::u32string_view::npos) break;
        std::u32string tag = Normalised(s_.substr(k + 1, gt - k - 1));
        std::u32string bare = WithoutBlanks(tag);
        if (bare.starts_with(U"/TR") || bare.starts_with(U"/TABLE") || Is(tag, U"TR")) break;
        if (tag.starts_with(U"TABLE")) return false;
        if (bare.starts_with(U"/SCRIPT")) script = false;
        else if (Is(tag, U"SCRIPT")) script = true;
        else if (Is(tag, U"TD") || Is(tag, U"TH")) inCell = true;
        else if (bare == U"/TD" || bare == U"/TH") inCell = false;
        else if (inCell && (Is(tag, U"P") || Is(tag, U"BR"))) return false;
        k = gt + 1;
    }
    return count < 65;
}

bool Converter::CommentEndsAt(size_t i, size_t* gt) {
    if (!gtKnown_ || gt_ < i) {
        gt_ = s_.find(U'>', i);
        gtKnown_ = true;
        lastValid_ = false;
        if (gt_ == std::u32string_view::npos) {
            gt_ = n_;  // no ">" is left: the comment never ends
        } else {
            size_t p = gt_;
            int found = 0;
            while (p > i && found < 2) {
                --p;
                if (s_[p] == U' ') continue;
                (found == 0 ? last1_ : last2_) = p;
                ++found;
            }
            lastValid_ = found == 2;
        }
    }
    if (gt_ == n_ || !lastValid_) return false;
    *gt = gt_;
    return last2_ >= i && s_[last1_] == U'-' && s_[last2_] == U'-';
}

size_t Converter::Reference(size_t amp) {
    size_t semi = std::u32string_view::npos;
    for (size_t j = amp + 1; j < n_ && j <= amp + 7; ++j) {
        if (s_[j] == U'&') break;
        if (s_[j] == U';') {
            semi = j;
            break;
        }
    }
    if (semi == std::u32string_view::npos) {
        PutText(U'&');
        return amp + 1;
    }
    std::u32string text = Utf8Decode(HtmlEntityChar(Utf8Encode(s_.substr(amp + 1, semi - amp - 1))));
    if (!text.empty()) {
        out_ += text;
        col_ += static_cast<long long>(text.size());
        contentSeen_ = true;
        blankPending_ = lineBroken_ = paraBroken_ = false;
    }
    return semi + 1;
}

}  // namespace

std::string HtmlEntityChar(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = AsciiLower(c);
    std::string_view key = lower;
    std::string_view written = name;
    if (key.starts_with('#')) {
        key.remove_prefix(1);
        written.remove_prefix(1);
        long long code = NumericCode(key);
        if (code >= 0) {
            // 128-159 are read through code page 1252, as browsers do, so
            // "&#150;" is the dash the page's author meant.
            if (code >= 128 && code <= 159) return Cp1252ToUtf8(std::string(1, static_cast<char>(code)));
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
            return Char(static_cast<char32_t>(code));
        }
    }
    if (key == "amp") return "&";
    if (key == "lt") return "<";
    if (key == "gt") return ">";
    if (key == "quot") return "\"";
    for (size_t k = 0; k < kLatin1From160.size(); ++k)
        if (key == kLatin1From160[k]) return Char(static_cast<char32_t>(160 + k));
    if (key == "times") return Char(215);
    if (key == "szlig") return Char(223);
    if (key == "divide") return Char(247);
    if (key == "yuml") return Char(255);
    for (const Letter& l : kLetters)
        if (key == l.name) return Char(written == key ? l.lower : l.lower - 32);
    return {};
}

bool WriteConvertedText(const std::filesystem::path& file, std::string_view text, std::string* error) {
    std::string bytes = Utf8ToCp1252(text);
    bytes += kLineEnd;
    FileFailure failure;
    if (!ReplaceFileAtomically(file, bytes, &failure)) {
        if (error) *error = failure.description;
        return false;
    }
    return true;
}

std::string HTML2Text(std::string_view html, const std::filesystem::path& outputFile) {
    std::string text = Converter(Utf8Decode(html)).Run();
    if (!outputFile.empty()) WriteConvertedText(outputFile, text);
    return text;
}

}  // namespace kvx
