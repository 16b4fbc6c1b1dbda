/*
 * Appends diagnostics to a log file in the platform's temporary directory and forwards messages to
 * an attached debugger. Each DebugLog call opens the file in append mode and closes it again, so
 * no handle stays open between calls.
 */
#include "runtime/host/debug_log.h"

#include <cstdio>
#include <cstring>

#include "runtime/platform/os_services.h"

BasicString DebugLogPath() {
    return StringConcat(PlatformTempDirectory().c_str(), "ErrorLog.txt");
}

void DebugLog(const char* text) {
    if (text == nullptr) text = "NULL";
    const BasicString path = DebugLogPath();
    // Retries open at once with no pause between attempts.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::FILE* file = std::fopen(path.text, "ab");
        if (file == nullptr) continue;
        const size_t length = std::strlen(text);
        if (length > 0) std::fwrite(text, 1, length, file);
        std::fclose(file);
        return;
    }
}

void ResetDebugLog() {
    PlatformRemovePath(DebugLogPath().text);
    DebugLog("Start new log...\n");
}

void DebugOutput(const char* text) {
    if (!PlatformDebuggerAttached()) return;
    const BasicString message = StringConcat("TX", text);
    PlatformDebuggerOutput(message.text);
}
