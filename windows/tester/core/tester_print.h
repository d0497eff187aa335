#pragma once
// The one-page printed report of a test: the season and weeks, the ranges
// searched, the best formula with its breakdown by week, and the worst one.
// Everything comes from the window's controls as they stand.
#include <array>
#include <stdexcept>
#include <string>

#include "output/core/print_surface.h"
#include "season/tables.h"
#include "windows/tester/core/tester_core.h"

namespace kvx::tester {

// The texts the page prints; range rows 1 to 9 as on the window.
struct TestPage {
    int seasonYear = 0;
    std::string beginWeek, endWeek;
    std::array<std::string, 10> from{}, to{};
    FormulaBoxes best{}, worst{};
    std::string breakdown;  // the breakdown box's plain text, lines ended by CR LF
};

// The labels of range rows 1 to 9 (and boxes 0 to 8), then the worst
// formula's record, percentage and units; 29 characters each.
extern const std::array<const char*, 12> kPrintLabels;

inline constexpr double kWorstTop = 8600;  // twips

// A step of the page or of the bounds afterwards that failed: the error's
// number, its text and the step (the "line" of the message).
class PrintStepError : public std::runtime_error {
public:
    PrintStepError(long number, const std::string& text, int step)
        : std::runtime_error(text), number_(number), step_(step) {}
    long Number() const { return number_; }
    int Step() const { return step_; }

private:
    long number_;
    int step_;
};

inline constexpr long kPrinterError = 482;
inline constexpr long kTypeMismatch = 13;

// Prints the page and ends the document. Lines that would reach below the
// page are left out, so the report stays one page. A device failure aborts
// the job and is raised as a PrintStepError of the step it happened in.
void PrintTestPage(PrintSurface& printer, const TestPage& page);

// Afterwards: the lower bounds into slots 0 to 8 in the run's row order. A
// box that holds no number raises a PrintStepError of step 13; the slots of
// the rows before it keep their new values.
void TakeLowerBounds(const std::array<std::string, 10>& from, FormulaVector& formula);

// "An error  482 - Printer error has occered at line  5".
std::string PrintErrorText(long number, const std::string& text, int step);

}  // namespace kvx::tester
