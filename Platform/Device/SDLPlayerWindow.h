#pragma once
// The window the player shows, for the device services that attach to it:
// the keyboard's text input and the review prompt's message box. The window
// surface names it as it makes, replaces and destroys its window. SDL's own
// current GL window cannot stand in: the engine draws through a context of
// its own that SDL does not know, so SDL has none current.

struct SDL_Window;

// Main thread only; null while no window is shown.
void SetSDLPlayerWindow(SDL_Window* window);
SDL_Window* GetSDLPlayerWindow();
