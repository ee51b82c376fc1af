/*
 * Carries the kit-independent half of a rendering surface: guarded creation, pixel read-back and a
 * few choices about formats and sample counts. Create checks the request, lets the derived class's
 * CreateInternal build the context, and sets m_Created only once that has succeeded. ReadPixels
 * depends on that flag and on the size members, makes the context current itself, and flips GL's
 * bottom-up rows. A multisampled buffer takes a detour through ReadResolvedPixels, which leaves
 * the GL bindings as it found them.
 */
#include "Platform/GL/GLSurface.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <algorithm>
#include <cstring>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

GLSurface::GLSurface()
    : m_Created(false), m_Width(0), m_Height(0), m_ContentScale(1.0f), m_ColorFormat(kGLColorRGB565),
      m_DepthBits(0), m_Samples(0)
{
}

namespace
{
// glReadPixels on Mesa's multisampled drawables gives one sample of each
// pixel, not the resolved colour, while glCopyTexImage2D resolves: such a
// buffer is copied into a texture and read through a framebuffer object.
// The bindings are put back, since the engine's device keeps its own record
// of them.
bool ReadResolvedPixels(int width, int height, bool alpha, unsigned char* bottomUp)
{
    // Framebuffer objects are an extension in ES 1.1, so their functions are looked up at run
    // time, and the lookups come before any GL state is touched: the early return below has
    // nothing to undo.
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers =
        reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(eglGetProcAddress("glGenFramebuffersOES"));
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer =
        reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(eglGetProcAddress("glBindFramebufferOES"));
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC attachTexture =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DOESPROC>(eglGetProcAddress("glFramebufferTexture2DOES"));
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkStatus =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(eglGetProcAddress("glCheckFramebufferStatusOES"));
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(eglGetProcAddress("glDeleteFramebuffersOES"));
    if (genFramebuffers == nullptr || bindFramebuffer == nullptr || attachTexture == nullptr ||
        checkStatus == nullptr || deleteFramebuffers == nullptr)
    {
        ErrorString("Reading back a multisampled surface needs framebuffer objects, which this context lacks.");
        return false;
    }

    GLint previousUnit = GL_TEXTURE0;
    GLint previousTexture = 0;
    GLint previousFramebuffer = 0;
    // The order matters: the active unit is saved before unit 0 is selected, and the texture
    // binding is asked for afterwards, because GL answers for the active unit only.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previousFramebuffer);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The copy reads from the framebuffer bound at this moment, so it must come before the new one
    // is bound. GL refuses to make an RGBA copy of a buffer without alpha, hence the choice of
    // format; an RGB copy reads back with alpha 255.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA : GL_RGB, 0, 0, width, height, 0);
    GLuint framebuffer = 0;
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    attachTexture(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    const bool complete = checkStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    if (complete)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp);

    // The old framebuffer is bound again before the temporary one is deleted, since deleting a
    // bound object resets the binding to 0. The texture binding belongs to unit 0, so it is
    // restored before the former unit becomes active again.
    bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previousFramebuffer));
    deleteFramebuffers(1, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
    glDeleteTextures(1, &texture);
    glActiveTexture(GLenum(previousUnit));
    if (!complete)
        ErrorString("Reading back a multisampled surface failed: its resolved copy cannot be read.");
    return complete;
}
} // namespace

bool GLSurface::Create(const GLSurfaceRequest& request)
{
    // A surface that already exists is given up even when the new request turns out to be invalid.
    Destroy();
    if (request.width <= 0 || request.height <= 0 || request.depthBits < 0)
    {
        ErrorString(StringPrintf("Cannot create a %dx%d rendering surface with %d depth bits.", request.width,
                                 request.height, request.depthBits));
        return false;
    }
    if (!CreateInternal(request))
    {
        Destroy();
        return false;
    }
    m_Created = true;
    return true;
}

