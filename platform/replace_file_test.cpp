#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/gone_process_test.h"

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
    EXPECT_FALSE(fs::exists(TemporaryFileFor(p)));
    // A new file is created the same way.
    ASSERT_TRUE(ReplaceFileAtomically(f.path / "b", ""));
    EXPECT_TRUE(fs::exists(f.path / "b"));
}

struct UmaskFor {
    mode_t before;
    explicit UmaskFor(mode_t mask) : before(::umask(mask)) {}
    ~UmaskFor() { ::umask(before); }
};

mode_t ModeOf(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A new file takes the mode any new file of the user's takes under their
// umask, and so does a temporary file made for the user alone (as a download's
// is) once it is given its final name; a file replaced keeps its own mode.
TEST(ReplaceFileAtomically, NewFilesTakeTheUsersUsualMode) {
    Folder f;
    for (const mode_t mask : {mode_t{002}, mode_t{027}}) {
        UmaskFor umask(mask);
        const std::string tag = std::to_string(mask);
        const fs::path usual = f.path / ("usual" + tag), written = f.path / ("written" + tag);
        std::ofstream(usual) << "x";
        ASSERT_EQ(ModeOf(usual), 0666 & ~mask);
        ASSERT_TRUE(ReplaceFileAtomically(written, "x"));
        EXPECT_EQ(ModeOf(written), ModeOf(usual)) << tag;
        ASSERT_TRUE(WriteFileSynced(f.path / ("synced" + tag), "x"));
        EXPECT_EQ(ModeOf(f.path / ("synced" + tag)), ModeOf(usual)) << tag;

        std::string name = (f.path / "fetch.XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(ModeOf(name), 0600);
        GiveFinalMode(name, f.path / ("fetched" + tag));
        EXPECT_EQ(ModeOf(name), ModeOf(usual)) << tag;
        ::chmod(written.c_str(), 0604);
        GiveFinalMode(name, written);
        EXPECT_EQ(ModeOf(name), 0604) << tag;
        ASSERT_TRUE(ReplaceFileAtomically(written, "y"));
        EXPECT_EQ(ModeOf(written), 0604) << tag;
        fs::remove(name);
    }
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
        // The failure names the file being saved, not its temporary name.
        const std::string named = "Cannot write " + p.string() + ": " + std::strerror(EFBIG);
        ::_exit(!ok && failure.number == EFBIG ? (failure.description == named ? 0 : 2) : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Read(p), "old");
    EXPECT_FALSE(fs::exists(TemporaryFileFor(p, child)));

    // A folder put in the target's way after the temporary file was written:
    // the rename is refused, and the temporary file goes too.
    const fs::path q = f.path / "report.htm";
    SetBeforeReplaceRename([](const fs::path& file) {
        fs::create_directory(file);
        std::ofstream(file / "page.htm") << "the user's";
    });
    const bool replaced = ReplaceFileAtomically(q, "new", &e);
    SetBeforeReplaceRename(nullptr);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(e.number, EISDIR);
    EXPECT_EQ(e.description, "Cannot replace " + q.string() + ": " + std::strerror(EISDIR));
    EXPECT_FALSE(fs::exists(TemporaryFileFor(q)));
    EXPECT_EQ(Read(q / "page.htm"), "the user's");
}

// A kill leaves the writer's temporary file; the next program's first write
// into the folder removes those of every writer that is gone, and leaves one
// of a writer still at work and a user's file.
TEST(ReplaceFileAtomically, RemovesTheTemporaryFilesOfGoneWritersInTheFolder) {
    Folder f;
    const fs::path p = f.path / "2001.kvx";
    const long gone = kvx::testing::GonePid();
    for (const fs::path& t : {TemporaryFileFor(p, gone), TemporaryFileFor(p, 1), TemporaryFileFor(f.path / "b", gone),
                              f.path / "2001.kvx.~tmp"})
        std::ofstream(t) << "half";
    const pid_t next = ::fork();
    if (next == 0) ::_exit(ReplaceFileAtomically(p, "new") ? 0 : 1);
    int status = 0;
    ::waitpid(next, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read(p), "new");
    for (const fs::path& t : {TemporaryFileFor(p, gone), TemporaryFileFor(f.path / "b", gone)})
        EXPECT_FALSE(fs::exists(t)) << t;
    for (const fs::path& t : {TemporaryFileFor(p, 1), f.path / "2001.kvx.~tmp"}) EXPECT_TRUE(fs::exists(t)) << t;
}

// The temporary files a kill leaves are known by their mark and their
// writer's process id; the sweep at start takes those whose writer is gone from
// the folder and the folders directly inside it, and nothing else: not a
// user's file ending as the program's temporary files once did, and not the
// temporary file of a second program writing at this moment.
TEST(StaleTemporaryFiles, TheSweepTakesTheTemporaryFilesOfGoneWritersOnly) {
    const std::string gone = std::to_string(kvx::testing::GonePid()), live = std::to_string(::getpid());
    for (const std::string& name : {"2001.kvx.~kvx-" + gone + ".tmp", "a b.~kvx-.tmp.~kvx-" + gone + ".tmp",
                                    "setup.exe.aB3dE9.~kvx-" + gone + ".tmp", ".week1.C01.Ab12Cd.~kvx-" + gone + ".tmp",
                                    "~temp.tmp.3.~kvx-" + gone + ".tmp"})
        EXPECT_TRUE(IsStaleTemporaryName(name)) << name;
    // Names a user may have given files of their own: an editor's backup, a
    // word processor's draft, a part of something, a file ending as the
    // program's temporary files once did, with no mark of a writer; and the
    // files of writers at work, among them a season file's insert, whose
    // "~temp.tmp" tells no writer.
    for (const std::string& name :
         {"2001.kvx.~kvx-" + live + ".tmp", "~temp.tmp.3.~kvx-" + live + ".tmp", std::string("2001.kvx.~kvx-1.tmp"),
          ".~kvx-" + gone + ".tmp",
          "2001.kvx.~kvx-0" + gone + ".tmp", "2001.kvx.~kvx-" + gone + ".tmp~", "2001.kvx.~kvx-" + gone + "x.tmp",
          std::string("2001.kvx.~kvx-99999999999.tmp"), std::string("2001.kvx.~kvx-2147483648.tmp"),
          "2001.kvx~kvx-" + gone + ".tmp", "2001.kvx.kvx-" + gone + ".tmp", "2001.kvx.~KVX-" + gone + ".tmp",
          "2001.kvx.~kvx-" + gone + ".txt", "2001.kvx.~kvx-" + gone, std::string("2001.kvx.~tmp"), std::string("report.~tmp"),
          std::string("My Notes.txt.~tmp"), std::string("setup.exe.aB3dE9.~tmp"), std::string("2001.kvx"),
          std::string("~tmp"), std::string(".~tmp"), std::string("~other.tmp"), std::string("~WRL0001.tmp"),
          std::string(".bashrc.Ab12Cd"), std::string(".week1.C01.Ab12C"), std::string(".week1.C01.Ab12C!"),
          std::string("setup.exe.part"), std::string("setup.exe.aB3dE9.part"), std::string("season.backup.part"),
          std::string("notes.tmp~"), std::string(".htm.tmp~"), std::string("~draft.rtf.tmp"), std::string("notes.txt"),
          std::string("~temp.tmp"), std::string(".notes.C01.backup"), std::string(".week5.C01.orig12"),
          std::string(".week1.C01.Ab12Cd"), std::string(".WEEK1.c01.000000"), std::string("Report.htm.tmp~"),
          std::string("notes.html.tmp~"), std::string("Picks.HTML.tmp~"), std::string("~UPDATE.RTF.TMP"),
          std::string("~update.rtf.tmp")})
        EXPECT_FALSE(IsStaleTemporaryName(name)) << name;

    Folder f;
    fs::create_directories(f.path / "All" / "deeper");
    fs::create_directories(f.path / "Downloads");
    fs::create_directories(f.path / "sub");
    const std::vector<fs::path> stale = {TemporaryFileFor(f.path / "2001.kvx", std::stol(gone)),
                                         TemporaryFileFor(f.path / "All" / "a.fla", std::stol(gone)),
                                         TemporaryFileFor(f.path / "Downloads" / "k.exe.Ab12Cd", std::stol(gone))};
    for (const fs::path& p : stale) std::ofstream(p) << "stale";
    for (const fs::path& p : {f.path / "2001.kvx", f.path / "All" / "a.fla",
                              TemporaryFileFor(f.path / "All" / "deeper" / "b.fla", std::stol(gone)),
                              f.path / "notes.tmp~", f.path / "Downloads" / "season.backup.part", f.path / "report.~tmp",
                              f.path / "My Notes.txt.~tmp", f.path / "sub" / "keep.~tmp", TemporaryFileFor(f.path / "2002.kvx"),
                              f.path / "~temp.tmp", f.path / "Downloads" / "~temp.tmp", f.path / ".w.C01.Ab12Cd",
                              f.path / "Report.htm.tmp~", f.path / "Downloads" / "~UPDATE.RTF.TMP"})
        std::ofstream(p) << "kept";
    EXPECT_EQ(RemoveStaleTemporaryFiles(f.path), 3);
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(f.path))
        if (e.is_regular_file()) left.push_back(e.path().lexically_relative(f.path).generic_string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".w.C01.Ab12Cd", "2001.kvx",
                                              "2002.kvx.~kvx-" + std::to_string(::getpid()) + ".tmp", "All/a.fla",
                                              "All/deeper/b.fla.~kvx-" + gone + ".tmp", "Downloads/season.backup.part",
                                              "Downloads/~UPDATE.RTF.TMP", "Downloads/~temp.tmp", "My Notes.txt.~tmp",
                                              "Report.htm.tmp~", "notes.tmp~", "report.~tmp", "sub/keep.~tmp",
                                              "~temp.tmp"}));
    EXPECT_EQ(RemoveStaleTemporaryFiles(f.path / "none"), 0);
}

