// The collection of unused assets that ends a level change, checked against
// a plain reference walk: every live object taken from the whole ID map, the
// roots and marks kept beside the objects, references followed through each
// object's reference transfer. Both must unload the same objects in the same
// order. The level uses assets of a shared file, the shared file holds an
// asset nothing refers to (with the asset it refers to) and an unreferenced
// prefab, and an object kept across the change holds one shared asset.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ManagerTableFixture.h"
#include "Runtime/BaseClasses/GameObjectLinkCheck.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/AssetReferenceTestClasses.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/MiscClasses.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

namespace
{
// A shared asset that says when it goes, so that the order of the unloading
// shows; it refers to one other object.
class RecordedAsset : public NamedObject
{
public:
    typedef NamedObject Super;
    static inline int s_ClassID = 0;
    static inline std::vector<int>* s_Destroyed = nullptr;
    using NamedObject::NamedObject;
    ~RecordedAsset() override
    {
        if (s_Destroyed != nullptr)
            s_Destroyed->push_back(GetInstanceID());
    }
    int ClassID() const override { return s_ClassID; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER_BASE_CLASS(transfer);
        transfer.Transfer(m_Reference, "m_Reference");
    }
    void VirtualTransferWrite(BinaryWriteTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferRemap(ReferenceRemapTransfer& transfer) override { Transfer(transfer); }

    PPtr<Object> m_Reference;
};

// What the collection unloads, worked out the plain way.
struct ReferenceWalkResult
{
    std::vector<int> deletedGameObjects;  // in the order they go
    std::vector<int> unloaded;            // every other object, in the order it goes
};

class ReferenceMarker : public GenerateIDFunctor
{
public:
    enum
    {
        kVisited = 1,
        kUsed = 2,
    };
    int MapInstanceID(int instanceID, int) override
    {
        Object* object = InstanceIDToObjectIfLoaded(instanceID);
        if (object != nullptr && (marks[object] & kVisited) == 0)
            Mark(*object);
        return instanceID;
    }
    void Mark(Object& object)
    {
        if (object.IgnoreInUnusedAssetWalk())
        {
            marks[&object] |= kVisited | kUsed;
            return;
        }
        marks[&object] |= kVisited;
        stack.push_back(&object);
    }
    bool Used(Object* object) { return (marks[object] & kUsed) != 0; }

    std::map<Object*, int> marks;
    std::vector<Object*> stack;
};

bool IsDontSave(const Object& object)
{
    return (object.GetHideFlags() & Object::kHideFlagsDontSave) != 0;
}

// The collection's steps without managed wrappers: roots, marks, the walk,
// the game objects that go with their components, then the other objects
// that nothing kept, in the map's order.
ReferenceWalkResult ReferenceWalk()
{
    std::vector<Object*> live;
    Object::FindObjectsOfClassID(Object::kClassID, &live);
    ReferenceMarker marker;
    std::vector<Object*> roots;
    std::vector<GameObject*> gameObjects;
    for (Object* object : live)
    {
        const bool isGameObject = object->ClassID() == GameObject::kClassID;
        if (isGameObject)
            gameObjects.push_back(static_cast<GameObject*>(object));
        if (isGameObject && !object->IsPersistent())
            roots.push_back(object);
        else if (IsDontSave(*object) || Object::IsDerivedFrom(object, AssetBundle::kClassID))
            roots.push_back(object);
    }
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (GameManager* manager = GetGlobalManagerIfExists(slot))
            roots.push_back(manager);
    }
    std::vector<Transform*> sceneTransforms;
    for (Object* root : roots)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(root);
        if (gameObject != nullptr && !gameObject->IsPersistent())
        {
            marker.marks[gameObject] |= ReferenceMarker::kVisited | ReferenceMarker::kUsed;
            for (int i = 0; i < gameObject->ComponentCount(); ++i)
            {
                Component* component = gameObject->GetComponentPtrAtIndex(i);
                if (component == nullptr || (marker.marks[component] & ReferenceMarker::kVisited) != 0)
                    continue;
                if (Object::IsDerivedFrom(component, Transform::kClassID))
                {
                    marker.marks[component] |= ReferenceMarker::kVisited | ReferenceMarker::kUsed;
                    sceneTransforms.push_back(static_cast<Transform*>(component));
                }
                else
                {
                    marker.Mark(*component);
                }
            }
        }
        else if ((marker.marks[root] & ReferenceMarker::kVisited) == 0)
            marker.Mark(*root);
    }
    // What a kept scene transform links is kept with it.
    for (Transform* transform : sceneTransforms)
    {
        std::vector<int> linked = {PeekReferencedInstanceID(transform->GetFatherInternal())};
        for (const Transform::TransformPtr& child : transform->GetChildrenInternal())
            linked.push_back(PeekReferencedInstanceID(child));
        for (int instanceID : linked)
            marker.MapInstanceID(instanceID, 0);
    }
    ReferenceRemapTransfer transfer(marker, false);
    while (!marker.stack.empty())
    {
        Object* object = marker.stack.back();
        marker.stack.pop_back();
        object->VirtualTransferRemap(transfer);
        marker.marks[object] |= ReferenceMarker::kUsed;
    }

