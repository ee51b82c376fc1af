// Script components stored in level files: "mainData" holds the script
// assets, a level holds game objects whose script components refer to them
// through the file's external reference. The level goes through the real
// preload operation and level loading, then frames of the player loop run
// over it and the callback traces of the test scripts are compared.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ScriptSceneFixture.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Support/LogCapture.h"
#include "Support/SanitizerSkips.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

namespace
{
// A game object of a level: a Transform and one script component.
struct StoredScriptObject
{
    // FindLiveGameObject looks a loaded object up by this name and returns the first match, so
    // objects that are alive together in a test need different names.
    std::string name;
    // Must be one of kStoredScriptClasses: WriteLevel builds script assets for those classes only,
    // and NewScriptObject fails its expectation for any other.
    std::string scriptClass;
    // When false, NewScriptObject deactivates the object after its script component has been
    // added, so it is written to the file as inactive.
    bool active;
    // Its script's "prefab" field refers to the prefab stored in "mainData".
    bool keepsThePrefab = false;
};

// The script assets' local IDs in "mainData", and the file ID a level uses
// for "mainData" (its only external reference).
const int32_t kFirstScriptLocalID = 1;
const int32_t kMainDataFileID = 1;
// The position in this list fixes the local ID: entry i is stored under kFirstScriptLocalID + i,
// so LifeCycleScript gets 1 and PrefabKeeperScript gets 4. The first test relies on
// LifeCycleScript being first. The IDs have to stay below kPrefabLocalID, because the prefab's
// objects share the same file.
const std::vector<std::string> kStoredScriptClasses = {"LifeCycleScript", "OperationWaiterScript",
                                                       "BadSignatureScript", "PrefabKeeperScript"};
// The local ID of the prefab a level may store in "mainData" (its components follow).
const int32_t kPrefabLocalID = 50;

// Fixture that writes "mainData" and level files into a scratch folder with WriteLevel and reads
// them back through preload operations. A test writes its levels first, loads one with LoadNow,
// then compares the text that Take() or Frame() returns. Both empty the trace as they return it,
// so each expectation covers only what ran since the previous one.
class ScriptLevelTest : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be checked here to keep the rest from running.
        if (HasFatalFailure())
            return;
        ReleasePreloadManager();
        const std::string folder = MakeScratchFolder("nivex-script-levels");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Persistent = new PathNamePersistentManager(2);
        // Levels name their external reference just "mainData", without a folder. The remap makes
        // that bare name lead to the file in the scratch folder.
        m_Persistent->AddPathRemap("mainData", PathOf("mainData"));

        // These hooks and the level record are global state, not fixture members. TearDown sets
        // them back so that the next test does not inherit them.
        SetUnloadUnusedAssetsFunction(&UnloadUnusedAssets);
        InstallLevelLoadHooks();
        GetPlayerLevelRecord() = PlayerLevelRecord();

