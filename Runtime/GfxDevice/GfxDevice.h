#pragma once
// The one graphics device: a concrete class over OpenGL ES 1.1's
// fixed-function pipeline, created by the shell once its GL context is
// current and reached through GetGfxDevice(). Every setter compares with a
// cached copy of the GL state and calls GL only for a change; code that
// touches GL behind the device's back calls InvalidateState afterwards.
// Main thread only, except AllocateTextureID.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ImageReference;
struct RenderSurface;
class VBO;
class DynamicVBO;
class ChannelAssigns;
struct GfxDeviceGLES;

class GfxDevice
{
public:
    GfxDevice();
    ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Fills the global capability record from the current context (and the
    // device profile); runs once, before the device is constructed.
    static void ReadCapabilities();

    // Frame.
    void BeginFrame() {}
    void EndFrame() {}
    // The device is never lost.
    bool IsValidState() const { return true; }
    // Hands presentation to the shell's present function.
    void PresentFrame();
    void ResetFrameStats();
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    // glReadPixels of the rectangle as RGBA bytes into the caller's buffer
    // (bottom row first); false, with nothing promised of the buffer, when
    // GL reports an error.
    bool ReadPixels(int x, int y, int width, int height, uint8_t* rgba);
    bool IsRenderTargetFlipped() const { return false; }
    // Unchanged with the OpenGL convention; otherwise the second row negated
    // when flipY and the third row remapped from -1..1 to 0..1.
    Matrix4x4f CalculateGPUProjectionMatrix(const Matrix4x4f& m, bool openGLConvention, bool flipY) const;
    bool UsesOpenGLDepthConvention() const { return m_UsesOpenGLDepthConvention; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    int GetRenderer() const { return m_Renderer; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }
    BuiltinShaderParams& GetBuiltinParamValues() { return *m_BuiltinParams; }
    BuiltinMatrixParamBinding* GetBuiltinMatrixBindings() { return m_BuiltinMatrixBindings; }
    // A fresh texture name (never 0); safe on any thread.
    TextureID AllocateTextureID();
    // The GL frame-buffer name the shell last bound (0: the window or pbuffer).
    unsigned int GetCurrentFramebuffer() const;
    void SetCurrentFramebuffer(unsigned int framebuffer);

    // Render targets (RenderTextureGLES.cpp). Surfaces are null when the
    // device cannot make them (see each); bytes is what they count in the
    // render-texture memory statistics.
    unsigned int EnsureFramebuffer();
    RenderSurface* CreateRenderColorSurface(TextureID texture, int width, int height, int format, bool powerOfTwo,
                                            bool cubeMap, bool mipMaps, int& bytes);
    RenderSurface* CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                            bool powerOfTwo, bool shadowMap, int& bytes);
    // Falls back to the screen when the surface is active; forgets all
    // cached state.
    void DestroyRenderSurface(RenderSurface*& surface, int bytes);
    // Both null: the screen. False when the targets were already active.
    bool SetRenderTarget(RenderSurface* color, RenderSurface* depth, int cubeFace);
    RenderSurface* GetActiveRenderColorSurface() const;
    RenderSurface* GetActiveRenderDepthSurface() const;
    void CopyFramebufferToTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height);
    int GetDefaultRenderTextureFormat() const;
    // Nothing to do with the OpenGL depth convention.
    void SetFlipProjection(bool) {}
    // False while a depth-format colour surface is the target.
    bool AreColorWritesAllowed() const;