    ReferenceWalkResult result;
    std::vector<Object*> goneWithGameObjects;
    for (GameObject* gameObject : gameObjects)
    {
        if (marker.Used(gameObject))
            continue;
        result.deletedGameObjects.push_back(gameObject->GetInstanceID());
        goneWithGameObjects.push_back(gameObject);
        for (int i = 0; i < gameObject->ComponentCount(); ++i)
            goneWithGameObjects.push_back(gameObject->GetComponentPtrAtIndex(i));
    }
    for (Object* object : live)
    {
        if (std::find(goneWithGameObjects.begin(), goneWithGameObjects.end(), object) != goneWithGameObjects.end())
            continue;
        if (marker.Used(object) || object->ClassID() == GameObject::kClassID || IsDontSave(*object))
            continue;
        result.unloaded.push_back(object->GetInstanceID());
    }
    return result;
}

class UnloadAfterLevelChangeTest : public ManagerTableTest
{
protected:
    void SetUp() override
    {
        ManagerTableTest::SetUp();
        EnsureAssetReferenceTestClasses();
        if (AssetReferenceTestClassesDetail::RegisterUnderFreeClassID<RecordedAsset>("RecordedAsset",
                                                                                    NamedObject::kClassID))
            Object::SetupClassRegistry();
        InstallLevelLoadHooks();
        GetPlayerLevelRecord() = PlayerLevelRecord();
        FindLevelManagers(std::vector<int>());
    }

    void TearDown() override
    {
        TestRenderer::s_OnAwake = nullptr;
        RecordedAsset::s_Destroyed = nullptr;
        SetLevelLoadHooks(nullptr);
        GetPlayerLevelRecord() = PlayerLevelRecord();
        ManagerTableTest::TearDown();
        for (int classID : {RecordedAsset::s_ClassID, TestRenderer::s_ClassID})
        {
            std::vector<Object*> left;
            Object::FindObjectsOfClassID(classID, &left);
            for (Object* object : left)
                DeleteObjectLocked(object);
        }
    }

    RecordedAsset* NewAsset(const char* name)
    {
        RecordedAsset* asset = static_cast<RecordedAsset*>(Object::CreateObjectOfClass(RecordedAsset::s_ClassID));
        asset->SetName(name);
        return asset;
    }

    // The shared file: "Used" (referring to "UsedReference"), "Unreferenced"
    // (referring to "UnreferencedReference"), "KeptByPersistent" and an
    // unreferenced prefab with its transform, at local IDs 1 to 7. The level:
    // its scene, a drawn game object whose renderer uses "Used", and a plain
    // one.
    void WriteFiles()
    {
        RecordedAsset* used = NewAsset("Used");
        RecordedAsset* usedReference = NewAsset("UsedReference");
        RecordedAsset* unreferenced = NewAsset("Unreferenced");
        RecordedAsset* unreferencedReference = NewAsset("UnreferencedReference");
        RecordedAsset* keptByPersistent = NewAsset("KeptByPersistent");
        used->m_Reference.SetInstanceID(usedReference->GetInstanceID());
        unreferenced->m_Reference.SetInstanceID(unreferencedReference->GetInstanceID());
        GameObject* prefab = NewGameObjectWithComponents("Prefab", "Transform", nullptr);
        WriteObjects(m_SharedPath, {{1, used},
                                    {2, usedReference},
                                    {3, unreferenced},
                                    {4, unreferencedReference},
                                    {5, keptByPersistent},
                                    {6, prefab},
                                    {7, prefab->GetComponentPtrAtIndex(0)}});

        Object* scene = Object::CreateObjectOfClass(Object::ClassIDForName("Scene"));
        GameObject* drawn = NewGameObjectWithComponents("Drawn", "Transform", nullptr);
        TestRenderer* renderer =
            static_cast<TestRenderer*>(AddComponentToGameObject(*drawn, TestRenderer::s_ClassID, nullptr, nullptr));
        renderer->m_Material.SetInstanceID(used->GetInstanceID());
        GameObject* plain = NewGameObjectWithComponents("Plain", "Transform", nullptr);
        SerializedFileWriter writer;
        SerializedExternalRef shared;
        shared.pathName = m_SharedPath;
        writer.AddExternalRef(shared);
        writer.MapReference(used->GetInstanceID(), 1, 1);
        const std::vector<std::pair<int32_t, Object*>> levelObjects = {
            {1, scene},
            {10, drawn},
            {11, drawn->GetComponentPtrAtIndex(0)},
            {12, renderer},
            {13, plain},
            {14, plain->GetComponentPtrAtIndex(0)}};
        for (const auto& entry : levelObjects)
            writer.MapReference(entry.second->GetInstanceID(), 0, entry.first);
        for (const auto& entry : levelObjects)
            EXPECT_TRUE(writer.AddObject(entry.first, *entry.second));
        ASSERT_TRUE(writer.WriteToFile(m_LevelPath));

        for (GameObject* gameObject : {prefab, drawn, plain})
            DestroyObjectImmediate(gameObject);
        for (Object* object : std::vector<Object*>{used, usedReference, unreferenced, unreferencedReference,
                                                   keptByPersistent, scene})
            DeleteObject(object);
    }

