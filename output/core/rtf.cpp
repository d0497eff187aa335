/*
 * Converts between RTF bytes and a Document. Reader goes through the input once, keeping one State
 * per open group: braces push and pop states, control words change the top one, and text passes
 * through Emit to EmitText, which sends it by destination to the document, a font name or a field
 * instruction. Fonts, colours and link targets are looked up when used, so their definitions must
 * come earlier in the input. WriteRtf builds the body first, collecting fonts and colours on the
 * way, and then puts the tables in front of it.
 */
#include "output/core/rtf.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "output/core/text_codec.h"
#include "platform/values.h"

namespace kvx::rich {

namespace {

// Deeper groups than this are read for their braces only: real documents
// nest a few levels, and a hostile one must not grow the stack without end.
constexpr size_t kMaxDepth = 256;

// Where the characters of a group go. Skip drops them and is inherited by nested groups, since
// Open copies the state; only leaving the group that set it ends it.
enum class Dest { Text, Skip, FontTable, ColourTable, FieldInst, FieldResult };

struct State {
    Dest dest = Dest::Text;
    CharFormat format;  // font and colours are filled in from the indexes below
    int font = -1;
    int colour = 0;     // colour table index; 0 is automatic
    int highlight = 0;
    int uc = 1;
    int field = -1;     // the field whose instruction or result this group is in
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    Document Read() {
        states_.emplace_back();
        doc_.paragraphs.emplace_back();
        while (pos_ < in_.size() && !stop_) {
            const char c = in_[pos_++];
            if (overflow_) {
                if (c == '{') ++overflow_;
                else if (c == '}') --overflow_;
                else if (c == '\\' && pos_ < in_.size()) ++pos_;  // an escaped brace is no brace
                continue;
            }
            switch (c) {
                case '{': Open(); break;
                case '}': Close(); break;
                case '\\': Control(); break;
                // Raw line ends only lay out the file; paragraphs come from \par and its like.
                case '\r':
                case '\n': break;
                default: Char(static_cast<unsigned char>(c)); break;
            }
        }
        while (states_.size() > 1) Close();
        FlushHigh();
        // The last paragraph has no mark to carry its bullet: an empty one
        // would otherwise lose it.
        if (doc_.paragraphs.back().runs.empty()) doc_.paragraphs.back().bullet = bullet_;
        // The mark after the last line opens a paragraph that nothing follows: "a\par" gives "a"
        // and an empty one, which is removed. A document always keeps at least one paragraph.
        if (doc_.paragraphs.size() > 1 && doc_.paragraphs.back().runs.empty()) doc_.paragraphs.pop_back();
        return std::move(doc_);
    }

private:
    State& S() { return states_.back(); }

    void Open() {
        if (states_.size() >= kMaxDepth) {
            overflow_ = 1;
            return;
        }
        // Copying the state gives the new group its parent's formatting, and popping it in Close
        // restores the parent unchanged. A pending count of fallback characters does not cross a
        // brace.
        states_.push_back(S());
        skipNext_ = 0;
    }

    void Close() {
        if (states_.size() <= 1) return;  // stray closing braces
        // A copy, since popping destroys the state; both sides are needed to see whether the
        // destination itself ended or just a group nested in it.
        const State closing = S();
        states_.pop_back();
        skipNext_ = 0;
        if (closing.dest == Dest::FontTable && S().dest != Dest::FontTable) EndFontName();
        // {\fldinst{HYPERLINK "u"}} closes two groups with this destination, and the target is
        // taken when the outer one ends, with the text complete.
        if (closing.dest == Dest::FieldInst && S().dest != Dest::FieldInst && closing.field >= 0)
            fields_[closing.field] = LinkOf(fieldText_[closing.field]);
    }

    // HYPERLINK "target" (switches such as \l and \o may follow or precede).
    static std::string LinkOf(const std::string& inst) {
        const size_t at = inst.find("HYPERLINK");
        if (at == std::string::npos) return {};
        size_t i = at + 9;
        while (i < inst.size()) {
            while (i < inst.size() && inst[i] == ' ') ++i;
            if (i >= inst.size()) break;
            if (inst[i] == '\\') {  // a switch and, for \l and \o, its argument
                i += 2;
                continue;
            }
            if (inst[i] == '"') {
                const size_t end = inst.find('"', i + 1);
                return inst.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            }
            const size_t end = inst.find(' ', i);
            return inst.substr(i, end == std::string::npos ? std::string::npos : end - i);
        }
        return {};
    }

