#pragma once
// What one grid cell holds. Numbers stay numbers, so that a numeric sort
// compares values and not their text, and a column's number format can be
// applied when the cell is shown.
#include <concepts>
#include <string>
#include <string_view>

namespace kvx {

class GridValue {
 public:
    enum class Kind { Empty, Number, Text };

    GridValue() = default;
    GridValue(double number) : kind_(Kind::Number), number_(number) {}
    // A 32-bit value keeps that it was one: its text shows the digits the value
    // was stored with (0.1f reads 0.1, not 0.100000001490116).
    GridValue(float number) : kind_(Kind::Number), number_(number), single_(true) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    GridValue(T number) : kind_(Kind::Number), number_(static_cast<double>(number)) {}
    GridValue(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    GridValue(std::string_view text) : kind_(Kind::Text), text_(text) {}
    GridValue(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}

    Kind kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == Kind::Empty; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsText() const { return kind_ == Kind::Text; }
    bool IsSingle() const { return single_; }
    double Number() const { return number_; }
    const std::string& TextValue() const { return text_; }

    // The value's own text: "" when empty, the text as given, or a number in its
    // shortest decimal form ("7.5", "45", "-3").
    std::string Text() const;
    // As Text(), with a number shown through a format pattern ("0.0"); an empty
    // pattern gives Text().
    std::string Formatted(std::string_view format) const;
    // The value as a number for numeric sorting: the number itself, or the
    // leading number of a text ("7.5/45" gives 7.5, "WIN" gives 0).
    double SortNumber() const;

    friend bool operator==(const GridValue& a, const GridValue& b) {
        return a.kind_ == b.kind_ && a.number_ == b.number_ && a.text_ == b.text_;
    }

 private:
    Kind kind_ = Kind::Empty;
    double number_ = 0;
    std::string text_;
    bool single_ = false;
};

// A number in its shortest decimal form: up to 7 significant digits for a
// 32-bit value, 15 for a double.
std::string GridNumberText(double value, bool single);
// A number through a pattern of '0' (digit always shown), '#' (digit shown when
// significant), one optional '.', optional ',' grouping and literal text
// around. Rounding is done on the decimal digits of the value's own text, halves
// away from zero, so 2.25 with "0.0" gives 2.3 and -2.25 gives -2.3; a negative
// value keeps its sign even when it rounds to zero.
std::string GridFormatNumber(double value, bool single, std::string_view format);

}  // namespace kvx