        StartFrames();
        // Drops whatever was traced during the setup, so that a test's first Take() starts from an
        // empty trace.
        Take();
    }

    // The order matters: game objects go before the script assets their components refer to, and
    // the persistent manager is deleted only after the objects loaded through it. The scratch
    // folder is removed once that manager no longer exists.
    void TearDown() override
    {
        ReleasePreloadManager();
        DestroyAllGameObjects();
        std::vector<Object*> scripts;
        Object::FindObjectsOfClassID(MonoScript::kClassID, &scripts);
        for (Object* script : scripts)
        {
            // Two kinds of script are deleted here: those LiveScript made that are still alive,
            // and those read from "mainData", which are persistent. Any other script in the
            // process is left alone.
            if (m_OwnScripts.count(script->GetInstanceID()) != 0 || script->IsPersistent())
                DeleteObject(script);
        }
        GlobalManagerTable& table = GetGlobalManagerTable();
        // Only the slots from kGlobalManagerCount upwards are emptied here. Each one is set to
        // null after the delete, so the table never keeps a pointer to a deleted manager.
        for (int slot = kGlobalManagerCount; slot < kManagerCount; ++slot)
        {
            if (table.managers[slot] != nullptr)
                DeleteObject(table.managers[slot]);
            table.managers[slot] = nullptr;
        }
        // The time and delayed-call managers.
        ScriptSceneFixture::TearDown();
        SetLevelLoadHooks(nullptr);
        SetUnloadUnusedAssetsFunction(nullptr);
        GetPlayerLevelRecord() = PlayerLevelRecord();
        delete m_Persistent;
        DeleteFileOrFolderRecursive(m_Folder);
        SetStaticOperation(nullptr);
        Take();
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    static void DestroyAllGameObjects()
    {
        // Instance IDs are collected before anything is destroyed, because destroying one object
        // can take others in the list with it. A pointer kept from the list could then dangle,
        // while looking up the ID simply yields null.
        std::vector<Object*> objects;
        Object::FindObjectsOfClassID(GameObject::kClassID, &objects);
        std::vector<int> ids;
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(object, true);
        }
    }

    // A live script asset of the test assembly; resolved when stored objects
    // are built with it (resolving reports unfit signatures).
    MonoScript* LiveScript(const std::string& className, bool resolve)
    {
        MonoScript* script = Object::Produce<MonoScript>();
        script->SetName(className.c_str());
        script->SetScriptClassName(className);
        script->SetNameSpace("NivexTests");
        script->SetAssemblyName("NivexEngineTests.dll");
        if (resolve)
            script->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // Recorded by instance ID so that TearDown can delete the script if a test ends before
        // WriteLevel has done so.
        m_OwnScripts.insert(script->GetInstanceID());
        return script;
    }

    // "mainData" with one script asset per class of kStoredScriptClasses
    // (and the prefab, when there is one), and a level of script objects
    // referring to them. The live objects used for writing are gone
    // afterwards, and whatever their scripts traced.
    std::string WriteLevel(const std::string& levelName, const std::vector<StoredScriptObject>& stored,
                           const StoredScriptObject* prefab = nullptr)
    {
        std::map<std::string, MonoScript*> scripts;
        std::map<std::string, int32_t> scriptLocalIDs;
        SerializedFileWriter mainData;
        SerializedFileWriter level;
        SerializedExternalRef mainDataReference;
        mainDataReference.pathName = "mainData";
        level.AddExternalRef(mainDataReference);
        for (size_t i = 0; i < kStoredScriptClasses.size(); ++i)
        {
            const std::string& className = kStoredScriptClasses[i];
            bool used = false;
            // Only classes that a stored object or the prefab uses are resolved. Otherwise
            // BadSignatureScript would report its unfit signatures in every test that writes a
            // level.
            for (const StoredScriptObject& object : stored)
                used = used || object.scriptClass == className;
            used = used || (prefab != nullptr && prefab->scriptClass == className);
            MonoScript* script = LiveScript(className, used);
            scripts[className] = script;
            scriptLocalIDs[className] = kFirstScriptLocalID + int32_t(i);
            EXPECT_TRUE(mainData.AddObject(scriptLocalIDs[className], *script));
            // The same script gets two addresses: from the level it is file ID 1, the external
            // reference, and from within "mainData" it is file ID 0, the file itself. The local ID
            // is the same in both.
            level.MapReference(script->GetInstanceID(), kMainDataFileID, scriptLocalIDs[className]);
            mainData.MapReference(script->GetInstanceID(), 0, scriptLocalIDs[className]);
        }
        std::vector<GameObject*> gameObjects;
        GameObject* storedPrefab = nullptr;
        if (prefab != nullptr)
        {
            storedPrefab = NewScriptObject(*prefab, scripts);
            gameObjects.push_back(storedPrefab);
            std::vector<std::pair<int32_t, Object*>> prefabObjects = {{kPrefabLocalID, storedPrefab}};
            for (int i = 0; i < storedPrefab->ComponentCount(); ++i)
                prefabObjects.push_back({kPrefabLocalID + 1 + i, storedPrefab->GetComponentPtrAtIndex(i)});
            // All references are mapped before the first object is added, since a game object and
            // its components refer to one another. With a Transform and one script, the prefab
            // takes 50 and its components 51 and 52. The level's mapping is what lets a keeper's
            // "prefab" field be written as an external reference.
            for (const auto& entry : prefabObjects)
            {
                mainData.MapReference(entry.second->GetInstanceID(), 0, entry.first);
                level.MapReference(entry.second->GetInstanceID(), kMainDataFileID, entry.first);
            }
            for (const auto& entry : prefabObjects)
                EXPECT_TRUE(mainData.AddObject(entry.first, *entry.second));
        }
        EXPECT_TRUE(mainData.WriteToFile(PathOf("mainData")));

        std::vector<std::pair<int32_t, Object*>> objects;
        // The counter runs on across all objects of the level. With two objects of two components
        // each, the first takes 100 to 102 and the second 103 to 105.
        int32_t localID = 100;
        for (const StoredScriptObject& object : stored)
        {
            GameObject* gameObject = NewScriptObject(object, scripts);
            if (object.keepsThePrefab && storedPrefab != nullptr)
            {
                // The field is set on the live managed instance, so it has to happen before the
                // object is added to the writer below. The prefab must already be mapped in the
                // level by then.
                MonoBehaviour* behaviour = gameObject->QueryComponent<MonoBehaviour>();
                mono_field_set_value(behaviour->GetInstance(),
                                     mono_class_get_field_from_name(behaviour->GetClass(), "prefab"),
                                     GetOrCreateManagedObject(storedPrefab));
            }
            gameObjects.push_back(gameObject);
            objects.push_back({localID++, gameObject});
            for (int i = 0; i < gameObject->ComponentCount(); ++i)
                objects.push_back({localID++, gameObject->GetComponentPtrAtIndex(i)});
        }
        // Again two passes: every object needs its local ID before any object that refers to it is
        // written.
        for (const auto& entry : objects)
            level.MapReference(entry.second->GetInstanceID(), 0, entry.first);
        for (const auto& entry : objects)
            EXPECT_TRUE(level.AddObject(entry.first, *entry.second));
        const std::string path = PathOf(levelName);
        EXPECT_TRUE(level.WriteToFile(path));

        // The game objects go first, because their components still use the scripts deleted after
        // them. From here on a test can only meet objects that were read from the files.
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediate(gameObject);
        for (const auto& entry : scripts)
        {
            m_OwnScripts.erase(entry.second->GetInstanceID());
            DeleteObject(entry.second);
        }
        Take();
        return path;
    }

    // A live game object with a Transform and the object's script component.
    static GameObject* NewScriptObject(const StoredScriptObject& object, std::map<std::string, MonoScript*>& scripts)
    {
        GameObject* gameObject = NewGameObjectWithComponents(object.name, "Transform", nullptr);
        std::string error;
        // Indexing the map with an unknown class inserts a null script, which is caught here with
        // the class name in the message.
        EXPECT_NE(nullptr, scripts[object.scriptClass]) << object.scriptClass;
        EXPECT_NE(nullptr,
                  AddComponentToGameObject(*gameObject, MonoBehaviour::kClassID, scripts[object.scriptClass], &error))
            << error;
        if (!object.active)
            gameObject->MakeInactive(kScriptDeactivate);
        return gameObject;
    }

    // Queues the load; the frames that follow complete it.
    PreloadLevelOperation* QueueLoad(const std::string& path, int index, int mode)
    {
        return PreloadLevelOperation::Create(path, std::string(), index, mode, false);
    }

    // Loads the level outside the player loop, as the player's first level is.
    void LoadNow(const std::string& path, int index)
    {
        PreloadLevelOperation* operation = QueueLoad(path, index, PreloadLevelOperation::kLoadLevel);
        // No frame runs here: the wait and a single UpdateStep have to finish the operation. The
        // loaded scripts have therefore had Awake and OnEnable when this returns, but not yet
        // Start or Update. Release gives back the reference that Create returned.
        PreloadManagerInstance().WaitForAllOperations();
        PreloadManagerInstance().UpdateStep();
        EXPECT_TRUE(operation->IsDone());
        operation->Release();
    }

    // Compares the whole name, so "Prefab" does not match "Prefab(Clone)". Inactive objects and a
    // prefab loaded from "mainData" are found too, not just active objects of the scene. Returns
    // null when nothing matches.
    static GameObject* FindLiveGameObject(const std::string& name)
    {
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfClassID(GameObject::kClassID, &gameObjects);
        for (Object* object : gameObjects)
        {
            if (name == object->GetName())
                return static_cast<GameObject*>(object);
        }
        return nullptr;
    }

    // Gives the waiter script the managed operation its coroutine is to wait on; null takes it
    // away again. It has to be called before the first frame after the load, since that frame
    // starts the wait.
    static void SetStaticOperation(MonoObject* operation)
    {
        void* arguments[1] = {operation};
        CallStatic("OperationWaiterScript", "SetOperation", arguments, 1);
    }

    // Owned by the fixture: created in SetUp, deleted in TearDown.
    PathNamePersistentManager* m_Persistent = nullptr;
    std::string m_Folder;
    std::set<int> m_OwnScripts;
};
} // namespace

