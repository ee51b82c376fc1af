#pragma once
// The operations the preload manager runs for levels, asset-bundle objects
// and the unloading of unreferenced assets, and the main-thread steps they
// end with, which the level-loading and unloading code install.

#include <string>
#include <vector>

#include "Runtime/Misc/PreloadManager.h"

// The main-thread ends of a level load (global managers and level loading).
class LevelLoadHooks
{
public:
    virtual ~LevelLoadHooks() {}
    // Replaces the current level by the one read (destroys the old level's
    // objects, keeping those marked to survive, then finishes the load).
    virtual void PlayerLoadLevelWithKeepSet(int levelIndex, const std::string& levelPath,
                                            const std::vector<int>& managerInstanceIDs) = 0;
    // After an additive load whose objects are already integrated.
    virtual void FinishAdditiveLevelLoad(const std::string& levelPath,
                                         const std::vector<int>& levelInstanceIDs) = 0;
    virtual void FinishFirstLevelLoad(const std::vector<int>& managerInstanceIDs) = 0;
};
// Null removes the hooks. Not owned.
void SetLevelLoadHooks(LevelLoadHooks* hooks);
LevelLoadHooks* GetLevelLoadHooks();

// Frees the loaded assets nothing reachable refers to: UnloadUnusedAssets
// unless a test installs a stand-in; null restores it.
typedef void (*UnloadUnusedAssetsFunction)(bool includeScriptReferences);
void SetUnloadUnusedAssetsFunction(UnloadUnusedAssetsFunction function);

// "The level file 'PATH' is damaged: DAMAGE." The one error of a level file
// that fails a check; the caller adds what follows from it.
std::string DescribeDamagedLevel(const std::string& levelPath, const std::string& damage);

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    enum LoadingMode
    {
        kLoadLevel = 0,
        kLoadLevelAdditive = 1,
        kLoadFirstLevel = 2,
        kLoadAssetBundleObjects = 3,
    };

    // Returns the queued operation holding the creator's reference.
    static PreloadLevelOperation* Create(const std::string& levelPath, const std::string& sharedAssetsPath,
                                         int levelIndex, int mode, bool mustComplete);
    // Loads the listed objects (an asset-bundle entry's slice of the bundle's
    // preload table) and integrates them; no level changes.
    static PreloadLevelOperation* CreateAssetBundleLoad(const std::vector<int>& preloadInstanceIDs);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustComplete; }

    const std::vector<int>& GetPreloadList() const { return m_PreloadList; }
    int GetLevelIndex() const { return m_LevelIndex; }
    const std::string& GetLevelPath() const { return m_LevelPath; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int GetMode() const { return m_Mode; }
    // Valid once Perform has ended.
    const std::vector<int>& GetManagerInstanceIDs() const { return m_ManagerInstanceIDs; }
    const std::vector<int>& GetLevelInstanceIDs() const { return m_LevelInstanceIDs; }
    // The level file failed a check (its header, metadata or object table,
    // an object's data, or the links between its objects): the error is
    // logged, the read objects are discarded and the level is not entered,
    // as if it did not exist. Valid once Perform has ended.
    bool HasFailed() const { return m_Failed; }

private:
    PreloadLevelOperation();
    // Perform's work; Perform itself times it.
    void PerformLoad();
    // The level's local IDs to read: its level managers first (in additive
    // loads only the lightmap settings), global managers skipped, then from
    // the first other object on every object. Returns the manager count.
    size_t CollectLevelObjectIDs(std::vector<int32_t>& localIDs);
    // After the level's objects are read (readObjects, as the read left
    // them): the error for the first damage found in the level file, empty
    // when there is none.
    std::string FindLevelDamage(const std::vector<Object*>& readObjects);
    // "its object N does not read: CHECK" for the file's first object read
    // off its bytes; empty when there is none.
    static std::string FindReadDamage(const std::string& path);
    // Logs the level file's damage and marks the operation failed.
    void ReportDamagedLevel(const std::string& damage);

    std::vector<int> m_PreloadList;
    int m_LevelIndex;
    std::string m_LevelPath;
    std::string m_SharedAssetsPath;
    int m_Mode;
    bool m_MustComplete;
    bool m_Failed;
    // The file that failed the load (the level's or its shared assets'),
    // as every line about the failure names it.
    std::string m_FailedPath;
    // What became of the refused file, for the saving's line: "is missing",
    // "cannot be read" or "is damaged".
    const char* m_FailedFileFault;
    std::vector<int> m_ManagerInstanceIDs;
    std::vector<int> m_LevelInstanceIDs;
};

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    // Returns the queued operation holding the creator's reference.
    static UnloadUnusedAssetsOperation* Create();

    // The unloading runs on the main thread, between two loads.
    void Perform() override {}
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

private:
    UnloadUnusedAssetsOperation() {}
};
