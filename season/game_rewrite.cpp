#include "season/game_rewrite.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "platform/files.h"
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

namespace {

FileStatus WriteError(const fs::path& file, const std::string& what) {
    return FileStatus::Fail(FileStatus::WriteError, "Cannot " + what + " " + file.string());
}

// Writes bytes to a file and forces them to the disk before returning, so a
// rename that follows never exposes a half-written file.
bool WriteDurably(const fs::path& file, const std::string& bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The season file's bytes are rewritten with `change` applied to its whole
// records; a damaged tail shorter than a record is kept at the end as it was.
// Order: temporary file written and synced; the old contents copied to ".old";
// the temporary file renamed over the season file. The season file's name
// therefore always holds either the old or the new contents in full.
FileStatus Rewrite(const fs::path& file, const fs::path& folder, const ReplaceHook& hook,
                   const std::function<FileStatus(std::string& records)>& change) {
    std::string bytes;
    if (FileStatus st = ReadWholeFile(file, bytes); !st) return st;
    const size_t whole = bytes.size() / kRecordSize * kRecordSize;
    std::string records = bytes.substr(0, whole);
    const std::string tail = bytes.substr(whole);
    if (FileStatus st = change(records); !st) return st;

    const fs::path temp = folder / kRewriteTempName;
    const fs::path backup = file.string() + ".old";
    std::error_code ec;
    fs::remove(temp, ec);
    if (hook && !hook(ReplaceStep::WriteTemp)) return WriteError(temp, "write");
    if (!WriteDurably(temp, records + tail)) {
        fs::remove(temp, ec);
        return WriteError(temp, "write");
    }
    if (hook && !hook(ReplaceStep::Backup)) return WriteError(backup, "write");
    fs::remove(backup, ec);
    if (!WriteDurably(backup, bytes)) return WriteError(backup, "write");
    if (hook && !hook(ReplaceStep::Replace)) return WriteError(file, "replace");
    fs::rename(temp, file, ec);
    if (ec) return WriteError(file, "replace");
    return {};
}

std::string Encode(const GameRecord& rec) {
    std::string out(kRecordSize, '\0');
    EncodeGameRecord(rec, std::span<uint8_t, kRecordSize>(reinterpret_cast<uint8_t*>(out.data()), kRecordSize));
    return out;
}

FileStatus BadNumber(int record, const fs::path& file) {
    return FileStatus::Fail(FileStatus::BadRecordNumber,
                            "Record " + std::to_string(record) + " is not in " + file.string());
}

// The name as it is spelled on disk, for a name matched ignoring case.
fs::path OnDisk(const fs::path& file) {
    std::error_code ec;
    if (fs::exists(file, ec)) return file;
    fs::path parent = file.parent_path();
    fs::path found = FindNoCase(parent.empty() ? fs::path(".") : parent, file.filename().string());
    return found.empty() ? file : found;
}

}  // namespace

FileStatus InsertOrDeleteGame(const fs::path& fileName, int recordNumber, bool insert, MessageService& messages,
                              const fs::path& programFolder, const ReplaceHook& hook) {
    if (!FileExists(fileName)) {
        std::string text = fileName.string() + " not found";
        messages.Show(text, "", MsgButtons::OK, MsgIcon::None);
        return FileStatus::Fail(FileStatus::Missing, text);
    }
    return Rewrite(OnDisk(fileName), programFolder, hook, [&](std::string& records) -> FileStatus {
        const int count = static_cast<int>(records.size() / kRecordSize);
        if (recordNumber < 1 || recordNumber > count) return BadNumber(recordNumber, fileName);
        const size_t at = static_cast<size_t>(recordNumber - 1) * kRecordSize;
        if (insert) {
            GameRecord r = DecodeGameRecord(std::span<const uint8_t, kRecordSize>(
                reinterpret_cast<const uint8_t*>(records.data() + at), kRecordSize));
            records.insert(at + kRecordSize, Encode(BlankGameAfter(r)));
        } else {
            records.erase(at, kRecordSize);
        }
        return {};
    });
}

FileStatus InsertRecordAt(const fs::path& fileName, int position, const GameRecord& rec,
                          const fs::path& programFolder, const ReplaceHook& hook) {
    if (!FileExists(fileName)) return FileStatus::Fail(FileStatus::Missing, fileName.string() + " not found");
    return Rewrite(OnDisk(fileName), programFolder, hook, [&](std::string& records) -> FileStatus {
        const int count = static_cast<int>(records.size() / kRecordSize);
        if (position < 1 || position > count + 1) return BadNumber(position, fileName);
        records.insert(static_cast<size_t>(position - 1) * kRecordSize, Encode(rec));
        return {};
    });
}

}  // namespace kvx
