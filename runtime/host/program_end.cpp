#include "runtime/host/program_end.h"

#include <cstdio>

#include "runtime/host/debug_log.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_services.h"

namespace {

void LogNumber(int32_t value) {
    char line[16];
    std::snprintf(line, sizeof line, "%d\n", value);
    DebugLog(line);
}

}  // namespace

void EndProgram() {
    RuntimeHost& host = Host();
    if (host.ending) return;  // a nested end request from inside the clean-up
    host.ending = true;

    if (host.settings.debugRun != 0) {
        DebugLog("-End On Line\n");
        LogNumber(host.lastError.code);
        LogNumber(host.lastError.line - 1);
        LogNumber(host.sourceLine);
        LogNumber(host.sourceModule);
    }
    ShutdownRuntime();

    PlatformRepaintDesktop();
    std::fputs("exit\n", stdout);
    PlatformExitProcess(0);
}

void ShutdownRuntime() {
    RuntimeHost& host = Host();
    if (!host.quitCalled) {
        host.quitCalled = true;
        CallByName("TSM_ON_QUIT");
    }
    // Everything below was made after the window; without one there is nothing to release.
    if (host.renderer == nullptr) return;
    DebugLog("Shut down TSM\n");
    DebugLog("tsm is shut down\n");
}

int CallByName(TextView name) {
    const RuntimeHost& host = Host();
    for (const FunctionTableEntry* entry = host.functionTable; entry != nullptr && entry->function != nullptr;
         ++entry) {
        if (entry->name != nullptr && CompareTexts(Compare::Equal, name, entry->name) != 0) {
            entry->function();
            return 1;
        }
    }
    if (CompareTexts(Compare::Equal, name, "TSM_ON_QUIT") == 0 &&
        CompareTexts(Compare::Equal, name, "TSM_WIN32_MSG") == 0) {
        const BasicString message =
            StringConcat(StringConcat("CALLBYNAME \"", name), "\" *** failed ***\n");
        DebugOutput(message.text);
    }
    return 0;
}
