#include "season/season_file.h"

#include "platform/files.h"
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <thread>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace kvx {

namespace fs = std::filesystem;

namespace {

class Writer {
public:
    explicit Writer(std::span<uint8_t, kRecordSize> out) : out_(out) {}
    void U8(uint8_t v) { out_[pos_++] = v; }
    void I16(int16_t v) { U64(static_cast<uint16_t>(v), 2); }
    void I64(int64_t v) { U64(static_cast<uint64_t>(v), 8); }
    void F64(double v) { U64(std::bit_cast<uint64_t>(v), 8); }
    void Text(const std::string& utf8, size_t width) {
        std::string bytes = Utf8ToCp1252(utf8);
        bytes.resize(std::min(bytes.size(), width));
        bytes.append(width - bytes.size(), ' ');
        std::memcpy(out_.data() + pos_, bytes.data(), width);
        pos_ += width;
    }
    size_t pos() const { return pos_; }

private:
    void U64(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out_[pos_++] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::span<uint8_t, kRecordSize> out_;
    size_t pos_ = 0;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t, kRecordSize> in) : in_(in) {}
    uint8_t U8() { return in_[pos_++]; }
    int16_t I16() { return static_cast<int16_t>(static_cast<uint16_t>(U64(2))); }
    int64_t I64() { return static_cast<int64_t>(U64(8)); }
    double F64() { return std::bit_cast<double>(U64(8)); }
    std::string Text(size_t width) {
        std::string s(reinterpret_cast<const char*>(in_.data() + pos_), width);
        pos_ += width;
        return Cp1252ToUtf8(s);
    }
    size_t pos() const { return pos_; }

private:
    uint64_t U64(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(in_[pos_++]) << (8 * i);
        return v;
    }
    std::span<const uint8_t, kRecordSize> in_;
    size_t pos_ = 0;
};

}  // namespace

void EncodeGameRecord(const GameRecord& r, std::span<uint8_t, kRecordSize> out) {
    Writer w(out);
    w.I16(r.Year);
    w.I16(r.HasHomeTeam);
    w.U8(r.Week);
    w.F64(r.Date);
    w.U8(r.Byte16);
    w.I16(r.HomeTeam);
    w.I16(r.AwayTeam);
    w.I64(r.Line.scaled);
    w.I64(r.OU.scaled);
    w.U8(r.HScore);
    w.U8(r.AScore);
    w.I16(r.HRY);
    w.I16(r.HPY);
    w.U8(r.HRA);
    w.U8(r.HPA);
    w.U8(r.HPC);
    w.U8(r.HInt);
    w.U8(r.HFum);
    w.U8(r.HFumL);
    w.U8(r.HSk);
    w.I16(r.HSkY);
    w.U8(r.HFD);
    w.U8(r.Hpen);
    w.I16(r.HPenY);
    w.U8(r.HTOPM);
    w.U8(r.HTOPS);
    w.I16(r.HRetY);
    w.I16(r.ARY);
    w.I16(r.APY);
    w.U8(r.ARA);
    w.U8(r.APA);
    w.U8(r.APC);
    w.U8(r.AInt);
    w.U8(r.AFum);
    w.U8(r.AFumL);
    w.U8(r.AFD);
    w.U8(r.APen);
    w.I16(r.APenY);
    w.U8(r.ASk);
    w.I16(r.ASkY);
    w.U8(r.ATOPM);
    w.U8(r.ATOPS);
    w.I16(r.ARetY);
    w.I16(r.Injuries);
    w.I16(r.Psychological);
    w.I16(r.Situation);
    w.I16(r.Weather);
    w.Text(r.Comment, kCommentLength);
}

GameRecord DecodeGameRecord(std::span<const uint8_t, kRecordSize> in) {
    Reader d(in);
    GameRecord r;
    r.Year = d.I16();
    r.HasHomeTeam = d.I16();
    r.Week = d.U8();
    r.Date = d.F64();
    r.Byte16 = d.U8();
    r.HomeTeam = d.I16();
    r.AwayTeam = d.I16();
    r.Line = Currency::FromScaled(d.I64());
    r.OU = Currency::FromScaled(d.I64());
    r.HScore = d.U8();
    r.AScore = d.U8();
    r.HRY = d.I16();
    r.HPY = d.I16();
    r.HRA = d.U8();
    r.HPA = d.U8();
    r.HPC = d.U8();
    r.HInt = d.U8();
    r.HFum = d.U8();
    r.HFumL = d.U8();
    r.HSk = d.U8();
    r.HSkY = d.I16();
    r.HFD = d.U8();
    r.Hpen = d.U8();
    r.HPenY = d.I16();
    r.HTOPM = d.U8();
    r.HTOPS = d.U8();
    r.HRetY = d.I16();
    r.ARY = d.I16();
    r.APY = d.I16();
    r.ARA = d.U8();
    r.APA = d.U8();
    r.APC = d.U8();
    r.AInt = d.U8();
    r.AFum = d.U8();
    r.AFumL = d.U8();
    r.AFD = d.U8();
    r.APen = d.U8();
    r.APenY = d.I16();
    r.ASk = d.U8();
    r.ASkY = d.I16();
    r.ATOPM = d.U8();
    r.ATOPS = d.U8();
    r.ARetY = d.I16();
    r.Injuries = d.I16();
    r.Psychological = d.I16();
    r.Situation = d.I16();
    r.Weather = d.I16();
    r.Comment = d.Text(kCommentLength);
    return r;
}

fs::path SeasonFilePath(const fs::path& folder, int year) {
    return ResolveNoCase(folder, std::to_string(year) + ".kvx");
}

namespace {
std::string Name(const fs::path& file) { return file.string(); }

// Why `file` cannot be read as a season file, or Ok when it is a file. Only a
// name that holds nothing is "not found": a folder or a pipe under the name is
// there, and a user told it is missing would look for the wrong fault.
FileStatus NotARegularFile(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (fs::is_regular_file(st)) return {};
    if (st.type() == fs::file_type::not_found)
        return FileStatus::Fail(FileStatus::Missing, "File " + Name(file) + " not found");
    if (ec) return FileStatus::Fail(FileStatus::ReadError, "Cannot read " + Name(file) + ": " + ec.message());
    return FileStatus::Fail(FileStatus::ReadError, "File " + Name(file) + " is not a file");
}

FileStatus SizeOf(const fs::path& file, uintmax_t& size) {
    if (FileStatus st = NotARegularFile(file); !st) return st;
    std::error_code ec;
    size = fs::file_size(file, ec);
    if (ec) return FileStatus::Fail(FileStatus::ReadError, "Cannot read " + Name(file) + ": " + ec.message());
    return {};
}
}  // namespace

FileStatus CountRecords(const fs::path& file, int& count, bool* partialTail) {
    count = 0;
    if (partialTail) *partialTail = false;
    uintmax_t size = 0;
    if (FileStatus st = SizeOf(file, size); !st) return st;
    count = static_cast<int>(size / kRecordSize);
    if (partialTail) *partialTail = size % kRecordSize != 0;
    return {};
}

FileStatus ReadRecord(const fs::path& file, int record, GameRecord& rec) {
    int count = 0;
    if (FileStatus st = CountRecords(file, count); !st) return st;
    if (record < 1 || record > count) return RecordNotInFile(file, record);
    std::ifstream in(file, std::ios::binary);
    std::array<uint8_t, kRecordSize> buf{};
    in.seekg(static_cast<std::streamoff>(record - 1) * kRecordSize);
    if (!in.read(reinterpret_cast<char*>(buf.data()), kRecordSize))
        return FileStatus::Fail(FileStatus::ReadError, "Cannot read " + Name(file));
    rec = DecodeGameRecord(buf);
    return {};
}

namespace {
std::atomic<bool> locksRefused{false}, machineTurnsRefused{false};
}  // namespace

void RefuseFileLocksForTests(bool refuse) { locksRefused = refuse; }
void RefuseMachineTurnsForTests(bool refuse) { machineTurnsRefused = refuse; }

TurnTry TryFileLock(int fd) {
    if (locksRefused) {
        errno = ENOLCK;
        return TurnTry::Unsupported;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return TurnTry::Taken;
    return errno == EWOULDBLOCK || errno == EINTR ? TurnTry::Busy : TurnTry::Unsupported;
}

TurnTry TryMachineTurn(const fs::path& file, int& holder) {
    holder = -1;
    if (machineTurnsRefused) return TurnTry::Unsupported;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    struct stat where{};
    if (::stat(folder.c_str(), &where) != 0) return TurnTry::Unsupported;
    // The folder by its identity, so that every spelling of its path meets at
    // one name, and the file's name as names are matched, without regard to
    // case, hashed to keep within the address's length. The hash is FNV-1a,
    // fixed here rather than the library's, so that two builds of the program
    // on one machine meet at the same name.
    unsigned long long nameHash = 14695981039346656037ull;
    for (char c : file.filename().string()) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        nameHash = (nameHash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char name[96];
    const int length = std::snprintf(name, sizeof name, "korvex-turn:%llx:%llx:%llx",
                                     static_cast<unsigned long long>(where.st_dev),
                                     static_cast<unsigned long long>(where.st_ino),
                                     nameHash);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return TurnTry::Unsupported;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name, static_cast<size_t>(length));  // sun_path[0] == 0: abstract
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(length));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
        holder = fd;
        return TurnTry::Taken;
    }
    const int why = errno;
    ::close(fd);
    return why == EADDRINUSE ? TurnTry::Busy : TurnTry::Unsupported;
}

