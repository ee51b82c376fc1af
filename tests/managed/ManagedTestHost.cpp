// The managed test host: starts the runtime as the player does (the data
// folder's "Managed" folder as search path and configuration folder, the
// script manager loading the assembly list), registers the internal calls the
// tests use, starts the headless target (HeadlessTarget.h: a graphics device
// on Mesa under the recording GL table, the built-in resources and the GUI
// manager), and runs every [Test] method of NivexEngineTests.dll. Prints one
// "N passed, N failed" line; the exit status is 0 only when nothing failed.
//
// usage: managed_test_host <data folder>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RendererTestCalls.h"

#include "External/zelvik/Library/ShaderLibraryState.h"
#include "External/zelvik/Library/ShaderLookups.h"
#include "HeadlessTarget.h"
#include "Platform/Image/LibraryImageCodec.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Device/LocationService.h"
#include "Runtime/Device/MoviePlayback.h"
#include "Runtime/Export/Generated/Animations.h"
#include "Runtime/Export/Generated/Shaders.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Support/TestWorkingDirectory.h"
#include "TextTestCalls.h"

namespace
{
std::string gLastReviewRequest;

// Test internal calls. The raisers record and return; their registration
// entries raise.
void RaiseNullReference()
{
    RecordNullReferenceException();
}
void RaiseNullReferenceFormat(MonoString* message)
{
    RecordNullReferenceExceptionFormat("%s", ManagedStringToStdString(message).c_str());
}
void RaiseIndexOutOfRange(MonoString* message)
{
    RecordIndexOutOfRangeException("%s", ManagedStringToStdString(message).c_str());
}
void RaiseSecurity(MonoString* message)
{
    RecordSecurityException("%s", ManagedStringToStdString(message).c_str());
}
void RaiseNivex(MonoString* message)
{
    RecordNivexException("%s", ManagedStringToStdString(message).c_str());
}
// Raises while an object with a destructor is alive in the body; the caller
// reads whether that destructor ran once it has caught the exception.
bool gProbeDestroyed = false;
struct DestructorProbe
{
    ~DestructorProbe() { gProbeDestroyed = true; }
};
void RaiseWhileHoldingProbe(MonoString* message)
{
    gProbeDestroyed = false;
    DestructorProbe probe;
    std::string text = ManagedStringToStdString(message);
    RecordNivexException("%s", text.c_str());
    RecordNullReferenceExceptionFormat("only the first recorded exception is raised");
}
mono_bool ProbeDestroyed()
{
    return gProbeDestroyed ? 1 : 0;
}
// Makes garbage until the collector has run at least twice while this body
// is on the stack, the way any body that allocates may set it off.
int CollectionsInsideABody()
{
    // The same allocation the object bridge makes for a new wrapper.
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), mono_get_object_class());
    int before = mono_gc_collection_count(0);
    for (int i = 0; i < 4000000 && mono_gc_collection_count(0) < before + 2; ++i)
        mono_object_new_specific(vtable);
    return mono_gc_collection_count(0) - before;
}
MonoObject* CreateEngineObject()
{
    return GetOrCreateManagedObject(Object::Produce<TextAsset>());
}
void DestroyEngineObject(MonoObject* wrapper)
{
    Object* object = NativeObjectFromManagedIfExists(wrapper);
    if (object != nullptr)
        DeleteObject(object);
}
int NativeInstanceID(MonoObject* wrapper)
{
    Object* object = NativeObjectOrRecord<Object>(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}
MonoArray* EngineInternalCallNames()
{
    size_t count = 0;
    const char* const* names = GetEngineInternalCallNames(&count);
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), count);
    for (size_t i = 0; i < count; ++i)
        mono_array_setref(array, i, CStringToManagedString(names[i]));
    return array;
}
void ReportError(MonoString* message)
{
    ErrorString(ManagedStringToStdString(message));
}
MonoString* LastReviewRequest()
{
    return StdStringToManagedString(gLastReviewRequest);
}
void EmptyCall()
{
}
// Input as the shell delivers it: one touch event (its full set being the
// touch alone), key states, and the repaint that closes the input frame.
void FeedTouch(int64_t identity, int phase, float x, float y, double time)
{
    PlatformTouch touch;
    touch.identity = uint64_t(identity);
    touch.phase = phase;
    touch.location = Vector2f(x, y);
    touch.previousLocation = Vector2f(x, y);
    touch.tapCount = 1;
    touch.timestamp = time;
    HandleTouches(&touch, 1, &touch, 1);
}
void SetKeyState(int key, mono_bool down)
{
    InputManagerInstance().SetKeyState(key, down != 0);
}
void EndInputFrame()
{
    TouchesEndFrame();
    InputManagerInstance().ProcessInput(1.0f / 30.0f);
}
void NextInputFrame()
{
    InputManagerInstance().NextFrame();
}
// Device state the device tests check behind the managed calls.
mono_bool IsMoviePlayingNow()
{
    return IsMoviePlaying() ? 1 : 0;
}
int CurrentPlayerPauseState()
{
    return PlayerPauseState();
}
int VibrationCount()
{
    return GetVibrationCount();
}
float LocationAccuracy()
{
    return GetLocationServiceAccuracy();
}
float LocationDistanceFilter()
{
    return GetLocationServiceDistanceFilter();
}
// Reachability flags as the platform would report them; readable false makes
// the read fail.
bool gReachabilityReadable = false;
uint32_t gReachabilityFlags = 0;
bool ReadScriptedReachability(uint32_t& flags)
{
    flags = gReachabilityFlags;
    return gReachabilityReadable;
}
void SetReachabilityFlags(mono_bool readable, int flags)
{
    gReachabilityReadable = readable != 0;
    gReachabilityFlags = uint32_t(flags);
    SetReachabilityFlagsReader(&ReadScriptedReachability);
}
void RestoreReachability()
{
    SetReachabilityFlagsReader(nullptr);
}

