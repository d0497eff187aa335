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
    enum class Kind : unsigned char { Empty, Number, Text };

    GridValue() = default;
    GridValue(double number) : number_(number), kind_(Kind::Number) {}
    // A 32-bit value keeps that it was one: its text shows the digits the value
    // was stored with (0.1f reads 0.1, not 0.100000001490116).
    GridValue(float number) : number_(number), kind_(Kind::Number), single_(true) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    GridValue(T number) : number_(static_cast<double>(number)), kind_(Kind::Number) {}
    GridValue(std::string text) : text_(std::move(text)), kind_(Kind::Text) {}
    GridValue(std::string_view text) : text_(text), kind_(Kind::Text) {}
    GridValue(const char* text) : text_(text ? text : ""), kind_(Kind::Text) {}

    Kind kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == Kind::Empty; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsText() const { return kind_ == Kind::Text; }
    bool IsSingle() const { return single_; }
    double Number() const { return number_; }
    const std::string& TextValue() const { return text_; }

    // The value's own text: "" when empty, the text as given, or a number in its
    // ordinary text ("7.5", "45", "-3"; platform/values.h).
    std::string Text() const;
    // As Text(), with a number shown through a format pattern ("0.0", halves
    // away from zero on its decimal digits); an empty pattern gives Text().
    std::string Formatted(std::string_view format) const;
    // The value as a number for numeric sorting: the number itself, or the
    // leading number of a text ("7.5/45" gives 7.5, "WIN" gives 0).
    double SortNumber() const;

    friend bool operator==(const GridValue& a, const GridValue& b) {
        return a.kind_ == b.kind_ && a.number_ == b.number_ && a.text_ == b.text_;
    }

 private:
    double number_ = 0;
    std::string text_;
    Kind kind_ = Kind::Empty;
    bool single_ = false;
};

}  // namespace kvx