// Two Korvex on one program folder each read a season file, change records and
// replace it whole: without a turn each, the second replace would put back
// what the first one wrote, and both would share the one temporary name. The
// turn is an advisory lock on the file as it is open at the time; a replace
// gives the name a new file, so a writer that waited for the old one takes
// its turn on the new one instead. Where the file system refuses locks the
// turn is the machine's (TryMachineTurn); where there is none of that either,
// the write is refused: without a turn another writer's replace could undo it
// after it was told saved.
SeasonFileTurn::SeasonFileTurn(const fs::path& file) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + kWriterTurnWait;
    bool machine = false;
    for (;;) {
        if (machine) {
            const TurnTry got = TryMachineTurn(file, machineTurn_);
            if (got == TurnTry::Taken) {
                taken_ = true;
                return;
            }
            if (got == TurnTry::Unsupported) {
                noTurn_ = true;
                return;
            }
        } else {
            // Never waits at the open: a pipe under the name would hold it
            // until something wrote to it. The read that follows refuses what
            // is no file.
            fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd_ < 0) {
                taken_ = true;  // the read that follows says why
                return;
            }
            const TurnTry got = TryFileLock(fd_);
            if (got == TurnTry::Taken) {
                struct stat held{}, named{};
                if (::fstat(fd_, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                    held.st_ino == named.st_ino) {
                    taken_ = true;
                    return;
                }
            }
            ::close(fd_);
            fd_ = -1;
            if (got == TurnTry::Unsupported) {
                machine = true;
                continue;
            }
        }
        if (steady_clock::now() >= until) return;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

SeasonFileTurn::~SeasonFileTurn() {
    if (fd_ >= 0) ::close(fd_);
    if (machineTurn_ >= 0) ::close(machineTurn_);
}

FileStatus SeasonFileTurn::Refusal(const fs::path& file) const {
    return FileStatus::Fail(FileStatus::WriteError,
                            "Cannot write " + Name(file) +
                                (noTurn_ ? ": its folder allows no file locks, so another program could undo the change"
                                         : ": another program keeps writing it"));
}

namespace {

// The whole records of a file's bytes; a damaged tail is no game.
std::vector<GameRecord> DecodeWholeRecords(const std::string& bytes) {
    const size_t n = bytes.size() / kRecordSize;
    std::vector<GameRecord> records;
    records.reserve(n);
    auto* base = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t i = 0; i < n; ++i)
        records.push_back(DecodeGameRecord(std::span<const uint8_t, kRecordSize>(base + i * kRecordSize, kRecordSize)));
    return records;
}

// Changes records of the file's bytes and replaces the whole file at once. A
// damaged tail shorter than a record stays as it was, unless a record is
// appended over it (as a write at that place always did).
// `update` null: `records` are written as given, and the file's records are
// not decoded for it.
FileStatus ReplaceRecords(const fs::path& file, std::vector<NumberedRecord> records, const RecordUpdate* update,
                          bool appendAllowed) {
    const SeasonFileTurn turn(file);
    if (!turn.Taken()) return turn.Refusal(file);
    std::string bytes;
    if (FileStatus st = ReadWholeFile(file, bytes); !st) return st;
    const size_t count = bytes.size() / kRecordSize;
    if (update)
        if (FileStatus st = (*update)(DecodeWholeRecords(bytes), records); !st) return st;
    // A save that changes nothing writes nothing, and so cannot fail.
    if (records.empty()) return {};
    // A file the user made read-only stays unwritten, as an in-place write
    // would have found it; the rename alone would not ask. Its mode is looked
    // at too: a process running as root passes every access check.
    errno = 0;
    std::error_code modeError;
    const fs::perms mode = fs::status(file, modeError).permissions();
    const bool noWriteBit = !modeError && (mode & (fs::perms::owner_write | fs::perms::group_write |
                                                   fs::perms::others_write)) == fs::perms::none;
    if (noWriteBit || ::access(file.c_str(), W_OK) != 0) {
        const int why = noWriteBit || !errno ? EACCES : errno;
        return FileStatus::Fail(FileStatus::WriteError, "Cannot write " + Name(file) + ": " + std::strerror(why));
    }
    for (const NumberedRecord& r : records) {
        const bool append = appendAllowed && static_cast<size_t>(r.record) == count + 1;
        if (r.record < 1 || (static_cast<size_t>(r.record) > count && !append)) return RecordNotInFile(file, r.record);
        const size_t at = static_cast<size_t>(r.record - 1) * kRecordSize;
        if (append) bytes.resize(at + kRecordSize);
        EncodeGameRecord(r.rec,
                         std::span<uint8_t, kRecordSize>(reinterpret_cast<uint8_t*>(bytes.data() + at), kRecordSize));
    }
    FileFailure failure;
    if (!ReplaceFileAtomically(file, bytes, &failure))
        return FileStatus::Fail(FileStatus::WriteError, failure.description);
    return {};
}

}  // namespace

