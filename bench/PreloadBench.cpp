// Loading a level-sized file through the preload manager: 10,000 objects
// read on the loading thread and integrated on the main thread, in objects
// per second from queueing the level operation to its completion. The
// objects are plain stored objects, each referring to its predecessor, and
// the level loader is a stand-in that integrates them.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Misc/PreloadOperations.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/File.h"
#include "tools/lib/SerializedFileWriter.h"
#include "Support/TestWorkingDirectory.h"

class PreloadBenchObject : public Object
{
    DECLARE_OBJECT_CLASS(PreloadBenchObject, Object, 198)
    DECLARE_OBJECT_SERIALIZE()
public:
    PreloadBenchObject(BaseAllocator* allocator, ObjectCreationMode) : Object(allocator) {}
    int32_t value = 0;
    float weights[4] = {0, 0, 0, 0};
    PPtr<Object> previous;
};

IMPLEMENT_OBJECT_CLASS(PreloadBenchObject)

template <class TransferFunction>
void PreloadBenchObject::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(value, "value");
    for (float& weight : weights)
        transfer.Transfer(weight, "weight");
    transfer.Transfer(previous, "previous");
}

IMPLEMENT_OBJECT_SERIALIZE(PreloadBenchObject)

namespace
{
const int kObjectCount = 10000;

class IntegratingLevelLoader : public LevelLoadHooks
{
public:
    void PlayerLoadLevelWithKeepSet(int, const std::string&, const std::vector<int>&) override
    {
        PersistentManagerInstance()->IntegrateThreadLoadedObjects();
    }
    void FinishAdditiveLevelLoad(const std::string&, const std::vector<int>&) override {}
    void FinishFirstLevelLoad(const std::vector<int>&) override
    {
        PersistentManagerInstance()->IntegrateThreadLoadedObjects();
    }
};

std::string WriteLevel(const std::string& folder)
{
    SerializedFileWriter writer;
    PreloadBenchObject object(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    for (int local = 1; local <= kObjectCount; ++local)
    {
        object.value = local;
        object.weights[local % 4] = float(local);
        // Placeholder IDs that the writer maps to the previous object's local ID.
        object.previous = PPtr<Object>::FromInstanceID(local > 1 ? 5000001 + 2 * local : 0);
        if (local > 1)
            writer.MapReference(5000001 + 2 * local, 0, local - 1);
        writer.AddObject(local, object);
    }
    std::string path = folder + "/level0";
    writer.WriteToFile(path);
    return path;
}

void BM_PreloadLevelOfPlainObjects(benchmark::State& state)
{
    // The benchmark function runs several times; the registry is built once.
    static bool registered = false;
    if (!registered)
    {
        InitializeEngineClassRegistry();
        PreloadBenchObject::RegisterType();
        Object::SetupClassRegistry();
        registered = true;
    }
    const std::string folder = MakeScratchFolder("nivex-preload-bench");
    if (folder.empty())
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string level = WriteLevel(folder);
    IntegratingLevelLoader loader;
    SetLevelLoadHooks(&loader);

    size_t loaded = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PathNamePersistentManager* persistentManager = new PathNamePersistentManager(2);
        state.ResumeTiming();

        PreloadManager& preloadManager = PreloadManagerInstance();
        PreloadLevelOperation* operation =
            PreloadLevelOperation::Create(level, "", 1, PreloadLevelOperation::kLoadLevel, false);
        // A frame loop without the frames: integrate as soon as there is work.
        while (!operation->IsDone())
            preloadManager.UpdateStep();
        preloadManager.UpdateStep();
        loaded = operation->GetLevelInstanceIDs().size();

        state.PauseTiming();
        operation->Release();
        // A fresh thread per load: an idle loading thread only looks for work every 0.1 s.
        preloadManager.Stop();
        std::vector<Object*> objects;
        Object::FindObjectsOfClassID(PreloadBenchObject::kClassID, &objects);
        for (Object* object : objects)
            DeleteObjectLocked(object);
        delete persistentManager;
        state.ResumeTiming();
    }
    if (loaded != size_t(kObjectCount))
        state.SkipWithError("the level did not load every object");
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);

    SetLevelLoadHooks(nullptr);
    ReleasePreloadManager();
    DeleteFileOrFolderRecursive(folder);
}
} // namespace

BENCHMARK(BM_PreloadLevelOfPlainObjects)->Unit(benchmark::kMillisecond)->UseRealTime();
