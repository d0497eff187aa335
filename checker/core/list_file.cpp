/*
 * Reads a list file as UTF-8 lines of limited length and splits a line into the fields of a
 * component record. Open detects the encoding from the first bytes, Fill supplies raw bytes,
 * ReadPiece turns a stretch of them into text, and ReadLine hands that text out in portions no
 * longer than the caller allows. What one call leaves over stays in the reader for the next, so
 * the calls depend on their order. The parser and the header tests work on a single line and keep
 * no state.
 */
#include "checker/core/list_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "checker/core/text.h"

namespace mendar {

// The index runs from 0 to 7 and is not checked. The order matters beyond this function, because
// the report's labels follow it.
std::string& VersionString(ComponentRecord& r, int index) {
    std::string* fields[8] = {&r.ProductName,  &r.ProductVersion, &r.CompanyName,    &r.FileDescription,
                              &r.FileVersion,  &r.InternalName,   &r.LegalCopyright, &r.OriginalFilename};
    return *fields[index];
}

const std::string& VersionString(const ComponentRecord& r, int index) {
    // Casting const away works here because the other overload only picks a field and changes
    // nothing, and the result is const again.
    return VersionString(const_cast<ComponentRecord&>(r), index);
}

const std::string& ComparedField(const ComponentRecord& r, int number) {
    // Field 1 is the disk information; fields 2 to 9 map to version strings 0 to 7.
    return number == 1 ? r.DiskInfo : VersionString(r, number - 2);
}

// The width counts a closing zero, so at most width - 1 characters are kept. pos still moves past
// the whole field, which keeps the next one aligned after a cut. The result tells whether a
// separator ended the field, that is, whether another follows.
bool CopyField(std::string_view line, std::size_t& pos, std::size_t width, std::string& out) {
    std::size_t end = line.find(kFieldSeparator, pos);
    bool bel = end != std::string_view::npos;
    if (!bel) end = line.size();
    out = Utf8Left(line.substr(pos, end - pos), width - 1);
    pos = bel ? end + 1 : end;
    return bel;
}

std::optional<ComponentRecord> ParseComponentRecord(std::string_view line) {
    ComponentRecord r;
    std::size_t pos = 0;
    // A line without any separator is a comment and no record.
    if (!CopyField(line, pos, kNameWidth, r.name)) return std::nullopt;
    std::string* rest[10] = {&r.DiskInfo,    &r.ProductName,  &r.ProductVersion, &r.CompanyName,
                             &r.FileDescription, &r.FileVersion, &r.InternalName, &r.LegalCopyright,
                             &r.OriginalFilename, &r.location};
    for (int i = 0; i < 10; ++i) {
        std::size_t width = i == 0 ? kDiskInfoWidth : kStringWidth;
        // The field has been stored before the loop ends, so a line with two fields keeps its name
        // and disk information and leaves the rest empty. Text after an eleventh field is ignored.
        if (!CopyField(line, pos, width, *rest[i])) break;
    }
    return r;
}

ListFileReader::~ListFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool ListFileReader::Open(const std::string& path) {
    // A reader can be used again: the old file is closed and each piece of line state reset, so
    // nothing of it reaches the new file.
    if (fd_ >= 0) ::close(fd_);
    encoding_ = Encoding::EightBit;
    raw_.clear();
    rawPos_ = 0;
    eof_ = lineOpen_ = lineEnded_ = sawNewline_ = false;
    pending_.clear();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    // A folder opens but holds no lines: it then fails the header test, as any
    // other file that is no list does.
    while (raw_.size() < 3 && Fill()) {
    }
    std::string_view head(raw_);
    if (head.substr(0, 2) == "\xFF\xFE") {
        encoding_ = Encoding::Utf16Le;
        rawPos_ = 2;
    } else if (head.substr(0, 2) == "\xFE\xFF") {
        encoding_ = Encoding::Utf16Be;
        rawPos_ = 2;
    } else if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        rawPos_ = 3;
    }
    return true;
}

