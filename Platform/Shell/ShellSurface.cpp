#include "Platform/Shell/ShellSurface.h"

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/Shell/SDLWindowSurface.h"

std::unique_ptr<GLSurface> CreateShellSurface(const GLSurfaceRequest& request, bool headless)
{
    if (!headless && IsDisplayAvailable())
    {
        std::unique_ptr<GLSurface> window(new SDLWindowSurface());
        if (window->Create(request))
            return window;
        // A display that cannot give an ES 1.1 context (a remote X server,
        // say) still leaves off-screen rendering.
    }
    std::unique_ptr<GLSurface> offscreen(new EGLHeadlessSurface());
    if (offscreen->Create(request))
        return offscreen;
    return nullptr;
}
