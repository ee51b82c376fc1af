/*
 * Builds an off-screen OpenGL ES target for the managed tests and gives them calls to drive it and
 * look at the result. StartHeadlessTarget stacks the pieces in order: surface, GL table, recorder
 * over that table, device, then shaders, resources and the GUI manager. GUI input goes from
 * GUIQueueEvent into the manager's queue and out through GUISendQueuedEvents; what GUIRepaint
 * draws is read back by GUIFrameQuads or ReadTargetPixel. The calls share the recorder, the
 * scripted keyboard and the scripted clock below, so settings made by one test last into the next.
 */
#include "HeadlessTarget.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Device/OnScreenKeyboard.h"
#include "Runtime/Device/ScriptedDevicePlatform.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/ShaderSystem.h"

namespace
{
EGLHeadlessSurface gSurface;
std::unique_ptr<GLESRecorder> gRecorder;
// Set only as the last step of a successful start, so a half-built target counts as none.
bool gStarted = false;
double gRealTime = 0.0;

double ScriptedRealTime()
{
    // The clock stands still between SetRealTime calls; nothing here advances it.
    return gRealTime;
}

// A GUI event as the touch layer would queue it.
void GUIQueueEvent(int type, float x, float y, int button, int modifiers, int character, int keyCode)
{
    ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists();
    // This only records the exception; the registration entry raises it once the body has
    // returned, so the body must leave at once.
    if (gui == nullptr)
        return RecordNivexException("No GUI manager in this host");
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.button = button;
    event.modifiers = modifiers;
    event.pressure = 1.0f;
    event.clickCount = 1;
    // Only the low 16 bits survive: 0x1F600 would arrive as 0xF600.
    event.character = uint16_t(character);
    event.keyCode = uint16_t(keyCode);
    gui->QueueEvent(event);
}

void GUISendQueuedEvents()
{
    // Without a manager this quietly does nothing, unlike GUIQueueEvent, which raises.
    if (ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists())
        gui->SendQueuedEvents();
}

// One repaint with the frame's quads recorded; the screen is cleared first.
void GUIRepaint()
{
    // Must come before Repaint, or the frame's quads are not recorded. It stays on until
    // StopHeadlessTarget.
    SetGUIDrawRecording(true);
    if (ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists())
        gui->Repaint();
}

// The on-screen keyboard as a test scripts it: installed on request, typed
// into, closed with done, and what the last opening asked for (-1 before
// any; bit 0 secure, bit 1 auto-correction on).
ScriptedKeyboardPlatform gKeyboard;

void UseScriptedKeyboard(mono_bool on)
{
    // The engine's keyboard state is reset before the platform changes. The fresh value then wipes
    // the show count and last request, so KeyboardShownFlags answers -1 again, while the object's
    // address stays the same.
    KeyboardResetForTests();
    gKeyboard = ScriptedKeyboardPlatform();
    SetKeyboardPlatform(on ? &gKeyboard : nullptr);
}

void KeyboardType(MonoString* text)
{
    gKeyboard.Type(ManagedStringToStdString(text));
}

void KeyboardPressDone()
{
    // Done goes through the engine's own entry point, not through gKeyboard as typing does.
    KeyboardDonePressed();
}

int KeyboardShownFlags()
{
    if (gKeyboard.m_ShowCount == 0)
        return -1;
    // An autocorrectionType of 0 counts as on. A secure field with type 0 gives 1 | 2 = 3; a plain
    // field with another type gives 0, which is why "never shown" needs -1.
    return (gKeyboard.m_Shown.secure ? 1 : 0) | (gKeyboard.m_Shown.autocorrectionType == 0 ? 2 : 0);
}

void SetRealTime(double seconds)
{
    // The time is stored before the function is installed, so the first read already sees it. The
    // function stays installed until StopHeadlessTarget.
    gRealTime = seconds;
    TimeManager::SetRealTimeFunction(&ScriptedRealTime);
}

// Twelve floats a quad: rectangle x, y, width, height; uv x, y, width,
// height; colour r, g, b, a as bytes 0-255. Text draws come as quads of
// uv (0, 0, 0, 0).
MonoArray* GUIFrameQuads()
{
    const std::vector<GUIDrawRecord>& records = GetGUIDrawRecords();
    // No records give an empty array, not null.
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), records.size() * 12);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const GUIDrawRecord& r = records[i];
        const bool text = r.kind == GUIDrawRecord::kText;
        const float values[12] = {r.rect.x,
                                  r.rect.y,
                                  r.rect.width,
                                  r.rect.height,
                                  text ? 0.0f : r.uv.x,
                                  text ? 0.0f : r.uv.y,
                                  text ? 0.0f : r.uv.width,
                                  text ? 0.0f : r.uv.height,
                                  float(r.color.r),
                                  float(r.color.g),
                                  float(r.color.b),
                                  float(r.color.a)};
        // Record i fills elements i * 12 to i * 12 + 11; the red of quad 2 is at 2 * 12 + 8 = 32.
        for (int k = 0; k < 12; ++k)
            mono_array_set(array, float, i * 12 + size_t(k), values[k]);
    }
    return array;
}

