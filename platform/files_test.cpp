/*
 * Checks matching, lookup, bounded reading and once-only refusals, using real entries under the
 * system's temporary folder where a test needs them. Folder names carry the process id, so test
 * programs running side by side do not collide. Within a test the order matters: later steps reuse
 * or enlarge files made earlier, and the folder is removed last.
 */
#include "platform/files.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <cstdlib>
#include <unistd.h>
#include <fstream>

#include "platform/peak_memory_test.h"

#include <gtest/gtest.h>

using namespace kvx;
namespace fs = std::filesystem;

TEST(Files, WildcardsWithAndWithoutCase) {
    struct Case { const char* name; const char* pattern; bool ignoreCase; bool match; };
    // The two "week3" rows differ only in the case of the extension, and "a.C01.bak" shows that
    // the pattern must cover the whole name. The last two rows let a star match nothing.
    for (auto c : {Case{"default.fla", "*.fla", true, true}, {"Default.FLA", "*.fla", true, true},
                   {"week3.C01", "*.C01", false, true}, {"week3.c01", "*.C01", false, false},
                   {"a.C01.bak", "*.C01", false, false}, {"Good12.fla", "Good*.fla", true, true},
                   {"x.fl", "*.fla", true, false}, {"abc", "a?c", true, true}, {"", "*", true, true},
                   {"ab", "a*b*", true, true}})
        EXPECT_EQ(WildcardMatch(c.name, c.pattern, c.ignoreCase), c.match) << c.name << " " << c.pattern;
}

TEST(Files, NamesResolveIgnoringCaseAndProgramFolderFollowsEnvironment) {
    fs::path dir = fs::temp_directory_path() / ("kvx-files-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "Default.FLA").put('x');
    std::ofstream(dir / "notes.txt").put('x');
    EXPECT_EQ(FindNoCase(dir, "default.fla").filename(), "Default.FLA");
    EXPECT_TRUE(FindNoCase(dir, "other.fla").empty());
    EXPECT_EQ(ResolveNoCase(dir, "new.fla"), dir / "new.fla");
    auto listed = ListFilesNoCase(dir, "*.fla");
    ASSERT_EQ(listed.size(), 1u);
    // Added only after the single-entry check above. Plain byte order would give Default, Zeta,
    // alpha, so the expected list proves that case is ignored in sorting.
    std::ofstream(dir / "Zeta.fla").put('x');
    std::ofstream(dir / "alpha.fla").put('x');
    std::vector<std::string> names;
    for (const auto& p : ListFilesNoCase(dir, "*.fla")) names.push_back(p.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha.fla", "Default.FLA", "Zeta.fla"}));

    const char* old = std::getenv("KORVEX_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    ::setenv("KORVEX_HOME", dir.c_str(), 1);
    EXPECT_EQ(ProgramFolder(), dir);
    ::setenv("KORVEX_HOME", "", 1);
    // A variable set to nothing counts as unset, so the answer comes from the running executable
    // instead.
    EXPECT_FALSE(ProgramFolder().empty());
    EXPECT_NE(ProgramFolder(), dir);
    // Unset and empty are restored differently, so later tests see the environment as it was.
    if (old) ::setenv("KORVEX_HOME", saved.c_str(), 1);
    else ::unsetenv("KORVEX_HOME");
    fs::remove_all(dir);
}

// A formula or INI file of hundreds of megabytes must cost no more than its
// bound to refuse, and a pipe under the name must not hold the reader.
TEST(Files, SmallFilesAreReadUpToTheirBoundAndNoFurther) {
    const fs::path dir = fs::temp_directory_path() / ("kvx-small-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // 100 and 101 bytes lie on either side of the limit of 100 used below.
    std::ofstream(dir / "exact", std::ios::binary) << std::string(100, 'a');
    std::ofstream(dir / "over", std::ios::binary) << std::string(101, 'a');
    std::ofstream(dir / "empty", std::ios::binary);
    // With no writer at the other end, a plain blocking open for reading would wait here forever.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    // Nothing but a regular file is even opened: watch the pipe for an open.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (dir / "pipe").c_str(), IN_OPEN), 0);
    std::string bytes = "stale";
    struct Case { const char* name; SmallFileRead result; size_t size; };
    // "over" follows "exact", so 100 bytes left from the earlier read would show up as a wrong
    // size.
    for (auto c : {Case{"exact", SmallFileRead::Ok, 100}, {"over", SmallFileRead::TooLarge, 0},
                   {"empty", SmallFileRead::Ok, 0}, {"missing", SmallFileRead::Missing, 0},
                   {"pipe", SmallFileRead::CannotRead, 0}, {"folder", SmallFileRead::CannotRead, 0}}) {
        EXPECT_EQ(ReadSmallFile(dir / c.name, 100, bytes), c.result) << c.name;
        EXPECT_EQ(bytes.size(), c.size) << c.name;
    }
    char event[sizeof(inotify_event) + 256];
    // The watch does not block, so a read with no event queued returns -1; a result of 0 or more
    // would mean an open was recorded.
    EXPECT_LT(::read(watch, event, sizeof event), 0) << "the pipe was opened";
    ::close(watch);
    // A file that claims no size still holds what it holds, and its bound.
    EXPECT_EQ(ReadSmallFile("/proc/self/status", 1 << 20, bytes), SmallFileRead::Ok);
    EXPECT_NE(bytes.find("VmHWM:"), std::string::npos);
    EXPECT_EQ(ReadSmallFile("/proc/self/status", 10, bytes), SmallFileRead::TooLarge);

    fs::resize_file(dir / "over", std::uintmax_t{200} << 20);  // sparse: nothing on the disk
    // Built after the file is enlarged, so it measures the read alone: a file of 200 MB against a
    // limit of 64 KB may raise the peak by less than 16 MB.
    const kvx::testing::PeakGrowth growth;
    EXPECT_EQ(ReadSmallFile(dir / "over", 64 * 1024, bytes), SmallFileRead::TooLarge);
    EXPECT_LT(growth.Kb(), 16 * 1024);
    fs::remove_all(dir);
}

TEST(Files, ARefusalIsFirstOncePerFileHoweverItIsSpelled) {
    // This folder is not created, as only the spelling of the paths counts.
    const fs::path dir = fs::temp_directory_path() / ("kvx-told-" + std::to_string(::getpid()));
    EXPECT_TRUE(FirstRefusalOf(dir / "default.fla"));
    EXPECT_FALSE(FirstRefusalOf(dir / "default.fla"));
    // "x" does not exist either; "x/.." cancels out in the text, leaving the path already told.
    EXPECT_FALSE(FirstRefusalOf(dir / "." / "x" / ".." / "default.fla"));
    EXPECT_TRUE(FirstRefusalOf(dir / "Korvex.ini"));
}
