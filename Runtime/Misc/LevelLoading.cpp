#include "Runtime/Misc/LevelLoading.h"

#include <set>
#include <utility>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Math/Random/ParticleRandomGenerators.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LoadStepTimes.h"
#include "Runtime/Utilities/PooledAllocator.h"

namespace
{
LevelLoadingHooks gHooks;

template <class Function, class... Arguments>
void CallHook(Function* function, Arguments&&... arguments)
{
    if (function != nullptr)
        function(std::forward<Arguments>(arguments)...);
}

bool IsDontSave(const Object& object)
{
    return (object.GetHideFlags() & Object::kHideFlagsDontSave) != 0;
}

// A level file the player opened only to read the level is closed once its
// objects are in; one opened explicitly (a streamed bundle's) stays open.
void CloseLevelStream(const std::string& levelPath)
{
    PersistentManager* persistentManager = PersistentManagerInstance();
    if (persistentManager != nullptr && !levelPath.empty() && !persistentManager->IsStreamLoaded(levelPath))
        persistentManager->CloseStream(levelPath);
}

void IntegrateThreadLoadedObjects()
{
    if (PersistentManager* persistentManager = PersistentManagerInstance())
        persistentManager->IntegrateThreadLoadedObjects();
}

void DestroyLevelManagersInTable()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        GameManager* manager = GetGlobalManagerIfExists(slot);
        if (manager != nullptr && Object::IsDerivedFrom(manager, LevelGameManager::kClassID))
            DestroyObjectImmediate(manager);
    }
}

// The physics manager re-reads its state and the calls waiting for the old
// level to be gone run.
void AwakePhysicsAndRunLevelDestroyedCalls()
{
    if (GameManager* physics = GetGlobalManagerIfExists(kPhysicsManagerSlot))
        physics->Awake(kDefaultAwakeFromLoad);
    if (DelayedCallManager* delayedCalls = DelayedCallManagerInstanceIfExists())
        delayedCalls->Update(kRunAfterLevelDestroyed);
}

// A destroyed manager empties its slots, so a filled slot holds a live
// object, of the slot's class since the table was filled by class.
bool EverySlotHoldsItsManager()
{
    const GlobalManagerTable& table = GetGlobalManagerTable();
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (table.classIDs[slot] != -1 && table.managers[slot] == nullptr)
            return false;
    }
    return true;
}

void ApplyQualitySettings()
{
    if (QualitySettings* quality = QualitySettingsInstanceIfExists())
        quality->ApplySettings(-1, false);
}

// Instance IDs of the live game objects; with skipDontSave, only those not
// marked do-not-save. Assets (prefabs read from asset files, also those
// kept after their bundle forgot the file) are never level objects.
void CollectSceneGameObjects(std::vector<int>& out, bool skipDontSave)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfClassID(GameObject::kClassID, &gameObjects);
    for (size_t i = 0; i < gameObjects.size(); ++i)
    {
        if (i + 8 < gameObjects.size())
            PrefetchObject(gameObjects[i + 8]);
        Object* object = gameObjects[i];
        if (object->IsReadFromAssetFile() || (skipDontSave && IsDontSave(*object)))
            continue;
        out.push_back(object->GetInstanceID());
    }
}

// What destroying a game object reads, fetched in steps for the ones a few
// places ahead: its ID-map bucket, the object, its component list, the
// components, their buckets. Each step looks the game object up again, so
// one destroyed meanwhile (a child of an earlier one) is passed over.
void PrefetchGameObjectsAhead(const std::vector<int>& instanceIDs, size_t index)
{
    const size_t count = instanceIDs.size();
    if (index + 12 < count)
        PrefetchInstanceIDSlot(instanceIDs[index + 12]);
    if (index + 8 < count)
    {
        // Its flags, component list, name and active-list node span three lines.
        const char* bytes = reinterpret_cast<const char*>(InstanceIDToObjectIfLoaded(instanceIDs[index + 8]));
        if (bytes != nullptr)
        {
            for (int line = 0; line < 3; ++line)
                __builtin_prefetch(bytes + line * 64);
        }
    }
    if (index + 4 < count)
    {
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(instanceIDs[index + 4])))
            gameObject->PrefetchComponentList();
    }
    if (index + 2 < count)
    {
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(instanceIDs[index + 2])))
            gameObject->PrefetchComponentsWhole();
    }
    if (index + 1 < count)
    {
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(instanceIDs[index + 1])))
            gameObject->PrefetchComponentSlots();
    }
}

