#include "windows/tester/core/tester_print.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kvx::tester {
namespace {

using Op = RecordingSurface::Op;

TestPage Page() {
    TestPage p;
    p.seasonYear = 2001;
    p.beginWeek = "Wk 3 of 2001";
    p.endWeek = "Wk 9 of 2001";
    for (size_t n = 1; n <= 9; ++n) {
        p.from[n] = std::to_string(n);
        p.to[n] = std::to_string(10 * n);
    }
    return p;
}

const RecordingSurface::Record* Find(const RecordingSurface& s, const std::string& text) {
    for (const auto& r : s.records)
        if (r.op == Op::Text && r.text == text) return &r;
    return nullptr;
}

TEST(PrintedReport, BeforeAnyRun) {
    RecordingSurface s;
    PrintTestPage(s, Page());
    // Title centred on the sample year at 14 points, weeks centred at 12.
    const auto* title = Find(s, "Korvex Formulas for - 2001");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.Size, 14);
    EXPECT_DOUBLE_EQ(title->x, 11520 / 2.0 - 26 * 140 / 2.0);
    const auto* weeks = Find(s, "(for Wk 3 of 2001 thru Wk 9 of 2001)");
    ASSERT_NE(weeks, nullptr);
    EXPECT_EQ(weeks->font.Size, 12);
    // Range rows at tab column 31 of a 10-point font.
    const auto* row3 = Find(s, "Home Field Advantage       - 3 To 30");
    ASSERT_NE(row3, nullptr);
    EXPECT_DOUBLE_EQ(row3->x, 3000);
    // Labels with nothing after them; the unit-win line ends after its label.
    EXPECT_NE(Find(s, "Minimum Point Differential - "), nullptr);
    EXPECT_NE(Find(s, "The Unit Win would be      - "), nullptr);
    EXPECT_NE(Find(s, "Best Formula Win - Loss by Week"), nullptr);
    EXPECT_EQ(Find(s, "The Worst Formula was:"), nullptr);
    // Two full-width rules, no third-width one; one page, ended.
    int rules = 0;
    for (const auto& r : s.records)
        if (r.op == Op::Line) {
            ++rules;
            EXPECT_DOUBLE_EQ(r.x2 - r.x, 11520);
        }
    EXPECT_EQ(rules, 2);
    EXPECT_EQ(s.records.back().op, Op::EndDoc);
    EXPECT_EQ(s.page, 1);
    for (const char* label : kPrintLabels) EXPECT_EQ(std::string(label).size(), 29u);
}

TEST(PrintedReport, AfterARunWithALongBreakdown) {
    TestPage p = Page();
    for (size_t k = 0; k < 13; ++k) {
        p.best[k] = "b" + std::to_string(k);
        p.worst[k] = "w" + std::to_string(k);
    }
    p.best[11] = "3.25";
    for (int i = 0; i < 80; ++i) p.breakdown += "Week " + std::to_string(i) + "\r\n";
    RecordingSurface s;
    PrintTestPage(s, p);
    const auto* heading = Find(s, "Best Formula Win - Loss by Week");
    const auto* best = Find(s, "The Best Formula was:");
    ASSERT_TRUE(heading && best);
    // The right column starts where the left one did (Y0), at tab 33 of 12 points.
    EXPECT_DOUBLE_EQ(heading->y, best->y);
    EXPECT_DOUBLE_EQ(heading->x, 32 * 120);
    const auto* week0 = Find(s, "Week 0");
    ASSERT_NE(week0, nullptr);
    EXPECT_DOUBLE_EQ(week0->x, 3800);
    EXPECT_NE(Find(s, "The Unit Win would be      - 3.3"), nullptr);  // "0.0", halves away from zero
    // The worst section at 8600 under a rule over the left third.
    const auto& rule = *std::find_if(s.records.rbegin(), s.records.rend(), [](const auto& r) { return r.op == Op::Line; });
    EXPECT_DOUBLE_EQ(rule.y, 8600);
    EXPECT_DOUBLE_EQ(rule.x2, 11520 / 3.0);
    EXPECT_NE(Find(s, "Losing Percenatge          - w10"), nullptr);
    EXPECT_GT(Find(s, "The Worst Formula was:")->y, 8600);
    // The breakdown stops at the page's bottom: one page, nothing below it.
    EXPECT_EQ(Find(s, "Week 79"), nullptr);
    for (const auto& r : s.records) {
        EXPECT_EQ(r.page, 1);
        if (r.op == Op::Text) {
            EXPECT_LE(r.y + 200, 15120) << r.text;
        }
    }
}

TEST(PrintedReport, BreakdownWithoutLineEndsAndDeviceFailure) {
    TestPage p = Page();
    p.breakdown = "one line";
    RecordingSurface s;
    PrintTestPage(s, p);
    ASSERT_NE(Find(s, "one line"), nullptr);
    EXPECT_DOUBLE_EQ(Find(s, "one line")->x, 3800);

    RecordingSurface failing;
    failing.failAt = 5;
    try {
        PrintTestPage(failing, p);
        FAIL() << "no error";
    } catch (const PrintStepError& e) {
        EXPECT_EQ(e.Number(), kPrinterError);
        EXPECT_EQ(e.Step(), 6);  // the range rows
    }
    EXPECT_EQ(failing.records.back().op, Op::KillDoc);
}

TEST(PrintedReport, LowerBoundsAndErrorText) {
    std::array<std::string, 10> from{};
    for (size_t n = 1; n <= 9; ++n) from[n] = std::to_string(n);
    FormulaVector f{};
    f.fill(-7);
    TakeLowerBounds(from, f);
    const std::vector<std::pair<int, float>> slots = {{1, 1}, {2, 2}, {0, 3}, {3, 4}, {4, 5},
                                                      {6, 6}, {5, 7}, {7, 8}, {8, 9}, {9, -7}};
    for (auto [slot, v] : slots) EXPECT_EQ(f[static_cast<size_t>(slot)], v) << slot;
    from[4] = "x";
    f.fill(-7);
    EXPECT_THROW(TakeLowerBounds(from, f), PrintStepError);
    EXPECT_EQ(f[0], 3);  // rows before the bad one are taken
    EXPECT_EQ(f[3], -7);
    EXPECT_EQ(PrintErrorText(13, "Type mismatch", 13), "An error  13 - Type mismatch has occered at line  13");
}

}  // namespace
}  // namespace kvx::tester
