#pragma once
// The component list file (*.MNX): a header line, a version line, then one
// component per line with its fields separated by BEL characters.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mendar {

// One component: the data the list file prefers, or the data found on the
// machine (then `name` holds the resolved path or the failure text).
struct ComponentRecord {
    std::string name;
    std::string DiskInfo;
    std::string ProductName;
    std::string ProductVersion;
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;
    std::string InternalName;
    std::string LegalCopyright;
    std::string OriginalFilename;
    std::string location;

    void Clear() { *this = ComponentRecord(); }
    bool operator==(const ComponentRecord&) const = default;
};

// The eight version-resource strings, in the order the file, the comparison,
// the version dialog and the report use.
inline constexpr std::array<const char*, 8> kVersionStringNames = {
    "ProductName", "ProductVersion", "CompanyName",    "FileDescription",
    "FileVersion", "InternalName",   "LegalCopyright", "OriginalFilename"};
std::string& VersionString(ComponentRecord& r, int index);  // index 0..7
const std::string& VersionString(const ComponentRecord& r, int index);
// Field number of the comparison: 1 DiskInfo, 2..9 the version strings.
const std::string& ComparedField(const ComponentRecord& r, int number);

// Field widths of the record; a field holds at most width - 1 characters.
inline constexpr std::size_t kNameWidth = 512;
inline constexpr std::size_t kDiskInfoWidth = 32;
inline constexpr std::size_t kStringWidth = 255;

inline constexpr char kFieldSeparator = '\x07';
inline constexpr std::size_t kHeaderRoom = 99;    // characters read of line 1 and line 2
inline constexpr std::size_t kRecordRoom = 8191;  // characters read of a record line

// Copies from `pos` up to a BEL or the end of the line, keeping at most
// width - 1 characters; `pos` moves past the BEL. True when a BEL ended it.
bool CopyField(std::string_view line, std::size_t& pos, std::size_t width, std::string& out);
// No record when the line has no BEL after the name (the line is skipped).
std::optional<ComponentRecord> ParseComponentRecord(std::string_view line);

// Reads a list file the way the checker always has: line by line in text
// mode (CR LF taken as a line end), each read giving at most `room`
// characters, so a longer line continues as the next read. Only as much of the
// file is read as the lines asked for, so an endless or enormous file is
// refused at its first bad line. The text may be UTF-8, UTF-16 (either byte
// order) with its byte-order mark, or code page 1252, and arrives as UTF-8.
class ListFileReader {
public:
    ListFileReader() = default;
    ~ListFileReader();
    ListFileReader(const ListFileReader&) = delete;
    ListFileReader& operator=(const ListFileReader&) = delete;

    bool Open(const std::string& path);
    // False at the end of the file (or on a read error, which ends it). The
    // trailing newline is removed.
    bool ReadLine(std::size_t room, std::string& line);

private:
    enum class Encoding { EightBit, Utf16Le, Utf16Be };
    bool Fill();  // false at the end or on an error
    // Appends the next raw piece of the current line, at most about `chars`
    // characters of it, to pending_; sets lineEnded_/sawNewline_ at its end.
    void ReadPiece(std::size_t chars);

    int fd_ = -1;
    Encoding encoding_ = Encoding::EightBit;
    std::string raw_;          // bytes read and not yet taken
    std::size_t rawPos_ = 0;
    bool eof_ = false;
    std::string pending_;      // decoded rest of the current line
    bool lineOpen_ = false;    // part of the current line is still to be given
    bool lineEnded_ = false;   // its end (newline or end of file) has been read
    bool sawNewline_ = false;  // ... and it was a newline
};

bool HeaderLineOk(std::string_view line1);   // holds "Mendar File "
bool VersionLineOk(std::string_view line2);  // holds "VERSION 2.0"
// The window caption made from line 1: its characters 7 to 15 removed.
std::string CaptionFromHeader(std::string_view line1);

inline constexpr std::size_t kMaxListPath = 259;

}  // namespace mendar
