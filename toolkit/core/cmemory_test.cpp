#include "toolkit/core/cmemory.h"

#include <gtest/gtest.h>

using namespace kvx;

TEST(cMemory, OwnsLocksAndHandsOverOneBlock) {
    cMemory m;
    EXPECT_EQ(m.Pointer(), nullptr);
    EXPECT_EQ(m.Size(), 0);
    ASSERT_TRUE(m.AllocateMemory(26, 0x40));
    EXPECT_EQ(m.Size(), 26);
    EXPECT_TRUE(m.LockMemory());
    EXPECT_FALSE(m.LockMemory());  // already locked: false, but still locked
    ASSERT_NE(m.Pointer(), nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(m.Pointer())[25], 0);

    const auto h = m.Handle();
    m.ReleaseDontFreeMemory();
    EXPECT_EQ(m.Handle(), 0u);
    EXPECT_EQ(globalmem::Size(h), 26u);  // still alive: the taker owns it

    cMemory other;
    ASSERT_TRUE(other.AllocateMemory(4, 0));
    void* before = other.Pointer();
    ASSERT_NE(before, nullptr);
    other.SetHandle(h);  // frees its own block and adopts h
    EXPECT_EQ(other.Size(), 26);
    EXPECT_NE(other.Pointer(), before);
    other.FreeMemory();
    EXPECT_EQ(globalmem::Size(h), 0u);
    EXPECT_EQ(globalmem::Lock(h), nullptr);
}