TEST_F(ScriptLevelTest, StoredScriptsAndComponentsReadBackBoundToTheirClass)
{
    std::string level = WriteLevel("level1", {{"Scripted", "LifeCycleScript", false}});
    LoadNow(level, 1);
    GameObject* gameObject = FindLiveGameObject("Scripted");
    ASSERT_NE(nullptr, gameObject);
    MonoBehaviour* behaviour = gameObject->QueryComponent<MonoBehaviour>();
    ASSERT_NE(nullptr, behaviour);
    MonoScript* script = behaviour->GetScript();
    ASSERT_NE(nullptr, script);
    EXPECT_TRUE(script->IsPersistent());
    // The script must be the very asset stored under local ID 1 of "mainData", not another script
    // object of the same class.
    EXPECT_EQ(m_Persistent->InstanceIDForPathAndLocalID("mainData", kFirstScriptLocalID), script->GetInstanceID());
    EXPECT_EQ("LifeCycleScript", script->GetScriptClassName());
    EXPECT_EQ(kScriptTypeMonoBehaviourDerived, script->GetScriptType());
    EXPECT_NE(nullptr, script->GetMethodCache()[kUpdateSlot]);
    EXPECT_TRUE(behaviour->IsInstanceAlive());
    EXPECT_EQ(std::string("Scripted"), behaviour->GetName());
}

