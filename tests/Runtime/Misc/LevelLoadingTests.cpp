/*
 * Checks what a level load keeps, replaces and merges: managers, kept objects, prefabs, cameras
 * and lightmap indices. Most tests write small level files with WriteLevel, run them through Load,
 * which returns once the operation is done, and then look for objects by name, tag, slot or
 * instance ID. WriteLevel destroys its originals, so whatever is found afterwards came from a load
 * or was made by the test. Operations stay referenced for their ID lists until ReleaseOperations.
 * SetUp replaces process-wide hooks and state, which TearDown has to put back; the last test tears
 * down the whole engine in a child process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ManagerTableFixture.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Filters/FiltersClasses.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Support/LogCapture.h"

namespace
{
// Filled in call order by the two hooks that SetUp installs. A test clears it just before the load
// whose calls it wants to compare.
std::vector<std::string> gHookCalls;

// One stored game object with a Transform and a MeshRenderer.
struct StoredRenderer
{
    std::string name;
    // -1 and 254 are left as they are by an additive load; the ordinary indices in these tests are
    // shifted.
    int lightmapIndex;
};

class LevelLoadingTest : public ManagerTableTest
{
protected:
    void SetUp() override
    {
        ManagerTableTest::SetUp();
        gHookCalls.clear();
        // Copied before the hooks are overwritten through the reference below, so that TearDown
        // can give them back.
        m_SavedHooks = GetLevelLoadingHooks();
        LevelLoadingHooks& hooks = GetLevelLoadingHooks();
        hooks.flushCuller = [] { gHookCalls.push_back("flush culler"); };
        hooks.reseedParticleRandomGenerators = [] { gHookCalls.push_back("reseed"); };
        InstallLevelLoadHooks();
        // The record outlives a test, so it is reset here and again in TearDown; otherwise a level
        // index from one test would show in the next.
        GetPlayerLevelRecord() = PlayerLevelRecord();
        // What start-up leaves: every slot filled with a default.
        FindLevelManagers(std::vector<int>());
    }

    void TearDown() override
    {
        SetLevelLoadHooks(nullptr);
        GetLevelLoadingHooks() = m_SavedHooks;
        GetPlayerLevelRecord() = PlayerLevelRecord();
        ManagerTableTest::TearDown();
    }

    // Level managers at local IDs 1, 2, ... (a LightmapSettings with
    // lightmapCount lightmaps among them), then the renderers' game objects.
    std::string WriteLevel(const std::string& name, const std::vector<const char*>& managerClasses, int lightmapCount,
                           const std::vector<StoredRenderer>& renderers)
    {
        // Pairs of local ID and object, as WriteObjects takes them. The originals are still needed
        // until the file is written, so they are destroyed at the end.
        std::vector<std::pair<int32_t, Object*>> objects;
        std::vector<Object*> managers;
        int32_t localID = 1;
        for (const char* className : managerClasses)
        {
            Object* manager = Object::CreateObjectOfClass(Object::ClassIDForName(className));
            // The cast gives null for the other manager classes, so lightmapCount has no effect on
            // a level without a LightmapSettings.
            if (LightmapSettings* lightmaps = dynamic_pptr_cast<LightmapSettings>(manager))
                lightmaps->SetLightmaps(std::vector<LightmapData>(size_t(lightmapCount)));
            managers.push_back(manager);
            objects.push_back({localID++, manager});
        }
        std::vector<GameObject*> gameObjects;
        // Game objects start well above the managers. With three managers at 1 to 3, the first
        // game object is 100 and its components follow from 101.
        localID = 100;
        for (const StoredRenderer& stored : renderers)
        {
            GameObject* gameObject = NewGameObjectWithComponents(stored.name, "MeshRenderer", nullptr);
            gameObject->QueryComponent<Renderer>()->SetLightmapIndex(stored.lightmapIndex);
            gameObjects.push_back(gameObject);
            objects.push_back({localID++, gameObject});
            for (int i = 0; i < gameObject->ComponentCount(); ++i)
                objects.push_back({localID++, gameObject->GetComponentPtrAtIndex(i)});
        }
        std::string path = PathOf(name);
        WriteObjects(path, objects);
        // The originals must go, or FindLiveGameObject could return one of them and a test would
        // pass without a load. Destroying a game object takes its components along, so these are
        // not deleted apart.
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediate(gameObject);
        for (Object* manager : managers)
            DeleteObject(manager);
        return path;
    }

    // Runs one level operation to its end before returning. The operation is kept in m_Operations,
    // so the returned pointer and its ID lists stay usable until ReleaseOperations.
    PreloadLevelOperation* Load(const std::string& path, int index, int mode)
    {
        PreloadLevelOperation* operation = PreloadLevelOperation::Create(path, std::string(), index, mode, false);
        // Waiting alone does not complete the load for the test: the update step after it runs on
        // this thread, and IsDone is checked once both are through.
        PreloadManagerInstance().WaitForAllOperations();
        PreloadManagerInstance().UpdateStep();
        EXPECT_TRUE(operation->IsDone());
        m_Operations.push_back(operation);
        return operation;
    }

    void ReleaseOperations()
    {
        for (PreloadLevelOperation* operation : m_Operations)
            operation->Release();
        // Emptied so that a second call, as in a test that loops, does not release an operation
        // twice.
        m_Operations.clear();
    }

    // Returns the first live game object of that name, or null. Inactive ones are found too, so
    // tests need names that no other live object has.
    static GameObject* FindLiveGameObject(const std::string& name)
    {
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfClassID(GameObject::kClassID, &gameObjects);
        for (Object* object : gameObjects)
        {
            // The cast needs no check, since the list was asked for by the class ID of GameObject.
            if (name == object->GetName())
                return static_cast<GameObject*>(object);
        }
        return nullptr;
    }

    static int LightmapIndexOf(const std::string& name)
    {
        GameObject* gameObject = FindLiveGameObject(name);
        Renderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<Renderer>() : nullptr;
        // -100 stands for a missing object or renderer. It has to differ from -1, which is a real
        // stored value here.
        return renderer != nullptr ? renderer->GetLightmapIndex() : -100;
    }

    // Null if the slot is empty. Asked anew after a load, since the manager in the slot may have
    // changed.
    static LightmapSettings* CurrentLightmaps()
    {
        return dynamic_pptr_cast<LightmapSettings>(GetGlobalManagerIfExists(kLightmapSettingsSlot));
    }

    LevelLoadingHooks m_SavedHooks;
    std::vector<PreloadLevelOperation*> m_Operations;
};
} // namespace

TEST_F(LevelLoadingTest, ALevelLoadReplacesTheLevelAndFillsItsMissingManagers)
{
    std::string first = WriteLevel("level0", {"Scene", "HaloManager", "LightmapSettings"}, 0, {{"Old", -1}});
    std::string second = WriteLevel("level1", {"Scene", "HaloManager", "LightmapSettings"}, 0, {{"New", -1}});

    PreloadLevelOperation* operation = Load(first, 1, PreloadLevelOperation::kLoadLevel);
    // The list follows the file: Scene was written at local ID 1, so entry 0 is compared with the
    // scene slot below.
    ASSERT_EQ(3u, operation->GetManagerInstanceIDs().size());
    GameManager* oldScene = GetGlobalManagerIfExists(kSceneSlot);
    ASSERT_NE(nullptr, oldScene);
    EXPECT_EQ(operation->GetManagerInstanceIDs()[0], oldScene->GetInstanceID());
    // The level has no RenderSettings: a default one is made.
    GameManager* renderSettings = GetGlobalManagerIfExists(kRenderSettingsSlot);
    ASSERT_NE(nullptr, renderSettings);
    EXPECT_EQ(SlotClassID(kRenderSettingsSlot), renderSettings->ClassID());
    EXPECT_LT(renderSettings->GetInstanceID(), 0);
    EXPECT_NE(nullptr, FindLiveGameObject("Old"));
    EXPECT_EQ(1, GetLoadedLevelIndex());
    EXPECT_FALSE(m_Manager->IsFileOpen(first)) << "the level file is closed once its objects are in";

    // The IDs are taken now because the second load deletes the old scene manager; afterwards its
    // pointer must not be used, while its ID can still be looked up.
    const int oldSceneID = oldScene->GetInstanceID();
    const int globalTimeManagerID = GetGlobalManagerIfExists(kTimeManagerSlot)->GetInstanceID();
    // Drops the calls of the first load, so the comparison below sees those of the second alone.
    gHookCalls.clear();
    Load(second, 2, PreloadLevelOperation::kLoadLevel);
    EXPECT_EQ(nullptr, FindLiveGameObject("Old"));
    EXPECT_NE(nullptr, FindLiveGameObject("New"));
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(oldSceneID)) << "the previous level's managers go";
    EXPECT_EQ(globalTimeManagerID, GetGlobalManagerIfExists(kTimeManagerSlot)->GetInstanceID());
    EXPECT_EQ(2, GetLoadedLevelIndex());
    // Comparing whole lists checks that either hook ran exactly once and that the culler was
    // flushed before the reseeding.
    EXPECT_EQ((std::vector<std::string>{"flush culler", "reseed"}), gHookCalls);
    ReleaseOperations();
}

TEST_F(LevelLoadingTest, KeptObjectsSurviveWithTheirActiveState)
{
    std::string level = WriteLevel("level0", {"Scene"}, 0, {});
    GameObject* keptActive = NewGameObjectWithComponents("KeptActive", "Transform", nullptr);
    GameObject* keptInactive = NewGameObjectWithComponents("KeptInactive", "Transform", nullptr);
    // Made inactive before the load, so that a load which simply activated the kept objects would
    // be noticed.
    keptInactive->MakeInactive(kScriptDeactivate);
    NewGameObjectWithComponents("NotKept", "Transform", nullptr);
    DontDestroyOnLoad(*keptActive);
    DontDestroyOnLoad(*keptInactive);

    Load(level, 1, PreloadLevelOperation::kLoadLevel);
    EXPECT_EQ(nullptr, FindLiveGameObject("NotKept"));
    // The pointers are compared, not just the names: the kept object itself has to survive, not a
    // new one like it.
    ASSERT_EQ(keptActive, FindLiveGameObject("KeptActive"));
    ASSERT_EQ(keptInactive, FindLiveGameObject("KeptInactive"));
    EXPECT_TRUE(keptActive->IsActive());
    EXPECT_FALSE(keptInactive->IsActive());
    // The do-not-save mark was only for the change.
    EXPECT_EQ(0, keptActive->GetHideFlags() & Object::kHideFlagsDontSave);
    EXPECT_NE(nullptr, keptActive->GetComponentPtrAtIndex(0));
    // The mark is looked for on the component as well, since it must be cleared there too and not
    // just on the game object.
    EXPECT_EQ(0, keptActive->GetComponentPtrAtIndex(0)->GetHideFlags() & Object::kHideFlagsDontSave);
    ReleaseOperations();
}

// A prefab read from a data file is stored active, but it is an asset, not
// part of the level: the look-ups by tag and by path skip it and find the
// copies made of it, alongside the level's own objects.
TEST_F(LevelLoadingTest, APrefabReadFromAFileIsFoundOnlyThroughItsCopies)
{
    const int kTag = 5;
    std::string level = WriteLevel("level0", {"Scene"}, 0, {{"InLevel", -1}});
    GameObject* stored = NewGameObjectWithComponents("Prefab", "Transform", nullptr);
    stored->SetTag(kTag);
    std::string assets = PathOf("prefabs.assets");
    // The Transform is stored beside its game object under an ID of its own, so that the prefab
    // can be read back whole.
    WriteObjects(assets, {{1, stored}, {2, stored->GetComponentPtrAtIndex(0)}});
    DestroyObjectImmediate(stored);

    Load(level, 1, PreloadLevelOperation::kLoadLevel);
    // The original is destroyed and the assets file is not part of the level, so this look-up is
    // what brings the prefab in from its file.
    GameObject* prefab = dynamic_pptr_cast<GameObject>(
        InstanceIDToObjectThreadSafe(m_Manager->InstanceIDForPathAndLocalID(assets, 1)));
    ASSERT_NE(nullptr, prefab);
    EXPECT_TRUE(prefab->IsPersistent());
    EXPECT_TRUE(prefab->IsActive()) << "the stored flag is kept";
    EXPECT_EQ(kTag, prefab->GetTag());
    EXPECT_EQ(nullptr, FindFirstActiveWithTag(kTag));
    std::vector<GameObject*> found;
    CollectActiveWithTag(kTag, found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(nullptr, FindGameObjectByPath("Prefab"));
    // Shows that the look-up by path works at this point, so the null for the prefab is a refusal
    // and not a failed search.
    ASSERT_NE(nullptr, FindGameObjectByPath("InLevel"));

    // Re-linked on a change of tag or a second activation, it stays out.
    prefab->SetTag(kTag);
    prefab->MakeActive();
    EXPECT_EQ(nullptr, FindFirstActiveWithTag(kTag));

    GameObject* copy = dynamic_pptr_cast<GameObject>(Instantiate(prefab));
    ASSERT_NE(nullptr, copy);
    EXPECT_FALSE(copy->IsPersistent());
    // The list is still empty from the check above, so what is compared is what this call adds:
    // the copy and not the prefab of the same tag.
    CollectActiveWithTag(kTag, found);
    EXPECT_EQ(std::vector<GameObject*>{copy}, found);
    // Instantiate adds "(Clone)" to the name, which keeps the copy apart from the prefab in a
    // search by path.
    Transform* copyTransform = FindGameObjectByPath("Prefab(Clone)");
    ASSERT_NE(nullptr, copyTransform);
    EXPECT_EQ(copy, &copyTransform->GetGameObject());
    ReleaseOperations();
}

namespace
{
// The Transforms a broadcast reached, while a test listens.
std::vector<Object*>* gQuitReceivers = nullptr;

// Callback for the quit message on Transforms. It stays registered after the test that adds it, so
// it must do nothing while no list is set.
void RecordQuitReceiver(Object* receiver, int, const MessageData&)
{
    if (gQuitReceivers != nullptr)
        gQuitReceivers->push_back(receiver);
}

// Returns a copy of the onscreen cameras followed by the offscreen ones, so a list taken earlier
// can be compared with a later one. Without a render manager the list is empty.
std::vector<PPtr<Camera>> AllCameras()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return {};
    std::vector<PPtr<Camera>> cameras = manager->GetOnscreenCameras();
    cameras.insert(cameras.end(), manager->GetOffscreenCameras().begin(), manager->GetOffscreenCameras().end());
    return cameras;
}
} // namespace

// A prefab stays an asset, outside the scene, whether its file is open or its
// bundle forgot the file (Unload(false)): no broadcast, no activity, no tag
// look-up, no camera joining the drawn ones. Only its copy is in the scene.
// At the next level load the walk unloads the prefab its file can give back;
// the kept one stays, still instantiable; the copy goes with the level.
TEST_F(LevelLoadingTest, APrefabStaysOutOfTheSceneAlsoAfterItsBundleForgetsTheFile)
{
    const int kTag = 5;
    GameObject::AddMessageCallback(Transform::kClassID, kOnApplicationQuit, &RecordQuitReceiver, 0);
    // Done after the callback is added, so that the table takes it in before the first broadcast.
    GameObject::BuildClassMessageTable();
    // Gives the level load the walk over unused assets that the last part of each pass relies on;
    // it is taken out again after the loop.
    SetUnloadUnusedAssetsFunction(&UnloadUnusedAssets);
    for (bool forgetFile : {false, true})
    {
        SCOPED_TRACE(forgetFile ? "after the bundle's unload with false" : "read from the file");
        // Files of their own for each case: the first case's stay registered.
        const std::string suffix = forgetFile ? "-kept" : "";
        std::string level = WriteLevel("level0" + suffix, {"Scene"}, 0, {{"InLevel", -1}});
        std::string nextLevel = WriteLevel("level1" + suffix, {"Scene"}, 0, {});
        GameObject* stored = NewGameObjectWithComponents("Prefab", "Transform", "Camera", nullptr);
        stored->SetTag(kTag);
        std::string assets = PathOf("prefabs" + suffix + ".assets");
        // Local IDs 1, 2 and 3 are the game object, its Transform and its Camera, in the order in
        // which the components were named.
        WriteObjects(assets,
                     {{1, stored}, {2, stored->GetComponentPtrAtIndex(0)}, {3, stored->GetComponentPtrAtIndex(1)}});
        DestroyObjectImmediate(stored);

        Load(level, 1, PreloadLevelOperation::kLoadLevel);
        GameObject* prefab = dynamic_pptr_cast<GameObject>(
            InstanceIDToObjectThreadSafe(m_Manager->InstanceIDForPathAndLocalID(assets, 1)));
        ASSERT_NE(nullptr, prefab);
        // In the first pass the next level load deletes the prefab, so from then on it can be
        // asked for by this ID but not through its pointer.
        const int prefabID = prefab->GetInstanceID();
        Transform* prefabTransform = prefab->QueryComponent<Transform>();
        Camera* prefabCamera = prefab->QueryComponent<Camera>();
        ASSERT_NE(nullptr, prefabTransform);
        ASSERT_NE(nullptr, prefabCamera);
        // Made while the file is still known in both passes, so the copy starts out the same and
        // the bundle's unload is the one difference.
        GameObject* copy = dynamic_pptr_cast<GameObject>(Instantiate(prefab));
        ASSERT_NE(nullptr, copy);
        const int copyID = copy->GetInstanceID();
        if (forgetFile)
        {
            AssetBundle* bundle = Object::Produce<AssetBundle>();
            ResetAndAwakeObject(*bundle);
            // The bundle names just the assets file, so the level files stay registered for the
            // loads that follow.
            bundle->SetFileNames({assets});
            UnloadAssetBundleFiles(*bundle, false);
            // With false the unload leaves loaded objects alive: the same prefab has to be in
            // memory under its old ID.
            ASSERT_EQ(prefab, InstanceIDToObjectIfLoaded(prefabID));
            EXPECT_FALSE(prefab->IsPersistent()) << "its file can no longer give it back";
        }
        // Expected in both passes, unlike IsPersistent, which turns false once the file is
        // forgotten. This is the mark that still tells the prefab from a scene object then.
        EXPECT_TRUE(prefab->IsReadFromAssetFile());
        EXPECT_FALSE(copy->IsReadFromAssetFile()) << "a copy is a scene object";
        EXPECT_TRUE(prefab->IsActive()) << "the stored flag is kept, as scripts read it";

        std::vector<Object*> reached;
        // Set round a single broadcast and cleared right after it, since it points at a local list
        // that ends with this pass.
        gQuitReceivers = &reached;
        SendMessageToAllGameObjects(kOnApplicationQuit, MessageData());
        gQuitReceivers = nullptr;
        auto wasReached = [&](Object* transform) {
            return std::find(reached.begin(), reached.end(), transform) != reached.end();
        };
        EXPECT_FALSE(wasReached(prefabTransform)) << "the broadcast passes the prefab";
        EXPECT_TRUE(wasReached(copy->QueryComponent<Transform>())) << "and reaches its copy";
        // The component's answer differs from that of its game object: the prefab's stored flag is
        // true, yet its Transform does not count as active.
        EXPECT_FALSE(prefabTransform->IsActive());
        EXPECT_TRUE(copy->QueryComponent<Transform>()->IsActive());
        EXPECT_EQ(copy, FindFirstActiveWithTag(kTag));

        const std::vector<PPtr<Camera>> cameras = AllCameras();
        // The lists are taken before and after this change and compared whole, so a camera that
        // joins, leaves or moves would show.
        prefabCamera->SetDepth(7.0f);
        EXPECT_EQ(cameras, AllCameras()) << "the asset's camera does not join the drawn ones";

        Load(nextLevel, 2, PreloadLevelOperation::kLoadLevel);
        EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(copyID)) << "the copy goes with the level";
        // Looked up by ID, because in the first pass the old pointer may no longer be followed.
        GameObject* after = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(prefabID));
        if (!forgetFile)
        {
            EXPECT_EQ(nullptr, after) << "unused, it is unloaded by the walk";
        }
        else
        {
            ASSERT_EQ(prefab, after) << "kept: its file cannot give it back";
            EXPECT_EQ(nullptr, FindFirstActiveWithTag(kTag));
            GameObject* secondCopy = dynamic_pptr_cast<GameObject>(Instantiate(prefab));
            ASSERT_NE(nullptr, secondCopy);
            // The first copy went with its level, so the only candidate besides the prefab is this
            // new one.
            EXPECT_EQ(secondCopy, FindFirstActiveWithTag(kTag));
            DestroyObjectImmediate(secondCopy);
            DestroyObjectImmediate(prefab);
        }
        ReleaseOperations();
        // Deletes the default managers too, so the table has to be filled again for the next pass
        // and for TearDown. The operations are released before it.
        DeleteAllEngineObjects();
        FindLevelManagers(std::vector<int>());
    }
    SetUnloadUnusedAssetsFunction(nullptr);
}

TEST_F(LevelLoadingTest, AGlobalManagerPresentTwiceAfterALoadIsReportedAndItsSlotStaysFilled)
{
    std::string level = WriteLevel("level0", {"Scene"}, 0, {});
    GameManager* kept = GetGlobalManagerIfExists(kAudioManagerSlot);
    // Joins the default that SetUp left in the slot, so two audio managers are alive when the load
    // looks for managers again.
    GameManager* second = CreateDefaultManager(SlotClassID(kAudioManagerSlot));
    ASSERT_NE(nullptr, kept);
    ASSERT_NE(nullptr, second);

    LogCapture log;
    Load(level, 1, PreloadLevelOperation::kLoadLevel);
    EXPECT_TRUE(log.Contains("Multiple managers are loaded of type: AudioManager"));
    // Which of the two wins depends on the order of their addresses, not on which was made first,
    // so the expected one is worked out here.
    EXPECT_EQ(std::less<GameManager*>()(kept, second) ? kept : second, GetGlobalManagerIfExists(kAudioManagerSlot));
    ReleaseOperations();
}

TEST_F(LevelLoadingTest, AnAdditiveLevelShiftsItsLightmapIndicesPastTheCurrentLightmaps)
{
    // Two lightmaps here and three in the added level: ordinary indices of the added level must
    // move up by 2, and the merged list must hold 5.
    std::string base = WriteLevel("level0", {"Scene", "LightmapSettings"}, 2, {{"Base", 1}});
    std::string added = WriteLevel("level1", {"Scene", "LightmapSettings"}, 3,
                                   {{"A0", 0}, {"A1", 1}, {"A2", 2}, {"A254", 254}, {"ANone", -1}});
    Load(base, 1, PreloadLevelOperation::kLoadLevel);
    LightmapSettings* current = CurrentLightmaps();
    ASSERT_NE(nullptr, current);
    ASSERT_EQ(2u, current->GetLightmaps().size());
    GameManager* scene = GetGlobalManagerIfExists(kSceneSlot);

    PreloadLevelOperation* operation = Load(added, -1, PreloadLevelOperation::kLoadLevelAdditive);
    ASSERT_FALSE(operation->GetLevelInstanceIDs().empty());
    const int loadedSettingsID = operation->GetLevelInstanceIDs()[0];

    // 0, 1 and 2 become 2, 3 and 4. 254 and -1 are checked to stay, where adding 2 would have made
    // them 256 and 1.
    EXPECT_EQ(2, LightmapIndexOf("A0"));
    EXPECT_EQ(3, LightmapIndexOf("A1"));
    EXPECT_EQ(4, LightmapIndexOf("A2"));
    EXPECT_EQ(254, LightmapIndexOf("A254"));
    EXPECT_EQ(-1, LightmapIndexOf("ANone"));
    EXPECT_EQ(1, LightmapIndexOf("Base")) << "the current level's renderers keep theirs";
    // The settings object in the slot is the one from before the load; the new lightmaps are
    // appended to it.
    EXPECT_EQ(current, CurrentLightmaps());
    EXPECT_EQ(5u, current->GetLightmaps().size());
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(loadedSettingsID)) << "the loaded settings are merged, then go";
    EXPECT_EQ(scene, GetGlobalManagerIfExists(kSceneSlot)) << "an additive level keeps the current managers";
    EXPECT_NE(nullptr, FindLiveGameObject("Base"));
    EXPECT_FALSE(m_Manager->IsFileOpen(added));
    ReleaseOperations();
}

// The boundary case of the shift: with 0 current lightmaps the offset is 0, so index 0 stays 0 and
// the list grows from 0 to 3.
TEST_F(LevelLoadingTest, AdditiveLevelOverNoLightmapsKeepsItsIndices)
{
    std::string base = WriteLevel("level0", {"Scene", "LightmapSettings"}, 0, {});
    std::string added = WriteLevel("level1", {"LightmapSettings"}, 3, {{"A0", 0}});
    Load(base, 1, PreloadLevelOperation::kLoadLevel);
    Load(added, -1, PreloadLevelOperation::kLoadLevelAdditive);
    EXPECT_EQ(0, LightmapIndexOf("A0"));
    ASSERT_NE(nullptr, CurrentLightmaps());
    EXPECT_EQ(3u, CurrentLightmaps()->GetLightmaps().size());
    ReleaseOperations();
}

TEST_F(LevelLoadingTest, LightmapsBeyondTheLimitAreNotAppended)
{
    LightmapSettings* current = CurrentLightmaps();
    ASSERT_NE(nullptr, current);
    // 250 are present and the limit is 254, so 254 - 250 = 4 of the 6 appended below fit and 2 are
    // dropped.
    current->SetLightmaps(std::vector<LightmapData>(250));
    LogCapture log;
    current->AppendLightmaps(std::vector<LightmapData>(6));
    EXPECT_EQ(254u, current->GetLightmaps().size());
    EXPECT_TRUE(log.Contains("Can't append 6 lightmaps, since that would exceed the 254 lightmaps limit. Appending "
                             "only 4 lightmaps. Objects that use lightmaps past that limit won't get proper "
                             "lightmaps."));
}

// The child reports through its exit code: 0 if each slot is null and no object of any class is
// counted, otherwise 1. One object carries the do-not-save mark, so the count also shows that the
// mark does not spare it at quit. The parent's objects stay untouched, so TearDown runs as usual.
TEST_F(LevelLoadingTest, QuitTeardownDeletesEveryObjectAndEmptiesTheManagerTable)
{
    // In a child process: the teardown takes every object of the process along.
    EXPECT_EXIT(
        {
            ReleasePreloadManager();
            NewGameObjectWithComponents("Level", "MeshRenderer", nullptr);
            GameObject* kept = NewGameObjectWithComponents("Kept", "Transform", nullptr);
            kept->SetHideFlags(Object::kHideFlagsDontSave);
            CleanupAllObjects();
            bool tableEmpty = true;
            for (int slot = 0; slot < kManagerCount; ++slot)
                tableEmpty = tableEmpty && GetGlobalManagerIfExists(slot) == nullptr;
            std::exit(tableEmpty && Object::FindObjectsOfClassID(Object::kClassID, nullptr) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
