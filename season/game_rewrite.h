#pragma once
// Adding and removing game records by rewriting the season file through a
// temporary copy, keeping the previous contents as "<file>.old".
#include <filesystem>
#include <functional>
#include <string>

#include "platform/services.h"
#include "season/season_file.h"

namespace kvx {

inline constexpr const char* kRewriteTempName = "~temp.tmp";

// Points inside a replace, for tests that interrupt one: a hook returning false
// before a step makes that step fail as a full disk or a crash would. Claim
// comes after the temporary file was found to be this rewrite's own, before
// it is moved to a name of this writer's (Replace comes before that look);
// Rename after that move and its check, before the rename over the season file.
enum class ReplaceStep { WriteTemp, Backup, Replace, Claim, Rename };
using ReplaceHook = std::function<bool(ReplaceStep)>;

// Inserts a blank game (Year, Week and Date of the record, everything else 0,
// the comment NUL characters) after record `recordNumber`, or deletes that
// record. A missing file is reported in a message box ("<file> not found"); a
// folder or pipe under the name is returned as an error ("File <file> is not a
// file") for the caller to show, as any other failure is; a record number outside 1..count is returned as an error without touching the
// file. The temporary file lives in `programFolder`, one name for every season:
// the Korvex on the folder take turns at it, a writer waiting at most
// kWriterTurnWait, and a rewrite never renames a temporary file it did not
// write, turns or none (a folder whose file system refuses locks). A failure
// names `fileName` (or its backup), never the temporary file.
FileStatus InsertOrDeleteGame(const std::filesystem::path& fileName, int recordNumber, bool insert,
                              MessageService& messages, const std::filesystem::path& programFolder,
                              const ReplaceHook& hook = {});

// Input Stats' Add Game and Delete Game on the game shown as record
// `recordNumber`: as InsertOrDeleteGame, but `check` is given that record as
// the file holds it when it is rewritten, and a failure it returns (the record
// no longer holds the game on screen) changes nothing. The game added holds
// the Year, HasHomeTeam, Week and Date of the shown game, everything else 0.
using ShownCheck = std::function<FileStatus(const GameRecord& stored)>;
FileStatus AddOrDeleteShownGame(const std::filesystem::path& fileName, int recordNumber, bool insert,
                                const ShownCheck& check, MessageService& messages,
                                const std::filesystem::path& programFolder, const ReplaceHook& hook = {});

// Puts `rec` into the file so that it becomes record `position` (1..count + 1),
// the records from there on moving up by one. Same replace and backup as above;
// no message is shown.
FileStatus InsertRecordAt(const std::filesystem::path& fileName, int position, const GameRecord& rec,
                          const std::filesystem::path& programFolder, const ReplaceHook& hook = {});

// The blank game an insertion adds after `after`.
GameRecord BlankGameAfter(const GameRecord& after);
// The game Add Game adds after the shown one.
GameRecord AddedGameAfter(const GameRecord& shown);

}  // namespace kvx
