#include "Runtime/Misc/PreloadManager.h"

#include <algorithm>
#include <utility>

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
LoadingThreadRuntimeHooks gRuntimeHooks = {nullptr, nullptr, nullptr};
bool gHasRuntimeHooks = false;
UploadPendingTexturesFunction gUploadPendingTextures = nullptr;
PreloadManager* gPreloadManager = nullptr;

const double kIdleSleepSeconds = 0.1;
const double kWaitForAllSleepSeconds = 0.02;
// While the loading thread reads objects the main thread may not integrate
// yet, it looks for textures to upload this often instead of spinning (a
// spinning main thread takes a core from the reader on a busy machine and
// fights it for the queue's lock).
const double kWaitForReadSleepSeconds = 0.001;
const double kLockPreloadingSleepSeconds = 0.004;
const double kStopSleepSeconds = 0.01;
} // namespace

PreloadManagerOperation::PreloadManagerOperation() : m_Priority(0), m_Done(false), m_Progress(0.0f)
{
}

void SetLoadingThreadRuntimeHooks(const LoadingThreadRuntimeHooks* hooks)
{
    gHasRuntimeHooks = hooks != nullptr;
    gRuntimeHooks = hooks != nullptr ? *hooks : LoadingThreadRuntimeHooks{nullptr, nullptr, nullptr};
}

void SetUploadPendingTexturesFunction(UploadPendingTexturesFunction function)
{
    gUploadPendingTextures = function;
}

void UploadPendingTextures()
{
    if (gUploadPendingTextures != nullptr)
        gUploadPendingTextures();
}

PreloadManager::PreloadManager()
    : m_CurrentOperation(nullptr)
    , m_IntegrationOperation(nullptr)
    , m_IntegrationFinished(false)
    , m_MainThreadRunsIntegration(false)
    , m_LocksHeldForTheLoadingThread(0)
    , m_ManagedDomain(nullptr)
    , m_QuitRequested(false)
    , m_RequestedPriority(kNormalPriority)
    , m_EveryFrameWaits(false)
{
    // Without the semaphore the loading thread could never wait for the
    // main thread's integration and would spin; refuse to run instead.
    if (!m_IntegrationSemaphore.Create(0))
        ErrorString("The preload manager cannot start: its integration semaphore could not be created. "
                    "Loading in the background is disabled.");
    // Without these the waits still end on their timeouts.
    m_QueuedSignal.Create(0);
    m_ProgressSignal.Create(0);
}

PreloadManager::~PreloadManager()
{
    Stop();
    m_IntegrationSemaphore.Destroy();
    m_QueuedSignal.Destroy();
    m_ProgressSignal.Destroy();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    if (!IsUsable())
    {
        // Queued work would never run and the frame would wait for it forever.
        ErrorString("The preload manager is not running; the loading operation was not queued.");
        return;
    }
    operation->AddRef();
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_Queue.push_back(operation);
    }
    m_QueuedSignal.Signal();
}