TEST_F(ScriptLevelTest, LoadedScriptsRunTheirLifeCycleInFrameOrderAndInactiveOnesWaitForActivation)
{
    std::string level = WriteLevel("level1", {{"Active", "LifeCycleScript", true},
                                              {"Inactive", "LifeCycleScript", false}});
    LoadNow(level, 1);
    GameObject* inactive = FindLiveGameObject("Inactive");
    ASSERT_NE(nullptr, inactive);
    ASSERT_NE(nullptr, FindLiveGameObject("Active"));
    EXPECT_FALSE(inactive->IsActive());

    // Joining the managers while the level integrates calls Awake first.
    EXPECT_EQ("Awake,OnEnable", Take()) << "the active object's; the inactive one gets none";
    // The first frame adds Start ahead of the usual callbacks; the second frame shows that it is
    // not repeated.
    EXPECT_EQ("Start,FixedUpdate,Update,LateUpdate", Frame());
    EXPECT_EQ("FixedUpdate,Update,LateUpdate", Frame());

    inactive->MakeActive();
    EXPECT_EQ("Awake,OnEnable", Take());
    // Start appears once, for the newly activated object only. Each later callback appears twice
    // in a row because a phase runs for both objects before the next phase begins.
    EXPECT_EQ("Start,FixedUpdate,FixedUpdate,Update,Update,LateUpdate,LateUpdate", Frame());
}