int LiveAnimationCurves()
{
    return LiveScriptAnimationCurveCount();
}

// Scene settings behind the camera, light and settings calls.
int GlobalFogMode()
{
    return Zelvik::CurrentFogMode();
}
MonoArray* GlobalShaderVector(MonoString* name)
{
    const Vector4f value = Zelvik::GetVector(Zelvik::GetGlobalProperties(), FastPropertyName(ManagedStringToStdString(name).c_str()).index);
    return CreateManagedArrayFromBuffer(&value, 4, mono_get_single_class());
}
// The phone's screen listing two resolutions, its last request readable.
class ListingScreenManager : public ScreenManagerIPhone
{
public:
    std::vector<ScreenResolution> GetResolutions() const override
    {
        return {{320, 480, 60, 0}, {640, 960, 30, 0}};
    }
    int PendingRefreshRate() const { return m_PendingRefreshRate; }
    bool PendingFullScreen() const { return m_PendingFullScreen; }
};

// A screen of the two physical sides, the phone's own or a listing one;
// none again for 0 x 0 (the input tests expect no screen to turn touches for).
void SetScreenPhysicalSize(int width, int height, mono_bool listing)
{
    ReleaseScreenManager();
    if (width == 0 && height == 0)
        return;
    if (listing != 0)
        InstallScreenManager(new ListingScreenManager());
    else
        CreateScreenManager();
    ScreenManagerInstance().SetPhysicalSize(width, height);
}
// The refresh rate of the last resolution request, negative for full screen
// requests, -1000 without a listing screen.
int PendingScreenRefreshRate()
{
    const ListingScreenManager* screen = dynamic_cast<const ListingScreenManager*>(ScreenManagerInstanceIfExists());
    if (screen == nullptr)
        return -1000;
    return screen->PendingFullScreen() ? -1 - screen->PendingRefreshRate() : screen->PendingRefreshRate();
}
// The render manager's list holding the camera (1 on-screen, 2 off-screen,
// 0 none) and its index there.
MonoArray* CameraListPlace(MonoObject* cameraObject)
{
    int place[2] = {0, -1};
    Camera* camera = NativeObjectOrRecord<Camera>(cameraObject);
    const RenderManager::CameraList* lists[2] = {&GetRenderManager().GetOnscreenCameras(),
                                                 &GetRenderManager().GetOffscreenCameras()};
    for (int list = 0; list < 2 && camera != nullptr; ++list)
        for (size_t i = 0; i < lists[list]->size(); ++i)
            if ((*lists[list])[i].GetInstanceID() == camera->GetInstanceID())
            {
                place[0] = list + 1;
                place[1] = int(i);
            }
    return CreateManagedArrayFromBuffer(place, 2, mono_get_int32_class());
}

