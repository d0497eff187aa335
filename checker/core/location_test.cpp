/*
 * Runs component lookup against real files in a temporary folder and a registry export parsed from
 * text. The fixture builds both and joins them in a Machine, which LocateComponent consults by the
 * code letter that starts a location. A result is judged by the return value and by local.name,
 * which holds either the resolved path or a failure text. The later checks cover short-name
 * expansion, the default folder order and drive paths of a compatibility installation.
 */
#include "checker/core/location.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "checker/core/fixtures_test.h"

namespace mendar {
namespace {

using testing::TempDir;
using testing::WriteFile;

class Location : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "sys/GRID.OCX", "grid");
        WriteFile(dir / "sys/server.exe", "server");
        WriteFile(dir / "sys/inproc.dll", "inproc");
        WriteFile(dir / "Program Files/Korvex/tbar.ocx", "tbar");
        // Makes folder.ocx a folder, so a lookup can find the path and still fail to read file
        // data from it.
        WriteFile(dir / "sys/folder.ocx/inside", "a folder where a file should be");
        WriteFile(dir / "drives/c:/Windows/x.dll", "x");
        std::string sys = dir.path() + "/sys";
        // {B} has both server kinds plus a 32-bit entry, {L} a local server only, {N} none, and
        // {W} and {V} only 32-bit entries, so each step of the server lookup has a class that
        // reaches it.
        reg = *RegistryExport::Parse(
            "REGEDIT4\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\Grid]\n@=\"" + sys + "/GRID.OCX\"\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\Blank]\n@=\"\"\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\Short]\n@=\"" + dir.path() + "/PROGRA~1/Korvex/tbar.ocx\"\n"
            "[HKEY_CLASSES_ROOT\\Both.Server\\CLSID]\n@=\"{B}\"\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{B}\\InprocServer32]\n@=\"" + sys + "/inproc.dll\"\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{B}\\LocalServer32]\n@=\"" + sys + "/server.exe\"\n"
            "[HKEY_CLASSES_ROOT\\Local.Server\\CLSID]\n@=\"{L}\"\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{L}\\LocalServer32]\n@=\"" + sys + "/server.exe  /Automation\"\n"
            "[HKEY_CLASSES_ROOT\\No.Server\\CLSID]\n@=\"{N}\"\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{N}]\n@=\"nothing registered\"\n"
            "[HKEY_CLASSES_ROOT\\Empty.Id\\CLSID]\n@=\"\"\n"
            "[HKEY_CLASSES_ROOT\\TypeLib\\Folder]\n@=\"" + sys + "/folder.ocx\"\n"
            // A 64-bit machine's export: the class is registered for 32-bit programs only.
            "[HKEY_CLASSES_ROOT\\Wow.Server\\CLSID]\n@=\"{W}\"\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Classes\\CLSID\\{W}\\InprocServer32]\n@=\"" + sys +
            "/inproc.dll\"\n"
            "[HKEY_CLASSES_ROOT\\Wow6432Node\\CLSID\\{V}\\LocalServer32]\n@=\"" + sys + "/server.exe\"\n"
            "[HKEY_CLASSES_ROOT\\Wow6432Node\\CLSID\\{B}\\InprocServer32]\n@=\"" + sys + "/server.exe\"\n");
        // The Machine only points at the export, so `reg` has to live as long as `machine` is
        // used; both are members of the fixture.
        machine.registry = &reg;
        machine.driveFolder = dir / "drives";
        // The first search folder does not exist, so code S has to pass over it and go on to the
        // next.
        machine.searchFolders = {dir / "nowhere", sys};
    }
    TempDir dir;
    // A header-only export fills the member until SetUp assigns the real one.
    RegistryExport reg = *RegistryExport::Parse("REGEDIT4\n");
    Machine machine;
};

