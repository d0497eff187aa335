#include "output/core/replace_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "season/temp_folder_test.h"
#include "platform/gone_process_test.h"
#include "platform/replace_file.h"

namespace kvx::rich {
namespace {

namespace fs = std::filesystem;

// Saving over a document replaces its bytes, not who may read it: a private
// file stays private.
TEST(ReplaceFile, KeepsTheOldFilesPermissions) {
    testing::TempFolder folder;
    const fs::path p = folder / "private.rtf";
    std::ofstream(p) << "old";
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    FileError e;
    ASSERT_TRUE(ReplaceFile(p.string(), "new", e)) << e.description;
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(p.string(), bytes, e));
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(fs::exists(TemporaryFileFor(p)));
}

// A document beyond the bound is refused before a byte of it is held, with
// the system's text for a file too large; one at the bound opens.
TEST(ReadWholeFile, RefusesADocumentBeyondItsBound) {
    testing::TempFolder folder;
    const fs::path big = folder / "big.txt", edge = folder / "edge.txt";
    std::ofstream(big).close();
    std::ofstream(edge).close();
    fs::resize_file(big, kMaxDocumentBytes + 1);  // sparse: costs no disk
    fs::resize_file(edge, kMaxDocumentBytes);
    std::string bytes = "kept?";
    FileError e;
    EXPECT_FALSE(ReadWholeFile(big.string(), bytes, e));
    EXPECT_EQ(e.number, EFBIG);
    EXPECT_EQ(e.description, "Cannot read " + big.string() + ": " + std::strerror(EFBIG));
    ASSERT_TRUE(ReadWholeFile(edge.string(), bytes, e)) << e.description;
    EXPECT_EQ(bytes.size(), kMaxDocumentBytes);
}

}  // namespace
}  // namespace kvx::rich
