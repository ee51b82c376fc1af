// The deletion step of asset unloading, called directly with the IDs the
// walk would hand it.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Support/EngineClasses.h"

namespace
{
// Holds the object ID map's lock for the whole step and releases it on return, so the tests look
// IDs up again only after the lock is gone.
void RunStep(const std::vector<int>& ids, int classID)
{
    ObjectIDMapLock lock;
    UnloadUnusedObjectsOfClass(ids, classID);
}
} // namespace

TEST(DeletionStep, KeepsWhatTheWalkReachedOrMarkedAndDestroysOnlyTheClass)
{
    EnsureEngineClassRegistry();
    struct Case
    {
        const char* name;
        int hideFlags;
        int mark;
        int classID;
        bool cube; // a class derived from Texture2D
        bool survives;
    };
    // The mark 0 stands for an object the walk did not reach. 13 is 8 + 4 + 1 and so contains the
    // 4 of the row below it; both keep the object. Object's class ID covers every class,
    // Texture2D's also covers the derived Cubemap, and RenderTexture's leaves a Texture2D alone.
    const Case cases[] = {
        {"unreached plain texture", 0, 0, Object::kClassID, false, false},
        {"engine's own hidden object", 13, 0, Object::kClassID, false, true},
        {"temporary buffer flags", 4, 0, Object::kClassID, false, true},
        {"reached bit among others", 0, GarbageCollector::kUsed | GarbageCollector::kVisited, Object::kClassID,
         false, true},
        {"derived class under 28", 0, 0, Texture2D::kClassID, true, false},
        {"other class under 84", 0, 0, RenderTexture::kClassID, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both arms are cast to Object* because the conditional operator needs one common type.
        Object* object = c.cube ? static_cast<Object*>(Object::Produce<Cubemap>())
                                : static_cast<Object*>(Object::Produce<Texture2D>());
        object->SetHideFlags(c.hideFlags);
        object->SetMark(c.mark);
        // Read before the step, since the object may be destroyed by it; from then on only the ID
        // is used to ask whether it still exists.
        const int id = object->GetInstanceID();
        const std::vector<int> ids = {id};
        RunStep(ids, c.classID);
        EXPECT_EQ(c.survives, InstanceIDToObjectIfLoaded(id) != nullptr);
        EXPECT_EQ(1u, ids.size());
        // A survivor is deleted here so that no row leaves an object behind.
        if (Object* left = InstanceIDToObjectIfLoaded(id))
            DeleteObject(left);
    }

    // An empty list and IDs not in memory (one destroyed earlier in the call) are skipped.
    RunStep({}, Object::kClassID);
    Object* texture = Object::Produce<Texture2D>();
    const int id = texture->GetInstanceID();
    RunStep({id, id, 987654321}, Object::kClassID);
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(id));
}
