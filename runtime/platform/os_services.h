// The operating-system services the run-time needs, behind one thin layer.
#pragma once

#include <string>

// True when a debugger is tracing this process.
bool PlatformDebuggerAttached();
// Hands a diagnostic text to an attached debugger's output (standard error here).
void PlatformDebuggerOutput(const char* text);
// The temporary directory with its trailing separator: $TMPDIR, else /tmp.
std::string PlatformTempDirectory();
// Removes a file, or an empty directory in its place; false when nothing was removed.
bool PlatformRemovePath(const char* path);
// Asks the desktop to repaint every window (nothing to do for this window system).
void PlatformRepaintDesktop();
// Flushes the standard streams and ends the process with the code.
[[noreturn]] void PlatformExitProcess(int code);
// True when standard output (1) or standard error (2) is a terminal.
bool PlatformIsTerminal(int stream);
// The process's own id, for unique temporary names.
int PlatformProcessId();
