#include "runtime/host/program_end.h"

#include <cstdio>

#include "runtime/host/debug_log.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_services.h"

namespace {

constexpr int kEndStepCount = static_cast<int>(EndStep::Count);

// The release steps, filled by the subsystems as they start.
EndStepFunction gEndSteps[kEndStepCount] = {};

void LogNumber(int32_t value) {
    char line[16];
    std::snprintf(line, sizeof line, "%d\n", value);
    DebugLog(line);
}

}  // namespace

void SetEndStep(EndStep step, EndStepFunction release) {
    const int index = static_cast<int>(step);
    if (index >= 0 && index < kEndStepCount) gEndSteps[index] = release;
}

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
    if (host.announceExit) std::fputs("exit\n", stdout);
    PlatformExitProcess(host.exitCode);
}

void ShutdownRuntime() {
    RuntimeHost& host = Host();
    if (!host.quitCalled) {
        host.quitCalled = true;
        CallByName("TSM_ON_QUIT");
    }
    // The steps run also without a window (the batch converter has none), so
    // that channels are closed and the resolvers' temporary files deleted;
    // only the two log lines belong to a program that made its renderer.
    const bool renderer = host.renderer != nullptr;
    if (renderer) DebugLog("Shut down TSM\n");
    for (EndStepFunction& step : gEndSteps) {
        const EndStepFunction release = step;
        step = nullptr;  // each step runs once, even when a later end is asked for
        if (release != nullptr) release();
    }
    if (renderer) DebugLog("tsm is shut down\n");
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
    // The run-time's own callbacks are optional; only other names are
    // reported, and only to an attached debugger.
    bool known = false;
    for (const char* callback : {"TSM_ON_QUIT", "TSM_WIN32_MSG", "TSM_ON_PAUSE", "TSM_ON_RESUME"}) {
        known = known || CompareTexts(Compare::Equal, name, callback) != 0;
    }
    if (!known) {
        const BasicString message =
            StringConcat(StringConcat("CALLBYNAME \"", name), "\" *** failed ***\n");
        DebugOutput(message.text);
    }
    return 0;
}