TEST_F(Location, EachCodeLetterFindsItsPathOrItsFailureText) {
    std::string sys = dir.path() + "/sys";
    // `name` matters only for code S, which searches for the preferred name; the other codes use
    // the text after the letter. `path` is the expected local.name, so it holds a failure text
    // where `found` is 0. For example, OLocal.Server leads to {L}, which has no InprocServer32, so
    // LocalServer32 is read and "server.exe  /Automation" is cut before both blanks. A lower-case
    // "r" is no known code: the path stays empty and ends as kNotFound.
    struct Case {
        std::string name, location;
        int found;
        std::string path;
    } cases[] = {
        {"GRID.OCX", "CTypeLib\\Grid", 1, sys + "/GRID.OCX"},
        {"GRID.OCX", "Ctypelib\\grid", 1, sys + "/GRID.OCX"},
        {"x", "CTypeLib\\Blank", 0, kNotInRegistry},
        {"x", "CTypeLib\\Missing", 0, kNotInRegistry},
        {"tbar.ocx", "CTypeLib\\Short", 1, dir.path() + "/Program Files/Korvex/tbar.ocx"},
        {"x", "OBoth.Server", 1, sys + "/inproc.dll"},
        {"x", "OLocal.Server", 1, sys + "/server.exe"},
        {"x", "ONo.Server", 0, kNotInRegistry},
        {"x", "OEmpty.Id", 0, kNotInRegistry},
        {"x", "OMissing", 0, kNotInRegistry},
        {"x", "R" + sys + "/server.exe", 1, sys + "/server.exe"},
        {"x", "R" + sys + "/absent.dll", 0, kNotFound},
        {"x", "R" + dir.path() + "/SYS/Server.EXE", 1, sys + "/server.exe"},
        {"x", "R" + dir.path() + "/SYS/absent.dll", 0, kNotFound},
        {"grid.ocx", "S", 1, sys + "/GRID.OCX"},
        {"absent.dll", "S", 0, kNotLocated},
        {"x", "r" + sys + "/server.exe", 0, kNotFound},
        {"x", "", 0, kNotFound},
        // A folder is located but has no file data.
        {"x", "CTypeLib\\Folder", 0, kNotFound},
        {"x", "R" + sys + "/folder.ocx", 0, kNotFound},
        {"x", "RC:\\", 0, kNotFound},
        {"x", "RC:\\Windows", 0, kNotFound},
        {"x", "RC:\\WINDOWS\\X.DLL", 1, dir.path() + "/drives/c:/Windows/x.dll"},
        // 32-bit registrations of a 64-bit machine count where the plain key is absent.
        {"x", "OWow.Server", 1, sys + "/inproc.dll"},
        {"x", "OBoth.Server", 1, sys + "/inproc.dll"},  // the plain key wins over the 32-bit one
        {"x", "CCLSID\\{W}\\InprocServer32", 1, sys + "/inproc.dll"},
        {"x", "CCLSID\\{V}\\LocalServer32", 1, sys + "/server.exe"},
        // Short names in a literal path are expanded too.
        {"tbar.ocx", "R" + dir.path() + "/PROGRA~1/Korvex/tbar.ocx", 1, dir.path() + "/Program Files/Korvex/tbar.ocx"},
    };
    for (const Case& c : cases) {
        ComponentRecord preferred, local;
        preferred.name = c.name;
        // Left-over data must vanish on failures too, since the list would otherwise show one
        // component's strings beside another's failure text.
        local.ProductName = "stale";
        EXPECT_EQ(LocateComponent(machine, c.location, preferred, local), c.found) << c.location;
        EXPECT_EQ(local.name, c.path) << c.location;
        EXPECT_EQ(local.ProductName, "") << c.location;
        if (c.found) {
            // The files hold plain text without version strings, so DiskInfo is what shows that
            // the file itself was read.
            EXPECT_FALSE(local.DiskInfo.empty()) << c.location;
        }
    }
}

TEST_F(Location, WithoutARegistryNothingIsRegistered) {
    // The default Machine has a null registry, which the lookup checks before use and reports like
    // a missing key.
    Machine bare;
    ComponentRecord preferred, local;
    EXPECT_EQ(LocateComponent(bare, "CTypeLib\\Grid", preferred, local), 0);
    EXPECT_EQ(local.name, kNotInRegistry);
}

TEST_F(Location, LongPathsAreExpandedOnlyWhereAShortNameStands) {
    // "PROGRA~1" asks for the first entry, in sorted order, whose name without blanks starts with
    // "progra" and has no extension: "Program Files".
    std::string p = dir.path() + "/PROGRA~1/Korvex/TBAR.OCX";
    ExpandLongPath(p);
    // The short folder name is expanded; the file name matches without regard to case.
    EXPECT_EQ(p, dir.path() + "/Program Files/Korvex/tbar.ocx");

    // No entry begins with "nosuch", so that part stays, and "x" below it stays as well because
    // its folder cannot be listed.
    std::string unknown = dir.path() + "/NOSUCH~1/x";
    ExpandLongPath(unknown);
    EXPECT_EQ(unknown, dir.path() + "/NOSUCH~1/x");

    // Without a "~" the function returns at once, so the wrong case and the trailing slash remain.
    // Walking the path would have dropped the slash; correcting case alone is the work of
    // MatchPathCase.
    std::string plain = dir.path() + "/SYS/grid.ocx/";
    ExpandLongPath(plain);
    EXPECT_EQ(plain, dir.path() + "/SYS/grid.ocx/");
}

}  // namespace
}  // namespace mendar

