#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace kvx;

namespace {

struct Folder {
    fs::path path = fs::temp_directory_path() / ("kvx-replace-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
};

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ReplaceFileAtomically, ReplacesKeepsPermissionsAndLeavesNoTemporary) {
    Folder f;
    const fs::path p = f.path / "a.ini";
    std::ofstream(p) << "old";
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    FileFailure e;
    ASSERT_TRUE(ReplaceFileAtomically(p, "new text", &e)) << e.description;
    EXPECT_EQ(Read(p), "new text");
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(p.string() + ".~tmp"));
    // A new file is created the same way.
    ASSERT_TRUE(ReplaceFileAtomically(f.path / "b", ""));
    EXPECT_TRUE(fs::exists(f.path / "b"));
}

TEST(ReplaceFileAtomically, FailuresLeaveTheOldFileAndNoTemporary) {
    Folder f;
    FileFailure e;
    EXPECT_FALSE(ReplaceFileAtomically(f.path / "no" / "such" / "x", "y", &e));
    EXPECT_EQ(e.number, ENOENT);
    EXPECT_NE(e.description.find("no/such/x"), std::string::npos);
    EXPECT_FALSE(ReplaceFileAtomically(f.path, "y", &e));
    EXPECT_EQ(e.number, EISDIR);

    // A disk that fills up part-way: the child may write only 1000 bytes.
    const fs::path p = f.path / "season";
    std::ofstream(p) << "old";
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        FileFailure failure;
        const bool ok = ReplaceFileAtomically(p, std::string(5000, 'x'), &failure);
        ::_exit(!ok && failure.number == EFBIG ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read(p), "old");
    EXPECT_FALSE(fs::exists(p.string() + ".~tmp"));
}

// The temporary files a kill leaves are known by name; the sweep at start
// takes them from the folder and the folders directly inside it, and nothing
// else.
TEST(StaleTemporaryFiles, TheSweepTakesTheWritersTemporaryFilesOnly) {
    for (const char* name : {"2001.kvx.~tmp", "Consensus.htm.tmp~", "Picks.HTML.tmp~", "~temp.tmp", "~update.rtf.tmp",
                             ".week1.C01.Ab12Cd", ".WEEK1.c01.000000", "setup.exe.aB3dE9.~tmp"})
        EXPECT_TRUE(IsStaleTemporaryName(name)) << name;
    // Names a user may have given files of their own: an editor's backup, a
    // word processor's draft, a part of something.
    for (const char* name : {"2001.kvx", "~tmp", ".~tmp", "~other.tmp", "~WRL0001.tmp", ".bashrc.Ab12Cd", ".week1.C01.Ab12C",
                             ".week1.C01.Ab12C!", "setup.exe.part", "setup.exe.aB3dE9.part", "season.backup.part",
                             "notes.tmp~", ".htm.tmp~", "~draft.rtf.tmp", "notes.txt"})
        EXPECT_FALSE(IsStaleTemporaryName(name)) << name;

    Folder f;
    fs::create_directories(f.path / "All" / "deeper");
    fs::create_directories(f.path / "Downloads");
    for (const fs::path& p : {f.path / "2001.kvx.~tmp", f.path / "~temp.tmp", f.path / "All" / "a.fla.~tmp",
                             f.path / "Downloads" / "k.exe.Ab12Cd.~tmp", f.path / ".w.C01.Ab12Cd"})
        std::ofstream(p) << "stale";
    for (const fs::path& p : {f.path / "2001.kvx", f.path / "All" / "a.fla", f.path / "All" / "deeper" / "b.fla.~tmp",
                             f.path / "notes.tmp~", f.path / "Downloads" / "season.backup.part"})
        std::ofstream(p) << "kept";
    EXPECT_EQ(RemoveStaleTemporaryFiles(f.path), 5);
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(f.path))
        if (e.is_regular_file()) left.push_back(e.path().lexically_relative(f.path).generic_string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"2001.kvx", "All/a.fla", "All/deeper/b.fla.~tmp",
                                              "Downloads/season.backup.part", "notes.tmp~"}));
    EXPECT_EQ(RemoveStaleTemporaryFiles(f.path / "none"), 0);
}

// A fetch removes what an earlier fetch of the same file left, and only that.
TEST(StaleTemporaryFiles, AFetchRemovesItsOwnFilesOnly) {
    Folder f;
    for (const char* name : {".w.C01.Ab12Cd", ".w.C01.zzzzzz", ".v.C01.Ab12Cd", ".w.C01.Ab12C", "w.C01"})
        std::ofstream(f.path / name) << "x";
    RemoveStaleFetchFiles(f.path, ".w.C01.", "");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(f.path)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".v.C01.Ab12Cd", ".w.C01.Ab12C", "w.C01"}));
}

}  // namespace
