// Placeholder: the exact ten-digit rule replaces this.
#include "runtime/values/number_text.h"

#include <cstdio>

int FormatNumber(double value, char* out) { return std::snprintf(out, kNumberTextMax + 1, "%.10g", value); }
BasicString NumberToText(double value) { char b[kNumberTextMax + 1]; FormatNumber(value, b); return BasicString(b); }
BasicString FloatToText(float value) { return NumberToText(value); }
BasicString IntToText(int32_t value) { char b[16]; std::snprintf(b, sizeof b, "%d", value); return BasicString(b); }
