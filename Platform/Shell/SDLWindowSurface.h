#pragma once
// A desktop window holding the player's OpenGL ES 1.1 context, through SDL2
// (EGL on X11 or Wayland under Mesa). Used where a display exists.

#include "Platform/GL/GLSurface.h"

struct SDL_Window;

class SDLWindowSurface : public GLSurface
{
public:
    SDLWindowSurface();
    ~SDLWindowSurface() override;

    void Destroy() override;
    bool MakeCurrent() override;
    bool Present() override;
    void PollEvents(std::vector<ShellEvent>& events) override;
    bool HasWindow() const override { return true; }

protected:
    bool CreateInternal(const GLSurfaceRequest& request) override;

private:

    SDL_Window* m_Window;
    void* m_Context;
    bool m_VideoInitialised;
    bool m_MouseDown;
};

// True when a display server is named in the environment and SDL's video
// subsystem can open it.
bool IsDisplayAvailable();
