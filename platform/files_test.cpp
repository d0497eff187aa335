#include "platform/files.h"

#include <cstdlib>
#include <unistd.h>
#include <fstream>

#include <gtest/gtest.h>

using namespace kvx;
namespace fs = std::filesystem;

TEST(Files, WildcardsWithAndWithoutCase) {
    struct Case { const char* name; const char* pattern; bool ignoreCase; bool match; };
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
    std::ofstream(dir / "Zeta.fla").put('x');
    std::ofstream(dir / "alpha.fla").put('x');
    std::vector<std::string> names;
    for (const auto& p : ListFilesNoCase(dir, "*.fla")) names.push_back(p.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha.fla", "Default.FLA", "Zeta.fla"}));

    const char* old = std::getenv("KORVEX_HOME");
    std::string saved = old ? old : "";
    ::setenv("KORVEX_HOME", dir.c_str(), 1);
    EXPECT_EQ(ProgramFolder(), dir);
    ::setenv("KORVEX_HOME", "", 1);
    EXPECT_FALSE(ProgramFolder().empty());
    EXPECT_NE(ProgramFolder(), dir);
    if (old) ::setenv("KORVEX_HOME", saved.c_str(), 1);
    else ::unsetenv("KORVEX_HOME");
    fs::remove_all(dir);
}
