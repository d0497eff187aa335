#include "season/game_rewrite.h"

#include <cstdio>

#include <fstream>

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

FileStatus WriteError(const fs::path& file, const std::string& what) {
    return FileStatus::Fail(FileStatus::WriteError, "Cannot " + what + " " + file.string());
}

// The season file's bytes are rewritten with `change` applied to its whole
// records; a damaged tail shorter than a record is kept at the end as it was.
// Order: temporary file written and synced; the old contents copied to ".old";
// the temporary file renamed over the season file. The season file's name
// therefore always holds either the old or the new contents in full.
FileStatus Rewrite(const fs::path& file, const fs::path& folder, const ReplaceHook& hook,
                   const std::function<FileStatus(std::string& records)>& change) {
    const SeasonFileTurn turn(file);
    if (!turn.Taken()) return SeasonFileTurn::Refused(file);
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
    if (!WriteFileSynced(temp, records + tail)) return WriteError(temp, "write");
    if (hook && !hook(ReplaceStep::Backup)) return WriteError(backup, "write");
    // The previous backup stays until the new one is whole: it may be the only
    // copy from before an earlier change.
    if (!ReplaceFileAtomically(backup, bytes)) {
        fs::remove(temp, ec);
        return WriteError(backup, "write");
    }
    if (hook && !hook(ReplaceStep::Replace)) return WriteError(file, "replace");
    if (!RenameSynced(temp, file)) {
        fs::remove(temp, ec);
        return WriteError(file, "replace");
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

}  // namespace

namespace {

FileStatus InsertOrDelete(const fs::path& fileName, int recordNumber, bool insert, MessageService& messages,
                          const fs::path& programFolder, const ReplaceHook& hook,
                          GameRecord (*makeBlank)(const GameRecord&), const ShownCheck& check) {
    if (!FileExists(fileName)) {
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
    if (!FileExists(fileName)) return FileStatus::Fail(FileStatus::Missing, fileName.string() + " not found");
    return Rewrite(OnDisk(fileName), programFolder, hook, [&](std::string& records) -> FileStatus {
        const int count = static_cast<int>(records.size() / kRecordSize);
        if (position < 1 || position > count + 1) return RecordNotInFile(fileName, position);
        records.insert(static_cast<size_t>(position - 1) * kRecordSize, Encode(rec));
        return {};
    });
}

}  // namespace kvx
