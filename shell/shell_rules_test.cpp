/*
 * Checks the window-free parts of the shell: the naming and reporting of fatal faults, the theme
 * table, and the rules for seasons, weeks, pictures and help. The fault tests really crash, each
 * in a child process, and the parent judges the signal, the error output and, in one test, the
 * report file. The theme and rule tests call plain functions and compare results, with a temporary
 * folder where files matter. Process-wide settings such as the umask and the environment are put
 * back by the test that changes them.
 */
#include "shell/exceptions.h"
#include "shell/shell_rules.h"
#include "shell/themes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kvx {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder() {
        // The process id keeps parallel test runs apart, and the object's address keeps apart two
        // folders alive at once in one process.
        path = fs::temp_directory_path() / ("kvx_shell_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    // One byte will do: the season look-ups go by a file's name and kind, not by its content.
    void Touch(const std::string& name) { std::ofstream(path / name) << "x"; }
    std::string str() const { return path.string(); }
};

// A code without a name is shown as &H and eight upper-case hex digits, zero-filled, so 1 reads
// &H00000001.
TEST(ExceptionText, KnownAndUnknownCodes) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0xC0000094u, "Integer Divide By Zero"}, {0xC00000FDu, "Stack Overflow"},
        {0x80000001u, "Guard Page Violation"},   {0xC000013Au, "Control-C Exit"},
        {0xC0000005u, "Access Violation"},       {0xE06D7363u, "Unknown (&HE06D7363)"},
        {1u, "Unknown (&H00000001)"},            {0xC000008Eu, "Divide By Zero"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(GetExceptionText(code), text) << std::hex << code;
}

// The records form a chain from outer to inner, and the one with a null link is the cause to
// report. A record without a link reports its own code.
TEST(ExceptionText, NestedRecordReportsInnermost) {
    ExceptionRecord inner{0xC00000FDu, nullptr};
    ExceptionRecord middle{0xC0000005u, &inner};
    ExceptionRecord outer{0xE06D7363u, &middle};
    EXPECT_EQ(InnermostExceptionCode(outer), 0xC00000FDu);
    EXPECT_EQ(InnermostExceptionCode(inner), 0xC00000FDu);
}

// The signal alone is not enough: SIGFPE covers both integer division and float overflow, and its
// second code tells them apart. SIGTERM is no fault and maps to 0.
TEST(ExceptionText, SignalsMapToTheTable) {
    EXPECT_EQ(GetExceptionText(ExceptionCodeForSignal(SIGFPE, FPE_INTDIV)), "Integer Divide By Zero");
    EXPECT_EQ(GetExceptionText(ExceptionCodeForSignal(SIGFPE, FPE_FLTOVF)), "Float Overflow");
    EXPECT_EQ(GetExceptionText(ExceptionCodeForSignal(SIGSEGV, SEGV_MAPERR)), "Access Violation");
    EXPECT_EQ(GetExceptionText(ExceptionCodeForSignal(SIGILL, ILL_ILLOPC)), "Illegal Instruction");
    EXPECT_EQ(GetExceptionText(ExceptionCodeForSignal(SIGBUS, BUS_ADRALN)), "Data Type Misalignment");
    EXPECT_EQ(ExceptionCodeForSignal(SIGTERM, 0), 0u);
}

using FaultDeathTest = ::testing::Test;

TEST_F(FaultDeathTest, FaultIsReportedAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child runs this test again from the top, with the parent's
    // environment: the parent names the folder there, so both use one folder
    // and test runs side by side do not share it.
    const char* given = std::getenv("KVX_FAULT_TEST_FOLDER");
    // Only the parent clears and creates the folder; the child must leave it alone, as it starts
    // this function over while the parent waits for its report.
    const bool child = given != nullptr;
    const fs::path folder =
        child ? fs::path(given) : fs::temp_directory_path() / ("kvx_shell_fault_" + std::to_string(::getpid()));
    if (!child) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        ::setenv("KVX_FAULT_TEST_FOLDER", folder.c_str(), 1);
    }
    // The report takes the mode the user's umask gives every file written.
    const mode_t umaskBefore = ::umask(002);
    // The handlers are installed inside the statement, so they exist only in the child that dies.
    // The child must end by the signal itself, not by an ordinary exit, and the pattern is matched
    // against its error output.
    EXPECT_EXIT(
        {
            InstallFaultHandlers(folder.string());
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "run-time error 10000 \\(MyExceptionFilter\\): Access Violation");
    std::string line;
    {
        // The child is dead by now, so the parent reads what it left behind.
        std::ifstream in(folder / "KorvexError.txt");
        std::getline(in, line);
    }
    EXPECT_NE(line.find("Access Violation"), std::string::npos);
    ::umask(umaskBefore);
    struct stat st{};
    EXPECT_EQ(::stat((folder / "KorvexError.txt").c_str(), &st), 0);
    // The mask drops the file type bits. A file created with 0666 under umask 002 ends as 0664.
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    ::unsetenv("KVX_FAULT_TEST_FOLDER");
    fs::remove_all(folder);
}

