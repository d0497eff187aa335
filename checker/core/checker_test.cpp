/*
 * Runs the checker's functions against real files in a temporary folder, with scripted prompts in
 * place of the dialogs. The shared fixture builds one installed component and a list that refers
 * to it in several ways; the tests then compare rows, warnings and report text with exact expected
 * values. The prompts record warnings, cleared lists and added rows in one event sequence, which
 * lets a test check their order as well. The text-fitting and system-text tests need no fixture.
 */
#include "checker/core/checker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "checker/core/fixtures_test.h"
#include "checker/core/version_info.h"

namespace mendar {
namespace {

using testing::RecordLine;
using testing::TempDir;
using testing::WriteFile;

// A list of four components: one matching, one differing in its product
// version, one that the search does not find, one without location code.
class ListFile : public ::testing::Test {
protected:
    // The component file must exist before the list is written, because its size goes into the
    // disk text that the records are expected to match.
    void SetUp() override {
        // The timestamp set below is midnight UTC at the start of 13 June 1999. In a time zone
        // west of UTC the local date would be 12 June, so the zone is pinned to keep the expected
        // text stable.
        setenv("TZ", "UTC", 1);
        tzset();
        testing::VersionFixture v;
        v.strings = {{"ProductName", "Grid"}, {"ProductVersion", "6.0"}};
        WriteFile(dir / "sys/grid.ocx", testing::PeWithVersion(testing::VersionResourceBytes(v)));
        testing::SetModified(dir / "sys/grid.ocx", 929232000);
        // The date, two blanks and the size in bytes. The size is measured because it depends on
        // how the image is built and padded.
        disk = "06/13/1999  " + std::to_string(std::filesystem::file_size(dir / "sys/grid.ocx"));
        machine.searchFolders = {dir / "sys"};
        list = dir / "Korvex.MNX";
        WriteFile(list, "Korvex Mendar File Setup\r\nVERSION 2.0\r\n" +
                            RecordLine({"grid.ocx", disk, "Grid", "6.0", "", "", "", "", "", "", "S"}) + "\r\n" +
                            "a comment line without separators\r\n" +
                            RecordLine({"grid.ocx.old", disk, "Grid", "5.0", "", "", "", "", "", "", "S"}) +
                            "\r\n" +
                            RecordLine({"GRID.OCX", disk, "Grid", "5.0", "", "", "", "", "", "", "R" + (dir / "sys/grid.ocx")}) +
                            "\r\n" + RecordLine({"absent.dll", "", "", "", "", "", "", "", "", "", "S"}) + "\r\n" +
                            "twofields.dll\x07" + "01/01/2000  1");  // no newline at the end
    }
    TempDir dir;
    Machine machine;
    ScriptedPrompts prompts;
    CheckerState state;
    std::string list, disk;
};

// Covers each status in one load: equal, not located and different. It also shows that a record
// may give its place as a full path or leave the location out.
TEST_F(ListFile, LoadGivesEachRowItsStatusVersionAndLocation) {
    ASSERT_TRUE(LoadComponentList(list, machine, prompts, state));
    EXPECT_TRUE(prompts.warnings.empty());
    EXPECT_EQ(state.caption, "Korvex le Setup");
    EXPECT_EQ(state.currentListFile, list);
    // Six lines follow the version line, but the comment line has no separator and yields no
    // record, so five rows remain.
    ASSERT_EQ(state.rows.size(), 5u);
    std::string grid = dir / "sys/grid.ocx";
    EXPECT_EQ(state.rows[0].column0, "2grid.ocx");
    EXPECT_EQ(state.rows[0].localVersion, "6.0");
    EXPECT_EQ(state.rows[0].location, grid);
    EXPECT_EQ(state.rows[1].column0, "1grid.ocx.old");
    EXPECT_EQ(state.rows[1].location, kNotLocated);
    EXPECT_EQ(state.rows[2].column0, "3GRID.OCX");
    // The row shows the version found on the machine, 6.0, and not the 5.0 that the record
    // prefers.
    EXPECT_EQ(state.rows[2].localVersion, "6.0");
    EXPECT_EQ(state.rows[3].column0, "1absent.dll");
    // The last line ends with the file, without a newline, and must still be read as a record.
    EXPECT_EQ(state.rows[4].column0, "1twofields.dll");
    EXPECT_EQ(state.rows[4].location, kNotFound);
}

// Each case fails at a different point: opening, the header phrase or the version line. In the
// long file the phrase is complete only at character 111, beyond what one header read returns.
TEST_F(ListFile, BadFilesWarnAndLeaveAnEmptyList) {
    WriteFile(dir / "header.mnx", "Korvex Setup\nVERSION 2.0\n");
    WriteFile(dir / "version.mnx", "Korvex Mendar File Setup\nVERSION 1.0\n");
    WriteFile(dir / "long.mnx", std::string(99, 'M') + "Mendar File \nVERSION 2.0\n");
    WriteFile(dir / "longheader.mnx", "Mendar File " + std::string(95, 'x') + "\nVERSION 2.0\n");
    struct Case {
        std::string file, warning;
    } cases[] = {
        {dir / "missing.mnx", "I can not open the file: '" + (dir / "missing.mnx") + "'"},
        {dir / "header.mnx", kNotMendarFile},
        {dir / "long.mnx", kNotMendarFile},
        {dir / "longheader.mnx", kVersionProblem},  // the rest of line 1 is taken as line 2
        {dir / "version.mnx", kVersionProblem},
    };
    for (const Case& c : cases) {
        // A good list is loaded before each bad one, so that the empty rows afterwards prove that
        // they were cleared and were not empty to begin with.
        ASSERT_TRUE(LoadComponentList(list, machine, prompts, state));
        prompts.warnings.clear();
        state.caption = "before";
        EXPECT_FALSE(LoadComponentList(c.file, machine, prompts, state));
        EXPECT_EQ(prompts.warnings, std::vector<std::string>{c.warning}) << c.file;
        EXPECT_TRUE(state.rows.empty()) << c.file;
        EXPECT_EQ(state.currentListFile, c.file);
    }
    // A failing version line comes after the caption was taken from line 1.
    EXPECT_EQ(state.caption, "Korvex le Setup");
}

// A folder can be opened for reading but gives no bytes, while the other two hold no newline.
// Refusing them quickly depends on the header read stopping after a limited number of characters
// instead of looking for the end of the line.
TEST_F(ListFile, FoldersAndEndlessFilesAreRefusedAtTheirFirstLine) {
    std::string huge = dir / "huge.mnx";
    WriteFile(huge, "");
    // Extends the empty file to 2 GiB without writing data. The LL suffix is needed because 2 <<
    // 30 does not fit a 32-bit int.
    ASSERT_EQ(truncate(huge.c_str(), 2LL << 30), 0);
    for (std::string path : {dir.path(), huge, std::string("/dev/zero")}) {
        ASSERT_TRUE(LoadComponentList(list, machine, prompts, state));
        prompts.events.clear();
        EXPECT_FALSE(LoadComponentList(path, machine, prompts, state));
        // The old rows and caption are gone before the warning shows.
        EXPECT_EQ(prompts.events, (std::vector<std::string>{"cleared", std::string("warn ") + kNotMendarFile}));
        EXPECT_TRUE(state.rows.empty());
        EXPECT_EQ(state.caption, "") << path;
    }
    prompts.events.clear();
    EXPECT_FALSE(LoadComponentList(dir / "missing.mnx", machine, prompts, state));
    // Even a file that cannot be opened clears the old list first, so the warning is the later
    // event.
    EXPECT_EQ(prompts.events.front(), "cleared");
}

// The record agrees with the installed file in its product name and version, which leaves the disk
// text as the cause of status 3.
TEST_F(ListFile, RowsArriveAsTheyAreReadAndOnlyDiskInfoCanDiffer) {
    // The date and its two blanks take 12 characters, so substr(12) is the size alone. It is
    // joined again with a single blank.
    WriteFile(dir / "disk.mnx", "Korvex Mendar File Setup\nVERSION 2.0\n" +
                                    RecordLine({"grid.ocx", "06/13/1999 " + disk.substr(12), "Grid", "6.0", "", "",
                                                "", "", "", "", "S"}) +
                                    "\n");
    ASSERT_TRUE(LoadComponentList(dir / "disk.mnx", machine, prompts, state));
    // One blank instead of two in the date and size text is a difference.
    EXPECT_EQ(prompts.events, (std::vector<std::string>{"cleared", "row 3grid.ocx"}));
}

// Both records have the same name and differ in their version, so the version tells which one the
// search stopped at.
TEST_F(ListFile, TheFirstRecordOfANameWins) {
    WriteFile(dir / "twice.mnx", "Korvex Mendar File Setup\nVERSION 2.0\n" +
                                     RecordLine({"grid.ocx", disk, "Grid", "first", "", "", "", "", "", "", "S"}) +
                                     "\n" +
                                     RecordLine({"grid.ocx", disk, "Grid", "second", "", "", "", "", "", "", "S"}) +
                                     "\n");
    EXPECT_EQ(FindComponentRecord("grid.ocx", dir / "twice.mnx", machine, prompts).preferred.ProductVersion, "first");
}

// Both refusals happen before the load touches the state. Cancelling is silent, while the path of
// 260 characters gives the same warning as a file that cannot be opened.
TEST_F(ListFile, CancelOrAnOverlongChoiceKeepsTheList) {
    ASSERT_TRUE(LoadComponentList(list, machine, prompts, state));
    prompts.fileAnswers = {std::nullopt, "/" + std::string(259, 'p')};
    EXPECT_FALSE(LoadComponentList("", machine, prompts, state));
    EXPECT_TRUE(prompts.warnings.empty());
    EXPECT_FALSE(LoadComponentList("", machine, prompts, state));
    EXPECT_EQ(prompts.fileQuestions, 2);
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_EQ(prompts.warnings[0], "I can not open the file: '/" + std::string(259, 'p') + "'");
    EXPECT_EQ(state.rows.size(), 5u);
    EXPECT_EQ(state.currentListFile, list);

    // Two questions have used up the first two answers, so this one becomes the answer to the
    // third.
    prompts.fileAnswers.push_back(list);
    // Emptied by hand, so that the five rows below can only come from the new load.
    state.rows.clear();
    EXPECT_TRUE(LoadComponentList("", machine, prompts, state));
    EXPECT_EQ(state.rows.size(), 5u);
}

// The folder goes from no list to one and then to two. The text file beside them must not count,
// and the extension must match in either case.
TEST(OpenDefaultList, OnlyASingleListFileIsTakenWithoutAsking) {
    TempDir dir;
    EXPECT_EQ(OpenDefaultList(dir.path()), "");
    WriteFile(dir / "setup.mnx", "");
    WriteFile(dir / "notes.txt", "");
    EXPECT_EQ(OpenDefaultList(dir.path()), "setup.mnx");
    WriteFile(dir / "OTHER.MNX", "");
    EXPECT_EQ(OpenDefaultList(dir.path()), "");
}

// The list holds "grid.ocx", "grid.ocx.old" and "GRID.OCX", so a search by prefix or without
// regard to case could stop at the wrong record. The different versions reveal which one was
// taken.
TEST_F(ListFile, FindComponentRecordMatchesTheWholeName) {
    auto found = FindComponentRecord("grid.ocx.old", list, machine, prompts);
    EXPECT_EQ(found.preferred.ProductVersion, "5.0");
    EXPECT_EQ(found.local.name, kNotLocated);

    found = FindComponentRecord("grid.ocx", list, machine, prompts);
    EXPECT_EQ(found.preferred.ProductVersion, "6.0");
    EXPECT_EQ(found.local.ProductVersion, "6.0");
    EXPECT_EQ(CompareComponentRecords(found.preferred, found.local), 0);

    found = FindComponentRecord("nothing", list, machine, prompts);
    // An unknown name is not a failure: both records equal a default one and no warning appears.
    EXPECT_EQ(found.preferred, ComponentRecord());
    EXPECT_EQ(found.local, ComponentRecord());
    EXPECT_TRUE(prompts.warnings.empty());

    FindComponentRecord("grid.ocx", dir / "missing.mnx", machine, prompts);
    EXPECT_EQ(prompts.warnings.size(), 1u);
}

// The whole text is compared, so a change to a label's padding, a blank line or a line end fails
// here.
TEST_F(ListFile, TheReportIsExactlyTheCheckersText) {
    // The preferred disk text is deliberately not that of the installed file, which shows that
    // each section prints its own record. The last line has no separator and must leave no trace
    // in the report.
    WriteFile(dir / "one.mnx", "Korvex Mendar File Setup\nVERSION 2.0\n" +
                                   RecordLine({"grid.ocx", "01/01/2000  1", "Grid", "6.0", "Co", "Desc", "6.0.0.1",
                                               "grid", "(c)", "GRID.OCX", "S"}) +
                                   "\nskipped\n");
    auto report = BuildReport(dir / "one.mnx", machine, prompts);
    ASSERT_TRUE(report);
    std::string expected =
        "\r\nKorvex Mendar File Setup\r\n\r\n"
        "Component: grid.ocx\r\n"
        "\r\n"
        "       [Preferred Component Data]\r\n"
        "DiskInfo       01/01/2000  1\r\n"
        "Product Name   Grid\r\n"
        "Product Ver.   6.0\r\n"
        "Company Name   Co\r\n"
        "File Desc.     Desc\r\n"
        "File Version   6.0.0.1\r\n"
        "Internal Name  grid\r\n"
        "Copyright      (c)\r\n"
        "Org. Filename  GRID.OCX\r\n"
        "\r\n"
        "       [Local Component Data]\r\n"
        "DiskInfo       " + disk + "\r\n"
        "Product Name   Grid\r\n"
        "Product Ver.   6.0\r\n"
        "Company Name   \r\n"
        "File Desc.     \r\n"
        "File Version   \r\n"
        "Internal Name  \r\n"
        "Copyright      \r\n"
        "Org. Filename  \r\n"
        "\r\n" + std::string(75, '-') + "\r\n\r\n";
    // The installed file carries only a product name and a product version, so six local fields
    // end right after their padded labels.
    EXPECT_EQ(*report, expected);

    EXPECT_FALSE(BuildReport(dir / "missing.mnx", machine, prompts));
    EXPECT_EQ(prompts.warnings.size(), 1u);
}

// The list comes to about 122,000 bytes, more than one read of 65,536 bytes delivers, so records
// also have to survive being split between two reads.
TEST_F(ListFile, AReportLargerThanTheFirstBlockIsWhole) {
    std::string text = "Korvex Mendar File Setup\nVERSION 2.0\n";
    for (int i = 0; i < 400; ++i)
        text += RecordLine({"c" + std::to_string(i) + ".dll", std::string(31, 'd'), std::string(254, 'p'), "v",
                            "", "", "", "", "", "", "S"}) +
                "\n";
    WriteFile(dir / "big.mnx", text);
    auto report = BuildReport(dir / "big.mnx", machine, prompts);
    ASSERT_TRUE(report);
    // Each component adds at least 670 bytes: 254 for the product name, 31 for the disk text, 306
    // for the 18 padded labels with their line ends and 79 for the closing rule. 400 of them give
    // at least 268,000.
    EXPECT_GT(report->size(), 200000u);
    EXPECT_NE(report->find("Component: c399.dll\r\n"), std::string::npos);
    // The closing rule is 75 dashes and two CR LF pairs, 79 bytes. Finding it at the very end
    // shows that the last record was not cut short.
    EXPECT_EQ(report->substr(report->size() - 79), std::string(75, '-') + "\r\n\r\n");
}

// In 15 pixels only "a" fits, and it gives way to the dots. With a negative room even the empty
// text, 0 wide, is too wide, so the cutting has to stop when no text is left.
TEST(FitText, CutsUntilItFitsAndMarksTheCut) {
    // Ten pixels for each byte, which equals one character here because the texts are ASCII.
    auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
    struct Case {
        std::string text;
        int room;
        std::string shown;
    } cases[] = {
        {"", 0, ""},
        {"abc", 30, "abc"},
        {"abcdef", 40, "abc..."},
        {"abcdef", 15, "..."},
        {"abcdef", 5, ""},
        {"abcdef", -10, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FitText(c.text, c.room, width), c.shown) << c.text << " " << c.room;
}

// Without a service pack the text ends in a newline; with one, the added last line has none.
TEST(AboutSystemText, ShowsTheVersionLinesAndTheServicePackWhenThereIsOne) {
    OsVersion os{6, 1, 18, "Linux", ""};
    EXPECT_EQ(AboutSystemText(os), "OS Version:   6.1\nBuild:         18\nPlatformID:    Linux\n");
    os.servicePack = "#1 SMP";
    EXPECT_EQ(AboutSystemText(os), "OS Version:   6.1\nBuild:         18\nPlatformID:    Linux\nCSDVersion:    #1 SMP");
    // Values of the running system cannot be fixed in a test, so only their presence is checked.
    OsVersion here = ReadOsVersion();
    EXPECT_FALSE(here.platform.empty());
    EXPECT_GT(here.major, 0);
}

}  // namespace
}  // namespace mendar
