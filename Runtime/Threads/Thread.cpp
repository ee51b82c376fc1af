/*
 * Runs an entry function on a POSIX thread and follows it through a state block that the Thread
 * object and the running thread own jointly. Start fills the block and creates the thread, the
 * wrapper clears the running flag once the entry returns, and Join collects the thread so that
 * Start can be used again. The running flag and m_HasThread differ on purpose: a thread that has
 * finished still holds a handle until it is joined. Priority levels are worked out from the
 * priority recorded at creation.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sched.h>

Thread::Thread()
    : m_State(std::make_shared<SharedState>())
    , m_Thread()
    , m_HasThread(false)
    , m_CreationPriority(0)
    , m_ProcessorHint(-1)
    , m_UserData(nullptr)
    , m_Priority(kNormalPriority)
{
}

Thread::~Thread()
{
    // A finished thread that was not joined counts as well, since its handle is still held.
    if (IsRunning() || m_HasThread)
    {
        ErrorString("***Thread was not cleaned up!***");
        // Let the system reclaim the thread when it ends; it only touches
        // the shared flags, which it keeps alive itself.
        if (m_HasThread)
            pthread_detach(m_Thread);
    }
}

void* Thread::RunThreadWrapper(void* sharedStateHolder)
{
    std::shared_ptr<SharedState>* holder = static_cast<std::shared_ptr<SharedState>*>(sharedStateHolder);
    // This copy keeps the state alive until the wrapper returns, even if the Thread object is
    // destroyed while the entry runs.
    std::shared_ptr<SharedState> state = *holder;
    delete holder;

    void* result = state->entry(state->userData);
    // Sequentially consistent store: the owner reading the flag also sees
    // everything the entry function wrote.
    state->running.store(false);
    // Join passes no place for this value, so an entry hands back its results through its user
    // data.
    return result;
}

void Thread::Start(EntryFunction entry, void* userData, size_t stackSize, int processorHint)
{
    if (entry == nullptr)
    {
        ErrorString("Thread::Start needs an entry function");
        return;
    }
    if (m_HasThread)
    {
        // Starting again would lose the handle of the earlier thread.
        ErrorString("Thread::Start called before the previous thread was joined");
        return;
    }

    // The state is complete before the thread exists, because the new thread may read it at once.
    // Setting running after creation could overwrite the false stored by an entry that had already
    // returned.
    m_UserData = userData;
    m_State->entry = entry;
    m_State->userData = userData;
    m_State->quitSignaled.store(false);
    m_State->running.store(true);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0)
    {
        // A refused size is logged and the thread is still created, with the attribute's default
        // stack size.
        if (pthread_attr_setstacksize(&attr, stackSize) != 0)
            ErrorString("pthread_attr_setstacksize(&attr, stackSize)");
    }

    std::shared_ptr<SharedState>* holder = new std::shared_ptr<SharedState>(m_State);
    int rc = pthread_create(&m_Thread, &attr, RunThreadWrapper, holder);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        // No thread exists to free the holder, so it is freed here. With running reset and
        // m_HasThread still false, Start may be called again.
        delete holder;
        m_State->running.store(false);
        char buffer[96];
        std::snprintf(buffer, sizeof(buffer), "Error creating thread: %d", rc);
        ErrorString(buffer);
        return;
    }
    m_HasThread = true;

    int policy = 0;
    sched_param param = {};
    if (ReadSchedulingParameters(policy, param))
    {
        m_CreationPriority = param.sched_priority;
    }
    else
    {
        // The thread has already finished; it started with the priority it
        // inherited from this thread.
        pthread_getschedparam(pthread_self(), &policy, &param);
        m_CreationPriority = param.sched_priority;
    }
    m_ProcessorHint = processorHint;

    // ApplyPriority stores a level without applying it while no thread runs; it takes effect here,
    // after the creation priority it is computed from has been recorded.
    if (m_Priority != kNormalPriority)
        SetSchedulingPriority(m_Priority);
}

bool Thread::ReadSchedulingParameters(int& policy, sched_param& param) const
{
    if (pthread_getschedparam(m_Thread, &policy, &param) == 0)
        return true;
    // A thread whose entry has returned may already be gone from the
    // scheduler; only a failure on a live thread is an error.
    if (IsRunning())
        ErrorString("pthread_getschedparam(thread, &policy, &param)");
    return false;
}

int Thread::PriorityForLevel(int level, int policyMin, int policyMax, int creationPriority)
{
    switch (level)
    {
        case kLowPriority:
            return policyMin;
        case kBelowNormalPriority:
            // Halfway between the minimum and the creation priority, rounded down: 1 and 50 give 1
            // + 49 / 2 = 25. When both are equal, the result is that same value.
            return policyMin + (creationPriority - policyMin) / 2;
        case kHighPriority:
            return policyMax;
        case kNormalPriority:
        default:
            return creationPriority;
    }
}

void Thread::SetSchedulingPriority(ThreadPriority priority)
{
    int policy = 0;
    sched_param param = {};
    if (!ReadSchedulingParameters(policy, param))
        return;
    int policyMin = sched_get_priority_min(policy);
    int policyMax = sched_get_priority_max(policy);
    // The scheduling policy stays as it was read; the level moves the priority within that
    // policy's range.
    param.sched_priority = PriorityForLevel(priority, policyMin, policyMax, m_CreationPriority);
    if (pthread_setschedparam(m_Thread, policy, &param) != 0 && IsRunning())
        ErrorString("pthread_setschedparam(thread, policy, &param)");
}

ThreadPriority ThreadPriorityForRequest(int priority)
{
    // Unlisted numbers become normal priority, so the result is one of the four named levels.
    switch (priority)
    {
        case kLowPriority:
        case kBelowNormalPriority:
        case kNormalPriority:
        case kHighPriority:
            return ThreadPriority(priority);
        default:
            return kNormalPriority;
    }
}

void Thread::ApplyPriority(ThreadPriority priority)
{
    // Asking again for the current level makes no system call.
    if (IsRunning() && m_HasThread && priority != m_Priority)
        SetSchedulingPriority(priority);
    m_Priority = priority;
}

int Thread::GetCurrentPriority() const
{
    // With no handle to query, the answer is the last recorded creation priority, 0 before the
    // first successful start.
    if (!m_HasThread)
        return m_CreationPriority;
    int policy = 0;
    sched_param param = {};
    if (!ReadSchedulingParameters(policy, param))
        return m_CreationPriority;
    return param.sched_priority;
}

void Thread::Join(bool signalQuit)
{
    // This just raises a flag: the entry has to check it and return, and until it does the join
    // below blocks.
    if (IsRunning() && signalQuit)
        m_State->quitSignaled.store(true);

    if (m_HasThread)
    {
        int rc = pthread_join(m_Thread, nullptr);
        if (rc != 0)
        {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "Error joining threads: %d", rc);
            ErrorString(buffer);
        }
        // Cleared after a failed join too, so a later Start is not refused.
        m_HasThread = false;
    }

    if (IsRunning())
        ErrorString("Thread shouldn't be running anymore");
    m_State->running.store(false);
}

bool Thread::IsRunning() const
{
    return m_State->running.load();
}

bool Thread::IsQuitSignaled() const
{
    return m_State->quitSignaled.load();
}

SleepDuration Thread::SplitSleepSeconds(double seconds)
{
    SleepDuration duration = {0, 0};
    // Negative and NaN times sleep not at all; absurdly long ones are capped
    // so the conversion to integers stays defined.
    if (!(seconds > 0.0))
        return duration;
    // The cap is 2147483647 seconds.
    const double maxSeconds = static_cast<double>(INT_MAX);
    if (seconds > maxSeconds)
        seconds = maxSeconds;

    double wholeSeconds = std::floor(seconds);
    duration.seconds = static_cast<long>(wholeSeconds);
    // Rounded, so that 0.3 gives 300000 and not 299999.
    duration.microseconds = std::lround((seconds - wholeSeconds) * 1000000.0);
    // Rounding can fill up a whole second: 1.9999997 gives 1 second and 1000000 microseconds,
    // which becomes 2 seconds and 0.
    if (duration.microseconds >= 1000000)
    {
        duration.seconds += 1;
        duration.microseconds -= 1000000;
    }
    return duration;
}

void Thread::SleepSeconds(double seconds)
{
    SleepDuration duration = SplitSleepSeconds(seconds);
    timespec request;
    request.tv_sec = duration.seconds;
    // The split leaves fewer than 1000000 microseconds, so this stays below the 1000000000
    // nanoseconds at which nanosleep refuses the request.
    request.tv_nsec = duration.microseconds * 1000;
    timespec remaining;
    // A signal cuts nanosleep short; carry on with the rest of the time.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

ThreadID Thread::CurrentThreadID()
{
    return pthread_self();
}

bool Thread::IsCurrentThread(ThreadID id)
{
    // POSIX leaves the thread ID type opaque, so IDs are compared with pthread_equal and not with
    // ==.
    return pthread_equal(pthread_self(), id) != 0;
}
