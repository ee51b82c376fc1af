#pragma once
// Picking an EGL configuration by what it really holds, and reading EGL's
// extension strings. Drivers list configs in their own order (Mesa offers
// 10-bit colour first), so the first config eglChooseConfig returns is often
// not the format the renderer expects.

#include <vector>

#include "Platform/GL/GLSurface.h"

struct EGLConfigAttributes
{
    int index;    // position in the list the driver gave
    int red;
    int green;
    int blue;
    int alpha;
    int depth;
    int stencil;
    int samples;
};

// Index (into configs) of the best config with exactly the requested colour
// channels, exactly the sample count (0 or 1: none) and at least the
// requested depth: the smallest sufficient depth first, then the fewest alpha
// and stencil bits (the phone's drawable has neither). -1 when none qualifies.
int ChooseEGLConfig(const std::vector<EGLConfigAttributes>& configs, GLColorFormat colorFormat, int depthBits,
                    int samples = 0);

// True when name is a whole word of an EGL extension string (null: false).
bool HasEGLExtension(const char* extensions, const char* name);
