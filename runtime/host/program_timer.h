// The program timer: one millisecond clock for frame pacing, the program's
// timer command, music restarts and time-outs; and the frame rate it paces to.
// Main thread only.
#pragma once

#include <cstdint>

// Where program time counts from. Kept in the host record.
struct TimerSource {
    bool started = false;  // the first ProgramTime call has set the origin
    int64_t originNs = 0;  // the OS clock at that call
};

// The frame rate and the schedule of frame presentation. Kept in the host
// record, so that they work before (and without) a window.
struct FramePacing {
    int32_t framesPerSecond = 0;  // the rate asked for, whole; 0: none
    double frameTime = 0;         // milliseconds per frame
    double nextFrameTime = 0;     // program time at which the next frame may be shown
};

// Host start: the next ProgramTime call becomes the zero point.
void InitialiseTimer();
// Milliseconds since the first call (which returns 0).
double ProgramTime();
// Milliseconds of the program's timer command: ProgramTime() - timerOrigin.
double TimerValue();

// Milliseconds per frame for a rate: 1000 / rate in single precision, or 2.0
// when the rate is not above 0.
double FrameTimeForRate(int32_t framesPerSecond);
// Keeps fps truncated to a whole rate and its frame time. Rates beyond the
// integer range are clamped; not-a-number counts as 0.
void SetFrameRate(double framesPerSecond);
// Milliseconds between the starts of the last two frames; 1 when that is not
// above 0 (as before the second frame).
double FrameDuration();
// Sleeps at least that many milliseconds (fractions count); nothing for 0 or less.
void SleepMs(double milliseconds);
