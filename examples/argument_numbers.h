// Numbers on the examples' command lines: the whole argument must be the
// number. Free of the run-time, so the command-line examples use it too.
#pragma once

#include <cerrno>
#include <cstdlib>

// A whole number from low to high.
inline bool ReadWholeNumber(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return end != text && *end == 0 && errno == 0 && value >= low && value <= high;
}

inline bool ReadNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == 0;
}
