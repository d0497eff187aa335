/*
 * Checks the version reader against the running system and against fixed release texts.
 */
#include "toolkit/core/csysver.h"

#include <gtest/gtest.h>

using namespace kvx;

TEST(CSysVer, ReadsTheRunningSystemsRelease) {
    CSysVer v;
    // A new object has platform 0, for which BuildNum gives 0.
    EXPECT_EQ(v.MajorVer() + v.MinorVer() + v.BuildNum() + v.Platform(), 0);
    ASSERT_TRUE(v.GetOSVersion());
    EXPECT_EQ(v.Status(), "");
    EXPECT_EQ(v.Platform(), 2);
    EXPECT_GT(v.MajorVer(), 0);

    struct Case {
        const char* release;
        int major, minor, build;
    } cases[] = {{"6.1.0-18-amd64", 6, 1, 0}, {"5.15", 5, 15, 0}, {"4.19.304", 4, 19, 304}, {"x", 0, 0, 0}};
    // One object serves all rows, so "x" after "4.19.304" also shows that old numbers are reset to
    // 0.
    for (const auto& c : cases) {
        v.SetFromRelease(c.release, "#1 SMP");
        EXPECT_EQ(v.MajorVer(), c.major) << c.release;
        EXPECT_EQ(v.MinorVer(), c.minor) << c.release;
        EXPECT_EQ(v.BuildNum(), c.build) << c.release;
        EXPECT_EQ(v.Additional(), "#1 SMP");
    }
}