    // Render state (state objects are interned and live as long as the device).
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state);
    void SetBlendState(const DeviceBlendState* state, float alphaRef);
    void SetDepthState(const DeviceDepthState* state);
    void SetRasterState(const DeviceRasterState* state);

    // 0 neither, 1 GL_NORMALIZE, 2 GL_RESCALE_NORMAL.
    void SetNormalizationMode(int mode, bool negativeScale);
    void SetRevertBackfacing(bool revert);
    void ApplyCullMode();

    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int rect[4]) const;
    void SetScissorRect(int x, int y, int width, int height);
    void SetScissorEnabled(bool enabled);
    void Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth, int stencil);

    // Matrices. Every setter leaves GL_MODELVIEW selected.
    void SetViewMatrix(const Matrix4x4f& matrix);
    void SetWorldMatrix(const Matrix4x4f& matrix);
    // The screen's orientation rotates what GL gets; GetProjectionMatrix
    // returns the matrix as given.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    const Matrix4x4f& GetViewMatrix() const;
    const Matrix4x4f& GetWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    // GL's modelview matrix, read back.
    void GetWorldViewMatrix(Matrix4x4f& matrix) const;

    // Fixed-function lighting and material.
    void SetColorMaterialAndLighting(bool lighting, bool separateSpecular, int colorMaterialMode);
    void SetMaterial(const ColorRGBAf& ambient, const ColorRGBAf& diffuse, const ColorRGBAf& specular,
                     const ColorRGBAf& emission, float shininess);
    void SetAmbient(const ColorRGBAf& ambient);
    void SetColor(const ColorRGBAf& color);
    void SetLight(int light, const GfxVertexLight& data);
    void DisableLights(int startLight);

    void SetFog(const GfxFogParams& fog);
    void DisableFog();

    // Forgets every cached value, so the next setters issue again.
    void InvalidateState();
    void ResetGLESState();

    // Texture units.
    void SetTexture(int unit, TextureID texture, int dimension);
    void DisableTextureUnit(int unit);
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]);
    void SetTextureBias(int unit, float bias);
    void DeleteTexture(TextureID texture);
    bool IsTexture(TextureID texture) const;

    // Texture uploads and sampler settings (TexturesGLES.cpp). A whole image
    // with its mip chain, the top masterTextureLimit levels dropped; formats
    // the device cannot take are converted or decompressed.
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int width, int height, int format,
                         int mipCount, bool firstUpload, int masterTextureLimit, int lightmapFormat);
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                int height, int format);
    // This device has neither: both only log.
    void UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth, int format,
                         int mipCount, bool force);
    void UploadTextureCube(TextureID texture, const uint8_t* data, int faceDataSize, int size, int format,
                           int mipCount, bool force);
    // A screen rectangle into the image at (destX, destY), a negative
    // destination cutting off the first columns or rows; false for formats
    // other than Alpha8, RGB24, RGBA32 and ARGB32.
    bool ReadbackTexture(const ImageReference& image, int x, int y, int width, int height, int destX, int destY);
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisotropy, bool hasMipMaps);
    // Null when the stages cannot run on this device: more than its units, a
    // multiply-add combine, or a texture dimension it lacks.
    TextureCombiners* CreateTextureCombiners(int count, const TextureCombinerStage* stages,
                                             bool hasVertexColorOrLighting, bool usesAddSpecular);
    void DestroyCombiners(TextureCombiners*& combiners);
    // Whether a draw with these combiners, whose units are resolved from the
    // property set source, needs fresh unit setups: not inside the render
    // loop while the units still show the last setups of the same pair, so
    // the caller can skip resolving them.
    bool NeedsTextureUnitSetups(const TextureCombiners* combiners, const void* source) const;
    // Programs the first of the combiners' units from setups (one per stage,
    // resolved from source; null leaves the units as they are) and disables
    // the others.
    void SetTextureCombiners(TextureCombiners* combiners, const void* source, const TextureUnitSetup* setups);
    // Shows a prepared record on a unit: texture, transform, the texture
    // vectors of its property and the mip bias.
    void ApplyTextureUnit(int unit, const TextureUnitRecord& record);
    // 3D and cube textures need the capability.
    static bool IsTextureDimensionSupported(int dimension);
    void InvalidateTexEnvCache();
    // Vectors refreshed from the scale and offset of each applied stage.
    TextureVectorList& GetTextureVectors() { return m_TextureVectors; }
    bool IsUnitTexGenFromPosition(int unit) const;
    bool IsUnitTexGenFromNormal(int unit) const;
    bool HasPositionTexGen() const;
    bool HasNormalTexGen() const;
    // Run right before every glDrawArrays or glDrawElements.
    void BeforeDrawCall();
    void ApplyTextureUnitState();

    // Vertex buffers.
    VBO* CreateVBO();
    void DeleteVBO(VBO* vbo);
    DynamicVBO& GetDynamicVBO();

    // Immediate-mode drawing.
    void ImmediateBegin(int mode);
    void ImmediateVertex(float x, float y, float z);
    void ImmediateColor(float r, float g, float b, float a);
    void ImmediateTexCoord(int unit, float s, float t);
    void ImmediateTexCoordAll(float s, float t);
    void ImmediateEnd();

    // The cached GL state, for the device's own buffers and for tests.
    GfxDeviceGLES& GetGLESState() { return *m_State; }
    const GfxDeviceGLES& GetGLESState() const { return *m_State; }