TEST_F(ScriptLevelTest, ALoadedScriptReportsEachUnfitSignatureOnce)
{
    std::string level = WriteLevel("level1", {{"Unfit", "BadSignatureScript", true}});
    // Capturing starts after WriteLevel, because resolving the live script for writing reports the
    // same signatures, and those entries would be counted as well.
    LogCapture log;
    LoadNow(level, 1);
    Frame();
    EXPECT_EQ(1u, log.Count("Script error: Update() can not be a coroutine."));
    EXPECT_EQ(1u, log.Count("Script error: LateUpdate() can not take parameters."));
    // The total covers the two messages counted above and three others, so a report repeated by
    // the load or by the frame would make it exceed five.
    EXPECT_EQ(5u, log.Entries().size());
}

TEST_F(ScriptLevelTest, ACoroutineWaitingOnALevelLoadOrAnUnloadResumesWhenItCompletes)
{
    struct Case
    {
        const char* name;
        bool levelLoad;
    };
    for (const Case& c : {Case{"level load", true}, Case{"unload of unused assets", false}})
    {
        SCOPED_TRACE(c.name);
        std::string first = WriteLevel("level1", {{"Waiter", "OperationWaiterScript", true}});
        std::string second = WriteLevel("level2", {{"Loaded", "LifeCycleScript", true}});
        LoadNow(first, 1);
        GameObject* waiter = FindLiveGameObject("Waiter");
        ASSERT_NE(nullptr, waiter);
        // Without this the load of "level2" would destroy the waiter along with "level1", and its
        // coroutine could never resume. The next test covers that case.
        DontDestroyOnLoad(*waiter);

        // Held back until the waiter waits: the loading thread needs the
        // loading lock for every operation.
        PreloadManagerInstance().LockPreloading();
        AsyncOperation* operation = nullptr;
        if (c.levelLoad)
            operation = PreloadLevelOperation::Create(second, std::string(), 2, PreloadLevelOperation::kLoadLevel,
                                                      false);
        else
            operation = UnloadUnusedAssetsOperation::Create();
        // The extra reference keeps the operation valid for the checks after the handle and the
        // coroutine have finished with it.
        operation->AddRef();  // ours; the creator's goes to the handle
        SetStaticOperation(NewManagedAsyncOperation(operation));
        // The first frame starts the coroutine, which traces "wait". The second must trace
        // nothing, as the operation cannot proceed while preloading is locked.
        EXPECT_EQ("wait", Frame());
        EXPECT_EQ("", Frame());
        EXPECT_FALSE(operation->IsDone());
        PreloadManagerInstance().UnlockPreloading();

        std::string trace;
        // The loading thread needs real time, so each round sleeps 5 ms before its frame. The
        // limit of 1000 rounds, at least five seconds, turns a coroutine that never resumes into a
        // failure instead of a hang. The trace is overwritten each round, so it ends up as that of
        // the frame that resumed.
        for (int frame = 0; frame < 1000 && trace.find("resumed") == std::string::npos; ++frame)
        {
            Thread::SleepSeconds(0.005);
            trace = Frame();
        }
        EXPECT_NE(std::string::npos, trace.find("resumed done")) << trace;
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(waiter, FindLiveGameObject("Waiter"));
        EXPECT_EQ(c.levelLoad, FindLiveGameObject("Loaded") != nullptr);
        // The unload case leaves "level1" as the loaded level, so the index stays 1 and no
        // "Loaded" object exists.
        EXPECT_EQ(c.levelLoad ? 2 : 1, GetLoadedLevelIndex());
        EXPECT_EQ(2, operation->GetRefCount()) << "ours and the handle's: the coroutine's reference went";
        SetStaticOperation(nullptr);
        operation->Release();
        // The waiter survives level loads, so it has to be destroyed here. Otherwise the next case
        // would have two objects named "Waiter" and might look at the old one.
        DestroyAllGameObjects();
        Take();
    }
}