#if defined(__x86_64__)
void DivideByZeroUnderHandlers(const std::string& folder) {
    InstallFaultHandlers(folder);
    // The processor's own fault, out of the compiler's (and its checkers') sight.
    int a = 1;
    int b = 0;
    // cltd spreads the sign of eax into edx, as idivl expects. Listing edx as clobbered also keeps
    // the compiler from placing the divisor there, where cltd would overwrite it.
    asm volatile("cltd\n\tidivl %1" : "+a"(a) : "r"(b) : "edx");
}

#if !defined(__SANITIZE_ADDRESS__)
int Deeper(volatile int* depth) {
    // The volatile array makes each call really take its kilobyte of stack.
    volatile char frame[1024];
    frame[0] = static_cast<char>(*depth);
    *depth = *depth + 1;
    if (*depth < 0) return 0;  // never: the stack runs out first
    // The addition after the call stops it from being a tail call, which could become a loop that
    // never uses up the stack.
    return Deeper(depth) + frame[0];
}

void RunOutOfStack(const std::string& folder) {
    InstallFaultHandlers(folder);
    volatile int depth = 0;
    Deeper(&depth);
}

// A stack overflow arrives as SIGSEGV like any bad access, so the signal does not prove the point;
// the words in the error output do.
TEST_F(FaultDeathTest, StackOverflowIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunOutOfStack(fs::temp_directory_path().string() + "/kvx_no_such_folder"),
                ::testing::KilledBySignal(SIGSEGV), "Stack Overflow");
}
#endif

TEST_F(FaultDeathTest, IntegerDivisionByZeroIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    EXPECT_EXIT(DivideByZeroUnderHandlers(folder.str()), ::testing::KilledBySignal(SIGFPE),
                "Integer Divide By Zero");
}
#endif

// Theme number 0 means that the stored text decides. With nothing stored the result is theme 1,
// which has colours but leaves ThemeOn empty.
TEST(Themes, StartUpWithoutStoredThemeIsNone) {
    ThemeState s;
    EXPECT_EQ(ApplyTheme(s, 0, "", "/p", nullptr), "1");
    EXPECT_EQ(s.ThemeOn, "");
    EXPECT_EQ(s.ThemeForeColour, 0x800000);
    EXPECT_EQ(s.ThemeBackColour, 0xFFFFC0);
    EXPECT_EQ(s.BackgroundPicture, "");
}

TEST(Themes, TableAndPictures) {
    ThemeState s;
    // Stands in for the disk with a single picture on it: it returns the path when found and an
    // empty text otherwise.
    auto exists = [](const std::string& p) { return p == "/p/images/Korvex.gif" ? p : std::string(); };
    EXPECT_EQ(ApplyTheme(s, 2, "", "/p", exists), "Korvex");
    EXPECT_EQ(s.BackgroundPicture, "/p/images/Korvex.gif");
    EXPECT_EQ(s.ThemeOn, "Yes");
    EXPECT_EQ(ApplyTheme(s, 0, "12", "/p", exists), "12");
    EXPECT_EQ(s.ThemeColour1, 0xC00000);
    EXPECT_EQ(s.ThemeBackColour, 0xE0E0FF);
    // The same state held theme 2's picture a moment ago; a theme whose picture is not found must
    // clear it, not keep the old one.
    EXPECT_EQ(s.BackgroundPicture, "");
    EXPECT_STREQ(ThemeByNumber(17)->popupText, "Orange/White");
    EXPECT_EQ(ThemeByNumber(18), nullptr);
}