// Drawing state behind the material, property-block and renderer calls.
int InternPropertyNameUtf8(MonoString* name)
{
    // Through the UTF-8 text, not the binding's own conversion.
    return FastPropertyName(ManagedStringToStdString(name).c_str()).index;
}
int RegisteredKeywordCount()
{
    return ShaderKeywords::GetRegisteredCount();
}
int GlobalKeywordMask()
{
    return int(GetGlobalShaderKeywords());
}
int PropertyBlockUsedBytes(MonoObject* block)
{
    const MaterialPropertyBlock* native = ScriptPropertyBlockFromManaged(block);
    return native != nullptr ? native->GetUsed() : -1;
}
MonoArray* RendererSubsetIndices(MonoObject* rendererObject)
{
    Renderer* renderer = NativeObjectOrRecord<Renderer>(rendererObject);
    if (renderer == nullptr)
        return nullptr;
    const std::vector<uint32_t>& subsets = renderer->GetSubsetIndices();
    return CreateManagedArrayFromBuffer(subsets.data(), int(subsets.size()), mono_get_int32_class());
}

// The renderers Graphics.DrawMesh queued on the camera (on the scene for
// null): their count, then per renderer its layer, sub-mesh, cast and
// receive flags, material instance ID and block bytes used (-1 for none).
MonoArray* QueuedRenderers(MonoObject* cameraObject)
{
    Camera* camera = NativeObjectFromManagedIfExists<Camera>(cameraObject);
    Scene* scene = GetScenePtr();
    std::vector<BaseRenderer*>* queue = camera != nullptr ? &camera->GetIntermediateRenderers()
                                        : scene != nullptr ? &scene->GetIntermediateRenderers() : nullptr;
    std::vector<int> values(1, queue != nullptr ? int(queue->size()) : -1);
    for (size_t i = 0; queue != nullptr && i < queue->size(); ++i)
    {
        IntermediateRenderer* renderer = static_cast<IntermediateRenderer*>((*queue)[i]);
        const MaterialPropertyBlock* block = renderer->GetPropertyBlock();
        values.insert(values.end(), {renderer->GetLayer(), renderer->GetSubMeshIndex(), renderer->GetCastShadows() ? 1 : 0,
                                     renderer->GetReceiveShadows() ? 1 : 0, renderer->GetMaterial(0).GetInstanceID(),
                                     block != nullptr ? block->GetUsed() : -1});
    }
    return CreateManagedArrayFromBuffer(values.data(), int(values.size()), mono_get_int32_class());
}

// Texture flags the loaders and the downloads code set, for the texture tests.
void SetTextureAccess(MonoObject* textureObject, mono_bool readable, mono_bool readAllowed)
{
    if (Texture2D* texture = NativeObjectOrRecord<Texture2D>(textureObject))
    {
        texture->SetIsReadable(readable != 0);
        texture->SetReadAllowed(readAllowed != 0);
    }
}
void SetScreenReadAllowed(mono_bool allowed)
{
    SetScreenReadPermission(allowed != 0 ? 1 : 0);
}

// Registered through the same entries as the engine's own internal calls.
void AddTestInternalCall(const char* name, const void* entry)
{
    AddEngineInternalCall(name, entry);
}