void* PreloadManager::RunThread(void* manager)
{
    static_cast<PreloadManager*>(manager)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    if (gHasRuntimeHooks && gRuntimeHooks.attachCurrentThread != nullptr)
        gRuntimeHooks.attachCurrentThread(m_ManagedDomain);
    m_ManagedDomain = nullptr;

    while (!m_QuitRequested.load() && !m_Thread.IsQuitSignaled())
    {
        m_QueueMutex.Lock();
        if (m_Queue.empty())
        {
            m_QueueMutex.Unlock();
            m_QueuedSignal.WaitForSignal(kIdleSleepSeconds);
            continue;
        }

        // Highest priority first; among equals the one queued first.
        size_t chosen = 0;
        for (size_t i = 1; i < m_Queue.size(); ++i)
        {
            if (m_Queue[i]->GetPriority() > m_Queue[chosen]->GetPriority())
                chosen = i;
        }
        PreloadManagerOperation* operation = m_Queue[chosen];
        m_CurrentOperation = operation;
        m_Queue.erase(m_Queue.begin() + chosen);
        m_QueueMutex.Unlock();

        m_LoadingMutex.Lock();
        operation->Perform();

        if (operation->HasIntegrateMainThread())
        {
            // Nothing else may load until the main thread's work is over: a
            // level read beside an unload would leave out the assets the
            // unload is about to free. The flag, set once that work is done,
            // is what ends the wait; the slot is empty as soon as the main
            // thread takes the work up, and a wake-up can be one left over
            // from a hand-over that ended before its wait began.
            m_IntegrationFinished.store(false);
            m_IntegrationOperation.store(operation);
            m_ProgressSignal.Signal();
            while (!m_IntegrationFinished.load())
            {
                // A failed wait has been logged; do not turn it into a busy loop.
                if (!m_IntegrationSemaphore.WaitForSignal())
                    Thread::SleepSeconds(0.001);
            }
        }

        m_QueueMutex.Lock();
        m_FinishedOperations.push_back(operation);
        m_CurrentOperation = nullptr;
        m_QueueMutex.Unlock();
        m_LoadingMutex.Unlock();
        m_ProgressSignal.Signal();
    }

    if (gHasRuntimeHooks && gRuntimeHooks.detachCurrentThread != nullptr)
        gRuntimeHooks.detachCurrentThread();
}

int PreloadManager::IntegrationBudgetMilliseconds(int priority)
{
    switch (priority)
    {
        case kLowPriority:
            return 2;
        case kBelowNormalPriority:
            return 4;
        case kNormalPriority:
            return 10;
        case kHighPriority:
            return 50;
        default:
            return 4;
    }
}

void PreloadManager::SetThreadPriority(int priority)
{
    m_RequestedPriority = priority;
    m_Thread.ApplyPriority(ThreadPriorityForRequest(priority));
}

void PreloadManager::UpdateStep()
{
    if (!m_Thread.IsRunning() && !m_QuitRequested.load() && IsUsable())
    {
        bool hasWork = false;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            hasWork = !m_Queue.empty();
        }
        if (hasWork)
        {
            // A thread that ended is joined before a new one starts.
            m_Thread.Join(false);
            m_ManagedDomain = (gHasRuntimeHooks && gRuntimeHooks.getCurrentDomain != nullptr)
                                  ? gRuntimeHooks.getCurrentDomain()
                                  : nullptr;
            SetThreadPriority(kBelowNormalPriority);
            m_Thread.Start(&PreloadManager::RunThread, this, kLoadingThreadStackSize);
        }
    }

    UploadPendingTextures();

    if (PersistentManager* persistentManager = PersistentManagerInstance())
        persistentManager->IntegrateWithTimeBudget(GetIntegrationBudget());

    // Taken out of the slot before the work: a step run from inside the work
    // (a script that locks preloading while a level wakes) must not start it
    // a second time.
    if (PreloadManagerOperation* waiting = m_IntegrationOperation.exchange(nullptr))
    {
        m_MainThreadRunsIntegration = true;
        waiting->IntegrateMainThread();
        m_MainThreadRunsIntegration = false;
        // A claim lives only as long as the work it was taken in: the
        // loading thread takes its lock back now. Kept, it would stand in
        // for the main thread's own lock later and leave that held for good.
        if (m_LocksHeldForTheLoadingThread != 0)
        {
            ErrorString("LockPreloading was called during a load's main-thread work (a level's Awake or OnEnable) "
                        "without its UnlockPreloading there; the loading lock is released with the work.");
            m_LocksHeldForTheLoadingThread = 0;
        }
        m_IntegrationFinished.store(true);
        m_IntegrationSemaphore.Signal();
    }

    ProcessFinishedOperations();
}

void PreloadManager::ProcessFinishedOperations()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        finished.swap(m_FinishedOperations);
    }
    // Without the lock: completions may queue new operations.
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCoroutine();
        operation->Release();
    }
}

