/*
 * Thin wrappers over POSIX and the C++ standard library for debugger checks, diagnostics,
 * temporary paths, file removal, process exit and terminal checks.
 */
#include "runtime/platform/os_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

bool PlatformDebuggerAttached() {
    // A tracer's process id stands on the "TracerPid:" line; 0 means none.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 is a prefix test; atoi skips the blank after the colon, so
        // "TracerPid:\t0" gives 0.
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

void PlatformDebuggerOutput(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

std::string PlatformTempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir != nullptr && dir[0] != 0) ? dir : "/tmp";
    // Ensures one trailing '/', so callers can append a file name directly.
    if (path.back() != '/') path += '/';
    return path;
}

bool PlatformRemovePath(const char* path) {
    std::error_code error;
    return std::filesystem::remove(path, error);
}

void PlatformRepaintDesktop() {}

void PlatformExitProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

// Any stream other than 1 checks standard error.
bool PlatformIsTerminal(int stream) { return ::isatty(stream == 1 ? STDOUT_FILENO : STDERR_FILENO) == 1; }

int PlatformProcessId() { return static_cast<int>(::getpid()); }