// A Korvex of another user writing into a shared folder is still at work,
// though asking after its process is refused. Run as a user without rights
// over process 1 (root's rights would answer for every process).
TEST(StaleTemporaryFiles, AWriterOfAnotherUserIsNotGone) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && ::setuid(65534) != 0) ::_exit(2);
        ::_exit(IsStaleTemporaryName("2001.kvx.~kvx-1.tmp") ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A fetch clears what a killed fetch of the same file left, by the sweep's
// rule: marked names of gone writers only, never a user's file named as an
// earlier version's temporary file was.
TEST(StaleTemporaryFiles, AFetchRemovesItsOwnLeftoversOnly) {
    const long gone = kvx::testing::GonePid();
    Folder f;
    const std::vector<fs::path> stale = {TemporaryFileFor(f.path / ".w.C01.Ab12Cd", gone),
                                         TemporaryFileFor(f.path / ".w.C01.orig12", gone)};
    const std::vector<fs::path> kept = {f.path / ".w.C01.orig12",      f.path / ".w.C01.Ab12Cd",
                                        f.path / ".w.C01.backup",      f.path / "w.C01",
                                        TemporaryFileFor(f.path / ".w.C01.Xy34Zw"),
                                        TemporaryFileFor(f.path / ".v.C01.Ab12Cd", gone)};
    for (const auto& list : {stale, kept})
        for (const fs::path& p : list) std::ofstream(p) << "x";
    RemoveDeadWritersTemporaryFiles(f.path, ".w.C01.");
    for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

}  // namespace
