/*
 * Calls the window-free dialog rules and the print page range directly with literal inputs and
 * compares the results. File names go both ways: packed or plain strings are parsed against a
 * table of expected folders and names, and one selection is packed and then parsed back. The flag
 * tests use raw hexadecimal words, so a changed constant in the header shows up as a failure. The
 * page range test is one sequence in which each step starts from the state the previous one left.
 */
#include "toolkit/core/dialog_filter.h"
#include "toolkit/core/print_page_range.h"

#include <gtest/gtest.h>

using namespace kvx;
using namespace std::string_literals;

TEST(DialogFilter, SplitsOnBarsOnlyAndLooksEntriesUpByIndex) {
    const std::string f = "Files: text|C:\\data\\*.txt|All Files (*.*)|*.*";
    auto e = ParseDialogFilter(f);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].description, "Files: text");
    EXPECT_EQ(e[0].pattern, "C:\\data\\*.txt");
    // The s suffix keeps the NUL inside the expected text; a plain literal would be cut at it and
    // the pattern would go uncompared.
    EXPECT_EQ(DialogFilterEntryText(f, 2), "All Files (*.*)\0*.*"s);
    for (int bad : {0, -1, 3}) EXPECT_EQ(DialogFilterEntryText(f, bad), "") << bad;

    // One text without a bar is a description with no pattern.
    e = ParseDialogFilter("*.C01");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].pattern, "");
    EXPECT_EQ(DialogFilterEntryText("*.C01", 1), "*.C01\0"s);
    EXPECT_TRUE(ParseDialogFilter("").empty());
    // The text after the last bar is an empty description, which ends the list instead of adding a
    // second entry.
    EXPECT_EQ(ParseDialogFilter("Text|*.txt|").size(), 1u);
}

TEST(DialogFilter, ParsesMultiSelectionsAndPlainPaths) {
    // folderIn is what folder holds before the call, and folder is what it must hold afterwards.
    struct Case {
        std::string filename, folderIn, folder;
        std::vector<std::string> files;
    } cases[] = {
        {"C:\\stats\0a.C01\0b.C01\0\0"s, "", "C:\\stats", {"a.C01", "b.C01"}},
        {"C:\\stats\\a.C01\0\0"s, "", "", {"C:\\stats\\a.C01"}},
        {"\\a.C01", "", "", {"\\a.C01"}},
        {"/home/u/stats/a.C01", "", "/home/u/stats", {"a.C01"}},
        {"a.C01", "old", "", {"a.C01"}},
        // With the folder filled in already, the packed folder counts as a name.
        {"dir\0x\0\0"s, "given", "given", {"dir", "x"}},
    };
    for (const auto& c : cases) {
        std::string folder = c.folderIn;
        std::vector<std::string> files;
        // No case expects -1, so a count that is left unwritten fails the comparison below.
        int count = -1;
        ParseMultiFileName(c.filename, folder, files, count);
        EXPECT_EQ(folder, c.folder) << c.filename;
        EXPECT_EQ(files, c.files) << c.filename;
        EXPECT_EQ(count, static_cast<int>(c.files.size()));
    }
    // What the file dialog hands back parses into what was chosen, however long.
    const std::string longName(400, 'n');
    std::string folder;
    std::vector<std::string> files;
    int count = 0;
    ParseMultiFileName(PackMultiFileName("/data", {"a.C01", longName}), folder, files, count);
    EXPECT_EQ(folder, "/data");
    EXPECT_EQ(files, (std::vector<std::string>{"a.C01", longName}));
    EXPECT_EQ(PackMultiFileName("/data", {"a.C01"}), "/data/a.C01\0\0"s);
}

TEST(DialogFlags, AddAndClearTheBitsEachDialogIsGiven) {
    // The hook and template bits 0x20 and 0x40 are dropped, while 0x8, which no switch governs,
    // passes through.
    EXPECT_EQ(OpenDialogFlags(0x60 | 0x8, true, true, false, true), 0x8 | 0x1000 | 0x200 | 0x4);
    EXPECT_EQ(SaveDialogFlags(0x20, true), 0x2 | 0x4);
    EXPECT_EQ(SaveDialogFlags(0, false), 0x4);
    // A size limit is on when either bound is set; screen fonts without a printer.
    EXPECT_EQ(FontDialogFlags(0x8 | 0x10 | 0x200, false, 0, 8, 0), 0x1 | 0x2000 | 0x40);
    // The printer context selects printer fonts (0x2) and the non-zero colour turns effects on
    // (0x100); with both sizes 0 there is no 0x2000.
    EXPECT_EQ(FontDialogFlags(0, true, 0xFF, 0, 0), 0x2 | 0x100 | 0x40);
    const auto sw = PrintSwitchesFromFlags(0x2 | 0x10 | 0x1000);
    EXPECT_FALSE(sw.disablePageNumbers);
    EXPECT_TRUE(sw.collate);
    EXPECT_EQ(PrintDialogFlags(0x2 | 0x10 | 0x1000, sw), 0x2 | 0x10 | 0x40000 | 0x100);
    // Without the page number bit 0x2 in the word, the result must carry NoPageNums (0x8); the
    // mask leaves the other bits unchecked.
    EXPECT_EQ(PrintDialogFlags(0, PrintSwitchesFromFlags(0)) & 0x8, 0x8);
}

TEST(PrintPageRange, KeepsMinFromToMaxInOrder) {
    PrintPageRange r;
    r.SetFromPage(8);
    EXPECT_EQ(r.ToPage(), 8);
    EXPECT_EQ(r.Max(), 8);
    r.SetMax(5);
    EXPECT_EQ(r.FromPage(), 5);
    EXPECT_EQ(r.ToPage(), 5);
    r.SetMin(-3);
    EXPECT_EQ(r.Min(), 0);
    r.SetMin(7);
    EXPECT_EQ(r.FromPage(), 7);
    EXPECT_EQ(r.ToPage(), 7);
    EXPECT_EQ(r.Max(), 7);
    // Lowering the last page to 2 pulls the first page and the minimum down with it, but the
    // maximum stays at 7.
    r.SetToPage(2);
    EXPECT_EQ(r.FromPage(), 2);
    EXPECT_EQ(r.Min(), 2);
    EXPECT_EQ(r.Max(), 7);
    // A stored choice is neither reordered nor clamped: 9 stays the first page although the
    // maximum is 7.
    r.StoreChosen(9, 1);  // as the user entered it
    EXPECT_EQ(r.FromPage(), 9);
    EXPECT_EQ(r.ToPage(), 1);
}
