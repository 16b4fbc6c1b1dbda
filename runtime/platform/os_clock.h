// The operating system's clock and sleep.
#pragma once

#include <cstdint>

// Nanoseconds of a clock that never goes back (its zero is arbitrary): the
// source of every program time.
int64_t PlatformMonotonicNanoseconds();
// Sleeps at least that many nanoseconds; a signal does not cut the sleep short.
// Zero or less returns at once.
void PlatformSleepNanoseconds(int64_t nanoseconds);
