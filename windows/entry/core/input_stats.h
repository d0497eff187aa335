#pragma once
// The Input Stats window's rules without a window: which box shows which
// field of a game and how, the keys a box takes, the box texts of a record and
// a record from the box texts (all or nothing), the copy of a saved game into
// the shared tables, stepping through the week and the printed box scores.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "output/core/print_surface.h"
#include "season/season_file.h"
#include "season/tables.h"
#include "windows/entry/core/week_records.h"

namespace kvx {

inline constexpr int kStatBoxCount = 37;
inline constexpr const char* kDateFormatMessage = "Date must be in the format MM/DD/YYYY";
inline constexpr const char* kNoTeamText = "None";

enum class BoxKind { Date, Money, Byte, Int16 };

using BoxField = std::variant<double GameRecord::*, Currency GameRecord::*, uint8_t GameRecord::*,
                              int16_t GameRecord::*>;

struct StatBox {
    const char* tag;      // the GameRecord field's name
    BoxField field;
    BoxKind kind;
    bool twoDigits;       // minutes and seconds of possession
    const char* caption;  // the box as messages name it
};

// Boxes 0..36: the date, line, total, then the away team's 17 statistics and
// the home team's in the same order.
const std::array<StatBox, kStatBoxCount>& StatBoxes();

// How the user writes numbers and dates; the window takes them from the
// system, tests give their own.
struct EntryLocale {
    char32_t decimalSeparator = U'.';
    char32_t dateSeparator = U'/';
    std::function<std::string(double)> formatDate;
    std::function<std::optional<double>(std::string_view)> parseDate;
};

// What a typed key does in box `index`.
enum class KeyAction { Pass, Drop, NextBox };
KeyAction FilterKey(int index, char32_t key, const EntryLocale& locale);

// The texts the boxes show for a record.
std::array<std::string, kStatBoxCount> BoxTexts(const GameRecord& rec, const EntryLocale& locale);

// The number a box text stands for: its leading number, the user's decimal
// separator read as the decimal point; nothing for a text without one.
std::optional<double> BoxNumber(std::string_view text, const EntryLocale& locale);

// The team number of a team box's text: 0 for an empty box or "None", -1 for a
// name no team has.
int TeamOfText(std::string_view text);

// What the window holds when it saves.
struct GameEntry {
    std::string awayTeam, homeTeam;
    bool noHomeTeam = false;
    std::array<std::string, kStatBoxCount> boxes;
};

// Where a save stopped: a box (0..36), a team box, or nothing.
inline constexpr int kAwayTeamBox = -2, kHomeTeamBox = -3;
struct EntryError {
    int box = 0;
    std::string message;
};

// Writes the entry's fields into `rec`: every field or none; a box without a
// number, out of its field's range, or a line or total no book sets is
// refused with the box's message. Byte16 becomes 0;
// Year, Week, the other factors and the comment keep their values.
std::optional<EntryError> ApplyEntry(const GameEntry& entry, const EntryLocale& locale, GameRecord& rec);

// Whether the file's record still holds what the window shows of the game it
// read: the game itself (its year, week and teams) and every field a box or
// the neutral-site box shows. The fields the window never shows (the other
// factors, the comment, Byte16) may have changed meanwhile: a save keeps the
// file's values of those.
bool HoldsShownGame(const GameRecord& stored, const GameRecord& shown);

// Copies a saved game into its slot of Games and GameLines, as a reload of the
// seasons would. Nothing for a slot or week block the tables do not hold.
void MirrorGame(SharedTables& t, int block, int slot, const GameRecord& rec);

// Stepping through the week's games (offsets from 0); every result lies in
// 0..Count - 1, or is 0 for a week without games.
enum class Step { First, Previous, Next, Last };
int StepOffset(int offset, Step step, int count);

// The box scores of a week's games on a print surface: the titles, the
// heading row and two rows and an empty line per game. Throws PrintError as
// the surface does.
void PrintBoxScores(PrintSurface& printer, std::string_view weekLabel, const std::vector<GameRecord>& games);

}  // namespace kvx
