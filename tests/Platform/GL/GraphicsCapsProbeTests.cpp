/*
 * Checks the probe that fills a GraphicsCaps record from the current OpenGL ES context. Without a
 * context it must fail with a message and leave the record alone; with one it must report the
 * driver's own strings and put back the frame buffer binding it found.
 */
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <string>

#include "Platform/GL/GLGraphicsCapsProbe.h"
#include "Support/HeadlessGL.h"
#include "Support/LogCapture.h"

namespace
{
// Turns a null result, which glGetString gives on an error, into an empty string, as std::string
// cannot be built from null.
std::string GLText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

class GraphicsCapsProbeTest : public HeadlessGLTest
{
};
}

TEST(GraphicsCapsProbe, WithoutAContextTheRecordIsLeftAlone)
{
    // This test runs without the fixture, so it installs the GL functions itself and takes them
    // out at the end.
    InstallSystemGLES(false);
    GraphicsCaps caps;
    caps.vendorString = "kept";
    LogCapture log;
    EXPECT_FALSE(ProbeGraphicsCaps(caps));
    EXPECT_TRUE(log.Contains("Cannot probe the graphics device: no OpenGL ES context is current"));
    EXPECT_EQ("kept", caps.vendorString);
    SetGLESFunctions(nullptr);
}

TEST_F(GraphicsCapsProbeTest, ReadsTheLiveContextAndPutsItsBindingsBack)
{
    // Binds a frame buffer other than 0, so a probe that merely went back to the default would be
    // caught.
    GLuint framebuffer = 0;
    GLES().GenFramebuffersOES(1, &framebuffer);
    GLES().BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);

    GraphicsCaps caps;
    ASSERT_TRUE(ProbeGraphicsCaps(caps));
    EXPECT_EQ(GLText(GL_VENDOR), caps.vendorString);
    EXPECT_EQ(GLText(GL_RENDERER), caps.rendererString);
    EXPECT_EQ(caps.rendererString, caps.deviceName);
    EXPECT_EQ(0u, caps.versionString.find("OpenGL ES-CM 1.")) << caps.versionString;
    // The phone's own drawable format can always be a render target.
    EXPECT_EQ(1, caps.supportsRenderTextureFormat[kRenderTextureFormatRGB565]);

    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    EXPECT_EQ(GLint(framebuffer), bound) << "the frame buffer bound before the probe is bound again";
    GLES().BindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
    GLES().DeleteFramebuffersOES(1, &framebuffer);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << "the probe leaves no error behind";
}
