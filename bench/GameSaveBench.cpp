// The game's texts and saves through its own scripts, each against a
// baseline in the same run:
// - TextTable.Load of the built text resource (both sections, the English
//   one read) against the same text only cut into lines by a StringReader;
//   the ratio is the table's own cost (its patterns and map).
// - SceneSaveManager.Save of 50 saveables with 8 members of mixed kinds
//   each, against the same 400 PlayerPrefs sets with their keys and value
//   texts made beforehand; the ratio is the save system's own cost (keys,
//   reflection, encoding, identities).
// - A booking of the upgrade screen on a real preferences file (a scratch
//   folder's FilePrefsStore holding the presets' seven profiles): before,
//   the booking alone, into the record's fields; after, the booking and the
//   profile's save that now follows it (keys, encoding, the file written,
//   its two flushes and the rename). The baseline writes the same file's
//   bytes with fwrite, fsync, rename and the folder's fsync; the ratio is
//   the save's own cost over the bare write, and the save must stay well
//   under a 16.7 ms frame.
//
// The managed runtime runs over the game's data folder (build/GameData) and
// the game's test assembly, whose GameBenchTargets hold the C# loops.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Prefs/FilePrefsStore.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/File.h"
#include "Support/GameManagedRuntime.h"
#include "tools/GameData/Assets/TextTable.h"
#include "tools/GameData/GameDescription.h"

namespace
{
const int kLoadsPerIteration = 10;
const char kBenchTextPath[] = "bench/gametexts";

const GameManagedRuntime* Runtime()
{
    return StartGameManagedRuntimeOnce(NIVEX_GAME_DATA_FOLDER, NIVEX_GAME_TESTS_ASSEMBLY);
}

// The text the build writes as the resource "texts/gametexts", from the
// game's own table; empty when it cannot be read.
const std::string& BuiltTexts()
{
    static const std::string text = [] {
        TextTableRules rules;
        std::vector<TextTableSection> sections;
        std::vector<std::string> errors;
        if (!ReadContentTextRules(NIVEX_GAME_CONTENT, rules, errors) ||
            !ReadTextTableSections(NIVEX_GAME_CONTENT, kTextTableLanguages[0].file, rules, sections, errors))
            return std::string();
        return WriteTextTableAsset(sections, rules);
    }();
    return text;
}

// Runs the loop once (one that throws is not measured), then once per
// iteration; itemsPerIteration items per run.
void RunLoop(benchmark::State& state, MonoMethod* loop, void** args, int64_t itemsPerIteration)
{
    MonoObject* exception = nullptr;
    mono_runtime_invoke(loop, nullptr, args, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0);
        return state.SkipWithError("the loop threw");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, args, &exception));
    state.SetItemsProcessed(state.iterations() * itemsPerIteration);
}

MonoMethod* BenchTarget(const char* method, int arguments)
{
    const GameManagedRuntime* runtime = Runtime();
    return runtime != nullptr ? FindStaticMethod(runtime->testImage, "NivexGameTests", "GameBenchTargets", method, arguments)
                              : nullptr;
}

// The text's lines per load are the items.
void RunTextLoop(benchmark::State& state, const char* method, void* firstArgument)
{
    MonoMethod* loop = BenchTarget(method, 2);
    if (loop == nullptr || BuiltTexts().empty())
        return state.SkipWithError("the game's assemblies or texts did not load");
    int times = kLoadsPerIteration;
    void* args[2] = {firstArgument, &times};
    const int64_t lines = int64_t(std::count(BuiltTexts().begin(), BuiltTexts().end(), '\n'));
    RunLoop(state, loop, args, kLoadsPerIteration * lines);
}

void TextTableLoad(benchmark::State& state)
{
    static bool added = false;
    if (!added && Runtime() != nullptr && !BuiltTexts().empty())
    {
        AddTextResource(kBenchTextPath, BuiltTexts());
        added = true;
    }
    RunTextLoop(state, "LoadTextTable", StdStringToManagedString(kBenchTextPath));
}
BENCHMARK(TextTableLoad)->Unit(benchmark::kMicrosecond);

void TextTableLoadBaselineStringReaderSplit(benchmark::State& state)
{
    if (Runtime() == nullptr)
        return state.SkipWithError("the game's assemblies did not load");
    MonoString* text = StdStringToManagedString(BuiltTexts());
    uint32_t pin = mono_gchandle_new(reinterpret_cast<MonoObject*>(text), 1);
    RunTextLoop(state, "SplitLines", text);
    mono_gchandle_free(pin);
}
BENCHMARK(TextTableLoadBaselineStringReaderSplit)->Unit(benchmark::kMicrosecond);

const int kSaveables = 50;
const int kSavesPerIteration = 10;