    void Control() {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            switch (c) {
                case '\'': Hex(); break;
                // Marks the next control word as an optional destination; Control clears the flag
                // once that word is read.
                case '*': ignorable_ = true; break;
                case '~': Emit(0xA0); break;
                case '_': Emit(0x2011); break;
                case '-': break;
                case '\r':
                case '\n': Par(); break;  // a backslash before a line end is a paragraph mark
                default: Char(static_cast<unsigned char>(c)); break;  // \\ \{ \} and other symbols
            }
            return;
        }
        std::string word;
        // Letters past the 32nd are read and dropped, so they do not turn into text.
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) && word.size() < 32)
            word += in_[pos_++];
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        std::optional<long long> param;
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
            std::isdigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
            negative = true;
            ++pos_;
        }
        if (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
            long long v = 0;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
                // Further digits are read but ignored once the value reaches 100000000000, so a
                // long number cannot overflow.
                if (v < 100000000000LL) v = v * 10 + (in_[pos_] - '0');
                ++pos_;
            }
            param = negative ? -v : v;
        }
        // One space ends the word and is not text; a second one would be.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        const bool ignorable = ignorable_;
        ignorable_ = false;
        Word(word, param, ignorable);
    }

    void Hex() {
        auto digit = [](char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            h = static_cast<char>(std::tolower(static_cast<unsigned char>(h)));
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            return -1;
        };
        if (pos_ + 2 > in_.size()) {
            pos_ = in_.size();
            return;
        }
        const int hi = digit(in_[pos_]), lo = digit(in_[pos_ + 1]);
        if (hi < 0) return;  // a cut escape: the next character is read as text
        if (lo < 0) {
            ++pos_;
            return;
        }
        pos_ += 2;
        if (skipNext_ > 0) {
            --skipNext_;
            return;
        }
        Emit(Cp1252Char(static_cast<unsigned char>(hi * 16 + lo)));
    }

    // The order of the tests carries the rules: binary data first, then the skipped state, then
    // destinations, and formatting last, as the font and colour tables return before it. A word
    // without a number has p = 1 and is on, so \b and \b1 set bold and \b0 clears it.
    void Word(const std::string& w, std::optional<long long> param, bool ignorable) {
        State& s = S();
        const long long p = param.value_or(1);
        const bool on = !param || *param != 0;
        // Binary data is skipped by its count wherever it stands: its bytes may
        // look like braces. Inside a skipped destination nothing else acts, so
        // a header's fields or a footnote's bullets never reach the text.
        if (w == "bin") {
            const long long n = std::max<long long>(0, param.value_or(0));
            // A count beyond the end of the input stops reading; Read then closes the open groups
            // and returns what it has.
            if (n > static_cast<long long>(in_.size() - pos_)) stop_ = true;
            else pos_ += static_cast<size_t>(n);
            return;
        }
        if (s.dest == Dest::Skip) return;
        // Destinations.
        if (w == "fonttbl") { s.dest = Dest::FontTable; return; }
        if (w == "colortbl") { s.dest = Dest::ColourTable; colourPending_ = {}; return; }
        // The index lives in the group's state, so the instruction and result groups inside
        // inherit it, and a nested field gets its own without disturbing the outer one.
        if (w == "field") {
            s.field = static_cast<int>(fields_.size());
            fields_.emplace_back();
            fieldText_.emplace_back();
            return;
        }
        if (w == "fldinst") { s.dest = s.field >= 0 ? Dest::FieldInst : Dest::Skip; return; }
        if (w == "fldrslt") {
            s.dest = Dest::Text;
            // The target is known only if the instruction group has closed already. Setting it in
            // the group's format ends the link with the group.
            if (s.field >= 0) s.format.link = fields_[s.field];
            return;
        }
        // The flag is kept outside the group states because this group closes before the
        // paragraph's text; \pard clears it.
        if (w == "pn") { bullet_ = true; s.dest = Dest::Skip; return; }
        if (w == "pntext" || w == "listtext") { s.dest = Dest::Skip; return; }
        static const char* const kSkipped[] = {
            "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
            "footerl", "footerr", "footerf", "footnote", "annotation", "listtable", "listoverridetable",
            "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
            "datastore", "mmathPr", "pgdsctbl", "shp", "shpinst", "nonshppict", "bkmkstart", "bkmkend",
            "filetbl", "author", "operator", "title", "subject", "keywords", "comment", "doccomm", "objdata",
            "template", "txe", "xe", "tc", "rxe", "atnid", "atnauthor", "userprops"};
        for (const char* k : kSkipped)
            if (w == k) { s.dest = Dest::Skip; return; }
        // Tested after the known destinations, so \*\fldinst and \*\pn still take effect.
        if (ignorable) {
            s.dest = Dest::Skip;  // an optional destination this reader does not know
            return;
        }

        if (s.dest == Dest::FontTable) {
            // A new number ends the entry before it, even one without its semicolon.
            if (w == "f") { EndFontName(); fontNumber_ = static_cast<int>(p); }
            return;
        }
        if (s.dest == Dest::ColourTable) {
            const int v = static_cast<int>(std::clamp<long long>(p, 0, 255));
            const int at = w == "red" ? 0 : w == "green" ? 1 : w == "blue" ? 2 : -1;
            if (at >= 0) {
                // Only a colour word creates the pending value: that tells black,
                // "\red0\green0\blue0;", which becomes 0, from an empty entry, which becomes -1.
                if (!colourPending_) colourPending_ = std::array<int, 3>{0, 0, 0};
                (*colourPending_)[at] = v;
            }
            return;
        }
        if (w == "par" || w == "row" || w == "page" || w == "sect") { Par(); return; }
        if (w == "cell") { Emit('\t'); return; }
        if (w == "line") { EmitText(kLineBreak); return; }
        if (w == "tab") { Emit('\t'); return; }
        if (w == "pard") { bullet_ = false; return; }
        if (w == "ls" && p > 0) { bullet_ = true; return; }  // list paragraphs of newer writers
        if (w == "plain") {
            const std::string link = s.format.link;
            s.format = {};
            s.format.link = link;  // a field result stays a link whatever its formatting
            s.font = deff_;
            s.colour = s.highlight = 0;
            return;
        }
        // Applied to the current group as well, so text before any \f or \plain already has the
        // default font.
        if (w == "deff") { deff_ = static_cast<int>(p); s.font = deff_; return; }
        if (w == "f") { s.font = static_cast<int>(p); return; }
        // The number is in half points: \fs21 is 10.5 points, and without a number the size is 12.
        if (w == "fs") { s.format.size = param ? std::clamp<long long>(*param, 0, 3276) / 2.0 : 12.0; return; }
        if (w == "b") { s.format.bold = on; return; }
        if (w == "i") { s.format.italic = on; return; }
        if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth" || w == "ulwave") {
            s.format.underline = on;
            return;
        }
        if (w == "ulnone") { s.format.underline = false; return; }
        if (w == "strike" || w == "striked") { s.format.strike = on; return; }
        if (w == "protect") { s.format.protect = on; return; }
        // Clamped, not cast: a huge index wrapped negative would read before the table.
        if (w == "cf") { s.colour = static_cast<int>(std::clamp<long long>(p, 0, INT_MAX)); return; }
        if (w == "highlight" || w == "chcbpat" || w == "cb") {
            s.highlight = static_cast<int>(std::clamp<long long>(p, 0, INT_MAX));
            return;
        }
        if (w == "uc") { s.uc = static_cast<int>(std::clamp<long long>(p, 0, 10)); return; }
        if (w == "u") {
            if (!param || *param < -32768 || *param > 65535) return;  // out of range: dropped
            // Values above 32767 can be written as negative 16-bit numbers: -10179 stands for
            // 55357, or 0xD83D.
            Emit(static_cast<char32_t>(*param < 0 ? *param + 65536 : *param));
            // Char and Hex swallow this many characters before anything reaches Emit, so a
            // fallback between two surrogate halves does not separate them.
            skipNext_ = s.uc;
            return;
        }
        static const std::pair<const char*, char32_t> kSymbols[] = {
            {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
            {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
            {"enspace", 0x2002}};
        for (const auto& [name, ch] : kSymbols)
            if (w == name) { Emit(ch); return; }
        // Anything else is a word this reader has no use for.
    }

    // Does nothing but clear the name when no entry is open, so it may be called at a semicolon,
    // at the next \f and at the end of the table. The first definition of a number wins.
    void EndFontName() {
        if (fontNumber_ >= 0) {
            std::string name = fontName_;
            while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
            while (!name.empty() && name.front() == ' ') name.erase(0, 1);
            if (!fonts_.count(fontNumber_)) fonts_[fontNumber_] = name;
        }
        fontNumber_ = -1;
        fontName_.clear();
    }

    void Char(unsigned char c) {
        State& s = S();
        if (s.dest == Dest::FontTable) {
            if (c == ';') EndFontName();
            else if (fontNumber_ >= 0) fontName_ += static_cast<char>(c);
            return;
        }
        if (s.dest == Dest::ColourTable) {
            if (c == ';') {
                // Red is the lowest byte: red 255, green 128, blue 0 gives 255 | 32768 = 33023, or
                // 0x0080FF.
                colours_.push_back(colourPending_ ? (*colourPending_)[0] | ((*colourPending_)[1] << 8) |
                                                        ((*colourPending_)[2] << 16)
                                                  : -1);
                colourPending_ = {};
            }
            return;
        }
        if (skipNext_ > 0) {
            --skipNext_;
            return;
        }
        Emit(c < 0x80 ? c : Cp1252Char(c));
    }

    // Takes UTF-16 units as well as whole characters. A high surrogate waits in high_ for its
    // partner: 0xD83D then 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An ordinary character
    // in between drops the waiting half.
    void Emit(char32_t c) {
        if (c >= 0xD800 && c <= 0xDBFF) {
            FlushHigh();
            high_ = c;
            return;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
            if (high_) {
                const char32_t full = 0x10000 + ((high_ - 0xD800) << 10) + (c - 0xDC00);
                high_ = 0;
                std::string u;
                Utf8Append(u, full);
                EmitText(u);
            }
            return;  // a lone low surrogate is no character
        }
        FlushHigh();
        std::string u;
        Utf8Append(u, c);
        EmitText(u);
    }

    void FlushHigh() { high_ = 0; }  // a lone high surrogate is dropped

    void EmitText(std::string_view text) {
        State& s = S();
        if (s.dest == Dest::FieldInst) {
            if (s.field >= 0) fieldText_[s.field] += text;
            return;
        }
        if (s.dest == Dest::FontTable) {  // a font name's escaped characters
            if (fontNumber_ >= 0) fontName_ += text;
            return;
        }
        if (s.dest != Dest::Text) return;
        CharFormat f = s.format;
        if (auto it = fonts_.find(s.font); it != fonts_.end()) f.font = it->second;
        // Indexes past the table give -1, automatic; index 0 is an ordinary entry for the text
        // colour but always means none for the highlight.
        f.colour = s.colour < static_cast<int>(colours_.size()) ? colours_[s.colour] : -1;
        f.highlight = s.highlight > 0 && s.highlight < static_cast<int>(colours_.size()) ? colours_[s.highlight] : -1;
        doc_.paragraphs.back().bullet = bullet_;
        doc_.Append(text, f);
    }

    void Par() {
        if (S().dest != Dest::Text) return;
        // The paragraph being ended takes the flag in force at its mark; the new one takes it with
        // its own text or at its own mark.
        doc_.paragraphs.back().bullet = bullet_;
        doc_.paragraphs.emplace_back();
    }

    std::string_view in_;
    size_t pos_ = 0;
    bool stop_ = false;
    size_t overflow_ = 0;
    bool ignorable_ = false;
    int skipNext_ = 0;
    char32_t high_ = 0;
    bool bullet_ = false;
    int deff_ = -1;
    std::vector<State> states_;
    Document doc_;
    std::map<int, std::string> fonts_;
    int fontNumber_ = -1;
    std::string fontName_;
    // Entry i of the colour table; an entry without colour words (usually the
    // first) is automatic, -1.
    std::vector<int64_t> colours_;
    std::optional<std::array<int, 3>> colourPending_;
    std::vector<std::string> fields_, fieldText_;
};

