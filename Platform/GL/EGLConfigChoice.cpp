/*
 * Picks a framebuffer configuration from attributes already read back, and finds whole names in
 * space-separated extension lists. ChooseEGLConfig drops configs that fail on colour, samples or
 * depth and keeps the best of the rest in one pass. Nothing here calls EGL or keeps state.
 */
#include "Platform/GL/EGLConfigChoice.h"

#include <cstring>

namespace
{
// Depth outranks alpha: for a 16-bit request, depth 16 with alpha 8 beats depth 24 with alpha 0. A
// full tie gives false, so the earlier config stays.
bool IsBetterConfig(const EGLConfigAttributes& candidate, const EGLConfigAttributes& best)
{
    if (candidate.depth != best.depth)
        return candidate.depth < best.depth;
    if (candidate.alpha != best.alpha)
        return candidate.alpha < best.alpha;
    return candidate.stencil < best.stencil;
}
}

int ChooseEGLConfig(const std::vector<EGLConfigAttributes>& configs, GLColorFormat colorFormat, int depthBits,
                    int samples)
{
    const int wantedSamples = samples < 2 ? 0 : samples;
    int best = -1;
    for (size_t i = 0; i < configs.size(); ++i)
    {
        const EGLConfigAttributes& config = configs[i];
        GLColorFormat format;
        // An 8-bit colour request without alpha takes an RGBA config too (the
        // fewest alpha bits win below); one with alpha wants exactly 8.
        if (!GLColorFormatFromBits(config.red, config.green, config.blue, config.alpha, format))
            continue;
        if (format != colorFormat && !(colorFormat == kGLColorRGB888 && format == kGLColorRGBA8888))
            continue;
        if ((config.samples < 2 ? 0 : config.samples) != wantedSamples || config.depth < depthBits)
            continue;
        if (best < 0 || IsBetterConfig(config, configs[size_t(best)]))
            best = int(i);
    }
    return best;
}

bool HasEGLExtension(const char* extensions, const char* name)
{
    if (extensions == nullptr)
        return false;
    const size_t length = strlen(name);
    // The search goes on after a partial hit: EGL_KHR_image is first found inside
    // EGL_KHR_image_base, where '_' follows it.
    for (const char* p = strstr(extensions, name); p != nullptr; p = strstr(p + 1, name))
    {
        const bool startsWord = p == extensions || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
