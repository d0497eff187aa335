/*
 * Exercises the registry class against real store files in a temporary folder, and in places the
 * store beneath it. The fixture gives each test its own folder, and Reg makes a fresh object on
 * it, so what one object wrote is read by another through the file. Early tests cover keys, typed
 * values and error texts. Later ones damage, lock or oversize the file and check that reads fall
 * back, writes raise and the file keeps its bytes. The remaining ones cover deep trees, leftover
 * temporary files and the static helpers.
 */
#include "toolkit/core/cregistry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/peak_memory_test.h"

using namespace kvx;

namespace {

// The folder name carries the test's name, so tests do not see each other's keys. It is removed
// before the test as well as after, because a run that was cut short may have left one behind.
class RegistryTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kvx_reg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Each call builds a new cRegistry with its own store object, and only the folder is shared.
    // The value name may be left out for tests that work on keys alone.
    cRegistry Reg(const std::string& section, const std::string& value = "") {
        cRegistry r(dir.string());
        r.SetClassKey(reg::HKEY_CURRENT_USER);
        r.SetSectionKey(section);
        r.SetValueKey(value);
        return r;
    }
    // Runs f and hands back the error it raised, so that one call can be checked for number,
    // source and text. Other exception types pass through. When nothing is raised the test is
    // marked failed but goes on, with an error numbered 0.
    template <class F>
    RaisedError Raised(F f) {
        try {
            f();
        } catch (const RaisedError& e) {
            return e;
        }
        ADD_FAILURE() << "nothing raised";
        return RaisedError(0, "", "");
    }
};

}  // namespace