namespace mendar {
namespace {

TEST(DefaultSearchFolders, TheProgramFolderFirstThenLibrariesThenTheCurrentFolderAndPath) {
    const char* savedPath = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string keep = savedPath ? savedPath : "";
    setenv("PATH", "/first/bin:/second/bin", 1);
    auto folders = DefaultSearchFolders("/opt/korvex");
    // Restored before the assertions, because a failing ASSERT leaves the test at once and would
    // pass the changed PATH on to later tests.
    setenv("PATH", keep.c_str(), 1);
    ASSERT_GE(folders.size(), 5u);
    EXPECT_EQ(folders.front(), "/opt/korvex");
    // PATH is added last and keeps its own order, so its two entries close the list.
    EXPECT_EQ(folders[folders.size() - 2], "/first/bin");
    EXPECT_EQ(folders.back(), "/second/bin");
    // Gives the index of a folder's first occurrence, or the list's size when it is absent.
    auto at = [&](const std::string& f) { return std::find(folders.begin(), folders.end(), f) - folders.begin(); };
    EXPECT_LT(at("/usr/lib"), at(std::filesystem::current_path().string()));
}

}  // namespace
}  // namespace mendar

namespace mendar {
namespace {

TEST(NativePath, DrivePathsOfACompatibilityInstallationLeadToItsDriveFolder) {
    TempDir prefix;
    WriteFile(prefix / "drive_c/windows/system32/GRID.OCX", "grid");
    std::filesystem::create_directories(prefix / "dosdevices");
    // A relative link target counts from the link's own folder, so "../drive_c" inside dosdevices
    // leads to the drive_c beside it.
    std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
    // Backslashes are escaped twice, once for C++ and once for the export format: four in the
    // source become two in the text and one in the value.
    auto reg = *RegistryExport::Parse(
        "REGEDIT4\n[HKEY_CLASSES_ROOT\\Grid.Grid\\CLSID]\n@=\"{G}\"\n"
        "[HKEY_CLASSES_ROOT\\CLSID\\{G}\\InprocServer32]\n@=\"C:\\\\WINDOWS\\\\SYSTEM32\\\\grid.ocx\"\n");
    Machine machine;
    machine.registry = &reg;
    EXPECT_EQ(DriveFolderOf(prefix.path()), prefix / "dosdevices");
    EXPECT_EQ(DriveFolderOf(prefix / "drive_c"), prefix / "drive_c");
    EXPECT_EQ(DriveFolderOf(prefix / "missing"), "");

    // Without a drive folder a drive path names nothing here.
    ComponentRecord preferred, local;
    // The registry does give a path, but without a drive folder it stays "C:\WINDOWS\...", which
    // matches no file. Hence the text is kNotFound and not kNotInRegistry.
    EXPECT_EQ(LocateComponent(machine, "OGrid.Grid", preferred, local), 0);
    EXPECT_EQ(local.name, kNotFound);

    machine.driveFolder = DriveFolderOf(prefix.path());
    EXPECT_EQ(NativePath(machine, "/usr/lib/x.so"), "/usr/lib/x.so");
    // NativePath only rewrites text: the drive letter is lowered and backslashes are turned,
    // though no "d:" entry exists.
    EXPECT_EQ(NativePath(machine, "D:\\a\\b.dll"), prefix / "dosdevices/d:/a/b.dll");
    EXPECT_EQ(LocateComponent(machine, "OGrid.Grid", preferred, local), 1);
    // The case is matched part by part, WINDOWS to windows and grid.ocx to GRID.OCX, and the
    // result keeps the "c:" link in its path instead of the link's target.
    EXPECT_EQ(local.name, prefix / "dosdevices/c:/windows/system32/GRID.OCX");
    // The R is the code letter and "c:" begins the argument; a literal path goes through the same
    // drive mapping as a registered one.
    EXPECT_EQ(LocateComponent(machine, "Rc:\\Windows\\System32\\grid.ocx", preferred, local), 1);
    EXPECT_EQ(local.name, prefix / "dosdevices/c:/windows/system32/GRID.OCX");
}

}  // namespace
}  // namespace mendar
