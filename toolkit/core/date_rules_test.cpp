/*
 * Pins down how date values are read, compared and split into parts, and how schedules are built.
 * The small helpers wrap dates and texts as DateValue and turn date lists into text, so that a
 * failed schedule check prints readable dates. Most schedule checks share one object, whose unit
 * and step carry over between calls.
 */
#include "toolkit/core/date_rules.h"

#include <gtest/gtest.h>

using namespace kvx;

namespace {
DateValue D(int y, unsigned m, unsigned d) { return MakeDate(y, m, d); }
// The explicit std::string selects the text alternative of DateValue.
DateValue T(const char* s) { return std::string(s); }
std::vector<std::string> Texts(const std::vector<Date>& ds) {
    std::vector<std::string> out;
    for (Date d : ds) out.push_back(DateText(d));
    return out;
}
}  // namespace

TEST(DateRules, ReadsDatesFromDatesAndTextOnly) {
    for (const char* s : {"3/1/2003", "2003-03-01", "1 March 2003", "March 1, 2003", "1-Mar-03", "mar 1 2003", "3/1/2003 10:30"})
        EXPECT_EQ(ToDate(T(s)), MakeDate(2003, 3, 1)) << s;
    // Covers a day the month lacks, text with no date, month 13, which is not retried as day
    // first, and a stray word after a full date.
    for (const char* s : {"2/30/2003", "hello", "", "13/1/2003", "1/1/2003 x"}) EXPECT_FALSE(ToDate(T(s))) << s;
    // 37681 days after 30 Dec 1899 is 1 March 2003, yet a plain number must not be read as a date.
    EXPECT_FALSE(ToDate(DateValue{37681.0}));
    EXPECT_FALSE(ToDate(DateValue{}));
    // The pair 45 and 29 lies on both sides of the two-digit year split at 30.
    EXPECT_EQ(ToDate(T("1/5/45")), MakeDate(1945, 1, 5));
    EXPECT_EQ(ToDate(T("1/5/29")), MakeDate(2029, 1, 5));
    // A time of day never moves the day, before the year 1900 too.
    EXPECT_EQ(ToDate(T("12/29/1899 06:00")), MakeDate(1899, 12, 29));
    // As a day number this is about -18260.999. Rounding down instead of cutting the fraction
    // would give 31 Dec 1849.
    EXPECT_EQ(ToDate(T("1/1/1850 23:59")), MakeDate(1850, 1, 1));
    EXPECT_EQ(DateText(MakeDate(2003, 3, 1)), "3/1/2003");
}

TEST(DateRules, ComparesByTheSixWordsSpelledExactly) {
    // One side is a date and the other a text, so the table also covers mixed kinds. a is one day
    // before b.
    const DateValue a = D(2003, 3, 1), b = T("2003-03-02");
    struct Case {
        const char *op, *alt;
        // Expected answers for (a, b), (b, a) and (a, a), which together tell the six operators
        // apart.
        bool ab, ba, aa;
    } cases[] = {
        {"<", "LT", true, false, false}, {"<=", "LE", true, false, true}, {"=", "EQ", false, false, true},
        {"<>", "NE", true, true, false}, {">", "GT", false, true, false}, {">=", "GE", false, true, true},
    };
    for (const auto& c : cases)
        for (const char* op : {c.op, c.alt}) {
            EXPECT_EQ(CompareDates(a, b, op), c.ab) << op;
            EXPECT_EQ(CompareDates(b, a, op), c.ba) << op;
            EXPECT_EQ(CompareDates(a, a, op), c.aa) << op;
        }
    EXPECT_FALSE(CompareDates(a, b, "lt"));
    EXPECT_FALSE(CompareDates(a, b, "=<"));
    // A value that is no date makes even "not equal" false.
    EXPECT_FALSE(CompareDates(a, T("soon"), "NE"));
}

TEST(DateRules, CountsAnniversariesByMonthAndDay) {
    EXPECT_EQ(AnnivYears(D(2000, 3, 1), D(2005, 6, 1)), 6);
    EXPECT_EQ(AnnivYears(D(2000, 3, 1), D(2005, 1, 1)), 5);
    EXPECT_EQ(AnnivYears(D(2000, 3, 1), D(2000, 3, 1)), 0);
    EXPECT_EQ(AnnivYears(D(2005, 3, 1), D(2000, 3, 1)), 0);
    EXPECT_EQ(AnnivYears(D(2003, 3, 1), D(2004, 3, 1)), 1);  // a leap day between does not count
    // One day past the first anniversary already counts toward the second: the years differ by 1,
    // and 2 March is later than 1 March.
    EXPECT_EQ(AnnivYears(D(2003, 3, 1), D(2004, 3, 2)), 2);
    EXPECT_EQ(AnnivYears(T("x"), D(2004, 3, 2)), 0);
}

