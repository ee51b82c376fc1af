#pragma once
// libpng's error and warning callbacks for the readers and writers of this
// folder: an error keeps libpng's text and jumps back to the caller's setjmp
// (libpng's own handler would print it on standard error); warnings (unknown
// chunks, sRGB profiles) keep no image from loading and are dropped.

#include <png.h>

#include <cstdio>

struct PNGErrorState
{
    char message[256];
};

inline void OnPNGError(png_structp png, png_const_charp message)
{
    PNGErrorState* state = static_cast<PNGErrorState*>(png_get_error_ptr(png));
    snprintf(state->message, sizeof(state->message), "%s", message != nullptr ? message : "unknown error");
    png_longjmp(png, 1);
}

inline void OnPNGWarning(png_structp, png_const_charp)
{
}
