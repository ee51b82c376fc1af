#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Support/EngineClasses.h"

namespace
{
struct AwakeRecord
{
    int instanceID;
    int mode;
};
std::vector<AwakeRecord> gAwakeLog;

// Stands in for an object of any engine class: the queue files objects by
// their class ID alone, and the activation hook is observed.
class RecordingObject : public Object
{
public:
    RecordingObject(BaseAllocator* allocator, int classID) : Object(allocator), m_ClassID(classID) {}
    int ClassID() const override { return m_ClassID; }
    void Awake(AwakeFromLoadMode mode) override { gAwakeLog.push_back({GetInstanceID(), int(mode)}); }

private:
    int m_ClassID;
};

enum
{
    kGameObject = 1,
    kTransform = 4,
    kMaterial = 21,
    kTexture2D = 28,
    kMesh = 43,
    kRigidbody = 54,
    kBoxCollider = 65,
    kMonoBehaviour = 114,
};

class AwakeFromLoadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        gAwakeLog.clear();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObjectLocked(object);
        gAwakeLog.clear();
    }

    Object* Make(int classID, int instanceID)
    {
        BaseAllocator& allocator = GetNivexDefaultAllocator();
        void* memory = allocator.Allocate(sizeof(RecordingObject));
        // Placement new builds the object in memory taken from the same allocator that its
        // constructor is given.
        Object* object = new (memory) RecordingObject(&allocator, classID);
        object->SetInstanceID(instanceID);
        Object::AddToIDMap(object);
        m_Objects.push_back(object);
        return object;
    }

    void Destroy(Object* object)
    {
        // The object leaves the list first, or TearDown would delete it a second time. It must be
        // one that Make returned and that is still listed, since erasing the end iterator is
        // undefined.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), object));
        DeleteObjectLocked(object);
    }

    static std::vector<int> AwakenedIDs()
    {
        std::vector<int> ids;
        for (const AwakeRecord& record : gAwakeLog)
            ids.push_back(record.instanceID);
        return ids;
    }

    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(AwakeFromLoadQueueTest, ClassesGoToTheirQueues)
{
    struct Case
    {
        int classID;
        AwakeFromLoadQueue::QueueIndex queue;
    } cases[] = {
        {kMonoBehaviour, AwakeFromLoadQueue::kScriptQueue},
        {kRigidbody, AwakeFromLoadQueue::kRigidbodyQueue},
        {156, AwakeFromLoadQueue::kClassID156Queue},
        {kGameObject, AwakeFromLoadQueue::kComponentQueue},
        {kTransform, AwakeFromLoadQueue::kComponentQueue},
        {kBoxCollider, AwakeFromLoadQueue::kComponentQueue},
        {kMaterial, AwakeFromLoadQueue::kOtherQueue},
        {kTexture2D, AwakeFromLoadQueue::kOtherQueue},
        {kMesh, AwakeFromLoadQueue::kOtherQueue},
        {0, AwakeFromLoadQueue::kOtherQueue},
        {-1, AwakeFromLoadQueue::kOtherQueue},
        {5000, AwakeFromLoadQueue::kOtherQueue},
    };
    // The rows for 0, -1 and 5000 show that an ID without a queue of its own, even a negative one,
    // falls to kOtherQueue.
    for (const Case& c : cases)
        EXPECT_EQ(c.queue, AwakeFromLoadQueue::QueueForClassID(c.classID)) << "class " << c.classID;
}

TEST_F(AwakeFromLoadQueueTest, AwakeAllRunsQueuesInClassOrderEachSortedByID)
{
    // A level's objects added in a scrambled order.
    AwakeFromLoadQueue queue;
    queue.Reserve(8);
    queue.Add(Make(kMonoBehaviour, 30));
    queue.Add(Make(kMonoBehaviour, 12));
    queue.Add(Make(kRigidbody, 20));
    queue.Add(Make(kGameObject, 18));
    queue.Add(Make(kMesh, 16));
    queue.Add(Make(kTransform, 10));
    queue.Add(Make(kMaterial, 4));
    queue.Add(nullptr);

    queue.AwakeAll(kDidLoadThreaded);
    // The other queue gives 4 and 16, then come the rigidbody 20, the components 10 and 18, and
    // the scripts 12 and 30. The null entry leaves no record.
    EXPECT_EQ((std::vector<int>{4, 16, 20, 10, 18, 12, 30}), AwakenedIDs());
    for (const AwakeRecord& record : gAwakeLog)
        EXPECT_EQ(int(kDidLoadThreaded), record.mode);
}

TEST_F(AwakeFromLoadQueueTest, AwakeAllUnsortedKeepsTheOrderOfAdding)
{
    AwakeFromLoadQueue queue;
    queue.Add(Make(kMonoBehaviour, 30));
    queue.Add(Make(kMonoBehaviour, 12));
    queue.Add(Make(kTransform, 40));
    queue.Add(Make(kGameObject, 8));
    queue.Add(Make(kMaterial, 50));

    queue.AwakeAllUnsorted(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The queues still run in the same order and only the sorting inside them is gone: 50 comes
    // first, then 40 stays ahead of 8, and 30 ahead of 12.
    EXPECT_EQ((std::vector<int>{50, 40, 8, 30, 12}), AwakenedIDs());
    EXPECT_EQ(int(kInstantiateOrCreateFromCodeAwakeFromLoad), gAwakeLog.front().mode);
}

TEST_F(AwakeFromLoadQueueTest, ObjectsDestroyedBeforeActivationAreSkipped)
{
    AwakeFromLoadQueue queue;
    Object* gone = Make(kGameObject, 6);
    queue.Add(Make(kMaterial, 2));
    queue.Add(gone);
    queue.Add(Make(kTransform, 8));
    // The object dies after it was added, so the queue still has an entry for it when AwakeAll
    // runs and has to pass over it.
    Destroy(gone);

    queue.AwakeAll(kDidLoadThreaded);
    EXPECT_EQ((std::vector<int>{2, 8}), AwakenedIDs());
}
