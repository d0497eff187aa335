#pragma once
// The games of the week a data-entry window shows, as its season file holds
// them. The window keeps what it found, so that a later save goes to the week
// on screen even after the current week has moved on.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "season/season_file.h"
#include "season/tables.h"

namespace kvx {

struct WeekRecords {
    std::filesystem::path file;      // the season file read; empty when no week was found
    int block = -1;                  // the week's block in Games and GameLines (slot 13 - 1)
    int first = 0, end = 0;          // the week's records are first .. end - 1
    std::vector<GameRecord> games;   // those records, in file order

    int Count() const { return static_cast<int>(games.size()); }
    // The record number of the week's n-th game (from 1).
    int RecordOf(int n) const { return first + n - 1; }
};

// The game a data-entry window shows: its season file, record number, week
// block and slot, as the last show found them. Stores go there and nowhere
// else, whatever the frame's week has become since.
struct ShownGame {
    std::filesystem::path file;
    int record = 0;
    int block = -1;
    int slot = 0;
    int week = 0;  // the week within its season, as the record holds it
    // Its teams as the record held them; -1 when the window did not keep them.
    int home = -1, away = -1;
    // The record as the window last read or wrote it, when the window keeps
    // it: a store writes only while the file still holds what the window
    // shows of it, so that it never puts back what another Korvex on the same
    // folder stored meanwhile.
    std::optional<GameRecord> held = std::nullopt;
};

// The shown game's record as the file holds it now, while that record still
// holds the game (its week and teams); nothing when the file cannot be read
// or another game has taken the number.
std::optional<GameRecord> ReadShownRecord(const ShownGame& game);

// What a window shows once the season file has refused a store or a save:
// what the file holds now or, where the shown game cannot be read back, the
// game as last read or saved, which may have dropped what the user entered.
// `Closed`: the window is going, and what the file refused goes with it.
enum class ShownAfterRefusal { FileNow, LastRead, LastReadDropped, Closed };

// The one message for such a refusal: the file's reason as a sentence of its
// own, then, unless the window shows what the file holds, what it shows now,
// or, for a window that is closing, that what the file refused was not saved.
// `shows` is the window's subject and verb ("The grid now shows"), `refused`
// what the user entered ("the values").
std::string RefusalMessage(std::string_view reason, ShownAfterRefusal shown, std::string_view shows,
                           std::string_view file, std::string_view refused);

// Reads the season file of global week `slot13` once and takes the week's
// records. No loaded season or a week before the first gives an empty result
// and no error; a missing file is reported and never created.
FileStatus LocateWeek(const SharedTables& t, const std::filesystem::path& folder, double slot13,
                      WeekRecords& out);

}  // namespace kvx
