/*
 * Checks recursive and scoped locking by comparing what the owner does with what another thread
 * sees. Two helpers ask from a short-lived thread, because the owner's own try-lock succeeds and
 * tells nothing about its lock. Each joins that thread before reading the answer, so the result is
 * complete.
 */
#include "Runtime/Threads/Mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
bool IsLockedSeenFromAnotherThread(Mutex& mutex)
{
    bool locked = false;
    std::thread other([&] { locked = mutex.IsLocked(); });
    other.join();
    return locked;
}

bool TryLockFromAnotherThread(Mutex& mutex)
{
    bool acquired = false;
    std::thread other([&] {
        acquired = mutex.TryLock();
        if (acquired)
            mutex.Unlock();
    });
    other.join();
    return acquired;
}

TEST(MutexTest, OwnerMayLockAgainAndOthersWaitUntilEveryLockIsUndone)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Lock();

    // The owner's recursive try-lock succeeds, so it never sees its own lock.
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_TRUE(IsLockedSeenFromAnotherThread(mutex));
    EXPECT_FALSE(TryLockFromAnotherThread(mutex));

    mutex.Unlock();
    mutex.Unlock();
    // Lock, TryLock and Lock made three holds; two are undone, so one remains.
    EXPECT_TRUE(IsLockedSeenFromAnotherThread(mutex));
    mutex.Unlock();

    EXPECT_FALSE(IsLockedSeenFromAnotherThread(mutex));
    EXPECT_TRUE(TryLockFromAnotherThread(mutex));
}

TEST(MutexTest, AutoLockHoldsForItsScope)
{
    Mutex mutex;
    {
        Mutex::AutoLock lock(mutex);
        EXPECT_TRUE(IsLockedSeenFromAnotherThread(mutex));
        Mutex::AutoLock again(mutex);
    }
    EXPECT_FALSE(IsLockedSeenFromAnotherThread(mutex));
}
} // namespace
