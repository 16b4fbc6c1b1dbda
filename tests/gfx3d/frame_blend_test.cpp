// Which frames DrawModel blends and how.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/gfx3d/frame_blend.h"

namespace {

TEST(FrameChoice, RangeAndPlainChoices) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int32_t frameCount;
        double a, b, t;
        bool range;
        int32_t first, second;
        float weight;
    } cases[] = {
        {11, 0, 10, 0.25, true, 2, 3, 0.5f},      // K = 2.5: frames 2 and 3 half and half
        {11, 0, 10, 1.75, true, 7, 8, 0.5f},      // acts as 0.75
        {11, 0, 10, -0.25, true, 2, 3, 0.5f},     // |fmod(-0.25, 1)|
        {11, 0, 10, 0, true, 0, 1, 1},            // weight 1: frame 0 itself
        {11, 10, 0, 0.25, true, 8, 7, 0.5f},      // backwards: K = 7.5
        {11, 10, 0, 0, true, 10, 10, 0},          // K = 10: the second frame, 10 (11 is clamped)
        {11, 3, 3, 0.5, true, 3, 3, 0},
        {5, 0, 10, 0.9, true, 4, 4, 1},           // beyond the last frame: the last
        {11, 2, 7, 0.3, false, 7, 2, 0.3f},       // plain: first b, second a, weight t
        {4, 9, 9, 0, false, 3, 3, 0},             // above the last frame draws the last
        {4, -5, -1, 0, false, 0, 0, 0},           // negative frames draw frame 0
        {11, 0, 10, nan, true, 0, 1, 1},          // no time: t = 0
        {11, 0, 10, inf, true, 0, 1, 1},
        {11, 2, 7, nan, false, 7, 2, 0},
        {4, 0, 2e9, 0.5, true, 3, 3, 1},          // huge frame numbers do not overflow
        {4, -2147483648.0, 2147483647.0, 0.75, true, 3, 3, 0.75f},
        {4, 1e300, -1e300, 0.5, false, 0, 3, 0.5f},
    };
    for (const Case& c : cases) {
        const FrameChoice choice = ChooseFrames(c.frameCount, c.a, c.b, c.t, c.range);
        EXPECT_EQ(choice.first, c.first) << c.a << " " << c.b << " " << c.t << " " << c.range;
        EXPECT_EQ(choice.second, c.second) << c.a << " " << c.b << " " << c.t << " " << c.range;
        EXPECT_NEAR(choice.weight, c.weight, 1e-6f) << c.a << " " << c.b << " " << c.t << " " << c.range;
    }
}

TEST(FrameBlend, PositionAndNormalBlendTheRestComesFromTheFirstFrame) {
    MeshVertex first{}, second{};
    first.x = 4, first.y = 8, first.z = -4, first.nx = 1, first.u = 0.5f, first.colour = 0xFF, first.red = 1;
    second.x = 0, second.y = 0, second.z = 4, second.ny = 1, second.u = 0.25f, second.colour = 0xFF00;
    MeshVertex out{};
    BlendFrames(&first, &second, 0.25f, 1, &out);
    EXPECT_FLOAT_EQ(out.x, 1);
    EXPECT_FLOAT_EQ(out.y, 2);
    EXPECT_FLOAT_EQ(out.z, 2);
    EXPECT_FLOAT_EQ(out.nx, 0.25f);
    EXPECT_FLOAT_EQ(out.ny, 0.75f);
    EXPECT_FLOAT_EQ(out.u, 0.5f);
    EXPECT_EQ(out.colour, 0xFFu);
    EXPECT_FLOAT_EQ(out.red, 1);
}

}  // namespace
