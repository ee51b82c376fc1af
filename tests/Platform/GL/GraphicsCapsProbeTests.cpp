#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/GLGraphicsCapsProbe.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Support/LogCapture.h"

namespace
{
class GraphicsCapsProbeTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { setenv("MESA_SHADER_CACHE_DISABLE", "true", 1); }
};

std::string GLText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}
}

TEST_F(GraphicsCapsProbeTest, WithoutAContextTheRecordIsLeftAlone)
{
    GraphicsCaps caps;
    caps.vendorString = "kept";
    LogCapture log;
    EXPECT_FALSE(ProbeGraphicsCaps(caps));
    EXPECT_TRUE(log.Contains("Cannot probe the graphics device: no OpenGL ES context is current"));
    EXPECT_EQ("kept", caps.vendorString);
    EXPECT_FALSE(caps.probed);
}

TEST_F(GraphicsCapsProbeTest, ReadsTheLiveContext)
{
    EGLHeadlessSurface surface;
    ASSERT_TRUE(surface.Create(GLSurfaceRequest())) << "the headless ES 1.1 context is needed";

    GraphicsCaps caps;
    ASSERT_TRUE(ProbeGraphicsCaps(caps));
    EXPECT_TRUE(caps.probed);
    EXPECT_EQ(GLText(GL_VENDOR), caps.vendorString);
    EXPECT_EQ(GLText(GL_RENDERER), caps.rendererString);
    EXPECT_EQ(caps.rendererString, caps.deviceName);
    EXPECT_EQ(0u, caps.versionString.find("OpenGL ES-CM 1.")) << caps.versionString;
    EXPECT_FALSE(caps.vendorString.empty());

    // What ES 1.1 cannot tell stays at the record's defaults.
    GraphicsCaps defaults;
    EXPECT_EQ(defaults.shaderLevel, caps.shaderLevel);
    EXPECT_EQ(defaults.videoMemoryMB, caps.videoMemoryMB);
    EXPECT_EQ(defaults.imageEffectSupportLevel, caps.imageEffectSupportLevel);
    EXPECT_EQ(0, caps.vendorID);
    EXPECT_EQ(0, caps.deviceID);
    EXPECT_FALSE(caps.hasVertexPrograms);
    EXPECT_FALSE(caps.hasShadows);
    EXPECT_EQ(1, caps.supportsRenderTextureFormat[kRenderTextureFormatARGB32]);
    EXPECT_EQ(0, caps.supportsRenderTextureFormat[kRenderTextureFormatARGBHalf]);

    bool hasFramebuffers = (" " + GLText(GL_EXTENSIONS) + " ").find(" GL_OES_framebuffer_object ") != std::string::npos;
    EXPECT_EQ(hasFramebuffers, caps.hasRenderToTexture);
    if (hasFramebuffers)
    {
        // The phone's own drawable format can always be a render target.
        EXPECT_EQ(1, caps.supportsRenderTextureFormat[kRenderTextureFormatRGB565]);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << "the probe leaves no error behind";
}
