// The cost of the drawing script API's bindings, as loops of 1,000 calls
// from C# on a headless device: Material.SetColor by name, a property
// block's AddColor with Clear, GL.Vertex3 inside one Begin/End and reading
// renderer.sharedMaterial, each against 1,000 calls of an empty internal
// call in the same run (the binding's cost is the ratio of the two); and a
// transform.position set with a Graphics.DrawMesh of the new position, the
// frame's end emptying the scene's queue after every 1,000. Last, a GUI
// frame (the layout and repaint passes of the GUI manager) of a script
// drawing 50 buttons and 50 labels against a frame of an empty OnGUI.

#include <benchmark/benchmark.h>

#include "ManagedLoopBench.h"

#include <string>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
using ManagedLoopBench::kCallsPerIteration;
using ManagedLoopBench::RunLoop;

MonoMethod* Method(const char* className, const char* name, int arguments)
{
    return ManagedLoopBench::TestMethod(className, name, arguments);
}

const char* const kColorShader =
    "Shader \"Bench/Color\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { Color [_Color] } } }";

} // namespace

static void BM_EmptyInternalCall(benchmark::State& state)
{
    int count = kCallsPerIteration;
    void* args[1] = {&count};
    RunLoop(state, Method("BenchScript", "CallEmptyInternalCall", 1), args);
}
BENCHMARK(BM_EmptyInternalCall);

static void BM_MaterialSetColor(benchmark::State& state)
{
    MonoMethod* loop = Method("ScriptGraphicsBenchTargets", "SetMaterialColor", 2);
    Material* material = Material::CreateWithString(kColorShader, 0);
    int count = kCallsPerIteration;
    void* args[2] = {GetOrCreateManagedObject(material), &count};
    RunLoop(state, loop, args);
}
BENCHMARK(BM_MaterialSetColor);

static void BM_PropertyBlockAddColorAndClear(benchmark::State& state)
{
    MonoMethod* loop = Method("ScriptGraphicsBenchTargets", "AddColorAndClear", 2);
    MonoManager* manager = MonoManagerInstanceIfExists();
    MonoClass* blockClass = manager != nullptr ? manager->FindEngineClass("MaterialPropertyBlock", true) : nullptr;
    MonoObject* block = blockClass != nullptr ? NewManagedObjectOfClass(blockClass) : nullptr;
    if (block == nullptr)
        return state.SkipWithError("no MaterialPropertyBlock class");
    InvokeDefaultConstructorLogged(block);
    uint32_t pin = mono_gchandle_new(block, 1);
    int count = kCallsPerIteration;
    void* args[2] = {block, &count};
    RunLoop(state, loop, args);
    mono_gchandle_free(pin);
}
BENCHMARK(BM_PropertyBlockAddColorAndClear);

static void BM_GLVertex3InOneBatch(benchmark::State& state)
{
    int count = kCallsPerIteration;
    void* args[1] = {&count};
    RunLoop(state, Method("ScriptGraphicsBenchTargets", "Vertices", 1), args);
}
BENCHMARK(BM_GLVertex3InOneBatch);

static void BM_RendererSharedMaterial(benchmark::State& state)
{
    MonoMethod* loop = Method("ScriptGraphicsBenchTargets", "ReadSharedMaterial", 2);
    GameObject* object = NewGameObjectWithComponents("Drawn", "Transform", "MeshRenderer", nullptr);
    Renderer* renderer = object->QueryComponent<Renderer>();
    renderer->SetMaterial(PPtr<Material>(Material::CreateWithString(kColorShader, 0)), 0);
    int count = kCallsPerIteration;
    void* args[2] = {GetOrCreateManagedObject(renderer), &count};
    RunLoop(state, loop, args);
}
BENCHMARK(BM_RendererSharedMaterial);

static void BM_MoveAndDrawMesh(benchmark::State& state)
{
    MonoMethod* loop = Method("ScriptGraphicsBenchTargets", "MoveAndQueue", 4);
    if (GetScenePtr() == nullptr)
        GetGlobalManagerTable().managers[kSceneSlot] = Object::Produce<Scene>();
    GameObject* object = NewGameObjectWithComponents("Moved", "Transform", nullptr);
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->Reset();
    mesh->Awake(kInstantiateOrCreateFromCodeAwakeFromLoad);
    Material* material = Material::CreateWithString(kColorShader, 0);
    int count = kCallsPerIteration;
    void* args[4] = {GetOrCreateManagedObject(object->QueryComponent<Transform>()), GetOrCreateManagedObject(mesh),
                     GetOrCreateManagedObject(material), &count};
    RunLoop(state, loop, args, &ClearFrameIntermediateRenderers);
}
BENCHMARK(BM_MoveAndDrawMesh);

namespace
{
void GUIFrames(benchmark::State& state, bool full)
{
    mono_bool fullArgument = full ? 1 : 0;
    ManagedLoopBench::RunGUIFrames(state, Method("ScriptGraphicsBenchTargets", "MakeGUIMenu", 1),
                                   Method("ScriptGraphicsBenchTargets", "DropGUIMenu", 1), &fullArgument, true);
}
} // namespace

static void BM_GUIFrameEmptyOnGUI(benchmark::State& state)
{
    GUIFrames(state, false);
}
BENCHMARK(BM_GUIFrameEmptyOnGUI);

static void BM_GUIFrame50Buttons50Labels(benchmark::State& state)
{
    GUIFrames(state, true);
}
BENCHMARK(BM_GUIFrame50Buttons50Labels);