bool GLSurface::ReadPixels(std::vector<unsigned char>& rgba)
{
    // Cleared first and filled only after a successful read, so the result is empty after every
    // failure.
    rgba.clear();
    if (!m_Created || m_Width <= 0 || m_Height <= 0)
    {
        ErrorString("Cannot read pixels: the rendering surface does not exist.");
        return false;
    }
    if (!MakeCurrent())
        return false;

    // Four bytes per pixel: 320 x 480 gives rows of 1280 bytes and 614400 bytes in all. The casts
    // make the products size_t rather than int.
    const size_t rowBytes = size_t(m_Width) * 4;
    std::vector<unsigned char> bottomUp(rowBytes * size_t(m_Height));
    while (glGetError() != GL_NO_ERROR)
    {
        // Errors left by earlier drawing must not be taken for the read's.
    }
    // Rows of four-byte pixels are always a multiple of 4 long, so this alignment adds no padding
    // and the rows lie exactly rowBytes apart.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // What is bound may be a framebuffer object of the engine's, never
    // multisampled; the surface's own buffer may be.
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers > 0)
    {
        if (!ReadResolvedPixels(m_Width, m_Height, m_ColorFormat == kGLColorRGBA8888, bottomUp.data()))
            return false;
    }
    else
    {
        glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    }
    // Catches GL errors of both paths; ReadResolvedPixels itself reports only missing functions
    // and an incomplete framebuffer.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        ErrorString(StringPrintf("Reading back the rendering surface failed (OpenGLES error 0x%04X).", error));
        return false;
    }

    rgba.resize(bottomUp.size());
    // Turns the image over: with a height of 480, row 0 of the result is row 479 of what GL
    // delivered.
    for (int row = 0; row < m_Height; ++row)
        memcpy(&rgba[size_t(row) * rowBytes], &bottomUp[size_t(m_Height - 1 - row) * rowBytes], rowBytes);
    return true;
}

bool GLSurface::CheckContextVersion()
{
    // Needs a current context, without which GL gives no string. In "OpenGL ES-CM 1.1" the first
    // 11 characters are the common prefix, index 11 is the profile letter and index 13 the major
    // version; the length test keeps that index inside the string.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // An ES 1.x context names its profile "OpenGL ES-CM 1.x" (common) or
    // "OpenGL ES-CL 1.x" (common lite); anything else cannot run the renderer.
    if (version == nullptr || strncmp(version, "OpenGL ES-C", 11) != 0 || strlen(version) < 15 ||
        version[13] != '1')
    {
        ErrorString(StringPrintf("The OpenGL context is not OpenGL ES 1.x (version \"%s\").",
                                 version != nullptr ? version : "none"));
        return false;
    }
    return true;
}

bool GLColorFormatFromBits(int red, int green, int blue, int alpha, GLColorFormat& format)
{
    // Alpha is not looked at for 5-6-5. When no case fits, format keeps the value the caller gave
    // it.
    if (red == 5 && green == 6 && blue == 5)
    {
        format = kGLColorRGB565;
        return true;
    }
    if (red == 8 && green == 8 && blue == 8)
    {
        format = alpha == 8 ? kGLColorRGBA8888 : kGLColorRGB888;
        return true;
    }
    return false;
}

const char* GLColorFormatName(GLColorFormat format)
{
    switch (format)
    {
        case kGLColorRGB565: return "RGB565";
        case kGLColorRGBA8888: return "RGBA8888";
        default: return "RGB888";
    }
}

int ChooseSampleCount(const std::vector<int>& offered, int wanted)
{
    if (wanted < 2)
        return 0;
    // One pass in any order keeps two candidates, 0 meaning none yet. With 2, 4 and 8 offered, a
    // wish for 3 leaves atLeast at 4 and below at 2, giving 4; a wish for 16 leaves atLeast at 0
    // and gives 8.
    int atLeast = 0;
    int below = 0;
    for (int samples : offered)
    {
        if (samples < 2)
            continue;
        if (samples >= wanted && (atLeast == 0 || samples < atLeast))
            atLeast = samples;
        if (samples < wanted)
            below = std::max(below, samples);
    }
    return atLeast != 0 ? atLeast : below;
}
