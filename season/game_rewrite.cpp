#include "season/game_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "platform/replace_file.h"
#include "season/procedures.h"

namespace kvx {

namespace fs = std::filesystem;

GameRecord BlankGameAfter(const GameRecord& after) {
    GameRecord blank;
    blank.Year = after.Year;
    blank.Week = after.Week;
    blank.Date = after.Date;
    blank.Comment = std::string(kCommentLength, '\0');
    return blank;
}

GameRecord AddedGameAfter(const GameRecord& shown) {
    GameRecord added = BlankGameAfter(shown);
    // Played where the game it follows is played, so that a game the user
    // adds to a week of home games keeps its home-field points.
    added.HasHomeTeam = shown.HasHomeTeam;
    return added;
}

namespace {

// A failure names the season file the user changed, with the system's reason
// when there is one: the temporary file is the rewrite's own business.
FileStatus WriteError(const fs::path& file, const std::string& what, int number = 0) {
    std::string text = "Cannot " + what + " " + file.string();
    if (number) text += std::string(": ") + std::strerror(number);
    return FileStatus::Fail(FileStatus::WriteError, text);
}

// Every Korvex on the folder rewrites its season files, whatever the season,
// through the folder's one temporary name. Without a turn on that name one
// program would clear or rename another's temporary file, and a season file
// would get another season's records. The turn is an advisory lock on the
// folder itself, so that no file of its own appears among the user's, or the
// machine's turn where the file system refuses locks; it is taken after the
// season file's turn, never before.
class TemporaryNameTurn {
public:
    explicit TemporaryNameTurn(const fs::path& folder) {
        using namespace std::chrono;
        const fs::path dir = folder.empty() ? fs::path(".") : folder;
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            taken_ = true;  // the write into the folder that follows says why
            return;
        }
        const auto until = steady_clock::now() + kWriterTurnWait;
        bool machine = false;
        for (;;) {
            const TurnTry got = machine ? TryMachineTurn(dir / kRewriteTempName, machineTurn_) : TryFileLock(fd_);
            if (got == TurnTry::Taken) break;
            if (got == TurnTry::Unsupported) {
                // Neither kind of turn: the claim before the rename is all
                // there is, and it keeps the seasons apart on its own.
                if (machine) break;
                machine = true;
                continue;
            }
            if (steady_clock::now() >= until) return;
            std::this_thread::sleep_for(milliseconds(5));
        }
        taken_ = true;
    }
    ~TemporaryNameTurn() {
        if (fd_ >= 0) ::close(fd_);
        if (machineTurn_ >= 0) ::close(machineTurn_);
    }
    TemporaryNameTurn(const TemporaryNameTurn&) = delete;
    TemporaryNameTurn& operator=(const TemporaryNameTurn&) = delete;
    bool Taken() const { return taken_; }

private:
    int fd_ = -1;
    int machineTurn_ = -1;
    bool taken_ = false;
};

// The temporary file this rewrite wrote, held open until its rename: while it
// is held its inode number cannot pass to a file another program creates
// under the name, so the number tells the two apart. It is created afresh, so
// no Korvex has it open for writing but this one; a program that opens the
// name itself writes into the same inode, so the size and bytes are compared
// as well.
class HeldFile {
public:
    explicit HeldFile(std::string_view wrote) : wrote_(wrote) {}
    ~HeldFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Creates `file` (cleared first) holding the bytes, synced. A failure
    // names `season` with the system's reason, and leaves no file behind.
    FileStatus Write(const fs::path& file, const fs::path& season) {
        std::error_code ec;
        for (int attempt = 0; fd_ < 0; ++attempt) {
            fs::remove(file, ec);
            fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) break;
            if (errno != EEXIST) return WriteError(season, "write", errno);
            if (attempt == 2)
                return FileStatus::Fail(FileStatus::WriteError,
                                        "Cannot write " + season.string() +
                                            ": another program keeps writing its temporary copy");
        }
        const int failure = WriteAllSynced(fd_, wrote_);
        if (!failure) return {};
        // A file that could not be written whole would only take the space.
        if (IsNamedBy(file, false)) fs::remove(file, ec);
        return WriteError(season, "write", failure);
    }
    // Whether `file` names the file held, and it holds what was written.
    bool IsNamedBy(const fs::path& file, bool compareBytes = true) const {
        struct stat held{}, named{};
        if (fd_ < 0 || ::fstat(fd_, &held) != 0 || ::stat(file.c_str(), &named) != 0) return false;
        if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) return false;
        return !compareBytes || (static_cast<size_t>(held.st_size) == wrote_.size() && Holds());
    }

