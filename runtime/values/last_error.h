// The last-error record: a code and the source line at which it was set.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

struct LastError {
    int32_t code;
    int32_t line;  // the current source line when the code was set
};

enum ErrorCode : int32_t {
    kErrorSuccess = 0,
    kErrorNoSuchFile = 3,
    kErrorOutOfMemory = 7,
    kErrorArrayShape = 8,
    kErrorOutOfBounds = 9,
    kErrorOutOfData = 20,
    kErrorAssertion = 21,
};

void SetLastError(int32_t code);
void ClearLastError();
int32_t LastErrorCode();
// "%.4d %s" of the code and its text, for example "0009 out of bounds".
BasicString LastErrorText();
