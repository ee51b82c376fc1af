#pragma once
// What the script-binding benchmarks share: the managed runtime started
// once over the test assemblies on a headless device, a C# loop of
// kCallsPerIteration calls run per benchmark iteration, and GUI frames over
// a menu a script makes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/RecordedException.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/ShaderSystem.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace ManagedLoopBench
{
enum { kCallsPerIteration = 1000 };

inline void EmptyCall()
{
}

// The script manager over NivexEngine.dll and the test assembly (or the
// assemblies named, from the "Managed" folder of NIVEX_TEST_DATA_FOLDER),
// with the empty internal call the baselines loop over; null when the
// runtime cannot start. Runs once. The empty call is registered through the same
// entry and registration as every engine call (raw, so no GC-safe
// transition around it, and the recorded-exception check after it), so a
// ratio against it is the binding's own cost.
inline MonoManager* StartRuntimeOnce(std::vector<std::string> assemblyNames = {"NivexEngine.dll", "",
                                                                               "NivexEngineTests.dll"})
{
    static MonoManager* manager = nullptr;
    static bool tried = false;
    static EGLHeadlessSurface surface;
    if (tried)
        return manager;
    tried = true;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    SetConsoleGate(nullptr);
    // Without a context the GL loops measure calls that return at once.
    CreateHeadlessGfxDevice(surface, 64, 64);
    std::string data = NIVEX_TEST_DATA_FOLDER;
    SetBaseDirectory(data);
    std::string managed = PathJoin(data, "Managed");
    if (!StartMonoRuntime({managed}, managed))
        return nullptr;
    AddEngineInternalCall("NivexTests.Native::EmptyCall", InternalCallEntry<&EmptyCall>::Address());
    manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = std::move(assemblyNames);
    manager->Awake(kDidLoadFromDisk);
    return manager;
}

// The built-in shaders, materials and font of the test data folder, found
// by name from then on. Runs once.
inline void UseBuiltinResourcesOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitializeShaderSystem();
    if (PersistentManagerInstance() == nullptr)
        new PathNamePersistentManager(2);
    AddBuiltinResourcesPathRemap(*PersistentManagerInstance(), NIVEX_TEST_DATA_FOLDER);
    GetBuiltinResourceManager().RegisterBuiltinResources();
}

// The GUI manager, drawing with the built-in shaders and font of the data
// folder; made once.
inline void StartGUIManagerOnce()
{
    if (GetImmediateGUIManagerIfExists() != nullptr)
        return;
    UseBuiltinResourcesOnce();
    CreateImmediateGUIManager();
}

// Repaints the GUI once per iteration over the menu `make` returns for
// makeArgument, which `drop` is given afterwards. With countDraws the
// untimed first frame's draws are counted as "draws_per_frame".
inline void RunGUIFrames(benchmark::State& state, MonoMethod* make, MonoMethod* drop, void* makeArgument,
                         bool countDraws = false)
{
    if (make == nullptr || drop == nullptr)
        return state.SkipWithError("the benchmark assembly did not load");
    StartGUIManagerOnce();
    void* makeArgs[1] = {makeArgument};
    MonoObject* exception = nullptr;
    MonoObject* menu = mono_runtime_invoke(make, nullptr, makeArgs, &exception);
    if (menu == nullptr || exception != nullptr)
        return state.SkipWithError("the menu could not be made");
    uint32_t pin = mono_gchandle_new(menu, 1);
    ImmediateGUIManager& gui = GetImmediateGUIManager();
    if (countDraws)
        SetGUIDrawRecording(true);
    gui.Repaint();
    if (countDraws)
    {
        state.counters["draws_per_frame"] = double(GetGUIDrawRecords().size());
        SetGUIDrawRecording(false);
    }
    for (auto _ : state)
        gui.Repaint();
    void* dropArgs[1] = {menu};
    mono_runtime_invoke(drop, nullptr, dropArgs, &exception);
    mono_gchandle_free(pin);
}

inline MonoMethod* TestMethod(const char* className, const char* name, int arguments)
{
    MonoManager* manager = StartRuntimeOnce();
    MonoClass* klass = manager != nullptr ? manager->FindClassInAssembly(className, "NivexTests", "NivexEngineTests.dll")
                                          : nullptr;
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
}

// Runs the static loop once (a loop that throws is not measured), then per
// iteration, counting itemsPerIteration items each time.
inline void RunLoop(benchmark::State& state, MonoMethod* loop, void** args, void (*afterEach)() = nullptr,
                    int64_t itemsPerIteration = kCallsPerIteration)
{
    if (loop == nullptr)
        return state.SkipWithError("the benchmark assembly did not load");
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(loop, nullptr, args, &thrown);
    if (afterEach != nullptr)
        afterEach();
    if (thrown != nullptr)
    {
        LogManagedException(thrown, 0);
        return state.SkipWithError("the loop threw");
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, args, &exception));
        if (afterEach != nullptr)
            afterEach();
    }
    state.SetItemsProcessed(state.iterations() * itemsPerIteration);
}
} // namespace ManagedLoopBench
