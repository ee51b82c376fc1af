/*
 * Runs per-frame callbacks over behaviours grouped by execution order, lowest number first. New
 * nodes wait in a pending list until the next pass begins, when IntegrateLists moves them to the
 * active list that CommonUpdate walks. Each manager differs only in the callback it passes. The
 * four managers live in global slots, filled on first access and emptied by
 * DestroyBehaviourManagers.
 */
#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

BaseBehaviourManager::~BaseBehaviourManager()
{
    // IntrusiveList's destructor unlinks every node still listed.
}

void BaseBehaviourManager::AddToPendingList(BehaviourListNode& node, int executionOrder)
{
    // Indexing creates the entry for an execution order not seen before. A node added during a
    // pass gets its first call in the next one.
    m_Lists[executionOrder].pending.PushBack(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (std::map<int, Lists>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        it->second.active.Append(it->second.pending);
}

template <class CallFunction> void BaseBehaviourManager::CommonUpdate(CallFunction call)
{
    IntegrateLists();
    // Map iterators stay valid while new execution orders are inserted during
    // the pass; such an entry is visited with an empty active list.
    for (std::map<int, Lists>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        IntrusiveList remaining;
        remaining.Swap(it->second.active);
        // Takes the first node afresh each round instead of holding an iterator. With A, B, C
        // remaining, if A's call unlinks B, the next round finds C.
        while (!remaining.IsEmpty())
        {
            BehaviourListNode& node = static_cast<BehaviourListNode&>(*remaining.GetFirst());
            // Moves the node out of remaining, which lets the loop end, and does so before the
            // call so that it stays listed for the next pass.
            it->second.active.PushBack(node);
            // The behaviour may detach or delete itself; the node is not touched afterwards.
            call(*node.owner);
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

void UpdateManager::Update()
{
    CommonUpdate([](Behaviour& behaviour) { behaviour.Update(); });
}

namespace
{
BaseBehaviourManager* gBehaviourManager = nullptr;
BaseBehaviourManager* gFixedBehaviourManager = nullptr;
BaseBehaviourManager* gLateBehaviourManager = nullptr;
BaseBehaviourManager* gUpdateManager = nullptr;

// Takes the slot by reference so that the new manager is stored in the global itself.
template <class T> BaseBehaviourManager& EnsureManager(BaseBehaviourManager*& slot)
{
    if (slot == nullptr)
        slot = new T();
    return *slot;
}
} // namespace

BaseBehaviourManager& BehaviourManagerInstance()
{
    return EnsureManager<BehaviourManager>(gBehaviourManager);
}

BaseBehaviourManager& FixedBehaviourManagerInstance()
{
    return EnsureManager<FixedBehaviourManager>(gFixedBehaviourManager);
}

BaseBehaviourManager& LateBehaviourManagerInstance()
{
    return EnsureManager<LateBehaviourManager>(gLateBehaviourManager);
}

BaseBehaviourManager& UpdateManagerInstance()
{
    return EnsureManager<UpdateManager>(gUpdateManager);
}

void CreateBehaviourManagers()
{
    BehaviourManagerInstance();
    FixedBehaviourManagerInstance();
    LateBehaviourManagerInstance();
    UpdateManagerInstance();
}

void DestroyBehaviourManagers()
{
    delete gBehaviourManager;
    delete gFixedBehaviourManager;
    delete gLateBehaviourManager;
    delete gUpdateManager;
    // Without these resets the accessors would return deleted managers; with null slots, the next
    // access builds new ones.
    gBehaviourManager = nullptr;
    gFixedBehaviourManager = nullptr;
    gLateBehaviourManager = nullptr;
    gUpdateManager = nullptr;
}
