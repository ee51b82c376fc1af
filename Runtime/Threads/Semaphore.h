#pragma once
// A counting semaphore over an unnamed POSIX semaphore. The preload manager
// uses one to hand an operation to the main thread and wait until the main
// thread has integrated it.
//
// A failing call is logged as "Failed to <verb> a semaphore (errno:<n>)" and
// execution carries on; Create reports its failure, because a semaphore that
// never existed cannot be waited on and its owner has to give up instead.

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore();
    // Destroys the semaphore when it was created.
    ~Semaphore();

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Creates the semaphore with the initial count; false (logged) when the
    // system refuses. Creating twice destroys the first one.
    bool Create(unsigned int initialValue = 0);
    void Destroy();
    bool IsCreated() const { return m_Created; }

    // Adds one to the count, waking one waiter.
    void Signal();
    // Blocks until the count is positive, then takes one; false (logged)
    // when the wait failed, at once on a semaphore that does not exist.
    bool WaitForSignal();
    // As WaitForSignal, but gives up after the timeout (on the monotonic
    // clock) and returns false then, unlogged: a poll that a signal may
    // end early. On a semaphore that does not exist it sleeps the timeout,
    // so the caller keeps its pace (its owner reported the failed Create).
    bool WaitForSignal(double timeoutSeconds);

    // Makes the next Create fail with the given error number, for tests of
    // the owners' failure paths; 0 clears it.
    static void FailNextCreateForTests(int errorNumber);

private:
    sem_t m_Semaphore;
    bool m_Created;
};
