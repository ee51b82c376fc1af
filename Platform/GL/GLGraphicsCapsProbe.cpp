/*
 * Fills GraphicsCaps from the GL context current on the calling thread: its identifying strings,
 * and which of three 16-bit colour formats can be rendered into. The formats are found by trial,
 * attaching a small texture of each to a temporary framebuffer and asking whether it is complete.
 * If framebuffer entry points are missing, the trial is skipped and the format flags keep the
 * values the caller passed in.
 */
#include "Platform/GL/GLGraphicsCapsProbe.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A null answer becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string GLString(const GLESFunctions& gles, GLenum name)
{
    const GLubyte* text = gles.GetString(name);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// The trial calls every one of these, so a single null entry rules it out.
bool HasFramebufferEntryPoints(const GLESFunctions& gles)
{
    return gles.GenFramebuffersOES != nullptr && gles.DeleteFramebuffersOES != nullptr &&
           gles.BindFramebufferOES != nullptr && gles.FramebufferTexture2DOES != nullptr &&
           gles.FramebufferRenderbufferOES != nullptr && gles.CheckFramebufferStatusOES != nullptr &&
           gles.GenRenderbuffersOES != nullptr && gles.DeleteRenderbuffersOES != nullptr &&
           gles.BindRenderbufferOES != nullptr && gles.RenderbufferStorageOES != nullptr;
}

void ProbeRenderTextureFormats(const GLESFunctions& gles, GraphicsCaps& caps)
{
    struct Candidate
    {
        GLenum format;
        GLenum type;
        // Index into caps.supportsRenderTextureFormat.
        int renderTextureFormat;
    };
    const Candidate candidates[] = {
        {gl::RGB, gl::UNSIGNED_SHORT_5_6_5, kRenderTextureFormatRGB565},
        {gl::RGBA, gl::UNSIGNED_SHORT_4_4_4_4, kRenderTextureFormatARGB4444},
        {gl::RGBA, gl::UNSIGNED_SHORT_5_5_5_1, kRenderTextureFormatARGB1555},
    };

    // The caller's framebuffer and renderbuffer bindings are put back at the end. The texture
    // binding is not saved and is left at 0.
    GLint savedFramebuffer = 0;
    GLint savedRenderbuffer = 0;
    gles.GetIntegerv(gl::FRAMEBUFFER_BINDING_OES, &savedFramebuffer);
    gles.GetIntegerv(gl::RENDERBUFFER_BINDING_OES, &savedRenderbuffer);

    GLuint framebuffer = 0;
    GLuint depth = 0;
    GLuint texture = 0;
    gles.GenFramebuffersOES(1, &framebuffer);
    gles.BindFramebufferOES(gl::FRAMEBUFFER_OES, framebuffer);
    gles.GenRenderbuffersOES(1, &depth);
    gles.BindRenderbufferOES(gl::RENDERBUFFER_OES, depth);
    // 8x8 like the texture below: the OES framebuffer extension wants all attachments to be the
    // same size.
    gles.RenderbufferStorageOES(gl::RENDERBUFFER_OES, gl::DEPTH_COMPONENT16_OES, 8, 8);
    // The device hands out texture names from its own counter; this one is
    // made and deleted before the device exists.
    gles.GenTextures(1, &texture);

    for (const Candidate& candidate : candidates)
    {
        gles.BindTexture(gl::TEXTURE_2D, texture);
        // GL's default minification filter expects mipmaps, but only level 0 is defined here.
        gles.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, GLint(gl::NEAREST));
        gles.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, GLint(gl::NEAREST));
        gles.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, GLint(gl::CLAMP_TO_EDGE));
        gles.TexParameteri(gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, GLint(gl::CLAMP_TO_EDGE));
        // The same texture is respecified for each candidate. Null data allocates storage without
        // uploading pixels.
        gles.TexImage2D(gl::TEXTURE_2D, 0, GLint(candidate.format), 8, 8, 0, candidate.format, candidate.type,
                        nullptr);
        gles.FramebufferTexture2DOES(gl::FRAMEBUFFER_OES, gl::COLOR_ATTACHMENT0_OES, gl::TEXTURE_2D, texture, 0);
        gles.FramebufferRenderbufferOES(gl::FRAMEBUFFER_OES, gl::DEPTH_ATTACHMENT_OES, gl::RENDERBUFFER_OES,
                                        depth);
        const bool complete =
            gles.CheckFramebufferStatusOES(gl::FRAMEBUFFER_OES) == gl::FRAMEBUFFER_COMPLETE_OES;
        // Written for failure as well as success, so an earlier value never survives the trial.
        caps.supportsRenderTextureFormat[candidate.renderTextureFormat] = complete ? 1 : 0;
        gles.BindTexture(gl::TEXTURE_2D, 0);
    }

    // The attachments are detached and the old framebuffer is bound again before the temporary
    // objects are deleted, so none is still in use.
    gles.FramebufferTexture2DOES(gl::FRAMEBUFFER_OES, gl::COLOR_ATTACHMENT0_OES, gl::TEXTURE_2D, 0, 0);
    gles.FramebufferRenderbufferOES(gl::FRAMEBUFFER_OES, gl::DEPTH_ATTACHMENT_OES, gl::RENDERBUFFER_OES, 0);
    gles.BindFramebufferOES(gl::FRAMEBUFFER_OES, GLuint(savedFramebuffer));
    gles.DeleteFramebuffersOES(1, &framebuffer);
    gles.BindRenderbufferOES(gl::RENDERBUFFER_OES, GLuint(savedRenderbuffer));
    gles.DeleteRenderbuffersOES(1, &depth);
    gles.DeleteTextures(1, &texture);
}
} // namespace

bool ProbeGraphicsCaps(GraphicsCaps& caps)
{
    // Formats a driver cannot render into may raise errors here: they are
    // the answer, not faults, so the unchecked table is used and cleared.
    const GLESFunctions& gles = GLESUnchecked();
    // A null version string is taken to mean that no context is current. The test comes before any
    // write, so caps is unchanged on failure.
    if (gles.GetString(gl::VERSION) == nullptr)
    {
        ErrorString("Cannot probe the graphics device: no OpenGL ES context is current");
        return false;
    }
    caps.vendorString = GLString(gles, gl::VENDOR);
    caps.rendererString = GLString(gles, gl::RENDERER);
    caps.versionString = GLString(gles, gl::VERSION);
    caps.deviceName = caps.rendererString;

    if (HasFramebufferEntryPoints(gles))
        ProbeRenderTextureFormats(gles, caps);
    // A GL error flag stays set until it is read, so one raised by a rejected format would
    // otherwise surface at a later, unrelated check.
    ClearGLESErrors(gles);
    return true;
}
