#pragma once
// A thin layer over POSIX threads. Every engine worker thread is started
// through Thread so that stack size and priority are handled in one place.

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstddef>
#include <memory>

typedef pthread_t ThreadID;

// Symbolic priorities; the values are the ones scripts and the preload
// manager pass around, hence the gap at 3.
enum ThreadPriority
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4,
};

// A priority requested by a script or a download: one of the values above,
// any other value giving the normal priority.
ThreadPriority ThreadPriorityForRequest(int priority);

// A sleep time split the way nanosleep wants it.
struct SleepDuration
{
    long seconds;
    long microseconds;
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs entry(userData) on a new thread. stackSize 0 uses the system
    // default. processorHint is kept for the caller's benefit only.
    void Start(EntryFunction entry, void* userData, size_t stackSize = 0, int processorHint = -1);

    // Sets the thread's scheduling priority from the symbolic level; on a
    // thread that is not running this only records the request, which
    // Start then applies.
    void ApplyPriority(ThreadPriority priority);

    // Waits for the thread to end; with signalQuit the entry function sees
    // IsQuitSignaled() turn true first.
    void Join(bool signalQuit = true);

    bool IsRunning() const;
    bool IsQuitSignaled() const;
    void* GetUserData() const { return m_UserData; }
    int GetProcessorHint() const { return m_ProcessorHint; }
    ThreadPriority GetPriority() const { return m_Priority; }
    int GetCreationPriority() const { return m_CreationPriority; }
    // The scheduling priority the thread has right now (the creation
    // priority once the thread has been joined or before it started).
    int GetCurrentPriority() const;

    // The scheduling priority a level maps to inside the policy's range.
    // Levels other than the four symbolic ones are treated as normal.
    static int PriorityForLevel(int level, int policyMin, int policyMax, int creationPriority);

    static void SleepSeconds(double seconds);
    static SleepDuration SplitSleepSeconds(double seconds);

    static ThreadID CurrentThreadID();
    static bool IsCurrentThread(ThreadID id);

private:
    // Flags the running thread writes. They live apart from the Thread so
    // that a Thread destroyed while its thread still runs is not written
    // to after its destruction.
    struct SharedState
    {
        std::atomic<bool> running{false};
        std::atomic<bool> quitSignaled{false};
        EntryFunction entry = nullptr;
        void* userData = nullptr;
    };

    static void* RunThreadWrapper(void* sharedStateHolder);
    void SetSchedulingPriority(ThreadPriority priority);
    bool ReadSchedulingParameters(int& policy, sched_param& param) const;

    std::shared_ptr<SharedState> m_State;
    pthread_t m_Thread;
    bool m_HasThread;
    int m_CreationPriority;
    int m_ProcessorHint;
    void* m_UserData;
    ThreadPriority m_Priority;
};
