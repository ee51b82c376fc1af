#include "Platform/GL/GLSurface.h"

#include <GLES/gl.h>
#include <cstring>

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

GLSurface::GLSurface()
    : m_Created(false), m_Width(0), m_Height(0), m_ContentScale(1.0f), m_ColorFormat(kGLColorRGB565),
      m_DepthBits(0)
{
}

bool GLSurface::Create(const GLSurfaceRequest& request)
{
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
    rgba.clear();
    if (!m_Created || m_Width <= 0 || m_Height <= 0)
    {
        ErrorString("Cannot read pixels: the rendering surface does not exist.");
        return false;
    }
    if (!MakeCurrent())
        return false;

    const size_t rowBytes = size_t(m_Width) * 4;
    std::vector<unsigned char> bottomUp(rowBytes * size_t(m_Height));
    while (glGetError() != GL_NO_ERROR)
    {
        // Errors left by earlier drawing must not be taken for the read's.
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        ErrorString(StringPrintf("Reading back the rendering surface failed (OpenGLES error 0x%04X).", error));
        return false;
    }

    rgba.resize(bottomUp.size());
    for (int row = 0; row < m_Height; ++row)
        memcpy(&rgba[size_t(row) * rowBytes], &bottomUp[size_t(m_Height - 1 - row) * rowBytes], rowBytes);
    return true;
}

bool GLSurface::CheckContextVersion()
{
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
