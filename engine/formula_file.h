#pragma once
// Formula files (.fla): one line of comma-separated numbers in position order.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "season/tables.h"

namespace kvx {

// The formula slot each position of a formula file holds, position 1 first.
inline constexpr std::array<int, 21> kFormulaFilePositions = {
    0, 1, 2, 8, 3, 4, 9, 6, 5, 10, 7, 11, 17, 16, 18, 19, 20, 21, 22, 23, 25};

enum class FormulaReadResult { Ok, CannotOpen, InvalidFormat, TooLarge };

// A formula file is one line of at most 21 numbers; a file beyond this is no
// formula file and is refused unread (TooLarge), as if it could not be opened.
inline constexpr size_t kMaxFormulaFileBytes = 64 * 1024;

// What a formula file is refused with when it is larger than that, naming it.
std::string FormulaFileTooLargeText(const std::string& name);

// What a formula file's name is refused with when a folder, a pipe or a
// device holds it: never opened, and the formula in force stays.
std::string FormulaNotAFileText(const std::string& name);

// The text of each value as the file holds it (or as it was typed), blanks
// around it left out, by slot; empty for the slots it did not give.
using FormulaFileTexts = std::array<std::string, kFormulaSlots>;

// The formula editor's names of its nine boxes, slots 0 to 8, which messages
// about formula values name them by.
inline constexpr std::array<const char*, 9> kFormulaBoxNames = {"H.F.A.",    "Min. Diff.", "Max. Diff.",
                                                                "Offense %", "Defense %",  "Passing %",
                                                                "Rushing %", "Turnovers",  "Multiplier"};

// The text a formula file writes for one value.
std::string FormulaNumberText(float v);

// The first `count` values (20 or 21) of a formula as one file line, CR LF
// included.
std::string FormulaFileLine(const std::array<float, kFormulaSlots>& slots, int count);

// Writes the line into path, replacing the file; false when it cannot be
// written, with the system's reason in `failure` when given.
bool WriteFormulaFile(const std::filesystem::path& path,
                      const std::array<float, kFormulaSlots>& slots, int count, FileFailure* failure = nullptr);

// Reads up to `count` values in position order into slots. A field ends at a
// comma or the end of a line, blanks around a number are skipped, an empty
// field reads 0, a short line continues on the next line, and the end of the
// file stops the read with the values read so far. A file with no number at
// all, or a field that is not a number, is InvalidFormat and changes no slot.
// `texts`, when given, takes the values' texts on Ok.
FormulaReadResult ReadFormulaFile(const std::filesystem::path& path,
                                  std::array<float, kFormulaSlots>& slots, int count = 21,
                                  FormulaFileTexts* texts = nullptr);

// What a save that failed on the disk says, as the page exports word it: the
// file and the system's reason ("No space left on device"), then `closing`.
std::string FormulaSaveFailure(const std::string& name, const FileFailure& failure, const std::string& closing);
// Whether the file system refused the name itself (longer than a name may
// be): that is told as a bad name, not as a failed write quoting the name.
bool FormulaNameRefused(const FileFailure& failure);

// The slots a formula search steps or reads its weeks from (the defense and
// passing percentages follow from offense and rushing).
inline constexpr std::array<int, 10> kSearchedFormulaSlots = {0, 1, 2, 3, 5, 6, 7, 8, 9, 13};
// Beyond a million either way the float steps of a search stop moving and its
// count of combinations loses meaning, so a run refuses such a value.
inline constexpr float kLargestFormulaValue = 1e6f;
// Whether a run can search the value as stored.
bool SearchableFormulaValue(float v);
// The slots a formula file holds whose values a run refuses, in slot order.
std::vector<int> UnsearchableFormulaFileSlots(const std::array<float, kFormulaSlots>& slots);
// Those values as a message names them, each by the editor's name for it,
// with the range a run searches ("H.F.A. -100000000, which Predictions
// cannot search: ..."); empty when there is none. A value read from a file or
// typed is quoted as written when `texts` gives its text: the float it is
// stored as may print as another number (-99999999 as -100000000).
std::string UnsearchableFormulaText(const std::array<float, kFormulaSlots>& slots,
                                    const FormulaFileTexts* texts = nullptr);

// The message shown for a formula file that cannot be used.
inline constexpr const char* kInvalidFormatMessage = "Invalid Format";

}  // namespace kvx