void DestroyGameObjectsStillLoaded(const std::vector<int>& instanceIDs)
{
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        PrefetchGameObjectsAhead(instanceIDs, i);
        // Destroying a game object takes its children along.
        if (Object* object = InstanceIDToObjectIfLoaded(instanceIDs[i]))
            DestroyObjectImmediate(object);
    }
}

class InstalledLevelLoadHooks : public LevelLoadHooks
{
public:
    void PlayerLoadLevelWithKeepSet(int levelIndex, const std::string& levelPath,
                                    const std::vector<int>& managerInstanceIDs) override
    {
        PlayerLoadLevel(GetPlayerLevelRecord(), levelIndex, levelPath, managerInstanceIDs);
    }
    void FinishAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>& levelInstanceIDs) override
    {
        ::FinishAdditiveLevelLoad(levelPath, levelInstanceIDs);
    }
    void FinishFirstLevelLoad(const std::vector<int>& managerInstanceIDs) override
    {
        ::FinishFirstLevelLoad(managerInstanceIDs);
    }
};

InstalledLevelLoadHooks gInstalledLevelLoadHooks;

} // namespace

LevelLoadingHooks& GetLevelLoadingHooks()
{
    return gHooks;
}

void InstallLevelLoadHooks()
{
    SetLevelLoadHooks(&gInstalledLevelLoadHooks);
}

void DestroyLevelObjects()
{
    ScopedLoadStep timed(kLoadStepDestroyPreviousLevel);
    CallHook(gHooks.flushCuller);

    std::vector<int> gameObjects;
    CollectSceneGameObjects(gameObjects, true);
    {
        // The level's blocks go back to the loaded objects' pools together
        // once its game objects are gone, not under a lock each.
        PooledAllocator::BulkFreeScope bulkFree(GetLoadedObjectAllocator());
        DestroyGameObjectsStillLoaded(gameObjects);
    }

    DestroyLevelManagersInTable();

    if (GameManager* physics = GetGlobalManagerIfExists(kPhysicsManagerSlot))
        physics->AfterLevelObjectsDestroyed();
}

void FinishLevelLoad(const std::string& levelPath, const std::vector<int>& managerInstanceIDs)
{
    ResetInputAxes();
    {
        ScopedLoadStep timed(kLoadStepIntegrate);
        FindLevelManagers(managerInstanceIDs);
    }
    IntegrateThreadLoadedObjects();
    CloseLevelStream(levelPath);

    // FindLevelManagers has reported any duplicate; the table keeps its choice.
    // A check that would change nothing is skipped: while every slot of a
    // known class holds its live manager, the check puts each one back.
    if (!EverySlotHoldsItsManager())
        ValidateManagerTable();

    {
        ScopedLoadStep timed(kLoadStepUnloadUnusedAssets);
        UnloadUnusedAssets(true);
    }

    CallHook(gHooks.clearTextMeshCache);
    CallHook(gHooks.releaseRenderTextures);
    CallHook(gHooks.invalidateGraphicsState);
    CallHook(gHooks.collectManagedGarbage);
    // Every load plays the level's particle effects from the same draws.
    ReseedParticleRandomGenerators();
    const PlayerLoopHooks& loopHooks = GetPlayerLoopHooks();
    CallHook(loopHooks.updateAllEmitters);
    CallHook(loopHooks.processPendingSceneUpdates);
    AwakePhysicsAndRunLevelDestroyedCalls();

    ApplyQualitySettings();
}

void FinishAdditiveLevelLoad(const std::string& levelPath, const std::vector<int>& levelInstanceIDs)
{
    CallHook(gHooks.mergeAdditiveLightmaps, levelInstanceIDs);
    CloseLevelStream(levelPath);
}

void FinishFirstLevelLoad(const std::vector<int>& managerInstanceIDs)
{
    ResetInputAxes();
    DestroyLevelManagersInTable();
    FindLevelManagers(managerInstanceIDs);
    IntegrateThreadLoadedObjects();
    CloseLevelStream("mainData");
    AwakePhysicsAndRunLevelDestroyedCalls();
    ApplyQualitySettings();
}

