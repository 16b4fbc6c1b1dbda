#include "runtime/values/string_value.h"

#include <gtest/gtest.h>

TEST(StringValue, EmptyValueSharesTheStaticBlock) {
    BasicString s("");
    EXPECT_EQ(s.text, SharedEmptyText);
    EXPECT_EQ(s.capacity, 0u);
    EXPECT_EQ(s.length, 0);
}