// Makes the scene once; its saved members' count, 0 when it could not be made.
int MakeSaveScene()
{
    static int members = -1;
    MonoMethod* make = BenchTarget("MakeSaveScene", 1);
    if (members < 0 && make != nullptr)
    {
        members = 0;
        int saveables = kSaveables;
        void* args[1] = {&saveables};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(make, nullptr, args, &exception);
        if (exception != nullptr)
            LogManagedException(exception, 0);
        else
            members = *static_cast<int*>(mono_object_unbox(result));
    }
    return std::max(members, 0);
}

// The saved members per save are the items.
void RunSaveLoop(benchmark::State& state, const char* method)
{
    MonoMethod* loop = BenchTarget(method, 1);
    const int members = MakeSaveScene();
    if (loop == nullptr || members == 0)
        return state.SkipWithError("the game's assemblies did not load or the scene could not be made");
    int times = kSavesPerIteration;
    void* args[1] = {&times};
    state.counters["members"] = double(members);
    RunLoop(state, loop, args, int64_t(kSavesPerIteration) * members);
}

void SceneSave50Saveables8Members(benchmark::State& state)
{
    RunSaveLoop(state, "SaveScene");
}
BENCHMARK(SceneSave50Saveables8Members)->Unit(benchmark::kMicrosecond);

void SceneSaveBaselineReadyKeySets(benchmark::State& state)
{
    RunSaveLoop(state, "SetReadyKeys");
}
BENCHMARK(SceneSaveBaselineReadyKeySets)->Unit(benchmark::kMicrosecond);

const int kBookingsPerIteration = 10;
const char kPresetProfiles[] = "Pat,Ann,Quiet,Hush,Rich,Odd,Ace";

// The scratch folder's preferences file, made once with the seven profiles
// and kept as the store for the rest of the run; null when the profiles
// could not be made.
FilePrefsStore* BookingPrefs()
{
    static FilePrefsStore* store = nullptr;
    static bool tried = false;
    if (tried)
        return store;
    tried = true;
    MonoMethod* make = BenchTarget("MakeProfiles", 1);
    if (make == nullptr)
        return nullptr;
    std::filesystem::remove_all(NIVEX_BENCH_SCRATCH);
    std::filesystem::create_directories(NIVEX_BENCH_SCRATCH);
    FilePrefsStore* opened = new FilePrefsStore();
    opened->Open(std::string(NIVEX_BENCH_SCRATCH) + "/prefs");
    SetPlayerPrefsStore(opened);
    void* args[1] = {StdStringToManagedString(kPresetProfiles)};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(make, nullptr, args, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0);
        return nullptr;
    }
    if (*static_cast<int*>(mono_object_unbox(result)) != 7)
        return nullptr;
    store = opened;
    return store;
}

// The bookings per run are the items.
void RunBookingLoop(benchmark::State& state, const char* method)
{
    MonoMethod* loop = BenchTarget(method, 1);
    if (loop == nullptr || BookingPrefs() == nullptr)
        return state.SkipWithError("the game's assemblies did not load or the profiles could not be made");
    int times = kBookingsPerIteration;
    void* args[1] = {&times};
    RunLoop(state, loop, args, kBookingsPerIteration);
}

void BookingBefore(benchmark::State& state)
{
    RunBookingLoop(state, "BookUpgrades");
}
BENCHMARK(BookingBefore)->Unit(benchmark::kMicrosecond);

void BookingAfterWithProfileSave(benchmark::State& state)
{
    RunBookingLoop(state, "BookUpgradesAndSave");
    const std::string file = std::string(NIVEX_BENCH_SCRATCH) + "/prefs";
    state.counters["fileBytes"] = double(std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0);
}
BENCHMARK(BookingAfterWithProfileSave)->Unit(benchmark::kMicrosecond);

// The file's bytes as the saves leave it, written as the store writes them
// without its keys and encoding: a temporary file, fwrite, fsync, rename,
// then the folder's fsync.
bool WriteFileBare(const std::string& folder, const std::string& bytes)
{
    const std::string temporary = folder + "/bare.tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fflush(file) == 0 && written;
    written = fsync(fileno(file)) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), (folder + "/bare").c_str()) != 0)
        return false;
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (directory < 0)
        return false;
    const bool synced = fsync(directory) == 0;
    close(directory);
    return synced;
}

void BookingBaselineBareFileWrite(benchmark::State& state)
{
    if (Runtime() == nullptr || BookingPrefs() == nullptr)
        return state.SkipWithError("the profiles could not be made");
    std::string bytes;
    if (!ReadStringFromFile(bytes, std::string(NIVEX_BENCH_SCRATCH) + "/prefs") || bytes.empty())
        return state.SkipWithError("the preferences file could not be read");
    for (auto _ : state)
    {
        for (int i = 0; i < kBookingsPerIteration; ++i)
        {
            if (!WriteFileBare(NIVEX_BENCH_SCRATCH, bytes))
                return state.SkipWithError("the bare write failed");
        }
    }
    state.counters["fileBytes"] = double(bytes.size());
    state.SetItemsProcessed(state.iterations() * kBookingsPerIteration);
}
BENCHMARK(BookingBaselineBareFileWrite)->Unit(benchmark::kMicrosecond);
} // namespace
