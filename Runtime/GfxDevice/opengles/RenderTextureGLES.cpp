// Render surfaces on the device's one frame-buffer object: making colour and
// depth buffers with their memory accounting, switching targets between
// them and the screen, copying the screen into a surface, destruction.

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Optional hook that CopyFramebufferToTexture tries before its own copy; it stays null until
// SetGfxResolveMSAAFunction installs one.
GfxResolveMSAAFunction s_ResolveMSAA = nullptr;

// A power of two has a single bit set, so clearing the lowest set bit leaves nothing: 64 & 63 is
// 0, while 96 & 95 is 64. The v > 0 test is needed because 0 & -1 is 0 as well.
bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Sizes the device cannot hold, refused before GL is asked.
bool SizeAllowed(int width, int height, bool powerOfTwo)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderToTexture || width <= 0 || height <= 0)
        return false;
    // Without non-power-of-two support a 256x100 surface is refused, unless the caller sets
    // powerOfTwo, which is accepted without looking at the numbers.
    if (caps.npotRenderTextures == 0 && !(powerOfTwo || (IsPowerOfTwo(width) && IsPowerOfTwo(height))))
        return false;
    return width <= caps.maxRenderTextureSize && height <= caps.maxRenderTextureSize;
}

RenderSurface* NewSurface(TextureID texture, int width, int height, bool powerOfTwo, bool isColor, int format)
{
    RenderSurface* surface = new RenderSurface();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->powerOfTwo = powerOfTwo;
    surface->isColor = isColor;
    surface->format = format;
    return surface;
}

// An allocation GL refused (out of memory, a size it will not take).
bool AllocationFailed()
{
    const GLESFunctions& gles = GLESUnchecked();
    bool failed = false;
    // GL can hold several error flags and each GetError call clears one, so reading goes on until
    // NO_ERROR. The bound of 16 ends the loop even if the context keeps reporting errors.
    for (int i = 0; i < 16; ++i)
    {
        const GLenum error = gles.GetError();
        if (error == gl::NO_ERROR)
            break;
        failed = true;
    }
    return failed;
}
} // namespace

void SetGfxResolveMSAAFunction(GfxResolveMSAAFunction function)
{
    s_ResolveMSAA = function;
}

// Makes the shared frame-buffer object at its first use and returns the same name afterwards, or 0
// when the device cannot render to textures.
unsigned int GfxDevice::EnsureFramebuffer()
{
    GfxDeviceGLES& s = *m_State;
    if (s.renderFramebuffer == 0 && GetGraphicsCaps().hasRenderToTexture)
    {
        GLuint name = 0;
        GLES().GenFramebuffersOES(1, &name);
        s.renderFramebuffer = name;
    }
    return s.renderFramebuffer;
}

// Returns null, with bytes 0, for a refused size, a cube map, an unsupported format or a failed
// allocation. On success bytes is the amount added to the render texture total, and
// DestroyRenderSurface must be given the same figure to keep that total balanced.
RenderSurface* GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                   bool powerOfTwo, bool cubeMap, bool mipMaps, int& bytes)
{
    bytes = 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!SizeAllowed(width, height, powerOfTwo) || cubeMap || !caps.SupportsRenderTextureFormat(format))
        return nullptr;
    RenderSurface* surface = NewSurface(texture, width, height, powerOfTwo, true, format);
    // Mipmaps are dropped without a message when the device cannot generate them, so later code
    // has to look at this field, not at what was asked for.
    surface->mipMaps = mipMaps && caps.hasAutoMipMapsForRenderTextures;
    // A depth format or a zero texture ID gets a surface without any GL allocation, and bytes
    // stays 0.
    if (IsDepthRenderTextureFormat(format) || texture == 0)
        return surface;

    GLenum glFormat = gl::RGBA, type = gl::UNSIGNED_BYTE;
    int bytesPerPixel = 4;
    if (format == kRenderTextureFormatRGB565)
        glFormat = gl::RGB, type = gl::UNSIGNED_SHORT_5_6_5, bytesPerPixel = 2;
    else if (format == kRenderTextureFormatARGB4444)
        type = gl::UNSIGNED_SHORT_4_4_4_4, bytesPerPixel = 2;
    else if (format == kRenderTextureFormatARGB1555)
        type = gl::UNSIGNED_SHORT_5_5_5_1, bytesPerPixel = 2;

    SetTexture(0, texture, 2);
    const GLESFunctions& gles = GLES();
    // GL's default minifying filter reads mipmaps, which would leave a texture holding only level
    // 0 incomplete.
    gles.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, gl::NEAREST);
    gles.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, gl::NEAREST);
    gles.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, gl::CLAMP_TO_EDGE);
    gles.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, gl::CLAMP_TO_EDGE);
    GLESUnchecked().TexImage2D(gl::TEXTURE_2D, 0, GLint(glFormat), width, height, 0, glFormat, type, nullptr);
    // Checked straight after the allocation, because an error raised by a call in between would be
    // taken for a refused texture. On failure the caller's texture is deleted too, so its ID must
    // not be used again.
    if (AllocationFailed())
    {
        DeleteTexture(texture);
        delete surface;
        return nullptr;
    }
    bytes = width * height * bytesPerPixel;
    if (surface->mipMaps)
    {
        gles.GenerateMipmapOES(gl::TEXTURE_2D);
        // The smaller levels add about a third: a 256x256 surface at four bytes per pixel goes
        // from 262144 to 349525 bytes.
        bytes += bytes / 3;
    }
    m_Stats.memory.renderTextureBytes += bytes;
    return surface;
}