TEST_F(ScriptLevelTest, AWaiterThatTheLevelLoadDestroysIsNotResumedAndReleasesItsReferences)
{
    NIVEX_SKIP_FORCED_COLLECTIONS_UNDER_THREAD_SANITIZER();
    std::string first = WriteLevel("level1", {{"Waiter", "OperationWaiterScript", true}});
    std::string second = WriteLevel("level2", {{"Loaded", "LifeCycleScript", true}});
    LoadNow(first, 1);
    // Later counts are compared with this value rather than with zero, so records that already
    // exist do not matter.
    const int recordsBefore = GetLiveCoroutineRecordCount();

    PreloadManagerInstance().LockPreloading();
    AsyncOperation* operation =
        PreloadLevelOperation::Create(second, std::string(), 2, PreloadLevelOperation::kLoadLevel, false);
    // Our own reference lets the operation be queried after the waiter and its coroutine are gone.
    operation->AddRef();
    SetStaticOperation(NewManagedAsyncOperation(operation));
    EXPECT_EQ("wait", Frame());
    EXPECT_EQ(recordsBefore + 1, GetLiveCoroutineRecordCount());
    PreloadManagerInstance().UnlockPreloading();

    std::string trace;
    // Until the loading thread has finished the operation; the frame after
    // that completes it and lets the preload manager's reference go.
    for (int frame = 0; frame < 1000 && (!operation->IsDone() || PreloadManagerInstance().IsLoadingOrQueued());
         ++frame)
    {
        Thread::SleepSeconds(0.005);
        // The trace is accumulated, unlike in the previous test: "resumed" must be absent from
        // every frame, not just from the last one.
        trace += Frame();
    }
    trace += Frame();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(nullptr, FindLiveGameObject("Waiter"));
    EXPECT_NE(nullptr, FindLiveGameObject("Loaded"));
    EXPECT_EQ(std::string::npos, trace.find("resumed")) << trace;
    // A third reference left here would mean that the destroyed waiter's coroutine still held the
    // operation. The record count below checks the same for the coroutine itself.
    EXPECT_EQ(2, operation->GetRefCount()) << "ours and the handle's";
    EXPECT_EQ(recordsBefore, GetLiveCoroutineRecordCount());
    SetStaticOperation(nullptr);
    operation->Release();
}

// A prefab stored in an asset file is no part of the scene: its script hears
// neither the level load nor the quit. The level object that keeps it hears
// both, and so does the copy it makes.
TEST_F(ScriptLevelTest, AStoredPrefabsScriptHearsNeitherTheLevelLoadNorTheQuitItsCopyDoes)
{
    // The prefab itself keeps no prefab; only the level's "Keeper" sets keepsThePrefab, the fourth
    // value below. Both use the same script class, so the object names in the trace tell them
    // apart.
    const StoredScriptObject prefab = {"Prefab", "PrefabKeeperScript", true};
    std::string level = WriteLevel("level1", {{"Keeper", "PrefabKeeperScript", true, true}}, &prefab);
    LoadNow(level, 1);
    EXPECT_EQ("OnLevelWasLoaded(1) Keeper", Take()) << "the level object alone";

    Frame();
    ASSERT_NE(nullptr, FindLiveGameObject("Prefab(Clone)")) << "the keeper's Start copied the prefab";
    // The stored prefab is loaded and can be found by name, so its absence from the traces is not
    // for want of a live object.
    GameObject* stored = FindLiveGameObject("Prefab");
    ASSERT_NE(nullptr, stored);
    EXPECT_TRUE(stored->IsReadFromAssetFile());
    // Drops what the frame traced, so that the last comparison sees only the quit callbacks.
    Take();
    // Settings are placed only when the slot is empty, so a manager that is already there is not
    // replaced.
    if (GetGlobalManagerIfExists(kPlayerSettingsSlot) == nullptr)
        Place(kPlayerSettingsSlot, Object::Produce<PlayerSettings>());
    EXPECT_TRUE(PlayerRequestQuit(true));
    // By ascending instance ID: the copy's runtime ID is below the level's.
    EXPECT_EQ("OnApplicationQuit Prefab(Clone),OnApplicationQuit Keeper", Take());
}
