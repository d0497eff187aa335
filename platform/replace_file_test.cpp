#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
