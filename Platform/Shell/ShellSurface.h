#pragma once
// Chooses the player's rendering surface: a window on the display the
// environment names, or, when asked to run headless, an off-screen context.
// A window asked for is never replaced by an off-screen surface: a game
// nobody sees would run on until killed.

#include <memory>
#include <string>

#include "Platform/GL/GLSurface.h"

// The created surface, or null when it could not be made. An off-screen
// surface's failure is logged; a window's is left to the caller to say, with
// SDL's reason in `windowFailure` where one is given.
std::unique_ptr<GLSurface> CreateShellSurface(const GLSurfaceRequest& request, bool headless,
                                              std::string* windowFailure = nullptr);
