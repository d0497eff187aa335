#include "output/core/replace_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "season/temp_folder_test.h"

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
    EXPECT_FALSE(fs::exists(folder / "private.rtf.~tmp"));
}

}  // namespace
}  // namespace kvx::rich