FileStatus WriteRecord(const fs::path& file, int record, const GameRecord& rec) {
    return ReplaceRecords(file, {NumberedRecord{record, rec}}, nullptr, true);
}

FileStatus WriteRecords(const fs::path& file, const std::vector<NumberedRecord>& records) {
    if (records.empty()) return {};
    return ReplaceRecords(file, records, nullptr, false);
}

FileStatus UpdateRecords(const fs::path& file, const RecordUpdate& update) {
    return ReplaceRecords(file, {}, &update, false);
}

FileStatus RecordNotInFile(const fs::path& file, int record) {
    return FileStatus::Fail(FileStatus::BadRecordNumber,
                            "Record " + std::to_string(record) + " is not in " + Name(file));
}

FileStatus ReadWholeFile(const fs::path& file, std::string& bytes) {
    bytes.clear();
    if (FileStatus st = NotARegularFile(file); !st) return st;
    std::ifstream in(file, std::ios::binary);
    if (!in) return FileStatus::Fail(FileStatus::ReadError, "Cannot read " + Name(file));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size < 0) return FileStatus::Fail(FileStatus::ReadError, "Cannot read " + Name(file));
    bytes.resize(static_cast<size_t>(size));
    if (!in.read(bytes.data(), size)) return FileStatus::Fail(FileStatus::ReadError, "Cannot read " + Name(file));
    return {};
}

