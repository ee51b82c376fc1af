#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/BaseClasses/PPtr.h"

namespace
{
const AwakeFromLoadQueue::QueueIndex kActivationOrder[AwakeFromLoadQueue::kQueueCount] = {
    AwakeFromLoadQueue::kOtherQueue,      AwakeFromLoadQueue::kRigidbodyQueue, AwakeFromLoadQueue::kComponentQueue,
    AwakeFromLoadQueue::kClassID156Queue, AwakeFromLoadQueue::kScriptQueue,
};

AwakeObserver gAwakeObserver = nullptr;

// How many entries ahead the awake walk fetches map buckets and objects.
const size_t kBucketPrefetchDistance = 32;
const size_t kObjectPrefetchDistance = 16;
} // namespace

void SetAwakeObserverForTests(AwakeObserver observer)
{
    gAwakeObserver = observer;
}

void AwakeObject(Object& object, AwakeFromLoadMode mode)
{
    if (gAwakeObserver != nullptr)
        gAwakeObserver(object, mode);
    object.Awake(mode);
}

AwakeFromLoadQueue::QueueIndex AwakeFromLoadQueue::QueueForClassID(int classID)
{
    if (classID == kMonoBehaviourClassID)
        return kScriptQueue;
    if (classID == kReservedClassID156)
        return kClassID156Queue;
    if (classID == kRigidbodyClassID)
        return kRigidbodyQueue;
    if (classID == kGameObjectClassID)
        return kComponentQueue;
    return Object::IsClassDerivedFrom(classID, kComponentClassID) ? kComponentQueue : kOtherQueue;
}

void AwakeFromLoadQueue::Reserve(size_t n)
{
    for (std::vector<int>& queue : m_Queues)
        queue.reserve(n);
}

void AwakeFromLoadQueue::Add(Object* object)
{
    if (object == nullptr)
        return;
    m_Queues[QueueForClassID(object->ClassID())].push_back(object->GetInstanceID());
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    for (const std::vector<int>& queue : m_Queues)
    {
        if (!queue.empty())
            return false;
    }
    return true;
}

void AwakeFromLoadQueue::AwakeQueue(std::vector<int>& queue, AwakeFromLoadMode mode)
{
    // Walked by index: an activation hook may destroy objects of later
    // entries, which then resolve to null and are skipped.
    for (size_t i = 0; i < queue.size(); ++i)
    {
        // The misses of later entries overlap this one's awake: the map
        // bucket of one far ahead, the object of a nearer one (its bucket is
        // in by then). Only fetched: the look-up ahead changes nothing.
        if (i + kBucketPrefetchDistance < queue.size())
            PrefetchInstanceIDSlot(queue[i + kBucketPrefetchDistance]);
        if (i + kObjectPrefetchDistance < queue.size())
            PrefetchObject(InstanceIDToObjectIfLoaded(queue[i + kObjectPrefetchDistance]));
        Object* object = PPtr<Object>::FromInstanceID(queue[i]).Dereference();
        if (object != nullptr)
            AwakeObject(*object, mode);
    }
}

void AwakeFromLoadQueue::AwakeAll(AwakeFromLoadMode mode)
{
    for (QueueIndex index : kActivationOrder)
    {
        std::vector<int>& queue = m_Queues[index];
        // A level's objects arrive in instance-ID order already.
        if (!std::is_sorted(queue.begin(), queue.end()))
            std::sort(queue.begin(), queue.end());
        AwakeQueue(queue, mode);
    }
}

void AwakeFromLoadQueue::AwakeAllUnsorted(AwakeFromLoadMode mode)
{
    for (QueueIndex index : kActivationOrder)
        AwakeQueue(m_Queues[index], mode);
}
