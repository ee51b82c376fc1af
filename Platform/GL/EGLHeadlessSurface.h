#pragma once
// An off-screen OpenGL ES 1.1 context on Mesa's surfaceless EGL platform, for
// machines without a display (tests, scripted runs). A pbuffer of the
// requested size stands in for the screen; presenting only finishes the frame.
// The context is made without a config where EGL allows it, so that the
// pbuffer can be replaced by one of another sample count under it.

#include "Platform/GL/GLSurface.h"

class EGLHeadlessSurface : public GLSurface
{
public:
    EGLHeadlessSurface();
    ~EGLHeadlessSurface() override;

    void Destroy() override;
    bool MakeCurrent() override;
    void ReleaseCurrent() override;
    bool Present() override;
    bool HasWindow() const override { return false; }
    bool SetSampleCount(int samples) override;

protected:
    bool CreateInternal(const GLSurfaceRequest& request) override;

private:
    // Picks the request's config with the sample count ChooseSampleCount
    // gives for the wish (a warning when that is fewer than wished).
    bool ChooseConfig(int wantedSamples);
    void* CreatePbuffer(void* config);

    GLSurfaceRequest m_Request;

    // EGL handles kept untyped so that this header stays free of EGL's.
    void* m_Display;
    void* m_Config;
    void* m_Context;
    void* m_Surface;
    bool m_HoldsDisplay;
    bool m_ContextWithoutConfig;
};