void ClearTarget(float r, float g, float b, float a)
{
    GfxDevice* device = GetGfxDeviceIfExists();
    if (device == nullptr)
        return RecordNivexException("No headless target in this host");
    // Gives the draws after the clear the whole target, whatever viewport an earlier camera left.
    device->SetViewport(0, 0, kHeadlessTargetSize, kHeadlessTargetSize);
    device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(r, g, b, a), 1.0f, 0);
}

// The pixel at GUI position (x, y), origin top left, as r | g << 8 | b << 16 | a << 24.
int ReadTargetPixel(int x, int y)
{
    if (GetGfxDeviceIfExists() == nullptr || x < 0 || y < 0 || x >= kHeadlessTargetSize || y >= kHeadlessTargetSize)
    {
        RecordIndexOutOfRangeException("No pixel (%d, %d) on the headless target", x, y);
        return 0;
    }
    unsigned char rgba[4] = {};
    // GL counts rows from the bottom, so GUI row 0 is GL row 127 and GUI row 127 is GL row 0.
    GLES().ReadPixels(x, kHeadlessTargetSize - 1 - y, 1, 1, gl::RGBA, gl::UNSIGNED_BYTE, rgba);
    // The bytes are widened to unsigned before the shift, as alpha reaches the sign bit. Opaque
    // pixels therefore come back negative: opaque red is 0xFF0000FF, or -16776961.
    return int(uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 | uint32_t(rgba[3]) << 24);
}

// Whether GL light index is on (1 or 0), then its diffuse colour, as the
// context holds them.
MonoArray* GLLightState(int index)
{
    // OpenGL ES 1.1 promises at least eight lights, with consecutive enum values from LIGHT0.
    if (GetGfxDeviceIfExists() == nullptr || index < 0 || index >= 8)
    {
        RecordIndexOutOfRangeException("No GL light %d on the headless target", index);
        return nullptr;
    }
    const GLESFunctions& gles = GLES();
    float state[5] = {gles.IsEnabled(gl::LIGHT0 + GLenum(index)) ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Writes four floats from state + 1, leaving the on/off flag in element 0.
    gles.GetLightfv(gl::LIGHT0 + GLenum(index), gl::DIFFUSE, state + 1);
    return CreateManagedArrayFromBuffer(state, 5, mono_get_single_class());
}

int RecordedGLCallCount(MonoString* name)
{
    if (!gRecorder)
        return 0;
    // Mono allocates this copy, so it is freed below, after the count is taken. A null copy counts
    // as 0.
    char* text = mono_string_to_utf8(name);
    const int count = text != nullptr ? int(gRecorder->Count(text)) : 0;
    mono_free(text);
    return count;
}

void ClearRecordedGLCalls()
{
    // Counts add up until cleared, so a test clears just before the calls it wants to measure.
    if (gRecorder)
        gRecorder->Clear();
}

// An RGBA texture whose outer `border` texels have one colour and the rest
// another (colours as r | g << 8 | b << 16 | a << 24).
MonoObject* MakeFramedTexture(int width, int height, int border, int borderColor, int innerColor)
{
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024)
    {
        RecordIndexOutOfRangeException("No %d x %d test texture", width, height);
        return nullptr;
    }
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
    // The loop steps this pointer four bytes a texel with no gap between rows, so the format must
    // stay 32-bit and unpadded.
    uint8_t* texel = texture->GetRawImageData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, texel += 4)
        {
            // With 8 x 8 and border 2, the inner colour covers x and y from 2 to 5, 16 texels.
            // Border 0 leaves no edge; border 4 leaves no inside.
            const bool edge = x < border || y < border || x >= width - border || y >= height - border;
            const uint32_t c = uint32_t(edge ? borderColor : innerColor);
            texel[0] = uint8_t(c);
            texel[1] = uint8_t(c >> 8);
            texel[2] = uint8_t(c >> 16);
            texel[3] = uint8_t(c >> 24);
        }
    texture->SetFilterMode(0);
    // The texels were written straight into the image memory, so the update has to follow the
    // loop.
    texture->UpdateImageData();
    return GetOrCreateManagedObject(texture);
}

mono_bool HasHeadlessTarget()
{
    return gStarted ? 1 : 0;
}

// One rendering of every camera, as the player's frame does it (with the
// scene's waiting renderers added first).
void RenderAllCameras()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (!gStarted || manager == nullptr)
        return;
    // Cameras made since the last rendering wait in a pending list; without this step they would
    // not be drawn.
    manager->AddRemovePendingCameras();
    Renderer::ProcessPendingSceneUpdates();
    manager->RenderCameras();
    // Queued meshes last for one rendering; left in place, they would be drawn again by the next
    // call.
    ClearFrameIntermediateRenderers();
}
} // namespace

