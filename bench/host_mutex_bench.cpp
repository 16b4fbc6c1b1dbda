// The host's lock against the bare OS mutex it wraps, uncontended: the cost of
// the owner check and bookkeeping on every lock and unlock.
#include <benchmark/benchmark.h>

#include "runtime/host/host_mutex.h"
#include "runtime/platform/os_threads.h"

namespace {

void BM_HostMutexLockUnlock(benchmark::State& state) {
    HostMutex* mutex = nullptr;
    CreateHostMutex(&mutex);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LockHostMutex(mutex));
        benchmark::DoNotOptimize(UnlockHostMutex(mutex));
    }
    DestroyHostMutex(&mutex);
}

void BM_PlatformMutexLockUnlock(benchmark::State& state) {
    PlatformMutex mutex;
    PlatformInitMutex(&mutex);
    for (auto _ : state) {
        PlatformLockMutex(&mutex);
        PlatformUnlockMutex(&mutex);
        benchmark::ClobberMemory();
    }
    PlatformDestroyMutex(&mutex);
}

}  // namespace

BENCHMARK(BM_HostMutexLockUnlock);
BENCHMARK(BM_PlatformMutexLockUnlock);
