/*
 * Loads a level, or a plain list of objects, in two halves: the loading thread reads the files,
 * then the main thread makes the level current. A Create function fills in an operation and queues
 * it; Perform reads and checks the data, leaving instance IDs and a failure flag in the operation;
 * IntegrateMainThread reads those and picks the way to finish. An empty level path marks a load
 * without a main-thread half, which therefore has to complete itself in Perform. A second
 * operation uses the same queue to unload unused assets.
 */
#include "Runtime/Misc/PreloadOperations.h"

#include <optional>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectLinkCheck.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/GameFileDigests.h"
#include "Runtime/Utilities/LoadStepTimes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Stays null until installed; IntegrateMainThread then still empties the loading queue but changes
// no level.
LevelLoadHooks* gLevelLoadHooks = nullptr;
UnloadUnusedAssetsFunction gUnloadUnusedAssets = &UnloadUnusedAssets;

// Scene objects and the lightmaps of an additive level.
const int kLightmapSettingsClassID = 157;

// Where a level load stands once its reading has ended, well or badly; the rest is added by
// IntegrateMainThread.
const float kLevelReadProgress = 0.9f;
} // namespace

std::string DescribeDamagedLevel(const std::string& levelPath, const std::string& damage)
{
    return StringPrintf("The level file '%s' is damaged: %s.", levelPath.c_str(), damage.c_str());
}

void SetLevelLoadHooks(LevelLoadHooks* hooks)
{
    gLevelLoadHooks = hooks;
}

LevelLoadHooks* GetLevelLoadHooks()
{
    return gLevelLoadHooks;
}

void SetUnloadUnusedAssetsFunction(UnloadUnusedAssetsFunction function)
{
    // The pointer is therefore never null, and UnloadUnusedAssetsOperation calls it unchecked.
    gUnloadUnusedAssets = function != nullptr ? function : &UnloadUnusedAssets;
}

// The fault text starts as "is damaged" because ReportDamagedLevel does not set it; only refused
// shared assets choose another wording.
PreloadLevelOperation::PreloadLevelOperation()
    : m_LevelIndex(-1), m_Mode(kLoadLevel), m_MustComplete(false), m_Failed(false), m_FailedFileFault("is damaged")
{
}

PreloadLevelOperation* PreloadLevelOperation::Create(const std::string& levelPath, const std::string& sharedAssetsPath,
                                                     int levelIndex, int mode, bool mustComplete)
{
    // Every field is set before AddToQueue: the loading thread may start Perform as soon as the
    // operation is queued.
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LevelPath = levelPath;
    operation->m_SharedAssetsPath = sharedAssetsPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_Mode = mode;
    operation->m_MustComplete = mustComplete;
    PreloadManagerInstance().AddToQueue(operation);
    return operation;
}

PreloadLevelOperation* PreloadLevelOperation::CreateAssetBundleLoad(const std::vector<int>& preloadInstanceIDs)
{
    // The level path stays empty, so HasIntegrateMainThread answers false and PerformLoad has to
    // mark the operation done.
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_PreloadList = preloadInstanceIDs;
    operation->m_Mode = kLoadAssetBundleObjects;
    PreloadManagerInstance().AddToQueue(operation);
    return operation;
}

// Suppose the file stores a level manager A, lightmap settings B, a global manager C and scene
// objects D and E. A full load collects A, B, D, E and returns 2; an additive one collects B, D, E
// and returns 1. The managers have to stay at the front, since PerformLoad takes them as the first
// IDs of the list. A file that is not available gives an empty list and 0.
size_t PreloadLevelOperation::CollectLevelObjectIDs(std::vector<int32_t>& localIDs)
{
    localIDs.clear();
    PersistentManager& persistentManager = *PersistentManagerInstance();
    persistentManager.Lock();
    size_t managerCount = 0;
    if (SerializedFile* file = persistentManager.SerializedFileForPath(m_LevelPath))
    {
        std::vector<int32_t> stored;
        file->CollectObjectIDs(stored);
        size_t i = 0;
        for (; i < stored.size(); ++i)
        {
            int classID = file->ClassIDOfObject(stored[i]);
            if (Object::IsClassDerivedFrom(classID, LevelGameManager::kClassID))
            {
                // An additive level keeps the current level's managers; only
                // its lightmaps are merged in.
                if (m_Mode == kLoadLevelAdditive && classID != kLightmapSettingsClassID)
                    continue;
                localIDs.push_back(stored[i]);
                ++managerCount;
            }
            else if (!Object::IsClassDerivedFrom(classID, GlobalGameManager::kClassID))
                break;
        }
        // Class checks end at the first object that is no manager; from there on all is copied
        // unchecked. When the loop ran to the end, i equals the size and nothing is added.
        localIDs.insert(localIDs.end(), stored.begin() + i, stored.end());
    }
    persistentManager.Unlock();
    return managerCount;
}