bool StartHeadlessTarget(const std::string& builtinResourcesFolder)
{
    // Set before the context is made, since Mesa reads its environment while starting up. The 1
    // replaces any value already set.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    GLSurfaceRequest request;
    request.width = kHeadlessTargetSize;
    request.height = kHeadlessTargetSize;
    request.colorFormat = kGLColorRGBA8888;
    request.depthBits = 16;
    if (!gSurface.Create(request))
    {
        std::printf("The headless target has no OpenGL ES 1.1 context: drawing tests cannot run\n");
        return false;
    }
    InstallSystemGLES(false);
    // The recorder wraps the system table, so that table is installed first. Being in place before
    // the device is made, it also logs the device's set-up calls.
    gRecorder.reset(new GLESRecorder(&SystemGLESFunctions()));
    gRecorder->Install();
    SetShellCreateGfxDeviceFunction([]() -> GfxDevice* { return CreateGfxDevice(); });
    if (!InitializeGfxDevice())
    {
        // The surface and recorder remain after this failure, so HeadlessRecorder is not null
        // though HasHeadlessTarget answers 0.
        std::printf("The headless target's graphics device could not be made\n");
        return false;
    }
    GetGfxDevice().SetViewport(0, 0, kHeadlessTargetSize, kHeadlessTargetSize);
    InitializeShaderSystem();
    InitializeBuiltinTextures();
    // The pointer is not kept here: the next line finds the manager through
    // PersistentManagerInstance, which relies on construction registering it.
    if (PersistentManagerInstance() == nullptr)
        new PathNamePersistentManager(2);
    // The path remap comes before the registration of the resources it serves.
    AddBuiltinResourcesPathRemap(*PersistentManagerInstance(), builtinResourcesFolder);
    GetBuiltinResourceManager().RegisterBuiltinResources();
    CreateImmediateGUIManager();
    gStarted = true;
    return true;
}

void StopHeadlessTarget()
{
    // These three steps run before the gStarted check, so they also undo what tests set after a
    // failed start.
    ReleaseImmediateGUIManager();
    TimeManager::SetRealTimeFunction(nullptr);
    SetGUIDrawRecording(false);
    if (!gStarted)
        return;
    gStarted = false;
}

GLESRecorder* HeadlessRecorder()
{
    // The recorder stays owned here; a later StartHeadlessTarget replaces it and leaves old
    // pointers dangling.
    return gRecorder.get();
}

void RegisterHeadlessTargetInternalCalls()
{
    // Each name must match the managed declaration exactly. The host registers them before
    // starting the target, so the calls exist even when the start fails.
    AddEngineInternalCall("NivexTests.Native::MakeFramedTexture", InternalCallEntry<&MakeFramedTexture>::Address());
    AddEngineInternalCall("NivexTests.Native::HasHeadlessTarget", InternalCallEntry<&HasHeadlessTarget>::Address());
    AddEngineInternalCall("NivexTests.Native::GUIQueueEvent", InternalCallEntry<&GUIQueueEvent>::Address());
    AddEngineInternalCall("NivexTests.Native::GUISendQueuedEvents", InternalCallEntry<&GUISendQueuedEvents>::Address());
    AddEngineInternalCall("NivexTests.Native::GUIRepaint", InternalCallEntry<&GUIRepaint>::Address());
    AddEngineInternalCall("NivexTests.Native::SetRealTime", InternalCallEntry<&SetRealTime>::Address());
    AddEngineInternalCall("NivexTests.Native::UseScriptedKeyboard", InternalCallEntry<&UseScriptedKeyboard>::Address());
    AddEngineInternalCall("NivexTests.Native::KeyboardType", InternalCallEntry<&KeyboardType>::Address());
    AddEngineInternalCall("NivexTests.Native::KeyboardPressDone", InternalCallEntry<&KeyboardPressDone>::Address());
    AddEngineInternalCall("NivexTests.Native::KeyboardShownFlags", InternalCallEntry<&KeyboardShownFlags>::Address());
    AddEngineInternalCall("NivexTests.Native::GUIFrameQuads", InternalCallEntry<&GUIFrameQuads>::Address());
    AddEngineInternalCall("NivexTests.Native::ClearTarget", InternalCallEntry<&ClearTarget>::Address());
    AddEngineInternalCall("NivexTests.Native::ReadTargetPixel", InternalCallEntry<&ReadTargetPixel>::Address());
    AddEngineInternalCall("NivexTests.Native::GLLightState", InternalCallEntry<&GLLightState>::Address());
    AddEngineInternalCall("NivexTests.Native::RecordedGLCallCount", InternalCallEntry<&RecordedGLCallCount>::Address());
    AddEngineInternalCall("NivexTests.Native::ClearRecordedGLCalls", InternalCallEntry<&ClearRecordedGLCalls>::Address());
    AddEngineInternalCall("NivexTests.Native::RenderAllCameras", InternalCallEntry<&RenderAllCameras>::Address());
}
