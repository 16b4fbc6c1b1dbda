#include "runtime/host/program_timer.h"

#include <algorithm>
#include <cmath>

#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_clock.h"
#include "runtime/values/number_convert.h"

void InitialiseTimer() { Host().timer = TimerSource{}; }

double ProgramTime() {
    TimerSource& timer = Host().timer;
    const int64_t now = PlatformMonotonicNanoseconds();
    if (!timer.started) {
        timer.started = true;
        timer.originNs = now;
        return 0;
    }
    // Counting from the origin keeps the numbers small however long the machine
    // has run; whole milliseconds and the rest apart stay exact in a double.
    const int64_t elapsed = now - timer.originNs;
    return static_cast<double>(elapsed / 1000000) + static_cast<double>(elapsed % 1000000) / 1e6;
}

double TimerValue() { return ProgramTime() - Host().timerOrigin; }

double FrameTimeForRate(int32_t framesPerSecond) {
    if (framesPerSecond <= 0) return 2.0;
    return static_cast<double>(1000.0f / static_cast<float>(framesPerSecond));
}

void SetFrameRate(double framesPerSecond) {
    const int32_t rate = std::max(TruncateToInt(framesPerSecond), 0);  // none below 1
    FramePacing& pacing = Host().pacing;
    pacing.framesPerSecond = rate;
    pacing.frameTime = FrameTimeForRate(rate);
}

double FrameDuration() {
    const RuntimeHost& host = Host();
    const double duration = host.frameTimeNow - host.frameTimePrevious;
    return duration > 0 ? duration : 1.0;
}

void SleepMs(double milliseconds) {
    if (!(milliseconds > 0)) return;
    // Beyond this a sleep is forever in practice; it keeps the product in range.
    constexpr double kLongestMs = 1e12;
    const double clamped = std::fmin(milliseconds, kLongestMs);
    PlatformSleepNanoseconds(static_cast<int64_t>(std::ceil(clamped * 1e6)));
}
