#pragma once
// A desktop window holding the player's OpenGL ES 1.1 context, through SDL2
// (EGL on X11 or Wayland under Mesa), on the display the environment names
// and nowhere else: SDL's own fallbacks (its off-screen and dummy drivers)
// would run the game where nobody sees it. Where SDL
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
    // Why the last Create made no window, in SDL's words (with what the
    // window system wrote meanwhile); empty after a good one. Create does not
    // log it: the player says it in the one line of a refused start.
    const std::string& GetFailure() const { return m_Failure; }

protected:
    bool CreateInternal(const GLSurfaceRequest& request) override;

private:
    // A window asking for this many samples, or null.
    SDL_Window* CreateWindow(int samples) const;
    // The wished count, else fewer, else none (a warning when not the wish);
    // null with the reason in m_Failure.
    SDL_Window* CreateWindowNearest(int samples);
    // Starts SDL's video on the named display's window system.
    bool StartVideo();
    // Notes why no window could be made; false.
    bool Fail(const std::string& reason);
    // Finds the EGL surface SDL made for the window and makes the engine's
    // context current on it.
    bool TakeWindowSurface(SDL_Window* window, void*& surface);
    // Reads what the window's buffers hold, checked against the request;
    // false with the reason in m_Failure.
    bool ReadGrantedBuffers();

    GLSurfaceRequest m_Request;
    std::string m_Failure;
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

// The display a window goes to: the X display named by DISPLAY, or the
// Wayland one when the window is there or only WAYLAND_DISPLAY is set;
// empty when the environment names none.
std::string WindowDisplayName();
