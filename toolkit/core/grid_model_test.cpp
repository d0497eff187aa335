/*
 * Checks GridValue's texts and number patterns, and how GridModel grows, clears, sorts, reorders
 * columns and finds them by key. Each grid test builds its own grid, fills it through CellDetails
 * or AddRow and reads it back through the getters, so no state passes between tests. Standings
 * supplies a three-column grid whose third column is hidden, and ColumnTexts reads one column top
 * to bottom, so a whole row order can be compared at once.
 */
#include "toolkit/core/grid_model.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kvx {
namespace {

struct FormatCase {
    GridValue value;
    const char* format;
    const char* expected;
};

TEST(GridValueTest, FormatsThroughPatternsWithHalvesAwayFromZero) {
    // Rounding must work on decimal digits: the double 9.95 lies slightly below 9.95, yet "0.0"
    // has to give 10.0. A negative value that rounds to zero keeps its sign (-0.04 gives -0.0),
    // "#" drops a leading zero, and texts and empty values ignore the pattern.
    const FormatCase cases[] = {
        {2.25, "0.0", "2.3"},
        {-2.25, "0.0", "-2.3"},
        {0.15f, "0.0", "0.2"},  // the 32-bit value's own digits decide, not its binary tail
        {0.05f, "0.0", "0.1"},
        {24.0, "0.0", "24.0"},
        {73.0 / 3.0, "0.0", "24.3"},
        {9.95, "0.0", "10.0"},
        {-0.04, "0.0", "-0.0"},
        {0, "0.0", "0.0"},
        {1234.5f, "#,##0.0", "1,234.5"},
        {2.5, "0", "3"},
        {0.5, "#.##", ".5"},
        {12, "0.00", "12.00"},
        {7.5, "", "7.5"},
        {"WIN", "0.0", "WIN"},
        {GridValue(), "0.0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.Formatted(c.format), c.expected) << c.value.Text() << " with " << c.format;
}

TEST(GridValueTest, NumbersShowInTheirShortestForm) {
    EXPECT_EQ(GridValue(7.5).Text(), "7.5");
    EXPECT_EQ(GridValue(45).Text(), "45");
    EXPECT_EQ(GridValue(-7).Text(), "-7");
    EXPECT_EQ(GridValue(0.1f).Text(), "0.1");
    // The plain text of negative zero has no sign, unlike the pattern case above.
    EXPECT_EQ(GridValue(-0.0).Text(), "0");
    // A double shows up to 15 significant digits and a float up to 7, so the same third reads
    // differently by type.
    EXPECT_EQ(GridValue(1.0 / 3.0).Text(), "0.333333333333333");
    EXPECT_EQ(GridValue(1.0f / 3.0f).Text(), "0.3333333");
    EXPECT_EQ(GridValue(short{3}).Text(), "3");
}

// The keys are not the column numbers: Rank has key "6" but is column 3, the number the cell calls
// and sort keys below use.
GridModel& Standings(GridModel& g) {
    g.AddColumn("1", "Team");
    g.AddColumn("2", "W-L-T");
    g.AddColumn("6", "Rank", 0, -1, -1, false);
    return g;
}

std::vector<std::string> ColumnTexts(const GridModel& g, int column) {
    std::vector<std::string> out;
    for (int r = 1; r <= g.Rows(); ++r) out.push_back(g.CellText(r, column));
    return out;
}

TEST(GridModelTest, WritingOnePastTheLastRowGrowsTheGrid) {
    GridModel g;
    Standings(g);
    g.AddRow();
    g.AddRow();
    // The grid has two rows here, so this write itself adds row 3; its other cells stay empty and
    // its height is the default.
    g.CellDetails(3, 1, "Akron", kGridSingleLineEllipsis, -1, 0xFFFFFF);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.CellText(3, 1), "Akron");
    EXPECT_EQ(g.CellText(3, 2), "");
    EXPECT_EQ(g.RowHeight(3), g.DefaultRowHeight());
    EXPECT_TRUE(g.CellValue(2, 1).IsEmpty());

    // Row 0 and column 4 are outside the grid even for a write, and reading row 4 throws instead
    // of growing the grid as a write would.
    EXPECT_THROW(g.CellDetails(0, 1, "x"), std::out_of_range);
    EXPECT_THROW(g.CellDetails(1, 4, "x"), std::out_of_range);
    EXPECT_THROW(g.CellText(4, 1), std::out_of_range);
    EXPECT_EQ(g.Rows(), 3);
}

TEST(GridModelTest, ClearDropsRowsAndColumnsOnlyWhenAsked) {
    GridModel g;
    Standings(g);
    g.CellDetails(2, 1, "Army");
    g.Clear();
    EXPECT_EQ(g.Rows(), 0);
    EXPECT_EQ(g.Columns(), 3);
    g.Clear(true);
    EXPECT_EQ(g.Columns(), 0);
}

TEST(GridModelTest, MultiKeySortIsStableAndMixesNumbersWithNumericTexts) {
    GridModel g;
    Standings(g);
    // Hidden rank column: numbers, and "0" as text for a team without games.
    const struct { const char* team; GridValue rank; } rows[] = {
        {"Navy", 0.5}, {"army", 0.75}, {"Akron", "0"}, {"Baylor", 0.75}, {"Tulsa", GridValue()}, {"Air Force", 0.5},
    };
    for (int i = 0; i < 6; ++i) {
        g.CellDetails(i + 1, 1, rows[i].team);
        g.CellDetails(i + 1, 3, rows[i].rank);
    }
    g.SortObject().Clear();
    // Keys apply in the order added. Rank puts the 0.75 pair before the 0.5 pair, then the name
    // decides inside each pair: army before Baylor, Air Force before Navy. The text "0" counts as
    // the number 0.
    g.SortObject().Add(3, kSortDescending, kSortNumeric);
    g.SortObject().Add(1, kSortAscending, kSortText);
    g.Sort();
    // Names compare without regard to case; the empty rank goes last.
    EXPECT_EQ(ColumnTexts(g, 1), (std::vector<std::string>{"army", "Baylor", "Air Force", "Navy", "Akron", "Tulsa"}));

    // One key only: rows equal on it keep the order they had.
    g.SortObject().Clear();
    // Starts from the order the first sort left, so Air Force stays ahead of Navy and army ahead
    // of Baylor. Tulsa stays last in ascending order too, so an empty cell is not simply ranked as
    // 0.
    g.SortObject().Add(3, kSortAscending, kSortNumeric);
    g.Sort();
    EXPECT_EQ(ColumnTexts(g, 1), (std::vector<std::string>{"Akron", "Air Force", "Navy", "army", "Baylor", "Tulsa"}));

    // Text sort of numbers compares what is shown.
    GridModel lines;
    lines.AddColumn("Line");
    // Rows() + 1 appends a row for each number. As texts they order by first character: "-", "1",
    // "2", "3", which puts 10 before 2.5.
    for (double v : {10.0, -7.5, 3.0, 2.5}) lines.CellDetails(lines.Rows() + 1, 1, v);
    lines.SortObject().Add(1, kSortAscending, kSortText);
    lines.Sort();
    EXPECT_EQ(ColumnTexts(lines, 1), (std::vector<std::string>{"-7.5", "10", "2.5", "3"}));
}

TEST(GridModelTest, RowsMoveWholeWithColoursFontsAndRowState) {
    GridModel g;
    g.AddColumn("Pool");
    g.AddColumn("Team");
    const int64_t back[] = {0xC0FFFF, 0xFFFFFF, 0xFFE0E0};
    const double pool[] = {3, 12, 7};
    // Heights become 11, 12 and 13, and each row has its own back colour, so the checks after the
    // sort can tell which row a property came from.
    for (int r = 1; r <= 3; ++r) {
        g.AddRow(true, 10 + r);
        g.CellDetails(r, 1, pool[r - 1], kGridSingleLineEllipsis, -1, back[r - 1], 0xFF);
        g.CellDetails(r, 2, "T" + std::to_string(r), kGridSingleLineEllipsis, -1, back[r - 1]);
    }
    GridFont bold = g.Font();
    bold.Bold = true;
    g.SetCellFont(3, 2, bold);
    g.SetRowVisible(1, false);

    // Pools 3, 12 and 7 sort to 12, 7, 3, so old rows 2, 3, 1 become rows 1, 2, 3. The bold font
    // must follow T3 to row 2, and the hidden state must follow T1 to row 3.
    g.SortObject().Add(1, kSortDescending, kSortNumeric);
    g.Sort();
    EXPECT_EQ(ColumnTexts(g, 2), (std::vector<std::string>{"T2", "T3", "T1"}));
    EXPECT_EQ(g.CellBackColor(1, 1), 0xFFFFFF);
    EXPECT_EQ(g.CellBackColor(2, 2), 0xFFE0E0);
    EXPECT_EQ(g.CellForeColor(3, 1), 0xFF);
    EXPECT_TRUE(g.CellFont(2, 2).Bold);
    EXPECT_FALSE(g.CellFont(1, 2).Bold);
    EXPECT_EQ(g.RowHeight(1), 12);
    EXPECT_FALSE(g.RowVisible(3));
    EXPECT_TRUE(g.RowVisible(1));
}

TEST(GridModelTest, BadSortKeysAreRefusedBeforeAnythingMoves) {
    GridModel g;
    Standings(g);
    g.CellDetails(1, 1, "Navy");
    g.CellDetails(2, 1, "Army");
    // Add itself refuses an unknown direction or sort type, but a column number is checked only by
    // Sort, as the key for column 4 shows.
    EXPECT_THROW(g.SortObject().Add(1, 3, kSortText), std::invalid_argument);
    EXPECT_THROW(g.SortObject().Add(1, kSortAscending, 101), std::invalid_argument);
    g.SortObject().Add(1, kSortAscending, kSortText);
    g.SortObject().Add(4, kSortAscending, kSortText);
    // The first key alone would swap the two rows; the order checked next proves that the bad
    // second key stopped the sort before any row moved.
    EXPECT_THROW(g.Sort(), std::out_of_range);
    EXPECT_EQ(ColumnTexts(g, 1), (std::vector<std::string>{"Navy", "Army"}));
}

// The columns a page or printout shows, left to right, found the way those
// writers find them: step through the columns until one stands at the position.
std::vector<std::string> ShownHeaders(const GridReader& g) {
    std::vector<std::string> out;
    for (int pos = 1; pos <= g.Columns(); ++pos) {
        // The loop stops at the last column without testing its position, which relies on every
        // position from 1 to Columns() being taken by exactly one column.
        int c = 1;
        while (c < g.Columns() && g.ColumnOrder(c) != pos) ++c;
        if (g.ColumnVisible(c)) out.push_back(g.ColumnHeader(g.ColumnKey(c)));
    }
    return out;
}

TEST(GridModelTest, ReaderReportsDisplayOrderHiddenColumnsRowsAndFormats) {
    GridModel g;
    g.AddColumn("1", "Teams", 0, -1, 120);
    g.AddColumn("2", "OPR", 0, -1, 40, true, "0.0");
    g.AddColumn("3", "Count", 0, -1, -1, false);
    g.AddColumn("4", "TPR", 0, -1, 40, true, "0.0");
    // Only display positions change: column 4 is still addressed as 4, while columns 1 to 3 each
    // shift one place right. Hidden column 3 holds a position as well.
    g.SetColumnOrder(4, 1);  // dragged to the front
    EXPECT_EQ((std::vector<int>{g.ColumnOrder(1), g.ColumnOrder(2), g.ColumnOrder(3), g.ColumnOrder(4)}),
              (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(ShownHeaders(g), (std::vector<std::string>{"TPR", "Teams", "OPR"}));
    g.SetColumnOrder(4, 4);
    EXPECT_EQ(ShownHeaders(g), (std::vector<std::string>{"Teams", "OPR", "TPR"}));
    EXPECT_EQ(g.ColumnHeader("9"), "");
    EXPECT_EQ(g.ColumnWidth(3), kGridDefaultColumnWidth);

    g.AddRow(true, 26);
    g.AddRow(false);
    // 12.25 is a half at one decimal and rounds away from zero to 12.3; column 3 was given no
    // pattern and shows its plain text.
    g.CellDetails(1, 2, 12.25f);
    g.CellDetails(1, 3, 1);
    EXPECT_EQ(g.CellFormattedText(1, 2), "12.3");
    EXPECT_EQ(g.CellFormattedText(1, 3), "1");
    EXPECT_EQ(g.RowHeight(1), 26);
    EXPECT_FALSE(g.RowVisible(2));
    EXPECT_EQ(g.BackColor(), kGridDefaultBackColor);
    EXPECT_THROW(g.SetColumnOrder(1, 5), std::out_of_range);
}

}  // namespace
}  // namespace kvx

TEST(GridModelTest, ColumnMembersFindTheirColumnByKey) {
    kvx::GridModel g;
    g.AddColumn("1", "Team");
    g.AddColumn("PF", "PF", 0, -1, 40, true, "0.0");
    // The key "PF" names column 2, so reading the width by number and by key must agree.
    g.SetColumnWidth("PF", 55);
    g.SetColumnVisible("1", false);
    EXPECT_EQ(g.ColumnWidth(2), 55);
    EXPECT_EQ(g.ColumnWidth("PF"), 55);
    EXPECT_FALSE(g.ColumnVisible("1"));
    EXPECT_TRUE(g.ColumnVisible("PF"));
    EXPECT_EQ(g.ColumnFormat("PF"), "0.0");
    g.SetColumnFormat("1", "0");
    EXPECT_EQ(g.ColumnFormat(1), "0");
    // An unknown key throws here, whereas ColumnHeader answers it with an empty string.
    EXPECT_THROW(g.ColumnWidth("PA"), std::out_of_range);
    EXPECT_THROW(g.SetColumnVisible("pf", true), std::out_of_range);  // keys are exact
}
