#pragma once
// Date helpers behind the date class of the windows: values that may or may
// not be dates, comparison by operator word, anniversaries, date parts, and
// recurring schedules. Dates run from 1 January 100 to 31 December 9999 and
// carry no time of day.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kvx {

using Date = std::chrono::sys_days;
// A value handed to the date helpers: nothing, a date, a number or a text.
using DateValue = std::variant<std::monostate, Date, double, std::string>;

Date MakeDate(int year, unsigned month, unsigned day);

// A date, or text that reads as one: the program's date texts ("3/1/2003",
// "2003-03-01", with or without a time, which is dropped) and dates with month
// names ("1 March 2003", "March 1, 2003", "1-Mar-03"). Two-digit years 00-29
// are 2000-2029, 30-99 1930-1999. Numbers are not dates.
std::optional<Date> ToDate(const DateValue& v);
// A number, or text that reads as one.
std::optional<double> ToNumber(const DateValue& v);
// The form in which dates are listed: month/day/year, "3/1/2003".
std::string DateText(Date d);

// Compares by "<" "LT" "<=" "LE" "=" "EQ" "<>" "NE" ">" "GT" ">=" "GE", spelled
// exactly; any other word, or a value that is not a date, gives false.
bool CompareDates(const DateValue& d1, const DateValue& d2, std::string_view op);
// The number of the first anniversary of d1 that falls on or after d2, judged
// by month and day; 0 unless d2 is later than d1.
int AnnivYears(const DateValue& d1, const DateValue& d2);
std::string DayOfWeekName(const DateValue& d);  // empty when not a date
int DayOfYear(const DateValue& d);               // 0 when not a date
int MonthOf(const DateValue& d);
int DayOf(const DateValue& d);
int YearOf(const DateValue& d);

enum class DateUnit { Unset, Year, Quarter, Month, Week, Day };
// d advanced by n units; a month without the day gives its last day. Empty when
// the unit is unset or the result leaves the representable dates.
std::optional<Date> AddToDate(Date d, DateUnit unit, long n);

// The recurring dates of a schedule. Frequency codes 0..8: every two years,
// yearly, every two quarters, quarterly, every two months, monthly, every two
// weeks, weekly, daily; another code keeps the previous unit and step, so the
// state carries over from one computation to the next.
class DateSchedule {
public:
    // Exactly one of end and count must be given (not monostate). Each date is
    // counted from the start date, never from the previous one.
    std::vector<Date> Compute(const DateValue& start, const DateValue& frequency, const DateValue& end = {},
                              const DateValue& count = {});

    DateUnit Unit() const { return unit_; }
    int Step() const { return step_; }

private:
    std::optional<Date> start_, end_;
    int frequency_ = 0, count_ = 0;
    DateUnit unit_ = DateUnit::Unset;
    int step_ = 0;
};

}  // namespace kvx
