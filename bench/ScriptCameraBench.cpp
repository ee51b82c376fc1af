// The cost of the camera and scene-settings script API's bindings, as loops
// of 1,000 calls from C# on a headless device, each against 1,000 calls of
// an empty internal call in the same run (the binding's cost is the ratio):
// a camera's transform.position set followed by a worldToCameraMatrix read
// (the matrix rebuilt every time), WorldToScreenPoint, Camera.main,
// Screen.width and setting RenderSettings.fogColor (which applies the fog
// state each time).

#include <benchmark/benchmark.h>

#include <string>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/EngineClassRegistration.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
enum { kCallsPerIteration = 1000 };

void EmptyCall()
{
}

// The runtime, the render manager and scene, the level's render settings,
// the screen and one camera tagged "MainCamera".
Camera* StartOnce()
{
    static Camera* camera = nullptr;
    static bool tried = false;
    static EGLHeadlessSurface surface;
    if (tried)
        return camera;
    tried = true;
    SetMainThreadID();
    InitializeEngineClassRegistry();
    InitializeEngineClassCallbacks();
    SetConsoleGate(nullptr);
    CreateHeadlessGfxDevice(surface, 64, 64);
    std::string data = NIVEX_TEST_DATA_FOLDER;
    SetBaseDirectory(data);
    std::string managed = PathJoin(data, "Managed");
    if (!StartMonoRuntime({managed}, managed))
        return nullptr;
    mono_add_internal_call("NivexTests.Native::EmptyCall", reinterpret_cast<const void*>(&EmptyCall));
    MonoManager* manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = {"NivexEngine.dll", "", "NivexEngineTests.dll"};
    manager->Awake(kDidLoadFromDisk);
    RenderManager* renderManager = Object::Produce<RenderManager>();
    renderManager->SetWindowRect(Rectf(0, 0, 64, 64));
    GetGlobalManagerTable().managers[kRenderManagerSlot] = renderManager;
    GetGlobalManagerTable().managers[kSceneSlot] = Object::Produce<Scene>();
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    GetGlobalManagerTable().managers[kRenderSettingsSlot] = settings;
    settings->Awake(kDefaultAwakeFromLoad);
    CreateScreenManager();
    ScreenManagerInstance().SetPhysicalSize(64, 64);
    GameObject* eye = NewGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
    eye->SetTag(kMainCameraTag);
    camera = eye->QueryComponent<Camera>();
    return camera;
}

MonoMethod* Method(const char* name, int arguments)
{
    if (StartOnce() == nullptr)
        return nullptr;
    MonoManager* manager = MonoManagerInstanceIfExists();
    const char* className = arguments == 1 && std::string(name) == "CallEmptyInternalCall" ? "BenchScript"
                                                                                            : "ScriptCameraBenchTargets";
    MonoClass* klass = manager != nullptr ? manager->FindClassInAssembly(className, "NivexTests", "NivexEngineTests.dll")
                                          : nullptr;
    return klass != nullptr ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
}

void RunLoop(benchmark::State& state, MonoMethod* loop, void** args)
{
    if (loop == nullptr)
        return state.SkipWithError("the benchmark assembly did not load");
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(loop, nullptr, args, &thrown);
    if (thrown != nullptr)
    {
        LogManagedException(thrown, 0);
        return state.SkipWithError("the loop threw");
    }
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, args, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void RunCameraLoop(benchmark::State& state, const char* name)
{
    MonoMethod* loop = Method(name, 2);
    int count = kCallsPerIteration;
    void* args[2] = {GetOrCreateManagedObject(StartOnce()), &count};
    RunLoop(state, loop, args);
}

void RunStaticLoop(benchmark::State& state, const char* name)
{
    MonoMethod* loop = Method(name, 1);
    int count = kCallsPerIteration;
    void* args[1] = {&count};
    RunLoop(state, loop, args);
}
} // namespace

static void BM_EmptyInternalCall(benchmark::State& state)
{
    RunStaticLoop(state, "CallEmptyInternalCall");
}
BENCHMARK(BM_EmptyInternalCall);

static void BM_MoveCameraAndReadWorldToCamera(benchmark::State& state)
{
    RunCameraLoop(state, "MoveAndReadView");
}
BENCHMARK(BM_MoveCameraAndReadWorldToCamera);

static void BM_WorldToScreenPoint(benchmark::State& state)
{
    RunCameraLoop(state, "WorldToScreen");
}
BENCHMARK(BM_WorldToScreenPoint);

static void BM_CameraMain(benchmark::State& state)
{
    RunStaticLoop(state, "FindMain");
}
BENCHMARK(BM_CameraMain);

static void BM_ScreenWidth(benchmark::State& state)
{
    RunStaticLoop(state, "ScreenWidth");
}
BENCHMARK(BM_ScreenWidth);

static void BM_SetFogColor(benchmark::State& state)
{
    RunStaticLoop(state, "SetFogColor");
}
BENCHMARK(BM_SetFogColor);
