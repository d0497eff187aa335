/*
 * Converts incoming bytes to UTF-8, cuts and compares UTF-8 text, and reads whole files under a
 * size limit. DecodeText picks the converter by byte-order mark or by validity, and the UTF-16 and
 * code page converters build their output through AppendUtf8. The length and cutting helpers find
 * character borders by continuation bytes alone, so they expect text that is already valid UTF-8.
 * Case is folded for ASCII letters and nothing else.
 */
#include "checker/core/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace mendar {
namespace {

// Writes one to four bytes depending on the size of the code point; U+20AC becomes E2 82 AC. The
// value is not checked, so callers must replace surrogates beforehand, as Utf16LeToUtf8 does.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// 0x80..0x9F of code page 1252; 0 marks the five unassigned positions.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes of the form 10xxxxxx follow a lead byte and never start a character.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Rebuilds each code point from its bytes, because the bit patterns alone would let through forms
// that UTF-8 forbids. Here n is the number of continuation bytes the lead byte announces. Empty
// input is valid.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the text is invalid too.
            if (i + k >= s.size() || !IsContinuation(static_cast<unsigned char>(s[i + k]))) return false;
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        // Refuses code points written longer than needed (C0 80 would give 0), values above
        // U+10FFFF and surrogates.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Cannot fail, since every byte gives one character: 0x80 becomes U+20AC through the table, and
// from 0xA0 up the byte value is the code point itself, so 0xE9 becomes U+00E9.
std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else if (c < 0xA0) {
            std::uint16_t cp = kCp1252High[c - 0x80];
            AppendUtf8(out, cp ? cp : c);  // unassigned bytes map to the C1 controls, as Windows does
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    std::size_t n = bytes.size() / 2;
    auto unit = [&](std::size_t k) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                          (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    };
    for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t u = unit(k);
        // A high surrogate needs a unit after it. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
            std::uint32_t lo = unit(k + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                // The low half has been used up as well; without this step it would be read again
                // as a lone surrogate.
                ++k;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;  // a lone surrogate is no character
        AppendUtf8(out, u);
    }
    return out;
}

std::string Utf16BeToUtf8(std::string_view bytes) {
    // Clearing the lowest bit drops an odd last byte, so 5 bytes become 4 and each byte has a
    // partner to swap with.
    std::string swapped(bytes.substr(0, bytes.size() & ~static_cast<std::size_t>(1)));
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return Utf16LeToUtf8(swapped);
}

// The marks are tested first because FF FE and FE FF are not valid UTF-8 and would otherwise be
// read as two code page characters.
std::string DecodeText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return Utf16LeToUtf8(bytes.substr(2));
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF)
        return Utf16BeToUtf8(bytes.substr(2));
    // The mark is removed so that it does not stick to the first line, where it would spoil a
    // comparison such as the one with the export header.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

// Counts the bytes that start a character: C3 A9 is one code point, since A9 is a continuation
// byte.
std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if (!IsContinuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

std::size_t Utf8PrefixBytes(std::string_view s, std::size_t chars) {
    std::size_t i = 0;
    while (i < s.size() && chars > 0) {
        // Steps over the lead byte, then over its continuation bytes, so the result never splits a
        // character. For "a", C3 A9, "b" and two characters it is 3.
        ++i;
        while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
        --chars;
    }
    return i;
}

std::string Utf8Left(std::string_view s, std::size_t chars) {
    return std::string(s.substr(0, Utf8PrefixBytes(s, chars)));
}

// The offset is never past the end of s, so substr cannot throw; a start beyond the last character
// gives an empty string.
std::string Utf8From(std::string_view s, std::size_t fromChar) {
    return std::string(s.substr(Utf8PrefixBytes(s, fromChar)));
}

// Takes off continuation bytes until the lead byte has gone too. An empty string stays empty.
void Utf8PopBack(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if (!IsContinuation(c)) break;
    }
}

// Bytes outside A to Z stay as they are, so multi-byte characters remain whole, the length does
// not change and the locale plays no part.
std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ToLowerAscii(a) == ToLowerAscii(b);
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    // The length test comes first, because the subtraction would wrap around for a suffix longer
    // than s.
    return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a pipe; the type is
    // checked afterwards.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the open descriptor and not the path, so the file that is checked is the file that is
    // read, even if the path is replaced meanwhile. A file of exactly limit bytes passes.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > limit)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        // The file may grow while it is read; the limit still holds.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace mendar
