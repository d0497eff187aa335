#include "toolkit/core/cregistry.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace kvx;

namespace {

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
    cRegistry Reg(const std::string& section, const std::string& value = "") {
        cRegistry r(dir.string());
        r.SetClassKey(reg::HKEY_CURRENT_USER);
        r.SetSectionKey(section);
        r.SetValueKey(value);
        return r;
    }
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
    EXPECT_FALSE(std::filesystem::exists(dir / "HKEY_CURRENT_USER.reg"));
    EXPECT_TRUE(r.CreateKey());
    EXPECT_TRUE(Reg("software\\KORVEX\\settings").KeyExists());
    Reg("Software\\Korvex\\Formula").CreateKey();

    std::vector<std::string> names{"stale"};
    int32_t count = -1;
    EXPECT_TRUE(Reg("Software\\Korvex").EnumerateSections(names, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"Formula", "Settings"}));
    EXPECT_TRUE(Reg("Software\\Korvex\\Formula").EnumerateSections(names, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Reg("Nowhere").EnumerateValues(names, count));
    EXPECT_EQ(count, 0);

    auto parent = Reg("Software\\Korvex");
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
    setenv("KVX_REG_TEST", "/opt/kvx", 1);
    r.SetValue(std::string("%KVX_REG_TEST%/bin"));
    r.SetValueKey("Count");
    r.SetValueType(reg::REG_DWORD);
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
    r.SetValue(1e20);
    r.SetValueKey("");
    r.SetValue(std::string(""));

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
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Path", "Count", "Big", "Blob", "Large", ""}));

    EXPECT_TRUE(q.DeleteValue());
    auto e = Raised([&] { q.DeleteValue(); });
    EXPECT_EQ(e.Description(),
              "Failed to delete registry Key: '-2147483647',Section: 'SOFTWARE\\korvex',Key: '");
}

TEST_F(RegistryTest, RawStoredValuesReadByTheirType) {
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
    EXPECT_EQ(r.Value(), RegValue(std::string("a\0b\0", 4)));
}

TEST_F(RegistryTest, ValueNamesThatLookLikeFileSyntaxSurvive) {
    const std::vector<std::string> names{";note", "[x]", "a=b", "@", "%41", " "};
    auto r = Reg("Software\\Korvex");
    r.SetValueType(reg::REG_SZ);
    for (const auto& n : names) {
        r.SetValueKey(n);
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
    EXPECT_EQ(r.ValueType(), reg::REG_DWORD);
    r.SetClassKey(0x12345);  // not a root
    EXPECT_EQ(r.Value(), RegValue(std::string("none")));
    EXPECT_FALSE(r.KeyExists());
    auto e = Raised([&] { r.SetValue(int32_t{1}); });
    EXPECT_EQ(e.Number(), 26001);
    EXPECT_EQ(e.Description(),
              "Failed to set registry value Key: '74565',Section: 'Software\\Korvex',Key: 'Missing' to value: '1'");

    r.SetClassKey(reg::HKEY_CURRENT_USER);
    e = Raised([&] { r.SetValue(std::string("12")); });  // text is not a number
    EXPECT_EQ(e.Number(), cRegistry::kWriteFailed);
    r.SetValueType(reg::REG_BINARY);
    e = Raised([&] { r.SetValue(std::string("ab")); });
    EXPECT_EQ(e.Number(), 26001);
    EXPECT_EQ(e.Description(), "");
    r.SetValueType(reg::REG_MULTI_SZ);
    EXPECT_EQ(Raised([&] { r.SetValue(std::string("ab")); }).Number(), cRegistry::kWriteFailed);
    EXPECT_EQ(r.Value(), RegValue(std::string("none")));  // nothing was stored

    EXPECT_EQ(Raised([&] { Reg("Nowhere", "x").DeleteValue(); }).Description(),
              "Failed to open key '-2147483647',Section: 'Nowhere' for delete access");
    EXPECT_EQ(Raised([&] { r.CreateEXEAssociation("/opt/korvex", "Korvex.Season", "Season", "kvx", -1); })
                  .Number(),
              26001);
    EXPECT_FALSE(Reg(".kvx").KeyExists());
}

TEST_F(RegistryTest, ACorruptStoreFileIsLeftAloneNotOverwritten) {
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "HKEY_CURRENT_USER.reg") << "[Software]\nnot a value line\n";
    }
    auto r = Reg("Software", "x");
    r.SetValueType(reg::REG_SZ);
    EXPECT_FALSE(r.KeyExists());
    EXPECT_THROW(r.SetValue(std::string("y")), RaisedError);
    std::ifstream in(dir / "HKEY_CURRENT_USER.reg");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all, "[Software]\nnot a value line\n");
}

TEST_F(RegistryTest, AStoreFileThatCannotBeReadIsNotReplaced) {
    auto r = Reg("Software", "x");
    r.SetValueType(reg::REG_SZ);
    r.SetValue(std::string("kept"));
    const auto file = dir / "HKEY_CURRENT_USER.reg";
    std::filesystem::permissions(file, std::filesystem::perms::none);
    if (std::ifstream(file)) GTEST_SKIP() << "permissions do not bind this user";
    EXPECT_FALSE(r.KeyExists());
    EXPECT_THROW(Reg("Other", "y").CreateKey(), RaisedError);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(r.Value(), RegValue(std::string("kept")));
}

TEST(RegistryHelpers, SwapsBytesAndExpandsKnownVariablesOnly) {
    EXPECT_EQ(cRegistry::SwapByteOrder(0x01020304u), 0x04030201u);
    setenv("KVX_A", "x", 1);
    unsetenv("KVX_NOPE");
    EXPECT_EQ(cRegistry::ExpandEnvironmentValue("%KVX_A%-%KVX_NOPE%-%KVX_A%"), "x-%KVX_NOPE%-x");
    EXPECT_EQ(cRegistry::ExpandEnvironmentValue("100%"), "100%");
    EXPECT_EQ(cRegistry::ExpandEnvironmentValue("%%KVX_A%"), "%x");
}