private:
    void ApplyCombinerWords(int unit, uint32_t colorWord, uint32_t alphaWord);
    void ActivateUnit(int unit);
    void UpdateTexGenMasks(int unit);
    void SetBlendingEnabled(bool enabled);

    std::unique_ptr<GfxDeviceGLES> m_State;
    std::unique_ptr<BuiltinShaderParams> m_BuiltinParams;
    GfxFogParams m_FogParams;
    TextureVectorList m_TextureVectors;
    GfxDeviceStats m_Stats;
    int m_Renderer;
    BuiltinMatrixParamBinding m_BuiltinMatrixBindings[kBuiltinGpuMatrixCount];
    bool m_UsesOpenGLDepthConvention;
    bool m_UsesHalfTexelOffset;
    int m_MaxBufferedFrames;

    std::map<GfxBlendState, DeviceBlendState> m_CachedBlendStates;
    std::map<GfxDepthState, DeviceDepthState> m_CachedDepthStates;
    std::map<GfxRasterState, DeviceRasterState> m_CachedRasterStates;
};

// The installed device; null before InitializeGfxDevice and after
// ReleaseGfxDevice.
GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDeviceIfExists();

// Reads the capabilities, then constructs a device (the shell calls it once
// its context is current).
GfxDevice* CreateGfxDevice();
// Asks the shell for the device, installs it and the player loop's and
// level loading's device hooks, then runs the started function; false when
// the shell could not make one.
bool InitializeGfxDevice();
// Destroys the installed device (quit, tests).
void ReleaseGfxDevice();

// What InitializeGfxDevice asks the shell for: makes the surface and the
// device, or answers null.
typedef GfxDevice* (*ShellCreateGfxDeviceFunction)();
void SetShellCreateGfxDeviceFunction(ShellCreateGfxDeviceFunction function);
// What the textures and render buffers hook into the frame and level
// changes each time a device is installed; their subsystem sets it when it
// registers, and it runs at once when a device is already installed.
typedef void (*GfxDeviceStartedFunction)();
void SetGfxDeviceStartedFunction(GfxDeviceStartedFunction function);
// The shell's presentation of a finished frame, which PresentFrame calls.
typedef void (*GfxPresentFunction)();
void SetGfxPresentFunction(GfxPresentFunction function);

// The shell's resolve of a multisampled screen into a render texture's
// buffers; answers 1 when it did. Without one nothing is resolved.
typedef int (*GfxResolveMSAAFunction)(unsigned int framebuffer, unsigned int colorTexture,
                                      unsigned int colorRenderbuffer, unsigned int depthTexture,
                                      unsigned int depthRenderbuffer);
void SetGfxResolveMSAAFunction(GfxResolveMSAAFunction function);

// Raised while the render loop draws a list; lowered around its batch
// flushes and queue callbacks.
bool IsInsideRenderLoop();
void SetInsideRenderLoop(bool inside);