    void ChangeLevel(int levelIndex)
    {
        PreloadLevelOperation* operation = PreloadLevelOperation::Create(m_LevelPath, m_SharedPath, levelIndex,
                                                                         PreloadLevelOperation::kLoadLevel, false);
        PreloadManagerInstance().WaitForAllOperations();
        PreloadManagerInstance().UpdateStep();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }

    int SharedID(int localID) { return m_Manager->InstanceIDForPathAndLocalID(m_SharedPath, localID); }

    std::string m_SharedPath = PathOf("shared.assets");
    std::string m_LevelPath = PathOf("level1");
};
} // namespace

TEST_F(UnloadAfterLevelChangeTest, UnloadsWhatAReferenceWalkOverTheWholeMapUnloadsInTheSameOrder)
{
    WriteFiles();
    ChangeLevel(1);

    // Kept across the next change, holding the shared asset nothing else uses.
    GameObject* kept = NewGameObjectWithComponents("Kept", "Transform", nullptr);
    TestRenderer* keptRenderer =
        static_cast<TestRenderer*>(AddComponentToGameObject(*kept, TestRenderer::s_ClassID, nullptr, nullptr));
    keptRenderer->m_Target.SetInstanceID(SharedID(5));
    GetPlayerLevelRecord().keepSet.insert(kept->GetInstanceID());

    // The level's objects are all in the map by the time its renderer wakes,
    // and nothing enters or leaves it between then and the collection.
    bool walked = false;
    ReferenceWalkResult expected;
    TestRenderer::s_OnAwake = [&](TestRenderer& renderer) {
        if (walked || renderer.awakeMode != kDidLoadThreaded)
            return;
        walked = true;
        expected = ReferenceWalk();
    };
    std::vector<int> destroyed;
    RecordedAsset::s_Destroyed = &destroyed;
    ChangeLevel(2);
    RecordedAsset::s_Destroyed = nullptr;
    ASSERT_TRUE(walked);

    // What the reference walk unloads is what the scenario is about.
    std::vector<int> expectedAssets;
    for (int instanceID : expected.unloaded)
    {
        if (instanceID == SharedID(3) || instanceID == SharedID(4))
            expectedAssets.push_back(instanceID);
    }
    EXPECT_EQ(2u, expectedAssets.size());
    EXPECT_EQ(std::vector<int>{SharedID(6)}, expected.deletedGameObjects);
    for (int localID : {1, 2, 5})
        EXPECT_EQ(expected.unloaded.end(), std::find(expected.unloaded.begin(), expected.unloaded.end(), SharedID(localID)))
            << localID;

    // The collection agrees, object for object and in order.
    EXPECT_EQ(expectedAssets, destroyed);
    for (int instanceID : expected.unloaded)
        EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(instanceID)) << instanceID;
    for (int instanceID : expected.deletedGameObjects)
        EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(instanceID)) << instanceID;
    for (int localID : {1, 2, 5})
        EXPECT_NE(nullptr, InstanceIDToObjectIfLoaded(SharedID(localID))) << localID;
    EXPECT_NE(nullptr, InstanceIDToObjectIfLoaded(kept->GetInstanceID()));
}
