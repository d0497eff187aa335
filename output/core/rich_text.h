#pragma once
// A small formatted-text document: what the viewer edits and what the program's
// rich-text files (the update notice, the tester's breakdown, reports) hold.
// Text is UTF-8; a tab is '\t' and a line break inside a paragraph is U+2028.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvx::rich {

inline constexpr std::string_view kLineBreak = "\xE2\x80\xA8";  // U+2028

struct CharFormat {
    std::string font;     // empty: the reader's default font
    double size = 0;      // points; 0: default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool protect = false;
    int64_t colour = -1;     // 0x00BBGGRR; -1 automatic
    int64_t highlight = -1;  // 0x00BBGGRR; -1 none
    std::string link{};      // link target; empty: not a link
    bool operator==(const CharFormat&) const = default;
};

struct Run {
    std::string text;
    CharFormat format;
    bool operator==(const Run&) const = default;
};

struct Paragraph {
    std::vector<Run> runs;
    bool bullet = false;
    bool operator==(const Paragraph&) const = default;
    std::string Text() const;
};

struct Document {
    std::vector<Paragraph> paragraphs;
    bool operator==(const Document&) const = default;
    // Paragraphs joined with '\n'.
    std::string PlainText() const;
    // Appends text in a format, merging with the last run when the format is
    // the same; '\n' starts a new paragraph (with the same bullet flag).
    void Append(std::string_view text, const CharFormat& format);
};

// Whether a file's first bytes begin a rich-text document.
bool IsRichText(std::string_view firstBytes);

// ---- Plain text files -------------------------------------------------------

enum class TextEncoding { Cp1252, Utf8 };

// Plain text is read as UTF-8 when it is valid UTF-8 (a leading byte-order
// mark is dropped), else as code page 1252; line ends CR LF, LF, CR or the
// Unicode line separator U+2028.
Document ReadPlainText(std::string_view bytes, TextEncoding& encoding);
// Lines end in CR LF; characters with no code page 1252 form are written as "?"
// in that encoding.
std::string WritePlainText(const Document& doc, TextEncoding encoding);
// Code page 1252 when every character fits, else UTF-8.
TextEncoding EncodingFor(const Document& doc);

}  // namespace kvx::rich