TEST_F(RegistryTest, KeysAreCreatedFoundListedAndDeleted) {
    auto r = Reg("Software\\Korvex\\Settings");
    EXPECT_FALSE(r.KeyExists());
    EXPECT_FALSE(r.KeyExists());  // asking creates nothing
    // A query must not leave an empty store file behind either.
    EXPECT_FALSE(std::filesystem::exists(dir / "HKEY_CURRENT_USER.reg"));
    EXPECT_TRUE(r.CreateKey());
    // Key paths match without regard to case.
    EXPECT_TRUE(Reg("software\\KORVEX\\settings").KeyExists());
    Reg("Software\\Korvex\\Formula").CreateKey();

    // The old entry and the count of -1 show that both outputs are replaced, not added to.
    std::vector<std::string> names{"stale"};
    int32_t count = -1;
    EXPECT_TRUE(Reg("Software\\Korvex").EnumerateSections(names, count));
    EXPECT_EQ(count, 2);
    // Formula was created after Settings yet is listed first, so sections do not come back in
    // order of creation.
    EXPECT_EQ(names, (std::vector<std::string>{"Formula", "Settings"}));
    EXPECT_TRUE(Reg("Software\\Korvex\\Formula").EnumerateSections(names, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Reg("Nowhere").EnumerateValues(names, count));
    EXPECT_EQ(count, 0);

    auto parent = Reg("Software\\Korvex");
    // A key with subkeys is refused, and the subkeys must be deleted first.
    auto e = Raised([&] { parent.DeleteKey(); });  // it has subkeys
    EXPECT_EQ(e.Number(), 26001);
    EXPECT_EQ(e.Source(), "Korvex.cRegistry");
    EXPECT_EQ(e.Description(), "Failed to delete registry Key: '-2147483647',Section: 'Software\\Korvex");
    EXPECT_TRUE(Reg("Software\\Korvex\\Formula").DeleteKey());
    EXPECT_FALSE(Reg("Software\\Korvex\\Formula").KeyExists());
}

TEST_F(RegistryTest, ValuesRoundTripInTheirTypes) {
    auto r = Reg("Software\\Korvex", "Name");
    r.SetValueType(reg::REG_SZ);
    r.SetValue(std::string("50% or 60% off"));  // plain text stays plain
    r.SetValueKey("Path");
    r.SetValueType(reg::REG_EXPAND_SZ);
    // The reference is replaced when the value is read, so the variable has to be set by the time
    // Value is called below.
    setenv("KVX_REG_TEST", "/opt/kvx", 1);
    r.SetValue(std::string("%KVX_REG_TEST%/bin"));
    r.SetValueKey("Count");
    r.SetValueType(reg::REG_DWORD);
    // A negative number passes through the unsigned byte form: -5 is stored as FB FF FF FF and
    // must come back with its sign.
    r.SetValue(int32_t{-5});
    r.SetValueKey("Big");
    r.SetValueType(reg::REG_DWORD_BIG_ENDIAN);
    r.SetValue(int32_t{0x01020304});
    r.SetValueKey("Blob");
    r.SetValueType(reg::REG_BINARY);
    const std::vector<uint8_t> blob{0, 1, 2, 255, 0};
    r.SetValue(blob);
    r.SetValueKey("Large");
    r.SetValueType(reg::REG_SZ);
    // A number written in a text type is stored as the text RegValueText makes of it, so it reads
    // back as a string.
    r.SetValue(1e20);
    // The empty name is a value name like the others: it can be written, listed and deleted.
    r.SetValueKey("");
    r.SetValue(std::string(""));

    // Both the section and the value name differ in case from what was written.
    auto q = Reg("SOFTWARE\\korvex", "name");
    EXPECT_EQ(q.Value(), RegValue(std::string("50% or 60% off")));
    EXPECT_EQ(q.ValueType(), reg::REG_SZ);
    q.SetValueKey("Path");
    EXPECT_EQ(q.Value(), RegValue(std::string("/opt/kvx/bin")));
    EXPECT_EQ(q.ValueType(), reg::REG_EXPAND_SZ);
    q.SetValueKey("Count");
    EXPECT_EQ(q.Value(), RegValue(int32_t{-5}));
    q.SetValueKey("Big");
    EXPECT_EQ(q.Value(), RegValue(int32_t{0x01020304}));
    EXPECT_EQ(q.ValueType(), reg::REG_DWORD_BIG_ENDIAN);
    // Read back and written again, a big-endian number stays big-endian.
    q.SetValue(q.Value());
    EXPECT_EQ(q.Value(), RegValue(int32_t{0x01020304}));
    q.SetValueKey("Blob");
    EXPECT_EQ(q.Value(), RegValue(blob));
    q.SetValue(q.Value());
    EXPECT_EQ(q.Value(), RegValue(blob));
    q.SetValueKey("Large");
    EXPECT_EQ(q.Value(), RegValue(std::string("1E+20")));
    q.SetValueKey("");
    EXPECT_EQ(q.Value(), RegValue(std::string()));

    std::vector<std::string> names;
    int32_t count = 0;
    q.EnumerateValues(names, count);
    // Values are listed in the order they were first written. Writing Big and Blob again above did
    // not move them, and the names keep their first spelling.
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Path", "Count", "Big", "Blob", "Large", ""}));

    EXPECT_TRUE(q.DeleteValue());
    // The key still opens, so this second call gets past the open check and fails on the missing
    // value. The message shows the path as q spelled it, not as it was created.
    auto e = Raised([&] { q.DeleteValue(); });
    EXPECT_EQ(e.Description(),
              "Failed to delete registry Key: '-2147483647',Section: 'SOFTWARE\\korvex',Key: '");
}

TEST_F(RegistryTest, RawStoredValuesReadByTheirType) {
    // Writing through the store directly allows forms SetValue would not produce, such as a text
    // without its terminator or a list of texts.
    RegistryStore store(dir.string());
    store.CreateKey(reg::HKEY_LOCAL_MACHINE, "K");
    store.SetValue(reg::HKEY_LOCAL_MACHINE, "K", {"be", reg::REG_DWORD_BIG_ENDIAN, {1, 2, 3, 4}});
    store.SetValue(reg::HKEY_LOCAL_MACHINE, "K", {"empty", reg::REG_SZ, {}});
    store.SetValue(reg::HKEY_LOCAL_MACHINE, "K", {"multi", reg::REG_MULTI_SZ, {'a', 0, 'b', 0, 0}});
    cRegistry r(dir.string());
    r.SetClassKey(reg::HKEY_LOCAL_MACHINE);
    r.SetSectionKey("K");
    r.SetValueKey("be");
    EXPECT_EQ(r.Value(), RegValue(int32_t{0x01020304}));
    r.SetValueKey("empty");
    EXPECT_EQ(r.Value(), RegValue(std::string()));
    r.SetValueKey("multi");
    // The length is given because a plain literal would end at the first zero. Of the five stored
    // bytes only the last is dropped.
    EXPECT_EQ(r.Value(), RegValue(std::string("a\0b\0", 4)));
}

TEST_F(RegistryTest, ValueNamesThatLookLikeFileSyntaxSurvive) {
    // Brackets, "=", ";" and "%" could be taken for parts of the store file's own lines, and a
    // single space could be trimmed away.
    const std::vector<std::string> names{";note", "[x]", "a=b", "@", "%41", " "};
    auto r = Reg("Software\\Korvex");
    r.SetValueType(reg::REG_SZ);
    for (const auto& n : names) {
        r.SetValueKey(n);
        // Each value contains its own name, so two names that were mixed up would show in the
        // comparison below.
        r.SetValue("v" + n);
    }
    auto q = Reg("Software\\Korvex");
    std::vector<std::string> listed;
    int32_t count = 0;
    q.EnumerateValues(listed, count);
    EXPECT_EQ(listed, names);
    for (const auto& n : names) {
        q.SetValueKey(n);
        EXPECT_EQ(q.Value(), RegValue("v" + n)) << n;
    }
}

TEST_F(RegistryTest, MissingValuesGiveTheDefaultAndBadWritesRaise) {
    auto r = Reg("Software\\Korvex", "Missing");
    r.SetDefault(std::string("none"));
    r.SetValueType(reg::REG_DWORD);
    EXPECT_EQ(r.Value(), RegValue(std::string("none")));
    // A read that falls back to the default leaves the type as it was set.
    EXPECT_EQ(r.ValueType(), reg::REG_DWORD);
    // 0x12345 is 74565 in decimal, the number the message below shows for the root key.
    r.SetClassKey(0x12345);  // not a root
    EXPECT_EQ(r.Value(), RegValue(std::string("none")));
    EXPECT_FALSE(r.KeyExists());
    auto e = Raised([&] { r.SetValue(int32_t{1}); });
    EXPECT_EQ(e.Number(), 26001);
    EXPECT_EQ(e.Description(),
              "Failed to set registry value Key: '74565',Section: 'Software\\Korvex',Key: 'Missing' to value: '1'");

    r.SetClassKey(reg::HKEY_CURRENT_USER);
    // Creating the key now succeeds, so the refusal comes from the conversion and carries the
    // other error number. Text is never parsed as a number, even when it holds digits.
    e = Raised([&] { r.SetValue(std::string("12")); });  // text is not a number
    EXPECT_EQ(e.Number(), cRegistry::kWriteFailed);
    r.SetValueType(reg::REG_BINARY);
    // A text is not turned into bytes. This refusal carries a number and an empty description.
    e = Raised([&] { r.SetValue(std::string("ab")); });
    EXPECT_EQ(e.Number(), 26001);
    EXPECT_EQ(e.Description(), "");
    r.SetValueType(reg::REG_MULTI_SZ);
    EXPECT_EQ(Raised([&] { r.SetValue(std::string("ab")); }).Number(), cRegistry::kWriteFailed);
    // The writes refused above got as far as creating the key, but none of them stored a value.
    EXPECT_EQ(r.Value(), RegValue(std::string("none")));  // nothing was stored

    EXPECT_EQ(Raised([&] { Reg("Nowhere", "x").DeleteValue(); }).Description(),
              "Failed to open key '-2147483647',Section: 'Nowhere' for delete access");
    EXPECT_EQ(Raised([&] { r.CreateEXEAssociation("/opt/korvex", "Korvex.Season", "Season", "kvx", -1); })
                  .Number(),
              26001);
    // The refused association must not have created a key for the extension.
    EXPECT_FALSE(Reg(".kvx").KeyExists());
}

TEST_F(RegistryTest, ACorruptStoreFileIsLeftAloneNotOverwritten) {
    std::filesystem::create_directories(dir);
    {
        // The stream is a temporary, so the file is flushed and closed before the registry reads
        // it.
        std::ofstream(dir / "HKEY_CURRENT_USER.reg") << "[Software]\nnot a value line\n";
    }
    auto r = Reg("Software", "x");
    r.SetValueType(reg::REG_SZ);
    EXPECT_FALSE(r.KeyExists());
    // Writing would mean replacing the file with only what could be understood of it, so the call
    // has to raise.
    EXPECT_THROW(r.SetValue(std::string("y")), RaisedError);
    std::ifstream in(dir / "HKEY_CURRENT_USER.reg");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    // The content must be the same to the byte, including the line that could not be read.
    EXPECT_EQ(all, "[Software]\nnot a value line\n");
}

TEST_F(RegistryTest, AStoreFileThatCannotBeReadIsNotReplaced) {
    auto r = Reg("Software", "x");
    r.SetValueType(reg::REG_SZ);
    r.SetValue(std::string("kept"));
    const auto file = dir / "HKEY_CURRENT_USER.reg";
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // A user with full rights can open the file in spite of its permissions, and then the case
    // cannot be set up.
    if (std::ifstream(file)) GTEST_SKIP() << "permissions do not bind this user";
    EXPECT_FALSE(r.KeyExists());
    // An unreadable file must not be taken for a missing one: starting a new file for this key
    // would lose the value already stored.
    EXPECT_THROW(Reg("Other", "y").CreateKey(), RaisedError);
    // Access is given back so that the earlier value can be read and shown to have survived.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(r.Value(), RegValue(std::string("kept")));
}

// A key path nested a million deep (one 2 MB line) once crashed the program
// when the tree it built was destroyed. It is refused as damage when read: the
// defaults are used, a write says why it failed, and the file stays as it was.
TEST_F(RegistryTest, AKeyNestedBeyondTheBoundIsDamageReportedWithDefaultsUsed) {
    std::filesystem::create_directories(dir);
    const auto file = dir / "HKEY_CURRENT_USER.reg";
    std::string deep = "[";
    // The first name has no separator and the other 999999 have one, which makes 1999999
    // characters of path.
    for (int i = 0; i < 1000000; ++i) deep += i ? "\\a" : "a";
    deep += "]\nx=1:6100\n";
    std::ofstream(file, std::ios::binary) << deep;
    // Measuring starts after the text was built and written, so the growth seen comes from reading
    // it.
    kvx::testing::PeakGrowth peak;
    auto r = Reg("a", "x");
    r.SetDefault(std::string("default"));
    EXPECT_EQ(r.Value(), RegValue(std::string("default")));
    EXPECT_FALSE(r.KeyExists());
    r.SetValueType(reg::REG_SZ);
    const RaisedError e = Raised([&] { r.SetValue(std::string("y")); });
    // The store's report is added to the end of the usual failure text, so only that part is
    // searched for.
    EXPECT_NE(e.Description().find("The settings file " + file.string() + " is damaged (line 1: keys nested deeper than 512 levels)"),
              std::string::npos)
        << e.Description();
    // The line itself and a copy of it, no tree of a million keys.
    std::cout << "peak memory growth: " << peak.Kb() << " KB\n";
    EXPECT_LT(peak.Kb(), 16 * 1024);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), deep);

    // 512 levels is the bound: 511 separators still read, and that tree is
    // written back and read again.
    std::string edge = "[";
    // The file has the names in small letters and the path below in capitals, so the lookup must
    // ignore case at every level.
    for (size_t i = 0; i < kMaxRegistryDepth; ++i) edge += i ? "\\k" : "k";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << edge << "]\n";
    std::string path;
    for (size_t i = 0; i < kMaxRegistryDepth; ++i) path += i ? "\\K" : "K";
    auto edgeKey = Reg(path, "v");
    EXPECT_TRUE(edgeKey.KeyExists());
    edgeKey.SetValueType(reg::REG_SZ);
    edgeKey.SetValue(std::string("kept"));
    EXPECT_EQ(edgeKey.Value(), RegValue(std::string("kept")));
    // A key one level deeper is never created.
    EXPECT_THROW(Reg(path + "\\one more").CreateKey(), RaisedError);
}