TEST(DateRules, GivesDatePartsOrNeutralValues) {
    const DateValue d = T("12/31/2004");
    EXPECT_EQ(DayOfWeekName(d), "Friday");
    // 2004 is a leap year, so its last day is number 366.
    EXPECT_EQ(DayOfYear(d), 366);
    EXPECT_EQ(MonthOf(d), 12);
    EXPECT_EQ(DayOf(d), 31);
    EXPECT_EQ(YearOf(d), 2004);
    const DateValue bad = 5.0;
    EXPECT_EQ(DayOfWeekName(bad), "");
    // Each part is 0 for a value that is no date, so the sum is 0 as well.
    EXPECT_EQ(DayOfYear(bad) + MonthOf(bad) + DayOf(bad) + YearOf(bad), 0);
}

TEST(DateSchedule, CountsEachDateFromTheStartAndClampsMonthEnds) {
    DateSchedule s;
    // February is cut to 28, but March returns to 31 because it is counted from 31 January.
    EXPECT_EQ(Texts(s.Compute(D(2003, 1, 31), 5.0, {}, 4.0)),
              (std::vector<std::string>{"1/31/2003", "2/28/2003", "3/31/2003", "4/30/2003"}));
    // Frequency and count may be texts. Yearly steps from 29 February land on the 28th in common
    // years.
    EXPECT_EQ(Texts(s.Compute(D(2004, 2, 29), T("1"), {}, T("3"))),
              (std::vector<std::string>{"2/29/2004", "2/28/2005", "2/28/2006"}));
    EXPECT_EQ(Texts(s.Compute(D(2003, 1, 15), 2.0, {}, 2.0)), (std::vector<std::string>{"1/15/2003", "7/15/2003"}));
    EXPECT_EQ(Texts(s.Compute(D(2003, 1, 1), 0.0, {}, 2.0)), (std::vector<std::string>{"1/1/2003", "1/1/2005"}));
    // Three dates mean two steps: 1, 15 and 29 January.
    EXPECT_EQ(s.Compute(D(2003, 1, 1), 6.0, {}, 3.0).back(), MakeDate(2003, 1, 29));
    EXPECT_EQ(s.Compute(D(2003, 1, 1), 8.0, {}, 3.0).back(), MakeDate(2003, 1, 3));
    EXPECT_EQ(s.Compute(D(2003, 1, 1), 3.0, {}, 2.0).back(), MakeDate(2003, 4, 1));
    EXPECT_EQ(s.Compute(D(2003, 1, 1), 4.0, {}, 2.0).back(), MakeDate(2003, 3, 1));
}

TEST(DateSchedule, FillsUntilTheEndDateAndRefusesBadArguments) {
    // The order of the calls matters. The unknown code 9 near the end expects weekly steps, which
    // the calls with 7.0 leave behind even when they are refused for other arguments.
    DateSchedule s;
    // Monday to the Monday two weeks later: three dates, the last the end date.
    auto ds = s.Compute(T("6/2/2003"), 7.0, T("6/16/2003"));
    ASSERT_EQ(ds.size(), 3u);
    EXPECT_EQ(ds.back(), MakeDate(2003, 6, 16));
    EXPECT_TRUE(s.Compute(D(2003, 1, 1), 7.0, D(2003, 2, 1), 3.0).empty());  // both given
    EXPECT_TRUE(s.Compute(D(2003, 1, 1), 7.0).empty());                      // neither
    EXPECT_TRUE(s.Compute(T("nope"), 7.0, {}, 3.0).empty());
    EXPECT_TRUE(s.Compute(D(2003, 1, 1), -1.0, {}, 3.0).empty());
    EXPECT_TRUE(s.Compute(D(2003, 1, 1), T("weekly"), {}, 3.0).empty());
    EXPECT_TRUE(s.Compute(D(2003, 1, 1), 7.0, {}, 0.0).empty());
    EXPECT_TRUE(s.Compute(D(2003, 1, 1), 7.0, D(2002, 1, 1)).empty());
    // An unknown code keeps the last unit and step.
    EXPECT_EQ(s.Compute(D(2003, 1, 1), 9.0, {}, 2.0).back(), MakeDate(2003, 1, 8));

    // A new schedule has no unit yet: only the start date.
    DateSchedule fresh;
    // With no unit AddToDate gives nothing, so the loop stops after listing the start. The next
    // check takes the end-date path to the same result.
    EXPECT_EQ(fresh.Compute(D(2003, 1, 1), 9.0, {}, 3.0).size(), 1u);
    EXPECT_EQ(DateSchedule().Compute(D(2003, 1, 1), 9.0, D(2003, 2, 1)).size(), 1u);
    // Leaving the representable dates stops the count.
    EXPECT_EQ(fresh.Compute(D(9998, 1, 1), 1.0, {}, 5.0).size(), 2u);
}
