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

#include <algorithm>
#include <string>
#include <vector>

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
        std::string tsv;
        TextTableRules rules;
        std::vector<TextTableEntry> entries;
        std::vector<std::string> errors;
        if (!ReadContentTextRules(NIVEX_GAME_CONTENT, rules, errors) ||
            !ReadStringFromFile(tsv, NIVEX_GAME_CONTENT "/texts/en.tsv") || !ReadTextTable(tsv, rules, entries, errors))
            return std::string();
        return WriteTextTableAsset(entries, rules);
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
} // namespace
