#pragma once
// The Other Factors window's rules without a window: the four factors and
// where each is kept, which of a factor's fourteen boxes is selected, the
// comment as shown and as stored, and the stores of one field of the game on
// screen into its season file and the shared tables.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "season/season_file.h"
#include "season/tables.h"
#include "windows/entry/core/week_records.h"

namespace kvx {

inline constexpr int kFactorCount = 4;
inline constexpr int kFactorBoxes = 7;  // boxes "1" to "7" of each row

struct OtherFactor {
    const char* name;     // its caption
    const char* label;    // the caption label's name
    const char* homeRow;  // the rows' names
    const char* awayRow;
    int16_t GameRecord::* field;
    int gamesField;       // where a reload of the seasons puts it in Games
};

// Injuries, Weather, Situation, Psychological: the window's rows from the top.
const std::array<OtherFactor, kFactorCount>& OtherFactors();

enum class FactorSide { Home, Away };

// What one factor's boxes show and the factor's value. At most one box of the
// two rows is selected; a damaged stored value outside -7..7 selects none and
// is kept as the value until a box replaces it.
struct FactorBoxes {
    int16_t value = 0;
    int home = -1, away = -1;  // the selected box of each row, -1 for none

    bool Selected(FactorSide side, int box) const { return (side == FactorSide::Home ? home : away) == box; }
    bool operator==(const FactorBoxes&) const = default;
};

// A click on box `box` (0..6) of one row: the selected box clears the
// factor, any other becomes the only selected box of the factor.
void SelectBox(FactorBoxes& f, FactorSide side, int box);

// The boxes of a value read from the season file.
FactorBoxes BoxesOfStored(int16_t value);

// What the comment box takes of a text typed or pasted into it. A season
// file keeps one line of the 8-bit code page: line breaks and tabs become one
// blank, other control characters (NUL among them) are left out, and the
// characters the code page has no byte for are given back, each once, for the
// window to tell; the text keeps them.
struct CommentInput {
    std::string text;
    std::u32string unstorable;
};
CommentInput CommentEntry(std::string_view typed);
// The words for characters a season file cannot hold, ending with `outcome`
// ("It was not added.").
std::string UnstorableMessage(std::u32string_view chars, std::string_view outcome);

// The comment as the box shows it, by the box's own rule: a comment of NUL
// characters (a game made by Add Game or the import) shows empty, and control
// bytes an older build stored hide nothing after them.
std::string CommentShown(const std::string& stored);
// Entering the box empties it when it shows the blank comment of a new game,
// so that typing starts at the left.
bool CommentEmptiesOnEntry(std::string_view shown);
// The comment as stored: the first 75 characters, padded with blanks.
std::string PaddedComment(std::string_view text);

// The offset of the game to show in a week of `count` games: an offset beyond
// the week shows its last game; 0 for a week without games.
int ClampedOffset(int offset, int count);

// Whether the file's record still holds what the window shows of the game
// it read: the game itself and its four factors and comment.
bool HoldsShownFactors(const GameRecord& stored, const GameRecord& shown);

// Stores one field of the shown game: changes its record as the file holds it
// and writes the record whole (nothing when the field already holds the
// value); `written` (when given) gets the record as the file then holds it. A
// factor reaches its Games slot only after the write succeeded, and only a
// slot that holds that game (found again by its week's label when the seasons
// were reloaded since). A record that no longer holds the shown game is not
// written, nor one whose factors or comment changed since the window read it
// (game.held, when kept): the failure says so.
FileStatus StoreFactor(SharedTables& t, const ShownGame& game, const OtherFactor& factor, int16_t value,
                       GameRecord* written = nullptr);
// A comment holding a character the code page has no byte for is refused
// whole (the record would hold "?" in its place); control characters are
// never stored.
FileStatus StoreComment(const ShownGame& game, std::string_view text, GameRecord* written = nullptr);

}  // namespace kvx
