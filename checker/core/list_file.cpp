#include "checker/core/list_file.h"

#include <fstream>
#include <iterator>

#include "checker/core/text.h"

namespace mendar {

std::string& VersionString(ComponentRecord& r, int index) {
    std::string* fields[8] = {&r.ProductName,  &r.ProductVersion, &r.CompanyName,    &r.FileDescription,
                              &r.FileVersion,  &r.InternalName,   &r.LegalCopyright, &r.OriginalFilename};
    return *fields[index];
}

const std::string& VersionString(const ComponentRecord& r, int index) {
    return VersionString(const_cast<ComponentRecord&>(r), index);
}

const std::string& ComparedField(const ComponentRecord& r, int number) {
    return number == 1 ? r.DiskInfo : VersionString(r, number - 2);
}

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
    if (!CopyField(line, pos, kNameWidth, r.name)) return std::nullopt;
    std::string* rest[10] = {&r.DiskInfo,    &r.ProductName,  &r.ProductVersion, &r.CompanyName,
                             &r.FileDescription, &r.FileVersion, &r.InternalName, &r.LegalCopyright,
                             &r.OriginalFilename, &r.location};
    for (int i = 0; i < 10; ++i) {
        std::size_t width = i == 0 ? kDiskInfoWidth : kStringWidth;
        if (!CopyField(line, pos, width, *rest[i])) break;
    }
    return r;
}

bool ListFileReader::Open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    std::string decoded = DecodeText(bytes);
    // Text mode: CR LF is one line end.
    text_.clear();
    text_.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n') continue;
        text_ += decoded[i];
    }
    pos_ = 0;
    return true;
}

bool ListFileReader::ReadLine(std::size_t room, std::string& line) {
    line.clear();
    if (pos_ >= text_.size()) return false;
    std::string_view rest = std::string_view(text_).substr(pos_);
    std::size_t limit = Utf8PrefixBytes(rest, room);
    std::size_t nl = rest.substr(0, limit).find('\n');
    if (nl != std::string_view::npos) {
        line.assign(rest.substr(0, nl));
        pos_ += nl + 1;
    } else {
        line.assign(rest.substr(0, limit));
        pos_ += limit;
    }
    return true;
}

bool HeaderLineOk(std::string_view line1) { return line1.find("Mendar File ") != std::string_view::npos; }

bool VersionLineOk(std::string_view line2) { return line2.find("VERSION 2.0") != std::string_view::npos; }

std::string CaptionFromHeader(std::string_view line1) {
    // Only the characters that exist are removed: a short header keeps its first seven.
    return Utf8Left(line1, 7) + Utf8From(line1, 16);
}

}  // namespace mendar
