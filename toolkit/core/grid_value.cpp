/*
 * Turns a cell's value into its shown text, plain or through a number pattern, and into the number
 * a numeric sort compares.
 */
#include "toolkit/core/grid_value.h"

#include "platform/values.h"

namespace kvx {

std::string GridValue::Text() const {
    switch (kind_) {
        case Kind::Empty: return {};
        case Kind::Text: return text_;
        case Kind::Number: return single_ ? FloatText(static_cast<float>(number_)) : DoubleText(number_);
    }
    return {};
}

std::string GridValue::Formatted(std::string_view format) const {
    if (kind_ != Kind::Number) return Text();
    if (format.empty()) return Text();
    return single_ ? FormatNumber(static_cast<float>(number_), format) : FormatNumber(number_, format);
}

// Empty gives 0, the same as a real zero, so a caller that ranks blanks apart must test IsEmpty
// first.
double GridValue::SortNumber() const {
    if (kind_ == Kind::Number) return number_;
    if (kind_ == Kind::Empty) return 0;
    return LeadingNumber(text_);
}

}  // namespace kvx
