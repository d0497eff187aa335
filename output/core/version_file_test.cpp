/*
 * Runs the notice parser and the version verdict over one table of sample files. Each row gives a
 * file's text, the values expected from it and the answer expected; the single test loops over the
 * rows, which share no state.
 */
#include "output/core/version_file.h"

#include <gtest/gtest.h>

namespace kvx {
namespace {

// Rows fill these members by position, so a reordered member needs every row reordered too.
struct Case {
    const char* name;
    // An owning string, since one row builds its text by concatenation at start-up.
    std::string file;
    VersionNotice notice;
    UpdateAnswer answer;  // with 1.0.0 running
};

// Only line values are trimmed: "1.0.0 \r" becomes "1.0.0", while the block keeps "a\r\n".
// "Version =" alone has 9 characters, so its value would start at 10, past the end, and reads as
// empty.
const Case kCases[] = {
    {"LF",
     "Version = 1.0.0\nDownloadURL = https://x/get\nCustomData = hello\n--end--\nOtherData = more\n--end--\n",
     {"1.0.0", "https://x/get", "hello\n", "more\n"}, UpdateAnswer::UpToDate},
    {"CR LF lines read as LF ones",
     "Version = 1.0.0 \r\nDownloadURL = https://x/get\r\nCustomData = a\r\n--end--\r\n",
     {"1.0.0", "https://x/get", "a\r\n", ""}, UpdateAnswer::UpToDate},
    {"three-line block, keys in another order",
     "OtherData = o\n--end--\nCustomData = one\ntwo\nthree\n--end--\nVersion = 1.1.0\nDownloadURL = d",
     {"1.1.0", "d", "one\ntwo\nthree\n", "o\n"}, UpdateAnswer::UpdateAvailable},
    {"older published version still counts as an update", "Version = 0.9.0\n", {"0.9.0", "", "", ""},
     UpdateAnswer::UpdateAvailable},
    {"version compared case-sensitively", "Version = 1.0.0B\n", {"1.0.0B", "", "", ""},
     UpdateAnswer::UpdateAvailable},
    {"empty file", "", {}, UpdateAnswer::NoConnection},
    {"no version key", "DownloadURL = d\nCustomData = c\n--end--", {"", "d", "c\n", ""}, UpdateAnswer::NoConnection},
    {"key at the very end", "Version =", {}, UpdateAnswer::NoConnection},
    {"block without --end-- runs to the end", "Version = 2.0.0\nCustomData = tail\nof file",
     {"2.0.0", "", "tail\nof file", ""}, UpdateAnswer::UpdateAvailable},
    {"keys far into the file", std::string(40000, ' ') + "\nVersion = 1.0.0\n", {"1.0.0", "", "", ""},
     UpdateAnswer::UpToDate},
};

TEST(VersionNotice, ParsesAndJudgesEachFile) {
    for (const Case& c : kCases) {
        VersionNotice n = ParseVersionNotice(c.file);
        // EXPECT lets the remaining rows run after a mismatch; the name tells which row failed.
        EXPECT_EQ(n.version, c.notice.version) << c.name;
        EXPECT_EQ(n.downloadURL, c.notice.downloadURL) << c.name;
        EXPECT_EQ(n.customData, c.notice.customData) << c.name;
        EXPECT_EQ(n.otherData, c.notice.otherData) << c.name;
        // Judges the parsed notice, so a misread version can fail here too.
        EXPECT_EQ(JudgeVersion(n, "1.0.0"), c.answer) << c.name;
    }
}

}  // namespace
}  // namespace kvx
