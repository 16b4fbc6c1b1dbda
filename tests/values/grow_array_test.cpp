#include "runtime/values/grow_array.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

TEST(GrowArray, CapacityStartsAtTheFirstCapacityAndGrowsByTheStep) {
    struct Case {
        int32_t first, step;
        std::vector<int32_t> capacities;  // after appending 1, 2, ... elements, where it changes
    };
    const Case cases[] = {
        {kGrowArrayFirstCapacity, kGrowArrayStep, {512, 640, 768, 896}},
        {8, 8, {8, 16, 24, 32}},
        // A first capacity no bigger than the first need rounds up by the step.
        {1, 4, {4, 8, 12, 16}},
        {0, 3, {3, 6, 9, 12}},
    };
    for (const Case& c : cases) {
        GrowArray<int32_t> array(c.first, c.step);
        std::vector<int32_t> seen;
        for (int32_t i = 0; static_cast<int32_t>(seen.size()) < 4; ++i) {
            ASSERT_TRUE(GrowArrayAppend(array, i));
            if (seen.empty() || seen.back() != array.capacity) seen.push_back(array.capacity);
        }
        EXPECT_EQ(seen, c.capacities) << c.first << "/" << c.step;
        for (int32_t i = 0; i < array.count; ++i) ASSERT_EQ(array[i], i);
    }
}

TEST(GrowArray, NestedArraysMoveIntoTheNewBlock) {
    GrowArray<GrowArray<int32_t>> outer(2, 3);
    for (int32_t i = 0; i < 40; ++i) {
        GrowArray<int32_t> inner(1, 1);
        for (int32_t k = 0; k <= i; ++k) GrowArrayAppend(inner, i * 100 + k);
        ASSERT_TRUE(GrowArrayAppend(outer, std::move(inner)));
    }
    ASSERT_EQ(outer.count, 40);
    for (int32_t i = 0; i < outer.count; ++i) {
        ASSERT_EQ(outer[i].count, i + 1);
        for (int32_t k = 0; k <= i; ++k) ASSERT_EQ(outer[i][k], i * 100 + k);
    }
    GrowArrayClear(outer);
    EXPECT_EQ(outer.data, nullptr);
    EXPECT_EQ(outer.capacity, 0);
    EXPECT_EQ(outer.growStep, 3);  // the policy stays for the next use
}

TEST(GrowArray, GrowthBeyondInt32ElementsFailsAndEmptiesTheArray) {
    EXPECT_EQ(GrowArrayNextCapacity(GrowArray<int32_t>(), int64_t{INT32_MAX} + 1), 0);
    EXPECT_EQ(GrowArrayNextCapacity(GrowArray<int32_t>(), int64_t{INT32_MAX} - 10), 0);  // rounded up past it
    EXPECT_EQ(GrowArrayNextCapacity(GrowArray<int32_t>(1, 1), int64_t{INT32_MAX} - 1), INT32_MAX);
    EXPECT_EQ(GrowArrayNextCapacity(GrowArray<int32_t>(INT32_MAX, 1), 5), INT32_MAX);

    // A full array at the largest count: the append is refused, the block freed.
    GrowArray<char> array;
    array.data = static_cast<char*>(std::malloc(1));
    array.count = INT32_MAX;
    array.capacity = INT32_MAX;
    EXPECT_FALSE(GrowArrayAppend(array, 'x'));
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.capacity, 0);
    // And it works again afterwards.
    EXPECT_TRUE(GrowArrayAppend(array, 'y'));
    EXPECT_EQ(array.count, 1);
    EXPECT_EQ(array.capacity, kGrowArrayFirstCapacity);
}