private:
    bool Holds() const {
        char buf[1 << 16];
        size_t at = 0;
        while (at < wrote_.size()) {
            const ssize_t n = ::pread(fd_, buf, std::min(sizeof buf, wrote_.size() - at), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || wrote_.compare(at, static_cast<size_t>(n), buf, static_cast<size_t>(n)) != 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }
    int fd_ = -1;
    std::string_view wrote_;
};

// The name a rewrite moves its temporary file to before the file takes the
// season file's name: marked as this process's (and of this rewrite alone
// among its threads), so no other writer renames, clears or writes it, and
// the sweep removes it once this process is gone.
fs::path ClaimedName(const fs::path& temp) {
    static std::atomic<unsigned> rewrites{0};
    return TemporaryFileFor(temp.string() + "." + std::to_string(++rewrites));
}

// A file the claim took that was not this rewrite's (another program's put
// under the name just before) goes back under the name, unless a newer one is
// there already: then nothing can rename it any more, and it goes.
void GiveBack(const fs::path& claimed, const fs::path& temp) {
    if (::link(claimed.c_str(), temp.c_str()) == 0 || errno == EEXIST) {
        ::unlink(claimed.c_str());
        return;
    }
    // A file system without hard links.
    struct stat there{};
    if (::lstat(temp.c_str(), &there) != 0 && errno == ENOENT && ::rename(claimed.c_str(), temp.c_str()) == 0)
        return;
    ::unlink(claimed.c_str());
}

FileStatus WroteOver(const fs::path& file) {
    return FileStatus::Fail(FileStatus::WriteError,
                            "Cannot replace " + file.string() + ": another program wrote over its temporary copy");
}

// The season file's bytes are rewritten with `change` applied to its whole
// records; a damaged tail shorter than a record is kept at the end as it was.
// Order: temporary file written and synced; the old contents copied to ".old";
// the temporary file claimed and renamed over the season file. The season
// file's name therefore always holds either the old or the new contents in
// full.
FileStatus Rewrite(const fs::path& file, const fs::path& folder, const ReplaceHook& hook,
                   const std::function<FileStatus(std::string& records)>& change) {
    const SeasonFileTurn turn(file);
    if (!turn.Taken()) return turn.Refusal(file);
    std::string bytes;
    if (FileStatus st = ReadWholeFile(file, bytes); !st) return st;
    const size_t whole = bytes.size() / kRecordSize * kRecordSize;
    std::string records = bytes.substr(0, whole);
    const std::string tail = bytes.substr(whole);
    if (FileStatus st = change(records); !st) return st;

    const TemporaryNameTurn nameTurn(folder);
    if (!nameTurn.Taken())
        return FileStatus::Fail(FileStatus::WriteError,
                                "Cannot write " + file.string() + ": another program keeps adding or deleting games");
    const fs::path temp = folder / kRewriteTempName;
    const fs::path backup = file.string() + ".old";
    std::error_code ec;
    fs::remove(temp, ec);
    if (hook && !hook(ReplaceStep::WriteTemp)) return WriteError(file, "write");
    const std::string wrote = records + tail;
    HeldFile ours(wrote);
    if (FileStatus st = ours.Write(temp, file); !st) return st;
    if (hook && !hook(ReplaceStep::Backup)) return WriteError(file, "write");
    // The previous backup stays until the new one is whole: it may be the only
    // copy from before an earlier change. Its failure names the backup, a file
    // the user sees beside the season file.
    if (FileFailure failure; !ReplaceFileAtomically(backup, bytes, &failure)) {
        if (ours.IsNamedBy(temp)) fs::remove(temp, ec);
        return FileStatus::Fail(FileStatus::WriteError, failure.description);
    }
    if (hook && !hook(ReplaceStep::Replace)) return WriteError(file, "replace");
    // A program that takes no turn (another machine's on a folder without
    // locks, or no Korvex at all) may have put its own file under the name
    // meanwhile, or may do so between any look at the name and a rename from
    // it: that one is never renamed over this season file, nor removed. So
    // the file is first moved to a name no other writer touches, and looked
    // at there.
    if (!ours.IsNamedBy(temp)) return WroteOver(file);
    if (hook && !hook(ReplaceStep::Claim)) return WriteError(file, "replace");
    const fs::path claimed = ClaimedName(temp);
    if (::rename(temp.c_str(), claimed.c_str()) != 0) {
        const int why = errno;
        if (why == ENOENT) return WroteOver(file);
        if (ours.IsNamedBy(temp)) fs::remove(temp, ec);
        return WriteError(file, "replace", why);
    }
    if (!ours.IsNamedBy(claimed)) {
        GiveBack(claimed, temp);
        return WroteOver(file);
    }
    // The season file keeps the rights the user gave it, as a copy over it
    // would.
    GiveFinalMode(claimed, file);
    if (FileFailure failure; (hook && !hook(ReplaceStep::Rename)) || !RenameSynced(claimed, file, &failure)) {
        fs::remove(claimed, ec);
        return WriteError(file, "replace", failure.number);
    }
    return {};
}

std::string Encode(const GameRecord& rec) {
    std::string out(kRecordSize, '\0');
    EncodeGameRecord(rec, std::span<uint8_t, kRecordSize>(reinterpret_cast<uint8_t*>(out.data()), kRecordSize));
    return out;
}

// The name as it is spelled on disk, for a name matched ignoring case.
fs::path OnDisk(const fs::path& file) {
    std::error_code ec;
    if (fs::exists(file, ec)) return file;
    fs::path parent = file.parent_path();
    fs::path found = FindNoCase(parent.empty() ? fs::path(".") : parent, file.filename().string());
    return found.empty() ? file : found;
}

// A folder or a pipe under the season file's name is no missing file: the
// user is told what is there, as any reader of the file tells it, and goes
// looking for the right fault.
FileStatus NoFileUnder(const fs::path& fileName) {
    return FileStatus::Fail(FileStatus::ReadError, "File " + OnDisk(fileName).string() + " is not a file");
}

}  // namespace

