#pragma once
// Formula files (.fla): one line of comma-separated numbers in position order.
#include <array>
#include <filesystem>
#include <string>

#include "season/tables.h"

namespace kvx {

// The formula slot each position of a formula file holds, position 1 first.
inline constexpr std::array<int, 21> kFormulaFilePositions = {
    0, 1, 2, 8, 3, 4, 9, 6, 5, 10, 7, 11, 17, 16, 18, 19, 20, 21, 22, 23, 25};

enum class FormulaReadResult { Ok, CannotOpen, InvalidFormat };

// The text a formula file writes for one value.
std::string FormulaNumberText(float v);

// The first `count` values (20 or 21) of a formula as one file line, CR LF
// included.
std::string FormulaFileLine(const std::array<float, kFormulaSlots>& slots, int count);

// Writes the line into path, replacing the file; false when it cannot be
// written.
bool WriteFormulaFile(const std::filesystem::path& path,
                      const std::array<float, kFormulaSlots>& slots, int count);

// Reads up to `count` values in position order into slots. A field ends at a
// comma or the end of a line, blanks around a number are skipped, an empty
// field reads 0, a short line continues on the next line, and the end of the
// file stops the read with the values read so far. A file with no number at
// all, or a field that is not a number, is InvalidFormat and changes no slot.
FormulaReadResult ReadFormulaFile(const std::filesystem::path& path,
                                  std::array<float, kFormulaSlots>& slots, int count = 21);

// The message shown for a formula file that cannot be used.
inline constexpr const char* kInvalidFormatMessage = "Invalid Format";

}  // namespace kvx