bool ListFileReader::Fill() {
    if (eof_ || fd_ < 0) return false;
    // Dropping the bytes already used keeps the buffer small while a large file is read. Views
    // into raw_ are invalid after this call.
    raw_.erase(0, rawPos_);
    rawPos_ = 0;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read error counts as the end of the file, so a folder looks like an empty file.
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        raw_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

// Appends to pending_ the text up to the next newline, or up to the byte limit if that comes
// first. For 100 characters the limit is 404 bytes, so a file without newlines is not read whole.
void ListFileReader::ReadPiece(std::size_t chars) {
    bool wide = encoding_ != Encoding::EightBit;
    std::size_t unit = wide ? 2 : 1;
    // Room for `chars` characters of the widest form, plus a character split at the cut.
    std::size_t capBytes = chars * 4 + 4;
    std::string piece;
    for (;;) {
        if (raw_.size() - rawPos_ < unit && !Fill()) {
            lineEnded_ = true;  // an odd trailing byte of UTF-16 text is dropped
            break;
        }
        std::string_view rest = std::string_view(raw_).substr(rawPos_);
        std::size_t take = 0;
        bool newline = false;
        for (; take + unit <= rest.size() && piece.size() + take < capBytes; take += unit) {
            char lo = encoding_ == Encoding::Utf16Be ? rest[take + 1] : rest[take];
            char hi = wide ? (encoding_ == Encoding::Utf16Be ? rest[take] : rest[take + 1]) : '\0';
            // Both bytes are tested, since in UTF-16 the character U+010A also contains a byte
            // 0x0A.
            if (lo == '\n' && hi == '\0') {
                newline = true;
                break;
            }
        }
        piece.append(rest.substr(0, take));
        rawPos_ += take;
        if (newline) {
            rawPos_ += unit;
            lineEnded_ = sawNewline_ = true;
            break;
        }
        if (piece.size() >= capBytes) break;
    }
    if (!lineEnded_) {
        // Keep a character that the cut split for the next piece.
        std::size_t keep = 0;
        if (wide) {
            // A high surrogate at the end waits for its second half.
            std::size_t at = piece.size() - 2;
            unsigned char high = static_cast<unsigned char>(piece[encoding_ == Encoding::Utf16Be ? at : at + 1]);
            if (high >= 0xD8 && high <= 0xDB) keep = 2;
        } else {
            // Walks back over continuation bytes to the lead byte and compares how many it needs.
            // If the piece ends in E2 82, the lead needs two and has one, so both bytes are kept
            // back.
            std::size_t back = 0;
            while (back < 3 && back < piece.size() &&
                   (static_cast<unsigned char>(piece[piece.size() - 1 - back]) & 0xC0) == 0x80)
                ++back;
            if (back < piece.size()) {
                unsigned char lead = static_cast<unsigned char>(piece[piece.size() - 1 - back]);
                std::size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
                if (need > back) keep = back + 1;
            }
        }
        // Put back in front of the unread bytes, since a Fill in between may have erased them from
        // the buffer. This must precede decoding: half a character would make the piece invalid as
        // UTF-8 and turn all of it into code page 1252 text.
        raw_.insert(rawPos_, piece, piece.size() - keep, keep);
        piece.resize(piece.size() - keep);
    }
    std::string text;
    if (encoding_ == Encoding::Utf16Le)
        text = Utf16LeToUtf8(piece);
    else if (encoding_ == Encoding::Utf16Be)
        text = Utf16BeToUtf8(piece);
    else
        text = IsValidUtf8(piece) ? piece : Cp1252ToUtf8(piece);
    // The carriage return is looked for in pending_, not in this piece, so it is also found when
    // an earlier piece ended with it.
    pending_ += text;
    // Text mode: CR LF is one line end.
    if (sawNewline_ && !pending_.empty() && pending_.back() == '\r') pending_.pop_back();
}

// Returns at most room characters, without the newline, and false only when no line is left. With
// room 3, "abc" and a newline take two calls: the first gives "abc", the second an empty line.
bool ListFileReader::ReadLine(std::size_t room, std::string& line) {
    line.clear();
    if (!lineOpen_) {
        if (fd_ < 0) return false;
        pending_.clear();
        lineEnded_ = sawNewline_ = false;
        ReadPiece(room);
        // Nothing read and no newline means the end of the file; an empty line in the middle has
        // its newline and is returned.
        if (pending_.empty() && lineEnded_ && !sawNewline_) return false;
        lineOpen_ = true;
    }
    std::size_t have = Utf8Length(pending_);
    // Text left from the last call can be shorter than room while its line goes on, so the missing
    // characters are read now.
    while (have < room && !lineEnded_) {
        ReadPiece(room - have);
        have = Utf8Length(pending_);
    }
    if (have == 0 && lineEnded_ && !sawNewline_) {
        lineOpen_ = false;  // the end of the file came right after a full read
        return false;
    }
    if (have >= room) {
        // A full read leaves the rest of the line, even only its newline, to the next one.
        std::size_t bytes = Utf8PrefixBytes(pending_, room);
        line.assign(pending_, 0, bytes);
        pending_.erase(0, bytes);
        if (pending_.empty() && lineEnded_ && !sawNewline_) lineOpen_ = false;
        return true;
    }
    line.swap(pending_);
    pending_.clear();
    lineOpen_ = false;
    return true;
}

// The phrase may stand anywhere in the line, but the blank after it is required.
bool HeaderLineOk(std::string_view line1) { return line1.find("Mendar File ") != std::string_view::npos; }

bool VersionLineOk(std::string_view line2) { return line2.find("VERSION 2.0") != std::string_view::npos; }

// Drops characters 8 to 16. "Korvex Mendar File Setup" keeps "Korvex " and "le Setup", giving
// "Korvex le Setup".
std::string CaptionFromHeader(std::string_view line1) {
    // Only the characters that exist are removed: a short header keeps its first seven.
    return Utf8Left(line1, 7) + Utf8From(line1, 16);
}

}  // namespace mendar
