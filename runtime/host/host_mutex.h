// HostMutex: the lock that guards data shared between the main thread and the
// network thread. Not recursive: a second lock from the owning thread is
// refused with a code instead of deadlocking.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/platform/os_threads.h"

// The codes the lock commands return (0 on success). Callers know these
// numbers; 36 is kept although this OS numbers its own deadlock error otherwise.
enum HostMutexCode : int {
    kMutexNotOwner = 1,        // unlock by a thread that does not hold it, or of a free lock
    kMutexNoMemory = 12,       // create: no memory for it
    kMutexMissing = 22,        // no mutex (or no place for one)
    kMutexWouldDeadlock = 36,  // lock by the thread that already holds it
};

// Lives on the heap; referred to by a pointer that is empty before creation
// and after destruction.
struct HostMutex {
    PlatformMutex lock;
    // The holder's thread id, 0 while free. Written only by the holder; read by
    // any thread to refuse a second lock or a foreign unlock, hence atomic.
    std::atomic<uint32_t> ownerThread{0};
};

// Makes a mutex and stores it in *place (null place: 22; no memory: 12).
int CreateHostMutex(HostMutex** place);
// 0 once the caller holds it; 36 (and still held once) when it already did.
int LockHostMutex(HostMutex* mutex);
// 0 when the caller held it and now has let it go; 1 otherwise.
int UnlockHostMutex(HostMutex* mutex);
// Frees the mutex and empties *place. The caller may hold it; no other thread may.
int DestroyHostMutex(HostMutex** place);
