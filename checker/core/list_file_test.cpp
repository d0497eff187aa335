/*
 * Exercises the list file code from single record lines up to whole files. The parsing and header
 * checks work on strings directly, while the reader checks write a file into a temporary folder,
 * open it and call ReadLine with a room for each read. A reader carries the rest of an unfinished
 * line from one call to the next, so what a read yields depends on the reads and rooms before it.
 * Encodings are checked by comparing the lines with their UTF-8 bytes.
 */
#include "checker/core/list_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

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

    // The literal is split after \x07 because a hex escape takes in every hex digit that follows;
    // unsplit, the date's digits would become part of the escape.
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
    // The two accessors count differently: VersionString starts at 0 with ProductName,
    // ComparedField has DiskInfo at 1, so number 9 is version string 7, OriginalFilename.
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
    // The widths 512, 32 and 255 leave 511, 31 and 254 characters. The "x" shows that the cut-off
    // rest is skipped up to its BEL and does not spill into the next field.
    auto r = ParseComponentRecord(RecordLine({longName, longDisk, longString, "x"}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, std::string(511, 'n'));
    EXPECT_EQ(r->DiskInfo, std::string(31, 'd'));
    EXPECT_EQ(r->ProductName, std::string(254, 's'));
    EXPECT_EQ(r->ProductVersion, "x");
    // Cutting never splits a character.
    std::string accented;
    // Each character takes two bytes, so the 254 characters kept are 508 bytes: the width counts
    // characters, not bytes.
    for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
    auto a = ParseComponentRecord(RecordLine({"n", "d", accented}));
    EXPECT_EQ(Utf8Length(a->ProductName), 254u);
    EXPECT_TRUE(IsValidUtf8(a->ProductName));
}

TEST(ListFileReader, ReadsCrLfLinesPiecesAndAFinalLineWithoutNewline) {
    TempDir dir;
    std::string path = dir / "a.mnx";
    // Ten characters more than one read of 8191 gives, so the line comes as two reads, 8191 and
    // then 10.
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

TEST(ListFileReader, ReadsOnlyWhatTheLinesAskFor) {
    TempDir dir;
    // An enormous file (sparse, so it costs no disk) and an endless one give
    // their first piece at once; a folder gives no line and no failure.
    std::string huge = dir / "huge.mnx";
    WriteFile(huge, "");
    // Extends the empty file to 2 GiB without writing data; the added range reads as zero bytes.
    ASSERT_EQ(truncate(huge.c_str(), 2LL << 30), 0);
    for (std::string path : {huge, std::string("/dev/zero")}) {
        ListFileReader r;
        ASSERT_TRUE(r.Open(path)) << path;
        std::string line;
        ASSERT_TRUE(r.ReadLine(kHeaderRoom, line)) << path;
        // Zero bytes count as ordinary characters and end no line, so the read stops only because
        // its room of 99 is used up.
        EXPECT_EQ(line, std::string(kHeaderRoom, '\0')) << path;
    }
    ListFileReader folder;
    ASSERT_TRUE(folder.Open(dir.path()));
    std::string line = "stale";
    // Opening a folder succeeds and reading it fails, which counts as the end of the file. The old
    // content of `line` must be gone even though the call returns false.
    EXPECT_FALSE(folder.ReadLine(kHeaderRoom, line));
    EXPECT_EQ(line, "");
}

TEST(ListFileReader, AFullReadLeavesItsNewlineToTheNextRead) {
    TempDir dir;
    // Both lines exactly fill their room, so each read stops before it meets the newline.
    std::string header(99, 'h'), record(8191, 'r');
    WriteFile(dir / "a.mnx", header + "\n" + record + "\r\n" + "end");
    ListFileReader r;
    ASSERT_TRUE(r.Open(dir / "a.mnx"));
    std::string line;
    std::vector<std::string> lines;
    // Six reads are offered for five results: header, the empty rest before its newline, record,
    // its empty rest, "end". The sixth finds the end of the file and leaves the loop.
    for (std::size_t room : {kHeaderRoom, kHeaderRoom, kRecordRoom, kRecordRoom, kRecordRoom, kRecordRoom}) {
        if (!r.ReadLine(room, line)) break;
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{header, "", record, "", "end"}));
}

