#pragma once
// Weekly statistics import: merges a *.C01 file (one comma-separated line of 43
// values per game) into the season file of its year, adding and removing games
// as the lines say, and keeps the loaded tables in step.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "platform/shell.h"
#include "season/season_file.h"
#include "season/tables.h"

namespace kvx {

// What an import reads at most. A weekly statistics file is a few kilobytes
// (some 150 bytes a game) and a whole season well under a megabyte: a file
// beyond 16 MB is refused before anything is read. A line of 43 values needs
// a few hundred bytes; one beyond 4 KB is no line of a statistics file and is
// skipped without being kept.
inline constexpr std::uintmax_t kMaxImportFileBytes = 16u * 1024 * 1024;
inline constexpr size_t kMaxImportLineBytes = 4096;
// The reasons of skipped lines that are kept (the rest are only counted).
inline constexpr size_t kMaxSkippedKept = 1000;

struct ImportServices {
    MessageService& messages;
    const ChooserList& weekChooser;      // its entries name the weeks in the questions' titles
    ShellHost& shell;                    // refreshes the active window at the end
    // Reloads the loaded seasons (keeping the current week, without a splash
    // and without refreshing: the import refreshes the active window once
    // afterwards) when a change could not be mirrored in the tables slot by
    // slot; empty to skip.
    std::function<void()> reloadSeasons;
};

struct ImportResult {
    enum Outcome { Completed, Stopped, Refused };
    Outcome outcome = Refused;   // Stopped: the user said No to a question
    int week = 1;                // the week named in the final message
    int merged = 0, inserted = 0, removed = 0;
    std::vector<std::string> skipped{};  // one text per line not applied, with its reason (the first kMaxSkippedKept)
    int skippedLines = 0;                // every line not applied
    bool reloaded = false;
    std::filesystem::path backup{};    // the season file as it was before the import
};

// `fileName` is the *.C01 file; `folder` the program folder.
ImportResult Import(SharedTables& t, const std::string& fileName, const std::filesystem::path& folder,
                    ImportServices& services);

// One line of an import file: the values go into a game record (the fields the
// file does not carry stay 0, the comment NUL characters) and the line flag
// (1 add the game, -1 remove it, anything else update it).
struct StatsImportLine {
    GameRecord record;
    int16_t flag = 0;
};

// Comma-separated values: blanks around a value are ignored, a value in double
// quotes may hold commas ("" stands for one quote).
std::vector<std::string> SplitImportValues(std::string_view line);
// Checks every value against its field before anything is used: 43 values,
// numbers that fit their fields, a date that converts, team numbers 0 to 277,
// a week from 1. Empty numeric values read as 0. On failure `error` says which
// value and why.
bool ParseStatsImportLine(std::string_view line, StatsImportLine& out, std::string& error);

// Opens game slot Position of its week block for `rec`: the slots from there up
// to the block's last slot (LastSlot, from WeekBlockEnd) move up by one, with
// their spreads and totals. Indexes outside the tables are skipped.
void ShiftGamesUp(SharedTables& t, const GameRecord& rec, int32_t position, int32_t lastSlot, int width = kFieldsPerSlot);
// Closes game slot Position: the slots after it move down by one with their
// spreads and totals, and the last slot is cleared (week 0, teams -1). With a
// width other than a slot's nothing moves, but the last slot is still cleared.
// False when an index lies outside the tables; nothing is changed then.
bool ShiftGamesDown(SharedTables& t, int32_t position, int32_t lastSlot, int width = kFieldsPerSlot);

}  // namespace kvx
