#include "Platform/Shell/ShellSurface.h"

#include "Platform/GL/EGLHeadlessSurface.h"
#include "Platform/Shell/SDLWindowSurface.h"

std::unique_ptr<GLSurface> CreateShellSurface(const GLSurfaceRequest& request, bool headless,
                                              std::string* windowFailure)
{
    if (!headless)
    {
        std::unique_ptr<SDLWindowSurface> window(new SDLWindowSurface());
        if (window->Create(request))
            return window;
        // Also a display that cannot give an ES 1.1 context: the game was
        // asked to show, and says why it cannot rather than hide.
        if (windowFailure != nullptr)
            *windowFailure = !window->GetFailure().empty() ? window->GetFailure() : "the window could not be made";
        return nullptr;
    }
    std::unique_ptr<GLSurface> offscreen(new EGLHeadlessSurface());
    if (offscreen->Create(request))
        return offscreen;
    return nullptr;
}
