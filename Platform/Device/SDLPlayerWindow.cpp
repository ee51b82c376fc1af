/*
 * Holds the shared window pointer without owning or destroying the window.
 */
#include "Platform/Device/SDLPlayerWindow.h"

namespace
{
SDL_Window* gPlayerWindow = nullptr;
} // namespace

void SetSDLPlayerWindow(SDL_Window* window)
{
    gPlayerWindow = window;
}

SDL_Window* GetSDLPlayerWindow()
{
    return gPlayerWindow;
}
