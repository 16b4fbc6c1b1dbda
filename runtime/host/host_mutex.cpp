#include "runtime/host/host_mutex.h"

#include <new>

int CreateHostMutex(HostMutex** place) {
    if (place == nullptr) return kMutexMissing;
    auto* mutex = new (std::nothrow) HostMutex;
    if (mutex == nullptr || !PlatformInitMutex(&mutex->lock)) {
        delete mutex;
        return kMutexNoMemory;
    }
    *place = mutex;
    return 0;
}

// Only the holder ever stores its own id, and it sees its own stores in order,
// so a relaxed read tells reliably whether the caller holds the lock; the OS
// mutex orders everything else.
int LockHostMutex(HostMutex* mutex) {
    if (mutex == nullptr) return kMutexMissing;
    const uint32_t self = PlatformThreadId();
    // Checked before waiting: the OS mutex would deadlock on a second lock.
    if (mutex->ownerThread.load(std::memory_order_relaxed) == self) return kMutexWouldDeadlock;
    PlatformLockMutex(&mutex->lock);
    mutex->ownerThread.store(self, std::memory_order_relaxed);
    return 0;
}

int UnlockHostMutex(HostMutex* mutex) {
    if (mutex == nullptr) return kMutexMissing;
    if (mutex->ownerThread.load(std::memory_order_relaxed) != PlatformThreadId()) return kMutexNotOwner;
    mutex->ownerThread.store(0, std::memory_order_relaxed);
    PlatformUnlockMutex(&mutex->lock);
    return 0;
}

int DestroyHostMutex(HostMutex** place) {
    if (place == nullptr || *place == nullptr) return kMutexMissing;
    // The OS cannot destroy a held mutex; a holder that ends with it lets it go.
    UnlockHostMutex(*place);
    PlatformDestroyMutex(&(*place)->lock);
    delete *place;
    *place = nullptr;
    return 0;
}
