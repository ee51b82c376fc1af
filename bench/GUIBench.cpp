// The immediate-mode GUI on the headless device: 100 style draws of a
// repaint (nine-sliced background and cached text, clipped) against the same
// 100 DrawGUITexture calls with the clip material, and one event dispatched
// by the GUI manager to 20 scripts against a plain loop calling the same 20
// scripts' GUI passes.

#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/HeadlessGfxDevice.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/ShaderSystem.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Support/EngineClasses.h"

namespace
{
// Times two layers of the GUI against the calls beneath them: style draws against texture draws,
// and the manager's dispatch against direct calls. The drawing pair shares one scene, built on
// first use, and each opens a repaint clip before its loop and closes it after. The dispatch pair
// needs no device; each makes its own manager and scripts and destroys them at the end.
struct Scene
{
    // Says that setup was tried, not that it worked; a null background is the sign of failure.
    bool ready = false;
    Texture2D* background = nullptr;
};

Scene& GetScene()
{
    static Scene scene;
    static EGLHeadlessSurface surface;
    if (scene.ready)
        return scene;
    // Set before the device is made, so a failed setup is not repeated on the next call and the
    // background stays null.
    scene.ready = true;
    EnsureEngineClassRegistry();
    if (CreateHeadlessGfxDevice(surface, 128, 128) == nullptr)
        return scene;
    InitializeShaderSystem();
    // The pointer is not kept, as the next line reaches the manager through its instance function.
    // The remap is added before the built-in resources are registered, and the benchmarks ask for
    // the clip material after both.
    new PathNamePersistentManager(2);
    AddBuiltinResourcesPathRemap(*PersistentManagerInstance(), NIVEX_SAMPLE_DATA_FOLDER);
    GetBuiltinResourceManager().RegisterBuiltinResources();
    scene.background = Object::Produce<Texture2D>();
    scene.background->InitTexture(16, 16, kTexFormatRGBA32, 0, 1);
    scene.background->UpdateImageData();
    return scene;
}

// The caller must close this clip with GUIClip::End for the same event type once its loop is done.
void BeginRepaint()
{
    InputEvent repaint;
    repaint.type = InputEvent::kRepaint;
    GUIClip::Begin(repaint, repaint.type);
}

void BM_DrawGUITextureBaseline(benchmark::State& state)
{
    Scene& scene = GetScene();
    Material* material = GetGUIClipMaterial();
    if (scene.background == nullptr || material == nullptr)
        return state.SkipWithError("no headless device or GUI shaders");
    BeginRepaint();
    for (auto _ : state)
    {
        // Ten columns and ten rows of 12-pixel cells, 120 by 120 within the 128 by 128 target.
        // Draw 37 lands at x = 84, y = 36.
        for (int i = 0; i < 100; ++i)
            DrawGUITexture(Rectf(float(i % 10) * 12, float(i / 10) * 12, 12, 12), scene.background, 4, 4, 4, 4,
                           ColorRGBA32(255, 255, 255, 255), material);
    }
    GUIClip::End(InputEvent::kRepaint);
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_DrawGUITextureBaseline);

void BM_StyleDraws(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (scene.background == nullptr || GetGUIClipMaterial() == nullptr)
        return state.SkipWithError("no headless device or GUI shaders");
    GUIStyle style;
    style.m_States[0].m_Background = scene.background;
    // The same border as the baseline's four 4s, so both slice the background alike. The padding
    // of 2 leaves 8 by 8 of each 12 by 12 cell.
    style.m_Border = EdgeOffsets{4, 4, 4, 4};
    style.m_Padding = EdgeOffsets{2, 2, 2, 2};
    const UTF16String text = UTF16String::FromUTF8("OK");
    BeginRepaint();
    for (auto _ : state)
    {
        for (int i = 0; i < 100; ++i)
            style.Draw(Rectf(float(i % 10) * 12, float(i / 10) * 12, 12, 12), text, nullptr, false, false, false,
                       false);
    }
    GUIClip::End(InputEvent::kRepaint);
    // Drops the text cached by these draws, so it does not stay behind for later benchmarks.
    TextMeshGenerator2::ClearCache();
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_StyleDraws);

class CountingGUIScript : public MonoBehaviour
{
public:
    explicit CountingGUIScript(BaseAllocator* allocator) : MonoBehaviour(allocator, kCreateObjectDefault) {}
    bool CallOnGUI(InputEvent& event, bool, bool, bool, int) override
    {
        // Adds the event's type rather than one, so the total is a sum of types. The small write
        // gives the call an effect while leaving nearly all the time to the dispatch.
        m_Calls += event.type;
        return false;
    }
    int m_Calls = 0;
};

// Creates the GUI manager as well as the scripts, so each call must be matched by DestroyScripts.
std::vector<CountingGUIScript*> MakeScripts(int count)
{
    EnsureEngineClassRegistry();
    CreateImmediateGUIManager();
    std::vector<CountingGUIScript*> scripts;
    BaseAllocator* allocator = &GetNivexDefaultAllocator();
    for (int i = 0; i < count; ++i)
    {
        // Built in place in memory from the engine's allocator, which the constructor is also
        // given; the script is therefore released through DeleteObject, not a plain delete.
        CountingGUIScript* script = new (allocator->Allocate(sizeof(CountingGUIScript))) CountingGUIScript(allocator);
        Object::AssignNewInstanceID(script);
        GetImmediateGUIManager().AddGUIScript(script->GetGUIListNode());
        scripts.push_back(script);
    }
    return scripts;
}

// Scripts go first, while the manager that lists them still exists. The vector keeps its old
// pointers, which must not be used afterwards.
void DestroyScripts(std::vector<CountingGUIScript*>& scripts)
{
    for (CountingGUIScript* script : scripts)
        DeleteObject(script);
    ReleaseImmediateGUIManager();
}

void BM_PlainCallLoopBaseline(benchmark::State& state)
{
    std::vector<CountingGUIScript*> scripts = MakeScripts(20);
    InputEvent event;
    for (auto _ : state)
    {
        // A layout call and the event for each, as the manager makes them.
        for (CountingGUIScript* script : scripts)
        {
            // Hides the pointer's origin from the compiler, so the virtual call is not resolved
            // ahead of time. An iteration makes 40 calls: 20 for layout, then 20 for the mouse
            // press.
            benchmark::DoNotOptimize(script);
            event.type = InputEvent::kLayout;
            script->CallOnGUI(event, true, true, false, 0);
        }
        event.type = InputEvent::kMouseDown;
        for (CountingGUIScript* script : scripts)
            script->CallOnGUI(event, true, true, false, 0);
        benchmark::ClobberMemory();
    }
    DestroyScripts(scripts);
}
BENCHMARK(BM_PlainCallLoopBaseline);

void BM_ManagerDispatch(benchmark::State& state)
{
    std::vector<CountingGUIScript*> scripts = MakeScripts(20);
    InputEvent event;
    for (auto _ : state)
    {
        // Set again each time, so each dispatch starts as a mouse press whatever the last one left
        // in the event.
        event.type = InputEvent::kMouseDown;
        GetImmediateGUIManager().DoGUIEvent(event, true);
    }
    DestroyScripts(scripts);
}
BENCHMARK(BM_ManagerDispatch);
} // namespace
