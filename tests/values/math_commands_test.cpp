/*
 * Tests the math commands: degree trigonometry, an integer remainder with no trapping cases,
 * floating helpers, the printed lengths of numbers, box overlap and the random generator. The
 * random tests pin exact words after seeding, and those at the end share the generator in
 * Host().random, so any change to its arithmetic or to how commands draw from it fails here.
 * RandomCommands reseeds with 0 after each test so that later tests see a known sequence.
 */
#include "runtime/values/math_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "runtime/host/runtime_host.h"

namespace {

TEST(MathCommands, DegreeTrigonometry) {
    // Inverse arguments outside -1..1 act as the nearest end, so asin 1.5 gives 90 and acos -2
    // gives 180 instead of NaN.
    const struct {
        const char* name;
        double (*command)(double);
        double argument, expected;
    } cases[] = {
        {"sin 90", SinDeg, 90, 1},
        {"sin 30", SinDeg, 30, 0.5},
        {"cos 180", CosDeg, 180, -1},
        {"cos 0", CosDeg, 0, 1},
        {"tan 45", TanDeg, 45, 1},
        {"asin 0.5", ArcSinDeg, 0.5, 30},
        {"asin 1.5", ArcSinDeg, 1.5, 90},
        {"asin -1", ArcSinDeg, -1, -90},
        {"asin -7", ArcSinDeg, -7, -90},
        {"acos -2", ArcCosDeg, -2, 180},
        {"acos 1", ArcCosDeg, 1, 0},
        {"acos 0", ArcCosDeg, 0, 90},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.command(c.argument), c.expected, 1e-12) << c.name;
    // These two must come out exact, not just within the tolerance used above.
    EXPECT_EQ(SinDeg(90), 1.0);
    EXPECT_EQ(CosDeg(180), -1.0);
    // The first argument is the y side: (1, 0) points straight up at 90, and a point below and
    // left gives -135, not 225.
    EXPECT_DOUBLE_EQ(ArcTan2Deg(1, 0), 90);
    EXPECT_DOUBLE_EQ(ArcTan2Deg(0, -1), 180);
    EXPECT_DOUBLE_EQ(ArcTan2Deg(-1, -1), -135);
}

TEST(MathCommands, IntModTruncatesAndNeverTraps) {
    const struct {
        // The result takes the dividend's sign, as C++ % does (-7 % 3 is -1, 7 % -3 is 1); a zero
        // divisor, and INT32_MIN with -1, give 0 instead of trapping.
        int32_t a, b, expected;
    } cases[] = {
        {7, 3, 1},   {-7, 3, -1},        {7, -3, 1},          {-7, -3, -1},      {5, 0, 0},
        {0, 5, 0},   {INT32_MIN, -1, 0}, {INT32_MAX, -1, 0},  {INT32_MIN, 1, 0}, {INT32_MIN, 3, -2},
        {INT32_MAX, INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MIN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IntMod(c.a, c.b), c.expected) << c.a << " % " << c.b;
}

TEST(MathCommands, FloatingCommands) {
    // A zero divisor gives 0 here too, while a negative square root is left as NaN.
    EXPECT_EQ(FloatMod(5.5, 0), 0);
    EXPECT_EQ(FloatMod(5.5, 2), 1.5);
    EXPECT_EQ(FloatMod(-5.5, 2), -1.5);
    EXPECT_EQ(Power(2, 10), 1024);
    EXPECT_EQ(Power(9, 0.5), 3);
    EXPECT_EQ(SquareRoot(16), 4);
    EXPECT_TRUE(std::isnan(SquareRoot(-1)));
    EXPECT_DOUBLE_EQ(NaturalLog(std::exp(2.0)), 2);
    EXPECT_EQ(MinInt(-3, 2), -3);
    EXPECT_EQ(MaxInt(-3, 2), 2);
    EXPECT_EQ(MinNumber(0.5, -0.25), -0.25);
    EXPECT_EQ(MaxNumber(0.5, -0.25), 0.5);
}

TEST(MathCommands, TextLengthsOfNumbers) {
    EXPECT_EQ(NumberTextLength(0.05), 7);  // "5.e-002"
    EXPECT_EQ(NumberTextLength(1), 1);
    EXPECT_EQ(NumberTextLength(-0.25), 5);
    // Pi is cut to ten significant digits, "3.141592654", eleven characters with the point.
    EXPECT_EQ(NumberTextLength(3.14159265358979), 11);
    const struct {
        int32_t value, length;
    } cases[] = {{-12, 3}, {0, 1}, {7, 1}, {100, 3}, {INT32_MAX, 10}, {INT32_MIN, 11}};
    for (const auto& c : cases) EXPECT_EQ(IntTextLength(c.value), c.length) << c.value;
}

TEST(MathCommands, BoxesOverlap) {
    const struct {
        const char* name;
        // A box covers x up to but not including x + w, in whichever direction w points, and a
        // zero width still covers column x; the same holds for y and h.
        int32_t x1, y1, w1, h1, x2, y2, w2, h2, expected;
    } cases[] = {
        {"corner pixel shared", 0, 0, 10, 10, 9, 9, 5, 5, 1},
        {"touching edge", 0, 0, 10, 10, 10, 0, 5, 5, 0},
        {"below", 0, 0, 10, 10, 0, 10, 5, 5, 0},
        {"inside", 0, 0, 10, 10, 3, 3, 2, 2, 1},
        {"zero width is one column", 5, 0, 0, 10, 5, 5, 1, 1, 1},
        {"zero width beside", 5, 0, 0, 10, 6, 5, 1, 1, 0},
        {"zero size both", 3, 4, 0, 0, 3, 4, 0, 0, 1},
        {"negative width reaches left", 10, 0, -5, 1, 6, 0, 1, 1, 1},
        {"negative width ends before", 10, 0, -5, 1, 5, 0, 1, 1, 0},
        {"negative height", 0, 10, 1, -3, 0, 8, 1, 1, 1},
        {"extreme sizes do not wrap", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0, 0, 1, 1, 0},
        {"extreme negative sizes", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 1, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoxesOverlap(c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2), c.expected) << c.name;
        // Each case is checked with the boxes swapped, so the answer must not depend on argument
        // order.
        EXPECT_EQ(BoxesOverlap(c.x2, c.y2, c.w2, c.h2, c.x1, c.y1, c.w1, c.h1), c.expected) << c.name << " swapped";
    }
}

// ---------------------------------------------------------------------------
// The random generator.

TEST(RandomState, SeedVectors) {
    RandomState state;
    // After Fill, a and c are still zero; only seeding sets c.
    RandomStateFill(state, 0);
    const uint32_t seeded[] = {1026643895u, 941766903u, 417046824u, 1492671407u};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(state.memory[n], seeded[n]) << n;
    EXPECT_EQ(state.a, 0u);
    EXPECT_EQ(state.c, 0u);

    // Seeding sets c to 1, and the next three words are pinned.
    RandomStateSeed(state, 0);
    EXPECT_EQ(state.c, 1u);
    EXPECT_EQ(RandomStateNextWord(state), 1391571674u);
    EXPECT_EQ(RandomStateNextWord(state), 735912094u);
    EXPECT_EQ(RandomStateNextWord(state), 1754028017u);

    RandomStateSeed(state, 1);
    EXPECT_EQ(RandomStateNextWord(state), 893009712u);
}

TEST(RandomState, SeedingClearsEverythingAndRepeats) {
    RandomState first;
    RandomState second;
    std::memset(&second, 0xA5, sizeof second);  // leftovers from earlier use
    RandomStateSeed(first, 12345);
    RandomStateSeed(second, 12345);
    // memcmp over the whole object means seeding must overwrite every byte of the 0xA5 fill.
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    for (int n = 0; n < 10; ++n) EXPECT_EQ(RandomStateNextWord(first), RandomStateNextWord(second));
}

class RandomCommands : public ::testing::Test {
protected:
    // The generator lives in the shared host, so each test leaves it in the seed 0 state.
    void TearDown() override { RandomSeed(0); }
};

TEST_F(RandomCommands, RandomIntAfterSeedZero) {
    RandomSeed(0);
    EXPECT_EQ(RandomInt(99), 74);
    EXPECT_EQ(RandomInt(99), 94);
    EXPECT_EQ(RandomInt(99), 17);
}

TEST_F(RandomCommands, NonPositiveLimitDrawsNoWord) {
    RandomSeed(7);
    // c must not move: a limit of zero or below returns 0 without drawing a word.
    const uint32_t steps = Host().random.c;
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-4), 0);
    EXPECT_EQ(RandomInt(INT32_MIN), 0);
    EXPECT_EQ(Host().random.c, steps);
}

TEST_F(RandomCommands, WholeRangeIncludingTheLimit) {
    RandomSeed(3);
    bool seen[2] = {false, false};
    // Two hundred draws with limit 1 must produce both 0 and 1, showing that the limit itself is a
    // possible result.
    for (int n = 0; n < 200; ++n) {
        const int32_t value = RandomInt(1);
        ASSERT_TRUE(value == 0 || value == 1) << value;
        seen[value] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);

    // n + 1 does not fit 32 signed bits: the word is taken modulo 2^31.
    RandomSeed(0);
    // After seed 0 the first word is 1391571674, which is below 2^31, so it comes back unchanged.
    EXPECT_EQ(RandomInt(INT32_MAX), static_cast<int32_t>(1391571674u % 2147483648u));
    // Even a word with its top bit set must give a non-negative result.
    for (int n = 0; n < 100; ++n) EXPECT_GE(RandomInt(INT32_MAX), 0);
}

}  // namespace