// Colours hold blue in the high byte and red in the low one, so 0xFF is red and 0x800000 a dark
// blue. The last column is the text ApplyTheme returns: the theme's number, except for theme 2.
TEST(Themes, TheWholeTable) {
    const struct {
        const char* text;
        int64_t c1, c2;
        const char* picture;
    } table[] = {
        {"None", 0x800000, 0xFFFFC0, "1"},       {"Default", 0x800000, 0xFFFFC0, "Korvex"},
        {"Black/White", 0x0, 0xFFFFFF, "3"},     {"Black/Yellow", 0x0, 0xFFFF, "4"},
        {"Black/Teal", 0x0, 0xC0C000, "5"},      {"Black/Red", 0x0, 0xFF, "6"},
        {"Blue/White", 0x800000, 0xFFFFFF, "7"}, {"Blue/Green", 0x800000, 0x8000, "8"},
        {"Blue/Orange", 0x800000, 0x80FF, "9"},  {"Blue/Gold", 0x800000, 0xE0E0, "10"},
        {"Blue/Yellow", 0x800000, 0xFFFF, "11"}, {"Blue/Red", 0xC00000, 0xE0E0FF, "12"},
        {"Green/White", 0x8000, 0xFFFFFF, "13"}, {"Red/White", 0xFF, 0xFFFFFF, "14"},
        {"Red/Blue", 0xFF, 0xFF8080, "15"},      {"Orange/Blue", 0x80FF, 0xFF8080, "16"},
        {"Orange/White", 0x80FF, 0xFFFFFF, "17"},
    };
    for (int n = 1; n <= 17; ++n) {
        const auto& row = table[n - 1];
        const ThemeEntry* t = ThemeByNumber(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_STREQ(t->popupText, row.text) << n;
        EXPECT_EQ(t->colour1, row.c1) << n;
        EXPECT_EQ(t->colour2, row.c2) << n;
        // A new state for each theme, so that colours left by the one before cannot make a wrong
        // entry pass.
        ThemeState s;
        EXPECT_EQ(ApplyTheme(s, n, "", "/p", nullptr), row.picture) << n;
        EXPECT_EQ(s.ThemeForeColour, row.c1) << n;
        EXPECT_EQ(s.ThemeBackColour, row.c2) << n;
        EXPECT_EQ(s.ThemeOn, n == 1 ? "" : "Yes") << n;
    }
}

TEST(Themes, NumberOutsideTheTable) {
    ThemeState s;
    ApplyTheme(s, 6, "", "/p", nullptr);  // Black/Red
    // Asked for directly, 18 keeps the colours in force.
    EXPECT_EQ(ApplyTheme(s, 18, "", "/p", [](const std::string&) { return std::string(); }), "");
    EXPECT_EQ(s.ThemeForeColour, 0x0);
    EXPECT_EQ(s.ThemeBackColour, 0xFF);
    // Stored, it falls back to theme 1: never black on black at start-up.
    ThemeState fresh;
    // Black on black is put in first, so the expected colours can only come from the fallback.
    fresh.ThemeColour1 = fresh.ThemeColour2 = 0;
    // Past the table's end, negative, not a number, and too large for an int.
    for (const char* stored : {"18", "-3", "abc", "1e30"}) {
        EXPECT_EQ(ApplyTheme(fresh, 0, stored, "/p", nullptr), "1") << stored;
        EXPECT_EQ(fresh.ThemeForeColour, 0x800000) << stored;
        EXPECT_EQ(fresh.ThemeOn, "") << stored;
    }
}

// The names cover each reason to be left out: 1982 is before the first year, 2003.kvx.old is too
// long, abcd is no year and 2004.fla has another extension. 1999.KVX counts, as case is ignored.
TEST(SeasonList, EveryYearFrom1983ToTheCurrentYear) {
    TempFolder f;
    for (const char* name : {"1998.kvx", "2000.kvx", "2002.kvx", "1982.kvx", "2027.kvx", "1999.KVX", "2003.kvx.old",
                             "abcd.kvx", "2004.fla"})
        f.Touch(name);
    // A folder with a season file's name passes every name check, so only the test for a regular
    // file keeps 2005 out.
    fs::create_directory(f.path / "2005.kvx");
    EXPECT_EQ(ListSeasonYears(f.str(), 2026), (std::vector<int>{1998, 1999, 2000, 2002}));
    // The upper limit is the argument, not the clock: with 2001 the file of 2002 drops out.
    EXPECT_EQ(ListSeasonYears(f.str(), 2001), (std::vector<int>{1998, 1999, 2000}));
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(ListSeasonYears((f.path / "missing").string(), 2026).empty());
    // The path comes back in the spelling found on disk, which a case-sensitive file system needs
    // to open it.
    EXPECT_EQ(FindFileIgnoringCase(f.str(), "1999.kvx"), (f.path / "1999.KVX").string());
    EXPECT_EQ(FindFileIgnoringCase(f.str(), "2005.kvx"), "");
}

// Both lists have 13 codes but not the same places: BW leaves index 4 and SUN enters at 9, so USA
// moves from 5 to 4 while WAC stays at 10. An index is only good for the season it came from.
TEST(ConferenceCodes, TwoListsBySeason) {
    const auto c2000 = ConferenceCodesForSeason(2000);
    const auto c2001 = ConferenceCodesForSeason(2001);
    ASSERT_EQ(c2000.size(), 13u);
    ASSERT_EQ(c2001.size(), 13u);
    EXPECT_EQ(c2000[4], "BW");
    EXPECT_EQ(c2001[9], "SUN");
    EXPECT_EQ(std::count(c2001.begin(), c2001.end(), "BW"), 0);
    EXPECT_EQ(c2000.back(), "1AA");
    EXPECT_EQ(c2001.back(), "1AA");
    EXPECT_EQ(c2001, (std::vector<std::string>{"ACC", "BE", "B10", "B12", "USA", "MAC", "MW", "P10", "SEC", "SUN",
                                                "WAC", "IND", "1AA"}));
    EXPECT_EQ(c2000, (std::vector<std::string>{"ACC", "BE", "B10", "B12", "BW", "USA", "MAC", "MW", "P10", "SEC",
                                                "WAC", "IND", "1AA"}));
    EXPECT_EQ(ConferenceCodesForSeason(2010), c2001);
    EXPECT_EQ(ConferenceCodesForSeason(1983), c2000);
}

// "1" is the smallest value kept, a leading blank is skipped, and text that is no number counts as
// below 1.
TEST(YearsToLoad, IniValueRules) {
    const std::pair<const char*, int> cases[] = {{"5", 5},  {"10", 10}, {"123", 12}, {"0", 2}, {"a", 2},
                                                 {"", 2},   {"02", 2},  {"1", 1},    {"-4", 2}, {" 7", 7}};
    for (const auto& [raw, n] : cases) EXPECT_EQ(YearsToLoadFromIni(raw), n) << raw;
}

// With 19 entries the last index is 18: slot 19 lands on it, and 25 is held there. Without a week
// set the choice is index 10, or 4 when there are just 5 entries. No entries gives -1 whatever the
// slot says.
TEST(InitialWeek, AlwaysNamesAnEntry) {
    struct Case {
        float slot13;
        int count, index;
    } cases[] = {{0, 19, 10}, {-2, 19, 10}, {0, 5, 4}, {0, 0, -1}, {7, 0, -1}, {25, 19, 18},
                 {19, 19, 18}, {18, 19, 17}, {1, 19, 0}, {3, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(InitialWeekIndex(c.slot13, c.count), c.index) << c.slot13 << " of " << c.count;
}

TEST(ShellRules, PicturesLabelsAndHelp) {
    // 256 colours is the edge and still takes the picture for few colours.
    EXPECT_EQ(BackgroundPictureFor(256, "/p"), "/p/images/bground1.bmp");
    EXPECT_EQ(BackgroundPictureFor(65536, "/p"), "/p/images/bground.bmp");
    EXPECT_EQ(BuildLabel(2, 0, 3), "Build 2.0.3");
    EXPECT_EQ(HelpAnchorFor(30), "context-30");
    EXPECT_EQ(HelpAnchorFor(120), "context-120");
    EXPECT_EQ(HelpAnchorFor(999), "context-190");
}

}  // namespace
}  // namespace kvx
