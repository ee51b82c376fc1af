#pragma once
// The off-screen surface made on a thread of its own while the main thread
// takes the engine's first steps. Loading the GL driver and making the first
// context is the longest single step of a headless start (Mesa's llvmpipe
// takes a fifth of a second on an idle machine); the two need nothing of
// each other until the graphics device is made. The context is
// handed over to the thread that takes the surface, where it stays current.

#include <memory>
#include <thread>

#include "Platform/GL/GLSurface.h"

class OffscreenSurfaceStart
{
public:
    OffscreenSurfaceStart() = default;
    // Waits for a start that was never taken and drops its surface.
    ~OffscreenSurfaceStart();

    OffscreenSurfaceStart(const OffscreenSurfaceStart&) = delete;
    OffscreenSurfaceStart& operator=(const OffscreenSurfaceStart&) = delete;

    // Starts making the surface of the request; once per start.
    void Begin(const GLSurfaceRequest& request);
    bool IsBegun() const { return m_Thread.joinable(); }
    // Waits for the surface and makes its context current on the calling
    // thread; null when it could not be made or made current (reported, as
    // `CreateShellSurface` reports it). A start not begun gives null.
    std::unique_ptr<GLSurface> Take();

private:
    std::thread m_Thread;
    std::unique_ptr<GLSurface> m_Surface;
};
