// Threads and a plain mutex of the operating system, without its headers.
#pragma once

#include <cstdint>

// A non-recursive OS mutex kept in place (no allocation); the storage holds the
// OS's own mutex record. Locking it twice from one thread deadlocks.
struct PlatformMutex {
    alignas(8) unsigned char storage[64];
};

// False when the OS refuses (out of resources).
bool PlatformInitMutex(PlatformMutex* mutex);
// The mutex must be unlocked.
void PlatformDestroyMutex(PlatformMutex* mutex);
void PlatformLockMutex(PlatformMutex* mutex);
// Takes the mutex only when it is free; true when taken.
bool PlatformTryLockMutex(PlatformMutex* mutex);
void PlatformUnlockMutex(PlatformMutex* mutex);

// Holds a mutex for a scope.
class PlatformMutexLock {
public:
    explicit PlatformMutexLock(PlatformMutex& mutex) : mutex_(mutex) { PlatformLockMutex(&mutex_); }
    PlatformMutexLock(const PlatformMutexLock&) = delete;
    PlatformMutexLock& operator=(const PlatformMutexLock&) = delete;
    ~PlatformMutexLock() { PlatformUnlockMutex(&mutex_); }

private:
    PlatformMutex& mutex_;
};

// The calling thread's id from the OS (a system call).
uint32_t PlatformReadThreadId();
// The calling thread's id, never 0. Read from the OS once per thread and kept
// inline, so that the lock's owner check costs neither a system call nor a call.
inline uint32_t PlatformThreadId() {
    static thread_local uint32_t id = 0;
    if (id == 0) id = PlatformReadThreadId();
    return id;
}

// An OS thread as the OS names it.
using PlatformThread = uint64_t;
using PlatformThreadEntry = void* (*)(void* argument);

// Starts entry(argument) on a new thread with the default stack; false when the
// OS cannot start one.
bool PlatformStartThread(PlatformThreadEntry entry, void* argument, PlatformThread* thread);
// Waits for the thread to end, at most timeoutNs (negative: without limit, 0:
// only a look). True when it has ended and was joined: then *result (when given)
// receives what entry returned and the thread is gone.
bool PlatformJoinThread(PlatformThread thread, int64_t timeoutNs, void** result);
// Lets the thread free its own resources when it ends; it can no longer be joined.
void PlatformDetachThread(PlatformThread thread);
