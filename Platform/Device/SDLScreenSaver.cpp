/*
 * Passes the engine's idle timer setting on to SDL's screen saver, and starts and stops a dummy
 * video driver for tests.
 */
#include "Platform/Device/SDLScreenSaver.h"

#include <SDL.h>

#include "Runtime/Device/MoviePlayback.h"

namespace
{
void ApplyIdleTimer(bool disabled)
{
    // Without video the request is dropped, not kept for later.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (disabled)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}
} // namespace

void InstallSDLScreenSaverControl()
{
    SetIdleTimerApplier(&ApplyIdleTimer);
}

bool IsSDLScreenSaverEnabled()
{
    return SDL_IsScreenSaverEnabled() == SDL_TRUE;
}

bool StartSDLDummyVideoForTests()
{
    // The hint comes first because SDL picks its driver during initialisation.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void StopSDLDummyVideoForTests()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
}
