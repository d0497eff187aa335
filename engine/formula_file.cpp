#include "engine/formula_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/float_model.h"
#include "engine/number_text.h"
#include "platform/values.h"

namespace kvx {

std::string FormulaNumberText(float v) {
    // Plain decimal notation only: the general form would switch to an
    // exponent for whole numbers from 10000000 and for values below 0.0001.
    if (v == 0 || !std::isfinite(v)) return FloatText(v);
    char buf[128];
    if (v == std::trunc(v)) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 0);
        return std::string(buf, r.ptr);
    }
    std::string general = FloatText(v);
    if (general.find('E') == std::string::npos) return general;
    // Seven significant digits written out in full, trailing zeros dropped.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    const std::string scientific(buf, r.ptr);
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6 - exponent);
    std::string s(buf, r.ptr);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string FormulaFileLine(const std::array<float, kFormulaSlots>& slots, int count) {
    std::string line;
    for (int p = 0; p < count && p < static_cast<int>(kFormulaFilePositions.size()); ++p) {
        if (p) line += ',';
        line += FormulaNumberText(slots[kFormulaFilePositions[p]]);
    }
    return line + "\r\n";
}

bool WriteFormulaFile(const std::filesystem::path& path,
                      const std::array<float, kFormulaSlots>& slots, int count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << FormulaFileLine(slots, count);
    out.flush();
    return static_cast<bool>(out);
}

FormulaReadResult ReadFormulaFile(const std::filesystem::path& path,
                                  std::array<float, kFormulaSlots>& slots, int count) {
    // A line holds no more positions than there are.
    count = std::min(count, static_cast<int>(kFormulaFilePositions.size()));
    std::ifstream in(path, std::ios::binary);
    if (!in) return FormulaReadResult::CannotOpen;
    std::stringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();

    // Fields in file order: each line splits at its commas; the line's end
    // also ends a field.
    std::vector<double> values;
    bool anyNumber = false;
    size_t pos = 0;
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
            } else if (engine::ParseNumber(field, v)) {
                anyNumber = true;
            } else {
                return FormulaReadResult::InvalidFormat;
            }
            values.push_back(v);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    if (!anyNumber) return FormulaReadResult::InvalidFormat;
    for (size_t p = 0; p < values.size(); ++p) slots[kFormulaFilePositions[p]] = engine::Store(values[p]);
    return FormulaReadResult::Ok;
}

}  // namespace kvx
