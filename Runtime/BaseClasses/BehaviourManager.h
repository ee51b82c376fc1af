#pragma once
// The per-frame lists of behaviours, keyed by execution order. A behaviour
// joins a pending list and takes part from the next pass on; a pass walks the
// execution orders in ascending order and calls each behaviour once.

#include <map>

#include "Runtime/Utilities/IntrusiveList.h"

class Behaviour;

// A behaviour's membership in one manager (one node per manager it joins).
struct BehaviourListNode : public IntrusiveListNode
{
    explicit BehaviourListNode(Behaviour* owner_) : owner(owner_) {}
    Behaviour* owner;
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() {}
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // Runs one pass.
    virtual void Update() = 0;

    void AddToPendingList(BehaviourListNode& node, int executionOrder);
    // Unlinks the node from whichever list holds it.
    void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }
    void IntegrateLists();

protected:
    template <class CallFunction> void CommonUpdate(CallFunction call);

private:
    struct Lists
    {
        IntrusiveList active;
        IntrusiveList pending;
    };
    // Entries are created on first use of an execution order and kept.
    std::map<int, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// A second Update pass later in the frame.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The four managers; each is created on first use if the class callbacks have
// not created it yet, so that attaching never finds a manager missing.
BaseBehaviourManager& BehaviourManagerInstance();
BaseBehaviourManager& FixedBehaviourManagerInstance();
BaseBehaviourManager& LateBehaviourManagerInstance();
BaseBehaviourManager& UpdateManagerInstance();

// Created in the order BehaviourManager, FixedBehaviourManager,
// LateBehaviourManager, UpdateManager; deleting empties every list.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
