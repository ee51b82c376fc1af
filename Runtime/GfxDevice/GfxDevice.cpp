/*
 * Owns the one graphics device and connects it to the rest of the player. CreateGfxDevice fills
 * the capability record from the live context and then builds a device; InitializeGfxDevice gets
 * its device from the shell's function, makes it current, and installs the hooks through which the
 * player loop, level loading and screen manager reach it. ReleaseGfxDevice undoes this. The device
 * methods here cover presenting, reading pixels, projection conversion, texture IDs and the
 * framebuffer number, while the present function and the render-loop flag are plain globals
 * independent of the device.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceProfile.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The current device, owned here: replaced by InitializeGfxDevice, deleted by ReleaseGfxDevice.
GfxDevice* s_Device = nullptr;
ShellCreateGfxDeviceFunction s_ShellCreate = nullptr;
GfxDeviceStartedFunction s_Started = nullptr;
GfxPresentFunction s_Present = nullptr;
bool s_InsideRenderLoop = false;

// Texture formats by number, as the capability record indexes them.
enum
{
    kFormatARGB32 = 5,
    kFormatDXT1 = 10,
    kFormatDXT3 = 11,
    kFormatDXT5 = 12,
    kFormatPVRTCFirst = 30,
    kFormatPVRTCLast = 33,
    kFormatETC1 = 34,
};

// A limit: the preset, then the context's answer (which may leave it), then
// the profile's value in its place when the profile sets one.
int QueryLimit(GLenum pname, int preset, int profileValue)
{
    GLint value = preset;
    GLES().GetIntegerv(pname, &value);
    // A profile value of 0 means not set. If the context answers 2048, a profile of 0 gives 2048
    // and one of 512 gives 512.
    return profileValue != 0 ? profileValue : int(value);
}

// The hooks are plain function pointers, so these functions forward to the current device. Those
// that go through GetGfxDevice may run only while a device exists.
void DevicePresentFrame()
{
    GetGfxDevice().PresentFrame();
}
void DeviceResetFrameStats()
{
    GetGfxDevice().ResetFrameStats();
}
void DeviceBeginFrame()
{
    GetGfxDevice().BeginFrame();
}
void DeviceEndFrame()
{
    GetGfxDevice().EndFrame();
}
bool DeviceIsValid()
{
    return GetGfxDevice().IsValidState();
}
void DeviceInvalidateState()
{
    // Unlike the forwarders above, this one does nothing when there is no device.
    if (s_Device != nullptr)
        s_Device->InvalidateState();
}
bool FullScreenForbidden()
{
    return GetGraphicsCaps().fullScreenForbidden;
}
} // namespace

// Needs a current context, since it asks GL for strings and limits. It is static and writes the
// shared capability record, so it can run before any device object exists.
void GfxDevice::ReadCapabilities()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const GfxDeviceProfile& profile = GetGfxDeviceProfile();
    const GLESFunctions& gles = GLES();

    // The name strings are the live context's, read by the probe below.
    caps.vendorID = 0;
    caps.deviceID = 0;

    const GLubyte* extensions = gles.GetString(gl::EXTENSIONS);
    if (extensions != nullptr)
        ConsolePrintf("%s\n", reinterpret_cast<const char*>(extensions));
    else
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
    ReadGLExtensions();

    caps.shaderLevel = 6;
    caps.videoMemoryMB = 24.0f;
    caps.maxLights = 8;

    caps.hasAnisoFilter = QueryGLExtension("GL_EXT_texture_filter_anisotropic");
    // The limit's enum belongs to the extension, so it is asked for only when the extension is
    // there; otherwise 1 stands for no anisotropy.
    caps.maxAnisoLevel = caps.hasAnisoFilter ? QueryLimit(gl::MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1, 0) : 1;

    // The clamp to 1..8 comes after the profile's value, so it binds that as well: a profile of 12
    // still gives 8, and an answer of 0 gives 1.
    caps.maxTexUnits = std::max(std::min(QueryLimit(gl::MAX_TEXTURE_UNITS, 2, profile.maxTextureUnits), 8), 1);
    caps.maxTextureSize = QueryLimit(gl::MAX_TEXTURE_SIZE, 1024, profile.maxTextureSize);
    caps.maxCubeMapSize = 0;
    caps.maxRenderTextureSize = QueryLimit(gl::MAX_RENDERBUFFER_SIZE_OES, 1024, profile.maxRenderBufferSize);

    caps.hasMipLevelBias = QueryGLExtension("GL_EXT_texture_lod_bias");
    caps.hasMipMaxLevel = QueryGLExtension("GL_APPLE_texture_max_level");
    caps.maxProgramTextureParameters = 0;
    caps.furtherLevel = 2;
    caps.hasVertexPrograms = false;
    caps.hasShadows = false;
    caps.cameraFlag = false;
    caps.hasBlendConstants = false;
    caps.hasSwappedBlendFactors = true;
    caps.hasSeparateAlphaBlend = false;
    caps.furtherFlag0 = true;
    caps.hasRuntimeTextureCompression = false;
    caps.hasAutoMipMapsForRenderTextures = false;
    caps.furtherFlag3 = true;

    // Starting from zero leaves every format not named below unsupported.
    memset(caps.supportsTextureFormat, 0, sizeof(caps.supportsTextureFormat));
    for (int format : {0, 1, 2, 3, 4, 6, 7})
        caps.supportsTextureFormat[format] = 1;
    const bool s3tc = QueryGLExtension("GL_EXT_texture_compression_s3tc");
    caps.supportsTextureFormat[kFormatARGB32] = 0;
    // DXT1 also has an extension of its own, so it can be available without DXT3 and DXT5.
    caps.supportsTextureFormat[kFormatDXT1] = s3tc || QueryGLExtension("GL_EXT_texture_compression_dxt1");
    caps.supportsTextureFormat[kFormatDXT3] = s3tc;
    caps.supportsTextureFormat[kFormatDXT5] = s3tc;
    const bool pvrtc = QueryGLExtension("GL_IMG_texture_compression_pvrtc");
    for (int format = kFormatPVRTCFirst; format <= kFormatPVRTCLast; ++format)
        caps.supportsTextureFormat[format] = pvrtc;
    caps.supportsTextureFormat[kFormatETC1] = QueryGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    caps.supportsRenderTextureFormat[kRenderTextureFormatARGB32] = 1;

    // The context's strings and the frame-buffer formats; without a probe
    // the 16-bit formats stay unsupported.
    caps.supportsRenderTextureFormat[kRenderTextureFormatRGB565] = 0;
    caps.supportsRenderTextureFormat[kRenderTextureFormatARGB4444] = 0;
    caps.supportsRenderTextureFormat[kRenderTextureFormatARGB1555] = 0;
    // The place of this call matters: the probe can raise the 16-bit formats cleared just above,
    // while the fields assigned after it keep their fixed values whatever it wrote.
    if (GraphicsCapsProbe probe = GetGraphicsCapsProbe())
        probe(caps);

    caps.supportsRenderTextureFormat[kRenderTextureFormatDepth] = 1;
    caps.supportsRenderTextureFormat[kRenderTextureFormatARGBHalf] = 0;
    caps.supportsRenderTextureFormat[kRenderTextureFormatShadowMap] = 0;
    caps.supportsRenderTextureFormat[kRenderTextureFormatDefault] = 1;
    caps.hasCubeMaps = false;
    caps.has3DTextures = false;
    caps.npotRenderTextures = 1;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = false;
    std::fill(caps.furtherFlags, caps.furtherFlags + 5, false);
    caps.fullScreenForbidden = false;
    caps.needsSwapRedBlueInVertexColors = false;
    caps.hasVertexArrayObjects = QueryGLExtension("GL_OES_vertex_array_object");
    std::fill(caps.laterFlags, caps.laterFlags + 7, false);
}

GfxDevice::GfxDevice()
    : m_Renderer(7), m_UsesOpenGLDepthConvention(true), m_UsesHalfTexelOffset(false), m_MaxBufferedFrames(-1)
{
    // The block has to exist before the defaults are written into it; the device owns it, and with
    // it any texture environments made later.
    m_BuiltinParams.reset(new BuiltinShaderParams());
    InitBuiltinShaderParams(*m_BuiltinParams);
    m_Stats.SetScreenMemory(64, 64, 4, 4, 4, 0);
    m_Stats.memory.renderTextureBytes = 0;
    for (BuiltinMatrixParamBinding& binding : m_BuiltinMatrixBindings)
        binding = BuiltinMatrixParamBinding();
    ConsolePrintf("Creating OpenGLES1.x graphics device\n");
    // Must come before the lines below that write through m_State. The three state pointers start
    // as null because no blend, depth or raster state has been applied yet.
    m_State.reset(new GfxDeviceGLES());
    InvalidateState();
    ResetFrameStats();
    m_State->currentBlendState = nullptr;
    m_State->currentDepthState = nullptr;
    m_State->currentRasterState = nullptr;
}

GfxDevice::~GfxDevice()
{
    // Only the current device clears the global, so deleting a device that was never installed
    // leaves the current one in place.
    if (s_Device == this)
        s_Device = nullptr;
}

void GfxDevice::PresentFrame()
{
    // Without a present function the frame is silently not shown.
    if (s_Present != nullptr)
        s_Present();
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetFrame();
}

bool GfxDevice::ReadPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    // The read reports its own failure, so errors are read here rather than
    // by a checking table.
    const GLESFunctions& gles = GLESUnchecked();
    // Errors left by earlier calls are dropped first, so the code read below belongs to this read.
    ClearGLESErrors(gles);
    // RGBA rows are always a multiple of 4 bytes, so this alignment adds no padding: a width of 3
    // takes 12 bytes a row. The buffer must hold width * height * 4 bytes.
    gles.PixelStorei(gl::PACK_ALIGNMENT, 4);
    gles.ReadPixels(x, y, width, height, gl::RGBA, gl::UNSIGNED_BYTE, rgba);
    const GLenum error = gles.GetError();
    if (error != gl::NO_ERROR)
    {
        ErrorString(StringPrintf("Reading pixels failed (OpenGLES error 0x%04X).", error));
        return false;
    }
    return true;
}

Matrix4x4f GfxDevice::CalculateGPUProjectionMatrix(const Matrix4x4f& m, bool openGLConvention, bool flipY) const
{
    // In the OpenGL convention the matrix is returned unchanged, and flipY has no effect.
    if (openGLConvention)
        return m;
    Matrix4x4f result = m;
    for (int column = 0; column < 4; ++column)
    {
        if (flipY)
            result.Get(1, column) = -result.Get(1, column);
        // Moves clip depth from -w..w to 0..w by mixing the z row with the w row: z = -w gives 0,
        // z = 0 gives w / 2 and z = w stays w. The w row itself is not changed, so it can be read
        // in each column.
        result.Get(2, column) = 0.5f * result.Get(2, column) + 0.5f * result.Get(3, column);
    }
    return result;
}

TextureID GfxDevice::AllocateTextureID()
{
    // fetch_add returns the old value, hence the + 1: a counter at 7 becomes 8 and 8 is returned.
    // The step is atomic, so simultaneous callers get different IDs.
    return m_State->textureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

unsigned int GfxDevice::GetCurrentFramebuffer() const
{
    return m_State->framebuffer;
}

void GfxDevice::SetCurrentFramebuffer(unsigned int framebuffer)
{
    // Only records the number; nothing is bound here.
    m_State->framebuffer = framebuffer;
}

GfxDevice& GetGfxDevice()
{
    // Requires a device, as the pointer is not tested; code that may run without one uses
    // GetGfxDeviceIfExists.
    return *s_Device;
}

GfxDevice* GetGfxDeviceIfExists()
{
    return s_Device;
}

GfxDevice* CreateGfxDevice()
{
    // The capabilities are read before the constructor runs, so they are already filled in while
    // the device is built. The caller owns the result, which is not yet the current device.
    GfxDevice::ReadCapabilities();
    return new GfxDevice();
}

bool InitializeGfxDevice()
{
    // The new device is made while the old one still exists, so when this fails the old device and
    // its hooks stay in use.
    GfxDevice* device = s_ShellCreate != nullptr ? s_ShellCreate() : nullptr;
    if (device == nullptr)
        return false;
    delete s_Device;
    // Has to follow the delete, because the old device's destructor sets the global to null.
    s_Device = device;

    // Installed only now that s_Device is set, since most of the forwarders dereference it
    // untested.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.presentFrame = &DevicePresentFrame;
    hooks.resetFrameStats = &DeviceResetFrameStats;
    hooks.beginFrame = &DeviceBeginFrame;
    hooks.endFrame = &DeviceEndFrame;
    hooks.isDeviceValid = &DeviceIsValid;
    GetLevelLoadingHooks().invalidateGraphicsState = &DeviceInvalidateState;
    SetScreenFullScreenForbiddenQuery(&FullScreenForbidden);
    // Called last, so the callback finds the device and all hooks in place.
    if (s_Started != nullptr)
        s_Started();
    return true;
}

void ReleaseGfxDevice()
{
    delete s_Device;
    s_Device = nullptr;
    // The hooks must go with the device, or the player loop would call forwarders that have
    // nothing to forward to. The shell, started and present functions are kept, so
    // InitializeGfxDevice can be called again.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.presentFrame = nullptr;
    hooks.resetFrameStats = nullptr;
    hooks.beginFrame = nullptr;
    hooks.endFrame = nullptr;
    hooks.isDeviceValid = nullptr;
    GetLevelLoadingHooks().invalidateGraphicsState = nullptr;
    SetScreenFullScreenForbiddenQuery(nullptr);
}

void SetShellCreateGfxDeviceFunction(ShellCreateGfxDeviceFunction function)
{
    s_ShellCreate = function;
}

void SetGfxDeviceStartedFunction(GfxDeviceStartedFunction function)
{
    s_Started = function;
    // A function registered after the device came up is called at once, so registration and start
    // may happen in either order. It runs again on each later successful InitializeGfxDevice; null
    // removes it.
    if (s_Started != nullptr && s_Device != nullptr)
        s_Started();
}

void SetGfxPresentFunction(GfxPresentFunction function)
{
    s_Present = function;
}

bool IsInsideRenderLoop()
{
    return s_InsideRenderLoop;
}

void SetInsideRenderLoop(bool inside)
{
    s_InsideRenderLoop = inside;
}
