// The player loop's own cost: frames per second of an empty loop (no
// rendering, no pacing), and the cost per frame with 1,000 behaviours in
// every update pass.

#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/BaseAllocator.h"

namespace
{
double gClock = 0.0;
// 60 frames per second of game time, whatever the machine's speed, so every
// frame runs one fixed step.
double BenchClock()
{
    return gClock;
}

// A behaviour in the Update, FixedUpdate, LateUpdate and fourth passes whose
// callbacks do nothing.
class EmptyBehaviour : public Behaviour
{
public:
    EmptyBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
        : Behaviour(allocator, mode), m_Update(this), m_Fixed(this), m_Late(this), m_Fourth(this)
    {
    }
    void AttachToManagers() override
    {
        BehaviourManagerInstance().AddToPendingList(m_Update, 0);
        FixedBehaviourManagerInstance().AddToPendingList(m_Fixed, 0);
        LateBehaviourManagerInstance().AddToPendingList(m_Late, 0);
        UpdateManagerInstance().AddToPendingList(m_Fourth, 0);
    }
    void DetachFromManagers() override
    {
        m_Update.RemoveFromList();
        m_Fixed.RemoveFromList();
        m_Late.RemoveFromList();
        m_Fourth.RemoveFromList();
    }
    void Update() override { benchmark::ClobberMemory(); }
    void FixedUpdate() override { benchmark::ClobberMemory(); }
    void LateUpdate() override { benchmark::ClobberMemory(); }

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_Fixed;
    BehaviourListNode m_Late;
    BehaviourListNode m_Fourth;
};

// The engine with the managers the loop reads: time, input and delayed calls.
void EnsurePlayerEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    TimeManager::SetRealTimeFunction(&BenchClock);
    GlobalManagerTable& table = GetGlobalManagerTable();
    for (int slot : {int(kTimeManagerSlot), int(kInputManagerSlot), int(kDelayedCallManagerSlot)})
    {
        Object* manager = Object::CreateObjectOfClass(table.classIDs[slot]);
        manager->Reset();
        manager->Awake(kDefaultAwakeFromLoad);
        table.managers[slot] = static_cast<GameManager*>(manager);
    }
    ResetPlayerLoopState();
}

void RunFrames(benchmark::State& state)
{
    for (auto _ : state)
    {
        gClock += 1.0 / 60.0;
        PlayerLoop(false, true);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

static void BM_EmptyPlayerLoop(benchmark::State& state)
{
    EnsurePlayerEngine();
    RunFrames(state);
}
BENCHMARK(BM_EmptyPlayerLoop);

static void BM_PlayerLoopWithBehaviours(benchmark::State& state)
{
    EnsurePlayerEngine();
    GameObject* gameObject = NewGameObjectWithComponents("Behaviours", "Transform", nullptr);
    BaseAllocator* allocator = &GetNivexDefaultAllocator();
    for (int i = 0; i < state.range(0); ++i)
    {
        void* memory = allocator->Allocate(sizeof(EmptyBehaviour));
        EmptyBehaviour* behaviour = new (memory) EmptyBehaviour(allocator, kCreateObjectDefault);
        Object::AssignNewInstanceID(behaviour);
        gameObject->AttachComponent(*behaviour);
    }
    RunFrames(state);
    DestroyObjectImmediate(gameObject);
}
BENCHMARK(BM_PlayerLoopWithBehaviours)->Arg(1000);
