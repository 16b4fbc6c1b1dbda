/*
 * Checks the run-time's clock and frame pacing through the shared host. It covers program time in
 * milliseconds from a zero point set by InitialiseTimer, a timer value counted from
 * host.timerOrigin, the rate and frame time kept by SetFrameRate, frame durations, and sleeps. The
 * fixture clears the host's stamps, timer origin and pacing, then re-initialises the timer, so
 * each test starts as at program start. Tests then write host fields directly to set an origin or
 * stamps they need. Expected frame times are worked in float, as the host stores them.
 */
#include "runtime/host/program_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_clock.h"

namespace {

// Every test starts from a host as at program start.
class ProgramTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RuntimeHost& host = Host();
        // Stamps and timer origin go to 0 before InitialiseTimer, so FrameDuration and TimerValue
        // begin from the program-start state and the next ProgramTime call is the zero point.
        host.frameTimeNow = host.frameTimePrevious = host.timerOrigin = 0;
        host.pacing = FramePacing{};
        InitialiseTimer();
    }
};

// The nanosecond difference divided by 1e6 gives milliseconds with fractions kept: 2,500,000 ns
// gives 2.5.
double MsSince(int64_t startNs) { return static_cast<double>(PlatformMonotonicNanoseconds() - startNs) / 1e6; }

}  // namespace

TEST_F(ProgramTimerTest, FirstCallIsZeroAndLaterCallsNeverGoBack) {
    EXPECT_EQ(ProgramTime(), 0.0);
    double last = 0;
    for (int i = 0; i < 10000; ++i) {
        const double now = ProgramTime();
        ASSERT_GE(now, last);
        last = now;
    }
    SleepMs(5);
    EXPECT_GE(ProgramTime(), last + 5);
}

TEST_F(ProgramTimerTest, InitialiseTimerMakesTheNextCallTheZeroPoint) {
    ProgramTime();
    SleepMs(3);
    EXPECT_GE(ProgramTime(), 3.0);
    InitialiseTimer();
    EXPECT_EQ(ProgramTime(), 0.0);
}

// After months of uptime the clock's own numbers are large; program time still
// counts from the first call, to the nanosecond.
TEST_F(ProgramTimerTest, CountsFromTheOriginAfterMonthsOfUptime) {
    ProgramTime();
    // 200 × 86400 × 10^9 is 1.728e16 ns, well inside int64_t; int64_t{200} keeps the product from
    // being worked in int.
    constexpr int64_t kTwoHundredDaysNs = int64_t{200} * 86400 * 1000000000;
    const int64_t before = PlatformMonotonicNanoseconds();
    // Moving the origin back 200 days stands for a first call made that long ago, so the next
    // reading must be about 1.728e10 milliseconds.
    Host().timer.originNs = before - kTwoHundredDaysNs;
    const double first = ProgramTime();
    EXPECT_GE(first, 200.0 * 86400 * 1000);
    EXPECT_LT(first, 200.0 * 86400 * 1000 + MsSince(before) + 1e-6);
    SleepMs(2);
    EXPECT_GE(ProgramTime() - first, 2.0);
}

TEST_F(ProgramTimerTest, TimerValueCountsFromTheTimerOrigin) {
    ProgramTime();
    SleepMs(2);
    // With the origin at the current program time TimerValue starts near zero; the bounds further
    // down show it is ProgramTime minus timerOrigin.
    Host().timerOrigin = ProgramTime();
    EXPECT_GE(TimerValue(), 0.0);
    SleepMs(4);
    EXPECT_GE(TimerValue(), 4.0);

    Host().timerOrigin = 1e9;  // an origin ahead of now gives negative values
    const double before = ProgramTime();
    const double value = TimerValue();
    const double after = ProgramTime();
    EXPECT_GE(value, before - 1e9);
    EXPECT_LE(value, after - 1e9);
}

TEST_F(ProgramTimerTest, FrameRateKeepsTheWholeRateAndItsSinglePrecisionFrameTime) {
    // Rates are cut toward zero, anything under 1 or NaN keeps rate 0 with a 2 ms frame time, and
    // 1e300 is held to the largest int32_t; frame times are 1000.0f over the rate in float, then
    // widened.
    constexpr int32_t kMaxRate = std::numeric_limits<int32_t>::max();
    const struct {
        double fps;
        int32_t rate;
        double frameTime;
    } cases[] = {
        {0, 0, 2.0},
        {60, 60, static_cast<double>(1000.0f / 60.0f)},
        {60.9, 60, static_cast<double>(1000.0f / 60.0f)},  // truncated, not rounded
        {1, 1, 1000.0},
        {0.5, 0, 2.0},
        {-30, 0, 2.0},
        {-1e300, 0, 2.0},
        {std::nan(""), 0, 2.0},
        {1e300, kMaxRate, static_cast<double>(1000.0f / static_cast<float>(kMaxRate))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        SetFrameRate(c.fps);
        EXPECT_EQ(Host().pacing.framesPerSecond, c.rate);
        EXPECT_EQ(Host().pacing.frameTime, c.frameTime);
    }
    SetFrameRate(60);
    // In double 1000/60 is 16.666666666666668, while the float quotient widens to about
    // 16.66666603, so the two differ yet stay within 1e-4 of 16.6667.
    EXPECT_NE(Host().pacing.frameTime, 1000.0 / 60.0);  // the single-precision quotient
    EXPECT_NEAR(Host().pacing.frameTime, 16.6667, 1e-4);
}

// A window made again later (leaving full screen) takes the kept rate; the rate
// worked back from the frame time would not always be the one asked for.
TEST_F(ProgramTimerTest, EveryWholeRateIsKeptAsGiven) {
    for (int32_t rate = 1; rate <= 1000; ++rate) {
        SetFrameRate(rate);
        ASSERT_EQ(Host().pacing.framesPerSecond, rate);
        ASSERT_EQ(Host().pacing.frameTime, FrameTimeForRate(rate));
    }
}

TEST_F(ProgramTimerTest, FrameDurationIsOneUnlessFramesHaveMovedOn) {
    RuntimeHost& host = Host();
    EXPECT_EQ(FrameDuration(), 1.0);  // right after start both stamps are 0
    const struct {
        double now, previous, duration;
    } cases[] = {{100, 83.5, 16.5}, {50, 50, 1}, {40, 60, 1}, {0.25, 0, 0.25}};
    for (const auto& c : cases) {
        host.frameTimeNow = c.now;
        host.frameTimePrevious = c.previous;
        EXPECT_EQ(FrameDuration(), c.duration) << c.now << " - " << c.previous;
    }
}

TEST_F(ProgramTimerTest, SleepLastsAtLeastTheTimeAsked) {
    for (double ms : {0.5, 1.0, 2.7, 20.0}) {
        const int64_t start = PlatformMonotonicNanoseconds();
        SleepMs(ms);
        EXPECT_GE(MsSince(start), ms);
    }
    SleepMs(0);
    SleepMs(-5);
    SleepMs(std::nan(""));
}
