#pragma once
// Season files: one per season year ("2001.kvx") in the program folder, a flat
// run of 161-byte game records sorted by week, numbered from 1, no header.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/values.h"
#include "season/tables.h"

namespace kvx {

inline constexpr int kRecordSize = 161;
inline constexpr int kCommentLength = 75;

// One game as stored. The fields and their order are those of the file; the
// comment is held as UTF-8 and stored in Windows-1252, padded with blanks.
struct GameRecord {
    int16_t Year = 0;
    int16_t HasHomeTeam = 0;  // 0 = neutral site
    uint8_t Week = 0;
    double Date = 0;          // days since 30 Dec 1899
    uint8_t Byte16 = 0;
    int16_t HomeTeam = 0;
    int16_t AwayTeam = 0;
    Currency Line;            // the home team's handicap
    Currency OU;
    uint8_t HScore = 0;
    uint8_t AScore = 0;
    int16_t HRY = 0;
    int16_t HPY = 0;
    uint8_t HRA = 0;
    uint8_t HPA = 0;
    uint8_t HPC = 0;
    uint8_t HInt = 0;
    uint8_t HFum = 0;
    uint8_t HFumL = 0;
    uint8_t HSk = 0;
    int16_t HSkY = 0;
    uint8_t HFD = 0;
    uint8_t Hpen = 0;
    int16_t HPenY = 0;
    uint8_t HTOPM = 0;
    uint8_t HTOPS = 0;
    int16_t HRetY = 0;
    int16_t ARY = 0;
    int16_t APY = 0;
    uint8_t ARA = 0;
    uint8_t APA = 0;
    uint8_t APC = 0;
    uint8_t AInt = 0;
    uint8_t AFum = 0;
    uint8_t AFumL = 0;
    uint8_t AFD = 0;
    uint8_t APen = 0;
    int16_t APenY = 0;
    uint8_t ASk = 0;
    int16_t ASkY = 0;
    uint8_t ATOPM = 0;
    uint8_t ATOPS = 0;
    int16_t ARetY = 0;
    int16_t Injuries = 0;
    int16_t Psychological = 0;
    int16_t Situation = 0;
    int16_t Weather = 0;
    std::string Comment;

