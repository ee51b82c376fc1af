/*
 * Tests the map from instance IDs to objects: how IDs are handed out, when an object enters and
 * leaves the map, and how references turn an ID back into an object. A recording provider takes
 * the place of the persistent manager, so the tests can count load and detach requests. It finds
 * only what a test lists in loadable, and those objects are created outside the map so that a
 * reference has to ask for them. A second fake plays the managed runtime and hands out wrapper
 * handles. The map and the ID counter outlive a test, so each test deletes what it creates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagedHandleServices.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Support/EngineClasses.h"

namespace
{
// Records what the object layer asks of the persistent manager.
class RecordingProvider : public PersistentObjectProvider
{
public:
    struct Detach
    {
        int instanceID;
        bool markDestroyed;
        bool wasLive;  // still in the instance-ID map when detached
    };

    Object* LoadObjectIfNeeded(int instanceID) override
    {
        // The request is noted before the lookup, so failed loads are counted as well.
        loads.push_back(instanceID);
        auto found = loadable.find(instanceID);
        return found != loadable.end() ? found->second : nullptr;
    }
    Object* LoadObjectByInstanceID(int instanceID) override { return LoadObjectIfNeeded(instanceID); }
    bool IsObjectAvailable(int instanceID) override { return loadable.count(instanceID) != 0; }
    void DetachObjectFromFile(int instanceID, bool markDestroyed) override
    {
        // The map is asked during the call, because the object is gone from it by the time the
        // test can look.
        detaches.push_back({instanceID, markDestroyed, InstanceIDToObjectIfLoaded(instanceID) != nullptr});
    }
    bool FileLocalReferenceToInstanceID(const FileLocalReference&, int& instanceID) override
    {
        // The output is set even though the answer is no, so a caller never reads an unset ID.
        instanceID = 0;
        return false;
    }
    bool InstanceIDToFileLocalReference(int, FileLocalReference&) override { return false; }

    std::vector<int> loads;
    std::vector<Detach> detaches;
    // The map does not own its objects; the test that lists one also deletes it.
    std::map<int, Object*> loadable;
};

class InstanceIDTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        SetPersistentObjectProvider(&provider);
    }
    // The provider is a member of the fixture and dies with it, so the installed pointer has to be
    // cleared first.
    void TearDown() override { SetPersistentObjectProvider(nullptr); }

    // An ID of 0 asks for the next free runtime ID; another value is used as given.
    static Object* NewTextAsset(int instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
    {
        return Object::CreateObjectOfClass(TextAsset::kClassID, instanceID, nullptr, mode);
    }

    RecordingProvider provider;
};
} // namespace

TEST_F(InstanceIDTest, RuntimeIDsCountDownFromMinusTenAndAreRaisedOnce)
{
    // The counter goes down by 2 before each ID is given, so from -10 the first object gets -12,
    // the next -14 and the third -16.
    SetRuntimeInstanceIDCounterForTests(-10);
    Object* a = NewTextAsset();
    Object* b = NewTextAsset();
    Object* c = NewTextAsset();
    EXPECT_EQ(a->GetInstanceID(), -12);
    EXPECT_EQ(b->GetInstanceID(), -14);
    EXPECT_EQ(c->GetInstanceID(), -16);

    // The counter stands at -16 and is moved to -10000, which makes the next ID -10002.
    ResetRuntimeInstanceIDCounter();
    Object* d = NewTextAsset();
    EXPECT_EQ(d->GetInstanceID(), -10002);
    ResetRuntimeInstanceIDCounter();  // already below -9999: nothing changes
    Object* e = NewTextAsset();
    EXPECT_EQ(e->GetInstanceID(), -10004);

    for (Object* o : {a, b, c, d, e})
    {
        EXPECT_EQ(InstanceIDToObjectIfLoaded(o->GetInstanceID()), o);
        DeleteObject(o);
    }
    EXPECT_EQ(InstanceIDToObjectIfLoaded(-12), nullptr);
}

TEST_F(InstanceIDTest, CreationModesDecideWhenAnObjectEntersTheMap)
{
    // The object has its ID from the start, but a lookup by that ID finds it only after
    // AddToIDMap.
    Object* threaded = NewTextAsset(1000, kCreateObjectFromNonMainThread);
    ASSERT_NE(threaded, nullptr);
    EXPECT_EQ(threaded->GetInstanceID(), 1000);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(1000), nullptr);  // until integrated
    Object::AddToIDMap(threaded);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(1000), threaded);

    // In this mode the creation enters the object in the map without taking the lock, so the
    // caller has to hold it around the call.
    LockObjectIDMap();
    Object* underLock = NewTextAsset(1002, kCreateObjectDefaultNoLock);
    UnlockObjectIDMap();
    EXPECT_EQ(InstanceIDToObjectIfLoadedLocked(1002), underLock);

    DeleteObject(threaded);
    DeleteObject(underLock);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(1000), nullptr);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(1002), nullptr);
}

TEST_F(InstanceIDTest, ReferencesLoadOnlyPositiveIDsThatAreNotLive)
{
    // Zero is the null reference, and negative IDs belong to runtime objects, which have no file
    // to load from. Neither bothers the provider.
    EXPECT_EQ(PPtr<Object>::FromInstanceID(0).Dereference(), nullptr);
    EXPECT_EQ(PPtr<Object>::FromInstanceID(-40).Dereference(), nullptr);
    EXPECT_TRUE(provider.loads.empty());

    Object* live = NewTextAsset();
    EXPECT_EQ(PPtr<Object>(live).Dereference(), live);
    EXPECT_TRUE(provider.loads.empty());

    Object* onDisk = NewTextAsset(2000, kCreateObjectFromNonMainThread);
    provider.loadable[2000] = onDisk;
    EXPECT_EQ(PPtr<TextAsset>::FromInstanceID(2000).Dereference(), onDisk);
    EXPECT_EQ(provider.loads, std::vector<int>{2000});
    EXPECT_TRUE(IsInstanceIDAvailable(2000));
    EXPECT_FALSE(IsInstanceIDAvailable(2002));
    // The object is still not in the map, so this answer comes from the provider too. The call
    // stands after the check of loads because it can add another request.
    EXPECT_EQ(InstanceIDToObjectThreadSafe(2000), onDisk);

    // A reference of the wrong class resolves to null.
    EXPECT_EQ(PPtr<GameManager>::FromInstanceID(live->GetInstanceID()).Dereference(), nullptr);
    EXPECT_EQ(dynamic_pptr_cast<GameManager>(live), nullptr);

    // Only the ID of a live object is replaced by 0, so what remains is the list of objects still
    // to be loaded.
    int ids[] = {live->GetInstanceID(), 2000, 0};
    ClearLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 2000);  // not in the map: still to be loaded

    DeleteObject(live);
    // This object never entered the map, so it is not deleted with the same call as the live one.
    DeleteObjectUnlocked(onDisk);
}

TEST_F(InstanceIDTest, CachedReferenceResolvesOnceAndKeepsTheAnswer)
{
    Object* onDisk = NewTextAsset(0x1234, kCreateObjectFromNonMainThread);
    provider.loadable[0x1234] = onDisk;

    CachedPPtr<Object> cached(0x1234);
    // An unresolved reference holds its ID with the lowest bit set: 0x1234 becomes 0x1235. IDs
    // that are even leave that bit free.
    EXPECT_EQ(cached.GetWord(), uintptr_t(0x1235));
    EXPECT_EQ(cached.Resolve(), onDisk);
    EXPECT_EQ(cached.Resolve(), onDisk);
    EXPECT_EQ(provider.loads.size(), 1u);

    CachedPPtr<Object> missing(0x2000);
    // A failed load is remembered as well: the word drops to 0 and the second Resolve asks nobody,
    // so the total is 1 + 1 = 2 requests. An object that became loadable later would not be
    // noticed by this reference.
    EXPECT_EQ(missing.Resolve(), nullptr);
    EXPECT_EQ(missing.GetWord(), uintptr_t(0));
    EXPECT_EQ(missing.Resolve(), nullptr);
    EXPECT_EQ(provider.loads.size(), 2u);

    DeleteObjectUnlocked(onDisk);
}

TEST_F(InstanceIDTest, DeletingAPersistentObjectMarksItsFileFirst)
{
    Object* persistent = NewTextAsset(3000);
    persistent->SetIsPersistent(true);
    // The provider is asked while the object is still in the map, and is told to mark it
    // destroyed.
    DeleteObject(persistent);
    ASSERT_EQ(provider.detaches.size(), 1u);
    EXPECT_EQ(provider.detaches[0].instanceID, 3000);
    EXPECT_TRUE(provider.detaches[0].markDestroyed);
    EXPECT_TRUE(provider.detaches[0].wasLive);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(3000), nullptr);

    Object* byID = NewTextAsset(3002);
    byID->SetIsPersistent(true);
    // Deleting by ID also detaches the object from its file, but without the destroyed mark.
    DeleteObjectByInstanceID(3002);
    ASSERT_EQ(provider.detaches.size(), 2u);
    EXPECT_FALSE(provider.detaches[1].markDestroyed);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(3002), nullptr);

    Object* runtime = NewTextAsset();
    DeleteObject(runtime);  // not persistent: the file is not asked
    EXPECT_EQ(provider.detaches.size(), 2u);
    // Deleting null is allowed and does nothing.
    DeleteObject(nullptr);
}

TEST_F(InstanceIDTest, FlagBitsKeepTheirPlaces)
{
    Object* object = NewTextAsset();
    // Hide flags have four bits, so 0x1F is cut to 15. The mark has eight, so 0x1A5 is cut to
    // 0xA5. Neither may spill into its neighbours.
    object->SetHideFlags(0x1F);
    EXPECT_EQ(object->GetHideFlags(), 15);
    object->SetMark(0x1A5);
    EXPECT_EQ(object->GetMark(), 0xA5);
    object->SetIsPersistent(true);
    EXPECT_EQ(object->GetHideFlags(), 15);
    // The reset clears the hide flags but leaves the mark and the persistent bit as they were.
    object->ResetCopiedState();
    EXPECT_EQ(object->GetHideFlags(), 0);
    EXPECT_EQ(object->GetMark(), 0xA5);
    EXPECT_TRUE(object->IsPersistent());
    // The bit is cleared so that the deletion does not go through the provider.
    object->SetIsPersistent(false);
    DeleteObject(object);
}

TEST_F(InstanceIDTest, FindObjectsOfClassIDCountsDerivedClasses)
{
    // Other objects of the class may already be alive, so the test compares with a count taken
    // first. Passing null asks for the count alone.
    size_t before = Object::FindObjectsOfClassID(49, nullptr);
    Object* a = NewTextAsset();
    Object* shader = Object::CreateObjectOfClass(48);  // Shader derives from TextAsset
    std::vector<Object*> found;
    EXPECT_EQ(Object::FindObjectsOfClassID(49, &found), before + 2);
    EXPECT_NE(std::find(found.begin(), found.end(), shader), found.end());
    std::vector<int> ids;
    EXPECT_EQ(Object::FindInstanceIDsOfClassID(48, &ids), Object::FindObjectsOfClassID(48, nullptr));
    EXPECT_NE(std::find(ids.begin(), ids.end(), shader->GetInstanceID()), ids.end());
    DeleteObject(a);
    DeleteObject(shader);
}

namespace
{
// Handles as a fake runtime would give them: odd numbers strong, even weak.
class FakeHandleServices : public ManagedHandleServices
{
public:
    uint32_t NewStrongHandle(void* wrapper) override { return Add(wrapper, true); }
    uint32_t NewWeakHandle(void* wrapper) override { return Add(wrapper, false); }
    void* GetHandleTarget(uint32_t handle) override
    {
        auto found = handles.find(handle);
        // A collected wrapper yields null even while its handle still exists, as with a weak
        // handle whose target is gone.
        return found != handles.end() && !collected.count(found->second.wrapper) ? found->second.wrapper : nullptr;
    }
    void FreeHandle(uint32_t handle) override { handles.erase(handle); }
    void ClearCachedNativePointer(void* wrapper) override { cleared.push_back(wrapper); }

    struct Handle
    {
        void* wrapper;
        bool strong;
    };
    std::map<uint32_t, Handle> handles;
    // Only the presence of a key counts; the stored bool is not read.
    std::map<void*, bool> collected;
    std::vector<void*> cleared;

private:
    // Numbers start at 1, which leaves 0 to mean no handle. Whether a handle is strong is kept in
    // its entry and cannot be told from the number.
    uint32_t Add(void* wrapper, bool strong)
    {
        handles[++m_Next] = {wrapper, strong};
        return m_Next;
    }
    uint32_t m_Next = 0;
};
} // namespace

TEST_F(InstanceIDTest, ManagedWrapperHandlesAreWeakenedAndStrengthened)
{
    FakeHandleServices services;
    SetManagedHandleServices(&services);
    int wrapperA = 0, wrapperB = 0;

    Object* kept = NewTextAsset();
    Object* lost = NewTextAsset();
    kept->AttachManagedObject(&wrapperA);
    lost->AttachManagedObject(&wrapperB);
    EXPECT_TRUE(services.handles[kept->GetManagedHandle()].strong);

    // Weakening swaps the strong handle for a weak one, drops the object's direct wrapper pointer
    // and clears the native pointer cached in the wrapper, once for each object.
    WeakenManagedHandle(kept);
    WeakenManagedHandle(lost);
    EXPECT_FALSE(services.handles[kept->GetManagedHandle()].strong);
    EXPECT_EQ(kept->GetManagedObject(), nullptr);
    EXPECT_EQ(services.cleared.size(), 2u);

    // The wrapper is collected between weakening and strengthening. Its object therefore ends with
    // handle 0 and a false result, while the other gets its wrapper back under a strong handle.
    services.collected[&wrapperB] = true;
    EXPECT_TRUE(StrengthenManagedHandle(kept));
    EXPECT_FALSE(StrengthenManagedHandle(lost));
    EXPECT_EQ(kept->GetManagedObject(), &wrapperA);
    EXPECT_TRUE(services.handles[kept->GetManagedHandle()].strong);
    EXPECT_EQ(lost->GetManagedHandle(), 0u);

    // Deleting releases the wrapper and frees its handle.
    DeleteObject(kept);
    DeleteObject(lost);
    // No entry may be left, which also shows that each swap freed the handle it replaced.
    EXPECT_TRUE(services.handles.empty());
    // The services are a local variable, so they have to be uninstalled before the test returns,
    // and after the last deletion that frees a handle.
    SetManagedHandleServices(nullptr);
}
