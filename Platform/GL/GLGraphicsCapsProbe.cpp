#include "Platform/GL/GLGraphicsCapsProbe.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::string GLString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Whole-word match: "GL_OES_framebuffer_object" must not match a longer name.
bool HasExtension(const std::string& extensions, const char* name)
{
    size_t length = std::strlen(name);
    size_t at = 0;
    while ((at = extensions.find(name, at)) != std::string::npos)
    {
        bool startsWord = at == 0 || extensions[at - 1] == ' ';
        bool endsWord = at + length == extensions.size() || extensions[at + length] == ' ';
        if (startsWord && endsWord)
            return true;
        at += length;
    }
    return false;
}

struct FramebufferFunctions
{
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus;

    bool Load()
    {
        genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(eglGetProcAddress("glGenFramebuffersOES"));
        deleteFramebuffers =
            reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(eglGetProcAddress("glDeleteFramebuffersOES"));
        bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(eglGetProcAddress("glBindFramebufferOES"));
        framebufferTexture2D =
            reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DOESPROC>(eglGetProcAddress("glFramebufferTexture2DOES"));
        checkFramebufferStatus =
            reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(eglGetProcAddress("glCheckFramebufferStatusOES"));
        return genFramebuffers != nullptr && deleteFramebuffers != nullptr && bindFramebuffer != nullptr &&
               framebufferTexture2D != nullptr && checkFramebufferStatus != nullptr;
    }
};

// Whether a small texture of the format can be a complete colour attachment.
bool CanRenderInto(const FramebufferFunctions& fbo, GLenum format, GLenum type)
{
    GLuint texture = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), 16, 16, 0, format, type, nullptr);
    bool complete = false;
    if (glGetError() == GL_NO_ERROR)
    {
        fbo.genFramebuffers(1, &framebuffer);
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
        fbo.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
        complete = fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
        fbo.deleteFramebuffers(1, &framebuffer);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    // Leave no error behind for the renderer's own checks.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    return complete;
}
}

bool ProbeGraphicsCaps(GraphicsCaps& caps)
{
    if (eglGetCurrentContext() == EGL_NO_CONTEXT)
    {
        ErrorString("Cannot probe the graphics device: no OpenGL ES context is current");
        return false;
    }

    caps.vendorString = GLString(GL_VENDOR);
    caps.rendererString = GLString(GL_RENDERER);
    caps.versionString = GLString(GL_VERSION);
    // The renderer is what names the device to a user.
    caps.deviceName = caps.rendererString;
    // A fixed-function context has neither vertex programs nor depth
    // textures to render shadows with.
    caps.hasVertexPrograms = false;
    caps.hasShadows = false;

    std::string extensions = GLString(GL_EXTENSIONS);
    FramebufferFunctions fbo;
    caps.hasRenderToTexture = HasExtension(extensions, "GL_OES_framebuffer_object") && fbo.Load();
    caps.supportsRenderTextureFormat[kRenderTextureFormatRGB565] = 0;
    caps.supportsRenderTextureFormat[kRenderTextureFormatARGB4444] = 0;
    caps.supportsRenderTextureFormat[kRenderTextureFormatARGB1555] = 0;
    if (caps.hasRenderToTexture)
    {
        caps.supportsRenderTextureFormat[kRenderTextureFormatRGB565] =
            CanRenderInto(fbo, GL_RGB, GL_UNSIGNED_SHORT_5_6_5) ? 1 : 0;
        caps.supportsRenderTextureFormat[kRenderTextureFormatARGB4444] =
            CanRenderInto(fbo, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4) ? 1 : 0;
        caps.supportsRenderTextureFormat[kRenderTextureFormatARGB1555] =
            CanRenderInto(fbo, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1) ? 1 : 0;
    }
    caps.probed = true;
    return true;
}
