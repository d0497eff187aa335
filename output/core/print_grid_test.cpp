/*
 * Checks printouts by what a recording surface collected: text, lines and job ends with their
 * page, position and font. Except in the dialog test, each printout goes through PrintRun, and the
 * test then searches printer.records. The sums rest on a line height of 20 twips per point of font
 * size, so size 10 gives 200-twip lines, and on a default page 11520 twips wide. The failure cases
 * count records, so a change in the number of surface calls shows there too.
 */
#include "output/core/print_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/services.h"
#include "toolkit/core/grid_model.h"

namespace kvx {
namespace {

using Op = RecordingSurface::Op;

// Each row's first cell is "R" and its number, so a test can count a row's printed copies and tell
// rows from heading, header and footer by the first letter.
void Fill(GridModel& grid, int rows) {
    grid.SetFont({.Name = "Arial", .Size = 10});
    grid.AddColumn("team", "Team", 0, -1, 100);
    grid.AddColumn("pts", "Pts", 0, -1, 60);
    for (int r = 1; r <= rows; ++r) {
        grid.CellDetails(r, 1, "R" + std::to_string(r));
        grid.CellDetails(r, 2, r);
    }
}

struct PrintRun {
    RecordingSurface printer;
    ScriptedMessages messages;
    // The same size as Fill's grid font, so heading and body lines are equally high and pages can
    // be counted in lines.
    std::optional<GridFont> headingFont = GridFont{.Name = "Arial", .Size = 10};
    bool dialogShown = false;
    bool dialogAnswer = true;