// A character above ASCII as the page's code page 1252 reads it: its byte as
// \'xx, or \uN with "?" for readers that know no Unicode.
void AppendNonAscii(std::string& out, char32_t c) {
    if (const int b = Cp1252Byte(c); b >= 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\'%02x", b);
        out += buf;
        return;
    }
    auto unit = [&](unsigned u) {
        out += "\\u" + std::to_string(u >= 0x8000 ? static_cast<int>(u) - 65536 : static_cast<int>(u)) + "?";
    };
    if (c >= 0x10000) {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        unit(c);
    }
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (char32_t c : Utf8Decode(text)) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            // The space ends the control word; without it, letters that follow would become part
            // of it.
            out += "\\tab ";
        } else if (c == 0x2028) {
            out += "\\line ";
        } else if (c < 0x20) {
            // Control characters have no place in the text.
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            AppendNonAscii(out, c);
        }
    }
}

}  // namespace

// The input is already markup, so backslashes and braces pass unchanged and only non-ASCII
// characters are escaped.
std::string MarkupInCodePage(std::string_view markup) {
    std::string out;
    out.reserve(markup.size());
    for (char32_t c : Utf8Decode(markup)) {
        if (c < 0x80) out += static_cast<char>(c);
        else AppendNonAscii(out, c);
    }
    return out;
}

