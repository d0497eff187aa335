#include "platform/qt/settings_store_qt.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvx;

TEST(QtSettingsStore, KeepsSettingsOnDiskAcrossStoresIgnoringCase) {
    QTemporaryDir dir;
    {
        QtSettingsStore s(dir.path());
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "1");
        s.SaveSetting("Korvex", "Preference", "Toolbar Text", "0");
        s.SaveSetting("Korvex", "Formula", "Last/File", "c:\\x\\default.fla");
        s.SaveSetting("Korvex", "Settings", "Colour", "12");
    }
    EXPECT_TRUE(QFile::exists(dir.path() + "/Korvex.ini"));

    QtSettingsStore s(dir.path());
    EXPECT_EQ(s.GetSetting("KORVEX", "preference", "TOOLBAR TEXT"), "0");
    EXPECT_EQ(s.GetSetting("Korvex", "Formula", "last/file"), "c:\\x\\default.fla");
    s.SaveSetting("korvex", "PREFERENCE", "toolbar text", "1");  // overwrites, no second key
    auto all = s.GetAllSettings("Korvex", "Preference");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].second, "1");

    s.DeleteSetting("Korvex", "Settings", "colour");
    EXPECT_EQ(s.GetSetting("Korvex", "Settings", "Colour", "none"), "none");
    s.DeleteSection("Korvex", "Formula");
    EXPECT_TRUE(s.GetAllSettings("Korvex", "Formula").empty());
    EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text"), "1");
    s.DeleteSetting("Nobody", "Nothing", "Nokey");  // missing things are not an error
}

TEST(QtSettingsStore, KeepsAnyTextExactly) {
    QTemporaryDir dir;
    QtSettingsStore s(dir.path());
    const std::string texts[] = {"1,2,3", "  padded  ", "@at", "a=b;c", "quote \"x\"", "", "line\nbreak", "ünï"};
    int i = 0;
    for (const auto& t : texts) s.SaveSetting("Korvex", "Formula", "k" + std::to_string(i++), t);
    QtSettingsStore again(dir.path());
    i = 0;
    for (const auto& t : texts) EXPECT_EQ(again.GetSetting("Korvex", "Formula", "k" + std::to_string(i++), "?"), t);
}
