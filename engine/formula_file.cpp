/*
 * Turns formulas into one-line text files and back, and words the messages about files and values
 * that cannot be used. Writing and reading both go through kFormulaFilePositions, which maps a
 * place in the line to a slot, so the two agree on the order. Reading gathers the numbers first
 * and touches the caller's slots once the whole read has succeeded. The texts it can hand back let
 * UnsearchableFormulaText quote a value as the user wrote it rather than as the float prints.
 */
#include "engine/formula_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/float_model.h"
#include "engine/number_text.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/values.h"

namespace kvx {

std::string FormulaNumberText(float v) {
    // The file holds plain decimals only: the short form's exponent (1E-05,
    // 1.234568E+07) is spelled out with the same significant digits.
    std::string s = FloatText(v);
    size_t e = s.find('E');
    if (e == std::string::npos) return s;
    if (v == std::trunc(v)) {
        // A whole number keeps its value: seven digits would turn 12345678
        // into 12345680. Its shortest digits that read back as v are spelled
        // out instead.
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        s.assign(buf, r.ptr);
        e = s.find('e');
    }
    const bool negative = s[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    // The count of digits before the decimal point, which may be zero or less. 1E-05 has digits
    // "1" and point -4, so four zeros follow "0." and the result is 0.00001. 1e+10 has point 11,
    // so ten zeros are added after the 1.
    const int point = 1 + std::stoi(s.substr(e + 1));
    std::string plain;
    if (point <= 0) plain = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    else if (point >= static_cast<int>(digits.size())) plain = digits + std::string(point - digits.size(), '0');
    else plain = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    return negative ? "-" + plain : plain;
}

// Values go out in file order, not slot order: the fourth number is slot 8. A count of 20 leaves
// off the last position, slot 25, and a count above 21 is cut to the positions there are.
std::string FormulaFileLine(const std::array<float, kFormulaSlots>& slots, int count) {
    std::string line;
    for (int p = 0; p < count && p < static_cast<int>(kFormulaFilePositions.size()); ++p) {
        if (p) line += ',';
        line += FormulaNumberText(slots[kFormulaFilePositions[p]]);
    }
    return line + "\r\n";
}

bool WriteFormulaFile(const std::filesystem::path& path,
                      const std::array<float, kFormulaSlots>& slots, int count, FileFailure* failure) {
    return ReplaceFileAtomically(path, FormulaFileLine(slots, count), failure);
}

// A failure number of 0 means there is no system reason to quote, so general words stand in for
// it.
std::string FormulaSaveFailure(const std::string& name, const FileFailure& failure, const std::string& closing) {
    const std::string why = failure.number != 0 ? std::strerror(failure.number) : "the file could not be written";
    return "Could not write " + name + ": " + why + ". " + closing;
}

bool FormulaNameRefused(const FileFailure& failure) { return failure.number == ENAMETOOLONG; }

std::string FormulaFileTooLargeText(const std::string& name) {
    static_assert(kMaxFormulaFileBytes == 64 * 1024, "the message names the bound");
    return "The formula file " + name + " is larger than 64 KB, far more than a formula takes, and was not read.";
}

std::string FormulaNotAFileText(const std::string& name) {
    return "The formula file " + name + " is not a file, so it was not read; the formula keeps the values it had.";
}

namespace {

// A field of blanks gives an empty text, which UnsearchableFormulaText takes as no text at all.
std::string Trimmed(const std::string& field) {
    const size_t b = field.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return field.substr(b, field.find_last_not_of(" \t") - b + 1);
}

// A number as the file or the box holds it. Its digits may run to the
// file's bound, and a box may hold anything pasted: cut and kept on one line
// as every message quotes what a user typed, without the quotes.
std::string NumberAsWritten(const std::string& text) {
    // The cut below relies on the quoted text having a one-byte quote at either end.
    const std::string quoted = QuoteForMessage(text);
    return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

// The bound itself passes: 1000000 is accepted and the next float up, 1000000.0625, is not.
bool SearchableFormulaValue(float v) { return std::isfinite(v) && std::fabs(v) <= kLargestFormulaValue; }

// Slot 13 is searched but has no place in a file, so the lookup skips it. Slots 3 and 5 are
// checked, but not 4, which a file holds and a search does not step.
std::vector<int> UnsearchableFormulaFileSlots(const std::array<float, kFormulaSlots>& slots) {
    std::vector<int> out;
    for (int slot : kSearchedFormulaSlots)
        if (std::find(kFormulaFilePositions.begin(), kFormulaFilePositions.end(), slot) !=
                kFormulaFilePositions.end() &&
            !SearchableFormulaValue(slots[static_cast<size_t>(slot)]))
            out.push_back(slot);
    return out;
}

std::string UnsearchableFormulaText(const std::array<float, kFormulaSlots>& slots, const FormulaFileTexts* texts) {
    std::string values;
    for (int slot : UnsearchableFormulaFileSlots(slots)) {
        if (!values.empty()) values += ", ";
        // Slot 9, the rolling average, is the editor's list rather than a box.
        const char* name = slot < 9 ? kFormulaBoxNames[static_cast<size_t>(slot)] : "Rolling Average";
        // The stored float is told when no texts are given or the slot's text is empty.
        const std::string* text = texts ? &(*texts)[static_cast<size_t>(slot)] : nullptr;
        values += std::string(name) + " " +
                  (text && !text->empty() ? NumberAsWritten(*text) : FormulaNumberText(slots[static_cast<size_t>(slot)]));
    }
    if (values.empty()) return values;
    const std::string largest = FormulaNumberText(kLargestFormulaValue);
    return values + ", which Predictions cannot search: a formula value runs from -" + largest + " to " + largest + ".";
}

FormulaReadResult ReadFormulaFile(const std::filesystem::path& path,
                                  std::array<float, kFormulaSlots>& slots, int count, FormulaFileTexts* texts) {
    // A line holds no more positions than there are.
    count = std::min(count, static_cast<int>(kFormulaFilePositions.size()));
    std::string text;
    switch (ReadSmallFile(path, kMaxFormulaFileBytes, text)) {
        case SmallFileRead::Ok: break;
        case SmallFileRead::TooLarge: return FormulaReadResult::TooLarge;
        case SmallFileRead::Missing:
        case SmallFileRead::CannotRead: return FormulaReadResult::CannotOpen;
    }

    // Fields in file order: each line splits at its commas; the line's end
    // also ends a field.
    std::vector<double> values;
    std::vector<std::string> written;
    bool anyNumber = false;
    size_t pos = 0;
    // Reading stops once count values are in, so whatever follows them is not checked, even if it
    // is not a number. A line break at the end of the file adds no field, but a blank line between
    // others counts as one empty field: "3", a blank line and "20" read as 3, 0, 20.
    while (pos < text.size() && static_cast<int>(values.size()) < count) {
        size_t eol = text.find('\n', pos);
        std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        pos = eol == std::string::npos ? text.size() : eol + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = 0;
        while (static_cast<int>(values.size()) < count) {
            size_t comma = line.find(',', start);
            std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            double v = 0;
            if (field.find_first_not_of(" \t") == std::string::npos) {
                v = 0;  // an empty field reads 0
            } else if (engine::ParseNumber(field, v) && std::isfinite(engine::Store(v))) {
                // Reached when the value is still finite as a float. -4e38 fits a double but
                // overflows a float, so it goes to the refusal below.
                anyNumber = true;
            } else {
                return FormulaReadResult::InvalidFormat;
            }
            values.push_back(v);
            // Kept in step with values, so that one position finds both the number and its text.
            written.push_back(Trimmed(field));
            if (comma == std::string::npos) break;
            // After a comma that ends the line, start equals the line's length, which substr
            // accepts, so "3,1," gives a third field that reads 0.
            start = comma + 1;
        }
    }
    // Without this, an empty file would pass as a formula, and " , ," would set the first three
    // positions to 0.
    if (!anyNumber) return FormulaReadResult::InvalidFormat;
    // Slots beyond the values read keep what they held: a file of 20 numbers leaves slot 25 alone.
    for (size_t p = 0; p < values.size(); ++p) slots[kFormulaFilePositions[p]] = engine::Store(values[p]);
    if (texts) {
        // Clears texts left from an earlier read, which would otherwise be quoted for slots this
        // file did not give.
        texts->fill({});
        for (size_t p = 0; p < written.size(); ++p) (*texts)[kFormulaFilePositions[p]] = std::move(written[p]);
    }
    return FormulaReadResult::Ok;
}

}  // namespace kvx