    // The dialog is always asked for; a test sets dialogAnswer beforehand to cancel. Column widths
    // use the context's default of 15 twips per pixel.
    bool Print(const GridReader& grid, const std::string& heading = "Heading",
               const std::string& footer = "Footer", float scale = 0.5f, int16_t fontSize = 0,
               bool endDocument = true) {
        PrintGridContext context;
        context.screenWidth = 19200;
        context.printDialog = [this] {
            dialogShown = true;
            return dialogAnswer;
        };
        context.messages = &messages;
        return PrintGrid(printer, grid, heading, footer, headingFont, true, endDocument, scale, fontSize,
                         context);
    }
    // Page 0 counts over the whole printout.
    int Count(const std::string& text, int page = 0) const {
        const auto texts = printer.Texts(page);
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    int Ops(Op op, int page = 0) const {
        return static_cast<int>(std::count_if(printer.records.begin(), printer.records.end(), [&](const auto& r) {
            return r.op == op && (page == 0 || r.page == page);
        }));
    }
};

TEST(PrintScale, ZeroFollowsTheScreenAndEverythingIsCapped) {
    // 19200 / 4800 is 4 and gets capped, 19200 / 38400 is 0.5 and stays. A grid of width 0 takes
    // the cap without a division.
    struct Case {
        float scale;
        double screen, grid;
        float expected;
    } cases[] = {
        {0, 19200, 4800, 0.99f},  {0, 19200, 19200, 0.99f}, {0, 19200, 38400, 0.5f}, {0.5f, 19200, 4800, 0.5f},
        {1.5f, 19200, 4800, 0.99f}, {75, 19200, 4800, 0.99f}, {0, 19200, 0, 0.99f},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintScale(c.scale, c.screen, c.grid), c.expected) << c.scale << " " << c.grid;

    // The table takes that share of the page, centred, its edge a whole twip.
    GridModel grid;
    Fill(grid, 1);
    // Without a width the scale is the cap, and the columns are measured by their own widths
    // instead: (100 + 60) * 15 = 2400 twips.
    grid.SetWidth(0);
    PrintRun run;
    ASSERT_TRUE(run.Print(grid, "H", "F", 0));
    // A line that ends at the height it began is horizontal; the first one is the rule above the
    // header line, which starts at the table's left edge.
    const auto rule = std::find_if(run.printer.records.begin(), run.printer.records.end(),
                                   [](const auto& r) { return r.op == Op::Line && r.y2 == r.y; });
    ASSERT_NE(rule, run.printer.records.end());
    EXPECT_EQ(rule->x, 58);  // 11520 / 2 - 11404.8 / 2 = 57.6
    EXPECT_NEAR(rule->x2 - rule->x, 11520 * 0.99, 0.01);

    // A left edge half way between two twips goes to the even one.
    for (auto [pageWidth, left] : {std::pair{11522.0, 2880.0}, {11526.0, 2882.0}}) {
        // 11522 / 2 - 5761 / 2 is 2880.5 and goes down, 11526 / 2 - 5763 / 2 is 2881.5 and goes
        // up: rounding halves always upward would fail the first.
        PrintRun half;
        half.printer = RecordingSurface(pageWidth, 15120);
        ASSERT_TRUE(half.Print(grid, "H", "F", 0.5f));
        const auto first = std::find_if(half.printer.records.begin(), half.printer.records.end(),
                                        [](const auto& r) { return r.op == Op::Line && r.y2 == r.y; });
        ASSERT_NE(first, half.printer.records.end());
        EXPECT_EQ(first->x, left) << pageWidth;  // 2880.5 and 2881.5
    }
}

// 200-twip lines on a 2200-twip page: 10 lines a page, so a heading line,
// the header line and seven rows before the footer.
TEST(PrintGridPages, EveryRowOnceAndEachPageComplete) {
    // 2200 / 200 - 1 gives 10 lines a page, and with one footer line the page breaks once the
    // count passes 8. The first page starts its rows at count 2, with or without a header, so
    // seven rows reach 9. Later pages without a header start at 0 and take nine.
    struct Case {
        bool header;
        int rows, pages;
        int headingPages;  // pages carrying the heading
        int footerPages;
    } cases[] = {
        {true, 20, 3, 3, 3},  // 7 + 7 + 6
        {false, 20, 3, 1, 3},  // 7 + 9 + 4
        {true, 14, 3, 3, 2},  // the last row fills page 2: page 3 holds the heading only
        {false, 16, 3, 1, 2},  // 7 + 9: page 3 stays empty
        {false, 17, 3, 1, 3},  // 7 + 9 + 1: a last page shorter than the heading still closes
        {true, 0, 1, 1, 1},
        {false, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.header ? " rows with header" : " rows without header"));
        GridModel grid;
        Fill(grid, c.rows);
        grid.SetHeader(c.header);
        PrintRun run;
        run.printer = RecordingSurface(11520, 2200);
        ASSERT_TRUE(run.Print(grid));
        EXPECT_EQ(run.printer.page, c.pages);
        EXPECT_EQ(run.Ops(Op::EndDoc), 1);
        for (int r = 1; r <= c.rows; ++r) EXPECT_EQ(run.Count("R" + std::to_string(r)), 1) << r;
        EXPECT_EQ(run.Count("Heading"), c.headingPages);
        EXPECT_EQ(run.Count("Footer"), c.footerPages);
        int headerLines = 0;
        for (int page = 1; page <= c.pages; ++page) {
            const auto texts = run.printer.Texts(page);
            const bool hasRows = std::any_of(texts.begin(), texts.end(), [](const auto& t) { return t[0] == 'R'; });
            // A grid without rows still prints its header line once, while a page left with only
            // the heading has none.
            EXPECT_EQ(run.Count("Team", page), c.header && (hasRows || c.rows == 0) ? 1 : 0) << page;
            headerLines += run.Count("Team", page);
            // A page with text either ends in the footer or carries nothing but the heading.
            if (!texts.empty() && texts.back() != "Footer") {
                EXPECT_EQ(texts, std::vector<std::string>{"Heading"});
            }
        }
        if (!c.header) {
            EXPECT_EQ(headerLines, 0);
        }
    }
}

// Lines are counted in the body font; a heading font twice as tall must
// not push a footer past the bottom of its page.
TEST(PrintGridPages, TallHeadingFontKeepsFootersOnTheirPage) {
    GridModel grid;
    Fill(grid, 20);
    PrintRun run;
    run.printer = RecordingSurface(11520, 2200);
    // The heading and footer lines are now 400 twips. With the header line the rows start at 600,
    // and after five of them, at 1600, the closing line and footer no longer fit with a row to
    // spare: 1600 + 400 + 400 is above 2200. Twenty rows thus fill four pages, where the line
    // count alone would have allowed seven rows a page.
    run.headingFont = GridFont{.Name = "Arial", .Size = 20};
    ASSERT_TRUE(run.Print(grid));
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(run.Count("R" + std::to_string(r)), 1) << r;
    for (int page = 1; page <= run.printer.page; ++page) EXPECT_EQ(run.Count("Footer", page), 1) << page;
    for (const auto& r : run.printer.records)
        if (r.op == Op::Text) {
            // The text's top plus its own line height is its lower edge.
            EXPECT_LE(r.y + 20 * r.font.Size, 2200) << r.text << " on page " << r.page;
        }
}

TEST(PrintGridPages, HeaderLineIsBoldAndRowsFollowIt) {
    GridModel grid;
    Fill(grid, 2);
    PrintRun run;
    ASSERT_TRUE(run.Print(grid, "Line 1\r\nLine 2\r\nLine 3", "Foot"));
    std::vector<std::string> order;
    for (const auto& r : run.printer.records)
        if (r.op == Op::Text) order.push_back(r.text + (r.font.Bold ? "*" : ""));
    // The star marks bold text: the header cells have it, and the rows after them must not inherit
    // it.
    EXPECT_EQ(order, (std::vector<std::string>{"Line 1", "Line 2", "Line 3", "Team*", "Pts*", "R1", "1", "R2", "2",
                                               "Foot"}));
    // Heading and footer lines are centred on the page.
    for (const auto& r : run.printer.records)
        if (r.op == Op::Text && (r.text == "Line 2" || r.text == "Foot")) {
            EXPECT_EQ(r.x, 5760 - r.text.size() * 100 / 2.0) << r.text;
        }
}

TEST(PrintGridColumns, OffsetsFollowScreenOrderAndWidths) {
    GridModel grid;
    grid.SetFont({.Name = "Arial", .Size = 10});
    grid.AddColumn("a", "A", 0, -1, 100);
    // The hidden column must neither print nor take a share of the width.
    grid.AddColumn("b", "B", 0, -1, 50, false);
    grid.AddColumn("c", "C", 0, -1, 80);
    grid.SetColumnOrder(3, 1);  // C A B
    // Wider than the visible columns' 2700 twips: the shares are taken of 4000, and the last
    // column runs on to the table's right border.
    grid.SetWidth(4000);
    grid.CellDetails(1, 1, "a1");
    grid.CellDetails(1, 2, "b1");
    grid.CellDetails(1, 3, "c1");
    PrintRun run;
    ASSERT_TRUE(run.Print(grid, "H", "F", 0.5f));
    // Table 5760 twips from 2880; C's 80 pixels are 1200 of the grid's 4000.
    std::vector<std::pair<std::string, double>> cells;
    std::vector<double> separators;
    for (const auto& r : run.printer.records) {
        // Cell texts have two characters, while the heading, footer and column headers have one
        // and drop out here.
        if (r.op == Op::Text && r.text.size() == 2) cells.emplace_back(r.text, r.x);
        if (r.op == Op::Line && r.x == r.x2 && r.page == 1) separators.push_back(r.x);
    }
    // C's share is 5760 * 1200 / 4000 = 1728, so A begins at 4608; text stands 10 twips right of
    // its separator.
    EXPECT_EQ(cells, (std::vector<std::pair<std::string, double>>{{"c1", 2890}, {"a1", 2880 + 1728 + 10}}));
    // Header line and row: two separators and the right border each.
    EXPECT_EQ(separators, (std::vector<double>{2880, 4608, 8640, 2880, 4608, 8640}));
}

TEST(PrintGridFonts, CellFontAtBodySizeAndHeadingFontStoredBack) {
    GridModel grid;
    Fill(grid, 1);
    // Size 20 must give way to the printout's 12, or the row would outgrow its line; the face and
    // styles are kept.
    grid.SetCellFont(1, 1, {.Name = "Courier", .Size = 20, .Bold = true, .Italic = true});
    PrintRun run;
    run.headingFont.reset();
    ASSERT_TRUE(run.Print(grid, "H", "F", 0.5f, 12));
    ASSERT_TRUE(run.headingFont);
    // A heading font made by PrintGrid takes only the face from the grid, so neither the grid's
    // size 10 nor the requested 12 appears in it.
    EXPECT_EQ(*run.headingFont, (GridFont{.Name = "Arial"}));
    for (const auto& r : run.printer.records) {
        if (r.op != Op::Text) continue;
        if (r.text == "R1") {
            EXPECT_EQ(r.font, (GridFont{.Name = "Courier", .Size = 12, .Bold = true, .Italic = true}));
        } else if (r.text == "1") {
            EXPECT_EQ(r.font, (GridFont{.Name = "Arial", .Size = 12}));
        } else if (r.text == "H") {
            EXPECT_EQ(r.font, (GridFont{.Name = "Arial"}));
        }
    }
}

TEST(PrintGridEnd, LeftOpenForAFurtherGrid) {
    GridModel grid;
    Fill(grid, 1);
    PrintRun run;
    ASSERT_TRUE(run.Print(grid, "H", "F", 0.5f, 0, false));
    EXPECT_EQ(run.Ops(Op::EndDoc), 0);
    // Two empty lines below the footer.
    EXPECT_EQ(run.printer.CurrentY(), run.printer.records.back().y + 3 * 200);
}

// The user may pick another printer or paper in the dialog: the page is
// measured only after it.
class SurfaceMeasuredAfterTheDialog : public RecordingSurface {
public:
    // The two flags work together: a measurement taken while dialogDone is still false sets
    // measuredBefore, which then stays set.
    bool dialogDone = false, measuredBefore = false;

protected:
    // All three measuring hooks pass their value through Seen unchanged, so the printout itself is
    // the usual one.
    double PageWidth() override { return Seen(RecordingSurface::PageWidth()); }
    double PageHeight() override { return Seen(RecordingSurface::PageHeight()); }
    double MeasureLineHeight(const GridFont& font) override { return Seen(RecordingSurface::MeasureLineHeight(font)); }

private:
    double Seen(double value) {
        measuredBefore = measuredBefore || !dialogDone;
        return value;
    }
};

TEST(PrintGridDialog, PageMeasuredAfterTheDialog) {
    GridModel grid;
    Fill(grid, 2);
    SurfaceMeasuredAfterTheDialog printer;
    std::optional<GridFont> headingFont;
    PrintGridContext context;
    // The assignment both records that the dialog ran and answers it with true.
    context.printDialog = [&] { return printer.dialogDone = true; };
    ASSERT_TRUE(PrintGrid(printer, grid, "H", "F", headingFont, true, true, 0, 0, context));
    EXPECT_FALSE(printer.measuredBefore);
}

TEST(PrintGridFailures, NothingPrintedOrTheJobAborted) {
    GridModel grid;
    Fill(grid, 3);

    PrintRun cancelled;
    // Cancel returns before any page work, so there is no job to abort and nothing to report.
    cancelled.dialogAnswer = false;
    EXPECT_FALSE(cancelled.Print(grid));
    EXPECT_TRUE(cancelled.dialogShown);
    EXPECT_TRUE(cancelled.printer.records.empty());
    EXPECT_TRUE(cancelled.messages.shown.empty());

    struct Case {
        std::string what;
        std::function<void(PrintRun&)> arrange;
        std::string message;
        // The first two cases fail in the checks before printing, which leaves the abort alone. In
        // the third the heading, the rule, a separator, "Team" and another separator come before
        // it, making six.
        size_t records;  // the abort included
    } cases[] = {
        {"60-line heading on a 50-line page",
         [](PrintRun& r) { r.printer = RecordingSurface(11520, 10200); },
         "The heading, header line and footer do not fit on the page: nothing was printed.", 1},
        {"no line height", [](PrintRun& r) { r.printer.forcedLineHeight = 0.5; },
         "The printer reports no line height for the font: nothing was printed.", 1},
        {"failure mid-job", [](PrintRun& r) { r.printer.failAt = 6; }, "The printer stopped responding.", 6},
    };
    // One line and 59 more make 60, against 10200 / 200 = 51 lines of paper.
    std::string heading = "L";
    for (int i = 1; i < 60; ++i) heading += "\r\nL";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintRun run;
        c.arrange(run);
        // The long heading is chosen by the case's name, so renaming that case changes what it
        // tests.
        EXPECT_FALSE(run.Print(grid, c.what.starts_with("60") ? heading : "H"));
        ASSERT_EQ(run.messages.shown.size(), 1u);
        EXPECT_EQ(run.messages.shown[0].text, c.message);
        EXPECT_EQ(run.messages.shown[0].buttons, MsgButtons::OK);
        EXPECT_EQ(run.messages.shown[0].title, "");
        EXPECT_EQ(run.printer.records.size(), c.records);
        // The abort must come last: nothing may be printed after a failure.
        EXPECT_EQ(run.printer.records.back().op, Op::KillDoc);
    }
}

}  // namespace
}  // namespace kvx
