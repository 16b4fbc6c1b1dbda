#include "runtime/platform/os_clock.h"

#include <time.h>

#include <cerrno>

int64_t PlatformMonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void PlatformSleepNanoseconds(int64_t nanoseconds) {
    if (nanoseconds <= 0) return;
    timespec wait{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    timespec left{};
    // An interrupted sleep reports what is left of it; sleep that too.
    while (::nanosleep(&wait, &left) != 0 && errno == EINTR) wait = left;
}

CalendarTime PlatformCalendarTime(bool utc) {
    const time_t now = ::time(nullptr);
    tm parts{};
    if (utc) {
        ::gmtime_r(&now, &parts);
    } else {
        ::tzset();  // localtime_r reads the time zone only once unless told
        ::localtime_r(&now, &parts);
    }
    CalendarTime calendar;
    calendar.year = parts.tm_year + 1900;
    calendar.month = parts.tm_mon + 1;
    calendar.day = parts.tm_mday;
    calendar.hour = parts.tm_hour;
    calendar.minute = parts.tm_min;
    calendar.second = parts.tm_sec;
    return calendar;
}
