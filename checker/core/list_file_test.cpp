#include "checker/core/list_file.h"

#include <gtest/gtest.h>

#include "checker/core/fixtures_test.h"
#include "checker/core/text.h"

namespace mendar {
namespace {

using testing::RecordLine;
using testing::TempDir;
using testing::WriteFile;

TEST(ParseComponentRecord, FieldsEndAtTheFirstMissingSeparator) {
    EXPECT_FALSE(ParseComponentRecord(""));
    EXPECT_FALSE(ParseComponentRecord("NAME.DLL"));

    auto two = ParseComponentRecord("A.DLL\x07" "06/13/1999  45056");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->name, "A.DLL");
    EXPECT_EQ(two->DiskInfo, "06/13/1999  45056");
    EXPECT_EQ(two->ProductName, "");
    EXPECT_EQ(two->location, "");

    auto full = ParseComponentRecord(
        RecordLine({"B.OCX", "d", "pn", "pv", "cn", "fd", "fv", "in", "lc", "of", "RC:/B.OCX"}));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->OriginalFilename, "of");
    EXPECT_EQ(full->location, "RC:/B.OCX");
    EXPECT_EQ(VersionString(*full, 0), "pn");
    EXPECT_EQ(ComparedField(*full, 9), "of");

    // Empty fields in the middle keep their places.
    auto gaps = ParseComponentRecord(RecordLine({"C", "", "", "1.0", "", "", "", "", "", "", "S"}));
    ASSERT_TRUE(gaps);
    EXPECT_EQ(gaps->ProductVersion, "1.0");
    EXPECT_EQ(gaps->location, "S");
}

TEST(ParseComponentRecord, LongFieldsAreCutToTheirWidth) {
    std::string longName(600, 'n'), longDisk(40, 'd'), longString(300, 's');
    auto r = ParseComponentRecord(RecordLine({longName, longDisk, longString, "x"}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, std::string(511, 'n'));
    EXPECT_EQ(r->DiskInfo, std::string(31, 'd'));
    EXPECT_EQ(r->ProductName, std::string(254, 's'));
    EXPECT_EQ(r->ProductVersion, "x");
    // Cutting never splits a character.
    std::string accented;
    for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
    auto a = ParseComponentRecord(RecordLine({"n", "d", accented}));
    EXPECT_EQ(Utf8Length(a->ProductName), 254u);
    EXPECT_TRUE(IsValidUtf8(a->ProductName));
}

TEST(ListFileReader, ReadsCrLfLinesPiecesAndAFinalLineWithoutNewline) {
    TempDir dir;
    std::string path = dir / "a.mnx";
    std::string longLine(8191 + 10, 'x');
    WriteFile(path, "one\r\ntwo\n" + longLine + "\r\nlast");
    ListFileReader r;
    ASSERT_TRUE(r.Open(path));
    std::string line;
    ASSERT_TRUE(r.ReadLine(99, line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(r.ReadLine(99, line));
    EXPECT_EQ(line, "two");
    ASSERT_TRUE(r.ReadLine(8191, line));
    EXPECT_EQ(line.size(), 8191u);
    ASSERT_TRUE(r.ReadLine(8191, line));
    EXPECT_EQ(line, std::string(10, 'x'));
    ASSERT_TRUE(r.ReadLine(8191, line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(r.ReadLine(8191, line));

    EXPECT_FALSE(ListFileReader().Open(dir / "missing.mnx"));
}

TEST(ListFileReader, WindowsCodePageTextArrivesAsUtf8) {
    TempDir dir;
    WriteFile(dir / "a.mnx", "Copyright \xA9 1999 \x93Q\x94\n");
    ListFileReader r;
    ASSERT_TRUE(r.Open(dir / "a.mnx"));
    std::string line;
    r.ReadLine(99, line);
    EXPECT_EQ(line, "Copyright \xC2\xA9 1999 \xE2\x80\x9CQ\xE2\x80\x9D");
}

TEST(HeaderLines, TextIsFoundAnywhereAndTheCaptionDropsCharactersSevenToFifteen) {
    EXPECT_TRUE(HeaderLineOk("Korvex Mendar File Setup"));
    EXPECT_FALSE(HeaderLineOk("Korvex Mendar file Setup"));
    EXPECT_TRUE(VersionLineOk("xx VERSION 2.0 yy"));
    EXPECT_FALSE(VersionLineOk("VERSION 2.1"));

    EXPECT_EQ(CaptionFromHeader("Korvex Mendar File Setup"), "Korvex le Setup");
    EXPECT_EQ(CaptionFromHeader("Mendar File 3"), "Mendar ");
    EXPECT_EQ(CaptionFromHeader("Mendar"), "Mendar");
    EXPECT_EQ(CaptionFromHeader("0123456789ABCDEFG"), "0123456G");
}

}  // namespace
}  // namespace mendar
