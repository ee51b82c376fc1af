// Loading levels of 10,000 and 100,000 game objects with three components
// each (Transform, MeshFilter, MeshRenderer) through the preload manager: the
// loading thread reads the file, the main thread destroys the previous
// level's objects, finds the level's managers and integrates the objects.
//
// LoadLevel reports game objects per second of wall time, and the wall and
// CPU time (both threads) per game object; its "vs_plain_read" counter is the
// load's wall time over a plain read of the same file's bytes, measured in
// the same run (PlainReadOfTheLevelFile measures that read on its own). The
// "step_" counters split the wall time per game object by load step:
// reading (the loading thread's work outside the objects' own reads),
// producing (creating the objects and reading their fields), integrating
// (the managers found, the objects entered in the instance-ID map),
// awakening, destroying the previous level and collecting unused assets;
// "step_other" is what is left (hand-over between the threads, the checks
// and housekeeping of the level change).
// IntegrationFrame loads the same objects as an asset bundle does, integrated
// by the main thread frame by frame within the preload manager's budget, and
// reports the cost of one such frame against the budget.
//
// Each load starts a fresh loading thread (the stop between loads is not
// timed): an idle loading thread only looks for work every 0.1 s. The main
// thread polls the operation every 0.2 ms instead of running frames.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LoadStepTimes.h"
#include "tools/lib/SerializedFileWriter.h"
#include "Support/TestWorkingDirectory.h"

namespace
{
double ProcessCPUSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct BenchEngine
{
    std::string folder;
    PathNamePersistentManager* manager = nullptr;
    std::map<int, std::string> levels;

    BenchEngine()
    {
        InitializeEngineClassRegistry();
        // The managed runtime is not running here, and the script manager
        // needs it to awake: its slot is left out as if the class were unknown.
        GetGlobalManagerTable().classIDs[kMonoManagerSlot] = -1;
        folder = MakeScratchFolder("nivex-levelbench");
        manager = new PathNamePersistentManager(64);
        InstallLevelLoadHooks();
        FindLevelManagers(std::vector<int>());
    }

    ~BenchEngine()
    {
        ReleasePreloadManager();
        if (!folder.empty())
            DeleteFileOrFolderRecursive(folder);
    }

    // A Scene manager at local ID 1, then the game objects with their components.
    const std::string& Level(int gameObjectCount)
    {
        std::string& path = levels[gameObjectCount];
        if (!path.empty())
            return path;
        path = folder + "/level" + std::to_string(gameObjectCount);
        SerializedFileWriter writer;
        Object* scene = Object::CreateObjectOfClass(Object::ClassIDForName("Scene"));
        writer.AddObject(1, *scene);
        DeleteObject(scene);

        std::vector<std::pair<int32_t, Object*>> objects;
        std::vector<GameObject*> gameObjects;
        int32_t localID = 2;
        for (int i = 0; i < gameObjectCount; ++i)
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
        return path;
    }
};

BenchEngine& GetBenchEngine()
{
    static BenchEngine engine;
    return engine;
}

// Polls like a frame loop without the frames until the operation is done
// and its completion has been handed back.
void RunUntilDone(PreloadLevelOperation* operation)
{
    PreloadManager& preloadManager = PreloadManagerInstance();
    while (!operation->IsDone())
    {
        preloadManager.UpdateStep();
        if (!operation->IsDone())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    preloadManager.UpdateStep();
}

// The file's bytes with one positioned read: the floor of any load.
void ReadWholeFile(const std::string& path, std::vector<uint8_t>& buffer)
{
    File file;
    file.Open(path, kFileModeRead);
    benchmark::DoNotOptimize(file.Read(0, buffer.data(), buffer.size()));
    file.Close();
    benchmark::ClobberMemory();
}

double PlainReadSeconds(const std::string& path)
{
    std::vector<uint8_t> buffer(size_t(GetFileLength(path)));
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        const double start = WallSeconds();
        ReadWholeFile(path, buffer);
        best = std::min(best, WallSeconds() - start);
    }
    return best;
}

// The level of the benchmark's size, with no loading thread running yet.
struct LevelRun
{
    explicit LevelRun(benchmark::State& state)
        : engine(GetBenchEngine()), gameObjectCount(int(state.range(0))), path(engine.Level(gameObjectCount)),
          preloadManager(PreloadManagerInstance())
    {
        preloadManager.Stop();
    }