// A texture ID selects a depth texture, a zero ID with a nonzero depthFormat selects a render
// buffer, and zero for both gives a surface without storage that counts 0 bytes.
RenderSurface* GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int depthFormat,
                                                   bool powerOfTwo, bool /*shadowMap*/, int& bytes)
{
    bytes = 0;
    if (!SizeAllowed(width, height, powerOfTwo))
        return nullptr;
    RenderSurface* surface = NewSurface(texture, width, height, powerOfTwo, false, depthFormat);
    const GLESFunctions& gles = GLES();
    if (texture != 0)
    {
        SetTexture(0, texture, 2);
        GLESUnchecked().TexImage2D(gl::TEXTURE_2D, 0, GLint(gl::DEPTH_COMPONENT16_OES), width, height, 0,
                                   gl::DEPTH_COMPONENT16_OES, gl::UNSIGNED_SHORT, nullptr);
        if (AllocationFailed())
        {
            DeleteTexture(texture);
            delete surface;
            return nullptr;
        }
        bytes = width * height * 2;
    }
    else if (depthFormat != 0)
    {
        GLuint name = 0;
        gles.GenRenderbuffersOES(1, &name);
        surface->renderBuffer = name;
        gles.BindRenderbufferOES(gl::RENDERBUFFER_OES, name);
        const GLenum storage = depthFormat == 1 ? gl::DEPTH_COMPONENT16_OES : gl::DEPTH_COMPONENT24_OES;
        GLESUnchecked().RenderbufferStorageOES(gl::RENDERBUFFER_OES, storage, width, height);
        if (AllocationFailed())
        {
            gles.DeleteRenderbuffersOES(1, &name);
            delete surface;
            return nullptr;
        }
        // 24-bit depth is counted as four bytes per pixel, so 512x512 comes to 1048576 bytes,
        // against 524288 for 16-bit.
        bytes = width * height * (depthFormat == 1 ? 2 : 4);
    }
    m_Stats.memory.renderTextureBytes += bytes;
    return surface;
}

// The caller's pointer is set to null, so a second call through the same variable does nothing.
// bytes is subtracted from the total as given.
void GfxDevice::DestroyRenderSurface(RenderSurface*& surface, int bytes)
{
    if (surface == nullptr)
        return;
    GfxDeviceGLES& s = *m_State;
    if (surface->textureID != 0)
        DeleteTexture(surface->textureID);
    // The device state still points at an active surface, so the target is switched before the
    // render buffer and the object are deleted.
    if (surface == s.activeColorSurface || surface == s.activeDepthSurface)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        SetRenderTarget(nullptr, nullptr, 0);
    }
    if (surface->renderBuffer != 0)
    {
        const GLuint name = surface->renderBuffer;
        GLES().DeleteRenderbuffersOES(1, &name);
    }
    delete surface;
    surface = nullptr;
    m_Stats.memory.renderTextureBytes -= bytes;
    InvalidateState();
}

