// StartThread: the host's thread starter (the network link runs its thread with
// it), and what a caller needs to wait for a kept thread and let it go.
#pragma once

#include <cstdint>

using ThreadFunction = int32_t (*)(void* argument);

// What StartThread returns: kNoThread when the handle was not kept,
// kThreadFailed when no thread started, otherwise a kept thread. A kept handle
// stays valid until JoinThread or ReleaseThread, which every kept handle needs
// exactly once.
using ThreadHandle = intptr_t;
inline constexpr ThreadHandle kNoThread = 0;
inline constexpr ThreadHandle kThreadFailed = -1;

// Runs function(argument) on a new thread with the default stack. A missing
// function starts nothing. When no memory is left, the OS error code is set to
// "not enough memory" (12).
ThreadHandle StartThread(ThreadFunction function, void* argument, bool keepHandle);
// Waits at most timeoutMs (negative: without limit, 0: only a look) for a kept
// thread to end; true once it has. Anything else than a kept handle gives false.
bool WaitForThread(ThreadHandle thread, double timeoutMs);
// Waits for a kept thread to end, releases its handle and gives what its
// function returned (0 for anything else than a kept handle).
int32_t JoinThread(ThreadHandle thread);
// Releases a kept handle without waiting; a thread still running ends on its own.
void ReleaseThread(ThreadHandle thread);