    BenchEngine& engine;
    int gameObjectCount;
    const std::string& path;
    PreloadManager& preloadManager;
};

void LoadLevel(benchmark::State& state)
{
    LevelRun run(state);

    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    size_t loaded = 0;
    LoadStepTimes::Reset();
    LoadStepTimes::SetEnabled(true);
    for (auto _ : state)
    {
        const double wallStart = WallSeconds();
        const double cpuStart = ProcessCPUSeconds();
        PreloadLevelOperation* operation =
            PreloadLevelOperation::Create(run.path, std::string(), 1, PreloadLevelOperation::kLoadLevel, false);
        RunUntilDone(operation);
        cpuSeconds += ProcessCPUSeconds() - cpuStart;
        wallSeconds += WallSeconds() - wallStart;
        loaded = operation->GetLevelInstanceIDs().size();
        operation->Release();

        state.PauseTiming();
        run.preloadManager.Stop();
        state.ResumeTiming();
    }
    LoadStepTimes::SetEnabled(false);
    if (loaded != size_t(run.gameObjectCount) * 4 + 1)
        state.SkipWithError("the level did not load every object");
    const double loads = double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * run.gameObjectCount);
    state.counters["wall_us_per_go"] = wallSeconds / loads / run.gameObjectCount * 1e6;
    state.counters["cpu_us_per_go"] = cpuSeconds / loads / run.gameObjectCount * 1e6;
    state.counters["vs_plain_read"] = wallSeconds / loads / PlainReadSeconds(run.path);
    state.counters["objects"] = double(Object::FindObjectsOfClassID(GameObject::kClassID, nullptr));

    static const std::pair<LoadStep, const char*> kSteps[] = {
        {kLoadStepRead, "step_read"},
        {kLoadStepProduce, "step_produce"},
        {kLoadStepIntegrate, "step_integrate"},
        {kLoadStepAwake, "step_awake"},
        {kLoadStepDestroyPreviousLevel, "step_destroy_previous"},
        {kLoadStepUnloadUnusedAssets, "step_unload_unused"},
    };
    const double perGameObject = 1e6 / loads / run.gameObjectCount;
    double stepsSeconds = 0.0;
    for (const auto& step : kSteps)
    {
        stepsSeconds += LoadStepTimes::Seconds(step.first);
        state.counters[step.second] = LoadStepTimes::Seconds(step.first) * perGameObject;
    }
    state.counters["step_other"] = (wallSeconds - stepsSeconds) * perGameObject;
}

void PlainReadOfTheLevelFile(benchmark::State& state)
{
    const std::string& path = GetBenchEngine().Level(int(state.range(0)));
    std::vector<uint8_t> buffer(size_t(GetFileLength(path)));
    for (auto _ : state)
        ReadWholeFile(path, buffer);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

// The level's objects loaded by instance ID (as an asset bundle's are): the
// loading thread reads them all, then the main thread integrates them within
// the budget, one frame at a time. The time of the frames that integrated is
// what is measured; the objects are destroyed after each load.
void IntegrationFrame(benchmark::State& state)
{
    LevelRun run(state);
    // The level loads above replaced the level; these objects stand beside it.
    std::vector<int> instanceIDs;
    for (int32_t localID = 2; localID < 2 + run.gameObjectCount * 4; ++localID)
        instanceIDs.push_back(run.engine.manager->InstanceIDForPathAndLocalID(run.path, localID));

    double framesSeconds = 0.0;
    double longestFrame = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        PreloadLevelOperation* operation = PreloadLevelOperation::CreateAssetBundleLoad(instanceIDs);
        double loadFrames = 0.0;
        // Objects enter in the order of the list: the first one not yet in
        // the instance-ID map tells how far integration has come.
        size_t integrated = 0;
        while (!operation->IsDone())
        {
            const double start = WallSeconds();
            run.preloadManager.UpdateStep();
            const double frame = WallSeconds() - start;
            const size_t before = integrated;
            while (integrated < instanceIDs.size() && InstanceIDToObjectIfLoaded(instanceIDs[integrated]) != nullptr)
                ++integrated;
            if (integrated != before && !operation->IsDone())
            {
                loadFrames += frame;
                longestFrame = std::max(longestFrame, frame);
                ++frames;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        run.preloadManager.UpdateStep();
        state.SetIterationTime(loadFrames);
        framesSeconds += loadFrames;
        operation->Release();

        state.PauseTiming();
        run.preloadManager.Stop();
        std::vector<GameObject*> loaded;
        for (int instanceID : instanceIDs)
        {
            Object* object = InstanceIDToObjectIfLoaded(instanceID);
            if (object == nullptr)
                continue;
            // Not persistent any more, so that destroying leaves the file's
            // entries alone and the next load reads them again.
            object->SetIsPersistent(false);
            if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
                loaded.push_back(gameObject);
        }
        for (GameObject* gameObject : loaded)
            DestroyObjectImmediate(gameObject);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * run.gameObjectCount);
    state.counters["frames_per_load"] = double(frames) / double(state.iterations());
    state.counters["frame_ms_mean"] = frames > 0 ? framesSeconds / double(frames) * 1e3 : 0.0;
    state.counters["frame_ms_longest"] = longestFrame * 1e3;
    state.counters["budget_ms"] = run.preloadManager.GetIntegrationBudget() * 1e3;
}
} // namespace

BENCHMARK(LoadLevel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(PlainReadOfTheLevelFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(IntegrationFrame)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