TEST(ListFileReader, Utf16InEitherByteOrderArrivesAsUtf8) {
    TempDir dir;
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // "Mendar é\r\n" then a character outside the basic plane, then a long line cut in pieces.
    std::u16string text = u"Mendar \u00E9\r\n\U0001F600\n" + std::u16string(150, u'\u00E9');
    // Goes by UTF-16 code units, so U+1F600 is written as two surrogates, which the reader has to
    // join into one four-byte UTF-8 character.
    for (char16_t c : text) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    for (const std::string& bytes : {le, be}) {
        WriteFile(dir / "u.mnx", bytes);
        ListFileReader r;
        ASSERT_TRUE(r.Open(dir / "u.mnx"));
        std::string line;
        ASSERT_TRUE(r.ReadLine(99, line));
        EXPECT_EQ(line, "Mendar \xC3\xA9");
        ASSERT_TRUE(r.ReadLine(99, line));
        EXPECT_EQ(line, "\xF0\x9F\x98\x80");
        ASSERT_TRUE(r.ReadLine(99, line));
        // The last line has 150 characters: 99 fill this read and 51 are left for the next.
        EXPECT_EQ(Utf8Length(line), 99u);
        ASSERT_TRUE(r.ReadLine(99, line));
        EXPECT_EQ(Utf8Length(line), 51u);
        EXPECT_TRUE(IsValidUtf8(line));
        EXPECT_FALSE(r.ReadLine(99, line));
    }
}

TEST(ListFileReader, WindowsCodePageTextArrivesAsUtf8) {
    TempDir dir;
    WriteFile(dir / "a.mnx", "Copyright \xA9 1999 \x93Q\x94\n");
    ListFileReader r;
    ASSERT_TRUE(r.Open(dir / "a.mnx"));
    std::string line;
    r.ReadLine(99, line);
    EXPECT_EQ(line, "Copyright \xC2\xA9 1999 \xE2\x80\x9CQ\xE2\x80\x9D");

    // A UTF-8 line far longer than a read is cut between characters, never inside one.
    std::string euros;
    for (int i = 0; i < 1000; ++i) euros += "\xE2\x82\xAC";
    WriteFile(dir / "b.mnx", euros);
    // The reader is used a second time; anything kept from the first file would show up in
    // `joined`.
    ASSERT_TRUE(r.Open(dir / "b.mnx"));
    std::string joined;
    while (r.ReadLine(99, line)) {
        EXPECT_TRUE(IsValidUtf8(line));
        EXPECT_LE(Utf8Length(line), 99u);
        joined += line;
    }
    EXPECT_EQ(joined, euros);
}

TEST(HeaderLines, TextIsFoundAnywhereAndTheCaptionDropsCharactersSevenToFifteen) {
    EXPECT_TRUE(HeaderLineOk("Korvex Mendar File Setup"));
    EXPECT_FALSE(HeaderLineOk("Korvex Mendar file Setup"));
    EXPECT_TRUE(VersionLineOk("xx VERSION 2.0 yy"));
    EXPECT_FALSE(VersionLineOk("VERSION 2.1"));

    // Counting from 0, characters 7 to 15 are "Mendar Fi", which leaves "Korvex " and "le Setup".
    EXPECT_EQ(CaptionFromHeader("Korvex Mendar File Setup"), "Korvex le Setup");
    // A line that ends inside the removed range loses its tail, and one of seven characters or
    // fewer stays whole. With 17 characters, the one at index 16 is kept.
    EXPECT_EQ(CaptionFromHeader("Mendar File 3"), "Mendar ");
    EXPECT_EQ(CaptionFromHeader("Mendar"), "Mendar");
    EXPECT_EQ(CaptionFromHeader("0123456789ABCDEFG"), "0123456G");
}

}  // namespace
}  // namespace mendar
