#pragma once
// A desktop window holding the player's OpenGL ES 1.1 context, through SDL2
// (EGL on X11 or Wayland under Mesa). Used where a display exists. Where SDL
// renders through EGL, the context is the engine's own, made without a
// config, so that a window of another sample count can take it over.

#include "Platform/GL/GLSurface.h"

struct SDL_Window;

class SDLWindowSurface : public GLSurface
{
public:
    SDLWindowSurface();
    ~SDLWindowSurface() override;

    void Destroy() override;
    bool MakeCurrent() override;
    void ReleaseCurrent() override;
    bool Present() override;
    void PollEvents(std::vector<ShellEvent>& events) override;
    bool HasWindow() const override { return true; }
    // Replaces the window with one of the new sample count (the visual is
    // fixed when a window is made); the context moves over to it.
    bool SetSampleCount(int samples) override;

protected:
    bool CreateInternal(const GLSurfaceRequest& request) override;

private:
    // A window asking for this many samples, or null.
    SDL_Window* CreateWindow(int samples) const;
    // The wished count, else fewer, else none (a warning when not the wish).
    SDL_Window* CreateWindowNearest(int samples);
    // Finds the EGL surface SDL made for the window and makes the engine's
    // context current on it.
    bool TakeWindowSurface(SDL_Window* window, void*& surface);
    // Reads what the window's buffers hold, checked against the request.
    bool ReadGrantedBuffers();

    GLSurfaceRequest m_Request;
    SDL_Window* m_Window;
    // SDL's context, kept only where the engine cannot have its own.
    void* m_SDLContext;
    // EGL handles kept untyped so that this header stays free of EGL's.
    void* m_EGLDisplay;
    void* m_EGLSurface;
    void* m_EGLContext;
    bool m_VideoInitialised;
    bool m_MouseDown;
    // A new window's first shown and focus-gained events only say that it
    // opened, which the player's launch has already reported; they are
    // dropped, the later ones passed on.
    bool m_ShownSeen;
    bool m_FocusSeen;
};

// True when a display server is named in the environment and SDL's video
// subsystem can open it.
bool IsDisplayAvailable();
