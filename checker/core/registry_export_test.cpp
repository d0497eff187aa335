/*
 * Feeds small exports built in memory to RegistryExport::Parse and checks what the lookups return,
 * in each of the encodings an export may have. Load is tried with paths that are no regular file.
 */
#include "checker/core/registry_export.h"

#include <gtest/gtest.h>

#include "checker/core/fixtures_test.h"

namespace mendar {
namespace {

TEST(RegistryExport, ReadsAnAnsiExport) {
    auto reg = RegistryExport::Parse(
        "REGEDIT4\r\n"
        "\r\n"
        "; a comment\r\n"
        "[HKEY_CLASSES_ROOT\\Korvex.Grid\\CLSID]\r\n"
        "@=\"{11111111-2222}\"\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{11111111-2222}\\InprocServer32]\r\n"
        "@=\"/opt/k/grid.ocx\"\r\n"
        "\"ThreadingModel\"=\"Apartment\"\r\n"
        "[HKEY_CLASSES_ROOT\\Empty]\r\n"
        "@=\"\"\r\n"
        "[HKEY_CLASSES_ROOT\\Number]\r\n"
        "@=dword:00000001\r\n"
        "[HKEY_CLASSES_ROOT\\Quoted]\r\n"
        "@=\"a \\\"b\\\" c\\\\d\"\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
        "@=\"not a class\"\r\n");
    // Stops the test here on failure, because the lines below dereference the optional.
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->DefaultValue("korvex.grid\\clsid"), "{11111111-2222}");
    EXPECT_EQ(reg->DefaultValue("CLSID\\{11111111-2222}\\InprocServer32"), "/opt/k/grid.ocx");
    EXPECT_TRUE(reg->KeyExists("CLSID\\{11111111-2222}"));  // parents exist too
    EXPECT_TRUE(reg->KeyExists("KORVEX.GRID"));
    // The section lies outside the class roots, so neither the key nor its value is kept.
    EXPECT_FALSE(reg->KeyExists("Other"));
    // An empty text is still a value, unlike the number and the missing key below, which give
    // nothing.
    EXPECT_EQ(reg->DefaultValue("Empty"), "");
    EXPECT_FALSE(reg->DefaultValue("Number"));
    EXPECT_FALSE(reg->DefaultValue("Missing"));
    // The file holds a \"b\" c\\d between its outer quotes, and reading takes one backslash off
    // each escape.
    EXPECT_EQ(reg->DefaultValue("Quoted"), "a \"b\" c\\d");
}

TEST(RegistryExport, ReadsAUnicodeExportWithExpandableValuesAndTheUsersClassesFirst) {
    // The hex value of A is wrapped over two lines. Joined, its UTF-16 units are 2f 6f 70 74 2f 61
    // and a zero, which read "/opt/a".
    std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CLASSES_ROOT\\A]\r\n"
        "@=hex(2):2f,00,6f,00,70,00,74,00,2f,00,\\\r\n"
        "  61,00,00,00\r\n"
        "[HKEY_CLASSES_ROOT\\B]\r\n"
        "@=\"machine\"\r\n"
        "[HKEY_CURRENT_USER\\Software\\Classes\\B]\r\n"
        "@=\"user\"\r\n"
        "[HKEY_CLASSES_ROOT\\Gone\\Sub]\r\n"
        "@=\"x\"\r\n"
        "[-HKEY_CLASSES_ROOT\\Gone]\r\n"
        "[HKEY_CLASSES_ROOT\\Unset]\r\n"
        "@=\"x\"\r\n"
        "@=-\r\n";
    auto reg = RegistryExport::Parse("\xFF\xFE" + testing::U16(text));
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->DefaultValue("A"), "/opt/a");
    EXPECT_EQ(reg->DefaultValue("b"), "user");
    // The removed section names the parent alone, so this checks that the subkey goes with it.
    EXPECT_FALSE(reg->KeyExists("Gone\\Sub"));
    EXPECT_TRUE(reg->KeyExists("Unset"));
    EXPECT_FALSE(reg->DefaultValue("Unset"));
}

TEST(RegistryExport, RefusesWhatIsNoExport) {
    EXPECT_FALSE(RegistryExport::Parse(""));
    EXPECT_FALSE(RegistryExport::Parse("[HKEY_CLASSES_ROOT\\A]\n@=\"x\"\n"));
    EXPECT_FALSE(RegistryExport::Load("/nonexistent/registry.reg"));
    // A folder or a device is no export, and never ends the program.
    EXPECT_FALSE(RegistryExport::Load("/tmp"));
    // Reading this device would never reach an end; it has to be refused by its file type before
    // the first read.
    EXPECT_FALSE(RegistryExport::Load("/dev/zero"));
}

TEST(RegistryExport, ReadsABigEndianUnicodeExport) {
    std::string ascii = "Windows Registry Editor Version 5.00\r\n[HKEY_CLASSES_ROOT\\A]\r\n@=\"x\"\r\n";
    // The big-endian mark. Each ASCII character then follows as a zero byte and the character
    // itself.
    std::string bytes = "\xFE\xFF";
    for (char c : ascii) {
        bytes += '\0';
        bytes += c;
    }
    auto reg = RegistryExport::Parse(bytes);
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->DefaultValue("A"), "x");
}

}  // namespace
}  // namespace mendar
