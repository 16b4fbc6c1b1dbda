#include "runtime/host/program_end.h"

#include <cstdio>

#include "runtime/files/data_pack.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/settings_file.h"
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
    // Files are released also without a window (the batch converter has
    // none): channels are closed and the resolvers' temporary files deleted.
    const bool window = host.renderer != nullptr;
    if (window) DebugLog("Shut down TSM\n");
    CloseAllChannels();
    SettingsWriteBackAtEnd();
    ReleaseResolver(host.generalResolver);
    ReleaseResolver(host.mediaResolver);
    if (window) DebugLog("tsm is shut down\n");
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