// Returns false when nothing would change and true after a switch. An off-screen target needs both
// surfaces; if either is null the screen is selected and both active pointers become null.
bool GfxDevice::SetRenderTarget(RenderSurface* color, RenderSurface* depth, int cubeFace)
{
    GfxDeviceGLES& s = *m_State;
    if (color == s.activeColorSurface && depth == s.activeDepthSurface && cubeFace == s.activeCubeFace)
        return false;
    const GLESFunctions& gles = GLES();
    // The screen is not assumed to be frame buffer 0: the binding found at the first switch is
    // remembered. This must happen before the first bind below, or the device's own frame buffer
    // would be recorded as the screen.
    if (s.screenFramebuffer < 0)
    {
        GLint bound = 0;
        gles.GetIntegerv(gl::FRAMEBUFFER_BINDING_OES, &bound);
        s.screenFramebuffer = bound;
    }
    ++m_Stats.changesIssued[kGfxChangeRenderTarget];
    RenderSurface* previous = s.activeColorSurface;
    if (color != nullptr && depth != nullptr)
    {
        gles.BindFramebufferOES(gl::FRAMEBUFFER_OES, EnsureFramebuffer());
        // A surface without colour storage gets no colour image: the depth
        // attachment alone makes a complete frame buffer.
        if (color->HasStorage())
            gles.FramebufferTexture2DOES(gl::FRAMEBUFFER_OES, gl::COLOR_ATTACHMENT0_OES, gl::TEXTURE_2D,
                                         color->textureID, 0);
        else if (color->renderBuffer != 0)
            gles.FramebufferRenderbufferOES(gl::FRAMEBUFFER_OES, gl::COLOR_ATTACHMENT0_OES, gl::RENDERBUFFER_OES,
                                            color->renderBuffer);
        else
            gles.FramebufferTexture2DOES(gl::FRAMEBUFFER_OES, gl::COLOR_ATTACHMENT0_OES, gl::TEXTURE_2D, 0, 0);
        if (depth->textureID != 0)
            gles.FramebufferTexture2DOES(gl::FRAMEBUFFER_OES, gl::DEPTH_ATTACHMENT_OES, gl::TEXTURE_2D,
                                         depth->textureID, 0);
        else
            gles.FramebufferRenderbufferOES(gl::FRAMEBUFFER_OES, gl::DEPTH_ATTACHMENT_OES, gl::RENDERBUFFER_OES,
                                            depth->renderBuffer);
        s.framebuffer = s.renderFramebuffer;
    }
    else
    {
        // The images are detached while the frame buffer is still bound. GL detaches a deleted
        // texture or render buffer only from the bound frame buffer, so one deleted later would
        // otherwise stay attached to this one.
        if (s.renderFramebuffer != 0 && s.framebuffer == s.renderFramebuffer &&
            int(s.renderFramebuffer) != s.screenFramebuffer)
        {
            gles.FramebufferTexture2DOES(gl::FRAMEBUFFER_OES, gl::COLOR_ATTACHMENT0_OES, gl::TEXTURE_2D, 0, 0);
            gles.FramebufferRenderbufferOES(gl::FRAMEBUFFER_OES, gl::DEPTH_ATTACHMENT_OES, gl::RENDERBUFFER_OES,
                                            0);
        }
        gles.BindFramebufferOES(gl::FRAMEBUFFER_OES, GLuint(s.screenFramebuffer));
        s.framebuffer = GLuint(s.screenFramebuffer);
        color = depth = nullptr;
    }
    // Rendering wrote only level 0 of the previous colour texture, so its smaller levels are
    // rebuilt when the target changes.
    if (previous != nullptr && previous->powerOfTwo && previous->mipMaps && previous->textureID != 0)
    {
        SetTexture(0, previous->textureID, 2);
        gles.GenerateMipmapOES(gl::TEXTURE_2D);
    }
    s.activeColorSurface = color;
    s.activeDepthSurface = depth;
    s.activeCubeFace = cubeFace;
    // The colour mask depends on the target: the next blend object applies it again.
    s.currentBlendState = nullptr;
    return true;
}

RenderSurface* GfxDevice::GetActiveRenderColorSurface() const
{
    return m_State->activeColorSurface;
}

RenderSurface* GfxDevice::GetActiveRenderDepthSurface() const
{
    return m_State->activeDepthSurface;
}

bool GfxDevice::AreColorWritesAllowed() const
{
    const RenderSurface* color = m_State->activeColorSurface;
    return color == nullptr || !IsDepthRenderTextureFormat(color->format);
}

// A nonzero result from the resolve hook ends the call. Otherwise the rectangle at x, y of the
// bound frame buffer goes to position 0, 0 in level 0 of the colour texture, which must already be
// large enough to hold it.
void GfxDevice::CopyFramebufferToTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width,
                                         int height)
{
    if (color == nullptr)
        return;
    if (s_ResolveMSAA != nullptr &&
        s_ResolveMSAA(EnsureFramebuffer(), color->IsDepthFormat() ? 0 : color->textureID, color->renderBuffer,
                      depth != nullptr ? depth->textureID : 0, depth != nullptr ? depth->renderBuffer : 0) != 0)
        return;
    if (!color->HasStorage() || width <= 0 || height <= 0)
        return;
    SetTexture(0, color->textureID, 2);
    const GLESFunctions& gles = GLES();
    gles.PixelStorei(gl::UNPACK_ALIGNMENT, 1);
    gles.CopyTexSubImage2D(gl::TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

int GfxDevice::GetDefaultRenderTextureFormat() const
{
    if (const RenderSurface* color = m_State->activeColorSurface)
        return color->format;
    // The screen's colour bits tell its format, whether it is a render
    // buffer of the shell or a pbuffer.
    const GLESFunctions& gles = GLES();
    GLint red = 0, green = 0, blue = 0, alpha = 0;
    gles.GetIntegerv(gl::RED_BITS, &red);
    gles.GetIntegerv(gl::GREEN_BITS, &green);
    gles.GetIntegerv(gl::BLUE_BITS, &blue);
    gles.GetIntegerv(gl::ALPHA_BITS, &alpha);
    // The tests want exact bit counts, though 565 ignores alpha; eight bits per channel and any
    // unlisted mix end up as ARGB32.
    if (red == 4 && green == 4 && blue == 4 && alpha == 4)
        return kRenderTextureFormatARGB4444;
    if (red == 5 && green == 5 && blue == 5 && alpha == 1)
        return kRenderTextureFormatARGB1555;
    if (red == 5 && green == 6 && blue == 5)
        return kRenderTextureFormatRGB565;
    return kRenderTextureFormatARGB32;
}