// Unclosed groups and unknown words raise no error; the result has at least one paragraph.
Document ReadRtf(std::string_view bytes) { return Reader(bytes).Read(); }

std::string WriteRtf(const Document& doc) {
    std::vector<std::string> fonts;
    std::vector<int64_t> colours;
    auto fontIndex = [&](const std::string& name) {
        auto it = std::find(fonts.begin(), fonts.end(), name);
        if (it == fonts.end()) {
            fonts.push_back(name);
            return static_cast<int>(fonts.size()) - 1;
        }
        return static_cast<int>(it - fonts.begin());
    };
    // Counted from 1, because entry 0 of the written table is the automatic colour; fonts count
    // from 0.
    auto colourIndex = [&](int64_t c) {
        auto it = std::find(colours.begin(), colours.end(), c);
        if (it == colours.end()) {
            colours.push_back(c);
            return static_cast<int>(colours.size());
        }
        return static_cast<int>(it - colours.begin()) + 1;
    };

    std::string body;
    for (size_t pi = 0; pi < doc.paragraphs.size(); ++pi) {
        const Paragraph& p = doc.paragraphs[pi];
        // Clears the bullet of the paragraph before; reading takes the flag back from the \pn
        // group, not from the bullet character in \pntext.
        body += "\\pard";
        if (p.bullet) body += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720";
        body += ' ';
        for (size_t ri = 0; ri < p.runs.size();) {
            const std::string& link = p.runs[ri].format.link;
            size_t end = ri + 1;
            // Neighbouring runs with the same target share one field, so a link with a bold word
            // in it stays one link.
            if (!link.empty())
                while (end < p.runs.size() && p.runs[end].format.link == link) ++end;
            if (!link.empty()) {
                body += "{\\field{\\*\\fldinst{HYPERLINK \"";
                // A quote would end the target early; in an address it is %22.
                std::string target;
                for (char c : link) target += c == '"' ? std::string("%22") : std::string(1, c);
                AppendEscaped(body, target);
                body += "\"}}{\\fldrslt";
            }
            for (size_t k = ri; k < end; ++k) {
                const CharFormat& f = p.runs[k].format;
                body += '{';
                const size_t wordsAt = body.size();
                if (!f.font.empty()) body += "\\f" + std::to_string(fontIndex(f.font));
                if (f.size > 0) body += "\\fs" + std::to_string(static_cast<int>(RoundHalfEven(f.size * 2)));
                if (f.bold) body += "\\b";
                if (f.italic) body += "\\i";
                if (f.underline) body += "\\ul";
                if (f.strike) body += "\\strike";
                if (f.protect) body += "\\protect";
                if (f.colour >= 0) body += "\\cf" + std::to_string(colourIndex(f.colour));
                if (f.highlight >= 0) body += "\\highlight" + std::to_string(colourIndex(f.highlight));
                // Only after control words is the space a delimiter; straight after the brace it
                // would be read as text.
                if (body.size() > wordsAt) body += ' ';
                AppendEscaped(body, p.runs[k].text);
                body += '}';
            }
            if (!link.empty()) body += "}}";
            ri = end;
        }
        // A reader takes a final paragraph mark as the end of the last line, so
        // an empty last paragraph needs a mark of its own to be read back.
        const bool last = pi + 1 == doc.paragraphs.size();
        // The paragraphs "a" and "" give two marks; reading makes three paragraphs of them and
        // drops the last.
        if (!last || (p.runs.empty() && doc.paragraphs.size() > 1)) body += "\\par\r\n";
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252";
    if (!fonts.empty()) {
        out += "{\\fonttbl";
        for (size_t i = 0; i < fonts.size(); ++i) {
            out += "{\\f" + std::to_string(i) + "\\fnil ";
            AppendEscaped(out, fonts[i]);
            out += ";}";
        }
        out += '}';
    }
    if (!colours.empty()) {
        out += "{\\colortbl ;";
        for (int64_t c : colours)
            out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
                   std::to_string((c >> 16) & 0xFF) + ";";
        out += '}';
    }
    out += "\r\n\\uc1";
    out += body;
    out += "}\r\n";
    return out;
}

}  // namespace kvx::rich