TEST_F(RegistryTest, TooManyKeysOrTooLargeAFileIsDamage) {
    std::filesystem::create_directories(dir);
    const auto file = dir / "HKEY_CURRENT_USER.reg";
    {
        std::ofstream out(file, std::ios::binary);
        // Counting up to and including the bound writes one key more than is allowed.
        for (size_t i = 0; i <= kMaxRegistryKeys; ++i) out << "[k" << i << "]\n";
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Reg("k1").KeyExists());
    // The generous limit catches reading whose time grows far faster than the number of keys.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    auto r = Reg("k1", "x");
    r.SetValueType(reg::REG_SZ);
    EXPECT_NE(Raised([&] { r.SetValue(std::string("y")); }).Description().find("more than 10000 keys"), std::string::npos);

    // The file grows to one byte over the size bound. The same r then reports the size instead of
    // the number of keys, so it has looked at the file again.
    std::filesystem::resize_file(file, kMaxRegistryFileBytes + 1);
    kvx::testing::PeakGrowth peak;
    EXPECT_FALSE(Reg("k1").KeyExists());
    EXPECT_NE(Raised([&] { r.SetValue(std::string("y")); }).Description().find("more than the 4194304 a settings file may"),
              std::string::npos);
    std::cout << "peak memory growth: " << peak.Kb() << " KB\n";
    EXPECT_LT(peak.Kb(), 2 * 1024);  // refused before reading
    EXPECT_EQ(std::filesystem::file_size(file), kMaxRegistryFileBytes + 1);

    // A change that would take the file beyond a bound is refused unwritten.
    std::filesystem::remove(file);
    RegistryStore store(dir.string());
    ASSERT_EQ(store.CreateKey(reg::HKEY_CURRENT_USER, "Big"), reg::OK);
    const auto kept = std::filesystem::file_size(file);
    // The blob has 3145728 bytes, less than the 4194304 allowed for a file, so its plain length
    // alone would not exceed the bound.
    EXPECT_EQ(store.SetValue(reg::HKEY_CURRENT_USER, "Big", {"blob", reg::REG_BINARY, std::vector<uint8_t>(3 << 20, 7)}),
              reg::InvalidData);
    EXPECT_EQ(std::filesystem::file_size(file), kept);
}

