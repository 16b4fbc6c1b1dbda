#include "runtime/host/host_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/host/program_timer.h"

namespace {

// A made mutex, destroyed at the end unless the test already did.
class HostMutexTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateHostMutex(&mutex_), 0); }
    void TearDown() override {
        if (mutex_ != nullptr) {
            EXPECT_EQ(DestroyHostMutex(&mutex_), 0);
        }
    }

    // Runs the function on another thread and gives its result.
    template <typename Function>
    static auto OnOtherThread(Function function) {
        decltype(function()) result{};
        std::thread([&] { result = function(); }).join();
        return result;
    }

    // Whether another thread could take the OS lock at this moment (it lets it go at once).
    bool TakenElsewhere() {
        return !OnOtherThread([this] {
            if (!PlatformTryLockMutex(&mutex_->lock)) return false;
            PlatformUnlockMutex(&mutex_->lock);
            return true;
        });
    }

    HostMutex* mutex_ = nullptr;
};

}  // namespace

TEST(HostMutexMissing, EveryOperationGives22) {
    HostMutex* none = nullptr;
    EXPECT_EQ(CreateHostMutex(nullptr), kMutexMissing);
    EXPECT_EQ(LockHostMutex(none), kMutexMissing);
    EXPECT_EQ(UnlockHostMutex(none), kMutexMissing);
    EXPECT_EQ(DestroyHostMutex(&none), kMutexMissing);
    EXPECT_EQ(DestroyHostMutex(nullptr), kMutexMissing);
    EXPECT_EQ(kMutexMissing, 22);
}

TEST_F(HostMutexTest, CreateLockUnlockDestroy) {
    ASSERT_NE(mutex_, nullptr);
    EXPECT_FALSE(TakenElsewhere());
    EXPECT_EQ(LockHostMutex(mutex_), 0);
    EXPECT_TRUE(TakenElsewhere());
    EXPECT_EQ(UnlockHostMutex(mutex_), 0);
    EXPECT_FALSE(TakenElsewhere());
    EXPECT_EQ(DestroyHostMutex(&mutex_), 0);
    EXPECT_EQ(mutex_, nullptr);
    EXPECT_EQ(DestroyHostMutex(&mutex_), kMutexMissing);
}

TEST_F(HostMutexTest, SecondLockFromTheOwnerGives36AndStaysLockedOnce) {
    ASSERT_EQ(LockHostMutex(mutex_), 0);
    EXPECT_EQ(LockHostMutex(mutex_), kMutexWouldDeadlock);
    EXPECT_EQ(kMutexWouldDeadlock, 36);
    EXPECT_TRUE(TakenElsewhere());
    EXPECT_EQ(UnlockHostMutex(mutex_), 0);
    EXPECT_FALSE(TakenElsewhere());  // one unlock freed it
    EXPECT_EQ(UnlockHostMutex(mutex_), kMutexNotOwner);
}

TEST_F(HostMutexTest, AnotherThreadWaitsForTheOneUnlock) {
    ASSERT_EQ(LockHostMutex(mutex_), 0);
    ASSERT_EQ(LockHostMutex(mutex_), kMutexWouldDeadlock);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        EXPECT_EQ(LockHostMutex(mutex_), 0);
        taken = true;
        EXPECT_EQ(UnlockHostMutex(mutex_), 0);
    });
    SleepMs(20);
    EXPECT_FALSE(taken);
    EXPECT_EQ(UnlockHostMutex(mutex_), 0);
    other.join();
    EXPECT_TRUE(taken);
}

TEST_F(HostMutexTest, OnlyTheOwnerUnlocks) {
    EXPECT_EQ(UnlockHostMutex(mutex_), kMutexNotOwner);  // not locked at all
    ASSERT_EQ(LockHostMutex(mutex_), 0);
    EXPECT_EQ(OnOtherThread([this] { return UnlockHostMutex(mutex_); }), kMutexNotOwner);
    EXPECT_TRUE(TakenElsewhere());
    EXPECT_EQ(UnlockHostMutex(mutex_), 0);
}

TEST_F(HostMutexTest, TheOwnerMayDestroyItWhileHoldingIt) {
    ASSERT_EQ(LockHostMutex(mutex_), 0);
    EXPECT_EQ(DestroyHostMutex(&mutex_), 0);
    EXPECT_EQ(mutex_, nullptr);
}

// Increments of a plain counter from two threads come out exact only when the
// lock excludes; the thread sanitizer checks the same from the other side.
TEST_F(HostMutexTest, ExcludesOtherThreads) {
    constexpr int kRounds = 20000;
    int counter = 0;
    std::atomic<int> failures{0};
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            if (LockHostMutex(mutex_) != 0) ++failures;
            ++counter;
            if (UnlockHostMutex(mutex_) != 0) ++failures;
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(counter, 2 * kRounds);
}
