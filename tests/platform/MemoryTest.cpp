#include "platform/memory.h"

#include <gtest/gtest.h>

TEST(Memory, Smoke) {
    void* p = platform::memAlloc(1, platform::kTagZeroFill);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(platform::memBlockSize(p), 1u);
    platform::memFree(p);
}
