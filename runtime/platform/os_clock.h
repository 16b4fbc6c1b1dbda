// The operating system's clocks (program time and the calendar) and sleep.
#pragma once

#include <cstdint>

// Nanoseconds of a clock that never goes back (its zero is arbitrary): the
// source of every program time.
int64_t PlatformMonotonicNanoseconds();
// Sleeps at least that many nanoseconds; a signal does not cut the sleep short.
// Zero or less returns at once.
void PlatformSleepNanoseconds(int64_t nanoseconds);

// A moment of the calendar: month 1 to 12, day 1 to 31.
struct CalendarTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};
// Now, in the local time zone ($TZ as it is at the call) or in UTC.
CalendarTime PlatformCalendarTime(bool utc);
