// How every command turns a number into an integer: truncation toward zero,
// held to the int32 range. The plain conversion is undefined for values beyond
// the range and for not-a-number, and programs pass such values.
#pragma once

#include <cmath>
#include <cstdint>

// Toward zero; values beyond the range give its nearer end, not-a-number 0.
inline int32_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(value);
}
