#pragma once
// The preload manager: every load that must not block the frame is queued
// here as an operation and run, one at a time, on a single loading thread.
// Objects the thread reads are handed to the main thread, which integrates
// them a few milliseconds per frame (the budget follows the loading thread's
// priority). An operation with main-thread work waits for it in the
// integration slot; the main thread runs that work in UpdateStep and wakes
// the thread through the integration semaphore.
//
// Locks: the loading lock is held by the loading thread while it runs one
// operation and is always taken before the queue lock; the queue lock guards
// the queue, the finished list and the current operation.

#include <atomic>
#include <vector>

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    PreloadManagerOperation();

    bool IsDone() const override { return m_Done.load(); }
    float GetProgress() const override { return m_Progress.load(); }
    int GetPriority() const override { return m_Priority.load(); }
    void SetPriority(int priority) override { m_Priority.store(priority); }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, after Perform, when HasIntegrateMainThread answers true.
    virtual void IntegrateMainThread() {}
    virtual bool HasIntegrateMainThread() { return false; }
    // While any queued or running operation answers true, the frame waits
    // for the whole queue.
    virtual bool MustCompleteNextFrame() { return false; }

protected:
    // Both are read by other threads without a lock.
    void SetProgress(float progress) { m_Progress.store(progress); }
    void SetDone() { m_Done.store(true); }

private:
    std::atomic<int> m_Priority;
    std::atomic<bool> m_Done;
    std::atomic<float> m_Progress;
};

// What the loading thread asks of the managed runtime: it is registered with
// it for its whole life, with the domain the main thread had when it started
// the thread. The scripting bridge installs these; without them the thread
// runs unregistered.
struct LoadingThreadRuntimeHooks
{
    void* (*getCurrentDomain)();
    void (*attachCurrentThread)(void* domain);
    void (*detachCurrentThread)();
};
// Null removes the hooks. The structure is copied.
void SetLoadingThreadRuntimeHooks(const LoadingThreadRuntimeHooks* hooks);

// Uploads the textures whose data the loading thread has read; installed by
// the graphics layer, nothing happens without it. Main thread.
typedef void (*UploadPendingTexturesFunction)();
void SetUploadPendingTexturesFunction(UploadPendingTexturesFunction function);
void UploadPendingTextures();

class PreloadManager
{
public:
    enum
    {
        kLoadingThreadStackSize = 0x80000,
    };

    PreloadManager();
    // Stops the thread; queued operations get their cleanup only.
    ~PreloadManager();

    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // False when the integration semaphore could not be created: the loading
    // thread would have no way to wait for the main thread, so the manager
    // accepts no work.
    bool IsUsable() const { return m_IntegrationSemaphore.IsCreated(); }

    // Takes a reference and queues the operation. Any thread.
    void AddToQueue(PreloadManagerOperation* operation);

    // Once per frame: one UpdateStep, or, while a must-complete operation is
    // queued or running (or every frame waits), everything.
    void Update();
    // Every frame waits for the whole queue and completes it, so that a load
    // ends in the frame after it was asked for however fast the machine is:
    // a run on a fixed clock is then the same run every time. Main thread.
    void SetEveryFrameWaits(bool waits) { m_EveryFrameWaits = waits; }
    // Starts the thread when work is waiting, integrates within the budget,
    // runs a waiting operation's main-thread work and completes the finished
    // operations.
    void UpdateStep();
    void WaitForAllOperations();
    bool IsLoadingOrQueued();

    // Returns holding the loading lock (no operation runs until
    // UnlockPreloading), keeping the frame's integration going meanwhile
    // when called on the main thread. On the main thread during an
    // operation's main-thread work it returns at once: the loading thread
    // holds the lock and waits for that work, so the lock is claimed on its
    // behalf, and the matching UnlockPreloading gives up only that claim.
    // A claim ends with the work that took it: one still held then is
    // reported and given up, and an UnlockPreloading of the main thread
    // without a lock of its own is reported and changes nothing.
    void LockPreloading();
    void UnlockPreloading();

    // Lets the running operation finish (its main-thread work included),
    // joins the thread and cleans up the operations still queued without
    // completing them. A later UpdateStep starts the thread again.
    void Stop();

    // The requested priority of the loading thread (0 low, 1 below normal,
    // 2 normal, 4 high; other values run as normal), which also selects the
    // main thread's integration budget. Starting the thread sets it to 1.
    void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_RequestedPriority; }
    // Seconds per frame for integrating loaded objects at the current priority.
    float GetIntegrationBudget() const { return IntegrationBudgetMilliseconds(m_RequestedPriority) / 1000.0f; }
    static int IntegrationBudgetMilliseconds(int priority);

    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

private:
    static void* RunThread(void* manager);
    void Run();
    void ProcessFinishedOperations();

    Thread m_Thread;
    Mutex m_QueueMutex;
    Mutex m_LoadingMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_FinishedOperations;
    PreloadManagerOperation* m_CurrentOperation;
    // The operation handed to the main thread, until the main thread takes
    // it up; the thread goes on once the finished flag is set.
    std::atomic<PreloadManagerOperation*> m_IntegrationOperation;
    std::atomic<bool> m_IntegrationFinished;
    // Main thread only: true while it runs an operation's IntegrateMainThread,
    // and the LockPreloading calls made meanwhile that claimed the loading
    // thread's lock instead of waiting for it.
    bool m_MainThreadRunsIntegration;
    int m_LocksHeldForTheLoadingThread;
    // Main thread only: the holds of the loading lock itself it took.
    int m_LocksHeldByTheMainThread = 0;
    Semaphore m_IntegrationSemaphore;
    // Ends the loading thread's idle wait early when work is queued (or the
    // manager stops) and the main thread's wait for all operations when the
    // thread hands over an integration or finishes an operation. The waits
    // keep their timeouts, so a missed signal costs only the old pause.
    Semaphore m_QueuedSignal;
    Semaphore m_ProgressSignal;
    // Recorded by the main thread before the thread starts, taken by it.
    void* m_ManagedDomain;
    std::atomic<bool> m_QuitRequested;
    int m_RequestedPriority;
    bool m_EveryFrameWaits;
};

// The single manager, created on first call.
PreloadManager& PreloadManagerInstance();
// Creates the manager for start-up; false (logged) when it cannot run, and
// start-up ends then.
bool InitializePreloadManager();
// Stop when the manager exists (before the managed assemblies reload, at quit).
void StopPreloadManager();
// Deletes the manager when it exists.
void ReleasePreloadManager();
