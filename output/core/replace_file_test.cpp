#include "output/core/replace_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "season/temp_folder_test.h"
#include "platform/gone_process_test.h"
#include "platform/pipe_watchdog_test.h"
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

// A folder, a pipe or a device under a document's name is said not to be a
// file and never opened: a pipe's open waits for a writer that never comes,
// and a device reads without end.
TEST(ReadWholeFile, WhatIsNotAFileIsSaidSoAndNeverOpened) {
    testing::TempFolder folder;
    const fs::path pipe = folder / "pipe.rtf", dir = folder / "folder.rtf", zero = folder / "zero.rtf";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(dir);
    fs::create_symlink("/dev/zero", zero);
    const struct {
        fs::path path;
        int number;
    } cases[] = {{pipe, EINVAL}, {dir, EISDIR}, {zero, EINVAL}, {"/dev/zero", EINVAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        for (const bool whole : {true, false}) {
            std::string bytes;
            FileError e;
            testing::PipeWatchdog watchdog(pipe, std::chrono::seconds(10));
            EXPECT_FALSE(whole ? ReadWholeFile(c.path.string(), bytes, e) : ReadFileStart(c.path.string(), 10, bytes, e));
            EXPECT_FALSE(watchdog.Fired()) << "the read waited on the pipe";
            EXPECT_EQ(e.description, "File " + c.path.string() + " is not a file");
            EXPECT_EQ(e.number, c.number);
            EXPECT_TRUE(bytes.empty());
        }
    }
}

}  // namespace
}  // namespace kvx::rich
