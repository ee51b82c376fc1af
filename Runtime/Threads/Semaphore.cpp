/*
 * Wraps an unnamed POSIX semaphore, with m_Created telling each call whether there is one to
 * touch. A successful Create has to come before Signal and the waits; without it they return
 * without reaching the system semaphore.
 */
#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::atomic<int> gFailNextCreate{0};

void ReportSemaphoreFailure(const char* verb, int errorNumber)
{
    ErrorString(StringPrintf("Failed to %s a semaphore (errno:%d)\n", verb, errorNumber));
}
} // namespace

Semaphore::Semaphore() : m_Semaphore(), m_Created(false)
{
}

Semaphore::~Semaphore()
{
    Destroy();
}

void Semaphore::FailNextCreateForTests(int errorNumber)
{
    gFailNextCreate.store(errorNumber);
}

bool Semaphore::Create(unsigned int initialValue)
{
    // Done first, so a failed Create leaves the object without a semaphore, not with the earlier
    // one.
    Destroy();
    // Reads and clears the injected error in one atomic step, so it fails a single Create.
    int injected = gFailNextCreate.exchange(0);
    if (injected != 0)
    {
        ReportSemaphoreFailure("open", injected);
        return false;
    }
    if (sem_init(&m_Semaphore, 0, initialValue) != 0)
    {
        ReportSemaphoreFailure("open", errno);
        return false;
    }
    m_Created = true;
    return true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    // Cleared before the system call, so a failed destroy is not tried again by the destructor.
    m_Created = false;
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("close", errno);
}

void Semaphore::Signal()
{
    // Posting to a semaphore that was never initialised is undefined; report
    // it as the system would for an invalid semaphore.
    if (!m_Created)
    {
        ReportSemaphoreFailure("post to", EINVAL);
        return;
    }
    if (sem_post(&m_Semaphore) != 0)
        ReportSemaphoreFailure("post to", errno);
}

bool Semaphore::WaitForSignal()
{
    if (!m_Created)
    {
        ReportSemaphoreFailure("wait on", EINVAL);
        return false;
    }
    for (;;)
    {
        if (sem_wait(&m_Semaphore) == 0)
            return true;
        // A signal delivered to the thread interrupts the wait without
        // taking a count; that is no failure, wait again.
        if (errno == EINTR)
            continue;
        ReportSemaphoreFailure("wait on", errno);
        return false;
    }
}

bool Semaphore::WaitForSignal(double timeoutSeconds)
{
    if (!m_Created)
    {
        Thread::SleepSeconds(timeoutSeconds);
        return false;
    }
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // Whole seconds are carried over, because tv_nsec must stay below 1000000000: 800000000 plus a
    // 0.5 s timeout gives 1300000000, that is one more second and 300000000. Zero, negative and
    // NaN timeouts add nothing, which makes the call a poll.
    const long long nanoseconds =
        (long long)deadline.tv_nsec + (long long)(timeoutSeconds > 0.0 ? timeoutSeconds * 1e9 : 0.0);
    deadline.tv_sec += time_t(nanoseconds / 1000000000LL);
    deadline.tv_nsec = long(nanoseconds % 1000000000LL);
    for (;;)
    {
        // The deadline is an absolute time, so retrying after an interruption does not lengthen
        // the wait.
        if (sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != ETIMEDOUT)
            ReportSemaphoreFailure("wait on", errno);
        return false;
    }
}