void RegisterTestInternalCalls()
{
    AddTestInternalCall("NivexTests.Native::LiveAnimationCurves", InternalCallEntry<&LiveAnimationCurves>::Address());
    AddTestInternalCall("NivexTests.Native::IsMoviePlaying", InternalCallEntry<&IsMoviePlayingNow>::Address());
    AddTestInternalCall("NivexTests.Native::PlayerPauseState", InternalCallEntry<&CurrentPlayerPauseState>::Address());
    AddTestInternalCall("NivexTests.Native::VibrationCount", InternalCallEntry<&VibrationCount>::Address());
    AddTestInternalCall("NivexTests.Native::LocationAccuracy", InternalCallEntry<&LocationAccuracy>::Address());
    AddTestInternalCall("NivexTests.Native::LocationDistanceFilter", InternalCallEntry<&LocationDistanceFilter>::Address());
    AddTestInternalCall("NivexTests.Native::SetReachabilityFlags", InternalCallEntry<&SetReachabilityFlags>::Address());
    AddTestInternalCall("NivexTests.Native::RestoreReachability", InternalCallEntry<&RestoreReachability>::Address());
    AddTestInternalCall("NivexTests.Native::RaiseWhileHoldingProbe", InternalCallEntry<&RaiseWhileHoldingProbe>::Address());
    AddTestInternalCall("NivexTests.Native::ProbeDestroyed", InternalCallEntry<&ProbeDestroyed>::Address());
    AddTestInternalCall("NivexTests.Native::CollectionsInsideABody", InternalCallEntry<&CollectionsInsideABody>::Address());
    AddTestInternalCall("NivexTests.Native::RaiseNullReference", InternalCallEntry<&RaiseNullReference>::Address());
    AddTestInternalCall("NivexTests.Native::RaiseNullReferenceFormat", InternalCallEntry<&RaiseNullReferenceFormat>::Address());
    AddTestInternalCall("NivexTests.Native::RaiseIndexOutOfRange", InternalCallEntry<&RaiseIndexOutOfRange>::Address());
    AddTestInternalCall("NivexTests.Native::RaiseSecurity", InternalCallEntry<&RaiseSecurity>::Address());
    AddTestInternalCall("NivexTests.Native::RaiseNivex", InternalCallEntry<&RaiseNivex>::Address());
    AddTestInternalCall("NivexTests.Native::CreateEngineObject", InternalCallEntry<&CreateEngineObject>::Address());
    AddTestInternalCall("NivexTests.Native::DestroyEngineObject", InternalCallEntry<&DestroyEngineObject>::Address());
    AddTestInternalCall("NivexTests.Native::NativeInstanceID", InternalCallEntry<&NativeInstanceID>::Address());
    AddTestInternalCall("NivexTests.Native::EngineInternalCallNames", InternalCallEntry<&EngineInternalCallNames>::Address());
    AddTestInternalCall("NivexTests.Native::ReportError", InternalCallEntry<&ReportError>::Address());
    AddTestInternalCall("NivexTests.Native::LastReviewRequest", InternalCallEntry<&LastReviewRequest>::Address());
    AddTestInternalCall("NivexTests.Native::EmptyCall", InternalCallEntry<&EmptyCall>::Address());
    AddTestInternalCall("NivexTests.Native::FeedTouch", InternalCallEntry<&FeedTouch>::Address());
    AddTestInternalCall("NivexTests.Native::GlobalFogMode", InternalCallEntry<&GlobalFogMode>::Address());
    AddTestInternalCall("NivexTests.Native::GlobalShaderVector", InternalCallEntry<&GlobalShaderVector>::Address());
    AddTestInternalCall("NivexTests.Native::CameraListPlace", InternalCallEntry<&CameraListPlace>::Address());
    AddTestInternalCall("NivexTests.Native::SetScreenPhysicalSize", InternalCallEntry<&SetScreenPhysicalSize>::Address());
    AddTestInternalCall("NivexTests.Native::PendingScreenRefreshRate", InternalCallEntry<&PendingScreenRefreshRate>::Address());
    AddTestInternalCall("NivexTests.Native::SetKeyState", InternalCallEntry<&SetKeyState>::Address());
    AddTestInternalCall("NivexTests.Native::EndInputFrame", InternalCallEntry<&EndInputFrame>::Address());
    AddTestInternalCall("NivexTests.Native::NextInputFrame", InternalCallEntry<&NextInputFrame>::Address());
    AddTestInternalCall("NivexTests.Native::InternPropertyNameUtf8", InternalCallEntry<&InternPropertyNameUtf8>::Address());
    AddTestInternalCall("NivexTests.Native::RegisteredKeywordCount", InternalCallEntry<&RegisteredKeywordCount>::Address());
    AddTestInternalCall("NivexTests.Native::GlobalKeywordMask", InternalCallEntry<&GlobalKeywordMask>::Address());
    AddTestInternalCall("NivexTests.Native::PropertyBlockUsedBytes", InternalCallEntry<&PropertyBlockUsedBytes>::Address());
    AddTestInternalCall("NivexTests.Native::RendererSubsetIndices", InternalCallEntry<&RendererSubsetIndices>::Address());
    AddTestInternalCall("NivexTests.Native::QueuedRenderers", InternalCallEntry<&QueuedRenderers>::Address());
    AddTestInternalCall("NivexTests.Native::SetTextureAccess", InternalCallEntry<&SetTextureAccess>::Address());
    AddTestInternalCall("NivexTests.Native::SetScreenReadAllowed", InternalCallEntry<&SetScreenReadAllowed>::Address());
}
}

