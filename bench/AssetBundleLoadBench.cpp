// Asset bundles against level files: extracting a decompressed bundle
// (registering its file from the stream's memory blocks and reading its
// table of contents) and loading 1,000 small text assets from it by name,
// against loading the same 1,000 objects by instance ID from a file on disk
// (the baseline). Each iteration ends with the objects destroyed and the
// file closed, so the next one reads them again. Reported as objects per
// second.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/NivexWebStream.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tools/lib/StreamedBundleWriter.h"
#include "Support/TestWorkingDirectory.h"

namespace
{
const int kObjectCount = 1000;

struct BenchBundle
{
    std::string folder;
    std::string levelPath;
    PathNamePersistentManager* manager = nullptr;
    NivexWebStream* stream = nullptr;

    BenchBundle()
    {
        InitializeEngineClassRegistry();
        folder = MakeScratchFolder("nivex-bundlebench");
        levelPath = folder + "/level0";
        manager = new PathNamePersistentManager(64);

        // The same objects at the same local IDs in both files; the bundle's
        // file adds its table of contents at local ID 1.
        SerializedFileWriter level;
        SerializedFileWriter bundleFile;
        AssetBundle toc(&GetNivexDefaultAllocator(), kCreateObjectDefault);
        for (int i = 0; i < kObjectCount; ++i)
        {
            TextAsset text(&GetNivexDefaultAllocator(), kCreateObjectDefault);
            text.SetName(StringPrintf("asset%d", i).c_str());
            text.SetScript(StringPrintf("the text of asset %d", i));
            level.AddObject(2 + i, text);
            bundleFile.AddObject(2 + i, text);
            AssetInfo info;
            info.asset.SetInstanceID(2000001 + 2 * i);
            bundleFile.MapReference(2000001 + 2 * i, 0, 2 + i);
            toc.m_Container.insert(std::make_pair(StringPrintf("asset%d", i), info));
        }
        bundleFile.AddObject(1, toc);
        level.WriteToFile(levelPath);
        StreamedBundleWriter writer;
        writer.AddFile("CustomAssetBundle-bench", bundleFile.WriteToMemory());
        std::vector<uint8_t> download = writer.Write();

        NivexWebHeader header;
        NivexWebStream::ParseHeader(header, download.data(), download.data() + download.size());
        stream = NivexWebStream::Create(header);
        stream->AddData(download.data(), download.size(), true);
        stream->WaitAndUpdate();
    }

    ~BenchBundle()
    {
        stream->Release();
        delete manager;
        if (!folder.empty())
            DeleteFileOrFolderRecursive(folder);
    }
};

BenchBundle& GetBenchBundle()
{
    static BenchBundle bundle;
    return bundle;
}

void ExtractBundleAndLoadItsObjects(benchmark::State& state)
{
    BenchBundle& bench = GetBenchBundle();
    std::vector<std::string> names;
    for (int i = 0; i < kObjectCount; ++i)
        names.push_back(StringPrintf("Asset%d", i));
    for (auto _ : state)
    {
        AssetBundle* bundle = ExtractAssetBundleFromStream(bench.stream, "http://127.0.0.1/bench.nivex3d");
        if (bundle == nullptr)
        {
            state.SkipWithError("the bundle did not extract");
            break;
        }
        int loaded = 0;
        for (const std::string& name : names)
        {
            AssetBundle::Range range = bundle->FindAssetsByPath(name);
            loaded += range.first != range.second && range.first->second.asset.Dereference() != nullptr;
        }
        if (loaded != kObjectCount)
            state.SkipWithError("objects missing from the bundle");
        UnloadAssetBundleFiles(*bundle, true);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}

void LoadTheSameObjectsFromALevelFile(benchmark::State& state)
{
    BenchBundle& bench = GetBenchBundle();
    std::vector<Object*> objects(kObjectCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kObjectCount; ++i)
            objects[i] =
                LoadPersistentObject(bench.manager->InstanceIDForPathAndLocalID(bench.levelPath, 2 + i));
        for (Object* object : objects)
        {
            if (object == nullptr)
            {
                state.SkipWithError("objects missing from the level file");
                continue;
            }
            DestroyObjectImmediate(object, true);
        }
        bench.manager->CloseStream(bench.levelPath);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
}
} // namespace

BENCHMARK(LoadTheSameObjectsFromALevelFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExtractBundleAndLoadItsObjects)->Unit(benchmark::kMillisecond)->UseRealTime();
