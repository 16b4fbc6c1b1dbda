/*
 * Tests the host thread functions: StartThread runs a function with its argument on another
 * thread, and a kept handle is then joined for the function's int32 result, polled with
 * WaitForThread, or given up with ReleaseThread. A shared Job records which thread ran RunJob and
 * lets a test hold the function back until release is set. Without a kept handle StartThread gives
 * kNoThread, and the other functions refuse kNoThread and kThreadFailed without failing.
 */
#include "runtime/host/host_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>

#include "runtime/host/program_timer.h"
#include "runtime/platform/os_threads.h"

namespace {

// Shared by the test thread and the worker, so the fields both touch are atomic.
struct Job {
    int32_t value = 0;
    std::atomic<uint32_t> threadId{0};  // where the function ran
    std::atomic<bool> release{true};  // the function returns once this is set
    std::atomic<bool> done{false};
};

// Sets done only after release is seen, so a test that sees done knows the function reached its
// end.
int32_t RunJob(void* argument) {
    auto* job = static_cast<Job*>(argument);
    job->threadId = PlatformThreadId();
    while (!job->release) SleepMs(1);
    job->done = true;
    return job->value;
}

}  // namespace

TEST(StartThread, RunsTheFunctionWithItsArgumentOnAnotherThread) {
    // The int32 extremes check that the result comes through the join unchanged.
    for (int32_t value : {0, 42, -7, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        Job job;
        job.value = value;
        const ThreadHandle thread = StartThread(RunJob, &job, true);
        ASSERT_NE(thread, kNoThread);
        ASSERT_NE(thread, kThreadFailed);
        EXPECT_EQ(JoinThread(thread), value);  // the result comes through the join
        EXPECT_TRUE(job.done);
        EXPECT_NE(job.threadId, 0u);
        EXPECT_NE(job.threadId, PlatformThreadId());
    }
}

TEST(StartThread, ManyThreadsEachGetTheirOwnArgument) {
    constexpr int kThreads = 8;
    Job jobs[kThreads];
    ThreadHandle threads[kThreads];
    for (int i = 0; i < kThreads; ++i) {
        jobs[i].value = 100 + i;
        threads[i] = StartThread(RunJob, &jobs[i], true);
    }
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(JoinThread(threads[i]), 100 + i);
}

TEST(StartThread, WithoutKeepingTheHandleGivesZeroAndStillRuns) {
    static Job job;  // outlives the test: nothing waits for this thread's end
    job.done = false;
    EXPECT_EQ(StartThread(RunJob, &job, false), kNoThread);
    while (!job.done) SleepMs(1);
}

TEST(StartThread, AMissingFunctionStartsNothing) {
    EXPECT_EQ(StartThread(nullptr, nullptr, true), kThreadFailed);
    EXPECT_EQ(StartThread(nullptr, nullptr, false), kThreadFailed);
}

// The program end asks in short steps whether the thread has ended.
TEST(StartThread, WaitingInStepsUntilTheThreadEnds) {
    Job job;
    job.value = 5;
    job.release = false;
    const ThreadHandle thread = StartThread(RunJob, &job, true);
    // With release unset the thread cannot end, so a timeout of 0 only asks, and a 20 ms timeout
    // must wait at least 20 ms before giving false.
    EXPECT_FALSE(WaitForThread(thread, 0));
    const double start = ProgramTime();
    EXPECT_FALSE(WaitForThread(thread, 20));
    EXPECT_GE(ProgramTime() - start, 20.0);
    job.release = true;
    while (!WaitForThread(thread, 50)) {
    }
    EXPECT_TRUE(job.done);
    EXPECT_TRUE(WaitForThread(thread, 0));  // ended stays ended
    EXPECT_EQ(JoinThread(thread), 5);
}

TEST(StartThread, AReleasedThreadRunsOnAndEndsByItself) {
    // Static because the released thread is never joined and may still touch the job after the
    // test returns.
    static Job job;
    job.done = false;
    job.release = false;
    const ThreadHandle thread = StartThread(RunJob, &job, true);
    ReleaseThread(thread);
    job.release = true;
    while (!job.done) SleepMs(1);
}

TEST(StartThread, HandlesThatKeepNoThreadAreRefusedQuietly) {
    for (ThreadHandle none : {kNoThread, kThreadFailed}) {
        EXPECT_FALSE(WaitForThread(none, 0));
        EXPECT_EQ(JoinThread(none), 0);
        ReleaseThread(none);
    }
}
