/*
 * Takes one in-memory store through saving, overwriting, reading and deleting, with the casing of
 * names varied along the way.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

using namespace kvx;

TEST(MemorySettings, SavesReadsAndDeletesIgnoringCase) {
    MemorySettings s;
    EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "1");
    s.SaveSetting("Korvex", "Preference", "Toolbar Text", "0");
    s.SaveSetting("Korvex", "Preference", "Names", "Full");
    s.SaveSetting("KORVEX", "preference", "toolbar text", "2");  // same key, new value
    EXPECT_EQ(s.GetSetting("korvex", "PREFERENCE", "Toolbar Text"), "2");
    // No such section was saved, so the default comes back.
    EXPECT_EQ(s.GetSetting("Korvex", "Settings", "Toolbar Text", "x"), "x");

    auto all = s.GetAllSettings("Korvex", "Preference");
    ASSERT_EQ(all.size(), 2u);
    // The overwrite in other casing kept the key's first spelling and place.
    EXPECT_EQ(all[0].first, "Toolbar Text");
    EXPECT_EQ(all[1].second, "Full");

    s.DeleteSetting("Korvex", "Preference", "names");
    s.DeleteSetting("Korvex", "Nowhere", "names");  // harmless
    EXPECT_EQ(s.GetAllSettings("Korvex", "Preference").size(), 1u);
    s.DeleteSection("Korvex", "Preference");
    // A deleted section reads as an empty list.
    EXPECT_TRUE(s.GetAllSettings("Korvex", "Preference").empty());
}
