/*
 * Checks TruncateToInt, which drops a double's fraction toward zero and holds the result to the
 * int32 range: finite values beyond either end and both infinities give INT32_MAX or INT32_MIN,
 * and NaN of either sign gives 0.
 */
#include "runtime/values/number_convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

// Single floats (the text model's tokens) widen exactly and convert the same
// way: the largest float below 2^31 keeps its value.
TEST(TruncateToInt, TowardZeroHeldToTheIntegerRange) {
    struct Case {
        double value;
        int32_t expected;
    };
    // Cases sit just inside each end: 2147483646.9 gives 2147483646 and -2147483647.9 gives
    // -2147483647, while 2147483647.5 and -2147483648.9 land on the limits, so no value whose
    // whole part fits is changed by the clamp.
    const Case cases[] = {
        {3.9, 3},
        {-3.9, -3},
        {-0.0, 0},
        {0.999999, 0},
        {2147483646.9, 2147483646},
        {2147483647.0, INT32_MAX},
        {2147483647.5, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {-2147483647.9, -2147483647},
        {1e300, INT32_MAX},
        {-1e300, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::denorm_min(), 0},
        {3.9f, 3},
        {-3.9f, -3},
        {2147483520.0f, 2147483520},
        {2147483648.0f, INT32_MAX},
        {1e30f, INT32_MAX},
        {-2147483648.0f, INT32_MIN},
        {-1e30f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {-std::numeric_limits<float>::infinity(), INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
}