    bool operator==(const GameRecord&) const = default;
};

// Field by field, little-endian; never a memory image of the structure.
void EncodeGameRecord(const GameRecord& rec, std::span<uint8_t, kRecordSize> out);
GameRecord DecodeGameRecord(std::span<const uint8_t, kRecordSize> in);

// Outcome of a file operation; the message is ready to show the user.
struct FileStatus {
    enum Code { Ok, Missing, ReadError, WriteError, BadRecordNumber, Changed };
    Code code = Ok;
    std::string message;
    explicit operator bool() const { return code == Ok; }
    static FileStatus Fail(Code c, std::string text) { return FileStatus{c, std::move(text)}; }
};

// The season file of a year in `folder`: "<year>.kvx", matched ignoring case
// when it exists.
std::filesystem::path SeasonFilePath(const std::filesystem::path& folder, int year);

// Whole records only: a damaged tail shorter than a record is never read as a
// game; partialTail tells the caller it is there.
FileStatus CountRecords(const std::filesystem::path& file, int& count, bool* partialTail = nullptr);
FileStatus ReadRecord(const std::filesystem::path& file, int record, GameRecord& rec);
// Rewrites record 1..count or appends record count + 1; the file must exist (a
// write never creates a season file or leaves a gap in one). The whole file is
// replaced through the shared synced write and rename, so a kill or a full disk
// leaves it old or new, never a record half written.
FileStatus WriteRecord(const std::filesystem::path& file, int record, const GameRecord& rec);
// Several records (numbered 1..count) of one file in one replace of the whole
// file: all of them are written or none. A number outside the file writes
// nothing and is returned as an error.
struct NumberedRecord {
    int record = 0;
    GameRecord rec;
};
FileStatus WriteRecords(const std::filesystem::path& file, const std::vector<NumberedRecord>& records);
// Records changed from what the file holds, in one read and one replace:
// `update` is given the file's whole records as they are now and puts those to
// write into its second argument (numbers 1..count), or returns a failure that
// leaves the file as it is. A save that must not write over what another
// Korvex stored since the window read the game checks that here, against the
// very bytes it replaces. Writers through these functions take turns on the
// file, so one never puts back what another has just written.
using RecordUpdate =
    std::function<FileStatus(const std::vector<GameRecord>& stored, std::vector<NumberedRecord>& write)>;
FileStatus UpdateRecords(const std::filesystem::path& file, const RecordUpdate& update);
// The failure of a record number the file does not hold ("Record 7 is not in
// <file>"), as every reader and writer of records words it.
FileStatus RecordNotInFile(const std::filesystem::path& file, int record);
// How long a writer waits for its turn before it gives up: far longer than
// any rewrite takes, so that only a writer that is stuck is refused.
inline constexpr std::chrono::seconds kWriterTurnWait{5};

// A writer's turn at a season file among all the Korvex on its folder, held
// from before the file is read until it has been replaced. Taken() is false
// when another writer held the file for kWriterTurnWait, or when no turn can
// be had at all (see TryMachineTurn); Refusal() is what to tell the user then.
class SeasonFileTurn {
public:
    explicit SeasonFileTurn(const std::filesystem::path& file);
    ~SeasonFileTurn();
    SeasonFileTurn(const SeasonFileTurn&) = delete;
    SeasonFileTurn& operator=(const SeasonFileTurn&) = delete;
    bool Taken() const { return taken_; }
    FileStatus Refusal(const std::filesystem::path& file) const;

private:
    int fd_ = -1;
    int machineTurn_ = -1;
    bool taken_ = false;
    bool noTurn_ = false;
};

// How one try at a writer's turn went.
enum class TurnTry { Taken, Busy, Unsupported };
// An advisory lock on the open file `fd`, without waiting: Unsupported where
// the file system refuses locks.
TurnTry TryFileLock(int fd);
// Where a folder's file system refuses locks, the Korvex of this machine still
// take turns at `file`: at a name of the system's own (an abstract socket
// address keyed by the folder and the file's name) that one process at a time
// holds, and that goes with the process however it ends, so no file of the
// program's appears among the user's. While the turn is held `holder` is open;
// closing it gives the turn up. Programs on other machines sharing the folder
// are not seen: what they can do to a rewrite is checked where it renames.
// Unsupported where the system offers no such name.
TurnTry TryMachineTurn(const std::filesystem::path& file, int& holder);
// Tests: every advisory lock refused from now on in this process and the
// processes it forks, as on a file system without locks.
void RefuseFileLocksForTests(bool refuse);
// Tests: the machine's turns refused as well, as where the system offers no
// such name.
void RefuseMachineTurnsForTests(bool refuse);

// The file's bytes in one read.
FileStatus ReadWholeFile(const std::filesystem::path& file, std::string& bytes);
// The whole file in one read.
FileStatus ReadAllRecords(const std::filesystem::path& file, std::vector<GameRecord>& records,
                          bool* partialTail = nullptr);
// Creates or replaces the file with these records.
FileStatus WriteAllRecords(const std::filesystem::path& file, const std::vector<GameRecord>& records);

// The loaded season that holds global week `slot13` (FormulaSettings slot 13,
// counted from 1): its year and the week within it. Empty when no season is
// loaded or the week lies before the first loaded one.
struct SeasonWeek {
    int year = 0;
    int week = 0;
};
std::optional<SeasonWeek> SeasonWeekOf(const SharedTables& t, double slot13);

// The records of one week among a season file's records (numbered from 1): the
// week's games are first .. end - 1. end is count + 1 when the week runs to
// the end of the file; first == end when the week is absent but a later one is
// stored; both 0 when no record has the week or a later one.
struct WeekRange {
    int first = 0;
    int end = 0;
};
WeekRange ScanWeekRecords(const std::vector<GameRecord>& records, int week);

// Finds the records of the current week (FormulaSettings slot 13) in its season
// file: sets WeekFirstRecord, WeekEndRecord and CurrentGameOffset. A missing or
// unreadable file leaves both bounds 0 and is reported, never created.
FileStatus FindWeekRecords(SharedTables& t, const std::filesystem::path& folder);

}  // namespace kvx
