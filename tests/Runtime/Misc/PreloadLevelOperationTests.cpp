/*
 * Runs level, asset bundle and unload operations through the preload manager, the loads against
 * small serialized files that the tests write themselves. Objects are read on the loading thread
 * and wait in the persistent manager until they are integrated on the main thread, where a hook
 * finishes a level. RecordingLevelHooks replaces the real level loader and notes what it was
 * given. A test writes its files, creates an operation through Track, runs the manager, and then
 * checks the hook calls, instance IDs and loaded probes. The fixture clears live probes, settings
 * and managers between tests.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/File.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

// A stored level object with one value and a reference, which its
// loading-thread wake follows as an object that prepares itself from another
// would. Its class ID is one the engine leaves free.
class LevelProbe : public Object
{
    DECLARE_OBJECT_CLASS(LevelProbe, Object, 198)
    DECLARE_OBJECT_SERIALIZE()
public:
    LevelProbe(BaseAllocator* allocator, ObjectCreationMode) : Object(allocator) {}
    // Following the reference here makes the loading thread read the target too, even when the
    // operation did not ask for that object.
    void ThreadAwake() override { target.Dereference(); }
    int32_t value = 0;
    PPtr<Object> target;
};

IMPLEMENT_OBJECT_CLASS(LevelProbe)

template <class TransferFunction>
void LevelProbe::Transfer(TransferFunction& transfer)
{
    // One function serves reading and writing, so the order of these calls is the layout of the
    // stored object.
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(value, "value");
    transfer.Transfer(target, "target");
}

IMPLEMENT_OBJECT_SERIALIZE(LevelProbe)

namespace
{
const int kRenderSettings = 104;
const int kLightmapSettings = 157;
const int kMasterServerInterface = 155; // a global manager

// One stored object: local ID, class, and the probe value (probes only).
struct Stored
{
    int32_t localID;
    int classID;
    int32_t value;
};

// Records the main-thread ends of level loads, with the state they find.
class RecordingLevelHooks : public LevelLoadHooks
{
public:
    // kind is "load", "additive" or "first"; levelIndex is -1 for the two hooks that get no index.
    struct Call
    {
        std::string kind;
        int levelIndex;
        std::string path;
        std::vector<int> instanceIDs;
        float progress;
        bool allLoaded;
    };

    void PlayerLoadLevelWithKeepSet(int levelIndex, const std::string& levelPath,
                                    const std::vector<int>& managerInstanceIDs) override
    {
        // Recording comes before integration, so the call describes the state in which the hook
        // was entered. This hook has to integrate the loaded objects itself; for an additive load
        // they are integrated before the hook runs.
        Record("load", levelIndex, levelPath, managerInstanceIDs);
        PersistentManagerInstance()->IntegrateThreadLoadedObjects();
    }
    void FinishAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>& levelInstanceIDs) override
    {
        Record("additive", -1, levelPath, levelInstanceIDs);
    }
    void FinishFirstLevelLoad(const std::vector<int>& managerInstanceIDs) override
    {
        Record("first", -1, std::string(), managerInstanceIDs);
        PersistentManagerInstance()->IntegrateThreadLoadedObjects();
    }

    PreloadManagerOperation* operation = nullptr;
    std::vector<Call> calls;

private:
    void Record(const char* kind, int levelIndex, const std::string& path, const std::vector<int>& ids)
    {
        // Starting from the thread check makes one flag cover both demands: the hook runs on the
        // main thread and every listed object is already live. An empty list leaves just the
        // thread check.
        bool allLoaded = IsMainThread();
        for (int id : ids)
            allLoaded = allLoaded && InstanceIDToObjectIfLoaded(id) != nullptr;
        calls.push_back({kind, levelIndex, path, ids, operation != nullptr ? operation->GetProgress() : -1.0f,
                         allLoaded});
    }
};

// RecordUnload is installed as a plain function pointer and cannot carry state, so its record is
// global; the test that uses it clears it first.
std::vector<std::string> gUnloadCalls;
void RecordUnload(bool includeScriptReferences)
{
    gUnloadCalls.push_back(std::string(includeScriptReferences ? "scripts" : "no scripts") +
                           (IsMainThread() ? " main" : " other"));
}

class PreloadLevelOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // The class registry outlasts a single test, so the probe class is registered by the first
        // test that finds it absent, and the registry is set up again to take it in.
        if (Object::FindClassInfo(LevelProbe::kClassID) == nullptr)
        {
            LevelProbe::RegisterType();
            Object::SetupClassRegistry();
        }
        const std::string folder = MakeScratchFolder("nivex-preload");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Manager = new PathNamePersistentManager(2);
        // One test switches SetEveryFrameWaits on and leaves it on; releasing the preload manager
        // between tests keeps that from carrying over.
        ReleasePreloadManager();
        SetLevelLoadHooks(&m_Hooks);
    }

    void TearDown() override
    {
        // The preload manager goes first, while the hooks, operations and persistent manager it
        // works with still exist. The persistent manager goes after the objects loaded through it,
        // and the folder last, when nothing reads its files any more.
        ReleasePreloadManager();
        SetLevelLoadHooks(nullptr);
        SetUnloadUnusedAssetsFunction(nullptr);
        for (PreloadManagerOperation* operation : m_Operations)
            operation->Release();
        // Live objects are found by class wherever they came from, so leftovers would spoil a
        // later test, such as the additive one that expects no render settings.
        for (int classID : {int(LevelProbe::kClassID), kRenderSettings, kLightmapSettings, kMasterServerInterface,
                            int(PreloadData::kClassID)})
        {
            std::vector<Object*> objects;
            Object::FindObjectsOfClassID(classID, &objects);
            for (Object* object : objects)
                DeleteObjectLocked(object);
        }
        delete m_Manager;
        DeleteFileOrFolderRecursive(m_Folder);
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    std::string WriteFile(const std::string& name, const std::vector<Stored>& objects)
    {
        SerializedFileWriter writer;
        for (const Stored& stored : objects)
        {
            // A live object is needed just for serializing and is deleted at once, so that what a
            // test later finds loaded came from the file.
            Object* object = Object::CreateObjectOfClass(stored.classID);
            if (LevelProbe* probe = dynamic_pptr_cast<LevelProbe>(object))
                probe->value = stored.value;
            EXPECT_TRUE(writer.AddObject(stored.localID, *object));
            DeleteObject(object);
        }
        std::string path = PathOf(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    // A shared-assets file whose PreloadData lists objects of another file.
    std::string WriteSharedAssetsWithPreloadData(const std::string& name, const std::string& assetsPath,
                                                 const std::vector<int32_t>& assetLocalIDs)
    {
        SerializedFileWriter writer;
        SerializedExternalRef external;
        external.pathName = assetsPath;
        writer.AddExternalRef(external);
        PreloadData data(&GetNivexDefaultAllocator(), kCreateObjectDefault);
        for (size_t i = 0; i < assetLocalIDs.size(); ++i)
        {
            // The ID needs no live object behind it: MapReference translates it when the file is
            // written. With local IDs {5}, 2000001 becomes object 5 of file 1, the external file
            // added above, while file 0 would be the file itself.
            int placeholder = 2000001 + 2 * int(i);
            data.m_Assets.push_back(PPtr<Object>::FromInstanceID(placeholder));
            writer.MapReference(placeholder, 1, assetLocalIDs[i]);
        }
        // Local ID 1 is where a level load looks for the PreloadData of its shared assets.
        EXPECT_TRUE(writer.AddObject(1, data));
        std::string path = PathOf(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    // Hands the operation to TearDown for release and lets the hooks sample its progress; with
    // several operations the latest is the one sampled.
    template <class T>
    T* Track(T* operation)
    {
        m_Operations.push_back(operation);
        m_Hooks.operation = operation;
        return operation;
    }

    static void RunUntilIdle()
    {
        PreloadManagerInstance().WaitForAllOperations();
        PreloadManagerInstance().UpdateStep();
    }

    // Null means that the object is not loaded or is no probe; the lookup itself loads nothing.
    static LevelProbe* LoadedProbe(int instanceID)
    {
        return dynamic_pptr_cast<LevelProbe>(InstanceIDToObjectIfLoaded(instanceID));
    }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;
    RecordingLevelHooks m_Hooks;
    std::vector<PreloadManagerOperation*> m_Operations;
};
} // namespace

TEST_F(PreloadLevelOperationTest, LevelLoadReadsManagersFirstAndHandsThemToTheLevelLoader)
{
    std::string shared = WriteFile("sharedassets1.assets", {{1, LevelProbe::kClassID, 100}, {2, LevelProbe::kClassID, 200}});
    // The probe at 4 ends the leading run of managers, so the render settings at 5 count as an
    // ordinary level object. The global manager at 2 lies inside that run to show that it is
    // skipped.
    std::string level = WriteFile("level0", {{1, kRenderSettings, 0},
                                             {2, kMasterServerInterface, 0},
                                             {3, kLightmapSettings, 0},
                                             {4, LevelProbe::kClassID, 1},
                                             {5, kRenderSettings, 0},
                                             {6, LevelProbe::kClassID, 2}});

    PreloadLevelOperation* operation =
        Track(PreloadLevelOperation::Create(level, shared, 3, PreloadLevelOperation::kLoadLevel, false));
    EXPECT_FLOAT_EQ(0.0f, operation->GetProgress());
    EXPECT_FALSE(operation->MustCompleteNextFrame());
    RunUntilIdle();

    ASSERT_EQ(1u, m_Hooks.calls.size());
    const RecordingLevelHooks::Call& call = m_Hooks.calls[0];
    EXPECT_EQ("load", call.kind);
    EXPECT_EQ(3, call.levelIndex);
    EXPECT_EQ(level, call.path);
    // The hook sees 0.9 because the operation is not finished until the hook returns; 1 is reached
    // afterwards.
    EXPECT_FLOAT_EQ(0.9f, call.progress);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());

    // Managers 1 and 3 (the global manager skipped), then everything from
    // the first other object on, in one block of IDs.
    const std::vector<int>& ids = operation->GetLevelInstanceIDs();
    ASSERT_EQ(5u, ids.size());
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 2), operation->GetManagerInstanceIDs());
    EXPECT_EQ(call.instanceIDs, operation->GetManagerInstanceIDs());
    const int32_t locals[] = {1, 3, 4, 5, 6};
    const int classes[] = {kRenderSettings, kLightmapSettings, LevelProbe::kClassID, kRenderSettings,
                           LevelProbe::kClassID};
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Instance IDs advance by 2 for each local ID, and the skipped global manager keeps its
        // place: local ID 3 lies at ids[0] + 4 and local ID 6 at ids[0] + 10.
        EXPECT_EQ(ids[0] + 2 * (locals[i] - 1), ids[i]);
        Object* object = InstanceIDToObjectIfLoaded(ids[i]);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(classes[i], object->ClassID());
        // Scene objects are not persistent.
        EXPECT_FALSE(object->IsPersistent());
    }
    EXPECT_EQ(1, LoadedProbe(ids[2])->value);
    EXPECT_EQ(2, LoadedProbe(ids[4])->value);

    // The shared assets were read and integrated before the level; without
    // a PreloadData at local ID 1 the preload list stays empty.
    EXPECT_TRUE(operation->GetPreloadList().empty());
    LevelProbe* sharedProbe = LoadedProbe(m_Manager->InstanceIDForPathAndLocalID(shared, 2));
    ASSERT_NE(nullptr, sharedProbe);
    EXPECT_EQ(200, sharedProbe->value);
    EXPECT_TRUE(sharedProbe->IsPersistent());
    EXPECT_FALSE(m_Manager->HasThreadLoadedObjects());
}

TEST_F(PreloadLevelOperationTest, AdditiveLoadTakesOnlyTheLightmapSettingsOfTheLevelManagers)
{
    std::string level = WriteFile("level1", {{1, kRenderSettings, 0},
                                             {2, kLightmapSettings, 0},
                                             {3, LevelProbe::kClassID, 7}});
    PreloadLevelOperation* operation =
        Track(PreloadLevelOperation::Create(level, "", 2, PreloadLevelOperation::kLoadLevelAdditive, false));
    RunUntilIdle();

    ASSERT_EQ(1u, m_Hooks.calls.size());
    const RecordingLevelHooks::Call& call = m_Hooks.calls[0];
    EXPECT_EQ("additive", call.kind);
    EXPECT_EQ(level, call.path);
    // Integrated before the additive finish runs.
    EXPECT_TRUE(call.allLoaded);
    ASSERT_EQ(2u, call.instanceIDs.size());
    EXPECT_EQ(call.instanceIDs, operation->GetLevelInstanceIDs());
    EXPECT_EQ(kLightmapSettings, InstanceIDToObjectIfLoaded(call.instanceIDs[0])->ClassID());
    EXPECT_EQ(7, LoadedProbe(call.instanceIDs[1])->value);
    // The lightmap settings appear in both lists: as the one manager taken and as the first of the
    // level's objects.
    EXPECT_EQ(std::vector<int>{call.instanceIDs[0]}, operation->GetManagerInstanceIDs());

    // A search by class, not by ID, shows that the skipped render settings were not created under
    // some other ID either.
    std::vector<Object*> renderSettings;
    Object::FindObjectsOfClassID(kRenderSettings, &renderSettings);
    EXPECT_TRUE(renderSettings.empty());
}

TEST_F(PreloadLevelOperationTest, FirstLevelLoadsThePreloadDataListFirstAndCompletesWithinOneFrame)
{
    // Two assets are stored but the preload list names just local ID 5, so that 6 can show what is
    // left unread.
    std::string assets = WriteFile("resources.assets", {{5, LevelProbe::kClassID, 55}, {6, LevelProbe::kClassID, 66}});
    std::string shared = WriteSharedAssetsWithPreloadData("sharedassets0.assets", assets, {5});
    std::string level = WriteFile("mainData", {{1, LevelProbe::kClassID, 9}});

    PreloadLevelOperation* operation =
        Track(PreloadLevelOperation::Create(level, shared, 0, PreloadLevelOperation::kLoadFirstLevel, true));
    EXPECT_TRUE(operation->MustCompleteNextFrame());
    // A single Update replaces RunUntilIdle, because waiting for the queue would hide an operation
    // that needs several frames.
    PreloadManagerInstance().Update();

    EXPECT_TRUE(operation->IsDone());
    ASSERT_EQ(1u, m_Hooks.calls.size());
    EXPECT_EQ("first", m_Hooks.calls[0].kind);
    EXPECT_TRUE(m_Hooks.calls[0].instanceIDs.empty());

    int listed = m_Manager->InstanceIDForPathAndLocalID(assets, 5);
    EXPECT_EQ(std::vector<int>{listed}, operation->GetPreloadList());
    ASSERT_NE(nullptr, LoadedProbe(listed));
    EXPECT_EQ(55, LoadedProbe(listed)->value);
    // Only listed objects are preloaded.
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(m_Manager->InstanceIDForPathAndLocalID(assets, 6)));
    ASSERT_EQ(1u, operation->GetLevelInstanceIDs().size());
    EXPECT_EQ(9, LoadedProbe(operation->GetLevelInstanceIDs()[0])->value);
}

// A fixed-clock run waits for background loads, so that a level asked for
// in one frame is there in the next on any machine.
TEST_F(PreloadLevelOperationTest, WhenEveryFrameWaitsABackgroundLoadEndsWithinOneUpdate)
{
    std::string level = WriteFile("level4", {{1, kRenderSettings, 0}, {2, LevelProbe::kClassID, 4}});
    PreloadManagerInstance().SetEveryFrameWaits(true);
    PreloadLevelOperation* operation =
        Track(PreloadLevelOperation::Create(level, "", 4, PreloadLevelOperation::kLoadLevel, false));
    // The operation does not demand completion itself, so finishing in the one Update below has to
    // come from the manager's setting.
    ASSERT_FALSE(operation->MustCompleteNextFrame());
    PreloadManagerInstance().Update();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(PreloadManagerInstance().IsLoadingOrQueued());
    ASSERT_EQ(1u, m_Hooks.calls.size());
    ASSERT_FALSE(operation->GetLevelInstanceIDs().empty());
    EXPECT_EQ(4, LoadedProbe(operation->GetLevelInstanceIDs().back())->value);
}

TEST_F(PreloadLevelOperationTest, MissingSharedAssetsAreReportedAndTheLevelStillLoads)
{
    LogCapture log;
    std::string level = WriteFile("level2", {{1, LevelProbe::kClassID, 3}});
    std::string missing = PathOf("sharedassets3.assets");
    PreloadLevelOperation* operation =
        Track(PreloadLevelOperation::Create(level, missing, 3, PreloadLevelOperation::kLoadLevel, false));
    RunUntilIdle();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(log.Contains("The shared assets file '" + missing + "' of level '" + level +
                             "' could not be opened: the file cannot be found."));
    // The missing file costs a log line but not the level: the hook is still called once.
    ASSERT_EQ(1u, m_Hooks.calls.size());
    ASSERT_EQ(1u, operation->GetLevelInstanceIDs().size());
    EXPECT_NE(nullptr, LoadedProbe(operation->GetLevelInstanceIDs()[0]));

    // A level file that does not open fails, named, and the level loader
    // is never called: no empty level replaces the current one.
    PreloadLevelOperation* gone = Track(PreloadLevelOperation::Create(PathOf("level9"), "", 10,
                                                                      PreloadLevelOperation::kLoadLevel, false));
    RunUntilIdle();
    EXPECT_TRUE(gone->IsDone());
    EXPECT_TRUE(gone->HasFailed());
    EXPECT_TRUE(gone->GetLevelInstanceIDs().empty());
    EXPECT_TRUE(log.Contains("The level file '" + PathOf("level9") +
                             "' is damaged: the file cannot be found. The level is not loaded."));
    EXPECT_EQ(1u, m_Hooks.calls.size());
}

// A level whose game object lists its MeshFilter under the Transform's class.
// Naming the fault names the MeshFilter through its game object, a reference
// the loading thread follows while the objects wait to be integrated. A
// global manager, which a level load never asks for, is read all the same
// when the level's probe follows its reference to it.
TEST_F(PreloadLevelOperationTest, ALevelRefusedForABrokenLinkLeavesNoneOfItsObjectsLive)
{
    LogCapture log;
    // This object has nothing to do with the level; it must still be live after the refused load
    // is cleaned up.
    GameObject* kept = NewGameObjectWithComponents("Kept", "Transform", nullptr);
    GameObject* gate = NewGameObjectWithComponents("Gate", "Transform", "MeshFilter", nullptr);
    GameObject::Container& list = gate->GetComponentContainerInternal();
    const int meshFilterClassID = list[1].classID;
    // Changing the entry in memory is what puts the fault in the file: entry 1, the MeshFilter, is
    // written with the Transform's class. The right class is kept aside for later.
    list[1].classID = Transform::kClassID;
    Object* globalManager = Object::CreateObjectOfClass(kMasterServerInterface);
    LevelProbe probe(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    probe.target = PPtr<Object>(globalManager);
    SerializedFileWriter writer;
    const std::vector<std::pair<int32_t, Object*>> levelObjects = {{1, globalManager},
                                                                   {2, &probe},
                                                                   {3, gate},
                                                                   {4, gate->GetComponentPtrAtIndex(0)},
                                                                   {5, gate->GetComponentPtrAtIndex(1)}};
    // References are mapped for every object before the first is written, because the game object
    // and its components point to one another. File index 0 means the file being written.
    for (const auto& entry : levelObjects)
        writer.MapReference(entry.second->GetInstanceID(), 0, entry.first);
    for (const auto& entry : levelObjects)
        EXPECT_TRUE(writer.AddObject(entry.first, *entry.second));
    const std::string level = PathOf("level2");
    EXPECT_TRUE(writer.WriteToFile(level));
    // The right class goes back first, so that the destruction works on an intact component list.
    list[1].classID = meshFilterClassID;
    DestroyObjectImmediate(gate);
    DeleteObject(globalManager);

    std::vector<int> liveBefore;
    // Taken after the originals are destroyed and before the load, so that anything extra in the
    // second list comes from the refused level. Both are sorted, because the comparison is about
    // which IDs are live and not about their order.
    Object::FindInstanceIDsOfClassID(Object::kClassID, &liveBefore);
    std::sort(liveBefore.begin(), liveBefore.end());
    PreloadLevelOperation* operation =
        Track(PreloadLevelOperation::Create(level, "", 2, PreloadLevelOperation::kLoadLevel, false));
    RunUntilIdle();

    EXPECT_TRUE(operation->HasFailed());
    EXPECT_TRUE(log.Contains("The level file '" + level +
                             "' is damaged: GameObject 'Gate' lists MeshFilter 'Gate' as a component of class 4. "
                             "The level is not loaded."));
    EXPECT_TRUE(m_Hooks.calls.empty());
    // Objects already read but not yet integrated have to be dropped as well.
    EXPECT_FALSE(m_Manager->HasThreadLoadedObjects());
    std::vector<int> liveAfter;
    Object::FindInstanceIDsOfClassID(Object::kClassID, &liveAfter);
    std::sort(liveAfter.begin(), liveAfter.end());
    EXPECT_EQ(liveBefore, liveAfter) << "the refused level's objects are gone and what was live stays";
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfClassID(GameObject::kClassID, &gameObjects);
    // TearDown's class list has no GameObject, so those left by a failed expectation are destroyed
    // here; kept is spared by the loop and destroyed after it.
    for (Object* object : gameObjects)
    {
        if (object != kept)
            DestroyObjectImmediate(static_cast<GameObject*>(object));
    }
    DestroyObjectImmediate(kept);
}

TEST_F(PreloadLevelOperationTest, AssetBundleLoadIntegratesTheListedObjectsWithoutALevelChange)
{
    std::string bundle = WriteFile("bundle", {{1, LevelProbe::kClassID, 10}, {2, LevelProbe::kClassID, 20}});
    // The IDs are taken in reverse file order, so the expected values below, 20 and then 10, show
    // that objects match by ID and not by position.
    std::vector<int> ids = {m_Manager->InstanceIDForPathAndLocalID(bundle, 2),
                            m_Manager->InstanceIDForPathAndLocalID(bundle, 1)};
    PreloadLevelOperation* operation = Track(PreloadLevelOperation::CreateAssetBundleLoad(ids));
    // An asset bundle load has no main-thread step of its own, and no level hook is called for it.
    EXPECT_FALSE(operation->HasIntegrateMainThread());
    RunUntilIdle();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_TRUE(m_Hooks.calls.empty());
    ASSERT_NE(nullptr, LoadedProbe(ids[0]));
    EXPECT_EQ(20, LoadedProbe(ids[0])->value);
    EXPECT_EQ(10, LoadedProbe(ids[1])->value);
    EXPECT_TRUE(LoadedProbe(ids[0])->IsPersistent());
}

TEST_F(PreloadLevelOperationTest, UnloadOperationRunsTheUnloadingOnTheMainThread)
{
    gUnloadCalls.clear();
    SetUnloadUnusedAssetsFunction(&RecordUnload);
    UnloadUnusedAssetsOperation* operation = Track(UnloadUnusedAssetsOperation::Create());
    RunUntilIdle();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    // One entry means one call, with script references included and made on the main thread.
    EXPECT_EQ(std::vector<std::string>{"scripts main"}, gUnloadCalls);
}
