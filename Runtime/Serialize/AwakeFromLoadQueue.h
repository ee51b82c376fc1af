#pragma once
// Activates many objects that entered the world together in a fixed class
// order: assets and managers first, then rigid bodies, then game objects and
// the other components, then class 156, and script components last, so that
// each hook sees the objects it depends on already awake.

#include <cstddef>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"

// Runs the object's activation hook with the mode alone (single objects the
// loader reads or integrates).
void AwakeObject(Object& object, AwakeFromLoadMode mode);

// Sees every activation that goes through AwakeObject, before the hook runs:
// tests record the loader's activation order with it. Null by default.
typedef void (*AwakeObserver)(Object& object, AwakeFromLoadMode mode);
void SetAwakeObserverForTests(AwakeObserver observer);

class AwakeFromLoadQueue
{
public:
    enum
    {
        kGameObjectClassID = 1,
        kComponentClassID = 2,
        kRigidbodyClassID = 54,
        kMonoBehaviourClassID = 114,
        kReservedClassID156 = 156,
    };

    enum QueueIndex
    {
        kOtherQueue = 0,
        kComponentQueue,
        kClassID156Queue,
        kScriptQueue,
        kRigidbodyQueue,
        kQueueCount
    };

    // Room for n entries in each queue, so that filling never reallocates.
    void Reserve(size_t n);
    // Null is ignored.
    void Add(Object* object);
    // Each queue sorted by instance ID, then activated, before the next one.
    void AwakeAll(AwakeFromLoadMode mode);
    // The same queue order, each queue in the order of adding.
    void AwakeAllUnsorted(AwakeFromLoadMode mode);

    static QueueIndex QueueForClassID(int classID);
    const std::vector<int>& GetQueue(QueueIndex index) const { return m_Queues[index]; }
    bool IsEmpty() const;

private:
    void AwakeQueue(std::vector<int>& queue, AwakeFromLoadMode mode);

    // Fields in the order other, component, class 156, script, rigid body.
    std::vector<int> m_Queues[kQueueCount];
};
