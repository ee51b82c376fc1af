// The game's texts and saves through its own scripts, each against a
// baseline in the same run:
// - TextTable.Load of the built text resource (both sections, the English
//   one read) against the same text only cut into lines by a StringReader;
//   the ratio is the table's own cost (its patterns and map).
// - SceneSaveManager.Save of 50 saveables with 8 members of mixed kinds
//   each, against the same 400 PlayerPrefs sets with their keys and value
//   texts made beforehand; the ratio is the save system's own cost (keys,
//   reflection, encoding, identities).
//
// The managed runtime runs over the game's data folder (build/GameData) and
// the game's test assembly, whose GameBenchTargets hold the C# loops.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Utilities/File.h"
#include "Support/GameManagedRuntime.h"
#include "tools/GameData/Assets/TextTable.h"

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
        std::string tsv;
        std::vector<TextTableEntry> entries;
        std::vector<std::string> errors;
        if (!ReadStringFromFile(tsv, NIVEX_GAME_CONTENT "/texts/en.tsv") || !ReadTextTable(tsv, entries, errors))
            return std::string();
        return WriteTextTableAsset(entries);
    }();
    return text;
}

// Runs the target once (one that throws is not measured), then once per
// iteration, counting the text's lines per load as items.
void RunTextLoop(benchmark::State& state, const char* method, void* firstArgument)
{
    const GameManagedRuntime* runtime = Runtime();
    MonoMethod* loop =
        runtime != nullptr ? FindStaticMethod(runtime->testImage, "NivexGameTests", "GameBenchTargets", method, 2) : nullptr;
    if (loop == nullptr || BuiltTexts().empty())
        return state.SkipWithError("the game's assemblies or texts did not load");
    int times = kLoadsPerIteration;
    void* args[2] = {firstArgument, &times};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(loop, nullptr, args, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0);
        return state.SkipWithError("the loop threw");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, args, &exception));
    const int64_t lines = int64_t(std::count(BuiltTexts().begin(), BuiltTexts().end(), '\n'));
    state.SetItemsProcessed(state.iterations() * kLoadsPerIteration * lines);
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

// Makes the scene once; false when the game's assemblies did not load.
bool MakeSaveScene(int& members)
{
    static int made = -1;
    const GameManagedRuntime* runtime = Runtime();
    MonoMethod* make = runtime != nullptr
                           ? FindStaticMethod(runtime->testImage, "NivexGameTests", "GameBenchTargets", "MakeSaveScene", 1)
                           : nullptr;
    if (made < 0 && make != nullptr)
    {
        int saveables = kSaveables;
        void* args[1] = {&saveables};
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(make, nullptr, args, &exception);
        if (exception != nullptr)
            LogManagedException(exception, 0);
        else
            made = *static_cast<int*>(mono_object_unbox(result));
    }
    members = made;
    return made > 0;
}

void RunSaveLoop(benchmark::State& state, const char* method)
{
    int members = 0;
    const GameManagedRuntime* runtime = Runtime();
    MonoMethod* loop =
        runtime != nullptr ? FindStaticMethod(runtime->testImage, "NivexGameTests", "GameBenchTargets", method, 1) : nullptr;
    if (loop == nullptr || !MakeSaveScene(members))
        return state.SkipWithError("the game's assemblies did not load or the scene could not be made");
    int times = kSavesPerIteration;
    void* args[1] = {&times};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(loop, nullptr, args, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0);
        return state.SkipWithError("the loop threw");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, args, &exception));
    state.counters["members"] = double(members);
    state.SetItemsProcessed(state.iterations() * kSavesPerIteration * members);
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
} // namespace
