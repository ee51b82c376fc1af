#include <gtest/gtest.h>

#include <cerrno>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"

namespace
{
// What happened to the operations of one test, in order, from any thread.
class EventLog
{
public:
    void Add(const std::string& event)
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Events.push_back(event);
    }
    std::vector<std::string> Events()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Events;
    }
    bool Has(const std::string& event)
    {
        std::vector<std::string> events = Events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }

private:
    Mutex m_Mutex;
    std::vector<std::string> m_Events;
};

class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(const std::string& name, EventLog& log, bool integrates = false, bool mustComplete = false)
        : m_Name(name), m_Log(log), m_Integrates(integrates), m_MustComplete(mustComplete)
    {
    }
    ~RecordingOperation() override { m_Log.Add("delete " + m_Name); }

    void Perform() override
    {
        while (gate != nullptr && !gate->load())
            Thread::SleepSeconds(0.001);
        m_Log.Add("perform " + m_Name);
        if (!m_Integrates)
        {
            SetProgress(1.0f);
            SetDone();
        }
        performed.store(true);
    }
    void IntegrateMainThread() override
    {
        m_Log.Add("integrate " + m_Name);
        SetProgress(1.0f);
        SetDone();
    }
    bool HasIntegrateMainThread() override { return m_Integrates; }
    bool MustCompleteNextFrame() override { return m_MustComplete; }

    // Installs a waiter whose callbacks report to the log under the operation's name.
    void Wait(Object* waitingObject)
    {
        SetFinishCallback(&RecordingOperation::Completion, waitingObject, this, &RecordingOperation::Cleanup);
    }

    std::atomic<bool> performed{false};
    // When set, Perform waits until it turns true.
    std::atomic<bool>* gate = nullptr;

private:
    static void Completion(Object*, void* userData)
    {
        RecordingOperation* self = static_cast<RecordingOperation*>(userData);
        self->m_Log.Add("complete " + self->m_Name);
    }
    static void Cleanup(void* userData)
    {
        RecordingOperation* self = static_cast<RecordingOperation*>(userData);
        self->m_Log.Add("cleanup " + self->m_Name);
    }

    std::string m_Name;
    EventLog& m_Log;
    bool m_Integrates;
    bool m_MustComplete;
};

class PreloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        ReleasePreloadManager();
        m_Waiter = Object::Produce<TextAsset>();
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        for (RecordingOperation* operation : m_Operations)
            operation->Release();
        if (m_Waiter != nullptr)
            DeleteObject(m_Waiter);
    }

    // Queued, with the test holding the creator's reference.
    RecordingOperation* Queue(const std::string& name, int priority = 0, bool integrates = false,
                              bool mustComplete = false)
    {
        RecordingOperation* operation = new RecordingOperation(name, m_Log, integrates, mustComplete);
        operation->SetPriority(priority);
        operation->Wait(m_Waiter);
        m_Operations.push_back(operation);
        PreloadManagerInstance().AddToQueue(operation);
        return operation;
    }

    std::vector<std::string> Performed()
    {
        std::vector<std::string> performed;
        for (const std::string& event : m_Log.Events())
        {
            if (event.compare(0, 8, "perform ") == 0)
                performed.push_back(event.substr(8));
        }
        return performed;
    }

    EventLog m_Log;
    std::vector<RecordingOperation*> m_Operations;
    Object* m_Waiter = nullptr;
};
} // namespace

TEST_F(PreloadManagerTest, HigherPriorityRunsFirstAndEqualPrioritiesInQueueOrder)
{
    Queue("first", 1);
    Queue("second", 1);
    Queue("overtaking", 2);
    Queue("low", 0);

    PreloadManager& manager = PreloadManagerInstance();
    manager.WaitForAllOperations();
    manager.UpdateStep();

    EXPECT_EQ((std::vector<std::string>{"overtaking", "first", "second", "low"}), Performed());
    for (RecordingOperation* operation : m_Operations)
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
        // The queue's reference is gone once the completion ran.
        EXPECT_EQ(1, operation->GetRefCount());
    }
    EXPECT_TRUE(m_Log.Has("complete first"));
    EXPECT_TRUE(m_Log.Has("cleanup first"));
    EXPECT_FALSE(manager.IsLoadingOrQueued());
}

