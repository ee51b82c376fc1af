// The cost of the camera and scene-settings script API's bindings, as loops
// of 1,000 calls from C# on a headless device, each against 1,000 calls of
// an empty internal call in the same run (the binding's cost is the ratio):
// a camera's transform.position set followed by a worldToCameraMatrix read
// (the matrix rebuilt every time), WorldToScreenPoint, Camera.main,
// Screen.width and setting RenderSettings.fogColor (which applies the fog
// state each time).

#include <benchmark/benchmark.h>

#include "ManagedLoopBench.h"

#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
using ManagedLoopBench::kCallsPerIteration;
using ManagedLoopBench::RunLoop;

// The runtime, the render manager and scene, the level's render settings,
// the screen and one camera tagged "MainCamera".
Camera* StartOnce()
{
    static Camera* camera = nullptr;
    static bool tried = false;
    if (tried)
        return camera;
    tried = true;
    if (ManagedLoopBench::StartRuntimeOnce() == nullptr)
        return nullptr;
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
    const bool baseline = std::string(name) == "CallEmptyInternalCall";
    return ManagedLoopBench::TestMethod(baseline ? "BenchScript" : "ScriptCameraBenchTargets", name, arguments);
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
