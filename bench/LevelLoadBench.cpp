// Loading a level of 10,000 game objects with three components each
// (Transform, MeshFilter, MeshRenderer) through the preload manager: the
// loading thread reads the file, the main thread destroys the previous
// level's objects, finds the level's managers and integrates the objects.
// Reported as game objects per second (wall clock: the reading runs on the
// loading thread).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "tools/lib/SerializedFileWriter.h"

namespace
{
const int kGameObjectCount = 10000;

struct BenchLevel
{
    std::string folder;
    std::string path;
    PathNamePersistentManager* manager = nullptr;

    BenchLevel()
    {
        InitializeEngineClassRegistry();
        // The managed runtime is not running here, and the script manager
        // needs it to awake: its slot is left out as if the class were unknown.
        GetGlobalManagerTable().classIDs[kMonoManagerSlot] = -1;

        char folderTemplate[] = "/tmp/nivex-levelbench-XXXXXX";
        folder = mkdtemp(folderTemplate) != nullptr ? folderTemplate : "/tmp";
        path = folder + "/level0";
        manager = new PathNamePersistentManager(64);

        SerializedFileWriter writer;
        Object* scene = Object::CreateObjectOfClass(Object::ClassIDForName("Scene"));
        writer.AddObject(1, *scene);
        DeleteObject(scene);

        std::vector<std::pair<int32_t, Object*>> objects;
        std::vector<GameObject*> gameObjects;
        int32_t localID = 2;
        for (int i = 0; i < kGameObjectCount; ++i)
        {
            GameObject* gameObject = NewGameObjectWithComponents("Object", "MeshFilter", "MeshRenderer", nullptr);
            gameObjects.push_back(gameObject);
            objects.push_back({localID++, gameObject});
            for (int c = 0; c < gameObject->ComponentCount(); ++c)
                objects.push_back({localID++, gameObject->GetComponentPtrAtIndex(c)});
        }
        for (const auto& entry : objects)
            writer.MapReference(entry.second->GetInstanceID(), 0, entry.first);
        for (const auto& entry : objects)
            writer.AddObject(entry.first, *entry.second);
        writer.WriteToFile(path);
        for (GameObject* gameObject : gameObjects)
            DestroyObjectImmediate(gameObject);

        InstallLevelLoadHooks();
        FindLevelManagers(std::vector<int>());
    }

    ~BenchLevel()
    {
        ReleasePreloadManager();
        DeleteFileOrFolderRecursive(folder);
    }
};

BenchLevel& GetBenchLevel()
{
    static BenchLevel level;
    return level;
}

void LoadLevelOfTenThousandGameObjects(benchmark::State& state)
{
    BenchLevel& level = GetBenchLevel();
    for (auto _ : state)
    {
        PreloadLevelOperation* operation =
            PreloadLevelOperation::Create(level.path, std::string(), 1, PreloadLevelOperation::kLoadLevel, false);
        PreloadManagerInstance().WaitForAllOperations();
        PreloadManagerInstance().UpdateStep();
        benchmark::DoNotOptimize(operation->IsDone());
        operation->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGameObjectCount);
    state.counters["objects"] = double(Object::FindObjectsOfClassID(GameObject::kClassID, nullptr));
}
} // namespace

BENCHMARK(LoadLevelOfTenThousandGameObjects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