FileStatus ReadAllRecords(const fs::path& file, std::vector<GameRecord>& records, bool* partialTail) {
    records.clear();
    if (partialTail) *partialTail = false;
    std::string bytes;
    if (FileStatus st = ReadWholeFile(file, bytes); !st) return st;
    if (partialTail) *partialTail = bytes.size() % kRecordSize != 0;
    records = DecodeWholeRecords(bytes);
    return {};
}

FileStatus WriteAllRecords(const fs::path& file, const std::vector<GameRecord>& records) {
    std::string bytes(records.size() * kRecordSize, '\0');
    auto* base = reinterpret_cast<uint8_t*>(bytes.data());
    for (size_t i = 0; i < records.size(); ++i)
        EncodeGameRecord(records[i], std::span<uint8_t, kRecordSize>(base + i * kRecordSize, kRecordSize));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return FileStatus::Fail(FileStatus::WriteError, "Cannot write " + Name(file));
    return {};
}

std::optional<SeasonWeek> SeasonWeekOf(const SharedTables& t, double slot13) {
    const double g = slot13 - 1;
    if (t.SeasonStart.empty() || g < 0) return std::nullopt;
    size_t k = 0;
    if (!(t.SeasonStart[0] <= g)) {
        for (k = 1; k < t.SeasonStart.size(); ++k)
            if (t.SeasonStart[k] <= g) break;
        if (k == t.SeasonStart.size()) k = t.SeasonStart.size() - 1;
    }
    return SeasonWeek{t.SeasonYear - static_cast<int>(k),
                      static_cast<int>(RoundHalfEven(slot13 - t.SeasonStart[k]))};
}

WeekRange ScanWeekRecords(const std::vector<GameRecord>& records, int week) {
    WeekRange range;
    const int count = static_cast<int>(records.size());
    for (int r = 1; r <= count; ++r) {
        const int w = records[static_cast<size_t>(r - 1)].Week;
        if (w < week) continue;
        if (range.first == 0) range.first = r;
        if (w > week) {
            range.end = r;
            return range;
        }
    }
    if (range.first > 0) range.end = count + 1;
    return range;
}

FileStatus FindWeekRecords(SharedTables& t, const fs::path& folder) {
    t.WeekEndRecord = 0;
    t.WeekFirstRecord = 0;
    t.CurrentGameOffset = 0;
    const std::optional<SeasonWeek> sw = SeasonWeekOf(t, t.FormulaSettings[13]);
    if (!sw) return FileStatus::Fail(FileStatus::BadRecordNumber, "No week is chosen");
    std::vector<GameRecord> records;
    if (FileStatus st = ReadAllRecords(SeasonFilePath(folder, sw->year), records); !st) return st;
    const WeekRange range = ScanWeekRecords(records, sw->week);
    t.WeekFirstRecord = static_cast<int16_t>(range.first);
    t.WeekEndRecord = static_cast<int16_t>(range.end);
    return {};
}

}  // namespace kvx
