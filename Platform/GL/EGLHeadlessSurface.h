#pragma once
// An off-screen OpenGL ES 1.1 context on Mesa's surfaceless EGL platform, for
// machines without a display (tests, scripted runs). A pbuffer of the
// requested size stands in for the screen; presenting only finishes the frame.

#include "Platform/GL/GLSurface.h"

class EGLHeadlessSurface : public GLSurface
{
public:
    EGLHeadlessSurface();
    ~EGLHeadlessSurface() override;

    void Destroy() override;
    bool MakeCurrent() override;
    bool Present() override;
    bool HasWindow() const override { return false; }

protected:
    bool CreateInternal(const GLSurfaceRequest& request) override;

private:
    bool ChooseConfig(const GLSurfaceRequest& request);

    // EGL handles kept untyped so that this header stays free of EGL's.
    void* m_Display;
    void* m_Config;
    void* m_Context;
    void* m_Surface;
    bool m_HoldsDisplay;
};