TEST_F(PreloadManagerTest, IntegrationBudgetFollowsTheLoadingThreadPriority)
{
    PreloadManager& manager = PreloadManagerInstance();
    // A priority set before the thread exists is replaced when it starts.
    manager.SetThreadPriority(kHighPriority);
    EXPECT_FLOAT_EQ(0.050f, manager.GetIntegrationBudget());
    Queue("start");
    manager.UpdateStep();
    EXPECT_TRUE(manager.IsThreadRunning());
    EXPECT_EQ(1, manager.GetThreadPriority());
    EXPECT_FLOAT_EQ(0.004f, manager.GetIntegrationBudget());

    const struct
    {
        int priority;
        float budgetSeconds;
    } cases[] = {{0, 0.002f}, {1, 0.004f}, {2, 0.010f}, {3, 0.004f}, {4, 0.050f}, {5, 0.004f}, {-1, 0.004f}};
    for (const auto& c : cases)
    {
        manager.SetThreadPriority(c.priority);
        EXPECT_EQ(c.priority, manager.GetThreadPriority());
        EXPECT_FLOAT_EQ(c.budgetSeconds, manager.GetIntegrationBudget()) << "priority " << c.priority;
    }
    manager.WaitForAllOperations();
}

TEST_F(PreloadManagerTest, MustCompleteOperationMakesTheFrameWaitForTheWholeQueue)
{
    // Both need the main thread, so only a frame that waits can finish them.
    RecordingOperation* other = Queue("other", 1, true);
    RecordingOperation* mustComplete = Queue("must", 0, true, true);

    PreloadManager& manager = PreloadManagerInstance();
    manager.Update();

    EXPECT_TRUE(other->IsDone());
    EXPECT_TRUE(mustComplete->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    EXPECT_EQ((std::vector<std::string>{"other", "must"}), Performed());
    EXPECT_TRUE(m_Log.Has("integrate other"));
    EXPECT_TRUE(m_Log.Has("integrate must"));
}

namespace
{
// Operations that count the loads begun and, during their main-thread
// work, watch for the next one beginning alongside it.
struct HandOffRecord
{
    std::atomic<int> performsBegun{0};
    int overlaps = 0;
};

class HandOffOperation : public PreloadManagerOperation
{
public:
    explicit HandOffOperation(HandOffRecord& record) : m_Record(record) {}

    void Perform() override { m_Record.performsBegun.fetch_add(1); }
    void IntegrateMainThread() override
    {
        // The main-thread work of a level change or an unload takes a while;
        // a load begun meanwhile would read beside it.
        const int begun = m_Record.performsBegun.load();
        for (int poll = 0; poll < 2000 && m_Record.performsBegun.load() == begun; ++poll)
            std::this_thread::yield();
        if (m_Record.performsBegun.load() != begun)
            ++m_Record.overlaps;
        SetProgress(1.0f);
        SetDone();
    }
    bool HasIntegrateMainThread() override { return true; }

private:
    HandOffRecord& m_Record;
};
} // namespace

// The loading thread goes on only once the main thread has finished an
// operation's main-thread work, however quickly the main thread took it up:
// a level read while an unload still runs skips the assets the unload is
// about to free.
TEST_F(PreloadManagerTest, NoOperationPerformsWhileTheOneBeforeIsIntegrating)
{
    HandOffRecord record;
    std::vector<HandOffOperation*> operations;
    PreloadManager& manager = PreloadManagerInstance();
    for (int i = 0; i < 200; ++i)
    {
        HandOffOperation* operation = new HandOffOperation(record);
        operations.push_back(operation);
        manager.AddToQueue(operation);
    }

    // The main thread looks for work without pausing, so it takes each
    // hand-over up the moment the loading thread offers it.
    while (manager.IsLoadingOrQueued())
        manager.UpdateStep();
    manager.UpdateStep();

    EXPECT_EQ(200, record.performsBegun.load());
    EXPECT_EQ(0, record.overlaps);
    for (HandOffOperation* operation : operations)
    {
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }
}

namespace
{
// An operation whose main-thread work is the test's own.
class WorkOperation : public PreloadManagerOperation
{
public:
    WorkOperation(EventLog& log, std::function<void()> work) : m_Log(log), m_Work(std::move(work)) {}

    void Perform() override { m_Log.Add("perform work"); }
    void IntegrateMainThread() override
    {
        m_Work();
        SetProgress(1.0f);
        SetDone();
    }
    bool HasIntegrateMainThread() override { return true; }

private:
    EventLog& m_Log;
    std::function<void()> m_Work;
};
} // namespace

// A script unloading a bundle while a level wakes locks preloading from
// inside the level's main-thread work, while the loading thread holds the
// lock and waits for that work. The lock returns at once, nothing performs
// until the work is over, and a lock taken on another thread meanwhile waits
// for the work as before.
TEST_F(PreloadManagerTest, LockingPreloadingFromTheMainThreadWorkReturnsAndNothingPerformsMeanwhile)
{
    PreloadManager& manager = PreloadManagerInstance();
    std::atomic<bool> otherThreadTrying{false};
    std::atomic<bool> otherThreadLocked{false};
    std::thread otherThread;
    RecordingOperation* next = nullptr;
    WorkOperation* work = new WorkOperation(m_Log, [&]() {
        otherThread = std::thread([&]() {
            otherThreadTrying.store(true);
            manager.LockPreloading();
            otherThreadLocked.store(true);
            manager.UnlockPreloading();
        });
        while (!otherThreadTrying.load())
            std::this_thread::yield();

        // A second unload of the bundle in the same callback locks again.
        manager.LockPreloading();
        manager.LockPreloading();
        m_Log.Add("locked");
        // Time for the loading thread or the other one to go on, were either free to.
        for (int poll = 0; poll < 200 && !next->performed.load() && !otherThreadLocked.load(); ++poll)
            Thread::SleepSeconds(0.0005);
        manager.UnlockPreloading();
        manager.UnlockPreloading();
        m_Log.Add(next->performed.load() ? "next performed during the work" : "unlocked");
        m_Log.Add(otherThreadLocked.load() ? "other thread locked during the work" : "other thread waits");
    });
    manager.AddToQueue(work);
    next = Queue("next");

    manager.WaitForAllOperations();
    manager.UpdateStep();
    otherThread.join();

    EXPECT_EQ((std::vector<std::string>{"perform work", "locked", "unlocked", "other thread waits", "perform next",
                                        "complete next", "cleanup next"}),
              m_Log.Events());
    EXPECT_TRUE(work->IsDone());
    EXPECT_TRUE(next->IsDone());
    EXPECT_TRUE(otherThreadLocked.load());
    // Outside the work the main thread's lock is the loading lock itself:
    // it keeps the next operation from performing.
    manager.LockPreloading();
    RecordingOperation* blocked = Queue("blocked");
    for (int i = 0; i < 5; ++i)
        manager.UpdateStep();
    EXPECT_FALSE(blocked->performed.load());
    manager.UnlockPreloading();
    manager.WaitForAllOperations();
    EXPECT_TRUE(blocked->IsDone());
    work->Release();
}

TEST_F(PreloadManagerTest, StopFinishesTheWaitingOperationAndOnlyCleansUpTheQueuedOnes)
{
    PreloadManager& manager = PreloadManagerInstance();
    std::atomic<bool> gate{false};
    RecordingOperation* running = Queue("running", 0, true);
    running->gate = &gate;
    RecordingOperation* queuedA = Queue("queuedA");
    RecordingOperation* queuedB = Queue("queuedB");
    manager.UpdateStep();
    // Opened only after the step, so that the running operation's
    // main-thread work is given by Stop alone.
    gate.store(true);
    while (!running->performed.load())
        Thread::SleepSeconds(0.001);

    manager.Stop();

    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_TRUE(running->IsDone());
    EXPECT_TRUE(m_Log.Has("integrate running"));
    EXPECT_TRUE(m_Log.Has("complete running"));
    for (RecordingOperation* queued : {queuedA, queuedB})
    {
        EXPECT_FALSE(queued->performed.load());
        EXPECT_FALSE(queued->IsDone());
        EXPECT_EQ(1, queued->GetRefCount());
    }
    EXPECT_TRUE(m_Log.Has("cleanup queuedA"));
    EXPECT_TRUE(m_Log.Has("cleanup queuedB"));
    EXPECT_FALSE(m_Log.Has("complete queuedA"));
    EXPECT_FALSE(m_Log.Has("complete queuedB"));
    EXPECT_FALSE(manager.IsLoadingOrQueued());

    // Work queued after a stop starts the thread again.
    RecordingOperation* later = Queue("later");
    manager.WaitForAllOperations();
    manager.UpdateStep();
    EXPECT_TRUE(later->IsDone());
    EXPECT_TRUE(m_Log.Has("complete later"));
}

TEST_F(PreloadManagerTest, NothingPerformsWhilePreloadingIsLocked)
{
    PreloadManager& manager = PreloadManagerInstance();
    manager.LockPreloading();
    RecordingOperation* operation = Queue("blocked");
    for (int i = 0; i < 5; ++i)
    {
        manager.UpdateStep();
        Thread::SleepSeconds(0.005);
    }
    EXPECT_TRUE(manager.IsThreadRunning());
    EXPECT_FALSE(operation->performed.load());
    manager.UnlockPreloading();
    manager.WaitForAllOperations();
    EXPECT_TRUE(operation->IsDone());
}

TEST_F(PreloadManagerTest, WithoutItsSemaphoreTheManagerRefusesToRun)
{
    ReleasePreloadManager();
    LogCapture log;
    Semaphore::FailNextCreateForTests(ENOMEM);
    EXPECT_FALSE(InitializePreloadManager());
    EXPECT_TRUE(log.Contains("Failed to open a semaphore (errno:12)\n"));
    EXPECT_TRUE(log.Contains("The preload manager cannot start: its integration semaphore could not be created. "
                             "Loading in the background is disabled."));

    PreloadManager& manager = PreloadManagerInstance();
    EXPECT_FALSE(manager.IsUsable());
    RecordingOperation* operation = Queue("refused", 0, false, true);
    EXPECT_TRUE(log.Contains("The preload manager is not running; the loading operation was not queued."));
    EXPECT_EQ(1, operation->GetRefCount());
    // Nothing is queued, so a frame does not wait for it.
    manager.Update();
    manager.WaitForAllOperations();
    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_FALSE(operation->performed.load());

    ReleasePreloadManager();
    EXPECT_TRUE(InitializePreloadManager());
}

TEST_F(PreloadManagerTest, AsyncOperationCallbacksAndReferenceCount)
{
    EventLog log;
    RecordingOperation* operation = new RecordingOperation("op", log);
    EXPECT_EQ(1, operation->GetRefCount());
    operation->AddRef();
    EXPECT_EQ(2, operation->GetRefCount());

    // A waiter destroyed before completion is not called; its cleanup runs.
    Object* doomed = Object::Produce<TextAsset>();
    operation->Wait(doomed);
    DeleteObject(doomed);
    operation->InvokeCoroutine();
    EXPECT_EQ((std::vector<std::string>{"cleanup op"}), log.Events());
    EXPECT_FALSE(operation->HasCompletionCallback());
    // Once cleared, nothing runs again.
    operation->InvokeCoroutine();
    operation->CleanupCoroutine();
    EXPECT_EQ(1u, log.Events().size());

    operation->Wait(m_Waiter);
    operation->InvokeCoroutine();
    EXPECT_TRUE(log.Has("complete op"));

    operation->Wait(m_Waiter);
    operation->SetFinishCallback(nullptr, nullptr, nullptr, nullptr);
    operation->CleanupCoroutine();
    EXPECT_EQ(3u, log.Events().size());

    operation->Release();
    EXPECT_FALSE(log.Has("delete op"));
    operation->Release();
    EXPECT_TRUE(log.Has("delete op"));
}

// A claim of the loading lock taken in a level's main-thread work (a
// script's OnEnable) and given up later (a coroutine's): it ends with the
// work, reported, so that the main thread's own lock taken afterwards is
// released by its own unlock, and the late unlock changes nothing.
TEST_F(PreloadManagerTest, AClaimOfTheLoadingLockEndsWithTheWorkThatTookIt)
{
    PreloadManager& manager = PreloadManagerInstance();
    LogCapture log;
    WorkOperation* work = new WorkOperation(m_Log, [&]() { manager.LockPreloading(); });
    manager.AddToQueue(work);
    manager.WaitForAllOperations();
    manager.UpdateStep();
    ASSERT_TRUE(work->IsDone());
    EXPECT_EQ(log.Count("LockPreloading was called during a load's main-thread work (a level's Awake or OnEnable) "
                        "without its UnlockPreloading there; the loading lock is released with the work."),
              1u);

    // The main thread's own lock, then its unlock: the next load runs.
    manager.LockPreloading();
    RecordingOperation* held = Queue("held");
    for (int i = 0; i < 5; ++i)
        manager.UpdateStep();
    EXPECT_FALSE(held->performed.load());
    manager.UnlockPreloading();
    manager.WaitForAllOperations();
    EXPECT_TRUE(held->IsDone());

    // The coroutine's late unlock: no lock of its own to give up.
    manager.UnlockPreloading();
    EXPECT_EQ(log.Count("UnlockPreloading without a LockPreloading of its own; the loading lock is left as it is."),
              1u);
    RecordingOperation* after = Queue("after");
    manager.WaitForAllOperations();
    EXPECT_TRUE(after->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    work->Release();
}
