/*
 * Runs the unused-asset unload on small object graphs and checks which objects survive, what is
 * printed and what the scripting side is asked to do. The fixture builds assets, scene renderers
 * and prefabs, and a test links them by instance ID, starts the unload through the
 * console-capturing helper and then looks the IDs up again. Two fakes replace the managed side: a
 * heap of handles, and the services that collect it and record script components. IDs are used
 * because the unload frees objects, which leaves pointers to them dangling. The last two tests add
 * files on disk, so that freed objects can be loaded again.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/ManagedHandleServices.h"
#include "Runtime/BaseClasses/SceneTestSupport.h"
#include "Runtime/GameCode/AssetReferenceTestClasses.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Mono/MonoClasses.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// A managed heap in miniature: handles on wrappers, and a collection that
// frees every wrapper reachable only through weak handles unless a "script"
// holds it.
class FakeManagedHeap : public ManagedHandleServices
{
public:
    uint32_t NewStrongHandle(void* wrapper) override { return Add(wrapper, false); }
    uint32_t NewWeakHandle(void* wrapper) override { return Add(wrapper, true); }
    // The result is null both for a handle that was freed and for a weak one whose wrapper was
    // collected.
    void* GetHandleTarget(uint32_t handle) override
    {
        auto found = m_Handles.find(handle);
        return found != m_Handles.end() ? found->second.first : nullptr;
    }
    void FreeHandle(uint32_t handle) override { m_Handles.erase(handle); }
    // Nothing to clear: the wrappers here are bare addresses and hold no native pointer.
    void ClearCachedNativePointer(void*) override {}

    // Needs two passes, because a wrapper can have a weak handle and, later in the map, a strong
    // one. Everything strongly held is gathered first, and only then are the other weak targets
    // set to null. Such a handle stays in the map with a null target until it is freed.
    void Collect()
    {
        std::set<void*> stronglyHeld(heldByScripts);
        for (auto& entry : m_Handles)
        {
            if (!entry.second.second)
                stronglyHeld.insert(entry.second.first);
        }
        for (auto& entry : m_Handles)
        {
            if (entry.second.second && stronglyHeld.count(entry.second.first) == 0)
                entry.second.first = nullptr;
        }
    }

    std::set<void*> heldByScripts;

private:
    uint32_t Add(void* wrapper, bool weak)
    {
        m_Handles[m_Next] = std::make_pair(wrapper, weak);
        return m_Next++;
    }
    // Each handle maps to its wrapper and to a flag that is true when the handle is weak.
    std::map<uint32_t, std::pair<void*, bool>> m_Handles;
    // Starts at 1 so that 0 is not handed out at first and can mean that an object has no handle.
    uint32_t m_Next = 1;
};

// The scripting bridge's side of the collection, recorded.
class RecordingUnloadServices : public UnusedAssetScriptingServices
{
public:
    // Holds a reference only, so the heap has to outlive this object.
    explicit RecordingUnloadServices(FakeManagedHeap& heap) : m_Heap(heap) {}
    void CollectManagedHeap() override
    {
        ++collections;
        m_Heap.Collect();
    }
    bool PrepareScriptComponentForUnload(Component& scriptComponent) override
    {
        prepared.push_back(scriptComponent.GetInstanceID());
        // A false answer refuses the deletion, and the component then has to stay alive.
        return prepareAnswer;
    }
    void RebuildScriptComponentInstance(Component& scriptComponent) override
    {
        rebuilt.push_back(scriptComponent.GetInstanceID());
    }

    int collections = 0;
    bool prepareAnswer = true;
    std::vector<int> prepared;
    std::vector<int> rebuilt;

private:
    FakeManagedHeap& m_Heap;
};

// Objects other tests left alive are marked do-not-save for the duration, so
// that each run sees only what the test made.
class UnloadUnusedAssetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAssetReferenceTestClasses();
        EnsureSceneEngine();
        // Asking for the base class finds the objects of every class derived from it.
        std::vector<Object*> existing;
        Object::FindObjectsOfClassID(Object::kClassID, &existing);
        for (Object* object : existing)
        {
            // Saved by ID and not by pointer, since an object may be gone by the time its flags
            // are restored.
            m_SavedHideFlags.emplace_back(object->GetInstanceID(), object->GetHideFlags());
            // The qualified call runs Object's own version, so whatever a derived class does in an
            // override is bypassed.
            object->Object::SetHideFlags(object->GetHideFlags() | Object::kHideFlagsDontSave);
        }
    }
    void TearDown() override
    {
        // Runs while the managed services are still installed, so objects with wrappers are
        // deleted under the same services that gave out their handles.
        DeleteTracked();
        // Both service pointers lead to members of this fixture and must be dropped before it is
        // destroyed.
        SetUnusedAssetScriptingServices(nullptr);
        SetManagedHandleServices(nullptr);
        for (const auto& saved : m_SavedHideFlags)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(saved.first))
                object->Object::SetHideFlags(saved.second);
        }
    }

    // Deletes what a test made and the unload left. Each object is looked up by ID at the moment
    // it is needed, because the unload or an earlier deletion may have taken it.
    void DeleteTracked()
    {
        // Game objects go first, and their components with them. The second loop then finds only
        // what is still loaded, such as plain assets.
        for (int id : m_Tracked)
        {
            Object* object = InstanceIDToObjectIfLoaded(id);
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
                DestroyObjectImmediate(gameObject);
        }
        for (int id : m_Tracked)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DeleteObject(object);
        }
        // Emptied so that a test can call this between rounds and TearDown can call it again.
        m_Tracked.clear();
    }

    // Makes an asset that nothing refers to yet. Unless the test links it to something kept, the
    // unload is expected to free it.
    template <class T>
    T* Asset(const char* name)
    {
        T* asset = NewTestAsset<T>(name);
        m_Tracked.push_back(asset->GetInstanceID());
        return asset;
    }

    // A scene game object with a renderer using the material.
    TestRenderer* SceneRenderer(const char* name, Object* material)
    {
        GameObject* gameObject = NewGameObjectWithComponents(name, "Transform", nullptr);
        // Only the game object is tracked, because destroying it takes the renderer and the
        // transform along.
        m_Tracked.push_back(gameObject->GetInstanceID());
        TestRenderer* renderer =
            static_cast<TestRenderer*>(AddComponentToGameObject(*gameObject, TestRenderer::s_ClassID, nullptr, nullptr));
        // An ID of 0 stands for no reference at all.
        renderer->m_Material.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
        return renderer;
    }

    // Called only by the tests that need wrappers; the others run without any scripting services.
    void InstallManagedHeap()
    {
        SetManagedHandleServices(&m_Heap);
        SetUnusedAssetScriptingServices(&m_Services);
    }

    // Looks only at loaded objects and does not bring one back from its file, so a freed file
    // asset counts as gone.
    static bool Alive(int instanceID) { return InstanceIDToObjectIfLoaded(instanceID) != nullptr; }

    // The console output of one run.
    static std::string UnloadCapturingConsole(bool includeScriptReferences)
    {
        SetConsoleGate(nullptr);
        ResetConsoleBindingForTests();
        // Capturing starts just before the unload, so the text holds that run's output and nothing
        // printed earlier. Googletest allows one capture at a time, which is why it is ended in
        // this same helper.
        testing::internal::CaptureStdout();
        UnloadUnusedAssets(includeScriptReferences);
        return testing::internal::GetCapturedStdout();
    }

    std::vector<int> m_Tracked;
    std::vector<std::pair<int, int>> m_SavedHideFlags;
    // Declared before the services, which keep a reference to it: members are built in this order
    // and destroyed in reverse.
    FakeManagedHeap m_Heap;
    RecordingUnloadServices m_Services{m_Heap};
    // Only the addresses matter. Each element stands for one managed wrapper, and its content is
    // not read.
    char m_Wrappers[8] = {};
};
} // namespace

TEST_F(UnloadUnusedAssetsTest, UnreferencedAssetsGoAndWhatTheSceneUsesStays)
{
    TestMaterial* unusedMaterial = Asset<TestMaterial>("Unused");
    TestTexture* unusedTexture = Asset<TestTexture>("UnusedTexture");
    // A reference from an asset that is itself unused saves nothing, so both the material and its
    // texture have to go.
    unusedMaterial->m_Texture.SetInstanceID(unusedTexture->GetInstanceID());

    TestMaterial* usedMaterial = Asset<TestMaterial>("Used");
    TestTexture* usedTexture = Asset<TestTexture>("UsedTexture");
    usedMaterial->m_Texture.SetInstanceID(usedTexture->GetInstanceID());
    // Textures do not have their references followed: this keeps nothing.
    TestMaterial* onlyFromTexture = Asset<TestMaterial>("OnlyFromTexture");
    usedTexture->m_Reference.SetInstanceID(onlyFromTexture->GetInstanceID());
    // This gives the used pair its root: the scene object keeps its renderer, the renderer its
    // material and the material its texture.
    TestRenderer* renderer = SceneRenderer("Scene", usedMaterial);
    const int sceneObjectID = renderer->GetGameObject().GetInstanceID();

    const std::vector<int> freed = {unusedMaterial->GetInstanceID(), unusedTexture->GetInstanceID(),
                                    onlyFromTexture->GetInstanceID()};
    const std::vector<int> kept = {usedMaterial->GetInstanceID(), usedTexture->GetInstanceID(),
                                   renderer->GetInstanceID(), sceneObjectID};
    // With a null list the call just returns the number of objects.
    const int loadedBefore = int(Object::FindObjectsOfClassID(Object::kClassID, nullptr));

    const std::string printed = UnloadCapturingConsole(true);

    for (int id : freed)
        EXPECT_FALSE(Alive(id)) << id;
    for (int id : kept)
        EXPECT_TRUE(Alive(id)) << id;
    const int loadedAfter = int(Object::FindObjectsOfClassID(Object::kClassID, nullptr));
    // Exactly the three objects in the freed list may disappear.
    EXPECT_EQ(loadedBefore - 3, loadedAfter);
    EXPECT_EQ("\nUnloading 3 unused Assets to reduce memory usage. Loaded Objects now: " +
                  std::to_string(loadedAfter) + ".\n",
              printed);
}

TEST_F(UnloadUnusedAssetsTest, PrefabsGoWithTheirComponentsUnlessReachedAndDoNotSaveObjectsStay)
{
    TestMaterial* prefabMaterial = Asset<TestMaterial>("PrefabOnly");
    // Built like a scene object at first; the persistent flag set further down is what turns it
    // into a prefab.
    TestRenderer* prefabRenderer = SceneRenderer("Prefab", prefabMaterial);
    GameObject& prefab = prefabRenderer->GetGameObject();
    const std::vector<int> prefabIDs = {prefab.GetInstanceID(), prefabRenderer->GetInstanceID(),
                                        prefab.QueryComponent<Transform>()->GetInstanceID(),
                                        prefabMaterial->GetInstanceID()};

    TestMaterial* referencedMaterial = Asset<TestMaterial>("ReferencedPrefabMaterial");
    TestRenderer* referencedRenderer = SceneRenderer("ReferencedPrefab", referencedMaterial);
    GameObject& referenced = referencedRenderer->GetGameObject();
    const std::vector<int> referencedIDs = {referenced.GetInstanceID(), referencedRenderer->GetInstanceID(),
                                            referenced.QueryComponent<Transform>()->GetInstanceID(),
                                            referencedMaterial->GetInstanceID()};
    // A game object that is not persistent is a root of the walk and would stay in any case.
    // Marking both as persistent leaves them to be kept only if something reaches them.
    for (GameObject* gameObject : {&prefab, &referenced})
    {
        gameObject->SetIsPersistent(true);
        for (int i = 0; i < gameObject->ComponentCount(); ++i)
            gameObject->GetComponentPtrAtIndex(i)->SetIsPersistent(true);
    }
    TestRenderer* sceneRenderer = SceneRenderer("Scene", nullptr);
    // The only link to the second prefab. It refers to the game object alone, so the renderer, the
    // transform and the material have to be reached through that.
    sceneRenderer->m_Target.SetInstanceID(referenced.GetInstanceID());

    TestMaterial* dontSave = Asset<TestMaterial>("DontSave");
    // The flag keeps the material although nothing refers to it, and also makes it a starting
    // point of the walk. Its texture, which has no flag, stays for that reason.
    dontSave->SetHideFlags(Object::kHideFlagsDontSave);
    TestTexture* keptByDontSave = Asset<TestTexture>("KeptByDontSave");
    dontSave->m_Texture.SetInstanceID(keptByDontSave->GetInstanceID());

    UnloadCapturingConsole(true);

    for (int id : prefabIDs)
        EXPECT_FALSE(Alive(id)) << id;
    for (int id : referencedIDs)
        EXPECT_TRUE(Alive(id)) << id;
    EXPECT_TRUE(Alive(dontSave->GetInstanceID()));
    EXPECT_TRUE(Alive(keptByDontSave->GetInstanceID()));
}

TEST_F(UnloadUnusedAssetsTest, ScriptHeldWrappersKeepTheirObjectsOnlyWhenAskedTo)
{
    struct Case
    {
        bool includeScriptReferences;
        bool heldAssetStays;
    };
    // The second round builds the same graph but ignores script references, so the held material
    // and the texture behind it must go although the script still holds the wrapper.
    for (const Case& c : {Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(c.includeScriptReferences);
        InstallManagedHeap();
        TestMaterial* held = Asset<TestMaterial>("HeldByScript");
        TestTexture* heldTexture = Asset<TestTexture>("ReachedFromHeld");
        held->m_Texture.SetInstanceID(heldTexture->GetInstanceID());
        // Has a wrapper that no script holds, so it goes in both rounds.
        TestMaterial* dropped = Asset<TestMaterial>("DroppedByScripts");
        TestMaterial* used = Asset<TestMaterial>("UsedByScene");
        SceneRenderer("Scene", used);
        held->AttachManagedObject(&m_Wrappers[0]);
        dropped->AttachManagedObject(&m_Wrappers[1]);
        used->AttachManagedObject(&m_Wrappers[2]);
        // Of the three wrappers only the first is held by a script. The third belongs to the
        // material that the scene keeps.
        m_Heap.heldByScripts = {&m_Wrappers[0]};
        // The counter runs on through both rounds, so only its increase is compared.
        const int collectionsBefore = m_Services.collections;
        // Taken before the unload: the objects it frees are not read after.
        const int heldID = held->GetInstanceID();
        const int heldTextureID = heldTexture->GetInstanceID();
        const int droppedID = dropped->GetInstanceID();
        const int usedID = used->GetInstanceID();

        UnloadCapturingConsole(c.includeScriptReferences);

        // The managed heap is collected once in either round, even when script references are left
        // out.
        EXPECT_EQ(collectionsBefore + 1, m_Services.collections);
        EXPECT_EQ(c.heldAssetStays, Alive(heldID));
        EXPECT_EQ(c.heldAssetStays, Alive(heldTextureID));
        EXPECT_FALSE(Alive(droppedID));
        // Stops here if the object is gone, because the next check reads it through its pointer.
        ASSERT_TRUE(Alive(usedID));
        // A wrapper only the engine held may go even when its object stays
        // (a new one is made on demand); one that survived is strong again.
        EXPECT_EQ(0u, used->GetManagedHandle());
        if (c.heldAssetStays)
        {
            // With the script's hold removed, this collection clears any handle that is still
            // weak. The target can be found afterwards only if the unload made the handle strong
            // again.
            m_Heap.heldByScripts.clear();
            m_Heap.Collect();
            EXPECT_EQ(&m_Wrappers[0], m_Heap.GetHandleTarget(held->GetManagedHandle()));
        }
        // Removes this round's objects, so the next round starts without a scene object or wrapper
        // left from it.
        DeleteTracked();
    }
}

TEST_F(UnloadUnusedAssetsTest, ScriptComponentsArePreparedBeforeDeletionAndRebuiltWhenKept)
{
    InstallManagedHeap();
    // The first round lets the component be deleted, the second refuses it.
    for (bool prepareAnswer : {true, false})
    {
        SCOPED_TRACE(prepareAnswer);
        m_Services.prepareAnswer = prepareAnswer;
        m_Services.prepared.clear();
        // Made without a game object, so nothing in the scene reaches it and it is a candidate for
        // deletion.
        MonoBehaviour* detached = Object::Produce<MonoBehaviour>();
        const int detachedID = detached->GetInstanceID();
        // Tracked because the refusing round leaves it alive for TearDown to delete.
        m_Tracked.push_back(detachedID);
        detached->AttachManagedObject(&m_Wrappers[3]);
        m_Heap.heldByScripts.clear();

        UnloadCapturingConsole(true);

        // The component must be announced exactly once, whatever the answer is.
        EXPECT_EQ(std::vector<int>({detachedID}), m_Services.prepared);
        // A component whose preparation refuses stays alive.
        EXPECT_EQ(!prepareAnswer, Alive(detachedID));
    }

    // A prefab reached only through a script-held wrapper: kept, and its
    // script component, whose own instance the collector freed, is rebuilt.
    GameObject* prefab = NewGameObjectWithComponents("Prefab", "Transform", nullptr);
    m_Tracked.push_back(prefab->GetInstanceID());
    MonoBehaviour* script = Object::Produce<MonoBehaviour>();
    script->Reset();
    prefab->AttachComponent(*script);
    // Takes the prefab out of the scene roots, so only its wrapper can keep it.
    prefab->SetIsPersistent(true);
    prefab->AttachManagedObject(&m_Wrappers[4]);
    script->AttachManagedObject(&m_Wrappers[5]);
    // The script's own wrapper is left out on purpose. Its component is reached through the prefab
    // and stays, but the instance behind it is collected, and that combination calls for a
    // rebuild.
    m_Heap.heldByScripts = {&m_Wrappers[4]};
    // The refused component from the loop is still loaded, and the check below also shows that it
    // is not rebuilt.
    m_Services.rebuilt.clear();

    UnloadCapturingConsole(true);

    EXPECT_TRUE(Alive(prefab->GetInstanceID()));
    EXPECT_TRUE(Alive(script->GetInstanceID()));
    EXPECT_EQ(std::vector<int>({script->GetInstanceID()}), m_Services.rebuilt);
}

TEST_F(UnloadUnusedAssetsTest, FreedFileAssetsCloseTheirFileAndLoadAgainUnderTheirIDs)
{
    const std::string folder = MakeScratchFolder("nivex-unload");
    ASSERT_FALSE(folder.empty());
    const std::string path = std::string(folder) + "/sharedassets0.assets";
    {
        SerializedFileWriter writer;
        TestMaterial material(&GetNivexDefaultAllocator(), kCreateObjectDefault);
        material.SetName("Stored");
        // A made-up instance ID that stands for the texture. The writer turns it into local ID 2
        // of the file itself, which is file index 0, so the mapping has to be in place before the
        // material is added.
        const int placeholder = 1000001;
        material.m_Texture.SetInstanceID(placeholder);
        writer.MapReference(placeholder, 0, 2);
        TestTexture texture(&GetNivexDefaultAllocator(), kCreateObjectDefault);
        texture.SetName("StoredTexture");
        ASSERT_TRUE(writer.AddObject(1, material));
        ASSERT_TRUE(writer.AddObject(2, texture));
        ASSERT_TRUE(writer.WriteToFile(path));
    }

    {
        // The manager lives in its own block so that it is gone before the folder is deleted.
        PathNamePersistentManager manager(2);
        const int materialID = manager.InstanceIDForPathAndLocalID(path, 1);
        const int textureID = manager.InstanceIDForPathAndLocalID(path, 2);
        // Dereferencing the ID loads the material from the file. The objects written above were
        // locals and no longer exist.
        TestMaterial* material = dynamic_pptr_cast<TestMaterial>(PPtr<Object>::FromInstanceID(materialID).Dereference());
        ASSERT_NE(nullptr, material);
        // The reference read from the file must lead to the same ID that the manager gives for
        // that path and local ID.
        ASSERT_EQ(textureID, material->m_Texture.GetInstanceID());
        ASSERT_NE(nullptr, material->m_Texture.Dereference());
        ASSERT_TRUE(manager.IsFileOpen(path));

        // Nothing in the scene refers to either object, so both are freed. With them the last
        // loaded objects of the file go, and it is closed.
        const std::string printed = UnloadCapturingConsole(true);

        EXPECT_FALSE(Alive(materialID));
        EXPECT_FALSE(Alive(textureID));
        EXPECT_FALSE(manager.IsFileOpen(path));
        // Searched for and not compared as a whole, since the output also has a line about the
        // closed file.
        EXPECT_NE(std::string::npos, printed.find("\nUnloading 2 unused Assets to reduce memory usage."));
        EXPECT_NE(std::string::npos, printed.find("Unloading 1 Unused Serialized files"));

        // The old ID still works after the unload: dereferencing it reads the material from the
        // file again.
        TestMaterial* again = dynamic_pptr_cast<TestMaterial>(PPtr<Object>::FromInstanceID(materialID).Dereference());
        ASSERT_NE(nullptr, again);
        EXPECT_STREQ("Stored", again->GetName());
        EXPECT_EQ(textureID, again->m_Texture.GetInstanceID());
        ASSERT_NE(nullptr, again->m_Texture.Dereference());
        EXPECT_STREQ("StoredTexture", again->m_Texture.Dereference()->GetName());
        // Neither object is in the tracked list, so both are deleted here, while the manager still
        // exists.
        DeleteObjectLocked(InstanceIDToObjectIfLoaded(textureID));
        DeleteObjectLocked(again);
    }
    DeleteFileOrFolderRecursive(folder);
}

// A stored transform read alone (its game object is not loaded) and moved
// below a scene's transform, as a unit made on demand is: it is no scene
// object, yet a kept transform points at it. It stays, with what it links,
// and a second run walks the kept transform's children safely.
TEST_F(UnloadUnusedAssetsTest, AStoredTransformBelowASceneTransformStaysWithItsGameObject)
{
    const std::string folder = MakeScratchFolder("nivex-unload-child");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/sharedassets0.assets";
    {
        GameObject* arm = NewGameObjectWithComponents("Arm", "Transform", nullptr);
        Object* armTransform = arm->GetComponentPtrAtIndex(0);
        SerializedFileWriter writer;
        // The game object and its transform refer to each other, so both IDs are mapped before
        // either object is written.
        writer.MapReference(arm->GetInstanceID(), 0, 1);
        writer.MapReference(armTransform->GetInstanceID(), 0, 2);
        ASSERT_TRUE(writer.AddObject(1, *arm));
        ASSERT_TRUE(writer.AddObject(2, *armTransform));
        ASSERT_TRUE(writer.WriteToFile(path));
        // Removes the original, so what is loaded below can come only from the file.
        DestroyObjectImmediate(arm);
    }
    {
        PathNamePersistentManager manager(2);
        const int armID = manager.InstanceIDForPathAndLocalID(path, 1);
        const int armTransformID = manager.InstanceIDForPathAndLocalID(path, 2);
        // Only the transform is asked for, by its own ID.
        Transform* armTransform =
            dynamic_pptr_cast<Transform>(PPtr<Object>::FromInstanceID(armTransformID).Dereference());
        ASSERT_NE(nullptr, armTransform);
        GameObject* holder = NewGameObjectWithComponents("Holder", "Transform", nullptr);
        m_Tracked.push_back(holder->GetInstanceID());
        Transform& holderTransform = *holder->QueryComponent<Transform>();
        // From here on the holder's transform lists the stored one as a child, which is the only
        // link from the scene to it.
        ASSERT_TRUE(armTransform->SetParent(&holderTransform));

        for (int run = 0; run < 2; ++run)
        {
            UnloadCapturingConsole(true);
            // Has to stop the test: if the child had been freed, the holder would still list it,
            // and the checks below and the next run would touch a dead object.
            ASSERT_TRUE(Alive(armTransformID)) << "run " << run << ": the listed child is freed";
            EXPECT_TRUE(Alive(armID)) << "run " << run << ": the child's game object";
            ASSERT_EQ(1, holderTransform.GetChildrenCount()) << run;
            EXPECT_EQ(armTransform, holderTransform.GetChild(0)) << run;
            EXPECT_EQ(&holderTransform, armTransform->GetParent()) << run;
        }
        // Unlinked before it is deleted, so that the holder is not left with a dead child in its
        // list.
        ASSERT_TRUE(armTransform->SetParent(nullptr));
        if (GameObject* arm = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(armID)))
            DestroyObjectImmediate(arm);
        DeleteObjectLocked(InstanceIDToObjectIfLoaded(armTransformID));
        // Deletes the holder while the manager still exists, without waiting for TearDown.
        DeleteTracked();
    }
    DeleteFileOrFolderRecursive(folder);
}
