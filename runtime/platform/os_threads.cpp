/*
 * Maps the platform mutex and thread calls onto POSIX threads. The mutex is a pthread mutex built
 * in place inside the caller's fixed storage, and a thread handle is the pthread_t value carried
 * in a 64-bit integer. PlatformInitMutex must run on a storage before any other mutex call on it.
 */
#include "runtime/platform/os_threads.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <new>

// These checks keep the in-place mutex and the widened thread handle within the header's fixed
// sizes; a larger native type stops the build.
static_assert(sizeof(pthread_mutex_t) <= sizeof(PlatformMutex::storage));
static_assert(alignof(pthread_mutex_t) <= alignof(PlatformMutex));
static_assert(sizeof(pthread_t) <= sizeof(PlatformThread));

namespace {

pthread_mutex_t* Native(PlatformMutex* mutex) {
    // std::launder reaches the mutex object that placement new created inside the byte array,
    // which a plain cast of the array does not.
    return std::launder(reinterpret_cast<pthread_mutex_t*>(mutex->storage));
}

}  // namespace

bool PlatformInitMutex(PlatformMutex* mutex) {
    return ::pthread_mutex_init(new (mutex->storage) pthread_mutex_t, nullptr) == 0;
}

void PlatformDestroyMutex(PlatformMutex* mutex) { ::pthread_mutex_destroy(Native(mutex)); }

void PlatformLockMutex(PlatformMutex* mutex) { ::pthread_mutex_lock(Native(mutex)); }

bool PlatformTryLockMutex(PlatformMutex* mutex) { return ::pthread_mutex_trylock(Native(mutex)) == 0; }

void PlatformUnlockMutex(PlatformMutex* mutex) { ::pthread_mutex_unlock(Native(mutex)); }

uint32_t PlatformReadThreadId() { return static_cast<uint32_t>(::gettid()); }

bool PlatformStartThread(PlatformThreadEntry entry, void* argument, PlatformThread* thread) {
    pthread_t started{};
    if (::pthread_create(&started, nullptr, entry, argument) != 0) return false;
    *thread = static_cast<PlatformThread>(started);
    return true;
}

bool PlatformJoinThread(PlatformThread thread, int64_t timeoutNs, void** result) {
    const auto native = static_cast<pthread_t>(thread);
    void* value = nullptr;
    int error;
    if (timeoutNs < 0) {
        error = ::pthread_join(native, &value);
    } else if (timeoutNs == 0) {
        error = ::pthread_tryjoin_np(native, &value);
    } else {
        // The timed join takes a wall-clock deadline; a clock change only
        // lengthens or shortens this one wait.
        timespec deadline{};
        ::clock_gettime(CLOCK_REALTIME, &deadline);
        // Whole seconds are carried separately. With tv_nsec 800000000 and a timeout of 1500000000
        // ns, nanoseconds is 1300000000, tv_sec grows by 1 + 1 and tv_nsec becomes 300000000.
        const int64_t nanoseconds = deadline.tv_nsec + timeoutNs % 1000000000;
        deadline.tv_sec += static_cast<time_t>(timeoutNs / 1000000000 + nanoseconds / 1000000000);
        deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
        error = ::pthread_timedjoin_np(native, &value, &deadline);
    }
    if (error != 0) return false;
    if (result != nullptr) *result = value;
    return true;
}

void PlatformDetachThread(PlatformThread thread) { ::pthread_detach(static_cast<pthread_t>(thread)); }
