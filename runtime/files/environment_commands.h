// The process environment, as programs read and change it. Programs that
// this one starts inherit it.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// The variable's value, or the empty text when it is not set. The empty name
// gives every entry as name=value followed by "\n", in the environment's order.
BasicString GetEnvironmentValue(TextView name);
// Sets the variable; an empty value removes it. 1 when done; 0 for a name that
// is empty or holds '=' or a zero byte.
int32_t SetEnvironmentValue(TextView name, TextView value);
