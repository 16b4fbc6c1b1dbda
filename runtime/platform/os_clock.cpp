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
