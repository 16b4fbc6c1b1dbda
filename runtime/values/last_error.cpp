/*
 * Keeps the last error in the host record: setting it stores the code with the current source
 * line, clearing resets only the code, and the text form pairs the code with a fixed description.
 */
#include "runtime/values/last_error.h"

#include <cstdio>

#include "runtime/host/runtime_host.h"

void SetLastError(int32_t code) {
    RuntimeHost& host = Host();
    host.lastError.code = code;
    host.lastError.line = host.sourceLine;
}

void ClearLastError() { Host().lastError.code = kErrorSuccess; }

int32_t LastErrorCode() { return Host().lastError.code; }

namespace {

// Codes without a case here read "unknown error".
const char* ErrorText(int32_t code) {
    switch (code) {
        case kErrorSuccess: return "success";
        case kErrorNoSuchFile: return "no such file";
        case kErrorOutOfMemory: return "out of memory";
        case kErrorOutOfBounds: return "out of bounds";
        case kErrorOutOfData: return "out of data";
        default: return "unknown error";
    }
}

}  // namespace

BasicString LastErrorText() {
    char line[48];
    std::snprintf(line, sizeof line, "%.4d %s", Host().lastError.code, ErrorText(Host().lastError.code));
    return BasicString(line);
}
