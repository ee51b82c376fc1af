// Reading small objects from a serialized file that sits in the page cache:
// objects/s and MB/s through the file's block cache and each object's binary
// read, against a plain read of the same file's bytes in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/SerializeFlags.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"
#include "Support/TestWorkingDirectory.h"

namespace
{
const int kObjectCount = 2000;
const size_t kScriptBytes = 300;

// Low byte first: 0x01020304 is appended as 04 03 02 01. The metadata and object table use this
// order.
void AppendLe32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

// High byte first: 0x01020304 is appended as 01 02 03 04. Only the three header words use this
// order.
void AppendBe32(std::vector<uint8_t>& out, uint32_t value)
{
    // The shift is signed so that the loop can end: after 0 it becomes -8, which an unsigned
    // counter could never show.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// kObjectCount text assets of a few hundred bytes each, local IDs 1..N,
// written once to a temporary file and read once so it is in the page cache.
struct BenchFile
{
    std::string folder;
    std::string path;
    // Size of the whole file, header and metadata included; the plain read is measured against it.
    size_t fileBytes = 0;
    // Size of the serialized objects alone, without header or metadata; the two object benchmarks
    // report their bytes from it.
    size_t objectBytes = 0;

    BenchFile()
    {
        InitializeEngineClassRegistry();
        std::vector<uint8_t> objects;
        std::vector<uint8_t> table;
        // One asset is renamed, refilled and written out for each entry, so its bytes must be
        // taken before the next round changes it.
        TextAsset* asset = Object::Produce<TextAsset>();
        for (int i = 1; i <= kObjectCount; ++i)
        {
            asset->SetName(("asset" + std::to_string(i)).c_str());
            // The fill letter cycles with the ID: 1 gives 'b', 25 gives 'z', 26 gives 'a'.
            asset->SetScript(std::string(kScriptBytes, char('a' + i % 26)));
            std::vector<uint8_t> bytes;
            WriteObjectToMemory(*asset, bytes, kReadWriteFromSerializedFile);
            AppendLe32(table, uint32_t(i));
            // Offsets count from the start of the file, where the 12 header bytes come before the
            // first object. The first entry therefore says 12, and each later one says 12 plus the
            // bytes of all objects before it, so this must run before the object is appended to
            // the blob.
            AppendLe32(table, uint32_t(12 + objects.size()));
            AppendLe32(table, uint32_t(bytes.size()));
            AppendLe32(table, TextAsset::kClassID);
            // The class ID again, this time as its low byte and three zero bytes, which holds IDs
            // up to 255. Every table entry is 20 bytes long: four 32-bit words and these four
            // bytes.
            table.push_back(uint8_t(TextAsset::kClassID));
            table.push_back(0);
            table.push_back(0);
            table.push_back(0);
            objects.insert(objects.end(), bytes.begin(), bytes.end());
        }
        DeleteObject(asset);
        objectBytes = objects.size();

        std::vector<uint8_t> metadata;
        metadata.push_back(0);
        const std::string engineVersion = kSerializedFileEngineVersion;
        metadata.insert(metadata.end(), engineVersion.begin(), engineVersion.end());
        // Terminates the version string, whose own bytes were copied without a terminator.
        metadata.push_back(0);
        AppendLe32(metadata, kSerializedFileTargetPlatform);
        AppendLe32(metadata, 0);
        AppendLe32(metadata, 0);
        // Has to equal the number of 20-byte entries that follow.
        AppendLe32(metadata, kObjectCount);
        metadata.insert(metadata.end(), table.begin(), table.end());
        AppendLe32(metadata, 0);
        metadata.push_back(0);

        std::vector<uint8_t> file;
        // The header is three 32-bit words, 12 bytes in all: metadata size, total file size and
        // format version. Objects follow it directly and the metadata comes last, which is the
        // layout the table's offsets were computed for.
        AppendBe32(file, uint32_t(metadata.size()));
        AppendBe32(file, uint32_t(12 + objects.size() + metadata.size()));
        AppendBe32(file, kCurrentSerializeVersion);
        file.insert(file.end(), objects.begin(), objects.end());
        file.insert(file.end(), metadata.begin(), metadata.end());
        fileBytes = file.size();

        folder = MakeScratchFolder("nivex-serialized-file-bench");
        path = folder + "/bench.assets";
        WriteBytesToFile(file.data(), file.size(), path);
        std::string warm;
        ReadStringFromFile(warm, path);
    }
    ~BenchFile() { DeleteFileOrFolderRecursive(folder); }
};

BenchFile& GetBenchFile()
{
    // Built on the first call and shared by all three benchmarks; its destructor removes the
    // folder when the process exits.
    static BenchFile file;
    return file;
}

// Opening plus producing and reading every object, as a level load does.
void BM_SerializedFileProduceAndRead(benchmark::State& state)
{
    BenchFile& bench = GetBenchFile();
    for (auto _ : state)
    {
        // A new file object in each iteration keeps the cost of opening inside the measured time.
        SerializedFile file;
        if (!file.OpenFromFile(bench.path, nullptr, nullptr, nullptr, kSerializedFileCacheBlockSize, 2, 0))
        {
            state.SkipWithError("open failed");
            return;
        }
        for (int i = 1; i <= kObjectCount; ++i)
        {
            // Starting from null asks the call to produce the object; the benchmark below passes
            // existing ones instead.
            Object* object = nullptr;
            file.ProduceAndReadObject(i, 0, kCreateObjectDefault, false, nullptr, object);
            benchmark::DoNotOptimize(object);
            // Deletion is timed too, and keeps objects from piling up over the iterations.
            DeleteObject(object);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench.objectBytes));
}
BENCHMARK(BM_SerializedFileProduceAndRead)->Unit(benchmark::kMillisecond);

// Reading over objects that already exist: the read path without creation.
void BM_SerializedFileReadExisting(benchmark::State& state)
{
    BenchFile& bench = GetBenchFile();
    SerializedFile file;
    file.OpenFromFile(bench.path, nullptr, nullptr, nullptr, kSerializedFileCacheBlockSize, 2, 0);
    // One slot more than there are objects, so a local ID is its own index; slot 0 stays null.
    std::vector<Object*> objects(kObjectCount + 1, nullptr);
    for (int i = 1; i <= kObjectCount; ++i)
        objects[i] = Object::Produce<TextAsset>();
    for (auto _ : state)
    {
        for (int i = 1; i <= kObjectCount; ++i)
            file.ProduceAndReadObject(i, 0, kCreateObjectDefault, false, nullptr, objects[i]);
        benchmark::ClobberMemory();
    }
    for (int i = 1; i <= kObjectCount; ++i)
        DeleteObject(objects[i]);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench.objectBytes));
}
BENCHMARK(BM_SerializedFileReadExisting)->Unit(benchmark::kMillisecond);

// The same file's bytes read whole with one positioned read: the floor.
void BM_PlainFileRead(benchmark::State& state)
{
    BenchFile& bench = GetBenchFile();
    std::vector<uint8_t> buffer(bench.fileBytes);
    for (auto _ : state)
    {
        // Opening and closing are timed here, while the buffer is allocated once outside the loop.
        File file;
        file.Open(bench.path, kFileModeRead);
        benchmark::DoNotOptimize(file.Read(0, buffer.data(), buffer.size()));
        file.Close();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    // Counts the whole file, since header and metadata are read as well. The object benchmarks
    // count object bytes only, so items per second is the figure with the same basis in all three.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench.fileBytes));
}
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond);
} // namespace