void PreloadManager::Update()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        if (m_CurrentOperation != nullptr)
            mustComplete = mustComplete || m_CurrentOperation->MustCompleteNextFrame();
    }
    if (m_EveryFrameWaits)
    {
        WaitForAllOperations();
        // The operations that finished during the wait complete now, not a
        // frame later.
        UpdateStep();
    }
    else if (mustComplete)
        WaitForAllOperations();
    else
        UpdateStep();
}

bool PreloadManager::IsLoadingOrQueued()
{
    if (m_LoadingMutex.IsLocked())
        return true;
    Mutex::AutoLock lock(m_QueueMutex);
    return m_CurrentOperation != nullptr || !m_Queue.empty();
}

void PreloadManager::WaitForAllOperations()
{
    while (IsLoadingOrQueued())
    {
        UpdateStep();
        PersistentManager* persistentManager = PersistentManagerInstance();
        if (persistentManager == nullptr || !persistentManager->HasThreadLoadedObjects())
            m_ProgressSignal.WaitForSignal(kWaitForAllSleepSeconds);
        else if (!persistentManager->CanIntegrateThreadLoadedObjects())
            m_ProgressSignal.WaitForSignal(kWaitForReadSleepSeconds);
    }
}

void PreloadManager::LockPreloading()
{
    const bool mainThread = IsMainThread();
    // Inside an operation's main-thread work (a script unloading a bundle
    // while a level wakes or the old one goes) the loading thread holds the
    // lock and is parked until this very work is done: nothing performs, as
    // the lock would ensure, and waiting for it would never end.
    if (mainThread && m_MainThreadRunsIntegration)
    {
        ++m_LocksHeldForTheLoadingThread;
        return;
    }
    while (!m_LoadingMutex.TryLock())
    {
        // Only the main thread may run the frame's integration; another
        // thread just waits for the lock.
        if (mainThread)
            UpdateStep();
        Thread::SleepSeconds(kLockPreloadingSleepSeconds);
    }
    if (mainThread)
        ++m_LocksHeldByTheMainThread;
}

void PreloadManager::UnlockPreloading()
{
    if (!IsMainThread())
    {
        m_LoadingMutex.Unlock();
        return;
    }
    // A claim is given up only inside the work that took it.
    if (m_MainThreadRunsIntegration && m_LocksHeldForTheLoadingThread > 0)
    {
        --m_LocksHeldForTheLoadingThread;
        return;
    }
    // The lock it would release belongs to the loading thread (a claim
    // given up with its work, then released later) or to nobody.
    if (m_LocksHeldByTheMainThread == 0)
    {
        ErrorString("UnlockPreloading without a LockPreloading of its own; the loading lock is left as it is.");
        return;
    }
    --m_LocksHeldByTheMainThread;
    m_LoadingMutex.Unlock();
}

void PreloadManager::Stop()
{
    m_QuitRequested.store(true);
    m_QueuedSignal.Signal();
    // An operation waiting for its main-thread work gets it here, so the
    // thread can finish it and see the quit request.
    while (m_Thread.IsRunning())
    {
        UpdateStep();
        Thread::SleepSeconds(kStopSleepSeconds);
    }
    m_Thread.Join(true);

    ProcessFinishedOperations();

    std::vector<PreloadManagerOperation*> abandoned;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        abandoned.swap(m_Queue);
        m_FinishedOperations.clear();
    }
    for (PreloadManagerOperation* operation : abandoned)
    {
        operation->CleanupCoroutine();
        operation->Release();
    }

    m_ManagedDomain = nullptr;
    m_QuitRequested.store(false);
}

PreloadManager& PreloadManagerInstance()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = new PreloadManager();
    return *gPreloadManager;
}

bool InitializePreloadManager()
{
    return PreloadManagerInstance().IsUsable();
}

void StopPreloadManager()
{
    if (gPreloadManager != nullptr)
        gPreloadManager->Stop();
}

void ReleasePreloadManager()
{
    if (gPreloadManager == nullptr)
        return;
    PreloadManager* manager = gPreloadManager;
    delete manager;
    gPreloadManager = nullptr;
}
