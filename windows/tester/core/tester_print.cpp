/*
 * Draws a formula test's one-page report and checks the lower bounds that go with it.
 * PrintTestPage runs its steps in a fixed order through one Page, so each step starts at the
 * position and font the one before left, and a step's place in the list is also its number in an
 * error. Page keeps text above the bottom edge. A PrintError from the device becomes a
 * PrintStepError; TakeLowerBounds raises the same type with step 13, one past the page's twelve
 * steps.
 */
#include "windows/tester/core/tester_print.h"

#include <cmath>
#include <functional>

#include "engine/number_text.h"
#include "platform/values.h"

namespace kvx::tester {

const std::array<const char*, 12> kPrintLabels = {
    "Minimum Point Differential - ", "Maximum Point Differential - ", "Home Field Advantage       - ",
    "Offensive Percentage       - ", "Defensive Percentage       - ", "Rushing Percentage         - ",
    "Passing Percentage         - ", "Turnover Value             - ", "Predicted Score Multiplier - ",
    "Win/Loss/Lie               - ", "Losing Percenatge          - ", "Units won betting against  - "};

namespace {

class Page {
public:
    explicit Page(PrintSurface& p) : p_(p) {}

    // One line at the left margin, at a tab column (from 1), or centred on
    // the width of `centreOn`. A line that would reach below the page only
    // moves the position on.
    void Line(const std::string& text, int tab = 0) {
        // Columns count from 1 in average characters of the current font, so the font has to be
        // set first: tab 31 at 100 units a character starts at 30 * 100 = 3000.
        if (tab > 0) p_.SetCurrentX((tab - 1) * p_.AverageCharWidth());
        else p_.SetCurrentX(0);
        Out(text);
    }
    void Centred(const std::string& text, const std::string& centreOn) {
        // The start depends on centreOn alone, so the title begins at the same place whatever year
        // it prints.
        p_.SetCurrentX(p_.ScaleWidth() / 2 - p_.TextWidth(centreOn) / 2);
        Out(text);
    }
    void Centred(const std::string& text) { Centred(text, text); }
    void Rule(double width) {
        p_.SetCurrentX(0);
        if (p_.CurrentY() <= p_.ScaleHeight()) p_.Line(width, 0);
    }
    void Font(double points) { p_.SetFontSize(points); }

private:
    void Out(const std::string& text) {
        if (p_.CurrentY() + p_.LineHeight() > p_.ScaleHeight()) {
            p_.Print("", true);
            return;
        }
        p_.Print(text, true);
    }
    PrintSurface& p_;
};

std::string UnitWin(const std::string& text) {
    double v = 0;
    // Text that is no number, an empty box included, is printed as it stands.
    return engine::ParseNumber(text, v) ? FormatNumber(v, "0.0") : text;
}

}  // namespace

void PrintTestPage(PrintSurface& printer, const TestPage& in) {
    Page page(printer);
    int step = 0;
    const std::function<void()> steps[] = {
        [&] {
            page.Font(14);
            page.Centred("Korvex Formulas for - " + std::to_string(in.seasonYear), "Korvex Formulas for - 1999");
        },
        [&] {
            page.Font(12);
            page.Centred("(for " + in.beginWeek + " thru " + in.endWeek + ")");
        },
        [&] { page.Line(""); },
        [&] { page.Rule(printer.ScaleWidth()); },
        [&] { page.Centred("For the following Range of Values:"); },
        [&] {
            page.Font(10);
            for (size_t n = 1; n <= 9; ++n) page.Line(kPrintLabels[n - 1] + in.from[n] + " To " + in.to[n], 31);
        },
        [&] { page.Rule(printer.ScaleWidth()); },
        [&] {
            page.Line("");
            page.Line("");
        },
        [&] {
            // The height is kept so that the breakdown can start beside the best formula once the
            // left column is drawn.
            const double y0 = RoundHalfEven(printer.CurrentY());
            page.Font(12);
            page.Line("The Best Formula was:");
            page.Font(10);
            for (size_t k = 0; k < 9; ++k) page.Line(kPrintLabels[k] + in.best[k]);
            page.Line("The Unit Win would be      - " + UnitWin(in.best[11]));
            printer.SetCurrentY(y0);
        },
        [&] {
            page.Font(12);
            page.Line("Best Formula Win - Loss by Week", 33);
            page.Font(10);
            std::string_view rest = in.breakdown;
            // Text without a CR LF skips the loop and prints as one line; text ending in one
            // leaves an empty last line.
            for (size_t at; (at = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(at + 2))
                page.Line(std::string(rest.substr(0, at)), 39);
            page.Line(std::string(rest), 39);
        },
        [&] {
            // Box 9 holds the worst formula's record; while it is empty the whole section is
            // skipped, its rule included.
            if (in.worst[9].empty()) return;
            printer.SetCurrentY(kWorstTop);
            page.Rule(printer.ScaleWidth() / 3);
            page.Line("");
            page.Font(12);
            page.Line("The Worst Formula was:");
            page.Font(10);
            for (size_t k = 0; k < 12; ++k) page.Line(kPrintLabels[k] + in.worst[k]);
        },
        [&] { printer.EndDoc(); },
    };
    for (const auto& f : steps) {
        ++step;
        try {
            f();
        } catch (const PrintError& e) {
            // The job goes before the message, so nothing half printed waits
            // in the queue while the user decides.
            try {
                // A second failure is dropped so that the caller hears of the first.
                printer.KillDoc();
            } catch (const PrintError&) {
            }
            throw PrintStepError(kPrinterError, e.what(), step);
        }
    }
}

void TakeLowerBounds(const std::array<std::string, 10>& from, FormulaVector& formula) {
    for (size_t n = 1; n <= 9; ++n) {
        double v = 0;
        // 3.4e38 lies just under the largest float, which keeps the cast below in range.
        if (!engine::ParseNumber(from[n], v) || !std::isfinite(v) || std::fabs(v) > 3.4e38)
            throw PrintStepError(kTypeMismatch, "Type mismatch", 13);
        // Rows and slots differ: row 1 goes to slot 1, row 3 to slot 0 and row 7 to slot 5.
        formula[static_cast<size_t>(kRowSlot[n])] = static_cast<float>(v);
    }
}

std::string PrintErrorText(long number, const std::string& text, int step) {
    return "An error " + IntTextBlank(number) + " - " + text + " has occered at line " + IntTextBlank(step);
}

}  // namespace kvx::tester