// However a tree was built, taking it apart needs no stack of its depth.
TEST(RegistryKeys, ADeepTreeIsDestroyedWithoutRecursion) {
    // Building the tree by hand avoids the depth bound that applies to reading and creating keys.
    // Each key gets just one child, so k is never left pointing at an element that a later
    // insertion moved.
    RegistryStore::Key top("top");
    RegistryStore::Key* k = &top;
    for (int i = 0; i < 1000000; ++i) {
        k->subkeys.emplace_back("a");
        k = &k->subkeys.back();
    }
    RegistryStore::Key copy("other");
    copy.subkeys.emplace_back("b");
    copy = std::move(top);  // the old tree of `copy` goes, then the deep one
    EXPECT_EQ(copy.name, "top");
}

// A write killed before its rename leaves "<root>.reg.<pid>.tmp"; the next
// write removes it once that process is gone, and never another's.
TEST_F(RegistryTest, TheNextWriteRemovesATemporaryFileOfAGoneWriter) {
    auto r = Reg("Software", "x");
    r.SetValueType(reg::REG_SZ);
    r.SetValue(std::string("1"));
    // The child ends at once with _exit, which skips the test program's exit handlers. Waiting for
    // it matters: until it is reaped its process id still exists, and the file would seem to have
    // a living owner.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const auto stale = dir / ("HKEY_CURRENT_USER.reg." + std::to_string(gone) + ".tmp");
    // The parent process is running and is not this one, so a file with its id stands for another
    // program's write in progress.
    const auto live = dir / ("HKEY_CURRENT_USER.reg." + std::to_string(::getppid()) + ".tmp");
    std::ofstream(stale) << "half";
    std::ofstream(live) << "another program's";
    // A write does the cleaning up, so one is needed after both files were placed.
    r.SetValue(std::string("2"));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_EQ(r.Value(), RegValue(std::string("2")));
}

TEST(RegistryHelpers, SwapsBytesAndExpandsKnownVariablesOnly) {
    EXPECT_EQ(cRegistry::SwapByteOrder(0x01020304u), 0x04030201u);
    setenv("KVX_A", "x", 1);
    unsetenv("KVX_NOPE");
    // The unknown name keeps its first "%", and the search resumes at its second. That one pairs
    // with the "%" opening the last reference, giving the name "-", which is unknown too, so the
    // last reference is still found and replaced.
    EXPECT_EQ(cRegistry::ExpandEnvironmentValue("%KVX_A%-%KVX_NOPE%-%KVX_A%"), "x-%KVX_NOPE%-x");
    EXPECT_EQ(cRegistry::ExpandEnvironmentValue("100%"), "100%");
    EXPECT_EQ(cRegistry::ExpandEnvironmentValue("%%KVX_A%"), "%x");
}