namespace {

FileStatus InsertOrDelete(const fs::path& fileName, int recordNumber, bool insert, MessageService& messages,
                          const fs::path& programFolder, const ReplaceHook& hook,
                          GameRecord (*makeBlank)(const GameRecord&), const ShownCheck& check) {
    const NameHolds holds = WhatNameHolds(fileName);
    if (holds == NameHolds::Other) return NoFileUnder(fileName);
    if (holds == NameHolds::Nothing) {
        std::string text = fileName.string() + " not found";
        messages.Show(text, "", MsgButtons::OK, MsgIcon::None);
        return FileStatus::Fail(FileStatus::Missing, text);
    }
    return Rewrite(OnDisk(fileName), programFolder, hook, [&](std::string& records) -> FileStatus {
        const int count = static_cast<int>(records.size() / kRecordSize);
        if (recordNumber < 1 || recordNumber > count) return RecordNotInFile(fileName, recordNumber);
        const size_t at = static_cast<size_t>(recordNumber - 1) * kRecordSize;
        const GameRecord r = DecodeGameRecord(
            std::span<const uint8_t, kRecordSize>(reinterpret_cast<const uint8_t*>(records.data() + at), kRecordSize));
        if (check)
            if (FileStatus st = check(r); !st) return st;
        if (insert) records.insert(at + kRecordSize, Encode(makeBlank(r)));
        else records.erase(at, kRecordSize);
        return {};
    });
}

}  // namespace

FileStatus InsertOrDeleteGame(const fs::path& fileName, int recordNumber, bool insert, MessageService& messages,
                              const fs::path& programFolder, const ReplaceHook& hook) {
    return InsertOrDelete(fileName, recordNumber, insert, messages, programFolder, hook, BlankGameAfter, {});
}

FileStatus AddOrDeleteShownGame(const fs::path& fileName, int recordNumber, bool insert, const ShownCheck& check,
                                MessageService& messages, const fs::path& programFolder, const ReplaceHook& hook) {
    return InsertOrDelete(fileName, recordNumber, insert, messages, programFolder, hook, AddedGameAfter, check);
}

FileStatus InsertRecordAt(const fs::path& fileName, int position, const GameRecord& rec,
                          const fs::path& programFolder, const ReplaceHook& hook) {
    const NameHolds holds = WhatNameHolds(fileName);
    if (holds == NameHolds::Other) return NoFileUnder(fileName);
    if (holds == NameHolds::Nothing) {
        return FileStatus::Fail(FileStatus::Missing, fileName.string() + " not found");
    }
    return Rewrite(OnDisk(fileName), programFolder, hook, [&](std::string& records) -> FileStatus {
        const int count = static_cast<int>(records.size() / kRecordSize);
        if (position < 1 || position > count + 1) return RecordNotInFile(fileName, position);
        records.insert(static_cast<size_t>(position - 1) * kRecordSize, Encode(rec));
        return {};
    });
}

}  // namespace kvx
