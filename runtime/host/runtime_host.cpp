/*
 * Keeps the one host record, built on its first call, and the current source position.
 */
#include "runtime/host/runtime_host.h"

RuntimeHost& Host() {
    static RuntimeHost host;
    return host;
}

void SetSourcePosition(int32_t module, int32_t line) {
    RuntimeHost& host = Host();
    host.sourceModule = module;
    host.sourceLine = line;
}
