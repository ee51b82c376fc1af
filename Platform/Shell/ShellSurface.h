#pragma once
// Chooses the player's rendering surface: a window where a display exists,
// otherwise (or when asked to run headless) an off-screen context.

#include <memory>

#include "Platform/GL/GLSurface.h"

// The created surface, or null when neither kind could be made (reported).
std::unique_ptr<GLSurface> CreateShellSurface(const GLSurfaceRequest& request, bool headless);
