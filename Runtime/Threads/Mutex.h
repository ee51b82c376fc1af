#pragma once
// The engine's lock: a recursive POSIX mutex. The instance-ID map lock and
// the persistent manager's locks are taken again by the thread that already
// holds them, so every engine mutex allows re-entry by its owner.

#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was acquired (always for the owning thread).
    bool TryLock();
    // True when another thread holds the lock. The owning thread gets false,
    // because its recursive try-lock succeeds.
    bool IsLocked();

    // Holds the mutex for the lifetime of the scope.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }

        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};