void PlayerLoadLevel(PlayerLevelRecord& record, int levelIndex, const std::string& levelPath,
                     const std::vector<int>& managerInstanceIDs)
{
    // The keyboard belongs to the level being left; its scripts are about to go.
    CallHook(gHooks.hideKeyboard);
    std::set<int> kept;
    for (int instanceID : record.keepSet)
    {
        if (Object* object = InstanceIDToObjectIfLoaded(instanceID))
            CollectReferencedObjects(*object, kept);
    }

    // Marked do-not-save so DestroyLevelObjects passes them over; switched off
    // so they see no level half gone.
    std::vector<int> markedForLoad;
    std::vector<int> deactivated;
    for (int instanceID : kept)
    {
        Object* object = InstanceIDToObjectIfLoaded(instanceID);
        if (object == nullptr)
            continue;
        if (!IsDontSave(*object))
        {
            markedForLoad.push_back(instanceID);
            object->SetHideFlags(object->GetHideFlags() | Object::kHideFlagsDontSave);
        }
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(object);
        if (gameObject != nullptr && gameObject->IsActive())
        {
            deactivated.push_back(instanceID);
            gameObject->MakeInactive(kLevelLoadDeactivate);
        }
    }

    DestroyLevelObjects();
    for (int instanceID : markedForLoad)
    {
        if (Object* object = InstanceIDToObjectIfLoaded(instanceID))
            object->SetHideFlags(object->GetHideFlags() & ~int(Object::kHideFlagsDontSave));
    }

    record.loadedLevelIndex = levelIndex;
    FinishLevelLoad(levelPath, managerInstanceIDs);

    for (int instanceID : deactivated)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(instanceID));
        if (gameObject != nullptr && !gameObject->IsActive())
            gameObject->MakeActive();
    }

    SendMessageToAllGameObjects(kLevelWasLoaded, MessageData::FromInt(levelIndex));
    CallHook(gHooks.reseedParticleRandomGenerators);
    if (TimeManager* time = TimeManagerInstanceIfExists())
        time->DidLoadLevel();
}

void CleanupAllObjects()
{
    std::vector<int> gameObjects;
    CollectSceneGameObjects(gameObjects, true);
    DestroyGameObjectsStillLoaded(gameObjects);
    gameObjects.clear();
    CollectSceneGameObjects(gameObjects, false);
    DestroyGameObjectsStillLoaded(gameObjects);

    CallHook(gHooks.releaseRenderingHelperObject);
    ObjectDeletionLock lock;
    CallHook(gHooks.clearTextMeshCache);
    CallHook(gHooks.cleanupRenderBufferManager);

    // Everything but the managers: first what would be saved, then the rest.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<Object*> objects;
        Object::FindObjectsOfClassID(Object::kClassID, &objects);
        std::vector<int> instanceIDs;
        for (Object* object : objects)
        {
            if (Object::IsDerivedFrom(object, GameManager::kClassID) || (pass == 0 && IsDontSave(*object)))
                continue;
            instanceIDs.push_back(object->GetInstanceID());
        }
        for (int instanceID : instanceIDs)
        {
            if (Object* object = InstanceIDToObjectIfLoaded(instanceID))
                DeleteObjectUnlocked(object);
        }
    }

    PersistentManager* persistentManager = PersistentManagerInstance();
    for (int slot = kManagerCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetGlobalManagerIfExists(slot);
        if (manager == nullptr)
            continue;
        if (persistentManager != nullptr)
            persistentManager->DetachObjectFromFile(manager->GetInstanceID(), false);
        DeleteObjectUnlocked(manager);
        GetGlobalManagerTable().managers[slot] = nullptr;
    }

    // What is left, the player settings among it.
    std::vector<Object*> remaining;
    Object::FindObjectsOfClassID(Object::kClassID, &remaining);
    std::vector<int> remainingIDs;
    for (Object* object : remaining)
        remainingIDs.push_back(object->GetInstanceID());
    for (int instanceID : remainingIDs)
    {
        if (Object* object = InstanceIDToObjectIfLoaded(instanceID))
            DeleteObjectUnlocked(object);
    }

    CallHook(gHooks.releaseAllMaterialResources);
    CallHook(gHooks.stopScreenshotWorker);
}

void CleanupEngine()
{
    CallHook(gHooks.clearTextMeshCache);
    CleanupAllObjects();
    Object::CallClassCleanupCallbacks();
    CallHook(gHooks.releaseShaderSystem);
    CallHook(gHooks.releaseRenderBufferManager);
    CallHook(gHooks.releaseImmediateGUIManager);
}
