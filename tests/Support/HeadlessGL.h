#pragma once
// The headless rendering fixture: a 64 x 64 RGBA8 pbuffer with depth on
// Mesa's surfaceless EGL, the system's GL table under the checking table
// (any GL error fails the running test), and pixel read-back. Tests that
// need the device create it through CreateDevice; everything is undone in
// TearDown.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/GL/GLESSystemFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceProfile.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Math/Color.h"

inline std::string DescribeColor(const ColorRGBA32& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

class HeadlessGLTest : public testing::Test
{
public:
    static const int kSize = 64;

protected:
    static void SetUpTestSuite() { setenv("MESA_SHADER_CACHE_DISABLE", "true", 1); }

    void SetUp() override
    {
        GLSurfaceRequest request;
        request.width = m_SurfaceSize;
        request.height = m_SurfaceSize;
        request.colorFormat = kGLColorRGBA8888;
        request.depthBits = 16;
        ASSERT_TRUE(m_Surface.Create(request)) << "the headless ES 1.1 context is needed";
        InstallSystemGLES(true);
        SetGLESErrorHandler(&FailOnGLError);
    }

    void TearDown() override
    {
        ReleaseGfxDevice();
        SetShellCreateGfxDeviceFunction(nullptr);
        SetGLESErrorHandler(nullptr);
        SetGLESFunctions(nullptr);
        SetGraphicsCapsProbe(nullptr);
        SetGfxDeviceProfile(GfxDeviceProfile::Default());
        ForgetGLExtensions();
        ResetGraphicsCaps();
        m_Surface.Destroy();
    }

    // Reads the capabilities under the profile and installs a new device,
    // as start-up does.
    GfxDevice& CreateDevice(const GfxDeviceProfile& profile = GfxDeviceProfile::Default())
    {
        SetGfxDeviceProfile(profile);
        SetShellCreateGfxDeviceFunction([]() -> GfxDevice* { return CreateGfxDevice(); });
        EXPECT_TRUE(InitializeGfxDevice());
        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, m_SurfaceSize, m_SurfaceSize);
        return device;
    }
    // A device drawing in clip space: identity view and projection.
    GfxDevice& CreateClipSpaceDevice()
    {
        GfxDevice& device = CreateDevice();
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetProjectionMatrix(Matrix4x4f::identity);
        return device;
    }

    // The pixel whose centre is (x + 0.5, y + 0.5) from the bottom left.
    static ColorRGBA32 ReadPixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        GLES().ReadPixels(x, y, 1, 1, gl::RGBA, gl::UNSIGNED_BYTE, rgba);
        return ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    // The pixel at a fraction of the surface, away from the edges where
    // rasterisation rules decide.
    static ColorRGBA32 ReadAt(float fx, float fy) { return ReadPixel(int(fx * kSize), int(fy * kSize)); }

    EGLHeadlessSurface m_Surface;
    // Fixtures that draw larger pictures (golden images) set it before SetUp.
    int m_SurfaceSize = kSize;

private:
    static void FailOnGLError(const char* call, GLenum error)
    {
        ADD_FAILURE() << "OpenGLES error " << error << " after " << call;
    }
};

// Each channel within tolerance of the expected value.
inline testing::AssertionResult ColorNear(const ColorRGBA32& expected, const ColorRGBA32& actual, int tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(expected[i]) - int(actual[i])) > tolerance)
            return testing::AssertionFailure()
                   << "expected " << DescribeColor(expected) << " got " << DescribeColor(actual)
                   << " (tolerance " << tolerance << ")";
    return testing::AssertionSuccess();
}
