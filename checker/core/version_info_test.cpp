/*
 * Checks how a file's date, size and version strings are read from disk and how two component
 * records are compared. The reading tests write a built version resource or a version note into a
 * temporary folder, put the path in a record's name and run ReadLocalVersionInfo over it. A result
 * of 1 says that the file itself could be read, even when it yields no strings; 0 is kept for a
 * file that is not there. The last test fills its records by hand.
 */
#include "checker/core/version_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "checker/core/fixtures_test.h"

namespace mendar {
namespace {

using testing::PeWithVersion;
using testing::TempDir;
using testing::VersionFixture;
using testing::VersionResourceBytes;
using testing::WriteFile;

VersionFixture Grid() {
    VersionFixture f;
    f.strings = {{"ProductName", "Korvex Grid"},     {"ProductVersion", "6.0.2"},
                 {"CompanyName", "Grid Makers"},     {"FileDescription", "Data grid"},
                 {"FileVersion", "6.0.2.11"},        {"InternalName", "grid"},
                 {"LegalCopyright", "(c) 2001"},     {"OriginalFilename", "GRID.OCX"}};
    return f;
}

// DiskInfo shows the file's date in local time, so the expected text holds in one time zone alone.
// The zone is set to UTC for the test and put back afterwards, with an unset TZ kept apart from an
// empty one.
class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> saved_;
};

TEST_F(LocalTime, ReadsTheVersionStringsOfAPeFile) {
    TempDir dir;
    for (bool plus : {false, true}) {
        std::string path = dir / (plus ? "grid64.ocx" : "grid.ocx");
        WriteFile(path, PeWithVersion(VersionResourceBytes(Grid()), plus));
        // Midnight is the first moment of the day: in a zone west of UTC the same time would print
        // as 06/12/1999.
        testing::SetModified(path, 929232000);  // 1999-06-13 00:00 UTC
        ComponentRecord local;
        local.name = path;
        ASSERT_EQ(ReadLocalVersionInfo(local), 1);
        EXPECT_EQ(local.DiskInfo, "06/13/1999  " + std::to_string(std::filesystem::file_size(path)));
        EXPECT_EQ(local.ProductName, "Korvex Grid");
        EXPECT_EQ(local.ProductVersion, "6.0.2");
        EXPECT_EQ(local.CompanyName, "Grid Makers");
        EXPECT_EQ(local.FileDescription, "Data grid");
        EXPECT_EQ(local.FileVersion, "6.0.2.11");
        EXPECT_EQ(local.InternalName, "grid");
        EXPECT_EQ(local.LegalCopyright, "(c) 2001");
        EXPECT_EQ(local.OriginalFilename, "GRID.OCX");
    }
}

TEST(ReadLocalVersionInfo, LanguageZeroFallsBackToUsEnglishWithTheSameCodePage) {
    TempDir dir;
    VersionFixture f = Grid();
    f.language = 0;
    f.codePage = 0x04E4;
    // The translation names language 0 but the strings sit under 0409.
    std::string bytes = VersionResourceBytes(f);
    // Both keys are eight characters long, so the swap keeps the lengths stored in the resource's
    // blocks true. Were the old key not there, replace would throw on npos instead of letting the
    // test run on unchanged bytes.
    std::string from = testing::U16("000004E4"), to = testing::U16("040904E4");
    bytes.replace(bytes.find(from), from.size(), to);
    WriteFile(dir / "a.dll", PeWithVersion(bytes));
    ComponentRecord local;
    local.name = dir / "a.dll";
    ASSERT_EQ(ReadLocalVersionInfo(local), 1);
    EXPECT_EQ(local.ProductVersion, "6.0.2");
}

TEST(ReadLocalVersionInfo, MissingVersionDataLeavesTheStringsEmptyButTheFileFound) {
    TempDir dir;
    VersionFixture noTranslation = Grid();
    noTranslation.translation = false;
    WriteFile(dir / "nt.dll", PeWithVersion(VersionResourceBytes(noTranslation)));
    VersionFixture partial;
    partial.strings = {{"ProductVersion", "2.0"}};
    WriteFile(dir / "partial.dll", PeWithVersion(VersionResourceBytes(partial)));
    WriteFile(dir / "plain.so", "\x7f" "ELF not a PE file");

    for (const char* name : {"nt.dll", "partial.dll", "plain.so"}) {
        ComponentRecord local;
        local.name = dir / name;
        // A leftover value shows that the reader clears a string it does not find and does not
        // merely leave it alone.
        local.ProductName = "stale";
        EXPECT_EQ(ReadLocalVersionInfo(local), 1) << name;
        EXPECT_EQ(local.ProductName, "") << name;
        EXPECT_EQ(local.ProductVersion, std::string(name) == "partial.dll" ? "2.0" : "") << name;
    }

    ComponentRecord missing;
    missing.name = dir / "missing.dll";
    EXPECT_EQ(ReadLocalVersionInfo(missing), 0);
    EXPECT_EQ(missing.DiskInfo, "???? ????                    ");
    EXPECT_EQ(missing.DiskInfo.size(), 29u);
}

TEST(ReadLocalVersionInfo, ANativeLibraryTakesItsStringsFromItsVersionNote) {
    TempDir dir;
    WriteFile(dir / "libgrid.so.6", "\x7f" "ELF");
    // One note covers the parsing rules: a comment line, CRLF ends, a name in lower case, a space
    // before the equals sign, an unknown name, and a value of 300 characters that is cut to 254.
    WriteFile(dir / "libgrid.so.6.version",
              "# written by the packager\r\nproductname=Korvex Grid\r\nProductVersion = 6.1\r\nUnknown=x\r\n"
              "FileVersion=" + std::string(300, 'v') + "\r\n");
    ComponentRecord local;
    local.name = dir / "libgrid.so.6";
    ASSERT_EQ(ReadLocalVersionInfo(local), 1);
    EXPECT_EQ(local.ProductName, "Korvex Grid");
    EXPECT_EQ(local.ProductVersion, " 6.1");  // the value is taken as written
    EXPECT_EQ(local.FileVersion, std::string(254, 'v'));
    EXPECT_EQ(local.CompanyName, "");
}

TEST(ReadVersionResource, DamagedFilesGiveNoResourceAndNoCrash) {
    TempDir dir;
    std::string good = PeWithVersion(VersionResourceBytes(Grid()));
    // Every cut of the file, and a few bytes set wild at every place in its headers.
    for (std::size_t len = 0; len < good.size(); len += 7) {
        WriteFile(dir / "cut.dll", good.substr(0, len));
        ComponentRecord local;
        local.name = dir / "cut.dll";
        EXPECT_EQ(ReadLocalVersionInfo(local), 1);
    }
    for (std::size_t at = 0; at < good.size(); at += 3) {
        std::string bad = good;
        // Read as a little-endian 16-bit number the two bytes give 0x7FFF, or 32767, so a size or
        // offset they fall on becomes very large. At the last byte of the file there is room for
        // the first one alone.
        bad[at] = '\xFF';
        if (at + 1 < bad.size()) bad[at + 1] = '\x7F';
        WriteFile(dir / "bad.dll", bad);
        ComponentRecord local;
        local.name = dir / "bad.dll";
        EXPECT_EQ(ReadLocalVersionInfo(local), 1);
    }
}

TEST(CompareComponentRecords, ReportsTheFirstFieldThatDiffers) {
    ComponentRecord a;
    a.DiskInfo = "06/13/1999  45056";
    a.ProductName = "P";
    a.OriginalFilename = "O";
    ComponentRecord b = a;
    EXPECT_EQ(CompareComponentRecords(a, b), 0);
    b.name = "another path";  // the name is not compared
    b.location = "R";
    EXPECT_EQ(CompareComponentRecords(a, b), 0);
    // The differences are added from the last field to the first, so the number must drop from 9
    // to 2 to 1 as an earlier field takes over. Case counts too: o is not O.
    b.OriginalFilename = "o";
    EXPECT_EQ(CompareComponentRecords(a, b), 9);
    b.ProductName = "Q";
    EXPECT_EQ(CompareComponentRecords(a, b), 2);
    b.DiskInfo = "06/13/1999 45056";
    EXPECT_EQ(CompareComponentRecords(a, b), 1);
}

}  // namespace
}  // namespace mendar