void PreloadLevelOperation::Perform()
{
    // What the objects' own reads leave of this thread's work is the read step.
    const bool timed = LoadStepTimes::IsEnabled();
    const double start = timed ? LoadStepTimes::Now() : 0.0;
    // The produce counter runs on across loads, so only its growth during this call is subtracted:
    // 5 seconds elapsed with the counter up by 3 count as 2 seconds of reading.
    const double producedBefore = timed ? LoadStepTimes::Seconds(kLoadStepProduce) : 0.0;
    {
        // A level's read names its damaged file in its one line, the
        // shared assets' included (a preload alone names none).
        std::optional<ReadDamageSaidByCaller> levelSaid, sharedSaid;
        // Optional, so that a load without a level creates neither object, while one that is
        // created lasts through PerformLoad and ends with this block.
        if (!m_LevelPath.empty())
            levelSaid.emplace(m_LevelPath);
        if (!m_LevelPath.empty() && !m_SharedAssetsPath.empty())
            sharedSaid.emplace(m_SharedAssetsPath);
        PerformLoad();
    }
    if (timed)
        LoadStepTimes::Add(kLoadStepRead, LoadStepTimes::Now() - start -
                                              (LoadStepTimes::Seconds(kLoadStepProduce) - producedBefore));
}

// Reads in a fixed order: the preload list, the shared assets, then the level itself. A level load
// returns from here without being marked done, on failure too, because IntegrateMainThread does
// that.
void PreloadLevelOperation::PerformLoad()
{
    PersistentManager* persistentManager = PersistentManagerInstance();
    if (persistentManager == nullptr)
    {
        ErrorString("Nothing can be loaded before the persistent manager exists.");
        // No main-thread step follows for a load without a level, so whoever waits for it would
        // wait forever if it were not marked done here.
        if (m_LevelPath.empty())
        {
            SetProgress(1.0f);
            SetDone();
        }
        return;
    }

    if (!m_SharedAssetsPath.empty())
    {
        // Local ID 1 of the shared assets file is where the preload data is looked for. If another
        // kind of object is found there, the cast gives null and the preload list stays as it was.
        int preloadDataID = persistentManager->InstanceIDForPathAndLocalID(m_SharedAssetsPath, 1);
        Object* object = InstanceIDToObjectIfLoadedLocked(preloadDataID);
        if (object == nullptr)
            object = persistentManager->LoadObjectByInstanceID(preloadDataID);
        if (PreloadData* preloadData = dynamic_pptr_cast<PreloadData>(object))
        {
            m_PreloadList.clear();
            for (const PPtr<Object>& asset : preloadData->m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
        }
    }

    if (!m_PreloadList.empty())
        persistentManager->LoadObjectsThreaded(m_PreloadList.data(), int(m_PreloadList.size()));

    if (m_LevelPath.empty())
    {
        // The objects have to be integrated before the operation counts as done, as no later step
        // would do it.
        persistentManager->WaitUntilIntegrated();
        SetProgress(1.0f);
        SetDone();
        return;
    }

    if (!m_SharedAssetsPath.empty())
    {
        std::vector<int> sharedInstanceIDs;
        // A level without its shared assets loads with broken references;
        // say so instead of completing as if all was well.
        if (persistentManager->LoadFileObjects(m_SharedAssetsPath, nullptr, -1, sharedInstanceIDs, false) != 0)
        {
            // Null when no check refused the file; the error below then says that it cannot be
            // read.
            const char* failedCheck = persistentManager->FailedCheckForPath(m_SharedAssetsPath);
            // A damaged or missing file of the game was named as it was
            // refused; the level would draw and sound as it never was made.
            if (failedCheck == kGameFileDigestCheck)
            {
                persistentManager->WaitUntilIntegrated();
                m_Failed = true;
                m_FailedPath = m_SharedAssetsPath;
                // Opening the file again tells the cases apart: if it opens, its content was
                // refused; if not, the reader's failure separates a missing file from an
                // unreadable one.
                RegularFileReader probe;
                if (probe.Open(persistentManager->RemapPath(m_SharedAssetsPath)))
                    m_FailedFileFault = "is damaged";
                else
                    m_FailedFileFault =
                        probe.GetFailure() == RegularFileReader::kMissing ? "is missing" : "cannot be read";
                SetProgress(kLevelReadProgress);
                return;
            }
            // Unlike the refusal above, this leaves m_Failed unset and the level is still read.
            ErrorString(StringPrintf("The shared assets file '%s' of level '%s' could not be opened: %s.",
                                     m_SharedAssetsPath.c_str(), m_LevelPath.c_str(),
                                     failedCheck != nullptr ? failedCheck : "the file cannot be read"));
        }
    }
    // Waits for what was read before the level. No such wait follows the level's own objects: they
    // are left for IntegrateMainThread, which may still have to discard them.
    persistentManager->WaitUntilIntegrated();

    if (const char* failedCheck = persistentManager->FailedCheckForPath(m_LevelPath))
    {
        ReportDamagedLevel(failedCheck);
        SetProgress(kLevelReadProgress);
        return;
    }

    std::vector<int32_t> localIDs;
    size_t managerCount = CollectLevelObjectIDs(localIDs);
    m_LevelInstanceIDs.clear();
    std::vector<Object*> readObjects;
    // With nothing to read the call is skipped, and both ID lists end up empty.
    if (!localIDs.empty())
    {
        const bool sceneBlock = m_Mode == kLoadLevel || m_Mode == kLoadLevelAdditive || m_Mode == kLoadFirstLevel;
        persistentManager->LoadFileObjects(m_LevelPath, localIDs.data(), int(localIDs.size()), m_LevelInstanceIDs,
                                           sceneBlock, &readObjects);
    }
    // The read may return fewer IDs than were asked for. With 3 managers counted and 2 IDs
    // returned, the count drops to 2, which keeps the range below inside the list.
    if (managerCount > m_LevelInstanceIDs.size())
        managerCount = m_LevelInstanceIDs.size();
    m_ManagerInstanceIDs.assign(m_LevelInstanceIDs.begin(), m_LevelInstanceIDs.begin() + managerCount);

    // The shared assets were all read above: one of their objects read off
    // its bytes damages them, and the level that draws from them.
    const std::string sharedDamage = m_SharedAssetsPath.empty() ? std::string() : FindReadDamage(m_SharedAssetsPath);
    // The level is examined only when its shared assets are sound, so one failed load logs one
    // error.
    const std::string damage = sharedDamage.empty() ? FindLevelDamage(readObjects) : std::string();
    if (!sharedDamage.empty())
    {
        ErrorString(StringPrintf("The shared assets file '%s' of level '%s' is damaged: %s. The level is not loaded.",
                                 m_SharedAssetsPath.c_str(), m_LevelPath.c_str(), sharedDamage.c_str()));
        m_Failed = true;
        m_FailedPath = m_SharedAssetsPath;
    }
    else if (!damage.empty())
        ReportDamagedLevel(damage);
    SetProgress(kLevelReadProgress);
}

std::string PreloadLevelOperation::FindReadDamage(const std::string& path)
{
    if (SerializedFile* file = PersistentManagerInstance()->SerializedFileForPath(path))
    {
        int32_t localID = 0;
        std::string check;
        if (file->FindReadDamage(localID, check))
            return StringPrintf("its object %d does not read: %s", int(localID), check.c_str());
    }
    return std::string();
}

// The links are checked only when every object read properly; a read error is reported in
// preference to a broken link.
std::string PreloadLevelOperation::FindLevelDamage(const std::vector<Object*>& readObjects)
{
    const std::string damage = FindReadDamage(m_LevelPath);
    return damage.empty() ? FindBrokenGameObjectLink(readObjects) : damage;
}

// A digest failure is not logged again, as it was named when the file was refused, but it fails
// the load like any other damage.
void PreloadLevelOperation::ReportDamagedLevel(const std::string& damage)
{
    if (damage != kGameFileDigestCheck)
        ErrorString(DescribeDamagedLevel(m_LevelPath, damage) + " The level is not loaded.");
    m_Failed = true;
    m_FailedPath = m_LevelPath;
}

// Each path ends at the two calls at the bottom, so a failed level load also completes and nobody
// waits on it forever; HasFailed tells it from a good one.
void PreloadLevelOperation::IntegrateMainThread()
{
    UploadPendingTextures();
    PersistentManager* persistentManager = PersistentManagerInstance();

    if (m_LevelPath.empty())
    {
        if (persistentManager != nullptr)
            persistentManager->IntegrateThreadLoadedObjects();
    }
    else if (m_Failed)
    {
        // The game stays where it was, which it was made to leave: what it
        // saves from there (its autosave among it) would overwrite the
        // player's progress with a state the player never chose.
        PlayerPrefs::TurnOffSaving((m_FailedPath == m_LevelPath ? "the level file '" : "the shared assets file '") +
                                   m_FailedPath + "' " + m_FailedFileFault);
        // What the level pulled in from other files stays, as unused assets;
        // the level's own objects never become live.
        if (persistentManager != nullptr)
        {
            // The discard has to come first: the integration after it takes whatever is still
            // queued, and would make the refused level's objects live.
            persistentManager->DiscardThreadLoadedObjects(m_LevelInstanceIDs);
            persistentManager->IntegrateThreadLoadedObjects();
            if (!persistentManager->IsStreamLoaded(m_LevelPath))
                persistentManager->CloseStream(m_LevelPath);
        }
        // The IDs belong to discarded objects, so the getters must not hand them out.
        m_LevelInstanceIDs.clear();
        m_ManagerInstanceIDs.clear();
    }
    else if (gLevelLoadHooks == nullptr)
    {
        // The level's objects must not stay in the loading queue.
        ErrorString(StringPrintf("No level loader is installed; the objects of level '%s' were integrated "
                                 "without a level change.",
                                 m_LevelPath.c_str()));
        if (persistentManager != nullptr)
            persistentManager->IntegrateThreadLoadedObjects();
    }
    else
    {
        switch (m_Mode)
        {
            case kLoadLevel:
                // Nothing is integrated before this hook or the first-level one, unlike the
                // additive case; the level's objects are still queued when it is called.
                gLevelLoadHooks->PlayerLoadLevelWithKeepSet(m_LevelIndex, m_LevelPath, m_ManagerInstanceIDs);
                break;
            case kLoadLevelAdditive:
                // FinishAdditiveLevelLoad expects live objects, so this cannot move below it.
                if (persistentManager != nullptr)
                    persistentManager->IntegrateThreadLoadedObjects();
                gLevelLoadHooks->FinishAdditiveLevelLoad(m_LevelPath, m_LevelInstanceIDs);
                break;
            case kLoadFirstLevel:
                gLevelLoadHooks->FinishFirstLevelLoad(m_ManagerInstanceIDs);
                break;
            default:
                break;
        }
    }

    // Progress is set before done, so a thread that sees the operation done also reads full
    // progress.
    SetProgress(1.0f);
    SetDone();
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::Create()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    PreloadManagerInstance().AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // All the work of this operation happens here, since its Perform is empty; the main thread is
    // busy until the unloading returns.
    gUnloadUnusedAssets(true);
    SetProgress(1.0f);
    SetDone();
}
