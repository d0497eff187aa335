#include "output/core/rich_text.h"

#include "output/core/text_codec.h"
#include "platform/values.h"

namespace kvx::rich {

std::string Paragraph::Text() const {
    std::string s;
    for (const Run& r : runs) s += r.text;
    return s;
}

std::string Document::PlainText() const {
    std::string s;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) s += '\n';
        s += paragraphs[i].Text();
    }
    return s;
}

void Document::Append(std::string_view text, const CharFormat& format) {
    if (paragraphs.empty()) paragraphs.emplace_back();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        const std::string_view part = text.substr(start, nl == std::string_view::npos ? text.npos : nl - start);
        if (!part.empty()) {
            auto& runs = paragraphs.back().runs;
            if (!runs.empty() && runs.back().format == format)
                runs.back().text += part;
            else
                runs.push_back({std::string(part), format});
        }
        if (nl == std::string_view::npos) break;
        Paragraph next;
        next.bullet = paragraphs.back().bullet;
        paragraphs.push_back(std::move(next));
        start = nl + 1;
    }
}

bool IsRichText(std::string_view firstBytes) { return firstBytes.starts_with("{\\rtf"); }

Document ReadPlainText(std::string_view bytes, TextEncoding& encoding) {
    std::string text;
    if (IsValidUtf8(bytes)) {
        encoding = TextEncoding::Utf8;
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        text.assign(bytes);
    } else {
        encoding = TextEncoding::Cp1252;
        text = Cp1252ToUtf8(bytes);
    }
    // A file that is plain ASCII is as much code page 1252 as UTF-8; it keeps
    // the program's usual encoding when saved.
    bool ascii = true;
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (ascii) encoding = TextEncoding::Cp1252;

    Document doc;
    doc.paragraphs.emplace_back();
    std::string line;
    auto flush = [&] {
        if (!line.empty()) doc.paragraphs.back().runs.push_back({line, {}});
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The Unicode line separator ends a line too: kept as a character, it
        // would stand for the document's own line break and be saved as one.
        const bool separator = text.compare(i, kLineBreak.size(), kLineBreak) == 0;
        if (c == '\r' || c == '\n' || separator) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (separator) i += kLineBreak.size() - 1;
            flush();
            doc.paragraphs.emplace_back();
        } else {
            line += c;
        }
    }
    flush();
    return doc;
}

std::string WritePlainText(const Document& doc, TextEncoding encoding) {
    std::string text;
    for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
        if (i) text += "\r\n";
        std::string p = doc.paragraphs[i].Text();
        // A line break inside a paragraph is a line end in a plain file.
        for (size_t at; (at = p.find(kLineBreak)) != std::string::npos;) p.replace(at, kLineBreak.size(), "\r\n");
        text += p;
    }
    if (encoding != TextEncoding::Utf8) return Utf8ToCp1252(text);
    // Text that begins with U+FEFF would lose it as a byte-order mark when
    // read again: a mark of its own goes first.
    if (text.starts_with("\xEF\xBB\xBF")) text.insert(0, "\xEF\xBB\xBF");
    return text;
}

TextEncoding EncodingFor(const Document& doc) {
    bool ascii = true;
    for (const Paragraph& p : doc.paragraphs)
        for (const Run& r : p.runs)
            for (char32_t c : Utf8Decode(r.text)) {
                if (c >= 0x80 && Cp1252Byte(c) < 0) return TextEncoding::Utf8;
                ascii = ascii && c < 0x80;
            }
    // Text whose code page 1252 bytes happen to form UTF-8 ("\u00C3\u00A9")
    // would read back as other text ("\u00E9"): it is saved as UTF-8.
    if (!ascii && IsValidUtf8(WritePlainText(doc, TextEncoding::Cp1252))) return TextEncoding::Utf8;
    return TextEncoding::Cp1252;
}

}  // namespace kvx::rich
