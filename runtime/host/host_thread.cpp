/*
 * Starts OS threads that run a function returning int32_t and, on request, keeps a heap record
 * through which the caller can wait for, join or release the thread. The function and argument
 * travel in a StartRecord that the new thread frees once it has started. A handle is a KeptThread
 * pointer, with kNoThread and kThreadFailed mapping to none. JoinThread and ReleaseThread free the
 * record, so a handle is dead after either.
 */
#include "runtime/host/host_thread.h"

#include <cerrno>
#include <cmath>
#include <new>

#include "runtime/platform/os_threads.h"

namespace {

// Handed to the new thread, which frees it before it runs the function.
struct StartRecord {
    ThreadFunction function;
    void* argument;
};

// What a kept handle refers to.
struct KeptThread {
    PlatformThread thread = 0;
    bool ended = false;  // joined: the OS thread is gone and result is set
    int32_t result = 0;
};

void* ThreadEntry(void* data) {
    auto* start = static_cast<StartRecord*>(data);
    const ThreadFunction function = start->function;
    void* argument = start->argument;
    delete start;
    // The int32_t result travels through the pointer as an intptr_t; WaitForThread narrows it
    // back.
    return reinterpret_cast<void*>(static_cast<intptr_t>(function(argument)));
}

KeptThread* Kept(ThreadHandle thread) {
    return thread == kNoThread || thread == kThreadFailed ? nullptr : reinterpret_cast<KeptThread*>(thread);
}

}  // namespace

ThreadHandle StartThread(ThreadFunction function, void* argument, bool keepHandle) {
    if (function == nullptr) return kThreadFailed;
    auto* start = new (std::nothrow) StartRecord{function, argument};
    KeptThread* kept = keepHandle ? new (std::nothrow) KeptThread : nullptr;
    // Either both records exist or neither is kept, with errno set to ENOMEM.
    if (start == nullptr || (keepHandle && kept == nullptr)) {
        delete start;
        delete kept;
        errno = ENOMEM;
        return kThreadFailed;
    }
    PlatformThread thread = 0;
    if (!PlatformStartThread(ThreadEntry, start, &thread)) {
        delete start;
        delete kept;
        return kThreadFailed;
    }
    // Without a kept handle the thread is detached and even a successful start returns kNoThread.
    if (kept == nullptr) {
        PlatformDetachThread(thread);
        return kNoThread;
    }
    kept->thread = thread;
    return reinterpret_cast<ThreadHandle>(kept);
}

bool WaitForThread(ThreadHandle thread, double timeoutMs) {
    KeptThread* kept = Kept(thread);
    if (kept == nullptr) return false;
    // After one successful join, later waits return at once with the stored result.
    if (kept->ended) return true;
    int64_t timeoutNs = -1;
    // 2.5 ms becomes 2,500,000 ns; a negative timeout stays -1, and timeouts are capped at 1e12
    // ms.
    if (timeoutMs >= 0) timeoutNs = static_cast<int64_t>(std::ceil(std::fmin(timeoutMs, 1e12) * 1e6));
    void* result = nullptr;
    if (!PlatformJoinThread(kept->thread, timeoutNs, &result)) return false;
    kept->ended = true;
    kept->result = static_cast<int32_t>(reinterpret_cast<intptr_t>(result));
    return true;
}

int32_t JoinThread(ThreadHandle thread) {
    KeptThread* kept = Kept(thread);
    if (kept == nullptr) return 0;
    // If the wait fails the result is still the initial 0 and the record is freed anyway.
    WaitForThread(thread, -1);
    const int32_t result = kept->result;
    delete kept;
    return result;
}

void ReleaseThread(ThreadHandle thread) {
    KeptThread* kept = Kept(thread);
    if (kept == nullptr) return;
    // A joined thread is already gone and needs no detach.
    if (!kept->ended) PlatformDetachThread(kept->thread);
    delete kept;
}