// The review prompt as managed code imports it; here it only records its arguments.
extern "C" __attribute__((visibility("default"))) void _askForReview(const char* title, const char* message,
                                                                     const char* storeUrl)
{
    gLastReviewRequest = std::string(title ? title : "") + "|" + (message ? message : "") + "|" + (storeUrl ? storeUrl : "");
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    SetMainThreadID();
    char resolved[4096];
    if (realpath(argv[1], resolved) == nullptr)
    {
        std::fprintf(stderr, "No data folder %s\n", argv[1]);
        return 2;
    }
    std::string dataFolder = resolved;
    EnterTestWorkingDirectory();
    SetBaseDirectory(dataFolder);
    // No player settings here: the console prints from the start.
    SetConsoleGate(nullptr);
    InitializeEngineClassRegistry();
    // PNG and JPEG through the real libraries, as in the player.
    InstallLibraryImageCodec();

    std::string managedFolder = PathJoin(dataFolder, "Managed");
    if (!StartMonoRuntime({managedFolder}, managedFolder))
    {
        std::printf("   mono intialization failed\n");
        return 1;
    }
    RegisterTestInternalCalls();
    RegisterHeadlessTargetInternalCalls();
    RegisterRendererTestInternalCalls();
    RegisterTextTestInternalCalls();

    // The input and time managers the Input and Time classes read.
    GetGlobalManagerTable().managers[kInputManagerSlot] = Object::Produce<InputManager>();
    GetGlobalManagerTable().managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
    // The cameras the drawing tests make join it; it renders them on the headless target.
    RenderManager* renderManager = Object::Produce<RenderManager>();
    renderManager->SetWindowRect(Rectf(0, 0, float(kHeadlessTargetSize), float(kHeadlessTargetSize)));
    GetGlobalManagerTable().managers[kRenderManagerSlot] = renderManager;
    GetGlobalManagerTable().managers[kSceneSlot] = Object::Produce<Scene>();
    // The level's render and lightmap settings and the quality levels the
    // scene-settings calls work on (a screen only where a test makes one).
    RenderSettings* renderSettings = Object::Produce<RenderSettings>();
    renderSettings->Reset();
    GetGlobalManagerTable().managers[kRenderSettingsSlot] = renderSettings;
    renderSettings->Awake(kDefaultAwakeFromLoad);
    LightmapSettings* lightmapSettings = Object::Produce<LightmapSettings>();
    lightmapSettings->Reset();
    GetGlobalManagerTable().managers[kLightmapSettingsSlot] = lightmapSettings;
    QualitySettings* qualitySettings = Object::Produce<QualitySettings>();
    qualitySettings->Reset();
    GetGlobalManagerTable().managers[kQualitySettingsSlot] = qualitySettings;
    InputStart();
    // Drawing tests render into the headless target with the built-in
    // resources copied beside the test assemblies.
    StartHeadlessTarget(dataFolder);

    MonoManager* manager = Object::Produce<MonoManager>();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = manager;
    manager->m_AssemblyNames = {"NivexEngine.dll", "Placeholder.dll", "NivexEngineTests.dll"};
    manager->Awake(kDidLoadFromDisk);

    MonoClass* runner = manager->FindClassInAssembly("TestRunner", "NivexTests", "NivexEngineTests.dll");
    MonoMethod* run = runner != nullptr ? mono_class_get_method_from_name(runner, "Run", 2) : nullptr;
    if (run == nullptr)
    {
        std::printf("0 passed, 1 failed\n");
        std::printf("The test assembly or its runner is missing\n");
        return 1;
    }
    int passed = 0;
    int failed = 0;
    void* args[2] = {&passed, &failed};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(run, nullptr, args, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, 0);
        ++failed;
    }
    std::fflush(stdout);
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);

    StopHeadlessTarget();
    GetGlobalManagerTable().managers[kMonoManagerSlot] = nullptr;
    DeleteObject(manager);
    CleanupMonoRuntime();
    return failed == 0 ? 0 : 1;
}
